#include "engine/media/audio/audio_manager.h"

#include <gtest/gtest.h>
#include <malloc.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <boost/make_shared.hpp>
#include <boost/shared_ptr.hpp>

#include "engine/media/audio/isound_system.h"
#include "engine/media/test/daemon_sound_system.h"
#include "engine/media/test/memory_settings.h"
#include "platform/mixer_exception.h"
#include "pulse_daemon.h"
#include "../../../../brisolutils/test/log_capture.h"
#include "support/glib_loop.h"
#include "support/manual_timer_source.h"
#include "support/temp_dir.h"

namespace {

using testsupport::RunLoopUntil;

// Device lists the test sets; no line control can be made for them.
class ListedDevices : public mdl::ISoundSystem {
 public:
  wave::DeviceList inputs;
  wave::DeviceList outputs;
  bool fail = false;

  wave::DeviceList GetInputDevices() override {
    if (fail) throw MixerException("no server", 1);
    return inputs;
  }
  wave::DeviceList GetOutputDevices() override {
    if (fail) throw MixerException("no server", 1);
    return outputs;
  }
  std::unique_ptr<wave::LineControl> CreateLineControl(bool, int id) override {
    throw MixerException("VistaGetAudioEndpoint, unknown sound device id", id);
  }
};

// What the manager told.
struct Told {
  explicit Told(mdl::AudioManager& manager)
      : mic(manager.ConnectOnMicMuteChanged([this](bool m) { micMutes.push_back(m); })),
        speaker(manager.ConnectOnSpeakerMuteChanged([this](bool m) { speakerMutes.push_back(m); })),
        volume(manager.ConnectOnSpeakerVolumeChanged([this](int v) { volumes.push_back(v); })),
        devices(manager.ConnectOnSoundDevicesChanged([this] { ++deviceChanges; })),
        exists(manager.ConnectOnSoundCardExistsChanged([this](bool e) { existsChanges.push_back(e); })) {}

  std::vector<bool> micMutes;
  std::vector<bool> speakerMutes;
  std::vector<int> volumes;
  int deviceChanges = 0;
  std::vector<bool> existsChanges;
  mdl::ISoundSettings::MuteSignal::Connection mic;
  mdl::ISoundSettings::MuteSignal::Connection speaker;
  mdl::ISoundSettings::VolumeSignal::Connection volume;
  mdl::ISoundSettings::DevicesSignal::Connection devices;
  mdl::ISoundSettings::ExistsSignal::Connection exists;
};

class AudioManagerTest : public ::testing::Test {
 protected:
  std::unique_ptr<mdl::AudioManager> Make(std::shared_ptr<mdl::ISoundSystem> system) {
    return std::make_unique<mdl::AudioManager>(boost::weak_ptr<mdl::ISettingsManager>(settings_), system, &timers_);
  }

  boost::shared_ptr<mediatest::MemorySettings> settings_ = boost::make_shared<mediatest::MemorySettings>();
  testsupport::ManualTimerSource timers_;
};

// Lines as the sound server's controls keep them: a state not known until
// the server is heard from (every operation throws till then), a change
// read back at once as asked, and told when the server confirms it, only
// where it differs from what the line told last.
class ServerLine : public wave::LineControl {
 public:
  bool HasMuteControl() override { return true; }
  bool GetMute() override { return Known(), state; }
  void SetMute(bool mute) override { Known(), state = mute; }
  void SetVolume(int) override { Known(); }
  int GetVolume() override { return Known(), 0; }
  // The server's state comes, or confirms what was asked.
  void Heard(bool server) {
    known = true;
    state = server;
    Confirm();
  }
  void Confirm() {
    if (told == std::optional<bool>(state)) return;
    told = state;
    muteChanged_(state);
  }
  bool known = false;
  bool state = false;
  std::optional<bool> told;

