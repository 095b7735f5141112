#include "preferences_fixture.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

#include <boost/filesystem.hpp>
#include <boost/make_shared.hpp>
#include <sys/stat.h>
#include <wx/frame.h>

#include "engine/remote_settings/remote_settings.h"
#include "gui/pump.h"
#include "platform/wave_player.h"
#include "settings/desktop/auto_start_manager.h"
#include "settings/desktop/call_to_manager.h"
#include "settings/desktop/desktop_entry.h"
#include "settings/desktop/test/fake_xdg_mime.h"
#include "settings/settings_manager.h"
#include "settings/test/fake_security.h"

namespace fs = boost::filesystem;

namespace preftest {

Keys ReadConfig(const fs::path& file) {
  Keys keys;
  std::ifstream in(file.string());
  std::string line;
  std::string group;
  while (std::getline(in, line)) {
    if (line.empty()) continue;
    if (line.front() == '[') {
      group = "/" + line.substr(1, line.find(']') - 1);
      continue;
    }
    const auto equals = line.find('=');
    if (equals == std::string::npos) continue;
    const std::string key = group + "/" + line.substr(0, equals);
    keys[std::wstring(key.begin(), key.end())] = wxString::FromUTF8(line.substr(equals + 1)).ToStdWstring();
  }
  return keys;
}

Keys Diff(const Keys& before, const Keys& after) {
  Keys diff;
  for (const auto& [key, value] : after) {
    auto old = before.find(key);
    if (old == before.end() || old->second != value) diff[key] = value;
  }
  for (const auto& [key, value] : before)
    if (!after.count(key)) diff[key] = L"<removed>";
  return diff;
}

std::string Document(bool userId, const std::vector<std::string>& features, bool attendantView) {
  std::string doc = "<user-info><user-settings><display-name>Ada Lind</display-name>";
  if (userId) doc += "<user-id>ada</user-id>";
  doc += "<features>";
  for (const auto& f : features) doc += "<feature><name>" + f + "</name><enabled>true</enabled></feature>";
  doc += "</features></user-settings><sip-server-settings><domain>example.org</domain></sip-server-settings>"
         "<configuration-settings><attendant-view enabled=\"" +
         std::string(attendantView ? "true" : "false") + "\"/></configuration-settings></user-info>";
  return doc;
}

PreferencesTest::PreferencesTest() : config_(temp_.Path() / "VozeRudiv" / "config.dat") {
  fs::create_directories(config_.parent_path());
  setenv("XDG_CONFIG_HOME", temp_.Path().c_str(), 1);
  for (const char* name : {"settings-profile", "sound", "general", "advanced", "play_ring_n", "play_ring_o",
                           "play_ring_p", "play_ring_f", "play_ring_d", "stop_ring_n", "stop_ring_o", "stop_ring_p",
                           "stop_ring_f", "stop_ring_d"}) {
    std::string file = VOZERUDIV_SOURCE_IMAGES "/";
    file.append(name).append(".png");
    look_.Set(wxString(name).ToStdWstring() + L".png", wxBitmap(file, wxBITMAP_TYPE_PNG));
  }

  desktoptest::InstallFakeXdgMime(temp_.Path() / "bin", temp_.Path() / "xdg-mime.calls",
                                  temp_.Path() / "xdg-mime.defaults");
  // An installed entry that starts this program, as a package installs it:
  // the call links are "vozerudiv.desktop"'s (without it the program writes
  // an entry of its own, `call_to_manager_test`'s case).
  setenv("XDG_DATA_HOME", (temp_.Path() / "share").c_str(), 1);
  fs::create_directories(temp_.Path() / "share" / "applications");
  std::ofstream(
      (temp_.Path() / "share" / "applications" / "vozerudiv.desktop").string())
      << "[Desktop Entry]\nType=Application\nName=VozeRudiv\nExec="
      << desktop::QuoteExecArgument(desktop::RunningExecutable()) << " %u\n";
  // Real wave players, on a device that plays nothing.
  setenv("VOZERUDIV_AUDIO_DEVICE", "null", 1);

  WriteConfig("");
  services_.applicationName = L"VozeRudiv";
  services_.configFolder = config_.parent_path().wstring();
  services_.soundsFolder = fs::path(VOZERUDIV_SOURCE_IMAGES).parent_path().append("sounds").wstring();
  services_.inputDevices = [] { return wave::DeviceList{{0, L"Built-in Microphone"}, {1, L"USB Headset Mic"}}; };
  services_.outputDevices = [] { return wave::DeviceList{{0, L"Built-in Speakers"}, {1, L"USB Headset"}}; };
  services_.ringerDevice = [] { return 1; };
  services_.createPlayer = [this](const std::wstring& path, int device, bool loop) {
    auto player = wave::WavePlayer::Create(path, device, loop);
    played_.push_back(path + L"@" + std::to_wstring(device));
    return player;
  };
  services_.createAutoStart = [] { return AutoStartManager::Create(); };
  services_.createCallTo = [] { return CallToManager::Create(); };

  main_ = new wxFrame(nullptr, wxID_ANY, "main", wxPoint(20, 20), wxSize(300, 200));
  main_->Show();
}

PreferencesTest::~PreferencesTest() {
  if (main_) main_->Destroy();
  testsupport::gui::PumpIdle();
}

void PreferencesTest::WriteConfig(const std::string& text) {
  settings_.reset();
  services_.settings = nullptr;
  std::ofstream(config_.string(), std::ios::trunc) << text;
  settings_ = std::make_unique<mdl::SettingsManager>(mdl::SettingsLocation{config_, temp_.Path() / "data"},
                                                     boost::make_shared<settingstest::FakeSecurity>("ada"));
  services_.settings = settings_.get();
}

void PreferencesTest::SetRemoteDocument(const std::string& document) {
  remote_ = std::make_unique<mdl::RemoteSettings>(document);
  services_.remoteSettings = remote_.get();
}

std::string PreferencesTest::XdgMimeCalls() const { return desktoptest::ReadText(temp_.Path() / "xdg-mime.calls"); }

fs::path PreferencesTest::AutoStartEntry() const { return temp_.Path() / "autostart" / "vozerudiv.desktop"; }

}  // namespace preftest
