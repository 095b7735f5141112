#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include <boost/shared_ptr.hpp>
#include <wx/datetime.h>

namespace mdl {
class IRemoteSettings;
class ISettingsManager;
class ITimerSource;
namespace presence {
class IPresenceManager;
}
namespace timezone {
class ITimeZoneManager;
}
}  // namespace mdl

namespace gui {

// What the scheduled-presence dialog is built with: the signed-in account's
// parts. Pointers are not owned and outlive the dialog.
struct ScheduleDialogServices {
  // Watched by the manager for a change of server or user.
  mdl::ISettingsManager* settings = nullptr;
  mdl::presence::IPresenceManager* presences = nullptr;
  // Null: no time zones are offered.
  mdl::timezone::ITimeZoneManager* timeZones = nullptr;
  // The account's current configuration document; may answer null.
  std::function<boost::shared_ptr<mdl::IRemoteSettings>()> remoteSettings;
  // Null: the program's GLib timers.
  mdl::ITimerSource* timers = nullptr;
  // Milliseconds of a steady clock; empty: the system's.
  // optional: a steady clock by default; tests move their own
  std::function<std::uint64_t()> clockMs;
  // The local time now; empty: the system's.
  std::function<wxDateTime()> now;
};

// What the user may change in a contact's schedule; all of it in their own.
struct SchedulePresenceRights {
  bool mayEdit = true;
  bool mayChangeActivity = true;
  bool mayChangeRole = true;
  bool mayChangeNote = true;
};

// The contact whose schedule a dialog shows.
struct ScheduleContact {
  std::wstring address;  // "user@domain", the schedule's owner
  std::wstring displayName;
  // The contact's picture file's bytes; empty: the default picture.
  std::string picture;
};

}  // namespace gui