 private:
  void Known() const {
    if (!known) throw MixerException("the sound server has not told this device's state yet", 1);
  }
};

class ServerLines : public mdl::ISoundSystem {
 public:
  wave::DeviceList GetInputDevices() override { return {{0, L"Microphone"}}; }
  wave::DeviceList GetOutputDevices() override { return {{0, L"Speakers"}}; }
  std::unique_ptr<wave::LineControl> CreateLineControl(bool isOutput, int) override {
    auto line = std::make_unique<ServerLine>();
    (isOutput ? speaker : mic) = line.get();
    return line;
  }
  ServerLine* mic = nullptr;
  ServerLine* speaker = nullptr;
};

// The user's mute, asked before the server's state was known, goes to the
// microphone once it is; asked back before the server confirmed it, the
// line tells nothing more (it told that state last), and the manager tells
// it itself: it was lost, and a headset's or another program's change over
// the RPC was never answered (the sound server on a busy machine heard
// from after the first changes).
TEST_F(AudioManagerTest, AChangeBackToWhatTheLineLastToldIsToldToo) {
  auto system = std::make_shared<ServerLines>();
  auto manager = Make(system);
  Told told(*manager);
  ASSERT_TRUE(manager->IsSoundCardPresent());
  ASSERT_NE(system->mic, nullptr);
  manager->SetMicMute(true);
  timers_.Advance(10);
  EXPECT_EQ(told.micMutes, std::vector<bool>{true});

  system->mic->Heard(false);
  EXPECT_TRUE(system->mic->state) << "the user's mute was not given to the microphone";
  manager->SetMicMute(false);
  system->mic->Confirm();
  timers_.Advance(10);
  EXPECT_EQ(told.micMutes, (std::vector<bool>{true, false}));
  EXPECT_FALSE(manager->GetMicMute());
  EXPECT_FALSE(system->mic->state);

  // From here the line tells each change, once.
  manager->SetMicMute(true);
  system->mic->Confirm();
  timers_.Advance(10);
  EXPECT_EQ(told.micMutes, (std::vector<bool>{true, false, true}));
}

// A sound server as its watch keeps it for the line controls: a change of a
// device is read back at once as asked and answered kAnswerMs later; once no
// change of it is left unanswered, every line on it tells what differs from
// what that line told last. A line made while a change is on its way holds
// the state as asked, as told already.
class AnsweringServer : public mdl::ISoundSystem {
 public:
  static constexpr unsigned kAnswerMs = 5;
  struct Device {
    std::wstring name;
    bool muted = false;      // as the copy shows it
    bool confirmed = false;  // as the server has it
    int unanswered = 0;
    int serial = 0;
  };

  explicit AnsweringServer(mdl::ITimerSource& timers) : timers_(timers) {}

  void Plug(bool isOutput, int id, const std::wstring& name, bool muted) {
    Devices(isOutput)[id] = Device{name, muted, muted, 0, ++serials_};
  }
  void Unplug(bool isOutput, int id) { Devices(isOutput).erase(id); }
  Device* Find(bool isOutput, int id) {
    const auto found = Devices(isOutput).find(id);
    return found == Devices(isOutput).end() ? nullptr : &found->second;
  }

  wave::DeviceList GetInputDevices() override { return Names(inputs_); }
  wave::DeviceList GetOutputDevices() override { return Names(outputs_); }
  std::unique_ptr<wave::LineControl> CreateLineControl(bool isOutput, int id) override {
    if (!Find(isOutput, id)) throw MixerException("VistaGetAudioEndpoint, unknown sound device id", id);
    return std::make_unique<Line>(*this, isOutput, id);
  }

 private:
  class Line : public wave::LineControl {
   public:
    Line(AnsweringServer& server, bool isOutput, int id)
        : server_(server), isOutput_(isOutput), id_(id), told_(Current().muted) {
      server_.lines_.push_back(this);
    }
    ~Line() override { server_.lines_.erase(std::find(server_.lines_.begin(), server_.lines_.end(), this)); }
    bool HasMuteControl() override { return true; }
    bool GetMute() override { return Current().muted; }
    void SetMute(bool mute) override { server_.Write(isOutput_, id_, mute); }
    void SetVolume(int) override { Current(); }
    int GetVolume() override { return Current(), 0; }
    void Report(bool isOutput, int id) {
      if (isOutput != isOutput_ || id != id_) return;
      const bool muted = Current().muted;
      if (muted == told_) return;
      told_ = muted;
      muteChanged_(muted);
    }

