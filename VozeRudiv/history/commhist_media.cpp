/*
 * Holds the playback controls of the history rows: a small media button, a player strip with play
 * button, times and slider, and a fax panel with a busy animation. MediaPlayerPanel borrows one
 * row at a time through SetRow and asks the shared player for state, length and position whenever
 * UpdateState runs. A click either starts a download, which the throbber shows until
 * OnDownloadEnded or another SetRow, or plays or pauses the entry. Both throbbers are chains of
 * one-shot timers, in which each callback shows a frame and starts the next timer.
 */
#include "history/commhist_media.h"

#include <algorithm>

#include <wx/dcclient.h>
#include <wx/sizer.h>
#include <wx/slider.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>
#include <wx/translation.h>

#include "brisolutils/log.h"
#include "brisolutils/log_channels.h"
#include "brisolutils/timer_source.h"
#include "engine/commhistory/icomm_history_manager.h"
#include "engine/vcardcache/ivcard_cache.h"
#include "history/comm_history_list_window.h"
#include "history/comm_history_row.h"
#include "history/history_support.h"
#include "history/history_texts.h"
#include "history/media_player.h"
#include "ui/controls/control_look.h"
#include "ui/controls/message_dialog.h"

namespace gui {

using history::Picture;
using history::TimersOf;

namespace {

const wxColour kStripBackground(248, 248, 248);

void SetLooks(wxBitmapButtonEx& button, const std::wstring& normal, const std::wstring& hover,
              const std::wstring& pressed, const std::wstring& focused) {
  button.SetBitmap(Picture(normal));
  button.SetBitmapCurrent(Picture(hover));
  button.SetBitmapPressed(Picture(pressed));
  button.SetBitmapFocus(Picture(focused));
}

}  // namespace

// --- MediaPlayButton -------------------------------------------------------

MediaPlayButton::MediaPlayButton(wxWindow* parent)
    : wxBitmapButtonEx(parent, wxID_ANY, Picture(L"empty_stat.png"), wxDefaultPosition, wxDefaultSize, wxBORDER_NONE,
                       wxDefaultValidator, "button") {}

// Going through Empty makes SetState see a change even when the button was Idle before, so the
// pictures and tooltip are chosen anew for the new entry's type.
void MediaPlayButton::SetHistoryItem(const mdl::commhist::HistoryItemPtr& item) {
  item_ = item;
  state_ = Empty;
  SetState(Idle);
}

void MediaPlayButton::SetState(int state) {
  if (state == state_) return;
  state_ = state;
  Apply();
}

// Empty is the one state that disables the button, so each other branch enables it again. Idle
// lands in the default branch, where the pictures depend on the entry's type.
void MediaPlayButton::Apply() {
  const bool fax = item_ && item_->itemType == mdl::commhist::FAX;
  switch (state_) {
    case Empty:
      SetBitmap(Picture(L"empty_stat.png"));
      SetBitmapDisabled(Picture(L"empty_stat.png"));
      Disable();
      break;
    case Playing:
      Enable();
      SetLooks(*this, L"pause_small_n.png", L"pause_small_o.png", L"pause_small_p.png", L"pause_small_f.png");
      break;
    case Paused:
      Enable();
      SetLooks(*this, L"play_small_n.png", L"play_small_o.png", L"play_small_p.png", L"play_small_f.png");
      break;
    default:
      Enable();
      if (fax) {
        SetLooks(*this, L"fax_small_n.png", L"fax_small_o.png", L"fax_small_p.png", L"fax_small_f.png");
      } else {
        const bool recording = item_ && item_->itemType == mdl::commhist::RECORDING;
        // Only the resting picture tells a recording from a voicemail; hover, press and focus show
        // the play symbol for both.
        SetLooks(*this, recording ? L"recording_small_n.png" : L"voicemail_small_n.png", L"play_small_o.png",
                 L"play_small_p.png", L"play_small_f.png");
      }
      break;
  }
  if (fax) {
    SetToolTip(_("Open Fax"));
  } else {
    SetToolTip(state_ == Playing ? _("Pause") : _("Play"));
  }
}

// --- PlayButton ------------------------------------------------------------

PlayButton::PlayButton(wxWindow* parent, mdl::ITimerSource& timers)
    : wxBitmapButtonEx(parent, wxID_ANY, Picture(L"play_n.png"), wxDefaultPosition, wxDefaultSize, wxBORDER_NONE,
                       wxDefaultValidator, "button"),
      timers_(timers) {
  SetPlaying(false);
}

PlayButton::~PlayButton() { animation_.reset(); }

// While animation_ is set the throbber owns the pictures and the call is ignored, so a state
// update during a download does not disturb it. playing_ is an int because -1 stands for neither
// look: it equals neither 0 nor 1, so the next call that gets past the throbber check reloads the
// pictures.
void PlayButton::SetPlaying(bool playing) {
  if (animation_) return;
  if (playing_ == static_cast<int>(playing)) return;
  playing_ = playing;
  if (playing) {
    SetLooks(*this, L"pause_n.png", L"pause_o.png", L"pause_p.png", L"pause_f.png");
    SetToolTip(_("Pause"));
  } else {
    SetLooks(*this, L"play_n.png", L"play_o.png", L"play_p.png", L"play_f.png");
    SetToolTip(_("Click to start playing"));
  }
}

void PlayButton::StartThrobber() {
  SetLooks(*this, L"throbber_1.png", L"throbber_1.png", L"throbber_1.png", L"throbber_1.png");
  SetToolTip(wxString());
  frame_ = 1;
  playing_ = -1;
  // Frame 1 is already on show, so the first tick is given 1 and moves on to frame 2.
  animation_ = timers_.StartOneShot(kFrameMs, [this] { AnimateThrobber(1); });
}

void PlayButton::AnimateThrobber(int frame) {
  // Frames run from 1 to 12: after 11 comes 12, and after 12 the sum 13 is over the limit and the
  // cycle restarts at 1.
  const int next = frame + 1 > 12 ? 1 : frame + 1;
  const std::wstring name = L"throbber_" + std::to_wstring(next) + L".png";
  SetLooks(*this, name, name, name, name);
  SetToolTip(wxString());
  frame_ = next;
  // The running timer goes once this returns: a new one takes its place.
  animation_ = timers_.StartOneShot(kFrameMs, [this, next] { AnimateThrobber(next); });
}

void PlayButton::StopThrobber() {
  if (!animation_) return;
  // The order matters: SetPlaying returns early while animation_ is set or when playing_ already
  // matches, so both are cleared first. The button ends with the play look, and a caller whose
  // entry is playing has to run UpdateState afterwards, as SetRow does.
  animation_.reset();
  playing_ = -1;
  SetPlaying(false);
}

// --- MediaPlayerPanel ------------------------------------------------------

MediaPlayerPanel::MediaPlayerPanel(wxWindow* parent, CommHistoryListWindow& list)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxBORDER_NONE, "panel"),
      list_(list) {
  left_ = Picture(L"playerbackground_left.png");
  centre_ = Picture(L"playerbackground_center.png");
  right_ = Picture(L"playerbackground_right.png");
  // OnPaint fills the whole client area itself, so the system is told not to erase the background
  // first, which would flicker.
  SetBackgroundStyle(wxBG_STYLE_PAINT);
  auto* main = new wxBoxSizer(wxVERTICAL);
  auto* strip = new wxBoxSizer(wxHORIZONTAL);
  auto* sliderSizer = new wxBoxSizer(wxVERTICAL);
  play_ = new PlayButton(this, TimersOf(list_.Services()));
  elapsed_ = new wxStaticText(this, wxID_ANY, _("0:00"), wxDefaultPosition, wxDefaultSize, 0, "staticText");
  // The slider counts percent of the length, 0 to 100, whatever the entry's duration; SecondsAt
  // turns a value back into time.
  slider_ = new wxSlider(this, wxID_ANY, 0, 0, 100, wxDefaultPosition, wxDefaultSize, wxSL_HORIZONTAL, wxDefaultValidator,
                         "slider");
  total_ = new wxStaticText(this, wxID_ANY, _("0:00"), wxDefaultPosition, wxDefaultSize, 0, "staticText");
  for (wxWindow* w : std::initializer_list<wxWindow*>{play_, elapsed_, slider_, total_}) {
    w->SetBackgroundColour(kStripBackground);
  }
  strip->Add(play_, 0, wxALL, 10);
  strip->Add(elapsed_, 0, wxALIGN_CENTER_VERTICAL, 0);
  strip->AddSpacer(5);
  sliderSizer->Add(slider_, 0, wxEXPAND | wxTOP, 7);
  strip->Add(sliderSizer, 1, wxEXPAND | wxTOP | wxBOTTOM, 10);
  strip->AddSpacer(5);
  strip->Add(total_, 0, wxALIGN_CENTER_VERTICAL, 0);
  strip->AddSpacer(10);
  main->Add(strip, 0, wxEXPAND, 0);
  main->GetItem(strip)->SetMinSize(wxSize(-1, 52));
  SetSizer(main);
  play_->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnButtonClicked(); });
  slider_->Bind(wxEVT_SCROLL_THUMBTRACK, &MediaPlayerPanel::OnSliderThumbTrack, this);
  slider_->Bind(wxEVT_SCROLL_THUMBRELEASE, &MediaPlayerPanel::OnSliderThumbRelease, this);
  Bind(wxEVT_PAINT, &MediaPlayerPanel::OnPaint, this);
  Bind(wxEVT_SIZE, &MediaPlayerPanel::OnSize, this);
}

