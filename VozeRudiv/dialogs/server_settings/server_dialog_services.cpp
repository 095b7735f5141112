#include "dialogs/server_settings/server_dialog_services.h"

#include "engine/account/iuser_ticket_manager.h"
#include "engine/remote_settings/iremote_settings.h"
#include "engine/settings/isettings_manager.h"

namespace gui {

ServerRequestValues ReadServerRequestValues(const ServerDialogServices& services, const std::wstring& defaultDomain,
                                            const std::wstring& defaultUserId, int ticketType) {
  ServerRequestValues values;
  values.server = services.settings->GetString(L"/server/address");
  const boost::shared_ptr<mdl::IRemoteSettings> remote =
      services.remoteSettings ? services.remoteSettings() : boost::shared_ptr<mdl::IRemoteSettings>();
  values.domain = remote ? remote->GetDomain(defaultDomain) : defaultDomain;
  values.userId = remote ? remote->GetUserId(defaultUserId) : defaultUserId;
  values.ticket = services.tickets ? services.tickets->GetTicket(ticketType) : std::wstring();
  return values;
}

}  // namespace gui
