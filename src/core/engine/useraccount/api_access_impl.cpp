#include "engine/useraccount/api_access_impl.h"

#include "engine/account/iuser_account.h"
#include "engine/account/iuser_ticket_manager.h"
#include "engine/remote_settings/iremote_settings.h"
#include "engine/settings/isettings_manager.h"

namespace mdl {

std::wstring ApiAccessImpl::GetBaseUrl() {
  ISettingsManager* settings = account_->GetSettingsManager();
  return settings ? settings->GetString(L"/server/address", L"") : std::wstring();
}

std::wstring ApiAccessImpl::GetTicket() {
  IUserTicketManager* tickets = account_->GetUserTicketManager();
  return tickets ? tickets->GetTicket(TicketContact) : std::wstring();
}

std::wstring ApiAccessImpl::GetDomain() {
  const boost::shared_ptr<IRemoteSettings> remote = account_->GetRemoteSettings();
  return remote ? remote->GetDomain(L"") : std::wstring();
}

std::wstring ApiAccessImpl::GetUserId() {
  const boost::shared_ptr<IRemoteSettings> remote = account_->GetRemoteSettings();
  return remote ? remote->GetUserId(L"") : std::wstring();
}

}  // namespace mdl
