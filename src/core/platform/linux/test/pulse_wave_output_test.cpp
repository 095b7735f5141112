/*
 * Plays generated wave files through WavePlayerImpl and PulseWaveOutput on a real PulseAudio
 * server and checks the outcome from outside. The fixture starts a server with one null sink for
 * each test and skips the test when that fails. pactl, run as a separate client, counts the
 * streams, and parec records the sink's monitor where the exact bytes matter. Waiting goes through
 * the GLib loop helpers, so the loop keeps running while a test polls for a state.
 */
#include "platform/linux/audio/pulse_wave_output.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include <boost/exception/get_error_info.hpp>
#include <boost/filesystem.hpp>
#include <gtest/gtest.h>

#include "brisolutils/text_conversions.h"
#include "platform/linux/audio/wave_player_impl.h"
#include "support/spawned_process.h"
#include "support/glib_loop.h"
#include "support/temp_dir.h"
#include "wave_bytes.h"

namespace {

namespace fs = boost::filesystem;
using namespace std::chrono_literals;
using namespace testwave;
using Clock = std::chrono::steady_clock;

// Names the sink in the server's module line, in the answer for device 7 and, with ".monitor"
// added, as the recorder's source.
constexpr const char* kSink = "vozerudiv_test_sink";

// A sound server of the test's own, with one null sink, on a socket in a fresh folder: it shares
// nothing with the user's server or with other tests.
class PulseServerTest : public testing::Test {
 protected:
  // A skip in SetUp also keeps the test's body from running, so the tests can take a reachable
  // server for granted.
  void SetUp() override {
    const std::string program = testsupport::SpawnedProcess::Find("pulseaudio");
    if (program.empty()) {
      GTEST_SKIP() << "no pulseaudio on this machine";
    }
    const fs::path home = dir_.Path() / "home";
    const fs::path runtime = dir_.Path() / "runtime";
    fs::create_directories(home);
    fs::create_directories(runtime);
    fs::permissions(runtime, fs::owner_all);
    const fs::path socket = runtime / "native";
    server_ = "unix:" + socket.string();
    log_ = (dir_.Path() / "pulseaudio.log").string();
    // Unlike env -i, this keeps the rest of the environment and overrides only these variables.
    std::vector<std::string> argv = {"env", "HOME=" + home.string(), "XDG_RUNTIME_DIR=" + runtime.string(),
                                     "PULSE_RUNTIME_PATH=" + runtime.string(), "DBUS_SESSION_BUS_ADDRESS=disabled:",
                                     program};
    for (const char* option : {"--daemonize=no", "-n", "--exit-idle-time=-1", "--disallow-exit", "--use-pid-file=no",
                               "--realtime=no", "--high-priority=no", "--log-target=stderr"}) {
      argv.push_back(option);
    }
    // The sink's own format is the test sounds' format, so that what reaches its monitor is what was
    // played, byte for byte; and without rewinds it hands all of it to the monitor, also what it
    // mixes into a block it has already begun.
    argv.push_back("--load=module-null-sink format=s16le rate=8000 channels=1 norewinds=1 sink_name=" + std::string(kSink));
    // auth-anonymous lets clients in without the cookie, which they would otherwise look for in
    // the home folder.
    argv.push_back("--load=module-native-protocol-unix auth-anonymous=1 socket=" + socket.string());
    daemon_ = std::make_unique<testsupport::SpawnedProcess>(argv, log_);
    bool up = false;
    const Clock::time_point deadline = Clock::now() + 10s;
    while (!up && Clock::now() < deadline) {
      std::string whyNot;
      // The process existing does not mean that its socket is ready, so a throwaway output tries
      // to connect until one succeeds or 10 seconds have passed.
      up = wave::PulseWaveOutput(server_, Names(), 500ms).Connect(whyNot);
      if (!up) {
        testsupport::RunLoopFor(50ms);
      }
    }
    if (!up) {
      GTEST_SKIP() << "pulseaudio did not start; its log is " << log_;
    }
  }

  // Device 7 names the test's sink, 8 a sink that the server does not have, every other id no device.
  static wave::PulseWaveOutput::SinkNames Names() {
    // An empty name stands for the server's default sink, which is the test's sink as well, being
    // the only one loaded.
    return [](int device) -> std::string {
      if (device == 7) return kSink;
      if (device == 8) return "no_such_sink";
      return "";
    };
  }

  std::shared_ptr<wave::PulseWaveOutput> Output() { return std::make_shared<wave::PulseWaveOutput>(server_, Names()); }

  // How many streams play on the server now, as another client sees it.
  int PlayingStreams() { return Count("sink-inputs"); }

