/*
 * Finds the id of the machine's time zone, asking ICU first and the system's own files after it.
 * GetCurrentTimeZoneId supplies ICU's default and the usual paths under /etc; TimeZoneIdFrom does
 * the choosing and takes its sources as arguments, so it can be run on other files. A candidate
 * counts only if IsKnownZone accepts it, so unreadable or odd sources simply yield to the next
 * one.
 */
#include "platform/linux/time_zone_id.h"

#include <fstream>
#include <memory>

#include <boost/algorithm/string/predicate.hpp>
#include <boost/algorithm/string/trim.hpp>
#include <boost/filesystem/operations.hpp>
#include <unicode/timezone.h>
#include <unicode/ucal.h>
#include <unicode/unistr.h>

#include "brisolutils/text_conversions.h"
#include "platform/platform_utils.h"

namespace platform {

namespace {

namespace fs = boost::filesystem;

// A zone of ICU's database. ICU's own "unknown" zone and offsets such as
// GMT+03:00 made up from a POSIX TZ text are not.
bool IsKnownZone(const std::string& id) {
  if (id.empty() || id == UCAL_UNKNOWN_ZONE_ID) {
    return false;
  }
  icu::UnicodeString canonical;
  UBool isSystemId = false;
  UErrorCode status = U_ZERO_ERROR;
  // Success alone is not enough: ICU also normalizes custom offset ids, and only isSystemId tells
  // them from zones in its database.
  icu::TimeZone::getCanonicalID(icu::UnicodeString::fromUTF8(id), canonical, isSystemId, status);
  return U_SUCCESS(status) && isSystemId;
}

// Keeps all that follows the last "zoneinfo/", as zone names hold slashes themselves:
// "/usr/share/zoneinfo/posix/Europe/Paris" gives "Europe/Paris". Without the marker the result is
// empty.
std::string ZoneInPath(const std::string& target) {
  const std::string marker = "zoneinfo/";
  const std::size_t at = target.rfind(marker);
  if (at == std::string::npos) {
    return std::string();
  }
  std::string zone = target.substr(at + marker.size());
  for (const char* variant : {"posix/", "right/"}) {
    if (boost::algorithm::starts_with(zone, variant)) {
      zone.erase(0, std::char_traits<char>::length(variant));
    }
  }
  return zone;
}

std::string ZoneOfLink(const fs::path& link) {
  boost::system::error_code error;
  // Reads one step only. Resolving fully at once could replace the zone's name with another, as
  // files under zoneinfo may be links too.
  const fs::path target = fs::read_symlink(link, error);
  if (error) {
    return std::string();
  }
  std::string zone = ZoneInPath(target.string());
  if (zone.empty()) {
    // A link to a link (through /etc/alternatives, say) ends in zoneinfo too.
    const fs::path resolved = fs::canonical(link, error);
    if (!error) {
      zone = ZoneInPath(resolved.string());
    }
  }
  return zone;
}

std::string FirstLineOf(const fs::path& file) {
  std::ifstream in(file.string());
  // Stays empty when the file is missing or empty, which IsKnownZone then rejects.
  std::string line;
  std::getline(in, line);
  boost::algorithm::trim(line);
  return line;
}

}  // namespace

std::wstring TimeZoneIdFrom(const std::string& icuDefaultId, const fs::path& localtimeLink,
                            const fs::path& timezoneFile) {
  if (IsKnownZone(icuDefaultId)) {
    return brisol::Utf8ToWide(icuDefaultId);
  }
  const std::string linked = ZoneOfLink(localtimeLink);
  if (IsKnownZone(linked)) {
    return brisol::Utf8ToWide(linked);
  }
  const std::string named = FirstLineOf(timezoneFile);
  if (IsKnownZone(named)) {
    return brisol::Utf8ToWide(named);
  }
  return std::wstring();
}

}  // namespace platform

std::wstring GetCurrentTimeZoneId() {
  const std::unique_ptr<icu::TimeZone> zone(icu::TimeZone::createDefault());
  icu::UnicodeString id;
  std::string utf8;
  if (zone) {
    zone->getID(id).toUTF8String(utf8);
  }
  return platform::TimeZoneIdFrom(utf8, "/etc/localtime", "/etc/timezone");
}
