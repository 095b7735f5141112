#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <boost/shared_ptr.hpp>

#include "brisolutils/signal.h"
#include "engine/commhistory/history_item.h"

namespace mdl {
class ICommHistoryManager;
class ILocalCallManager;
class IOneShotTimer;
class ITimerSource;
class IVcardCache;
}  // namespace mdl

namespace gui {

// What the media player drives: one loaded sound file at a time.
// Positions are milliseconds from the start.
class IMediaControl {
 public:
  enum State { Stopped = 0, Paused = 1, Playing = 2 };
  enum LoadResult { Loaded = 0, NotReadable = 1, UnsupportedFormat = 2 };

  virtual ~IMediaControl() = default;
  // Whether what plays is heard (a sound server answers, or an output was
  // chosen on purpose).
  virtual bool IsAvailable() const = 0;
  virtual LoadResult Load(const std::wstring& path) = 0;
  virtual bool Play() = 0;
  virtual bool Pause() = 0;
  virtual bool Stop() = 0;
  virtual bool Seek(std::int64_t ms) = 0;
  virtual std::int64_t Tell() const = 0;
  virtual std::int64_t Length() const = 0;
  virtual State GetState() const = 0;
  // Called (on the GUI thread) when a sound has played to its end.
  virtual void SetEndHandler(std::function<void()> handler) = 0;
};

// The program's media control: the platform's clip player on the default
// output.
std::unique_ptr<IMediaControl> CreateClipMediaControl();

// The one player of a history panel, shared by its list and rows: plays the
// audio of one voicemail or recording entry at a time. Every operation
// names the entry it means; only the entry loaded last (the current one) is
// acted on, other entries get neutral answers. Entries are the same entry
// when their item ids are equal (the history hands out new records for the
// same entry after a refresh). GUI thread.
class IMediaPlayer {
 public:
  using Item = mdl::commhist::HistoryItemPtr;
  using StateSignal = Signal<void(const Item&)>;
  // Why the last Play of an entry whose file is in the cache failed.
  enum PlayFailure { NoFailure = 0, FileNotReadable = 1, FormatNotPlayable = 2 };

  virtual ~IMediaPlayer() = default;
  virtual bool IsAvailable() = 0;
  // Loads and plays, or resumes, the entry; false when it is no voicemail
  // or recording, its file is not in the cache, or the file does not load.
  virtual bool Play(const Item& item) = 0;
  virtual bool Pause(const Item& item) = 0;
  virtual void Stop(const Item& item) = 0;
  virtual void Seek(const Item& item, int seconds) = 0;
  // Milliseconds; -1 for an entry that is not current.
  virtual std::int64_t GetPosition(const Item& item) = 0;
  // Milliseconds; 0 for an entry that is not current.
  virtual std::int64_t GetLength(const Item& item) = 0;
  // 0 stopped (or not current), 1 paused, 2 playing.
  virtual int GetState(const Item& item) = 0;
  virtual Item GetCurrentItem() = 0;
  virtual PlayFailure GetLastFailure() = 0;
  // Raised with the entry whose playback changed, and about once a second
  // while an entry plays.
  virtual StateSignal::Connection ConnectStateChanged(const StateSignal::Slot& slot) = 0;
};

// The media player over a media control. Playback starts 350 ms after a
// load; while an entry plays, the rows hear of it every second (a paused
// or finished entry makes no more ticks until it plays again). A new call
// pauses the entry; an entry that leaves the history stops.
class MediaPlayer : public IMediaPlayer {
 public:
  static constexpr unsigned kStartDelayMs = 350;
  static constexpr unsigned kProgressMs = 1000;

  // `history`, `calls` may be null (nothing stops or pauses the player then).
  MediaPlayer(std::unique_ptr<IMediaControl> control, mdl::IVcardCache* cache, mdl::ICommHistoryManager* history,
              mdl::ILocalCallManager* calls, mdl::ITimerSource& timers);
  ~MediaPlayer() override;

  bool IsAvailable() override;
  bool Play(const Item& item) override;
  bool Pause(const Item& item) override;
  void Stop(const Item& item) override;
  void Seek(const Item& item, int seconds) override;
  std::int64_t GetPosition(const Item& item) override;
  std::int64_t GetLength(const Item& item) override;
  int GetState(const Item& item) override;
  Item GetCurrentItem() override { return current_; }
  PlayFailure GetLastFailure() override { return failure_; }
  StateSignal::Connection ConnectStateChanged(const StateSignal::Slot& slot) override;

  void OnCallCreated();
  void OnHistoryItemsRemoved(const mdl::commhist::HistoryItems& removed);

 private:
  bool IsCurrent(const Item& item) const;
  void OnStartTimer();
  void OnProgressTimer();
  void StartProgress();
  void OnEnd();

  std::unique_ptr<IMediaControl> control_;
  mdl::IVcardCache* cache_;
  mdl::ICommHistoryManager* history_;
  mdl::ITimerSource& timers_;
  Item current_;
  PlayFailure failure_ = NoFailure;
  StateSignal stateChanged_;
  std::unique_ptr<mdl::IOneShotTimer> startTimer_;
  std::unique_ptr<mdl::IOneShotTimer> progressTimer_;
  std::vector<boost::shared_ptr<boost::signals2::scoped_connection>> connections_;
};

}  // namespace gui
