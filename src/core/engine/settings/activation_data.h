#pragma once

#include <exception>
#include <string>
#include <utility>

#include <boost/exception/exception.hpp>

namespace mdl {

// What the server answers when it activates this installation: the user,
// the ticket that then authenticates every request of the device, the
// server's base URL and the user's domain. Stored in the local settings as
// "/server/device-activation-info".
struct ActivationData {
  std::wstring userId;
  std::wstring ticket;
  std::wstring baseUrl;
  std::wstring domain;

  bool operator==(const ActivationData&) const = default;
};

// A text that is no activation record.
class ActivationDataError : public virtual boost::exception, public virtual std::exception {
 public:
  explicit ActivationDataError(std::string text) : text_(std::move(text)) {}

  const char* what() const noexcept override { return text_.c_str(); }

 private:
  std::string text_;
};

// Reads a JSON object (UTF-8) with the string members "userId", "ticket",
// "baseUrl" and "domain"; others are ignored. Throws ActivationDataError when
// the text is no JSON object or one of the four is missing or no string.
ActivationData ParseActivationData(const std::string& utf8);

// The stored form: a pretty-printed JSON object with exactly the four
// members, in the order above.
std::wstring SerializeActivationData(const ActivationData& data);

}  // namespace mdl