// Binds the panel to a row it does not own; null detaches it, and the handlers then do nothing. A
// drag begun on the previous row is forgotten, or UpdateState would leave the times and slider of
// the new one untouched. The throbber follows the manager's download state, so a row that comes
// back into view mid-download shows it again.
void MediaPlayerPanel::SetRow(CommHistoryRow* row) {
  row_ = row;
  dragging_ = false;
  if (!row_) {
    play_->StopThrobber();
    return;
  }
  mdl::ICommHistoryManager* history = list_.Services().history;
  if (history && history->IsDownloading(row_->item->itemId)) {
    if (!play_->IsThrobbing()) play_->StartThrobber();
  } else {
    play_->StopThrobber();
  }
  UpdateState();
}

int MediaPlayerPanel::SecondsAt(std::int64_t lengthMs, int value) {
  // Whole seconds are taken first, then the percentage, both rounding down: 95500 ms at slider
  // value 50 gives 95 * 50 / 100 = 47 seconds. The product is computed in 64 bits.
  return static_cast<int>((lengthMs / 1000) * value / 100);
}

std::wstring MediaPlayerPanel::KindWord() const {
  return (row_ && row_->item->itemType == mdl::commhist::RECORDING ? _("recording") : _("voicemail")).ToStdWstring();
}

