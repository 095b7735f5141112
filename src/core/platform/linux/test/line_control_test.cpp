#include "platform/line_control.h"

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "audio_test_support.h"
#include "platform/linux/audio/server_watch.h"
#include "platform/linux/audio/sound_server.h"
#include "platform/mixer_exception.h"
#include "pulse_daemon.h"
#include "support/glib_loop.h"
#include "support/temp_dir.h"

namespace {

using testsupport::RunLoopUntil;

// The two lines of the test daemon's null devices, and how pactl names their commands.
struct Line {
  const char* what;
  bool isOutput;
  const char* device;
  const char* volumeCommand;
  const char* muteCommand;
};
const std::vector<Line> kLines = {
    {"speaker", true, "speakers", "set-sink-volume", "set-sink-mute"},
    {"microphone", false, "microphone", "set-source-volume", "set-source-mute"},
};

// What a control has told so far.
struct Told {
  explicit Told(wave::LineControl& control)
      : mute(control.ConnectOnMuteChanged([this](bool muted) { mutes.push_back(muted); })),
        volume(control.ConnectOnVolumeChanged([this](int value) { volumes.push_back(value); })) {}
  std::vector<bool> mutes;
  std::vector<int> volumes;
  wave::LineControl::MuteChangedSignal::Connection mute;
  wave::LineControl::VolumeChangedSignal::Connection volume;
};

// Whether the operation throws MixerException.
bool Fails(const std::function<void()>& operation) {
  try {
    operation();
    return false;
  } catch (const MixerException&) {
    return true;
  }
}

class LineControlTest : public ::testing::Test {
 protected:
  // The test daemon's server, once its watch has the device lists.
  const std::shared_ptr<audio::SoundServer>& Server() {
    if (!server_) {
      server_ = testsupport::ServerAt(daemon_.Address(), folder_);
      EXPECT_TRUE(RunLoopUntil([&] { return IsListed(*server_); }));
    }
    return server_;
  }

  static bool IsListed(audio::SoundServer& server) {
    return server.Watch().List(true).listed && server.Watch().List(false).listed;
  }

  std::unique_ptr<wave::LineControl> Create(const Line& line) {
    // Wave device 0 of each side, as the device lists number them.
    return wave::LineControl::Create(line.isOutput, 0, Server());
  }

