#include "window/standard_view/dial_typed.h"

#include <stdexcept>

#include <wx/translation.h>

#include "brisolutils/log.h"
#include "brisolutils/log_channels.h"
#include "engine/account/iuser_account.h"
#include "engine/call/call_by_address.h"
#include "engine/call/icall_manager.h"
#include "engine/contactlistmanager/icontact_list_manager.h"
#include "engine/iapp_state_manager.h"
#include "engine/iengine.h"
#include "engine/media/audio/isound_settings.h"
#include "engine/remote_settings/iremote_settings.h"
#include "engine/settings/iapp_services.h"
#include "ui/base/frame_services.h"
#include "ui/base/service_locator.h"
#include "ui/menu_keyboard/menu_keyboard_helper.h"
#include "window/dial_field/dial_control_panel.h"
#include "window/frame/abstract_view.h"

namespace gui {

DialControlServices DialFieldServices(AbstractView& view, const FrameServices& services) {
  DialControlServices dial;
  dial.account = services.account;
  dial.localCalls = services.localCalls;
  dial.settings = services.settings;
  dial.timers = services.timers;
  dial.view = &view;
  // A window built anew (another view) shows, and searches again, what the
  // user was searching for in the one before.
  if (mdl::IUserAccount* account = services.account) {
    dial.searchText = [account] {
      mdl::IContactListManager* contacts = account->GetContactListManager();
      return contacts ? contacts->GetCurrentQuery() : std::wstring();
    };
  }
  return dial;
}

namespace {

// The typed address as the target of the call waiting for one: the flags
// the transfer's start left in the next call's options go with it.
bool TransferTyped(const AbstractView& view, const FrameServices& services, mdl::ILocalCallChannel& call,
                   mdl::IAppStateManager& transfers, const std::wstring& address, std::wstring& why) {
  const mdl::NextCallOptions* options = services.callManager ? &services.callManager->GetNextCallOptions() : nullptr;
  const bool bypass = options && options->transferBypassDiversion;
  const bool voicemail = options && options->transferToVoicemail;
  if (!MenuKeyboardHelper::TransferBlind(view, call, mdl::TransferTargetAt(address), bypass, voicemail)) {
    why = _("The call cannot be transferred now.").ToStdWstring();
    return false;
  }
  BLOG_DEBUG(brisol::log_channel::gui) << L"Transfer of " << call.GetId() << L" to the typed target";
  transfers.SetTransferInProgress();
  return true;
}

}  // namespace

bool DialTyped(const AbstractView& view, const FrameServices& services, mdl::IAppStateManager* transfers,
               const std::wstring& typed, std::wstring& why) {
  mdl::ILocalCallManager* calls = services.localCalls;
  why.clear();
  const std::wstring address = mdl::CallAddressFromText(typed, view.GetCurrentRemoteSettings()->GetDomain(L""));
  if (address.empty() || calls == nullptr || !view.IsUserSignedIn()) return false;
  try {
    auto* waiting = transfers ? dynamic_cast<mdl::ILocalCallChannel*>(transfers->GetTransferChannel()) : nullptr;
    if (waiting) return TransferTyped(view, services, *waiting, *transfers, address, why);
    // The user chose another of their devices: the server places the call
    // there. No call of this device comes back; a refusal is the call
    // manager's notice.
    mdl::IAppServices* app = GetAppServices();
    mdl::ICallManager* manager = services.callManager ? services.callManager : app ? app->GetCallManager() : nullptr;
    if (manager && manager->IsCallingWithOtherDevice()) {
      manager->Create(mdl::TransferTargetAt(address).GetNameAddr());
      return true;
    }
    // Through the call manager, as every other call of the window: the
    // next call's choices (Call As, the diversion bypass, the intrusion)
    // go with this call and are used up by it.
    if (manager ? manager->Create(mdl::TransferTargetAt(address).GetNameAddr()) != nullptr
                : mdl::CallAddress(*calls, address) != nullptr)
      return true;
    mdl::ISoundSettings* sound = services.sound;
    if (!sound && app && app->GetEngine()) sound = app->GetEngine()->GetSoundSettings();
    why = wxGetTranslation(mdl::WhyNoCallNow(sound)).ToStdWstring();
  } catch (const std::invalid_argument&) {
    why = _("That is no number or address to call.").ToStdWstring();
  }
  return false;
}

}  // namespace gui
