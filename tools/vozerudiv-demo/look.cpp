// vozerudiv-demo without arguments: shows what the engine's foundation does
// on this machine: it logs to a rotating file in the user's state folder,
// hands work to a worker thread through a job queue, announces it on the
// notification centre, prints a few text conversions and what the platform
// layer sees of the machine. It links no more than that needs (see
// demo_part.h).

#include <fstream>
#include <string>
#include <iostream>
#include <thread>

#include <boost/date_time/posix_time/posix_time.hpp>
#include <boost/exception/get_error_info.hpp>
#include <boost/make_shared.hpp>

#include "brisolutils/exceptions.h"
#include "brisolutils/job_queue.h"
#include "brisolutils/log.h"
#include "brisolutils/logging.h"
#include "brisolutils/notification_base.h"
#include "brisolutils/notification_centre.h"
#include "brisolutils/text_conversions.h"
#include "brisolutils/text_validators.h"
#include "brisolutils/url_builder.h"
#include "platform/wave_device_ids.h"
#include "platform/mixer_exception.h"
#include "platform/platform_utils.h"
#include "log_folder.h"

int main() {
  const boost::filesystem::path logFolder = demo::LogFolder();
  boost::shared_ptr<brisol::Logging> logging = brisol::Logging::Instance();
  logging->EnableFileOutput(logFolder.wstring(), L"vozerudiv-demo", "VozeRudiv engine demonstration");

  const boost::posix_time::ptime now = boost::posix_time::second_clock::universal_time();
  BLOG_INFO(brisol::log_channel::engine) << L"Demonstration started at "
                                         << brisol::Utf8ToWide(boost::posix_time::to_iso_extended_string(now)) << L'Z';

  auto centre = mdl::NotificationCentre::Instance();
  boost::signals2::scoped_connection listener = centre->Connect([](const boost::shared_ptr<mdl::NotificationBase>& n) {
    std::wcout << L"notification: " << n->GetName() << L'\n';
  });

  JobQueue queue;
  std::thread worker([&queue] { queue.Run(); });
  std::wstring computed;
  queue.Push([&computed] {
    url_builder url(L"https://pbx.example.com/api/contacts?limit=20");
    url.add_parameter(L"q", brisol::UrlEscape(L"Åsa Öberg", true));
    url.add_parameter(L"t", L"ticket");
    computed = url.str();
  });
  queue.Push([&queue] { queue.Stop(); });
  worker.join();
  centre->Post(boost::make_shared<mdl::NotificationBase>(L"DEMO_URL_BUILT", boost::any(computed)));

  std::wcout << L"request URL:  " << computed << L'\n';
  std::wcout << L"dial string:  " << brisol::StripNonDialCharacters(L"+46 (8) 123-456") << L" is "
             << (brisol::IsPhoneNumber(L"+46 (8) 123-456") ? L"a" : L"not a") << L" phone number\n";
  std::wcout << L"XML text:     " << brisol::Utf8ToWide(brisol::WideToXmlUtf8(L"Sales & <Support>")) << L'\n';

  std::wcout << L"system:       " << GetWindowsVersionName() << L", time zone " << GetCurrentTimeZoneId() << L'\n';
  try {
    const wave::DeviceList speakers = wave::GetOutputDevices();
    std::wcout << L"speakers:     " << speakers.size() << L'\n';
    for (const auto& [id, name] : speakers) {
      std::wcout << L"  " << id << L": " << name << L'\n';
    }
  } catch (const MixerException& e) {
    const std::string* why = boost::get_error_info<mdl::err_msg>(e);
    std::wcout << L"speakers:     none (" << brisol::Utf8ToWide(why ? *why : std::string(e.what())) << L")\n";
  }

  BLOG_INFO(brisol::log_channel::engine) << L"Demonstration finished";
  logging->Close();
  std::wcout << L"log folder:   " << brisol::Utf8ToWide(logFolder.string()) << L'\n';
  return 0;
}
