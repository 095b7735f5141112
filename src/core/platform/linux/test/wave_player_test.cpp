/*
 * Plays short generated sounds through WavePlayerImpl into the file and null outputs and checks
 * what was played, how long it took and whether the end was reported. The tests write a wave file
 * into a temporary folder, run the main loop until the player finishes or a limit passes, then
 * read the played file back or ask a CountingOutput what it saw. Ends can be reported on another
 * thread, so the counters they touch are guarded by a mutex. Times are checked only as lower
 * bounds, since a busy machine may take longer.
 */
#include "platform/linux/audio/wave_player_impl.h"

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <boost/exception/get_error_info.hpp>
#include <boost/filesystem.hpp>
#include <gtest/gtest.h>

#include "platform/linux/audio/file_wave_output.h"
#include "platform/linux/audio/null_wave_output.h"
#include "platform/linux/audio/sound_impl.h"
#include "platform/linux/audio/wave_output_choice.h"
#include "support/files.h"
#include "support/glib_loop.h"
#include "support/temp_dir.h"
#include "wave_bytes.h"

namespace {

namespace fs = boost::filesystem;
using namespace std::chrono_literals;
using namespace testwave;
using Clock = std::chrono::steady_clock;

// Passes everything on to another output and counts what happens on the way.
class CountingOutput : public wave::IWaveOutput {
 public:
  explicit CountingOutput(std::shared_ptr<wave::IWaveOutput> inner) : inner_(std::move(inner)) {}

  int Query(int device, const wave::WaveFormat& format) override { return inner_->Query(device, format); }

  int Open(int device, const wave::WaveFormat& format, std::function<void()> done,
           std::unique_ptr<wave::IWaveStream>& stream) override {
    // Counted before the call is passed on, so an open that the inner output refuses counts too.
    ++opens;
    return inner_->Open(
        device, format,
        [this, done] {
          {
            std::lock_guard<std::mutex> lock(mutex_);
            ++ends_;
          }
          ended_.notify_all();
          done();
        },
        stream);
  }

  int Ends() {
    std::lock_guard<std::mutex> lock(mutex_);
    return ends_;
  }

  // Waits on this thread, without running its main loop.
  bool WaitForEnd(std::chrono::milliseconds timeout) {
    std::unique_lock<std::mutex> lock(mutex_);
    // The predicate is checked before waiting, so an end that came before this call is not missed;
    // false means the timeout passed without one.
    return ended_.wait_for(lock, timeout, [this] { return ends_ > 0; });
  }

  int opens = 0;

 private:
  const std::shared_ptr<wave::IWaveOutput> inner_;
  std::mutex mutex_;
  std::condition_variable ended_;
  int ends_ = 0;
};

// Whole frames only, rounded down: 1603 bytes of 16-bit stereo at 8000 Hz are 1603 / 4 = 400
// frames, and 400 * 1000 / 8000 = 50 ms. The 3 bytes left over add nothing.
std::chrono::milliseconds Duration(const Format& format, std::size_t bytes) {
  return std::chrono::milliseconds(bytes / format.BlockAlign() * 1000 / format.rate);
}

// The samples of a wave file that the file output wrote; its format must be `format`.
std::vector<uint8_t> Played(const fs::path& path, const Format& format) {
  const wave::SoundImpl sound(testsupport::WidePath(path));
  // EXPECT rather than ASSERT, because a fatal assertion can't be used in a function that returns
  // a value.
  EXPECT_EQ(sound.Format().formatTag, format.tag);
  EXPECT_EQ(sound.Format().channels, format.channels);
  EXPECT_EQ(sound.Format().samplesPerSec, format.rate);
  EXPECT_EQ(sound.Format().bitsPerSample, format.bits);
  return sound.Samples();
}

class WavePlayerTest : public testing::Test {
 protected:
  fs::path Sound(const Format& format, const std::string& samples) {
    // The path is the same at each call, so a table of cases reuses one file.
    const fs::path path = dir_.Path() / "sound.wav";
    WriteFile(path, SimpleWave(format, samples));
    return path;
  }

