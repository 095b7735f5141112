#include "platform/linux/audio/clip_player_impl.h"

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <boost/filesystem.hpp>
#include <gtest/gtest.h>

#include "platform/linux/audio/file_wave_output.h"
#include "platform/linux/audio/null_wave_output.h"
#include "platform/linux/audio/paced_wave_stream.h"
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

// Plays at real-time pace, as a sound card would, and keeps every byte that
// was played, stream after stream. Told to, it holds the stream's thread
// once, as a loaded machine may: right after it has taken a period's frames
// and before the stream counts them, until the stream is stopped.
class HeardOutput : public wave::IWaveOutput {
 public:
  int Query(int, const wave::WaveFormat& format) override { return wave::IsPlayable(format) ? 0 : wave::kWaveBadFormat; }
  int Open(int, const wave::WaveFormat& format, std::function<void()> done,
           std::unique_ptr<wave::IWaveStream>& stream) override {
    ++opens;
    auto paced = std::make_unique<wave::PacedWaveStream>(format, std::move(done), [this](const uint8_t* data, std::size_t size) {
      std::unique_lock<std::mutex> lock(mutex_);
      heard_.insert(heard_.end(), data, data + size);
      if (holdAfter_ && heard_.size() >= *holdAfter_) {
        holdAfter_.reset();
        holding_ = true;
        released_.wait(lock, [this] { return !holding_; });
      }
    });
    stream = std::make_unique<ReleasedAtStop>(std::move(paced), *this);
    return wave::kWaveOk;
  }
  std::vector<uint8_t> Heard() {
    std::lock_guard<std::mutex> lock(mutex_);
    return heard_;
  }
  void HoldOnceAfter(std::size_t bytes) {
    std::lock_guard<std::mutex> lock(mutex_);
    holdAfter_ = bytes;
  }
  bool Holding() {
    std::lock_guard<std::mutex> lock(mutex_);
    return holding_;
  }
  int opens = 0;

 private:
  // The paced stream, whose stop first ends the hold (its thread is joined).
  class ReleasedAtStop : public wave::IWaveStream {
   public:
    ReleasedAtStop(std::unique_ptr<wave::IWaveStream> stream, HeardOutput& output)
        : stream_(std::move(stream)), output_(output) {}
    ~ReleasedAtStop() override {
      output_.Release();
      stream_.reset();
    }
    int Write(const uint8_t* data, std::size_t size, bool loop) override { return stream_->Write(data, size, loop); }
    int Reset() override {
      output_.Release();
      return stream_->Reset();
    }
    std::int64_t PlayedFrames() const override { return stream_->PlayedFrames(); }

   private:
    std::unique_ptr<wave::IWaveStream> stream_;
    HeardOutput& output_;
  };

  void Release() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      holding_ = false;
    }
    released_.notify_all();
  }

  std::mutex mutex_;
  std::condition_variable released_;
  std::optional<std::size_t> holdAfter_;
  bool holding_ = false;
  std::vector<uint8_t> heard_;
};

class ClipPlayerTest : public testing::Test {
 protected:
  // 16-bit mono at 8 kHz: 16 bytes a millisecond.
  const Format format{1, 1, 8000, 16};

  std::wstring Clip(const std::string& samples, const Format& f) {
    const fs::path path = dir.Path() / "clip.wav";
    WriteFile(path, SimpleWave(f, samples));
    return testsupport::WidePath(path);
  }

  testsupport::TempDir dir;
};

TEST_F(ClipPlayerTest, APausedClipGoesOnFromTheFrameHeardWithNothingSkippedOrRepeated) {
  const std::string samples = Ramp(16 * 900);  // 0.9 s
  auto output = std::make_shared<HeardOutput>();
  wave::ClipPlayerImpl player(output, true);
  int ends = 0;
  player.SetEndHandler([&] { ++ends; });
  ASSERT_EQ(player.Load(Clip(samples, format)), wave::ClipPlayer::Loaded);
  EXPECT_EQ(player.Length(), 900);
  EXPECT_EQ(player.Tell(), 0);
  ASSERT_TRUE(player.Play());
  EXPECT_EQ(player.GetState(), wave::ClipPlayer::Playing);
  testsupport::RunLoopFor(300ms);
  ASSERT_TRUE(player.Pause());
  const std::int64_t pausedAt = player.Tell();
  EXPECT_GT(pausedAt, 200);
  EXPECT_LT(pausedAt, 600);
  EXPECT_EQ(player.GetState(), wave::ClipPlayer::Paused);
  // The place told is what was played, to the byte.
  EXPECT_EQ(static_cast<std::int64_t>(output->Heard().size() / 16), pausedAt);
  testsupport::RunLoopFor(100ms);
  EXPECT_EQ(player.Tell(), pausedAt) << "paused, the place stays";
  ASSERT_TRUE(player.Play());
  ASSERT_TRUE(testsupport::RunLoopUntil([&] { return ends == 1; }, 3000ms));
  EXPECT_EQ(player.GetState(), wave::ClipPlayer::Stopped);
  EXPECT_EQ(player.Tell(), player.Length()) << "at its end the clip stays at its end";
  EXPECT_EQ(output->Heard(), Bytes(samples)) << "the two stretches join without a gap or a repeat";
  EXPECT_EQ(output->opens, 2);
}

