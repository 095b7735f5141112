#pragma once

#include "engine/orvelapi/iapi_access.h"

namespace mdl {

class IUserAccount;

// The account's own answers for REST requests, read through the account's
// getters on every call so that they follow its current configuration.
class ApiAccessImpl : public orvelapi::IApiAccess {
 public:
  // The account owns this object and outlives it.
  explicit ApiAccessImpl(IUserAccount* account) : account_(account) {}

  std::wstring GetBaseUrl() override;
  std::wstring GetTicket() override;
  std::wstring GetDomain() override;
  std::wstring GetUserId() override;

 private:
  IUserAccount* account_;
};

}  // namespace mdl