  // "pactl list short" prints one line per object, so the newlines are the count. It is -1 when
  // the command can't be started; errors of pactl itself go to /dev/null and add no lines.
  int Count(const std::string& what) {
    const std::string command = "pactl -s '" + server_ + "' list short " + what + " 2>/dev/null";
    // pclose as the deleter also waits for the command, on each way out.
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), &pclose);
    if (!pipe) return -1;
    int lines = 0;
    for (int c; (c = fgetc(pipe.get())) != EOF;) {
      lines += c == '\n';
    }
    return lines;
  }

  // Records what the test sink plays, from before the call until the object goes.
  class Recording {
   public:
    Recording(PulseServerTest& test, const fs::path& file) : file_(file) {
      process_ = std::make_unique<testsupport::SpawnedProcess>(std::vector<std::string>{
          "parec", "-s", test.server_, "-d", std::string(kSink) + ".monitor", "--format=s16le", "--rate=8000",
          "--channels=1", "--latency-msec=20", "--raw", file.string()});
      // The recorder counts as started only once the server lists its stream; a sound played
      // earlier could lose its beginning. The test must have no other recorder open, as the count
      // has to be exactly one.
      recording_ = testsupport::RunLoopUntil([&] { return test.Count("source-outputs") == 1; });
    }
    bool Started() const { return recording_; }
    // The recorded bytes, once they hold `bytes`.
    bool WaitFor(const std::string& bytes) {
      // The bytes must appear in one unbroken run, so a gap or a repeated block inside them makes
      // this time out.
      return testsupport::RunLoopUntil([&] { return Content().find(bytes) != std::string::npos; });
    }
    std::string Content() const {
      std::ifstream in(file_.string(), std::ios::binary);
      return std::string(std::istreambuf_iterator<char>(in), {});
    }

   private:
    const fs::path file_;
    std::unique_ptr<testsupport::SpawnedProcess> process_;
    bool recording_ = false;
  };

  // Each call overwrites the same file, so sounds that play together need files of their own.
  fs::path Sound(const std::string& bytes) {
    const fs::path path = dir_.Path() / "sound.wav";
    WriteFile(path, bytes);
    return path;
  }

  static std::wstring Wide(const fs::path& path) { return brisol::Utf8ToWide(path.string()); }

  // Declared before daemon_ and therefore destroyed after it: the daemon is gone before its folder
  // is.
  testsupport::TempDir dir_;
  std::string server_;
  std::string log_;
  std::unique_ptr<testsupport::SpawnedProcess> daemon_;
};

// One sound to play: the format's fields are format tag, channels, rate and bits per sample, and
// the device is an id for Names().
struct Playable {
  const char* name;
  Format format;
  int device;
};

TEST_F(PulseServerTest, EveryFormatPlaysToItsEndOnTheSinkItsDeviceNames) {
  const std::vector<Playable> cases = {
      {"8-bit mono, default sink", {1, 1, 8000, 8}, -1},
      {"16-bit stereo, named sink", {1, 2, 44100, 16}, 7},
      {"24-bit mono", {1, 1, 48000, 24}, -1},
      {"32-bit integer stereo", {1, 2, 16000, 32}, -1},
      {"32-bit float mono", {3, 1, 22050, 32}, 7},
      {"A-law", {6, 1, 8000, 8}, -1},
      {"mu-law", {7, 1, 8000, 8}, -1},
      {"an id that names no device: the default sink", {1, 1, 8000, 16}, 3},
  };
  // All at once, as a ring tone and an alert sound may be: the test sink's latency is two seconds.
  const auto output = Output();
  std::vector<std::unique_ptr<wave::WavePlayerImpl>> players;
  const Clock::time_point start = Clock::now();
  for (const Playable& c : cases) {
    // A tenth of the rate is 100 ms: 44100 gives 4410 frames, which at 4 bytes for 16-bit stereo
    // is 17640 bytes.
    const std::size_t frames = c.format.rate / 10;  // 100 ms
    // The number of players so far makes the name, 0.wav, 1.wav and so on, so no file is
    // overwritten while another player uses it.
    const fs::path path = dir_.Path() / (std::to_string(players.size()) + ".wav");
    WriteFile(path, SimpleWave(c.format, Ramp(frames * c.format.BlockAlign())));
    players.push_back(wave::WavePlayerImpl::Create(Wide(path), c.device, false, output));
  }
  // Checked without waiting: each Create must have its stream on the server by the time it
  // returns.
  EXPECT_EQ(PlayingStreams(), int(cases.size()));
  for (std::size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(cases[i].name);
    EXPECT_TRUE(testsupport::RunLoopUntil([&] { return players[i]->IsFinished(); }, 10s));
  }
  // The sounds last 100 ms, so finishing sooner would mean that a player reported its end before
  // the sound was played.
  EXPECT_GE(Clock::now() - start, 100ms);
  // The server may drop a stream slightly after the player reports its end, hence the polling.
  EXPECT_TRUE(testsupport::RunLoopUntil([&] { return PlayingStreams() == 0; }));
}

