#pragma once

#include <exception>
#include <string>

#include <boost/exception/exception.hpp>

namespace mdl {

// What the server hands a device it has activated; the ticket then
// authorises every REST request of the installation.
struct ActivationData {
  std::wstring userId;
  std::wstring ticket;
  std::wstring baseUrl;
  std::wstring domain;

  bool operator==(const ActivationData&) const = default;
};

// The text is not an activation record.
struct ActivationDataException : virtual boost::exception, virtual std::exception {
  const char* what() const noexcept override;
};

// Reads the UTF-8 JSON form of an activation record: an object whose string
// members "userId", "ticket", "baseUrl" and "domain" give the four fields;
// other members are ignored. Throws ActivationDataException when the text is
// not JSON or one of the four is missing or not a string.
ActivationData ParseActivationData(const std::string& text);

// The stored form ("/server/device-activation-info"): a pretty-printed JSON
// object with exactly the four members, in the order above.
std::wstring SerializeActivationData(const ActivationData& data);

}  // namespace mdl
