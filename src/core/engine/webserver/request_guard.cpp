#include "engine/webserver/request_guard.h"

#include <boost/algorithm/string/predicate.hpp>

namespace mdl::webserver {

namespace {

std::vector<std::string> OwnOrigins(std::uint16_t port) {
  const std::string suffix = ":" + std::to_string(port);
  return {"http://127.0.0.1" + suffix, "http://localhost" + suffix};
}

}  // namespace

bool RequestGuard::IsAllowedHost(const char* host) const {
  if (!host) return false;
  const std::string suffix = ":" + std::to_string(port);
  const std::string value(host);
  return boost::iequals(value, "127.0.0.1" + suffix) || boost::iequals(value, "localhost" + suffix);
}

bool RequestGuard::IsAllowedOrigin(const char* origin) const {
  if (!origin) return true;
  const std::string value(origin);
  for (const std::string& own : OwnOrigins(port)) {
    if (boost::iequals(value, own)) return true;
  }
  for (const std::string& allowed : allowedOrigins) {
    if (!allowed.empty() && allowed != "null" && boost::iequals(value, allowed)) return true;
  }
  return false;
}

BodyLength ParseContentLength(const char* header) {
  BodyLength result;
  if (!header) return result;
  const std::string text(header);
  if (text.empty() || text.size() > 19) {
    result.invalid = text.empty();
    result.tooLarge = !text.empty() && text.find_first_not_of("0123456789") == std::string::npos;
    result.invalid = !result.tooLarge;
    return result;
  }
  std::size_t value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') {
      result.invalid = true;
      return result;
    }
    value = value * 10 + static_cast<std::size_t>(c - '0');
  }
  if (value > kMaxRequestBody) {
    result.tooLarge = true;
    return result;
  }
  result.length = value;
  return result;
}

}  // namespace mdl::webserver
