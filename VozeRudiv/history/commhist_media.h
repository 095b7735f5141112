#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include <boost/signals2/signal.hpp>
#include <wx/bitmap.h>
#include <wx/panel.h>

#include "engine/commhistory/history_item.h"
#include "ui/controls/bitmap_button_ex.h"

class wxSlider;
class wxScrollEvent;
class wxStaticBitmap;
class wxStaticText;

namespace mdl {
class IOneShotTimer;
class ITimerSource;
}  // namespace mdl

namespace gui {

class CommHistoryListWindow;
struct CommHistoryRow;

// The small button of a voicemail, fax or recording row: the entry's kind
// while idle, pause while it plays, play while paused.
class MediaPlayButton : public wxBitmapButtonEx {
 public:
  enum State { Empty = 0, Idle = 1, Playing = 2, Paused = 3 };

  explicit MediaPlayButton(wxWindow* parent);
  // The entry whose kind the idle look shows (the pooled row's new entry);
  // the button goes to Idle.
  void SetHistoryItem(const mdl::commhist::HistoryItemPtr& item);
  mdl::commhist::HistoryItemPtr GetHistoryItem() const { return item_; }
  void SetState(int state);
  int GetState() const { return state_; }

 private:
  void Apply();

  mdl::commhist::HistoryItemPtr item_;
  int state_ = Empty;
};

// The large play and pause button of the media strip, with a busy
// animation (12 frames, 41 ms each) while the entry's file downloads.
class PlayButton : public wxBitmapButtonEx {
 public:
  static constexpr unsigned kFrameMs = 41;

  PlayButton(wxWindow* parent, mdl::ITimerSource& timers);
  ~PlayButton() override;
  void SetPlaying(bool playing);
  void StartThrobber();
  void StopThrobber();
  bool IsThrobbing() const { return animation_ != nullptr; }
  int GetFrame() const { return frame_; }

 private:
  void AnimateThrobber(int frame);

  mdl::ITimerSource& timers_;
  std::unique_ptr<mdl::IOneShotTimer> animation_;
  int frame_ = 0;
  int playing_ = -1;
};

// The player strip inside an expanded voicemail or recording row: play and
// pause, the time heard, a position slider and the length, on a painted
// background. It drives the list's one media player for its entry and
// shows the player's state; before playing it has the entry's file fetched
// into the cache (the list hears the download's end and tells the row).
class MediaPlayerPanel : public wxPanel {
 public:
  MediaPlayerPanel(wxWindow* parent, CommHistoryListWindow& list);

  // The row it plays (the pooled row's new entry).
  void SetRow(CommHistoryRow* row);
  // A click of the play button, or of the row's small media button.
  void OnButtonClicked();
  // The player's state of the entry: button, times and slider.
  void UpdateState();
  // The entry's download ended: the throbber stops.
  void OnDownloadEnded();

  boost::signals2::connection ConnectClicked(const std::function<void()>& slot) { return clicked_.connect(slot); }
  boost::signals2::connection ConnectPositionChanged(const std::function<void(long)>& slot) {
    return positionChanged_.connect(slot);
  }

  PlayButton* GetPlayButton() const { return play_; }
  wxSlider* GetSlider() const { return slider_; }
  wxStaticText* GetElapsedText() const { return elapsed_; }
  wxStaticText* GetTotalText() const { return total_; }
  bool IsDragging() const { return dragging_; }

  // What the slider's thumb at `value` (0 to 100) means in whole seconds of
  // a sound of `lengthMs`.
  static int SecondsAt(std::int64_t lengthMs, int value);

 private:
  void StartDownload();
  // The word for the entry's kind ("voicemail", "recording") and its party.
  std::wstring KindWord() const;
  std::wstring PartyText() const;
  void OnSliderThumbTrack(wxScrollEvent& event);
  void OnSliderThumbRelease(wxScrollEvent& event);
  void OnPaint(wxPaintEvent& event);
  void OnSize(wxSizeEvent& event);

  CommHistoryListWindow& list_;
  CommHistoryRow* row_ = nullptr;
  wxSlider* slider_;
  bool dragging_ = false;
  PlayButton* play_;
  wxStaticText* elapsed_;
  wxStaticText* total_;
  wxBitmap left_;
  wxBitmap centre_;
  wxBitmap right_;
  boost::signals2::signal<void()> clicked_;
  boost::signals2::signal<void(long)> positionChanged_;
};

// The area inside an expanded fax row: a small busy animation, centred,
// while the fax downloads; empty otherwise.
class FaxPanel : public wxPanel {
 public:
  FaxPanel(wxWindow* parent, mdl::ITimerSource& timers);
  ~FaxPanel() override;
  void StartThrobber();
  void StopThrobber();
  bool IsThrobbing() const { return animation_ != nullptr; }
  int GetFrame() const { return frame_; }
  wxStaticBitmap* GetThrobber() const { return throbber_; }

 private:
  void AnimateThrobber(int frame);

  mdl::ITimerSource& timers_;
  std::unique_ptr<mdl::IOneShotTimer> animation_;
  wxStaticBitmap* throbber_;
  int frame_ = 0;
};

}  // namespace gui
