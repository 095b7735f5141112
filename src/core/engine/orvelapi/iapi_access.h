#pragma once

#include <string>

namespace mdl {
namespace orvelapi {

// What every REST request to the telephony server needs to know about the
// signed-in user. The account implements it over its current settings, so the
// answers follow a new configuration.
class IApiAccess {
 public:
  virtual ~IApiAccess() = default;

  // The server address ("/server/address").
  virtual std::wstring GetBaseUrl() = 0;
  // The ticket that authorises the request.
  virtual std::wstring GetTicket() = 0;
  // The user's domain and id from the configuration document; empty without one.
  virtual std::wstring GetDomain() = 0;
  virtual std::wstring GetUserId() = 0;
};

}  // namespace orvelapi
}  // namespace mdl
