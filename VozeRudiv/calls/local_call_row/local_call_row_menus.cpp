// The local call row's menus: the Call menu's commands for the row's call
// (also what its notices' buttons do), the entries of the answer, hang-up,
// hold and conference commands, and the context menu.
#include <wx/menu.h>

#include "brisolutils/log.h"
#include "brisolutils/log_channels.h"
#include "calls/local_call_row/local_call_list_item.h"
#include "calls/local_call_row/local_call_row_parts.h"
#include "engine/call/iadhoc_conf_channel.h"
#include "engine/call/ilocal_call_channel.h"
#include "engine/recording/uca_recording_manager.h"

namespace gui {

using call_row_parts::AdHocConference;
using call_row_parts::CanHold;
using call_row_parts::CanResume;
using call_row_parts::IsHeldState;
using call_row_parts::SetTransferFlags;
using call_row_parts::State;

// Translates a menu command into the id of the recording button that would do it, or 0 if none
// applies. With operation 3, a call that allows only discarding gives IdUcDiscard.
int LocalCallListItem::RecordingButtonOf(int operation) const {
  // Save, else discard; pause, else resume: each while its button is
  // offered.
  if (!ucRecording_ || (operation != 3 && operation != 4)) return 0;
  // The server's permission alone is not enough: the button must also be visible and enabled, so
  // the menu cannot do what the row itself does not offer at that moment.
  const auto offered = [this](const wchar_t* action, int id) {
    const wxWindow* button = FindWindow(id);
    return ucRecording_->IsActionAllowed(action) && button && button->IsShown() && button->IsEnabled();
  };
  if (operation == 3) {
    return offered(L"SAVE", IdUcSave) ? IdUcSave : offered(L"DISCARD", IdUcDiscard) ? IdUcDiscard : 0;
  }
  return offered(L"PAUSE", IdUcPause) ? IdUcPause : offered(L"RESUME", IdUcResume) ? IdUcResume : 0;
}

// Speaks only for the recording commands 3 and 4; for other numbers the answer is false.
bool LocalCallListItem::OffersMenuCallOperation(int operation) const { return RecordingButtonOf(operation) != 0; }

// Runs a Call menu command given by its number; unknown numbers are ignored. The conditions are
// checked again here or in the called method, because the call may have changed since the menu was
// opened.
void LocalCallListItem::HandleMenuCallHandling(int operation) {
  BLOG_DEBUG(brisol::log_channel::userinteraction) << L"Clicked on Button Menu Call Handling";
  if (!channel_) return;
  switch (operation) {
    case 0:
      if (channel_->CanAnswer()) AnswerCall();
      break;
    case 1:
      HandleMenuHangup();
      break;
    case 2:
      HandleMenuHoldResume();
      break;
    case 3:
    case 4: {
      const int id = RecordingButtonOf(operation);
      if (id != 0) {
        // Calls the click handler directly with a made-up event that carries the button's id, so
        // menu and button share one way of doing it.
        wxCommandEvent press(wxEVT_BUTTON, id);
        OnUCRecordingActionBtn(press);
      }
      break;
    }
    case 7:
      HandleMenuTransferStart(false, false);
      break;
    case 8:
      // Differs from command 7 only in asking to bypass the diversion rules.
      HandleMenuTransferStart(true, false);
      break;
    default:
      // Recording, conference, park and re-queue need services not built.
      break;
  }
}

void LocalCallListItem::HandleMenuAnswer() {
  BLOG_DEBUG(brisol::log_channel::userinteraction) << L"Clicked on Button Answer from Menu/LiveAid";
  if (channel_ && channel_->CanAnswer()) AnswerCall();
}

void LocalCallListItem::HandleMenuHangup() {
  BLOG_DEBUG(brisol::log_channel::userinteraction) << L"Clicked on Button Hangup from Menu/LiveAid";
  if (channel_ && channel_->CanHangup()) channel_->HangupClick();
}

void LocalCallListItem::HandleMenuHoldResume() {
  BLOG_DEBUG(brisol::log_channel::userinteraction) << L"Clicked on Button Hold/Resume from Menu";
  if (!channel_) return;
  // One command serves both directions, and the row's last known call state decides which. Its
  // label in the context menu does not matter here.
  if (IsHeldState(callState_)) {
    channel_->UnholdClick();
  } else {
    channel_->HoldClick();
  }
}

void LocalCallListItem::HandleMenuTransferStart(bool bypassDiversion, bool toVoicemail) {
  BLOG_DEBUG(brisol::log_channel::userinteraction) << L"Start transfer from Menu";
  if (!channel_ || !channel_->CanTransfer()) return;
  // The flags are set before the transfer starts, so that it can take them into account, and only
  // after CanTransfer agreed, so a refused command leaves them as they were.
  SetTransferFlags(bypassDiversion, toVoicemail);
  channel_->TransferClick();
}

void LocalCallListItem::OnMenuClicked(wxCommandEvent& event) {
  BLOG_DEBUG(brisol::log_channel::userinteraction) << L"Clicked on Button Menu clicked";
  switch (event.GetId()) {
    case IdAnswer:
      HandleMenuAnswer();
      break;
    case IdHangup:
      HandleMenuHangup();
      break;
    case IdHold:
      HandleMenuHoldResume();
      break;
    case IdConference:
      HandleMenuConference();
      break;
    default:
      break;
  }
}

void LocalCallListItem::HandleMenuConference() {
  const auto conference = AdHocConference();
  // Without a conference, or when it cannot take this call, the command does nothing.
  if (channel_ && conference && conference->CanAddParticipant(channel_)) conference->AddParticipant(channel_);
}

void LocalCallListItem::OnContextMenu(wxContextMenuEvent&) {
  BLOG_DEBUG(brisol::log_channel::userinteraction) << L"Clicked on Button Context menu";
  if (!channel_) return;
  wxMenu menu;
  FillContextMenu(menu);
  // PopupMenu returns only once the menu is closed, so a menu on the stack lives long enough.
  PopupMenu(&menu);
}

// Needs a channel, which OnContextMenu has checked. Entries that do not apply are greyed out, not
// left out, so the menu keeps its shape.
void LocalCallListItem::FillContextMenu(wxMenu& menu) {
  mdl::ILocalCallChannel& call = *channel_;
  menu.Append(IdAnswer, _("Answer"))->Enable(call.CanAnswer() || call.IsInitial());
  // A call held for a transfer still reads "Hold"; the command resumes it.
  if (callState_ == State::StateOnHold) {
    menu.Append(IdHold, _("Resume"))->Enable(CanResume(call));
  } else {
    menu.Append(IdHold, _("Hold"))->Enable(CanHold(call));
  }
  menu.Append(IdHangup, _("Hang up"))->Enable(call.CanHangup());
}

}  // namespace gui