TEST_F(PulseServerTest, LoopingSoundPlaysUntilDestroyed) {
  const Format format{1, 1, 8000, 16};
  // 400 frames of 2 bytes at 8000 frames a second make a round of 50 ms.
  auto player = wave::WavePlayerImpl::Create(Wide(Sound(SimpleWave(format, Ramp(2 * 400)))), -1, true, Output());
  EXPECT_TRUE(testsupport::RunLoopUntil([&] { return PlayingStreams() == 1; }));
  testsupport::RunLoopFor(300ms);  // six rounds
  EXPECT_FALSE(player->IsFinished());
  EXPECT_EQ(PlayingStreams(), 1);
  player.reset();
  EXPECT_TRUE(testsupport::RunLoopUntil([&] { return PlayingStreams() == 0; }));
}

struct PlaybackCase {
  const char* name;
  bool loop;
};

TEST_F(PulseServerTest, SinkReceivesExactlyTheSamplesOnceOrRoundAfterRound) {
  const Format format{1, 1, 8000, 16};
  const std::string samples = Ramp(2 * 400);  // 50 ms
  const std::vector<PlaybackCase> cases = {{"once", false}, {"looping", true}};
  for (const PlaybackCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Recording starts before the player exists, so the capture includes the first sample and
    // whatever might come before it. Each case has its own file, as old content would satisfy
    // WaitFor.
    Recording recording(*this, dir_.Path() / (std::string(c.name) + ".raw"));
    ASSERT_TRUE(recording.Started());
    auto player = wave::WavePlayerImpl::Create(Wide(Sound(SimpleWave(format, samples))), -1, c.loop, Output());
    if (c.loop) {
      // Three copies back to back, 2400 bytes, prove that nothing is inserted or lost where one
      // round meets the next.
      EXPECT_TRUE(recording.WaitFor(samples + samples + samples));
      EXPECT_FALSE(player->IsFinished());
      player.reset();
      continue;
    }
    ASSERT_TRUE(testsupport::RunLoopUntil([&] { return player->IsFinished(); }));
    // 200 zero bytes are 100 frames, or 12.5 ms of silence after the sound, so the capture reaches
    // past its end before it is examined.
    ASSERT_TRUE(recording.WaitFor(samples + std::string(200, '\0')));
    const std::string heard = recording.Content();
    const std::size_t at = heard.find(samples);
    // Compares the first non-zero byte of the whole capture with the first one from the sound on.
    // Comparing with the sound's position itself would go wrong if the samples began with a zero
    // byte.
    EXPECT_EQ(heard.find_first_not_of('\0'), heard.find_first_not_of('\0', at)) << "something played before it";
    EXPECT_EQ(heard.find_first_not_of('\0', at + samples.size()), std::string::npos) << "something played after it";
  }
}

TEST_F(PulseServerTest, ServerGoingAwayEndsTheSoundAndLaterOpensFail) {
  const auto output = Output();
  // A looping sound has no end of its own, so IsFinished can turn true below only because the
  // server went away.
  auto player = wave::WavePlayerImpl::Create(Wide(Sound(SimpleWave({1, 1, 8000, 16}, Ramp(800)))), -1, true, output);
  EXPECT_TRUE(testsupport::RunLoopUntil([&] { return PlayingStreams() == 1; }));
  daemon_->Stop();
  EXPECT_TRUE(testsupport::RunLoopUntil([&] { return player->IsFinished(); }));
  player.reset();

  std::unique_ptr<wave::IWaveStream> stream;
  // Uses the same output object that lost its server, so the refusal has to come from a new
  // attempt. The format is written out in full: 8000 frames of 2 bytes make 16000 bytes a second.
  EXPECT_EQ(output->Open(-1, {1, 1, 8000, 16000, 2, 16, 0}, [] {}, stream), wave::kWaveNoServer);
}

TEST_F(PulseServerTest, SinkTheServerDoesNotHaveIsRefused) {
  try {
    // Device 8 maps to a sink name unknown to the server; the sound must fail and not fall back to
    // the default sink.
    wave::WavePlayerImpl::Create(Wide(Sound(SimpleWave({1, 1, 8000, 16}, Ramp(800)))), 8, false, Output());
    ADD_FAILURE() << "played";
  } catch (const wave::WaveException& e) {
    EXPECT_STREQ(e.what(), "waveOutOpen failed");
    // The error code travels as extra data attached to the exception, and the pointer is null when
    // none was attached, so it is checked before it is read.
    const int* code = boost::get_error_info<mdl::err_code>(e);
    ASSERT_TRUE(code);
    EXPECT_NE(*code, 0);
  }
  // The refused attempt must leave no stream behind on the server.
  EXPECT_EQ(PlayingStreams(), 0);
}

}  // namespace
