/*
 * Turns an activity and its availability into what the user sees: an icon, a badge and a text with
 * its end time. The lookups find the activity in the remote settings, apply an availability
 * override to their copy and then fill in the rest from it. LookOfPresence lets a call go before
 * everything else, and falls back on the bare activity id or the basic status when the lookup
 * finds nothing. The text functions convert an expiration to local time and add it to the
 * activity's words.
 */
#include "ui/presence_look/presence_status_info.h"

#include <cstdio>
#include <cstdlib>
#include <cwctype>
#include <set>

#include <boost/format.hpp>
#include <wx/intl.h>

#include "engine/presence/ipresentity.h"
#include "engine/settings/isettings_manager.h"
#include "ui/base/translate.h"
#include "ui/controls/look_helpers.h"

namespace gui {

namespace {

// The unavailable activities of one who is not there (away, gone for
// lunch, on holiday: "back later") show the away lamp; the others (busy, in
// a meeting, on the phone, and any other the server configures) say "there,
// but do not disturb" with the busy lamp. The two differ in shape and not
// only in colour; the activity's words come beside the lamp.
bool IsAway(const std::wstring& activityId, int available) {
  static const std::set<std::wstring> kNotThere = {
      L"away",     L"lunch",  L"breakfast", L"dinner",   L"meal",       L"vacation",          L"holiday",
      L"travel",   L"in-transit", L"sleeping", L"out-of-office", L"be-right-back", L"permanent-absence"};
  // Someone available is never away, whatever the id: a "lunch" with availability 1 keeps the
  // available look.
  if (available != 0) return false;
  std::wstring id;
  // The set holds lower-case ids, so "Lunch" from the configuration has to be lowered to match.
  for (const wchar_t c : activityId) id.push_back(static_cast<wchar_t>(std::towlower(c)));
  return kNotThere.count(id) != 0;
}

// 1 makes the activity available and 2 unavailable. Any other value keeps what the configuration
// says.
void ApplyOverride(int availabilityOverride, mdl::IRemoteSettings::Activity& activity) {
  if (availabilityOverride == 1) activity.available = 1;
  if (availabilityOverride == 2) activity.available = 0;
}

// Icon and text are derived from the activity as passed in, so an override must be applied before.
// A "lunch" configured as 0 and overridden with 1 no longer gets the away icon.
void Fill(const mdl::IRemoteSettings::Activity& activity, PresenceStatusInfo& info) {
  info.iconName = GetPresenceStatusIconName(activity);
  info.availabilityText = GetAvailabilityText(activity);
  info.activity = activity;
}

// "YYYY-MM-DDTHH:MM[:SS[.fff]][Z|+HH:MM|-HH:MM]" as seconds since the epoch;
// a time without a zone is taken as UTC, as the server sends them.
bool ParseIsoTime(const std::wstring& text, std::time_t& out) {
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, used = 0;
  const std::string narrow(text.begin(), text.end());
  // %n stores how many characters were read and doesn't count as a field, so 5 means that all the
  // numbers were there. For "2024-05-01T12:30" `used` is 16, where the optional parts begin.
  if (std::sscanf(narrow.c_str(), "%4d-%2d-%2dT%2d:%2d%n", &year, &month, &day, &hour, &minute, &used) != 5) {
    return false;
  }
  std::size_t at = static_cast<std::size_t>(used);
  if (at < narrow.size() && narrow[at] == ':') {
    int n = 0;
    if (std::sscanf(narrow.c_str() + at, ":%2d%n", &second, &n) != 1) return false;
    at += static_cast<std::size_t>(n);
    // A fraction of a second is skipped, not rounded.
    if (at < narrow.size() && narrow[at] == '.') {
      ++at;
      while (at < narrow.size() && narrow[at] >= '0' && narrow[at] <= '9') ++at;
    }
  }
  long offset = 0;
  if (at < narrow.size()) {
    // "Z" leaves the offset at 0 and must be the last character. Anything that is neither that nor
    // a signed offset makes the whole time invalid.
    const char zone = narrow[at];
    if (zone == 'Z' && at + 1 == narrow.size()) {
    } else if (zone == '+' || zone == '-') {
      int oh = 0, om = 0, n = 0;
      // The offset needs its colon and must end the text: "+02:00" passes, "+0200" and "+02:00x"
      // don't.
      if (std::sscanf(narrow.c_str() + at + 1, "%2d:%2d%n", &oh, &om, &n) != 2 || at + 1 + n != narrow.size()) {
        return false;
      }
      // "+02:00" gives 7200 seconds, which are subtracted below: 12:30+02:00 is 10:30 UTC.
      offset = (zone == '+' ? 1 : -1) * (oh * 3600L + om * 60L);
    } else {
      return false;
    }
  }
  // Second 60 is let through for a leap second, and timegm carries it into the next minute.
  if (month < 1 || month > 12 || day < 1 || day > 31 || hour > 23 || minute > 59 || second > 60) return false;
  std::tm utc{};
  utc.tm_year = year - 1900;
  utc.tm_mon = month - 1;
  utc.tm_mday = day;
  utc.tm_hour = hour;
  utc.tm_min = minute;
  utc.tm_sec = second;
  // timegm reads the fields as UTC. mktime would take them as local time and shift the result by
  // the machine's zone.
  out = timegm(&utc) - offset;
  return true;
}

std::wstring Format(const char* format, const std::tm& local) {
  char buffer[64];
  // strftime writes in the C locale's encoding, hence wxConvLibc. If the text doesn't fit into the
  // buffer it returns 0, and the result is an empty string.
  const std::size_t n = std::strftime(buffer, sizeof buffer, format, &local);
  return wxString(buffer, wxConvLibc, n).ToStdWstring();
}

}  // namespace

std::wstring GetAvailabilityText(const mdl::IRemoteSettings::Activity& activity) {
  if (activity.available == 0) return Tr("Please don't disturb");
  if (activity.available == 1) return Tr("Available");
  return {};
}

std::wstring GetPresenceStatusIconName(const mdl::IRemoteSettings::Activity& activity) {
  // Asked first, because the availability number alone can't tell away from busy: both are 0.
  if (IsAway(activity.id, activity.available)) return L"status_away.png";
  return GetPresenceStatusIconName(activity.available);
}

int GetPresenceBadgeKind(const mdl::IRemoteSettings::Activity& activity) {
  if (activity.available == 1) return kBadgeAvailable;
  // Has to come before the test for 0, which would show each absent person as busy.
  if (IsAway(activity.id, activity.available)) return kBadgeAway;
  if (activity.available == 0) return kBadgeBusy;
  return kBadgeNone;
}

bool GetPresentityStatusInfo(const boost::shared_ptr<mdl::IPresentity>& presentity,
                             const mdl::IRemoteSettings* settings, PresenceStatusInfo& info) {
  if (!presentity || !settings) return false;
  const std::wstring id = presentity->GetActivity();
  if (id.empty()) return false;
  mdl::IRemoteSettings::Activity activity;
  // Fills a local copy, so the override that follows never changes the configuration itself.
  if (!settings->FindActivity(id, activity)) return false;
  ApplyOverride(brisol::ToBool(presentity->GetFuturePresenceAvailable()), activity);
  // An empty expiration isn't stored, and `info` keeps whatever it held before.
  if (const std::wstring expiration = presentity->GetActivityExpiration(); !expiration.empty()) {
    info.expiration = expiration;
  }
  Fill(activity, info);
  return true;
}

bool GetActivityStatusInfo(const ActivityReference& reference, int availabilityOverride,
                           const mdl::IRemoteSettings* settings, PresenceStatusInfo& info) {
  // Set before the lookup, so the expiration is there for the caller even when the activity is
  // unknown and the result is false.
  if (reference.expiration && !reference.expiration->empty()) info.expiration = reference.expiration;
  mdl::IRemoteSettings::Activity activity;
  if (!settings || !settings->FindActivity(reference.id, activity)) return false;
  ApplyOverride(availabilityOverride, activity);
  Fill(activity, info);
  return true;
}

bool GetInCallStatusIconName(const boost::shared_ptr<mdl::IPresentity>& presentity, bool inCall,
                             const mdl::IRemoteSettings* settings, PresenceStatusInfo& info) {
  // The lookup runs during a call too, since it also fills in the activity and its expiration.
  // Only the icon and the availability text are then replaced, and the result is true even if
  // nothing was found.
  const bool found = GetPresentityStatusInfo(presentity, settings, info);
  if (!inCall) return found;
  info.availabilityText.clear();
  info.iconName = L"status_incall.png";
  return true;
}

PresenceLook LookOfPresence(const boost::shared_ptr<mdl::IPresentity>& presentity, bool inCall,
                            const mdl::IRemoteSettings* settings, const mdl::ISettingsManager* store) {
  PresenceLook look;
  PresenceStatusInfo info;
  // The presentity is checked here as well, because during a call the function returns true
  // without one, and a contact without presence would count as known.
  look.known = presentity && GetInCallStatusIconName(presentity, inCall, settings, info);
  if (inCall) {
    look.badge = kBadgeInCall;
    look.statusIcon = L"status_incall.png";
    look.text = Tr("In a call");
  } else if (look.known) {
    look.badge = info.activity ? GetPresenceBadgeKind(*info.activity) : kBadgeNone;
    if (!info.iconName.empty()) look.statusIcon = info.iconName;
    look.text = info.GetActivityText(store);
    if (look.text.empty()) look.text = info.availabilityText;
  } else if (presentity) {
    // The settings don't know this activity or aren't there. Only these two ids still get a lamp;
    // any other id is shown as plain text.
    const std::wstring activity = presentity->GetActivity();
    if (activity == L"available" || activity == L"busy") {
      const bool available = activity == L"available";
      look.badge = available ? kBadgeAvailable : kBadgeBusy;
      look.statusIcon = available ? L"status_green.png" : L"status_red.png";
    }
    look.text = activity;
    // A standard SIP phone publishes no activity, only whether it is
    // there: online and offline must not look like no presence at all.
    if (activity.empty()) {
      // Asked only when there is no activity. Closed gets a text but keeps the default badge and
      // icon, and any other status leaves the look as it was.
      const mdl::IPresentity::Basic basic = presentity->GetBasicStatus();
      if (basic == mdl::IPresentity::Basic::Open) {
        look.badge = kBadgeAvailable;
        look.statusIcon = L"status_green.png";
        look.text = Tr("Available");
      } else if (basic == mdl::IPresentity::Basic::Closed) {
        look.text = Tr("Offline");
      }
    }
  }
  return look;
}

std::wstring PresenceStatusInfo::GetActivityText(const std::wstring& language, std::time_t now) const {
  if (!activity) return {};
  if (!expiration) return activity->text;
  std::time_t end = 0;
  // An end that can't be read is dropped, and the activity's words are still shown.
  if (!ParseIsoTime(*expiration, end)) return activity->text;
  std::tm endLocal{};
  std::tm nowLocal{};
  // Both times are converted before their days are compared, since "today" is meant in the user's
  // zone: 23:30 UTC can already be tomorrow there.
  localtime_r(&end, &endLocal);
  localtime_r(&now, &nowLocal);
  const bool today = endLocal.tm_year == nowLocal.tm_year && endLocal.tm_yday == nowLocal.tm_yday;
  // An end today gives "Lunch until 14:30". On another day the date in the locale's form comes
  // before the time.
  const std::wstring when = today ? Format("%H:%M", endLocal) : Format("%x", endLocal) + L" " + Format("%H:%M", endLocal);
  // French puts another word before a date than before a time of day.
  const char* format = !today && language == L"fr" ? "%1% until_fr %2%" : "%1% until %2%";
  // The whole phrase is translated, and the numbered places let a translation change their order.
  // The activity's words go in as an argument, so a percent sign in them isn't read as a format.
  return (boost::wformat(Tr(format)) % activity->text % when).str();
}

std::wstring PresenceStatusInfo::GetActivityText(const mdl::ISettingsManager* settings) const {
  // Without settings the language is empty, which selects the general wording.
  const std::wstring language = settings ? settings->GetString(L"/locale/language", std::wstring()) : std::wstring();
  return GetActivityText(language, std::time(nullptr));
}

}  // namespace gui
