/*
 * Plays one history entry at a time through a media control and tells listeners when its playback
 * changes. Play loads the cached file and arms a short start timer; a chain of one-shot timers
 * then raises the state signal while the sound runs. The entry in current_ is the shared state:
 * the other operations compare item ids with it before touching the control. New calls, removed
 * entries and the end of the sound arrive as callbacks and act on that same entry. The bottom
 * layer creates the platform's player on demand.
 */
#include "history/media_player.h"

#include <boost/bind/bind.hpp>

#include "brisolutils/log.h"
#include "brisolutils/log_channels.h"
#include "brisolutils/timer_source.h"
#include "engine/call/ilocal_call_manager.h"
#include "engine/commhistory/icomm_history_manager.h"
#include "engine/vcardcache/ivcard_cache.h"
#include "platform/clip_player.h"

namespace gui {

namespace {

// The platform's clip player as the media player's control, made when it
// is first needed: a main window has two history panels, and neither
// should reach for the sound server before the user plays something.
class ClipMediaControl : public IMediaControl {
 public:
  bool IsAvailable() const override { return Player().IsAvailable(); }
  LoadResult Load(const std::wstring& path) override {
    switch (Player().Load(path)) {
      case wave::ClipPlayer::Loaded:
        return Loaded;
      case wave::ClipPlayer::UnsupportedFormat:
        return UnsupportedFormat;
      default:
        return NotReadable;
    }
  }
  bool Play() override { return Player().Play(); }
  // Pausing, stopping and the queries below do not create a player: with none made yet there is
  // nothing to act on, and they answer false, 0 or Stopped.
  bool Pause() override { return player_ && player_->Pause(); }
  bool Stop() override { return player_ && player_->Stop(); }
  bool Seek(std::int64_t ms) override { return Player().Seek(ms); }
  std::int64_t Tell() const override { return player_ ? player_->Tell() : 0; }
  std::int64_t Length() const override { return player_ ? player_->Length() : 0; }
  // The cast relies on the platform player's state numbers agreeing with IMediaControl::State; a
  // change to either enum must keep them in step.
  State GetState() const override { return player_ ? static_cast<State>(player_->GetState()) : Stopped; }
  void SetEndHandler(std::function<void()> handler) override {
    // Kept as well as passed on, because the handler is usually set before a player exists;
    // Player() hands it over on creation.
    end_ = std::move(handler);
    if (player_) player_->SetEndHandler(end_);
  }

 private:
  wave::ClipPlayer& Player() const {
    if (!player_) {
      player_ = wave::ClipPlayer::Create();
      player_->SetEndHandler(end_);
    }
    return *player_;
  }

