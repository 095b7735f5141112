#pragma once

#include <string>

#include <boost/filesystem/path.hpp>

namespace platform {

// The first of these that names a zone ICU knows, as GetCurrentTimeZoneId
// asks them: ICU's default zone id, the zone a localtime link points into
// (".../zoneinfo/<zone>", also under posix/ or right/), the first line of a
// timezone file. Empty when none does.
std::wstring TimeZoneIdFrom(const std::string& icuDefaultId, const boost::filesystem::path& localtimeLink,
                            const boost::filesystem::path& timezoneFile);

}  // namespace platform