   private:
    Device& Current() {
      const auto found = server_.Devices(isOutput_).find(id_);
      if (found == server_.Devices(isOutput_).end()) throw MixerException("the sound server has no such device now", 1);
      return found->second;
    }
    AnsweringServer& server_;
    const bool isOutput_;
    const int id_;
    bool told_;
  };

  std::map<int, Device>& Devices(bool isOutput) { return isOutput ? outputs_ : inputs_; }
  static wave::DeviceList Names(const std::map<int, Device>& devices) {
    wave::DeviceList names;
    for (const auto& [id, device] : devices) names[id] = device.name;
    return names;
  }
  void Write(bool isOutput, int id, bool mute) {
    Device* device = Find(isOutput, id);
    if (!device) throw MixerException("the sound server has no such device now", 1);
    device->muted = mute;
    ++device->unanswered;
    const int serial = device->serial;
    answers_.push_back(timers_.StartOneShot(kAnswerMs, [this, isOutput, id, serial] {
      Device* answered = Find(isOutput, id);
      if (!answered || answered->serial != serial || --answered->unanswered > 0) return;
      answered->confirmed = answered->muted;
      // A line's slot may make or end lines.
      const std::vector<Line*> lines = lines_;
      for (Line* line : lines) {
        if (std::find(lines_.begin(), lines_.end(), line) != lines_.end()) line->Report(isOutput, id);
      }
    }));
  }

