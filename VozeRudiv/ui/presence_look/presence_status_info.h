#pragma once

#include <ctime>
#include <optional>
#include <string>

#include <boost/shared_ptr.hpp>

#include "engine/remote_settings/iremote_settings.h"

namespace mdl {
class IPresentity;
class ISettingsManager;
}  // namespace mdl

namespace gui {

// How one contact's or activity's presence is shown: the status icon, the
// availability text, the configuration's activity record and its end time.
struct PresenceStatusInfo {
  std::wstring iconName;
  // Empty for an availability of neither kind, and while in a call.
  std::wstring availabilityText;
  std::optional<mdl::IRemoteSettings::Activity> activity;
  // ISO 8601, as the presence carries it.
  std::optional<std::wstring> expiration;

  // The activity's text, with its end time when it has one: "Meeting until
  // 14:30" today, "Meeting until 19/12/26 14:30" on another day. `language`
  // is the user's "/locale/language"; `now` the clock.
  std::wstring GetActivityText(const std::wstring& language, std::time_t now) const;
  // The same with the stored language and the current time.
  std::wstring GetActivityText(const mdl::ISettingsManager* settings) const;
};

// An activity as a presence menu names it.
struct ActivityReference {
  std::wstring id;
  std::optional<std::wstring> expiration;
};

// 0 busy, 1 available, anything else neither.
std::wstring GetAvailabilityText(const mdl::IRemoteSettings::Activity& activity);
std::wstring GetPresenceStatusIconName(const mdl::IRemoteSettings::Activity& activity);
// The avatar badge of the record's availability (AvatarBadge).
int GetPresenceBadgeKind(const mdl::IRemoteSettings::Activity& activity);

// Each fills `info` from the configuration's activity record and answers
// whether one was found; `info` is left as it was when not (an activity
// reference's end time is taken before the look-up). The three-valued
// override (brisol::ToBool: 1 available, 2 busy, 0 as configured) replaces
// the record's availability.
bool GetPresentityStatusInfo(const boost::shared_ptr<mdl::IPresentity>& presentity,
                             const mdl::IRemoteSettings* settings, PresenceStatusInfo& info);
bool GetActivityStatusInfo(const ActivityReference& reference, int availabilityOverride,
                           const mdl::IRemoteSettings* settings, PresenceStatusInfo& info);
// The presentity's status, marked as in a call when `inCall` (the contact's
// own calls are the caller's to know: the contact carries no call state).
bool GetInCallStatusIconName(const boost::shared_ptr<mdl::IPresentity>& presentity, bool inCall,
                             const mdl::IRemoteSettings* settings, PresenceStatusInfo& info);

// How a party's presence is drawn on a list row (the contact list's and
// the history's): the status picture, the avatar badge and the text (the
// activity with its end time, else the availability). In a call it is the
// in-call picture and "In a call", whatever the activity; a configuration
// without activities still tells "available" and "busy" apart; without a
// presentity nothing is shown.
struct PresenceLook {
  std::wstring statusIcon = L"empty_18x18.png";
  int badge = 0;
  std::wstring text;
  // The configuration named the party's activity.
  bool known = false;
};
PresenceLook LookOfPresence(const boost::shared_ptr<mdl::IPresentity>& presentity, bool inCall,
                            const mdl::IRemoteSettings* settings, const mdl::ISettingsManager* store);

}  // namespace gui
