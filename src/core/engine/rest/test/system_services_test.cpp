#include "engine/rest/system_services.h"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <boost/make_shared.hpp>
#include <boost/property_tree/json_parser.hpp>
#include <boost/property_tree/ptree.hpp>

#include "brisolutils/text_conversions.h"
#include "engine/http/test/fake_account.h"
#include "engine/media/audio/audio_manager.h"
#include "engine/media/test/daemon_sound_system.h"
#include "engine/media/test/memory_settings.h"
#include "engine/rest/inotification_channel.h"
#include "platform/mixer_exception.h"
#include "pulse_daemon.h"
#include "support/glib_loop.h"
#include "support/manual_timer_source.h"
#include "support/temp_dir.h"

namespace {

using boost::property_tree::ptree;
using boost::property_tree::wptree;
using testsupport::RunLoopUntil;

// The web API's notification channel: what it was handed.
class RecordingChannel : public sdk::rest::INotificationChannel {
 public:
  std::vector<std::pair<std::string, std::string>> events;
  void Notify(const std::string& name, const std::string& json) override { events.emplace_back(name, json); }
};

class EngineWith : public httptest::FakeEngine {
 public:
  explicit EngineWith(mdl::ISoundSettings* sound) : httptest::FakeEngine(nullptr), sound_(sound) {}
  mdl::ISoundSettings* GetSoundSettings() override { return sound_; }

 private:
  mdl::ISoundSettings* sound_;
};

// Sound settings whose changes the test makes happen.
class ChangingSound : public mdl::ISoundSettings {
 public:
  bool IsHeadsetProfile() override { return true; }
  VolumeSignal::Connection ConnectOnSpeakerVolumeChanged(const VolumeSignal::Slot& s) override { return volume.Connect(s); }
  MuteSignal::Connection ConnectOnMicMuteChanged(const MuteSignal::Slot& s) override { return mic.Connect(s); }
  MuteSignal::Connection ConnectOnSpeakerMuteChanged(const MuteSignal::Slot& s) override { return speaker.Connect(s); }
  DevicesSignal::Connection ConnectOnSoundDevicesChanged(const DevicesSignal::Slot& s) override {
    return devices.Connect(s);
  }
  ExistsSignal::Connection ConnectOnSoundCardExistsChanged(const ExistsSignal::Slot& s) override {
    return exists.Connect(s);
  }
  void SetSpeakerVolume(int) override {}
  int GetSpeakerVolume() override {
    if (failSpeaker) throw MixerException("no speaker", 1);
    return 77;
  }
  void SetSpeakerMute(bool) override {}
  bool GetSpeakerMute() override { return false; }
  bool GetMicMute() override { return true; }
  void SetMicMute(bool) override {}
  bool IsSoundCardPresent() override { return true; }
  mdl::SoundDeviceIds GetSoundDeviceIds() override { return {2, 3, 4}; }
  mdl::SoundDeviceNames GetSoundDeviceNames() override { return {L"Mic", L"Speakers", L"Bell \u00e9"}; }
  std::wstring ForwardToProvider(const std::wstring&) override { return {}; }

