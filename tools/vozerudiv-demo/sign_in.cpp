#include "sign_in.h"

#include <glib.h>
#include <glib-unix.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cwctype>
#include <functional>
#include <iostream>
#include <map>
#include <string>
#include <vector>

#include <boost/filesystem.hpp>
#include <boost/make_shared.hpp>

#include "brisolutils/text_conversions.h"
#include "engine/activation/activation_data.h"
#include "calendar.h"
#include "call_timing.h"
#include "contacts_view.h"
#include "chat.h"
#include "cti_terminal.h"
#include "my_calls_terminal.h"
#include "history.h"
#include "engine/media/voice_engine/voice_engine.h"
#include "engine/account/user_account_event.h"
#include "engine/remote_settings/iremote_settings.h"
#include "engine/root/engine.h"
#include "engine/root/engine_options.h"
#include "engine/webserver/http_server.h"
#include "engine/settings/settings_batch.h"
#include "engine/useraccount/user_account.h"
#include "platform/isecurity.h"
#include "main_loop.h"
#include "presence_watch.h"
#include "usage.h"
#include "settings/settings_manager.h"
#include "sonvex/engine_control.h"
#include "sonvex/null_device.h"

namespace demo {

namespace {

const char* EventName(int kind) {
  switch (kind) {
    case mdl::UserAccountEvent::SigningIn: return "signing in";
    case mdl::UserAccountEvent::SignInFailed: return "sign-in failed";
    case mdl::UserAccountEvent::SignedIn: return "signed in";
    case mdl::UserAccountEvent::SigningOut: return "signing out";
    case mdl::UserAccountEvent::SignedOut: return "signed out";
    case mdl::UserAccountEvent::GettingConfiguration: return "getting the configuration";
    case mdl::UserAccountEvent::ConfigurationFailed: return "configuration failed";
    case mdl::UserAccountEvent::ConfigurationReceived: return "configuration received";
    case mdl::UserAccountEvent::NetworkDisconnected: return "network disconnected";
    case mdl::UserAccountEvent::NetworkConnectionFailed: return "network connection failed";
    default: return "network state unknown";
  }
}

}  // namespace

// The loop sleeps until something happens (what `done` looks at changes only
// in the loop's own callbacks) or the next check of the deadline: signed in
// and staying, the program must cost next to nothing.
bool RunUntil(const std::function<bool()>& done, std::chrono::steady_clock::time_point deadline) {
  GMainContext* context = g_main_context_default();
  const guint tick = g_timeout_add(100, [](gpointer) -> gboolean { return G_SOURCE_CONTINUE; }, nullptr);
  bool result = true;
  while (!done()) {
    if (std::chrono::steady_clock::now() >= deadline) {
      result = false;
      break;
    }
    g_main_context_iteration(context, TRUE);
  }
  g_source_remove(tick);
  return result;
}

namespace {

// The settings in `folder`, a relative one taken from the current folder:
// the engine hands paths under it (the trusted certificates' store) to
// parts that do not resolve a relative one, and over HTTPS the
// configuration could not be fetched.
mdl::SettingsLocation FolderLocation(const std::string& folder) {
  const boost::filesystem::path absolute = boost::filesystem::absolute(folder);
  return {absolute / "config.dat", absolute / "data"};
}

}  // namespace

int SignInFromCommandLine(int argc, char** argv) {
  std::map<std::string, std::string> options;
  bool allowHttp = false;
  bool stay = false;
  bool cti = false;
  bool myCalls = false;
  bool presence = false;
  bool contacts = false;
  std::wstring query;
  bool history = false;
  for (int i = 1; i < argc; ++i) {
    const std::string name = argv[i];
    if (name == "--allow-http") {
      allowHttp = true;
    } else if (name == "--stay") {
      stay = true;
    } else if (name == "--cti") {
      cti = true;
    } else if (name == "--my-calls") {
      myCalls = true;
    } else if (name == "--presence") {
      presence = true;
    } else if (name == "--contacts") {
      contacts = true;
      // An optional query: the next argument unless it is an option.
      if (i + 1 < argc && std::string(argv[i + 1]).rfind("--", 0) != 0) query = brisol::Utf8ToWide(argv[++i]);
    } else if (name == "--history") {
      history = true;
    } else if ((name == "--sign-in" || name == "--user" || name == "--password" || name == "--config" ||
                name == "--sip-port" || name == "--seconds" || name == "--call" || name == "--chat" ||
                name == "--calendar" || name == "--web-api") &&
               i + 1 < argc) {
      options[name] = argv[++i];
    } else {
      std::cerr << "unknown or incomplete option: " << name << '\n';
      return 2;
    }
  }
  if (options["--sign-in"].empty()) {
    std::cerr << kUsage;
    return 2;
  }
  int seconds = 30;
  std::uint16_t sipPort = 5060;
  int webPort = 0;
  try {
    if (!options["--web-api"].empty()) webPort = std::stoi(options["--web-api"]);
    if (!options["--seconds"].empty()) seconds = std::stoi(options["--seconds"]);
    if (!options["--sip-port"].empty()) sipPort = static_cast<std::uint16_t>(std::stoi(options["--sip-port"]));
  } catch (const std::exception&) {
    std::cerr << "--seconds, --sip-port and --web-api take numbers\n";
    return 2;
  }

  mdl::SettingsLocation location = mdl::DefaultSettingsLocation();
  if (!options["--config"].empty()) location = FolderLocation(options["--config"]);
  const auto settings = boost::make_shared<mdl::SettingsManager>(location, mdl::CreateSecurity());
  {
    // Only in memory: the demonstration leaves the user's stored
    // credentials as they were.
    mdl::SettingsBatch batch(*settings, false);
    batch.SetString(L"/server/address", brisol::Utf8ToWide(options["--sign-in"]));
    if (!options["--user"].empty()) {
      const std::wstring user = brisol::Utf8ToWide(options["--user"]);
      batch.SetString(L"/server/user-name", user);
      // A device activated for someone else signs in with its ticket as
      // that user, whatever name is given: the name given is activated.
      const std::wstring stored = settings->GetString(L"/server/device-activation-info", L"");
      if (!stored.empty()) {
        std::wstring activated;
        try {
          activated = mdl::ParseActivationData(brisol::WideToUtf8(stored)).userId;
        } catch (const mdl::ActivationDataException&) {
        }
        if (activated != user) batch.SetString(L"/server/device-activation-info", L"");
      }
    }
    if (!options["--password"].empty()) {
      batch.SetString(L"/server/user-pwd", brisol::Utf8ToWide(options["--password"]));
    }
    if (allowHttp) batch.SetString(L"/debug/allow-http", L"1");
    // The calls the server places are bound to their dialogs, and so shown
    // following them, only under call control.
    if (myCalls) batch.SetString(L"/general/enable-call-control", L"1");
  }

  const auto engine = boost::make_shared<mdl::Engine>(settings);
  engine->SetCertificateDirectory((location.dataFolder / "certs").wstring());
  engine->SetUserAgentString("VozeRudiv-demo/1.0");
  mdl::EngineOptions engineOptions;
  engineOptions.validateCertificates = settings->GetBool(L"/ssl/validate-certificates", true);
  engineOptions.sipPort = sipPort;
  const std::string callTarget = options["--call"];
  const auto firstSound = std::make_shared<FirstSoundPlayout::Note>();
  mdl::IUserAccount* callingAccount = nullptr;
  if (!callTarget.empty() || stay || history) {
    // The call's voice engine is the program's, with a silent microphone
    // and a loudspeaker that notes the first sound: no sound card needed
    // (so that, staying, the account's incoming calls ring too).
    engineOptions.voiceEngine = [&settings, &callingAccount, firstSound] {
      mdl::VoiceEngineOptions voiceOptions;
      voiceOptions.deviceLayer = std::make_shared<sonvex::NullDeviceLayer>();
      auto voice = std::make_shared<mdl::VoiceEngine>(
          settings.get(), callingAccount ? callingAccount->GetRemoteSettings().get() : nullptr, voiceOptions);
      voice->GetEngineControl()->SetCaptureDevice(std::make_unique<sonvex::NullCaptureDevice>());
      voice->GetEngineControl()->SetPlayoutDevice(std::make_unique<FirstSoundPlayout>(firstSound));
      return voice;
    };
  }
  if (webPort > 0) {
    // The local web API, every event to its WebSocket clients: a script
    // drives the demonstration's calls as it would the program's.
    auto web = boost::make_shared<mdl::webserver::HttpServerSettings>();
    web->port = webPort;
    web->address = L"127.0.0.1";
    web->notificationFilter = {"all"};
    engineOptions.webServer = web;
  }
  engine->StartWithOptions(engineOptions);
  if (const auto web = engine->GetWebServer()) {
    std::cout << "web API: http://127.0.0.1:" << web->GetPort() << "/api/query (docs/web-api.md)" << std::endl;
  }
  const auto account = engine->CreateUserAccount(nullptr, nullptr, nullptr);
  callingAccount = account.get();
  int last = -1;
  const auto events = account->ConnectOnEvent([&last](const mdl::UserAccountEventPtr& event) {
    last = event->kind;
    std::cout << "account: " << EventName(event->kind);
    if (event->info && event->info->statusCode) std::cout << " (" << event->info->statusCode << ")";
    std::cout << std::endl;
  });
  bool stopped = false;
  const auto stoppedConnection = account->ConnectOnStopped([&stopped](mdl::IStoppable&) { stopped = true; });

  // Ctrl+C signs out and stops as the normal end does, so the registrar
  // drops the binding instead of keeping a dead contact until it expires.
  bool interrupted = false;
  const guint interrupt = g_unix_signal_add(
      SIGINT,
      [](gpointer flag) -> gboolean {
        *static_cast<bool*>(flag) = true;
        return G_SOURCE_CONTINUE;
      },
      &interrupted);

  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  account->SignIn();
  const bool signedIn = RunUntil([&] { return interrupted || account->IsSignedIn(); }, deadline) && !interrupted;
  bool called = true;
  if (signedIn) {
    std::cout << "signed in to " << options["--sign-in"] << " as "
              << brisol::WideToUtf8(account->GetRemoteSettings()->GetUserAtDomain()) << std::endl;
    if (!callTarget.empty()) {
      called = TimedCall(*account, callTarget, *firstSound, std::chrono::seconds(seconds), interrupted);
    } else if (!options["--chat"].empty()) {
      called = ChatOnTerminal(*account, options["--chat"], std::chrono::seconds(seconds), interrupted);
    } else if (cti) {
      called = CtiOnTerminal(*account, interrupted);
    } else if (myCalls) {
      called = MyCallsOnTerminal(*account, interrupted);
    } else if (history) {
      called = ShowHistory(*account, std::chrono::seconds(std::min(seconds, 10)), interrupted);
    } else if (presence) {
      // Said as the lists change until the time runs out or Ctrl+C.
      PresenceWatch watch(*account, [](const std::string& line) { std::cout << line << std::endl; });
      called = watch.Start();
      if (called) RunUntil([&] { return interrupted; }, deadline);
      watch.Stop();
      RunUntil([] { return false; }, std::chrono::steady_clock::now() + std::chrono::milliseconds(500));
    } else if (contacts) {
      ContactsView view(*account, [](const std::string& line) { std::cout << line << std::endl; });
      called = view.Show(query, deadline, interrupted);
    } else if (!options["--calendar"].empty()) {
      called = ShowFreeBusyToday(*account, options["--calendar"], std::chrono::seconds(seconds), interrupted);
    } else if (stay) {
      std::cout << "staying signed in until Ctrl+C" << std::endl;
      RunUntil([&] { return interrupted; }, std::chrono::steady_clock::time_point::max());
    }
  }
  if (signedIn || interrupted) {
    account->SignOut(mdl::SignOutUserLogout);
    RunUntil([&] { return last == mdl::UserAccountEvent::SignedOut; },
             std::chrono::steady_clock::now() + std::chrono::seconds(10));
  }
  if (!signedIn) {
    std::cout << "not signed in to " << options["--sign-in"]
              << (interrupted ? std::string(": interrupted") : " within " + std::to_string(seconds) + " s")
              << std::endl;
  }
  account->Stop();
  RunUntil([&] { return stopped; }, std::chrono::steady_clock::now() + std::chrono::seconds(10));
  g_source_remove(interrupt);
  return signedIn && called ? 0 : 1;
}

namespace {

// Two spellings of one server: case of the scheme and host, and a "/" at
// the end, make no difference.
bool SameServer(std::wstring a, std::wstring b) {
  for (std::wstring* text : {&a, &b}) {
    while (!text->empty() && text->back() == L'/') text->pop_back();
    std::transform(text->begin(), text->end(), text->begin(), [](wchar_t c) { return std::towlower(c); });
  }
  return a == b;
}

}  // namespace

int PrefillSignInFromCommandLine(int argc, char** argv) {
  std::vector<std::string> values;
  std::string folder;
  bool instead = false;
  for (int i = 2; i < argc; ++i) {
    if (std::string(argv[i]) == "--config" && i + 1 < argc) {
      folder = argv[++i];
    } else if (std::string(argv[i]) == "--instead") {
      instead = true;
    } else {
      values.push_back(argv[i]);
    }
  }
  if (values.empty() || values.size() > 2 || values[0].empty()) {
    std::cerr << "usage: vozerudiv-demo --prefill-sign-in <server address> [<user name>] [--instead] [--config "
                 "<folder>]\n";
    return 2;
  }
  mdl::SettingsLocation location = mdl::DefaultSettingsLocation();
  if (!folder.empty()) location = FolderLocation(folder);
  mdl::SettingsManager settings(location, mdl::CreateSecurity());
  const std::wstring server = brisol::Utf8ToWide(values[0]);
  if (instead) {
    // The server the program signs in at now: its activation's, else the
    // one its stored credentials name.
    std::wstring current = settings.GetString(L"/server/address", L"");
    const std::wstring stored = settings.GetString(L"/server/device-activation-info", L"");
    if (!stored.empty()) {
      try {
        current = mdl::ParseActivationData(brisol::WideToUtf8(stored)).baseUrl;
      } catch (const std::exception&) {
        // Unreadable: the program cannot sign in with it either.
      }
    }
    if (!current.empty() && SameServer(current, server)) {
      std::cout << "the program signs in at " << values[0] << " as before" << std::endl;
      return 0;
    }
    // The user asked for this server: the program must not sign in at the
    // old one with what it kept of it, but ask for a sign-in at this one.
    mdl::SettingsBatch batch(settings, true);
    batch.SetString(L"/server/device-activation-info", L"");
    batch.SetString(L"/server/user-pwd", L"");
    batch.SetString(L"/server/address", server);
    batch.SetString(L"/activationdlg/server/address", server);
    if (values.size() == 2) {
      batch.SetString(L"/server/user-name", brisol::Utf8ToWide(values[1]));
      batch.SetString(L"/activationdlg/server/user-name", brisol::Utf8ToWide(values[1]));
    }
    if (!current.empty()) {
      std::cout << "the program signed in at " << brisol::WideToUtf8(current) << "; its sign-in dialog now asks for "
                << values[0] << std::endl;
    } else {
      std::cout << "the sign-in dialog offers " << values[0] << std::endl;
    }
    return 0;
  }
  // What the user typed or signed in with stays: only a dialog that
  // remembers no server is filled.
  if (!settings.GetString(L"/activationdlg/server/address", L"").empty() ||
      !settings.GetString(L"/server/address", L"").empty()) {
    std::cout << "the sign-in dialog keeps the server it has" << std::endl;
    return 0;
  }
  {
    mdl::SettingsBatch batch(settings, true);
    batch.SetString(L"/activationdlg/server/address", server);
    if (values.size() == 2) batch.SetString(L"/activationdlg/server/user-name", brisol::Utf8ToWide(values[1]));
  }
  std::cout << "the sign-in dialog offers " << values[0] << (values.size() == 2 ? " and " + values[1] : "")
            << std::endl;
  return 0;
}

}  // namespace demo
