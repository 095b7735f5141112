#include "contacts/contact_list/contact_list_services.h"

#include "contacts/personal_contact/personal_contact_frame_manager.h"
#include "engine/account/iuser_account.h"
#include "engine/contactlistmanager/icontact_list_manager.h"
#include "engine/remote_settings/iremote_settings.h"
#include "ui/base/frame_services.h"
#include "ui/base/imain_view.h"

namespace gui {

ContactListServices ContactListServicesFor(const FrameServices& frame, IMainView* view) {
  ContactListServices services;
  services.account = frame.account;
  services.contacts = frame.account ? frame.account->GetContactListManager() : nullptr;
  services.settings = frame.settings;
  services.callManager = frame.callManager;
  services.localCalls = frame.localCalls;
  services.ctiDevices = frame.ctiDevices;
  services.remoteSettingsManager = frame.remoteSettingsManager;
  services.queues = frame.queues;
  services.myCalls = frame.myCalls;
  services.timers = frame.timers;
  services.mainView = view;
  services.activityMenus = frame.contactActivityMenus;
  if (view) {
    services.remoteSettings = [view] { return view->GetCurrentRemoteSettings(); };
    services.editContact = [view](const boost::shared_ptr<mdl::Contact>& contact) {
      view->OpenContactEditor(contact);
    };
    services.openContactPage = [view](const std::wstring& title, const std::wstring& uri) {
      view->OpenEditContactPage(title, uri);
    };
  }
  return services;
}

}  // namespace gui