  bool failSpeaker = false;
  VolumeSignal volume;
  MuteSignal mic, speaker;
  DevicesSignal devices;
  ExistsSignal exists;
};

// Keys and values of a JSON object, in order.
std::vector<std::pair<std::string, std::string>> Entries(const std::string& json) {
  ptree tree;
  std::istringstream in(json);
  boost::property_tree::read_json(in, tree);
  std::vector<std::pair<std::string, std::string>> out;
  for (const auto& [key, value] : tree) out.emplace_back(key, value.data());
  return out;
}

std::vector<std::pair<std::wstring, std::wstring>> Entries(const wptree& tree) {
  std::vector<std::pair<std::wstring, std::wstring>> out;
  for (const auto& [key, value] : tree) out.emplace_back(key, value.data());
  return out;
}

using Pairs = std::vector<std::pair<std::string, std::string>>;

// Each change of the sound settings reaches the pages as its event: the
// name, and a JSON object with "eventType" first and every value a string.
TEST(SystemServices, EachChangeOfTheSoundSettingsIsPushedAsItsEvent) {
  ChangingSound sound;
  EngineWith engine(&sound);
  auto channel = std::make_shared<RecordingChannel>();
  sdk::rest::SystemServices services(engine, channel);
  sound.volume(5);
  EXPECT_TRUE(channel->events.empty()) << "nothing before the events are connected";
  services.ConnectAudioEvents();
  services.ConnectAudioEvents();  // a second call connects nothing twice

  struct Row {
    std::function<void()> change;
    const char* name;
    Pairs entries;
  };
  const Row rows[] = {
      {[&] { sound.volume(142); }, "speakerVolumeChanged", {{"eventType", "speakerVolumeChanged"}, {"volume", "142"}}},
      {[&] { sound.devices(); }, "soundDevicesChanged", {{"eventType", "soundDevicesChanged"}}},
      {[&] { sound.mic(true); }, "micStateChanged", {{"eventType", "micStateChanged"}, {"micIsMute", "true"}}},
      {[&] { sound.mic(false); }, "micStateChanged", {{"eventType", "micStateChanged"}, {"micIsMute", "false"}}},
      {[&] { sound.speaker(true); },
       "speakerMuteStateChanged",
       {{"eventType", "speakerMuteStateChanged"}, {"speakerIsMute", "true"}}},
      {[&] { sound.exists(false); },
       "onSoundCardExistsChanged",
       {{"eventType", "onSoundCardExistsChanged"}, {"exists", "false"}}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    channel->events.clear();
    row.change();
    ASSERT_EQ(channel->events.size(), 1u);
    EXPECT_EQ(channel->events.front().first, row.name);
    EXPECT_EQ(Entries(channel->events.front().second), row.entries) << channel->events.front().second;
  }
}

TEST(SystemServices, TheAudioInfoTellsMuteAsNumbersAndTheDevicesInUse) {
  ChangingSound sound;
  EngineWith engine(&sound);
  sdk::rest::SystemServices services(engine);
  wptree info;
  services.GetAudioInfo(info);
  EXPECT_EQ(Entries(info), (std::vector<std::pair<std::wstring, std::wstring>>{{L"speakerIsMute", L"0"},
                                                                             {L"micIsMute", L"1"},
                                                                             {L"volume", L"77"},
                                                                             {L"profile", L"1"},
                                                                             {L"inputId", L"2"},
                                                                             {L"outputId", L"3"},
                                                                             {L"ringerId", L"4"},
                                                                             {L"inputName", L"Mic"},
                                                                             {L"outputName", L"Speakers"},
                                                                             {L"ringerName", L"Bell \u00e9"}}));
  // A speaker that can't be read is the request's failure, not an answer.
  sound.failSpeaker = true;
  wptree failed;
  EXPECT_THROW(services.GetAudioInfo(failed), MixerException);
  // Without sound settings there is nothing to tell, and no event to push.
  EngineWith none(nullptr);
  sdk::rest::SystemServices without(none);
  wptree empty;
  without.GetAudioInfo(empty);
  EXPECT_TRUE(empty.empty());
  without.ConnectAudioEvents();
}

// Over a real sound server: the device lists are the server's, read at
// each request; the audio manager's own change reaches the pages.
class SystemServicesPulseTest : public ::testing::Test {
 protected:
  SystemServicesPulseTest()
      : daemon_({"module-null-sink sink_name=speakers sink_properties=device.description=Speakers",
                 "module-null-source source_name=microphone description=Microphone"}) {}

  testsupport::PulseDaemon daemon_;
  testsupport::TempDir folder_;
  boost::shared_ptr<mediatest::MemorySettings> settings_ = boost::make_shared<mediatest::MemorySettings>();
  testsupport::ManualTimerSource timers_;
};

TEST_F(SystemServicesPulseTest, DevicesAreTheServersAndChangesArePushed) {
  SKIP_WITHOUT_PULSE(daemon_);
  auto system = std::make_shared<mediatest::DaemonSoundSystem>(daemon_.Address(), folder_);
  mdl::AudioManager manager(boost::weak_ptr<mdl::ISettingsManager>(settings_), system, &timers_);
  EngineWith engine(&manager);
  auto channel = std::make_shared<RecordingChannel>();
  sdk::rest::SystemServices services(engine, channel, system);
  services.ConnectAudioEvents();

  wptree devices;
  services.GetAudioDevices(devices);
  const auto names = [](const wptree& list) {
    std::vector<std::wstring> out;
    for (const auto& entry : list) {
      EXPECT_TRUE(entry.first.empty()) << "an array";
      out.push_back(entry.second.get<std::wstring>(L"name"));
      EXPECT_GE(entry.second.get<int>(L"id"), 0);
    }
    return out;
  };
  EXPECT_EQ(names(devices.get_child(L"inputDevices")), std::vector<std::wstring>{L"Microphone"});
  EXPECT_EQ(names(devices.get_child(L"outputDevices")), std::vector<std::wstring>{L"Speakers"});

  manager.SetMicMute(true);
  ASSERT_TRUE(RunLoopUntil([&] {
    for (const auto& [name, json] : channel->events)
      if (name == "micStateChanged" && Entries(json).back() == Pairs::value_type("micIsMute", "true")) return true;
    return false;
  }));

  // A device more, read at the next request.
  daemon_.Pactl({"load-module", "module-null-sink", "sink_name=headphones",
                 "sink_properties=device.description=Headphones"});
  ASSERT_TRUE(RunLoopUntil([&] {
    wptree now;
    services.GetAudioDevices(now);
    return names(now.get_child(L"outputDevices")).size() == 2;
  }));
}

// The sound settings' forwarding operation has no provider in the program.
TEST(SystemServices, TheAudioManagerForwardsToNoProvider) {
  auto settings = boost::make_shared<mediatest::MemorySettings>();
  testsupport::ManualTimerSource timers;
  class NoDevices : public mdl::ISoundSystem {
   public:
    wave::DeviceList GetInputDevices() override { return {}; }
    wave::DeviceList GetOutputDevices() override { return {}; }
    std::unique_ptr<wave::LineControl> CreateLineControl(bool, int id) override {
      throw MixerException("no device", id);
    }
  };
  mdl::AudioManager manager(boost::weak_ptr<mdl::ISettingsManager>(settings), std::make_shared<NoDevices>(), &timers);
  mdl::ISoundSettings& sound = manager;
  EXPECT_EQ(sound.ForwardToProvider(L"anything"), L"");
}

}  // namespace
