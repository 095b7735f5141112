#include "platform/linux/audio/wave_player_impl.h"

#include <utility>

#include <boost/bind/bind.hpp>

#include "platform/linux/audio/wave_output_choice.h"
#include "platform/linux/audio/wave_playback.h"

namespace wave {

std::unique_ptr<WavePlayer> WavePlayer::Create(const std::wstring& path, int device, bool loop) {
  return WavePlayerImpl::Create(path, device, loop, DefaultWaveOutput());
}

std::unique_ptr<WavePlayerImpl> WavePlayerImpl::Create(const std::wstring& path, int device, bool loop,
                                                       std::shared_ptr<IWaveOutput> output) {
  return std::make_unique<WavePlayerImpl>(std::make_shared<const SoundImpl>(path), device, loop, std::move(output));
}

WavePlayerImpl::WavePlayerImpl(std::shared_ptr<const SoundImpl> sound, int device, bool loop,
                               std::shared_ptr<IWaveOutput> output)
    : output_(std::move(output)) {
  auto done = [this] { switcher_.Post(boost::bind(&WavePlayerImpl::OnDone, this)); };
  const WaveFormat format = sound->Format();
  playback_.reset(new WavePlayback{std::move(sound), WaveOutDevice(*output_, device, format, done)});
  playback_->device.Write(playback_->sound->Samples(), loop);
}

WavePlayerImpl::~WavePlayerImpl() {
  if (!finished_ && playback_) {
    try {
      playback_->device.Reset();
    } catch (const WaveException&) {
      // Stopping is all that is left to do, and closing the device below stops it too.
    }
  }
  playback_.reset();
  switcher_.Close();
}

void WavePlayerImpl::OnDone() {
  finished_ = true;
  playback_.reset();
}

}  // namespace wave
