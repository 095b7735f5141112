// What the local call row's buttons do: answer, hang up, hold and resume,
// the dial pad, record, silence the ringer, add to the conference, park
// and re-queue.
#include <memory>

#include <boost/signals2/connection.hpp>
#include <wx/stattext.h>

#include "brisolutils/log.h"
#include "brisolutils/log_channels.h"
#include "calls/local_call_row/local_call_list_item.h"
#include "calls/local_call_row/local_call_row_parts.h"
#include "engine/call/ilocal_call_channel.h"
#include "ui/controls/bitmap_button_ex.h"
#include "ui/dial_pad/dial_pad_view.h"

namespace gui {

using call_row_parts::IsHeldState;

// Also callable without a click event, since the button's handler only logs and delegates here. A
// row without a channel ignores the call.
void LocalCallListItem::AnswerCall() {
  if (channel_) channel_->AnswerClickWithText(GetAnswerDevice());
}

void LocalCallListItem::OnAnswerBtn(wxCommandEvent&) {
  BLOG_DEBUG(brisol::log_channel::userinteraction) << L"Clicked on Button Answer";
  AnswerCall();
}

void LocalCallListItem::OnHangupBtn(wxCommandEvent&) {
  BLOG_DEBUG(brisol::log_channel::userinteraction) << L"Clicked on Button Hangup";
  if (channel_) channel_->HangupClick();
}

// Toggles on the state the channel reports at the moment of the click, not on a flag of the row,
// so a hold changed elsewhere is still answered with the right request.
void LocalCallListItem::OnHoldBtn(wxCommandEvent&) {
  BLOG_DEBUG(brisol::log_channel::userinteraction) << L"Clicked on Button Hold/Resume";
  if (!channel_) return;
  if (IsHeldState(channel_->GetState())) {
    channel_->UnholdClick();
  } else {
    channel_->HoldClick();
  }
}

// The button is a toggle: a null dialPadWindow_ means no pad is open, and at most one pad exists
// per row.
void LocalCallListItem::OnDialPadBtn(wxCommandEvent&) {
  BLOG_DEBUG(brisol::log_channel::userinteraction) << L"Clicked on Button DialPad";
  if (dialPadWindow_ != nullptr) {
    // The pointer is copied first because OnDialPadClosed clears the member. It also drops the
    // connection, so destroying the pad can't call back into this row.
    DialPadView* open = dialPadWindow_;
    OnDialPadClosed();
    open->Destroy();
    return;
  }
  dialPadWindow_ = new DialPadView(this, channel_, callerText_->GetLabel(), GetKind() == kMonitoredKind, false);
  // A scoped connection disconnects when it is destroyed, so the lambda's captured row is not
  // called once dialPadConnection_ is reset.
  dialPadConnection_ = std::make_unique<boost::signals2::scoped_connection>(
      dialPadWindow_->ConnectOnClosed([this] { OnDialPadClosed(); }));
  dialPadWindow_->Show(true);
  dialPadWindow_->PlaceNearParent();
  dialPadWindow_->SetFocus();
}

// Reached both from the pad's closed signal and from a second click on the button. It only forgets
// the pad; destroying it is left to the caller.
void LocalCallListItem::OnDialPadClosed() {
  dialPadWindow_ = nullptr;
  dialPadConnection_.reset();
}

void LocalCallListItem::OnRecordBtn(wxCommandEvent&) {
  BLOG_DEBUG(brisol::log_channel::userinteraction) << L"Clicked on Button Record";
  // Asks for the opposite of the current recording state. A disabled button blocks the request,
  // but the row is still refreshed below.
  if (channel_ && recordButton_->IsEnabled()) channel_->RequestRecording(!channel_->IsRecording());
  UpdateGUI();
}

void LocalCallListItem::OnSilenceBtn(wxCommandEvent&) {
  BLOG_DEBUG(brisol::log_channel::userinteraction) << L"Clicked on Button Toggle Ring Mute";
  // Once the call no longer alerts there is no ringer to switch, so the click changes neither the
  // channel nor the button.
  if (!channel_ || !channel_->IsAlerting()) return;
  if (ringerSilenced_) {
    channel_->UnsilenceRingerClick();
    ShowMuteRingerButton();
  } else {
    channel_->SilenceRingerClick();
    ShowUnmuteRingerButton();
  }
}

// The button's picture and tooltip name what the next click does, and ringerSilenced_ must change
// with them because OnSilenceBtn chooses its branch by it.
void LocalCallListItem::ShowMuteRingerButton() {
  SetButtonImages(silenceButton_, silenceBitmaps_);
  silenceButton_->SetToolTip(_("Mute Ringer"));
  ringerSilenced_ = false;
}

void LocalCallListItem::ShowUnmuteRingerButton() {
  SetButtonImages(silenceButton_, unsilenceBitmaps_);
  silenceButton_->SetToolTip(_("Unmute Ringer"));
  ringerSilenced_ = true;
}

void LocalCallListItem::OnConferenceBtn(wxCommandEvent&) {
  BLOG_DEBUG(brisol::log_channel::userinteraction) << L"Clicked on Button Conference";
  // A call whose recording starts, runs or stops stays out.
  if (!channel_ || channel_->IsRecording()) return;
  HandleMenuConference();
}

void LocalCallListItem::OnParkBtn(wxCommandEvent&) {
  BLOG_DEBUG(brisol::log_channel::userinteraction) << L"Clicked on Button Park";
  // The channel is asked again at the click, so a button that is still visible does nothing when
  // parking is not available.
  if (channel_ && channel_->GetParkState()) channel_->ParkClick();
}

void LocalCallListItem::OnRequeueBtn(wxCommandEvent&) {
  BLOG_DEBUG(brisol::log_channel::userinteraction) << L"Clicked on Button Requeue";
  if (channel_ && channel_->CanRequeue()) channel_->CampOnClick();
}

}  // namespace gui
