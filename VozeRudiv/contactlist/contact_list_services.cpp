/*
 * Gathers what the contact list works with from the frame's services and the view; without an
 * account the contact manager is null.
 */
#include "contactlist/contact_list_services.h"

#include "engine/account/iuser_account.h"
#include "engine/contactlistmanager/icontact_list_manager.h"
#include "engine/remote_settings/iremote_settings.h"
#include "frame/abstract_view.h"
#include "frame/frame_services.h"

namespace gui {

ContactListServices ContactListServicesFor(const FrameServices& frame, AbstractView* view) {
  ContactListServices services;
  services.account = frame.account;
  services.contacts = frame.account ? frame.account->GetContactListManager() : nullptr;
  services.settings = frame.settings;
  services.callManager = frame.callManager;
  services.timers = frame.timers;
  services.mainView = view;
  // Asks the view at each call instead of keeping one answer. The view is captured as a bare
  // pointer, so it must outlive every use of this function.
  if (view) services.remoteSettings = [view] { return view->GetCurrentRemoteSettings(); };
  return services;
}

}  // namespace gui
