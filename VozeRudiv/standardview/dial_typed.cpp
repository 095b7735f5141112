/*
 * Connects a view's dial field to the call engine. One function picks the services a dial control
 * needs out of the frame's; the other turns typed text into an address, tries the call and sorts
 * the outcome into placed, refused with a reason, or nothing to do.
 */
#include "standardview/dial_typed.h"

#include <stdexcept>

#include <wx/translation.h>

#include "dialcontrolpanel/dial_control_panel.h"
#include "engine/call/call_by_address.h"
#include "engine/remote_settings/iremote_settings.h"
#include "frame/abstract_view.h"

namespace gui {

DialControlServices DialFieldServices(AbstractView& view, const FrameServices& services) {
  DialControlServices dial;
  dial.account = services.account;
  dial.localCalls = services.localCalls;
  dial.settings = services.settings;
  dial.timers = services.timers;
  dial.view = &view;
  return dial;
}

bool DialTyped(const AbstractView& view, mdl::ILocalCallManager* calls, const std::wstring& typed, std::wstring& why) {
  why.clear();
  const std::wstring address = mdl::CallAddressFromText(typed, view.GetCurrentRemoteSettings()->GetDomain(L""));
  // These cases return with `why` empty, so the caller has no message to show.
  if (address.empty() || calls == nullptr || !view.IsUserSignedIn()) return false;
  try {
    if (mdl::CallAddress(*calls, address)) return true;
    why = _("The call could not be placed now.").ToStdWstring();
  } catch (const std::invalid_argument&) {
    why = _("That is no number or address to call.").ToStdWstring();
  }
  return false;
}

}  // namespace gui
