/*
 * Starts a PulseAudio daemon with a policy module that pauses music, then checks which streams
 * trigger it. Play runs pacat as a separate client of that server, SinkInputs reads the state of
 * the streams from pactl's listing, and Find picks one by name. Streams come and go on their own
 * time, so the test polls through RunLoopUntil before it looks at the music stream. The whole test
 * is skipped where the daemon or pacat is not available.
 */
#include "platform/stream_properties.h"

#include <functional>
#include <optional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "brisolutils/text_conversions.h"
#include "platform/linux/audio/pulse_wave_output.h"
#include "platform/linux/audio/wave_player_impl.h"
#include "pulse_daemon.h"
#include "support/glib_loop.h"
#include "support/spawned_process.h"
#include "support/temp_dir.h"
#include "wave_bytes.h"

namespace {

using testsupport::RunLoopUntil;

// A playback stream as another client of the server sees it.
struct SinkInput {
  std::string name;
  bool corked = false;
  bool muted = false;
};

// Each "Sink Input #" line opens a new entry and the lines after it fill in the last one. Lines
// before the first header are passed over, as there is no entry yet to hold them.
std::vector<SinkInput> SinkInputs(const testsupport::PulseDaemon& daemon) {
  std::vector<SinkInput> inputs;
  std::istringstream listing(daemon.Pactl({"list", "sink-inputs"}));
  for (std::string line; std::getline(listing, line);) {
    if (line.rfind("Sink Input #", 0) == 0) {
      inputs.emplace_back();
    } else if (inputs.empty()) {
      continue;
    } else if (line.find("Corked: yes") != std::string::npos) {
      inputs.back().corked = true;
    } else if (line.find("Mute: yes") != std::string::npos) {
      inputs.back().muted = true;
    } else if (const auto at = line.find("media.name = \""); at != std::string::npos) {
      // 14 is the length of the searched text including its opening quote. The name runs to the
      // last quote on the line, so quotes inside a name are kept.
      const std::size_t begin = at + 14;
      inputs.back().name = line.substr(begin, line.rfind('"') - begin);
    }
  }
  return inputs;
}

// The stream of that name, when it plays.
std::optional<SinkInput> Find(const testsupport::PulseDaemon& daemon, const std::string& name) {
  for (const SinkInput& input : SinkInputs(daemon)) {
    if (input.name == name) return input;
  }
  return std::nullopt;
}

// Another program's stream of silence, with the given properties, until the object goes.
std::unique_ptr<testsupport::SpawnedProcess> Play(const testsupport::PulseDaemon& daemon,
                                                  const audio::StreamProperties& properties) {
  // env -i empties the environment, so pacat sees only these three variables and none of the
  // user's own PulseAudio settings.
  std::vector<std::string> argv = {"env", "-i", "PATH=/usr/bin:/bin", "HOME=" + (daemon.Folder() / "home").string(),
                                   "PULSE_SERVER=" + daemon.Address(), "pacat", "--playback"};
  for (const auto& [key, value] : properties) {
    argv.push_back("--property=" + key + "=" + value);
  }
  // This input never ends, so the stream lasts as long as the process.
  argv.push_back("/dev/zero");
  return std::make_unique<testsupport::SpawnedProcess>(argv);
}

TEST(StreamPropertiesTest, NoStreamOfTheProgramHasTheServerPauseAnotherPlayer) {
  // The policy module of Debian's default configuration that pauses music for a phone stream.
  std::vector<std::string> modules = testsupport::PulseDaemon::kNullDevices;
  modules.push_back("module-role-cork");
  testsupport::PulseDaemon daemon(modules);
  SKIP_WITHOUT_PULSE(daemon);
  if (testsupport::SpawnedProcess::Find("pacat").empty()) {
    GTEST_SKIP() << "pacat is not installed (Debian package pulseaudio-utils)";
  }
  const auto music = Play(daemon, {{"media.name", "music"}, {"media.role", "music"}});
  // The music must be on the server first: the policy has nothing to pause otherwise, and the
  // cases would prove nothing.
  ASSERT_TRUE(RunLoopUntil([&] { return Find(daemon, "music").has_value(); }));

  testsupport::TempDir folder;
  const boost::filesystem::path ringTone = folder.Path() / "ring.wav";
  // 1600 bytes are 800 frames of 16-bit mono, a tenth of a second at 8000 frames a second.
  testwave::WriteFile(ringTone, testwave::SimpleWave({1, 1, 8000, 16}, testwave::Ramp(2 * 800)));
  const auto output = std::make_shared<wave::PulseWaveOutput>(daemon.Address(), [](int) { return std::string(); });

  struct Case {
    const char* what;
    std::string streamName;
    // A shared_ptr<void> remembers how to delete what it was made from, so the loop can hold a
    // process or a wave player alike and end either with reset().
    std::function<std::shared_ptr<void>()> start;
    bool pausesMusic;
  };
  const Case cases[] = {
      {"the voice of a call", "VozeRudiv call",
       [&] { return std::shared_ptr<void>(Play(daemon, audio::StreamPropertiesFor(audio::StreamUse::Call))); },
       false},
      {"a ring tone of the wave player", "VozeRudiv sound",
       [&] {
         return std::shared_ptr<void>(
             wave::WavePlayerImpl::Create(brisol::Utf8ToWide(ringTone.string()), -1, true, output));
       },
       false},
      // What a program that declares its calls as "phone" gets; it shows that the policy is on.
      {"a phone stream", "phone", [&] { return std::shared_ptr<void>(Play(daemon, {{"media.name", "phone"},
                                                                                 {"media.role", "phone"}})); },
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::shared_ptr<void> stream = c.start();
    ASSERT_TRUE(RunLoopUntil([&] { return Find(daemon, c.streamName).has_value(); }));
    // The policy acts as the stream is put on the sink, before anyone can list it.
    const std::optional<SinkInput> other = Find(daemon, "music");
    ASSERT_TRUE(other);
    EXPECT_EQ(other->muted, c.pausesMusic);
    EXPECT_EQ(other->corked, c.pausesMusic);
    stream.reset();
    // The next case needs the music playing again, so wait for the policy to undo its pause as
    // well as for the stream to leave.
    ASSERT_TRUE(RunLoopUntil([&] { return !Find(daemon, c.streamName) && !Find(daemon, "music")->muted; }));
  }
}

}  // namespace
