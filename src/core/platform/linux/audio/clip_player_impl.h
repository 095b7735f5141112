#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "brisolutils/thread_switcher.h"
#include "platform/clip_player.h"
#include "platform/linux/audio/iwave_output.h"
#include "platform/linux/audio/sound_impl.h"

namespace wave {

// The clip player over an output: the sound in memory, one output stream per
// stretch of playing (a pause closes it, playing on opens the next at the
// byte reached). The position comes from the stream's played frames; an
// output that cannot tell them falls back on the clock since the stream's
// start.
class ClipPlayerImpl : public ClipPlayer {
 public:
  // `available`: whether sounds on the output are heard (see IsAvailable).
  ClipPlayerImpl(std::shared_ptr<IWaveOutput> output, bool available);
  ~ClipPlayerImpl() override;

  bool IsAvailable() const override { return available_; }
  LoadResult Load(const std::wstring& path) override;
  bool Play() override;
  bool Pause() override;
  bool Stop() override;
  bool Seek(std::int64_t ms) override;
  std::int64_t Tell() const override;
  std::int64_t Length() const override;
  State GetState() const override { return state_; }
  void SetEndHandler(std::function<void()> handler) override { endHandler_ = std::move(handler); }

 private:
  // Opens a stream and plays from `byte`; false, stopped there, when the
  // output refused.
  bool PlayFrom(std::size_t byte);
  void CloseStream();
  std::size_t CurrentByte() const;
  std::size_t ByteOfMs(std::int64_t ms) const;
  std::int64_t MsOfByte(std::size_t byte) const;
  void OnEnd(unsigned generation);

  const std::shared_ptr<IWaveOutput> output_;
  const bool available_;
  std::shared_ptr<const SoundImpl> sound_;
  std::unique_ptr<IWaveStream> stream_;
  State state_ = Stopped;
  // Where the open stream started, and the place kept while no stream plays.
  std::size_t startByte_ = 0;
  std::size_t position_ = 0;
  std::chrono::steady_clock::time_point streamStart_;
  // Ends posted by a stream that was closed since are not this sound's end.
  unsigned generation_ = 0;
  std::function<void()> endHandler_;
  // Last: closed first, so no end arrives after the rest is gone.
  ThreadSwitcher switcher_;
};

}  // namespace wave
