#include "engine/webserver/request_guard.h"

#include <algorithm>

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
  if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos) {
    result.invalid = true;
    return result;
  }
  // Past seven digits the value is past the bound, however large.
  const std::size_t significant = text.size() - std::min(text.find_first_not_of('0'), text.size());
  if (significant > 7) {
    result.tooLarge = true;
    return result;
  }
  const std::size_t value = significant == 0 ? 0 : std::stoul(text);
  if (value > kMaxRequestBody) {
    result.tooLarge = true;
    return result;
  }
  result.length = value;
  return result;
}

}  // namespace mdl::webserver