  mdl::ITimerSource& timers_;
  std::map<int, Device> inputs_;
  std::map<int, Device> outputs_;
  int serials_ = 0;
  std::vector<Line*> lines_;
  std::vector<std::unique_ptr<mdl::IOneShotTimer>> answers_;
};

// The user's mute changes, and the devices are checked again while the
// change is still on its way to the server or after it was answered: the
// microphone and the speaker end with the mute the user asked for last, on
// the device the manager uses and in what it reads, and the listeners are
// told each change of it once. A rebuild gave the new controls the state
// told last and undid a change in flight; a change the control gone had not
// told yet was never told (an RPC client's round waited for it), and a new
// control's first report told one again.
TEST_F(AudioManagerTest, TheMuteAskedForLastSurvivesADeviceCheck) {
  enum class Check {
    DeviceComes,  // the configured ringer plugged in: controls made again on the same devices
    DeviceGoes,  // the one in use unplugged: the next one taken
    DeviceGoesToOneWithThatState,
    LastDeviceGoesAndComesBack,
  };
  struct Row {
    const char* what;
    Check check;
  };
  const Row checks[] = {
      {"a device comes", Check::DeviceComes},
      {"the device in use goes", Check::DeviceGoes},
      {"the device in use goes, the next has that state", Check::DeviceGoesToOneWithThatState},
      {"the last device goes and comes back", Check::LastDeviceGoesAndComesBack},
  };
  struct Asked {
    const char* what;
    bool before;  // the user's mute, settled, before the changes
    std::vector<bool> changes;
  };
  const Asked askeds[] = {
      {"mute", false, {true}},
      {"unmute", true, {false}},
      {"mute and unmute", false, {true, false}},
  };
  struct Line {
    const char* what;
    bool isOutput;
    std::function<void(mdl::AudioManager&, bool)> set;
    std::function<bool(mdl::AudioManager&)> get;
    std::function<const std::vector<bool>&(const Told&)> told;
  };
  const Line lines[] = {
      {"microphone", false, [](mdl::AudioManager& m, bool mute) { m.SetMicMute(mute); },
       [](mdl::AudioManager& m) { return m.GetMicMute(); },
       [](const Told& t) -> const std::vector<bool>& { return t.micMutes; }},
      {"speaker", true, [](mdl::AudioManager& m, bool mute) { m.SetSpeakerMute(mute); },
       [](mdl::AudioManager& m) { return m.GetSpeakerMute(); },
       [](const Told& t) -> const std::vector<bool>& { return t.speakerMutes; }},
  };
  constexpr unsigned kSettle = 50;
  for (const Line& line : lines) {
    for (const Row& row : checks) {
      for (const Asked& asked : askeds) {
        for (const bool answered : {false, true}) {
          SCOPED_TRACE(std::string(line.what) + ", " + asked.what + ", " + row.what +
                       (answered ? ", after the server answered" : ", before the server answered"));
          const bool wanted = asked.changes.back();
          settings_ = boost::make_shared<mediatest::MemorySettings>();
          settings_->SetString(L"/Audio/Speaker/RingerDevice", L"Ringer");
          auto system = std::make_shared<AnsweringServer>(timers_);
          // The next device has the state asked for, or the other one.
          const bool next = row.check == Check::DeviceGoesToOneWithThatState ? wanted : !wanted;
          system->Plug(false, 0, L"Microphone", asked.before);
          system->Plug(true, 0, L"Speakers", asked.before);
          if (row.check == Check::DeviceGoes || row.check == Check::DeviceGoesToOneWithThatState) {
            system->Plug(line.isOutput, 1, L"Next", next);
          }
          auto manager = Make(system);
          line.set(*manager, asked.before);
          timers_.Advance(kSettle);
          ASSERT_EQ(line.get(*manager), asked.before);
          Told told(*manager);

          for (const bool change : asked.changes) line.set(*manager, change);
          if (answered) timers_.Advance(AnsweringServer::kAnswerMs);
          switch (row.check) {
            case Check::DeviceComes:
              system->Plug(true, 5, L"Ringer", false);
              break;
            case Check::DeviceGoes:
            case Check::DeviceGoesToOneWithThatState:
              system->Unplug(line.isOutput, 0);
              break;
            case Check::LastDeviceGoesAndComesBack:
              system->Unplug(line.isOutput, 0);
              manager->CheckSoundDevices();
              ASSERT_FALSE(manager->IsSoundCardPresent());
              timers_.Advance(kSettle);
              system->Plug(line.isOutput, 0, line.isOutput ? L"Speakers" : L"Microphone", next);
              break;
          }
          manager->CheckSoundDevices();
          ASSERT_TRUE(manager->IsSoundCardPresent());
          EXPECT_EQ(line.get(*manager), wanted) << "right after the check";
          timers_.Advance(kSettle);

          EXPECT_EQ(line.get(*manager), wanted);
          const mdl::SoundDeviceIds ids = manager->GetSoundDeviceIds();
          const auto* device = system->Find(line.isOutput, line.isOutput ? ids.output : ids.input);
          ASSERT_NE(device, nullptr);
          EXPECT_EQ(device->confirmed, wanted) << "the device in use";
          // One report for a change of the user's mute, none for a change back.
          EXPECT_EQ(line.told(told), wanted == asked.before ? std::vector<bool>{} : std::vector<bool>{wanted});
          manager.reset();
        }
      }
    }
  }
}

TEST_F(AudioManagerTest, WithoutDevicesMuteIsOnlyRecordedAndToldLater) {
  auto system = std::make_shared<ListedDevices>();
  auto manager = Make(system);
  Told told(*manager);
  EXPECT_EQ(manager->GetSoundDeviceIds(), (mdl::SoundDeviceIds{0, 0, 0}));
  EXPECT_EQ(manager->GetSoundDeviceNames(), mdl::SoundDeviceNames());
  EXPECT_FALSE(manager->IsSoundCardPresent());
  EXPECT_FALSE(manager->GetSpeakerMute());
  EXPECT_EQ(manager->GetSpeakerVolume(), 0);
  EXPECT_NO_THROW(manager->SetSpeakerVolume(100));
  EXPECT_NO_THROW(manager->SetSpeakerMute(true));

  // Two requests within 10 ms: one report, with the last value.
  manager->SetMicMute(true);
  EXPECT_TRUE(manager->GetMicMute());
  timers_.Advance(5);
  manager->SetMicMute(false);
  manager->SetMicMute(true);
  EXPECT_TRUE(told.micMutes.empty());
  timers_.Advance(10);
  EXPECT_EQ(told.micMutes, std::vector<bool>{true});
  // The same state again is no change.
  manager->SetMicMute(true);
  timers_.Advance(10);
  EXPECT_EQ(told.micMutes, std::vector<bool>{true});
  EXPECT_EQ(told.deviceChanges, 0);
  EXPECT_TRUE(told.existsChanges.empty());
}

TEST_F(AudioManagerTest, ConfiguredNamesResolveAgainstTheLists) {
  struct Row {
    const char* what;
    wave::DeviceList inputs;
    wave::DeviceList outputs;
    mdl::SoundDeviceNames configured;  // empty: not set
    mdl::SoundDeviceIds ids;
    mdl::SoundDeviceNames names;
    bool exists;
  };
  const Row rows[] = {
      {"defaults take the lowest ids", {{3, L"Mic"}, {5, L"Cam"}}, {{2, L"Out"}, {4, L"Usb"}}, {},
       {3, 2, 2}, {L"Mic", L"Out", L"Out"}, true},
      {"exact names", {{3, L"Mic"}, {5, L"Cam"}}, {{2, L"Out"}, {4, L"Usb"}}, {L"Cam", L"Usb", L"Out"},
       {5, 4, 2}, {L"Cam", L"Usb", L"Out"}, true},
      {"the ringer is an output device", {{3, L"Mic"}}, {{2, L"Out"}, {4, L"Usb"}}, {L"Mic", L"Out", L"Mic"},
       {3, 2, 2}, {L"Mic", L"Out", L"Out"}, true},
      {"the first of two with that name", {{1, L"Mic"}, {7, L"Mic"}}, {{0, L"Out"}}, {L"Mic", L"Out", L"Out"},
       {1, 0, 0}, {L"Mic", L"Out", L"Out"}, true},
      {"a name is not a prefix", {{1, L"Mic"}, {2, L"Mic 2"}}, {{0, L"Out"}}, {L"Mic 2 (USB)", L"Out", L"Out"},
       {1, 0, 0}, {L"Mic", L"Out", L"Out"}, true},
      {"no input device", {}, {{2, L"Out"}}, {}, {0, 2, 2}, {L"", L"Out", L"Out"}, false},
  };
  for (const auto& row : rows) {
    auto system = std::make_shared<ListedDevices>();
    system->inputs = row.inputs;
    system->outputs = row.outputs;
    settings_ = boost::make_shared<mediatest::MemorySettings>();
    if (!row.configured.input.empty()) {
      settings_->SetString(L"/Audio/Speaker/InputDevice", row.configured.input);
      settings_->SetString(L"/Audio/Speaker/OutputDevice", row.configured.output);
      settings_->SetString(L"/Audio/Speaker/RingerDevice", row.configured.ringer);
    }
    auto manager = Make(system);
    EXPECT_EQ(manager->GetSoundDeviceIds(), row.ids) << row.what;
    EXPECT_EQ(manager->GetSoundDeviceNames(), row.names) << row.what;
    EXPECT_EQ(manager->IsSoundCardPresent(), row.exists) << row.what;
  }
}

TEST_F(AudioManagerTest, TheTenSecondCheckFollowsDevicesAndAFailingServer) {
  auto system = std::make_shared<ListedDevices>();
  system->inputs = {{0, L"Mic"}};
  system->outputs = {{0, L"Out"}};
  settings_->SetString(L"/Audio/Speaker/InputDevice", L"Headset Mic");
  auto manager = Make(system);
  Told told(*manager);
  EXPECT_EQ(manager->GetSoundDeviceIds().input, 0);

  // Plugged in: taken at the next check, not before.
  system->inputs = {{0, L"Mic"}, {1, L"Headset Mic"}};
  timers_.Advance(mdl::AudioManager::kDeviceCheckMs - 1);
  EXPECT_EQ(told.deviceChanges, 0);
  timers_.Advance(1);
  EXPECT_EQ(told.deviceChanges, 1);
  EXPECT_EQ(manager->GetSoundDeviceIds().input, 1);
  EXPECT_EQ(manager->GetSoundDeviceNames().input, L"Headset Mic");

  // Nothing changed: nothing told.
  timers_.Advance(mdl::AudioManager::kDeviceCheckMs);
  EXPECT_EQ(told.deviceChanges, 1);

  // The server can't be asked: no devices, said once, in the log too
  // however many checks find it so, and why kept for the user's notice.
  testsupport::LogCapture capture;
  const auto logged = [&capture](const std::string& text) {
    const std::vector<std::string> lines = capture.Lines();
    return std::count_if(lines.begin(), lines.end(),
                         [&](const std::string& line) { return line.find(text) != std::string::npos; });
  };
  EXPECT_EQ(manager->GetSoundServerProblem(), L"");
  system->fail = true;
  for (int check = 0; check < 3; ++check) timers_.Advance(mdl::AudioManager::kDeviceCheckMs);
  EXPECT_EQ(told.existsChanges, std::vector<bool>{false});
  EXPECT_EQ(manager->GetSoundDeviceIds(), (mdl::SoundDeviceIds{0, 0, 0}));
  EXPECT_EQ(told.deviceChanges, 2);
  EXPECT_EQ(manager->GetSoundServerProblem(), L"no server");
  EXPECT_EQ(logged("no sound devices: no server"), 1);

  system->fail = false;
  for (int check = 0; check < 2; ++check) timers_.Advance(mdl::AudioManager::kDeviceCheckMs);
  EXPECT_EQ(told.existsChanges, (std::vector<bool>{false, true}));
  EXPECT_EQ(manager->GetSoundDeviceIds().input, 1);
  EXPECT_EQ(manager->GetSoundServerProblem(), L"");
  EXPECT_EQ(logged("the sound server answers again"), 1);

  // Gone with the manager.
  manager.reset();
  EXPECT_EQ(timers_.Pending(), 0u);
}

TEST_F(AudioManagerTest, ProfileChoosesTheDeviceSettings) {
  auto system = std::make_shared<ListedDevices>();
  system->inputs = {{0, L"Mic"}, {1, L"Headset Mic"}};
  system->outputs = {{0, L"Out"}, {1, L"Headphones"}};
  settings_->SetString(L"/Audio/Headset/InputDevice", L"Headset Mic");
  settings_->SetString(L"/Audio/Headset/OutputDevice", L"Headphones");
  settings_->SetString(L"/Audio/Headset/RingerDevice", L"Out");
  auto manager = Make(system);
  Told told(*manager);
  EXPECT_FALSE(manager->IsHeadsetProfile());
  EXPECT_EQ(manager->GetSoundDeviceIds(), (mdl::SoundDeviceIds{0, 0, 0}));

  struct Row {
    const wchar_t* profile;
    bool headset;
    mdl::SoundDeviceIds ids;
  };
  const Row rows[] = {{L"Headset", true, {1, 1, 0}}, {L"Speaker", false, {0, 0, 0}}, {L"anything", true, {1, 1, 0}}};
  for (const auto& row : rows) {
    settings_->SetString(L"/Audio/Profile", row.profile);
    EXPECT_EQ(manager->IsHeadsetProfile(), row.headset) << row.profile;
    EXPECT_EQ(manager->GetSoundDeviceIds(), row.ids) << row.profile;
  }
  EXPECT_EQ(told.deviceChanges, 3);

  // A device setting of the profile in use is taken at once.
  settings_->SetString(L"/Audio/Headset/OutputDevice", L"Out");
  EXPECT_EQ(manager->GetSoundDeviceIds().output, 0);
  EXPECT_EQ(told.deviceChanges, 4);
}

TEST_F(AudioManagerTest, ProfileChangeKeepsTheMicrophoneMuted) {
  auto system = std::make_shared<ListedDevices>();
  system->inputs = {{0, L"Mic"}};
  system->outputs = {{0, L"Out"}};
  auto manager = Make(system);
  Told told(*manager);
  manager->SetMicMute(true);
  timers_.Advance(10);
  settings_->SetString(L"/Audio/Profile", L"Headset");
  timers_.Advance(10);
  EXPECT_TRUE(manager->GetMicMute());
  EXPECT_EQ(told.micMutes, std::vector<bool>{true});
}

// The line controls over a real sound server.
class AudioManagerPulseTest : public AudioManagerTest {
 protected:
  AudioManagerPulseTest()
      : daemon_({
            "module-null-sink sink_name=speakers sink_properties=device.description=Speakers",
            "module-null-source source_name=microphone description=Microphone",
            "module-null-sink sink_name=headphones sink_properties=device.description=Headphones",
            "module-null-source source_name=headsetmic description=HeadsetMic",
        }) {}