std::wstring MediaPlayerPanel::PartyText() const {
  if (!row_) return std::wstring();
  return row_->item->displayName.empty() ? row_->item->number : row_->item->displayName;
}

void MediaPlayerPanel::StartDownload() {
  if (!row_) return;
  list_.Download(*row_);
  play_->StartThrobber();
}

void MediaPlayerPanel::OnButtonClicked() {
  if (!row_) return;
  clicked_();
  const mdl::commhist::HistoryItemPtr item = row_->item;
  IMediaPlayer& player = *list_.Player();
  mdl::ICommHistoryManager* history = list_.Services().history;
  mdl::IVcardCache* cache = list_.Services().cache;
  // Without a cache, or with the media not in it, the click becomes a wish to play once the
  // download is done. A click during a running download takes the same path.
  if ((history && history->IsDownloading(item->itemId)) || !cache || !cache->HasVoicemail(item->itemId)) {
    row_->playWhenDownloaded = true;
    StartDownload();
    player.Stop(item);
    return;
  }
  // State 2 is the playing state, the same test UpdateState uses for the button's look. Pausing is
  // handled before the availability check, which matters only for starting.
  if (player.GetState(item) == 2) {
    player.Pause(item);
    UpdateState();
    return;
  }
  if (!player.IsAvailable()) {
    (new MessageDialog(this, _("Missing Media Player"),
                       _("The sound server cannot be reached, so this item cannot be played."), wxOK,
                       "wxART_WARNING"))
        ->Show();
    return;
  }
  if (!player.Play(item)) {
    // A format the player cannot handle gets a plain notice, as downloading the same file again
    // would not change it. Other failures are treated as a damaged file and lead to the question
    // below.
    if (player.GetLastFailure() == IMediaPlayer::FormatNotPlayable) {
      wxString text = _("The %1% file from %2% is in a format this program cannot play.");
      text.Replace("%1%", KindWord());
      text.Replace("%2%", PartyText());
      (new MessageDialog(this, _("Info"), text, wxOK, "wxART_INFORMATION"))->Show();
      return;
    }
    if (row_->corruptDialog) {
      row_->corruptDialog->Raise();
      return;
    }
    wxString text = _("The %1% file from %2% is corrupt. Download again?");
    text.Replace("%1%", KindWord());
    text.Replace("%2%", PartyText());
    auto* dialog = new MessageDialog(this, _("Info"), text, wxYES_NO, "wxART_QUESTION");
    const std::int64_t id = item->itemId;
    CommHistoryListWindow* list = &list_;
    // The slot keeps the item id and looks the row up when the answer comes; if the entry has left
    // the list by then, nothing happens. playWhenDownloaded is set before the download is
    // requested, so the wish is in place when the result arrives.
    dialog->okSignal.connect([list, id] {
      if (CommHistoryRow* row = list->FindRow(id)) {
        row->playWhenDownloaded = true;
        list->Download(*row);
      }
    });
    // A local copy, because row_ may point to another row by the time the dialog closes. The plain
    // pointer in the closing slot stays valid because the row's destructor disconnects
    // corruptClosed before anything else.
    CommHistoryRow* row = row_;
    row->corruptDialog = dialog;
    row->corruptClosed = dialog->closedSignal.connect([row] { row->corruptDialog = nullptr; });
    dialog->Show();
    return;
  }
  // Reached only after Play succeeded, so a failed attempt leaves the entry unplayed.
  if (!item->isPlayed && history) history->MarkAsPlayed(item->itemId);
  UpdateState();
}

