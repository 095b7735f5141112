// Any bytes as the configuration document the server hands out: reading
// either fails with SettingsException or gives settings whose computed
// answers (base URL, password expiry, answer places) can all be asked for.
#include <cstdint>
#include <cstdlib>
#include <string>

#include <boost/date_time/posix_time/posix_time_types.hpp>

#include "brisolutils/logging.h"
#include "engine/remote_settings/remote_settings.h"
#include "engine/remote_settings/settings_exception.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Without the logging facility every record would go to the console.
  static const auto logging = brisol::Logging::Instance();
  const std::string document(reinterpret_cast<const char*>(data), size);
  try {
    const mdl::RemoteSettings settings(document);
    (void)settings.GetUserAtDomain();
    (void)settings.GetServerBaseUrl(L"https://fallback.example.org");
    (void)settings.IsPasswordDateExpired();
    std::wstring date;
    (void)settings.IsPasswordWarningToBeShown(date);
    boost::posix_time::ptime expiry;
    (void)settings.GetPasswordExpireInPTime(expiry);
    // Ordered by label, one of each label.
    const mdl::IRemoteSettings::AnswerPlaces places = settings.GetAnswerPlaces();
    for (std::size_t i = 1; i < places.size(); ++i) {
      if (!(places[i - 1].label < places[i].label)) std::abort();
    }
  } catch (const mdl::SettingsException&) {
  }
  return 0;
}
