#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include <boost/shared_ptr.hpp>

namespace mdl {
class IRemoteSettings;
class ISettingsManager;
class ITimerSource;
class IUserTicketManager;
namespace callrouting {
class ICallRoutingManager;
}
namespace diversion {
class IDiversionMappingManager;
}
}  // namespace mdl

namespace gui {

// What the dialogs of server-held settings are built with: the signed-in
// account's parts. Pointers are not owned and outlive the dialog; a dialog
// needs its own manager (the other may be null).
struct ServerDialogServices {
  // "/server/address".
  mdl::ISettingsManager* settings = nullptr;
  // The account's current configuration document; may answer null.
  std::function<boost::shared_ptr<mdl::IRemoteSettings>()> remoteSettings;
  mdl::IUserTicketManager* tickets = nullptr;
  mdl::diversion::IDiversionMappingManager* diversionMappings = nullptr;
  mdl::callrouting::ICallRoutingManager* callRouting = nullptr;
  // Null: the program's GLib timers.
  mdl::ITimerSource* timers = nullptr;
  // Milliseconds of a steady clock; empty: the system's.
  // optional: a steady clock by default; tests move their own
  std::function<std::uint64_t()> clockMs;
};

// The four parts of every request of these dialogs.
struct ServerRequestValues {
  std::wstring server;
  std::wstring domain;
  std::wstring userId;
  std::wstring ticket;
};

// Throws mdl::SettingNotFound without "/server/address".
ServerRequestValues ReadServerRequestValues(const ServerDialogServices& services, const std::wstring& defaultDomain,
                                            const std::wstring& defaultUserId, int ticketType);

}  // namespace gui