void MediaPlayerPanel::OnDownloadEnded() {
  play_->StopThrobber();
  // StopThrobber does nothing when no animation runs; this call brings the play look back in that
  // case too.
  play_->SetPlaying(false);
}

void MediaPlayerPanel::UpdateState() {
  if (!row_) return;
  IMediaPlayer& player = *list_.Player();
  const mdl::commhist::HistoryItemPtr& item = row_->item;
  const int state = player.GetState(item);
  play_->SetPlaying(state == 2);
  // During a drag only the button is updated, so the player's progress does not pull the slider
  // from under the pointer.
  if (dragging_) return;
  const std::int64_t length = player.GetLength(item);
  const std::int64_t position = player.GetPosition(item);
  // State 0 with the position at or past the end means the entry ran out. position was read before
  // the rewind, so the labels and slider below repeat the test to show 0 at once.
  if (state == 0 && length > 0 && position >= length) {
    // Played to its end: the next play starts at the beginning.
    player.Seek(item, 0);
  }
  const std::int64_t shown = std::min(position, length);
  total_->SetLabel(history::MediaTimeText(length));
  elapsed_->SetLabel(history::MediaTimeText(state == 0 && position >= length ? 0 : shown));
  if (length > 0) {
    // Position 2000 of 8000 ms gives 25. shown never exceeds the length, so the value stays within
    // 100, and a negative position counts as 0. With length 0 the slider keeps its place and the
    // division is avoided.
    slider_->SetValue(state == 0 && position >= length ? 0 : static_cast<int>(std::max<std::int64_t>(0, shown) * 100 / length));
  }
  Layout();
}

void MediaPlayerPanel::OnSliderThumbTrack(wxScrollEvent& event) {
  event.Skip();
  if (!row_) return;
  // Set before UpdateState, which then returns before it overwrites the elapsed text written here.
  // Seek is given seconds while the time text takes milliseconds: value 25 of a 60000 ms entry
  // seeks to 15 and shows the text for 15000.
  dragging_ = true;
  IMediaPlayer& player = *list_.Player();
  const int seconds = SecondsAt(player.GetLength(row_->item), event.GetPosition());
  player.Seek(row_->item, seconds);
  elapsed_->SetLabel(history::MediaTimeText(static_cast<std::int64_t>(seconds) * 1000));
  UpdateState();
}

