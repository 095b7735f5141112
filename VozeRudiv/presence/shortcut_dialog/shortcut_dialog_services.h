#pragma once

#include <cstdint>
#include <functional>

#include <boost/shared_ptr.hpp>

namespace mdl {
class IRemoteSettings;
class ISettingsManager;
class ITimerSource;
namespace presence {
class IShortcutManager;
}
}  // namespace mdl

namespace gui {

// What the presence shortcut dialog is built with: the signed-in account's
// parts. Pointers are not owned and outlive the dialog.
struct ShortcutDialogServices {
  // Watched by the manager for a change of server or user.
  mdl::ISettingsManager* settings = nullptr;
  mdl::presence::IShortcutManager* shortcuts = nullptr;
  // The account's current configuration document; may answer null.
  std::function<boost::shared_ptr<mdl::IRemoteSettings>()> remoteSettings;
  // Null: the program's GLib timers.
  mdl::ITimerSource* timers = nullptr;
  // Milliseconds of a steady clock; empty: the system's.
  // optional: a steady clock by default; tests move their own
  std::function<std::uint64_t()> clockMs;
};

}  // namespace gui
