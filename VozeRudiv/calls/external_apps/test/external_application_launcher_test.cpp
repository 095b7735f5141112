#include "calls/external_apps/external_application_launcher.h"

#include <cstdio>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include <boost/filesystem.hpp>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "engine/media/test/memory_settings.h"
#include "engine/settings/settings_batch.h"
#include "platform/platform_utils.h"
#include "support/doubles/local_call_channel_double.h"
#include "support/glib_loop.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"

namespace {

namespace fs = boost::filesystem;

const wchar_t kKey[] = L"/general/external-launch-parameter";

// The store's batches reach the values, as the program's store does.
class Settings : public mediatest::MemorySettings {
 public:
  void Commit(mdl::SettingsBatch& batch) override {
    for (const auto& [key, value] : batch.TakeEntries()) SetString(key, value);
  }
};

// The desktop of this test program: its only applications are fake handlers
// in a data folder named by XDG_DATA_DIRS, the defaults in that folder's
// mimeapps.list. "vrcrm" and "vrphone" start a recorder that writes its
// arguments (NUL separated) to a file per launch; "vrbroken" names a program
// that does not exist; nothing handles "vrnone". Set up before anything
// asks GIO, which reads the folders once.
class FakeDesktop {
 public:
  FakeDesktop()
      : dataDirs_("XDG_DATA_DIRS", (temp_.Path() / "share").string()),
        dataHome_("XDG_DATA_HOME", (temp_.Path() / "home-data").string()),
        configHome_("XDG_CONFIG_HOME", (temp_.Path() / "home-config").string()),
        configDirs_("XDG_CONFIG_DIRS", (temp_.Path() / "etc").string()),
        desktop_("XDG_CURRENT_DESKTOP", std::nullopt),
        // GIO announces each launch on the session bus; its bus thread,
        // still busy when the test program ends, can abort the exit.
        bus_("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + (temp_.Path() / "no-bus").string()) {
    const fs::path applications = temp_.Path() / "share" / "applications";
    fs::create_directories(applications);
    fs::create_directories(Records());
    const fs::path recorder = temp_.Path() / "record.sh";
    std::ofstream(recorder.string()) << "#!/bin/sh\nr='" << Records().string()
                                     << "'/$$\nfor a in \"$@\"; do printf '%s\\0' \"$a\"; done > \"$r.tmp\" && "
                                        "mv \"$r.tmp\" \"$r\"\n";
    ::chmod(recorder.c_str(), 0700);
    const auto entry = [&](const std::string& id, const std::string& exec, const std::string& scheme) {
      std::ofstream((applications / (id + ".desktop")).string())
          << "[Desktop Entry]\nType=Application\nName=" << id << "\nExec=" << exec
          << " %u\nMimeType=x-scheme-handler/" << scheme << ";\nNoDisplay=true\n";
    };
    entry("vr-fake-crm", recorder.string(), "vrcrm");
    entry("vr-fake-phone", recorder.string() + " --phone", "vrphone");
    entry("vr-fake-broken", (temp_.Path() / "missing-program").string(), "vrbroken");
    std::ofstream((applications / "mimeapps.list").string())
        << "[Default Applications]\nx-scheme-handler/vrcrm=vr-fake-crm.desktop\n"
           "x-scheme-handler/vrphone=vr-fake-phone.desktop\nx-scheme-handler/vrbroken=vr-fake-broken.desktop\n";
  }

  fs::path Records() const { return temp_.Path() / "records"; }

  // The argument lists of the launches so far.
  std::vector<std::vector<std::string>> Launches() const {
    std::vector<std::vector<std::string>> launches;
    for (const fs::directory_entry& file : fs::directory_iterator(Records())) {
      if (file.path().extension() == ".tmp") continue;
      std::ifstream in(file.path().string(), std::ios::binary);
      std::vector<std::string> argv;
      for (std::string argument; std::getline(in, argument, '\0');) argv.push_back(argument);
      launches.push_back(argv);
    }
    return launches;
  }

  void RemoveFiles() {
    boost::system::error_code ignored;
    fs::remove_all(temp_.Path(), ignored);
  }

  void Forget() {
    fs::remove_all(Records());
    fs::create_directories(Records());
  }

 private:
  testsupport::TempDir temp_;
  testsupport::ScopedEnv dataDirs_, dataHome_, configHome_, configDirs_, desktop_, bus_;
};

// Never destroyed: GIO's threads still run while the process ends, and the
// environment must not change under them. Its files go after the last test.
FakeDesktop& Desktop() {
  static FakeDesktop* desktop = new FakeDesktop;
  return *desktop;
}

class RemoveDesktopFiles : public testing::Environment {
 public:
  void TearDown() override {
    // GIO reaps its launched children through the main context: let it,
    // before the process ends with its threads still at work.
    testsupport::RunLoopFor(std::chrono::milliseconds(200));
    Desktop().RemoveFiles();
  }
};
const testing::Environment* const kRemoveDesktopFiles = testing::AddGlobalTestEnvironment(new RemoveDesktopFiles);
// Before main: GIO must not see the real folders first.
const FakeDesktop& kDesktopFirst = Desktop();

mdl::ExternalApplication App(const std::wstring& uri, const std::wstring& description, bool autoLaunch) {
  mdl::ExternalApplication application;
  application.launchUri = uri;
  application.description = description;
  application.autoLaunch = autoLaunch;
  return application;
}

class LauncherTest : public testing::Test {
 protected:
  LauncherTest() { Desktop().Forget(); }

