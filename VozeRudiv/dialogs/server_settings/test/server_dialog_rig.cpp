/*
 * Sets up the parts of a signed-in account and hands them to a dialog as plain pointers and
 * callbacks. The rig must therefore outlive the dialogs that use its services. Clock, timers and
 * settings are shared, so a test moves the same state that the dialog reads.
 */
#include "server_dialog_rig.h"

namespace servertest {

std::string ConfigurationDocument() {
  return "<user-info><user-settings><user-id>alice</user-id><activities>"
         "<activity id=\"lunch\" available=\"0\">At lunch</activity>"
         "<activity id=\"meeting\" available=\"0\">In a meeting</activity>"
         "<activity id=\"office\" available=\"1\">In the office</activity>"
         "</activities></user-settings><sip-server-settings><domain>example.org</domain></sip-server-settings>"
         "</user-info>";
}

ServerDialogRig::ServerDialogRig() { settings.SetString(L"/server/address", L"https://pbx.example.org"); }

gui::ServerDialogServices ServerDialogRig::Services() {
  gui::ServerDialogServices s;
  s.settings = &settings;
  s.remoteSettings = [this] { return remote; };
  s.tickets = &tickets;
  s.callRouting = &routing;
  s.diversionMappings = &mappings;
  s.timers = &timers;
  s.clockMs = [this] { return nowMs; };
  return s;
}

void ServerDialogRig::Advance(std::uint64_t ms) {
  // The clock moves first, so a function fired by the timers already reads the new time.
  nowMs += ms;
  timers.Advance(ms);
}

}  // namespace servertest