  std::string Pactl(const std::vector<std::string>& arguments) { return daemon_.Pactl(arguments); }
  bool Muted(const char* kind, const char* name) {
    return Pactl({std::string("get-") + kind + "-mute", name}).find("yes") != std::string::npos;
  }

  testsupport::PulseDaemon daemon_;
  testsupport::TempDir folder_;
};

TEST_F(AudioManagerPulseTest, MuteAndVolumeGoToTheChosenDevices) {
  SKIP_WITHOUT_PULSE(daemon_);
  settings_->SetString(L"/Audio/Speaker/InputDevice", L"HeadsetMic");
  settings_->SetString(L"/Audio/Speaker/OutputDevice", L"Headphones");
  auto manager = Make(std::make_shared<mediatest::DaemonSoundSystem>(daemon_.Address(), folder_));
  Told told(*manager);
  ASSERT_TRUE(manager->IsSoundCardPresent());
  EXPECT_EQ(manager->GetSoundDeviceNames().input, L"HeadsetMic");
  EXPECT_EQ(manager->GetSoundDeviceNames().output, L"Headphones");

  manager->SetMicMute(true);
  EXPECT_TRUE(manager->GetMicMute());
  ASSERT_TRUE(RunLoopUntil([&] { return Muted("source", "headsetmic"); }));
  EXPECT_FALSE(Muted("source", "microphone"));
  ASSERT_TRUE(RunLoopUntil([&] { return !told.micMutes.empty(); }));
  EXPECT_EQ(told.micMutes.back(), true);

  // The user unmutes in the desktop's settings: told, and read back.
  Pactl({"set-source-mute", "headsetmic", "0"});
  ASSERT_TRUE(RunLoopUntil([&] { return told.micMutes.back() == false; }));
  EXPECT_FALSE(manager->GetMicMute());

  manager->SetSpeakerMute(true);
  ASSERT_TRUE(RunLoopUntil([&] { return Muted("sink", "headphones"); }));
  EXPECT_TRUE(manager->GetSpeakerMute());
  EXPECT_FALSE(Muted("sink", "speakers"));

  manager->SetSpeakerVolume(128);
  EXPECT_EQ(manager->GetSpeakerVolume(), 128);
  ASSERT_TRUE(RunLoopUntil([&] { return !told.volumes.empty() && told.volumes.back() == 128; }));
}

TEST_F(AudioManagerPulseTest, ARebuildOfTheDevicesKeepsTheUsersMute) {
  SKIP_WITHOUT_PULSE(daemon_);
  settings_->SetString(L"/Audio/Headset/InputDevice", L"HeadsetMic");
  settings_->SetString(L"/Audio/Headset/OutputDevice", L"Headphones");
  auto manager = Make(std::make_shared<mediatest::DaemonSoundSystem>(daemon_.Address(), folder_));
  Told told(*manager);
  ASSERT_EQ(manager->GetSoundDeviceNames().input, L"Microphone");
  manager->SetMicMute(true);
  manager->SetSpeakerMute(true);
  ASSERT_TRUE(RunLoopUntil([&] { return Muted("source", "microphone") && Muted("sink", "speakers"); }));

  // The headset: its microphone and speaker get the user's mute, and stay so.
  settings_->SetString(L"/Audio/Profile", L"Headset");
  EXPECT_EQ(manager->GetSoundDeviceNames().input, L"HeadsetMic");
  EXPECT_TRUE(manager->GetMicMute());
  EXPECT_TRUE(manager->GetSpeakerMute());
  ASSERT_TRUE(RunLoopUntil([&] { return Muted("source", "headsetmic") && Muted("sink", "headphones"); }));
  timers_.Advance(10);
  EXPECT_TRUE(manager->GetMicMute());

  // Unplugged: the loudspeaker's devices again, still muted; plugged back: the headset again.
  Pactl({"set-source-mute", "microphone", "0"});
  const std::string modules = Pactl({"list", "short", "modules"});
  std::string headsetModule;
  for (std::size_t at = 0; at < modules.size();) {
    const auto end = modules.find('\n', at);
    const std::string line = modules.substr(at, end - at);
    if (line.find("source_name=headsetmic") != std::string::npos) headsetModule = line.substr(0, line.find('\t'));
    at = end == std::string::npos ? modules.size() : end + 1;
  }
  ASSERT_FALSE(headsetModule.empty()) << modules;
  Pactl({"unload-module", headsetModule});
  ASSERT_TRUE(RunLoopUntil([&] {
    timers_.Advance(mdl::AudioManager::kDeviceCheckMs);
    return manager->GetSoundDeviceNames().input == L"Microphone";
  }));
  EXPECT_TRUE(manager->GetMicMute());
  ASSERT_TRUE(RunLoopUntil([&] { return Muted("source", "microphone"); }));

  Pactl({"load-module", "module-null-source", "source_name=headsetmic", "description=HeadsetMic"});
  ASSERT_TRUE(RunLoopUntil([&] {
    timers_.Advance(mdl::AudioManager::kDeviceCheckMs);
    return manager->GetSoundDeviceNames().input == L"HeadsetMic";
  }));
  ASSERT_TRUE(RunLoopUntil([&] { return Muted("source", "headsetmic"); }));
  EXPECT_TRUE(manager->GetMicMute());
  EXPECT_GE(told.deviceChanges, 3);
}

}  // namespace