  testsupport::PulseDaemon daemon_;
  testsupport::TempDir folder_;
  std::shared_ptr<audio::SoundServer> server_;
};

TEST_F(LineControlTest, SetsAndReadsBackMuteAndVolumeAndTellsOfEachChange) {
  SKIP_WITHOUT_PULSE(daemon_);
  for (const Line& line : kLines) {
    std::unique_ptr<wave::LineControl> control = Create(line);
    Told told(*control);
    EXPECT_TRUE(control->HasMuteControl()) << line.what;
    EXPECT_FALSE(control->GetMute()) << line.what;

    control->SetMute(true);
    EXPECT_TRUE(control->GetMute()) << line.what;
    ASSERT_TRUE(RunLoopUntil([&] { return told.mutes.size() == 1; })) << line.what;
    EXPECT_TRUE(told.mutes[0]) << line.what;

    // The devices start at 100 %: the first value must differ from it to be told of.
    const std::vector<int> volumes = {128, 255, 1, 0};
    for (const int volume : volumes) {
      control->SetVolume(volume);
      EXPECT_EQ(control->GetVolume(), volume) << line.what;
      ASSERT_TRUE(RunLoopUntil([&] { return !told.volumes.empty() && told.volumes.back() == volume; }))
          << line.what << " " << volume;
    }
    EXPECT_EQ(told.volumes, volumes) << line.what;
    EXPECT_EQ(told.mutes.size(), 1u) << line.what;
  }
}

TEST_F(LineControlTest, TellsOfChangesMadeByOtherProgramsOnlyForItsOwnLine) {
  SKIP_WITHOUT_PULSE(daemon_);
  std::unique_ptr<wave::LineControl> speaker = Create(kLines[0]);
  std::unique_ptr<wave::LineControl> microphone = Create(kLines[1]);
  Told toldSpeaker(*speaker);
  Told toldMicrophone(*microphone);

  daemon_.Pactl({"set-sink-volume", "speakers", "50%"});
  ASSERT_TRUE(RunLoopUntil([&] { return !toldSpeaker.volumes.empty(); }));
  EXPECT_EQ(toldSpeaker.volumes, std::vector<int>{127});
  // Only the volume changed: no word of the mute state.
  EXPECT_TRUE(toldSpeaker.mutes.empty());

  daemon_.Pactl({"set-source-mute", "microphone", "1"});
  ASSERT_TRUE(RunLoopUntil([&] { return !toldMicrophone.mutes.empty(); }));
  EXPECT_EQ(toldMicrophone.mutes, std::vector<bool>{true});
  EXPECT_TRUE(toldMicrophone.volumes.empty());

  // Each heard only of its own line (reports arrive in order, so the speaker's would be in by now).
  daemon_.Pactl({"set-sink-mute", "speakers", "1"});
  ASSERT_TRUE(RunLoopUntil([&] { return !toldSpeaker.mutes.empty(); }));
  EXPECT_EQ(toldSpeaker.volumes.size(), 1u);
  EXPECT_EQ(toldMicrophone.volumes.size(), 0u);
  EXPECT_EQ(toldMicrophone.mutes.size(), 1u);
}

TEST_F(LineControlTest, AStateChangeThatChangesNothingTellsNothing) {
  SKIP_WITHOUT_PULSE(daemon_);
  std::unique_ptr<wave::LineControl> control = Create(kLines[0]);
  Told told(*control);
  // The sink changes state (it starts and stops running) without its volume or mute changing.
  daemon_.Pactl({"suspend-sink", "speakers", "1"});
  daemon_.Pactl({"suspend-sink", "speakers", "0"});
  daemon_.Pactl({"set-sink-mute", "speakers", "1"});
  ASSERT_TRUE(RunLoopUntil([&] { return !told.mutes.empty(); }));
  EXPECT_EQ(told.mutes, std::vector<bool>{true});
  EXPECT_TRUE(told.volumes.empty());
}

TEST_F(LineControlTest, DevicesThatAreNotThereFailWithTheirId) {
  SKIP_WITHOUT_PULSE(daemon_);
  struct Case {
    bool isOutput;
    int id;
  };
  // Told by the server's lists, and, while the server is away, by the ids given so far.
  const std::shared_ptr<audio::SoundServer> away =
      testsupport::ServerAt("unix:" + (folder_.Path() / "no-server").string(), folder_);
  for (const auto& server : {Server(), away}) {
    for (const Case c : {Case{true, 5}, Case{false, 1}, Case{true, -1}}) {
      try {
        wave::LineControl::Create(c.isOutput, c.id, server);
        ADD_FAILURE() << c.id << ": no exception";
      } catch (const MixerException& e) {
        EXPECT_EQ(testsupport::Detail(e), "VistaGetAudioEndpoint, unknown sound device id") << c.id;
        EXPECT_EQ(testsupport::Code(e), c.id);
      }
    }
  }
}

TEST_F(LineControlTest, OperationsFailOnceTheDeviceIsGone) {
  SKIP_WITHOUT_PULSE(daemon_);
  const std::string module = daemon_.Pactl({"load-module", "module-null-sink", "sink_name=headset"});
  const std::shared_ptr<audio::SoundServer>& server = Server();
  ASSERT_TRUE(RunLoopUntil([&] { return server->Watch().Find(true, "headset").has_value(); }));
  // The headset is numbered after the speakers.
  server->Ids().Id(true, "speakers");
  std::unique_ptr<wave::LineControl> control = wave::LineControl::Create(true, 1, server);
  control->SetVolume(200);
  daemon_.Pactl({"unload-module", module.substr(0, module.find('\n'))});
  // The server's word of it comes a moment later.
  EXPECT_TRUE(RunLoopUntil([&] { return Fails([&] { control->GetVolume(); }); }));
  EXPECT_THROW(control->SetMute(true), MixerException);

  daemon_.Stop();
  std::unique_ptr<wave::LineControl> speaker = wave::LineControl::Create(true, 0, server);
  EXPECT_TRUE(RunLoopUntil([&] { return Fails([&] { speaker->GetMute(); }); }));
  EXPECT_THROW(speaker->SetVolume(9), MixerException);
  // Made while the server is away, a control fails the same way until it is back.
  std::unique_ptr<wave::LineControl> later = wave::LineControl::Create(true, 0, server);
  EXPECT_THROW(later->GetMute(), MixerException);
  EXPECT_THROW(later->SetMute(true), MixerException);
}

// The device list comes over its own connection and can number a new device
// before the watch has heard of it: the control made then comes alive with it.
TEST_F(LineControlTest, ADeviceNumberedBeforeTheWatchHasItGetsAControlThatComesAlive) {
  SKIP_WITHOUT_PULSE(daemon_);
  const std::shared_ptr<audio::SoundServer>& server = Server();
  server->Ids().Id(false, "microphone");
  const int id = server->Ids().Id(false, "headsetmic");
  std::unique_ptr<wave::LineControl> control = wave::LineControl::Create(false, id, server);
  Told told(*control);
  EXPECT_THROW(control->GetMute(), MixerException);

  daemon_.Pactl({"load-module", "module-null-source", "source_name=headsetmic"});
  ASSERT_TRUE(RunLoopUntil([&] { return !told.mutes.empty(); }));
  EXPECT_EQ(told.mutes, std::vector<bool>{false});
  control->SetMute(true);
  ASSERT_TRUE(RunLoopUntil([&] { return told.mutes.size() == 2; }));
  EXPECT_NE(daemon_.Pactl({"get-source-mute", "headsetmic"}).find("yes"), std::string::npos);
}

TEST_F(LineControlTest, HearsTheDesktopAgainAfterTheServerRestarts) {
  SKIP_WITHOUT_PULSE(daemon_);
  std::unique_ptr<wave::LineControl> speaker = Create(kLines[0]);
  std::unique_ptr<wave::LineControl> microphone = Create(kLines[1]);
  Told toldSpeaker(*speaker);
  Told toldMicrophone(*microphone);
  speaker->SetVolume(100);
  ASSERT_TRUE(RunLoopUntil([&] { return toldSpeaker.volumes == std::vector<int>{100}; }));

  daemon_.Stop();
  ASSERT_TRUE(RunLoopUntil([&] { return !IsListed(*Server()); }));
  // Made while the server is away: it comes alive with the server and tells its state then.
  std::unique_ptr<wave::LineControl> later = Create(kLines[0]);
  Told toldLater(*later);
  ASSERT_TRUE(daemon_.Start());

  // The new server's devices start unmuted at 100 %.
  ASSERT_TRUE(RunLoopUntil([&] { return toldSpeaker.volumes.size() == 2; }));
  EXPECT_EQ(toldSpeaker.volumes, (std::vector<int>{100, 255}));
  ASSERT_TRUE(RunLoopUntil([&] { return toldLater.volumes.size() == 1; }));
  EXPECT_EQ(toldLater.volumes, std::vector<int>{255});
  EXPECT_EQ(toldLater.mutes, std::vector<bool>{false});
  EXPECT_FALSE(later->GetMute());

  // What the user changes in the desktop is heard again, by every control.
  daemon_.Pactl({"set-sink-mute", "speakers", "1"});
  daemon_.Pactl({"set-source-volume", "microphone", "50%"});
  ASSERT_TRUE(RunLoopUntil([&] {
    return !toldSpeaker.mutes.empty() && toldLater.mutes.size() == 2 && !toldMicrophone.volumes.empty();
  }));
  EXPECT_EQ(toldSpeaker.mutes, std::vector<bool>{true});
  EXPECT_EQ(toldLater.mutes, (std::vector<bool>{false, true}));
  EXPECT_EQ(toldMicrophone.volumes, std::vector<int>{127});
  EXPECT_TRUE(speaker->GetMute());

  // And what the program changes reaches the new server.
  microphone->SetMute(true);
  ASSERT_TRUE(RunLoopUntil([&] { return !toldMicrophone.mutes.empty(); }));
  EXPECT_NE(daemon_.Pactl({"get-source-mute", "microphone"}).find("yes"), std::string::npos);
}

TEST_F(LineControlTest, NeverWaitsForAServerThatDoesNotAnswer) {
  SKIP_WITHOUT_PULSE(daemon_);
  std::unique_ptr<wave::LineControl> control = Create(kLines[0]);
  Told told(*control);
  daemon_.Pause();
  // A server that hangs holds up none of these (each waited up to 3 s and then failed).
  EXPECT_NO_THROW(control->SetMute(true));
  EXPECT_NO_THROW(control->SetVolume(64));
  EXPECT_TRUE(control->GetMute());
  EXPECT_EQ(control->GetVolume(), 64);
  std::unique_ptr<wave::LineControl> microphone;
  EXPECT_NO_THROW(microphone = Create(kLines[1]));
  testsupport::RunLoopFor(std::chrono::milliseconds(50));
  EXPECT_TRUE(told.mutes.empty()) << "told before the server did it";

  // Once the server goes on it does what was asked, and says so.
  daemon_.Resume();
  ASSERT_TRUE(RunLoopUntil([&] { return !told.mutes.empty() && !told.volumes.empty(); }));
  EXPECT_EQ(told.mutes, std::vector<bool>{true});
  EXPECT_EQ(told.volumes, std::vector<int>{64});
  EXPECT_NE(daemon_.Pactl({"get-sink-mute", "speakers"}).find("yes"), std::string::npos);
}

}  // namespace