void MediaPlayerPanel::OnSliderThumbRelease(wxScrollEvent& event) {
  event.Skip();
  if (!row_) return;
  // Cleared first, so that the UpdateState at the end moves the slider and times with the player
  // again. positionChanged_ receives the slider's percent value, not seconds, and fires before the
  // seek.
  dragging_ = false;
  positionChanged_(event.GetPosition());
  IMediaPlayer& player = *list_.Player();
  player.Seek(row_->item, SecondsAt(player.GetLength(row_->item), event.GetPosition()));
  UpdateState();
}

void MediaPlayerPanel::OnPaint(wxPaintEvent&) {
  wxPaintDC dc(this);
  const int w = GetClientSize().GetWidth();
  dc.SetBackground(wxBrush(GetParent()->GetBackgroundColour()));
  dc.Clear();
  if (left_.IsOk()) dc.DrawBitmap(left_, 0, 0, false);
  if (centre_.IsOk()) {
    // The centre picture is repeated every 10 pixels between the two ends. At width 105 the last
    // one starts at 90, and the right end, drawn last, covers whatever reaches past 95.
    for (int x = 10; x < w - 10; x += 10) dc.DrawBitmap(centre_, x, 0, false);
  }
  if (right_.IsOk()) dc.DrawBitmap(right_, w - 10, 0, false);
}

void MediaPlayerPanel::OnSize(wxSizeEvent& event) {
  Layout();
  // The right end moves with the width, so the whole strip is repainted and not just the newly
  // exposed part.
  Refresh(true);
  event.Skip();
}

// --- FaxPanel --------------------------------------------------------------

FaxPanel::FaxPanel(wxWindow* parent, mdl::ITimerSource& timers)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxBORDER_NONE, "panel"),
      timers_(timers) {
  auto* main = new wxBoxSizer(wxVERTICAL);
  auto* throbberSizer = new wxBoxSizer(wxHORIZONTAL);
  throbber_ = new wxStaticBitmap(this, wxID_ANY, Picture(L"throbber_small_1.png"), wxDefaultPosition, wxDefaultSize, 0,
                                 "staticBitmap");
  throbberSizer->Add(throbber_, 1, wxALL | wxALIGN_CENTER, 10);
  main->Add(throbberSizer, 0, wxEXPAND, 0);
  SetSizer(main);
  throbberSizer->Show(throbber_, false);
}

FaxPanel::~FaxPanel() { animation_.reset(); }

void FaxPanel::StartThrobber() {
  // The last argument makes the search recursive: the bitmap sits in a nested sizer, not directly
  // in the panel's own.
  GetSizer()->Show(throbber_, true, true);
  throbber_->SetBitmap(Picture(L"throbber_small_1.png"));
  frame_ = 1;
  // Assigning replaces any timer still pending, so a second start restarts the animation and does
  // not run two chains side by side.
  animation_ = timers_.StartOneShot(PlayButton::kFrameMs, [this] { AnimateThrobber(1); });
  Layout();
}

void FaxPanel::AnimateThrobber(int frame) {
  const int next = frame + 1 > 12 ? 1 : frame + 1;
  throbber_->SetBitmap(Picture(L"throbber_small_" + std::to_wstring(next) + L".png"));
  frame_ = next;
  // Only the panel is laid out and painted again, not the list.
  Layout();
  Refresh(true);
  animation_ = timers_.StartOneShot(PlayButton::kFrameMs, [this, next] { AnimateThrobber(next); });
}

void FaxPanel::StopThrobber() {
  // Dropping the timer breaks the chain, since each tick is started by the one before. There is no
  // early return, so a call without a running animation just hides the bitmap again.
  animation_.reset();
  GetSizer()->Show(throbber_, false, true);
  Layout();
}

}  // namespace gui