  // Mutable because const queries such as IsAvailable may be the first to need the player.
  mutable std::unique_ptr<wave::ClipPlayer> player_;
  std::function<void()> end_;
};

}  // namespace

std::unique_ptr<IMediaControl> CreateClipMediaControl() { return std::make_unique<ClipMediaControl>(); }

MediaPlayer::MediaPlayer(std::unique_ptr<IMediaControl> control, mdl::IVcardCache* cache,
                         mdl::ICommHistoryManager* history, mdl::ILocalCallManager* calls, mdl::ITimerSource& timers)
    : control_(std::move(control)), cache_(cache), history_(history), timers_(timers) {
  control_->SetEndHandler([this] { OnEnd(); });
  if (history_) {
    connections_.push_back(history_->ConnectOnHistoryItemsUpdated(
        [this](const mdl::commhist::HistoryItems&, const mdl::commhist::HistoryItems& removed,
               const mdl::commhist::HistoryItems&) { OnHistoryItemsRemoved(removed); }));
  }
  if (calls) {
    connections_.push_back(calls->ConnectOnChannelAdded([this](const auto&) { OnCallCreated(); }));
  }
}

// The slots, timers and end handler capture this, so they are cut off before the members they use
// go away.
MediaPlayer::~MediaPlayer() {
  connections_.clear();
  progressTimer_.reset();
  startTimer_.reset();
  control_->SetEndHandler(nullptr);
}

bool MediaPlayer::IsCurrent(const Item& item) const {
  return item && current_ && item->itemId == current_->itemId;
}

bool MediaPlayer::IsAvailable() { return control_->IsAvailable(); }

bool MediaPlayer::Play(const Item& item) {
  if (!item || (item->itemType != mdl::commhist::VOICEMAIL && item->itemType != mdl::commhist::RECORDING)) {
    return false;
  }
  if (!cache_ || !cache_->HasVoicemail(item->itemId)) return false;
  if (IsCurrent(item)) {
    // An entry played to its end stays current, with its position at its length; without the
    // rewind, playing it again would have nothing left to play.
    if (control_->Tell() == control_->Length()) control_->Seek(0);
    control_->Play();
    // A resume ticks again (a pause stopped the ticks).
    if (!progressTimer_) StartProgress();
    return true;
  }
  if (current_) {
    control_->Stop();
    // Raised while the old entry is still current, so its listeners can ask for its state before
    // the new file takes over the control.
    stateChanged_(current_);
  }
  // A Linux file name may hold a backslash: the path is used as it is.
  const IMediaControl::LoadResult loaded = control_->Load(cache_->GetVoicemailPath(item->itemId));
  if (loaded != IMediaControl::Loaded) {
    BLOG_DEBUG(brisol::log_channel::eventhandler) << L"The media of entry " << item->itemId << L" does not load";
    // Set for load failures only; the refusals further up return without touching it, so it keeps
    // the value of an earlier Play.
    failure_ = loaded == IMediaControl::UnsupportedFormat ? FormatNotPlayable : FileNotReadable;
    current_.reset();
    return false;
  }
  failure_ = NoFailure;
  current_ = item;
  startTimer_ = timers_.StartOneShot(kStartDelayMs, [this] { OnStartTimer(); });
  StartProgress();
  return true;
}

void MediaPlayer::StartProgress() {
  progressTimer_ = timers_.StartOneShot(kProgressMs, [this] { OnProgressTimer(); });
}

void MediaPlayer::OnStartTimer() {
  // A timer may be destroyed from its own function.
  startTimer_.reset();
  control_->Play();
  if (current_) {
    BLOG_INFO(brisol::log_channel::userinteraction) << L"Playing the media of entry " << current_->itemId;
    stateChanged_(current_);
  } else {
    progressTimer_.reset();
  }
}

void MediaPlayer::OnProgressTimer() {
  // Cleared first because a null progressTimer_ means that no tick is pending, which Play checks
  // on resuming.
  progressTimer_.reset();
  if (!current_) return;
  // Ticks go on while the entry plays (or is about to start); paused or
  // finished, the rows have nothing to follow until it plays again.
  if (control_->GetState() == IMediaControl::Playing || startTimer_) StartProgress();
  stateChanged_(current_);
}

bool MediaPlayer::Pause(const Item& item) {
  if (!IsCurrent(item)) return false;
  const bool paused = control_->Pause();
  // Without this, a pause during the start delay would be undone when the timer fires and starts
  // the sound.
  startTimer_.reset();
  stateChanged_(current_);
  return paused;
}

void MediaPlayer::Stop(const Item& item) {
  if (!IsCurrent(item)) return;
  control_->Stop();
  startTimer_.reset();
  progressTimer_.reset();
  // The copy keeps the entry alive for the listeners even if one of them changes current_;
  // current_ is cleared afterwards, so during the signal the entry still counts as current.
  const Item stopped = current_;
  stateChanged_(stopped);
  current_.reset();
}

void MediaPlayer::Seek(const Item& item, int seconds) {
  // Widened before multiplying, since from 2147484 seconds on the product no longer fits a 32-bit
  // int.
  if (IsCurrent(item)) control_->Seek(static_cast<std::int64_t>(seconds) * 1000);
}

std::int64_t MediaPlayer::GetPosition(const Item& item) { return IsCurrent(item) ? control_->Tell() : -1; }

std::int64_t MediaPlayer::GetLength(const Item& item) { return IsCurrent(item) ? control_->Length() : 0; }

int MediaPlayer::GetState(const Item& item) {
  if (!IsCurrent(item)) return 0;
  switch (control_->GetState()) {
    case IMediaControl::Paused:
      return 1;
    case IMediaControl::Playing:
      return 2;
    default:
      return 0;
  }
}

MediaPlayer::StateSignal::Connection MediaPlayer::ConnectStateChanged(const StateSignal::Slot& slot) {
  return stateChanged_.Connect(slot);
}

void MediaPlayer::OnCallCreated() {
  BLOG_DEBUG(brisol::log_channel::eventhandler) << L"Handle Call Created";
  // Pausing rather than stopping keeps the entry current, so it can be resumed at its position
  // after the call. A start still pending is cancelled too.
  if (current_) Pause(current_);
}

void MediaPlayer::OnHistoryItemsRemoved(const mdl::commhist::HistoryItems& removed) {
  BLOG_DEBUG(brisol::log_channel::eventhandler) << L"Handle History Items Removed: " << removed.size();
  if (!current_) return;
  for (const Item& item : removed) {
    if (!IsCurrent(item)) continue;
    // Replaced, not removed, while the history still holds the id.
    if (history_ && history_->GetHistoryItem(current_->itemId)) return;
    Stop(item);
    return;
  }
}

void MediaPlayer::OnEnd() {
  BLOG_DEBUG(brisol::log_channel::eventhandler) << L"Handle Media End";
  // current_ stays set, so the next Play of this entry takes the resume path and rewinds instead
  // of loading the file again.
  progressTimer_.reset();
  if (current_) stateChanged_(current_);
}

}  // namespace gui