namespace {

// The user's mute changed over and over (a headset's button, the RPC's
// setSystemMicMuted, the window's button), each change confirmed by the
// sound server and told: what each change allocates is freed again. The
// heap in use is compared after a first round has settled the server's
// connection and the tables; a change that kept one small object would
// add tens of KiB over the second round.
struct MuteRoundRow {
  const char* name;
  std::function<void(mdl::AudioManager&, bool)> set;
  std::function<const std::vector<bool>&(const Told&)> told;
};

void PrintTo(const MuteRoundRow& row, std::ostream* out) { *out << row.name; }

class AudioManagerMuteRoundTest : public AudioManagerPulseTest, public ::testing::WithParamInterface<MuteRoundRow> {};

TEST_P(AudioManagerMuteRoundTest, ThousandsOfChangesKeepNothing) {
  SKIP_WITHOUT_PULSE(daemon_);
  auto manager = Make(std::make_shared<mediatest::DaemonSoundSystem>(daemon_.Address(), folder_));
  Told told(*manager);
  ASSERT_TRUE(manager->IsSoundCardPresent());
  const auto& row = GetParam();
  bool mute = false;
  const auto changes = [&](int count) {
    for (int i = 0; i < count; ++i) {
      mute = !mute;
      row.set(*manager, mute);
      if (!RunLoopUntil([&] { return !row.told(told).empty() && row.told(told).back() == mute; })) return false;
      told.micMutes.clear();
      told.speakerMutes.clear();
    }
    return true;
  };
  ASSERT_TRUE(changes(200));
  malloc_trim(0);
  const std::size_t before = mallinfo2().uordblks;
  ASSERT_TRUE(changes(3000));
  malloc_trim(0);
  const std::size_t after = mallinfo2().uordblks;
  EXPECT_LT(after, before + 64 * 1024) << "the heap in use grew by " << (after - before) << " bytes";
}

INSTANTIATE_TEST_SUITE_P(
    Lines, AudioManagerMuteRoundTest,
    ::testing::Values(
        MuteRoundRow{"Microphone", [](mdl::AudioManager& m, bool mute) { m.SetMicMute(mute); },
                     [](const Told& t) -> const std::vector<bool>& { return t.micMutes; }},
        MuteRoundRow{"Speaker", [](mdl::AudioManager& m, bool mute) { m.SetSpeakerMute(mute); },
                     [](const Told& t) -> const std::vector<bool>& { return t.speakerMutes; }}),
    [](const ::testing::TestParamInfo<MuteRoundRow>& info) { return std::string(info.param.name); });

}  // namespace
