#include "platform/linux/audio/clip_player_impl.h"

#include <algorithm>
#include <utility>

#include <boost/bind/bind.hpp>

#include "brisolutils/log.h"
#include "brisolutils/text_conversions.h"
#include "platform/linux/audio/audio_log.h"
#include "platform/linux/audio/null_wave_output.h"
#include "platform/linux/audio/wave_output_choice.h"
#include "platform/wave_exception.h"

namespace wave {

std::unique_ptr<ClipPlayer> ClipPlayer::Create() {
  std::shared_ptr<IWaveOutput> output = DefaultWaveOutput();
  const auto* null = dynamic_cast<const NullWaveOutput*>(output.get());
  return std::make_unique<ClipPlayerImpl>(std::move(output), !(null && null->IsFallback()));
}

ClipPlayerImpl::ClipPlayerImpl(std::shared_ptr<IWaveOutput> output, bool available)
    : output_(std::move(output)), available_(available) {}

ClipPlayerImpl::~ClipPlayerImpl() {
  CloseStream();
  switcher_.Close();
}

ClipPlayer::LoadResult ClipPlayerImpl::Load(const std::wstring& path) {
  CloseStream();
  sound_.reset();
  state_ = Stopped;
  position_ = 0;
  try {
    auto sound = std::make_shared<const SoundImpl>(path);
    if (!IsPlayable(sound->Format()) || sound->Format().avgBytesPerSec == 0) {
      BLOG_WARNING(log_channel::audio) << L"The clip " << path << L" is in a format no output plays (tag "
                                       << sound->Format().formatTag << L")";
      return UnsupportedFormat;
    }
    sound_ = std::move(sound);
  } catch (const WaveException& e) {
    BLOG_WARNING(log_channel::audio) << L"The clip " << path << L" does not load: " << brisol::Utf8ToWide(e.what());
    return NotReadable;
  }
  return Loaded;
}

std::size_t ClipPlayerImpl::ByteOfMs(std::int64_t ms) const {
  if (!sound_) return 0;
  const WaveFormat& format = sound_->Format();
  const std::int64_t bytes = std::max<std::int64_t>(0, ms) * format.avgBytesPerSec / 1000;
  const std::size_t aligned = static_cast<std::size_t>(bytes) - static_cast<std::size_t>(bytes) % format.blockAlign;
  return std::min(aligned, sound_->Samples().size());
}

std::int64_t ClipPlayerImpl::MsOfByte(std::size_t byte) const {
  if (!sound_) return -1;
  return static_cast<std::int64_t>(byte) * 1000 / sound_->Format().avgBytesPerSec;
}

std::size_t ClipPlayerImpl::CurrentByte() const {
  if (state_ != Playing || !stream_) return position_;
  const WaveFormat& format = sound_->Format();
  std::int64_t frames = stream_->PlayedFrames();
  if (frames < 0) {
    const auto elapsed =
        std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - streamStart_);
    frames = elapsed.count() * static_cast<std::int64_t>(format.samplesPerSec) / 1000000;
  }
  const std::size_t byte = startByte_ + static_cast<std::size_t>(frames) * format.blockAlign;
  return std::min(byte, sound_->Samples().size());
}

void ClipPlayerImpl::CloseStream() {
  if (!stream_) return;
  ++generation_;
  stream_->Reset();
  stream_.reset();
}

bool ClipPlayerImpl::PlayFrom(std::size_t byte) {
  CloseStream();
  const std::vector<uint8_t>& samples = sound_->Samples();
  position_ = std::min(byte, samples.size());
  const unsigned generation = ++generation_;
  auto done = [this, generation] { switcher_.Post(boost::bind(&ClipPlayerImpl::OnEnd, this, generation)); };
  int result = output_->Query(-1, sound_->Format());
  if (result == kWaveOk) result = output_->Open(-1, sound_->Format(), done, stream_);
  if (result == kWaveOk) result = stream_->Write(samples.data() + position_, samples.size() - position_, false);
  if (result != kWaveOk) {
    BLOG_WARNING(log_channel::audio) << L"The output refused the clip (" << result << L")";
    stream_.reset();
    state_ = Stopped;
    return false;
  }
  startByte_ = position_;
  streamStart_ = std::chrono::steady_clock::now();
  state_ = Playing;
  return true;
}

bool ClipPlayerImpl::Play() {
  if (!sound_) return false;
  if (state_ == Playing) return true;
  // From the end a sound plays again from its start.
  return PlayFrom(position_ >= sound_->Samples().size() ? 0 : position_);
}

bool ClipPlayerImpl::Pause() {
  if (state_ != Playing) return false;
  // The output plays on until its stream stands still: a frame it takes
  // after the place was read would be heard twice once the clip goes on.
  // Read once more when it stands still (an output that cannot tell then
  // reports less, never more, so the larger place is the one heard).
  const std::size_t before = CurrentByte();
  stream_->Reset();
  position_ = std::max(before, CurrentByte());
  CloseStream();
  state_ = Paused;
  return true;
}

bool ClipPlayerImpl::Stop() {
  if (!sound_) return false;
  CloseStream();
  position_ = 0;
  state_ = Stopped;
  return true;
}

bool ClipPlayerImpl::Seek(std::int64_t ms) {
  if (!sound_) return false;
  const std::size_t byte = ByteOfMs(ms);
  if (state_ == Playing) return PlayFrom(byte);
  position_ = byte;
  return true;
}

std::int64_t ClipPlayerImpl::Tell() const { return sound_ ? MsOfByte(CurrentByte()) : -1; }

std::int64_t ClipPlayerImpl::Length() const { return sound_ ? MsOfByte(sound_->Samples().size()) : -1; }

void ClipPlayerImpl::OnEnd(unsigned generation) {
  if (generation != generation_ || !sound_) return;
  stream_.reset();
  position_ = sound_->Samples().size();
  state_ = Stopped;
  if (endHandler_) endHandler_();
}

}  // namespace wave