  std::unique_ptr<mdl::ExternalApplicationLauncher> MakeLauncher(const mdl::ExternalApplications& applications) {
    settings_.SetString(kKey, mdl::SerializeExternalApplications(applications));
    mdl::ExternalApplicationLauncher::Desktop desktop;
    desktop.notify = [this](const std::wstring& text) { notices_.push_back(text); };
    return std::make_unique<mdl::ExternalApplicationLauncher>(settings_, nullptr, desktop);
  }

  bool WaitForLaunches(std::size_t count) {
    return testsupport::RunLoopUntil([&] { return Desktop().Launches().size() >= count; });
  }

  Settings settings_;
  std::vector<std::wstring> notices_;
};

TEST(LaunchWithDefaultHandler, StartsTheSchemesHandlerWithTheUriAsOneArgument) {
  Desktop().Forget();
  std::string error;
  ASSERT_TRUE(LaunchWithDefaultHandler(L"vrphone:a%20b;$(touch x)`id`", &error)) << error;
  ASSERT_TRUE(testsupport::RunLoopUntil([] { return Desktop().Launches().size() == 1; }));
  EXPECT_EQ(Desktop().Launches()[0], (std::vector<std::string>{"--phone", "vrphone:a%20b;$(touch x)`id`"}));
}

TEST(LaunchWithDefaultHandler, FailsWhenNothingCanOpenIt) {
  for (const wchar_t* uri : {L"vrnone:1", L"vrbroken:1", L"", L"not a uri"}) {
    std::string error;
    EXPECT_FALSE(LaunchWithDefaultHandler(uri, &error)) << uri;
    EXPECT_FALSE(error.empty()) << uri;
  }
}

TEST_F(LauncherTest, IncomingCallOpensEveryAutoLaunchApplicationAndNamesEachFailure) {
  const auto launcher = MakeLauncher({App(L"vrcrm:find?n=$CALLINGNUMBER&who=$CALLINGNAME", L"CRM", true),
                                      App(L"vrnone:$CALLINGNUMBER", L"Nobody", true),
                                      App(L"vrphone:$CALLINGNUMBER", L"Manual", false),
                                      App(L"vrbroken:x", L"Broken", true),
                                      App(L"$CALLINGNUMBER", L"Caller's choice", true)});
  launcher->LaunchForIncomingCall({L"vrphone:evil", L"Ann&admin=1", L"", L""});
  ASSERT_TRUE(WaitForLaunches(1));
  // The list is gone through in order: its last entry's notice says every
  // launch has been asked for.
  ASSERT_TRUE(testsupport::RunLoopUntil([&] { return notices_.size() >= 3; }));
  EXPECT_EQ(Desktop().Launches(), (std::vector<std::vector<std::string>>{{"vrcrm:find?n=vrphone%3Aevil&who=Ann%26admin%3D1"}}));
  EXPECT_EQ(notices_, (std::vector<std::wstring>{
                          L"Failed to auto launch the application named Nobody. Please check the URI",
                          L"Failed to auto launch the application named Broken. Please check the URI",
                          L"Failed to auto launch the application named Caller's choice. Please check the URI"}));
}

TEST_F(LauncherTest, LaunchesTheFirstApplicationOfADescriptionOnRequest) {
  const auto launcher = MakeLauncher({App(L"vrcrm:first", L"Twice", false), App(L"vrcrm:second", L"Twice", false)});
  EXPECT_FALSE(launcher->LaunchApplication(L"twice", nullptr));
  EXPECT_FALSE(launcher->LaunchApplication(L"Twice", nullptr));  // no call, no values
  std::wstring preview;
  ASSERT_TRUE(launcher->BuildLaunchUri(preview, launcher->GetApplications()[1], L"0 1", L"", L"", L""));
  EXPECT_EQ(preview, L"vrcrm:second");
  EXPECT_TRUE(Desktop().Launches().empty());
  EXPECT_TRUE(notices_.empty());
}

// The values come from the call: its caller, and what the caller said the
// call is about, encoded like every other value.
TEST_F(LauncherTest, TheCallsSubjectReachesTheApplication) {
  const auto launcher = MakeLauncher({App(L"vrcrm:find?n=$CALLINGNUMBER&about=$METATEXT", L"CRM", false)});
  const auto call = boost::make_shared<doubles::LocalCallChannelDouble>();
  call->incoming = true;
  call->SetRemote(L"Anna Berg", L"+4681234");
  call->callInformation = L"Order 4711 & more";
  ASSERT_TRUE(launcher->LaunchApplication(L"CRM", call));
  ASSERT_TRUE(WaitForLaunches(1));
  EXPECT_EQ(Desktop().Launches()[0], (std::vector<std::string>{"vrcrm:find?n=%2B4681234&about=Order%204711%20%26%20more"}));
}

TEST_F(LauncherTest, SavesOnlyWhenAsked) {
  const auto launcher = MakeLauncher({App(L"vrcrm:a", L"A", true)});
  EXPECT_EQ(launcher->GetApplications().size(), 1u);
  launcher->SetApplications({});
  EXPECT_NE(settings_.GetString(kKey, L""), L"");
  launcher->SaveApplications();
  EXPECT_EQ(settings_.GetString(kKey, L"missing"), L"");
  launcher->SetApplications({App(L"vrcrm:b", L"B", false)});
  launcher->SaveApplications();
  EXPECT_EQ(mdl::ExternalApplicationLauncher(settings_, nullptr).GetApplications(),
            (mdl::ExternalApplications{App(L"vrcrm:b", L"B", false)}));
}

}  // namespace

// GIO leaves threads of its own (file monitors, child watches, the bus) at
// work when the tests end; a normal exit runs the process's teardown under
// them, which now and then aborts inside GLib after every test passed. The
// result is known by then: end without that teardown.
int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  const int result = RUN_ALL_TESTS();
  std::fflush(nullptr);
  ::_exit(result);
}