// The output took frames the stream had not counted yet when the pause came
// (a busy machine's thread between the two): the place is what it played
// once it stood still, so going on repeats none of them.
TEST_F(ClipPlayerTest, APauseWhileTheOutputTakesFramesTellsWhatItTook) {
  const std::string samples = Ramp(16 * 300);
  auto output = std::make_shared<HeardOutput>();
  output->HoldOnceAfter(16 * 100);
  wave::ClipPlayerImpl player(output, true);
  int ends = 0;
  player.SetEndHandler([&] { ++ends; });
  ASSERT_EQ(player.Load(Clip(samples, format)), wave::ClipPlayer::Loaded);
  ASSERT_TRUE(player.Play());
  ASSERT_TRUE(testsupport::RunLoopUntil([&] { return output->Holding(); }, 3000ms));
  ASSERT_TRUE(player.Pause());
  EXPECT_EQ(static_cast<std::int64_t>(output->Heard().size() / 16), player.Tell());
  ASSERT_TRUE(player.Play());
  ASSERT_TRUE(testsupport::RunLoopUntil([&] { return ends == 1; }, 3000ms));
  EXPECT_EQ(output->Heard(), Bytes(samples)) << "the two stretches join without a gap or a repeat";
}

TEST_F(ClipPlayerTest, SeekingWhileStoppedAndWhilePlayingPlaysFromThatMillisecond) {
  const std::string samples = Ramp(16 * 400);
  const fs::path played = dir.Path() / "played.wav";
  wave::ClipPlayerImpl player(std::make_shared<wave::FileWaveOutput>(played.string()), true);
  int ends = 0;
  player.SetEndHandler([&] { ++ends; });
  ASSERT_EQ(player.Load(Clip(samples, format)), wave::ClipPlayer::Loaded);
  ASSERT_TRUE(player.Seek(250));
  EXPECT_EQ(player.Tell(), 250);
  ASSERT_TRUE(player.Play());
  ASSERT_TRUE(testsupport::RunLoopUntil([&] { return ends == 1; }));
  // Each stream writes the file anew: it holds the last stretch.
  EXPECT_EQ(wave::SoundImpl(testsupport::WidePath(played)).Samples(), Bytes(samples.substr(16 * 250)));

  // From the end, Play starts at the beginning again; a seek while playing
  // goes on from there; beyond the end is the end.
  ASSERT_TRUE(player.Play());
  ASSERT_TRUE(player.Seek(380));
  EXPECT_EQ(player.GetState(), wave::ClipPlayer::Playing);
  ASSERT_TRUE(testsupport::RunLoopUntil([&] { return ends == 2; }));
  EXPECT_EQ(wave::SoundImpl(testsupport::WidePath(played)).Samples(), Bytes(samples.substr(16 * 380)));
  ASSERT_TRUE(player.Seek(100000));
  EXPECT_EQ(player.Tell(), 400);
  ASSERT_TRUE(player.Stop());
  EXPECT_EQ(player.Tell(), 0);
  EXPECT_FALSE(player.Pause()) << "not playing";
}

TEST_F(ClipPlayerTest, FilesThatDoNotPlayAreToldApartAndLeaveNothingLoaded) {
  wave::ClipPlayerImpl player(std::make_shared<HeardOutput>(), true);
  EXPECT_EQ(player.Load((dir.Path() / "missing.wav").wstring()), wave::ClipPlayer::NotReadable);
  const fs::path broken = dir.Path() / "broken.wav";
  WriteFile(broken, "RIFF\x04\0\0\0WAVE");
  EXPECT_EQ(player.Load(testsupport::WidePath(broken)), wave::ClipPlayer::NotReadable);
  // GSM 6.10 (tag 0x31): a wave file, but one no output plays.
  EXPECT_EQ(player.Load(Clip(std::string(65, '\0'), Format{0x31, 1, 8000, 0})), wave::ClipPlayer::UnsupportedFormat);
  EXPECT_EQ(player.Tell(), -1);
  EXPECT_EQ(player.Length(), -1);
  EXPECT_FALSE(player.Play());
  EXPECT_FALSE(player.Stop());
}

TEST_F(ClipPlayerTest, TheNullOutputTakenForWantOfASoundServerIsNotAvailable) {
  wave::SetDefaultWaveOutput(std::make_shared<wave::NullWaveOutput>(true));
  EXPECT_FALSE(wave::ClipPlayer::Create()->IsAvailable());
  // Named on purpose (tests, a machine without sound): it plays, silently.
  wave::SetDefaultWaveOutput(std::make_shared<wave::NullWaveOutput>());
  EXPECT_TRUE(wave::ClipPlayer::Create()->IsAvailable());
  wave::SetDefaultWaveOutput(nullptr);
}

}  // namespace