  // Must stay above played_, whose initializer calls dir_.Path(); members are initialized in the
  // order of declaration.
  testsupport::TempDir dir_;
  const fs::path played_ = dir_.Path() / "played.wav";
};

struct Once {
  const char* name;
  Format format;
  std::size_t bytes;
};

TEST_F(WavePlayerTest, FileOutputHoldsEveryWholeFrameOnceAtRealTimePace) {
  const std::vector<Once> cases = {
      {"8-bit mono", {1, 1, 8000, 8}, 800},
      {"16-bit stereo ending in a part of a frame", {1, 2, 8000, 16}, 4 * 400 + 3},
      {"24-bit mono", {1, 1, 16000, 24}, 3 * 1600},
      {"32-bit float stereo", {3, 2, 8000, 32}, 8 * 400},
  };
  for (const Once& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string samples = Ramp(c.bytes);
    const Clock::time_point start = Clock::now();
    auto player = wave::WavePlayerImpl::Create(testsupport::WidePath(Sound(c.format, samples)), -1, false,
                                               std::make_shared<wave::FileWaveOutput>(played_.string()));
    ASSERT_TRUE(testsupport::RunLoopUntil([&] { return player->IsFinished(); }));
    EXPECT_GE(Clock::now() - start, Duration(c.format, c.bytes));
    player.reset();
    // The part of a frame at the end must be dropped: of 1603 bytes with 4 to a frame, 1603 - 3 =
    // 1600 are expected in the file.
    EXPECT_EQ(Played(played_, c.format), Bytes(samples.substr(0, c.bytes - c.bytes % c.format.BlockAlign())));
  }
}

TEST_F(WavePlayerTest, LoopingFileOutputRepeatsTheSoundUntilDestroyed) {
  const Format format{1, 1, 8000, 16};
  const std::string samples = Ramp(2 * 400);  // 50 ms
  auto player = wave::WavePlayerImpl::Create(testsupport::WidePath(Sound(format, samples)), -1, true,
                                             std::make_shared<wave::FileWaveOutput>(played_.string()));
  // The RIFF header takes 12 bytes, a format chunk with a 16-byte body 24 and the head of the data
  // chunk 8. Two rounds of the 800-byte sound are therefore in the file at 44 + 1600 = 1644 bytes.
  const uintmax_t header = 44;
  ASSERT_TRUE(testsupport::RunLoopUntil([&] { return fs::file_size(played_) >= header + 2 * samples.size(); }));
  EXPECT_FALSE(player->IsFinished());
  player.reset();

  // Taken after the player is gone. The 100 ms that follow would fit two more rounds of the sound,
  // so a stream still running would show as growth.
  const uintmax_t size = fs::file_size(played_);
  testsupport::RunLoopFor(100ms);
  EXPECT_EQ(fs::file_size(played_), size) << "written to after the player was gone";

  const std::vector<uint8_t> played = Played(played_, format);
  ASSERT_GE(played.size(), 2 * samples.size());
  EXPECT_EQ(played.size() % format.BlockAlign(), 0u);
  for (std::size_t i = 0; i < played.size(); ++i) {
    // The index wraps at the length of the sound, so a gap or a repeated byte where two rounds
    // meet is caught. The cast matters where char is signed: a byte from 0x80 up would otherwise
    // compare as a negative number.
    ASSERT_EQ(played[i], uint8_t(samples[i % samples.size()])) << "byte " << i;
  }
}

struct Pace {
  const char* name;
  bool loop;
  bool finishes;
};

TEST_F(WavePlayerTest, NullOutputTakesAsLongAsTheSoundAndLoopsUntilDestroyed) {
  const Format format{1, 2, 8000, 16};
  const std::string samples = Ramp(4 * 240);  // 30 ms
  const std::vector<Pace> cases = {
      {"once", false, true},
      {"looping", true, false},
  };
  for (const Pace& c : cases) {
    SCOPED_TRACE(c.name);
    auto output = std::make_shared<CountingOutput>(std::make_shared<wave::NullWaveOutput>());
    const Clock::time_point start = Clock::now();
    auto player = wave::WavePlayerImpl::Create(testsupport::WidePath(Sound(format, samples)), 3, c.loop, output);
    // The result is left unchecked because the looping case is meant to run into the limit: 200 ms
    // is more than six rounds of 30 ms. The other case returns as soon as the player finishes.
    testsupport::RunLoopUntil([&] { return player->IsFinished(); }, 200ms);
    EXPECT_EQ(player->IsFinished(), c.finishes);
    EXPECT_EQ(output->Ends(), c.finishes ? 1 : 0);
    if (c.finishes) {
      EXPECT_GE(Clock::now() - start, Duration(format, samples.size()));
    }
    player.reset();
    // Twice the length of the sound, enough for an end wrongly reported by the destroyed player's
    // stream to arrive and be counted.
    testsupport::RunLoopFor(60ms);
    EXPECT_EQ(output->Ends(), c.finishes ? 1 : 0);
  }
}

struct Stop {
  const char* name;
  bool reset;  // else destroyed
};

TEST_F(WavePlayerTest, StoppedStreamsNeverReportTheirEnd) {
  const Format format{1, 1, 8000, 8};
  const std::vector<Stop> cases = {{"reset", true}, {"destroyed", false}};
  const wave::WaveFormat waveFormat{1, 1, 8000, 8000, 1, 8, 0};
  const std::vector<uint8_t> samples = Bytes(Ramp(160));  // 20 ms
  for (const Stop& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::shared_ptr<wave::IWaveOutput>> outputs = {
        std::make_shared<wave::NullWaveOutput>(),
        std::make_shared<wave::FileWaveOutput>(played_.string()),
    };
    for (const auto& output : outputs) {
      // The callback refers to ends and mutex, so both are declared before the stream: they then
      // outlive it even when a failed ASSERT leaves the loop body early.
      int ends = 0;
      std::mutex mutex;
      std::unique_ptr<wave::IWaveStream> stream;
      ASSERT_EQ(output->Open(-1, waveFormat, [&] { std::lock_guard<std::mutex> lock(mutex); ++ends; }, stream), 0);
      ASSERT_EQ(stream->Write(samples.data(), samples.size(), false), 0);
      if (c.reset) {
        EXPECT_EQ(stream->Reset(), 0);
      } else {
        stream.reset();
      }
      // The sound lasts 160 / 8000 s = 20 ms, so after 60 ms its end would have been reported had
      // the stream not been stopped.
      testsupport::RunLoopFor(Duration(format, samples.size()) + 40ms);
      // Destroys the stream that was only reset, which must not report an end either; in the other
      // case it is already gone and this does nothing.
      stream.reset();
      std::lock_guard<std::mutex> lock(mutex);
      EXPECT_EQ(ends, 0);
    }
  }
}

TEST_F(WavePlayerTest, PlayerDestroyedWhileItsEndIsOnTheWayIsNotCalledBack) {
  auto output = std::make_shared<CountingOutput>(std::make_shared<wave::NullWaveOutput>());
  auto player = wave::WavePlayerImpl::Create(testsupport::WidePath(Sound({1, 1, 8000, 8}, Ramp(8))), -1, false, output);
  // The end is reported but the main loop, which would hand it to the player, has not run.
  ASSERT_TRUE(output->WaitForEnd(2000ms));
  player.reset();
  // Runs whatever was queued for the player. Nothing is compared: the test is that the late end
  // does not reach the destroyed object.
  testsupport::RunLoopFor(30ms);
}

struct Refusal {
  const char* name;
  std::string file;
  std::string output;  // "null", or the name of the file to play into
  std::string message;
  // The number attached to the exception: a wave error code when the format is refused, an errno
  // value when the file can't be opened.
  int code;
  int opens;
};

TEST_F(WavePlayerTest, RefusalsNameTheDeviceStepThatFailedAndLeaveNothingOpen) {
  const std::string samples = Ramp(64);
  // The first three formats are refused by the query, so Open is not reached and opens stays 0;
  // the last passes it and fails in Open. In the third, two channels of 16 bits need 4 bytes a
  // block, but the format chunk says 1.
  const std::vector<Refusal> cases = {
      {"12-bit PCM", SimpleWave({1, 1, 8000, 12}, samples), "null", "waveOutOpen WAVE_FORMAT_QUERY failed",
       wave::kWaveBadFormat, 0},
      {"extensible format, whose sub-format is not kept",
       Riff(Chunk("fmt ", FmtBody({0xFFFE, 2, 8000, 16}, std::string(22, '\0'))) + Chunk("data", samples)), "null",
       "waveOutOpen WAVE_FORMAT_QUERY failed", wave::kWaveBadFormat, 0},
      {"block that is not one sample per channel",
       Riff(Chunk("fmt ", Le16(1) + Le16(2) + Le32(8000) + Le32(8000) + Le16(1) + Le16(16)) + Chunk("data", samples)),
       "null", "waveOutOpen WAVE_FORMAT_QUERY failed", wave::kWaveBadFormat, 0},
      {"file output into a missing folder", SimpleWave({1, 1, 8000, 16}, samples), "missing/played.wav",
       "waveOutOpen failed", ENOENT, 1},
  };
  for (const Refusal& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path path = dir_.Path() / "sound.wav";
    WriteFile(path, c.file);
    std::shared_ptr<wave::IWaveOutput> inner;
    if (c.output == "null") {
      inner = std::make_shared<wave::NullWaveOutput>();
    } else {
      inner = std::make_shared<wave::FileWaveOutput>((dir_.Path() / c.output).string());
    }
    auto output = std::make_shared<CountingOutput>(inner);
    try {
      wave::WavePlayerImpl::Create(testsupport::WidePath(path), -1, false, output);
      ADD_FAILURE() << "played";
    } catch (const wave::WaveException& e) {
      EXPECT_EQ(e.what(), c.message);
      // Null when the exception carries no such code, hence the ASSERT before it is read.
      const int* code = boost::get_error_info<mdl::err_code>(e);
      ASSERT_TRUE(code);
      EXPECT_EQ(*code, c.code);
    }
    EXPECT_EQ(output->opens, c.opens);
    EXPECT_EQ(output->Ends(), 0);
  }
}

TEST_F(WavePlayerTest, CreatePlaysOnTheDefaultOutput) {
  const Format format{1, 1, 8000, 8};
  const std::string samples = Ramp(80);
  wave::SetDefaultWaveOutput(std::make_shared<wave::FileWaveOutput>(played_.string()));
  std::unique_ptr<wave::WavePlayer> player = wave::WavePlayer::Create(testsupport::WidePath(Sound(format, samples)), -1, false);
  // Cleared while the sound may still be playing, so the player has to go on with the output it
  // was created on, and later tests don't inherit this one.
  wave::SetDefaultWaveOutput(nullptr);
  // Done at 44 + 80 = 124 bytes, the header and each one-byte frame.
  EXPECT_TRUE(testsupport::RunLoopUntil([&] { return fs::file_size(played_) == 44 + samples.size(); }));
  player.reset();
  EXPECT_EQ(Played(played_, format), Bytes(samples));
}

}  // namespace
