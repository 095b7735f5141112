// What the local call row shows of its call, decided again in UpdateGUI:
// the caller and address, the state badge with its running time and
// colours, the buttons' pictures and whether each is enabled and shown,
// the asserted identity, the padlock and the quality gauge, and the row
// opened or closed.
#include <boost/date_time/posix_time/posix_time.hpp>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>
#include <wx/wupdlock.h>

#include "brisolutils/log.h"
#include "brisolutils/log_channels.h"
#include "brisolutils/text_validators.h"
#include "calls/local_call_row/call_row_services.h"
#include "calls/local_call_row/local_call_list_item.h"
#include "calls/local_call_row/local_call_row_parts.h"
#include "engine/call/iadhoc_conf_channel.h"
#include "engine/call/ilocal_call_channel.h"
#include "engine/contact/contact_info.h"
#include "engine/contact/icontact.h"
#include "engine/remote_settings/iremote_settings.h"
#include "ui/controls/accessibility.h"
#include "ui/controls/bitmap_button_ex.h"
#include "ui/controls/bitmap_gauge.h"
#include "ui/dial_pad/dial_pad_view.h"
#include "ui/lists/list_window.h"

namespace gui {

using call_row_parts::AdHocConference;
using call_row_parts::CanHold;
using call_row_parts::CanResume;
using call_row_parts::Format;
using call_row_parts::IsIntercom;
using call_row_parts::Picture;
using call_row_parts::State;
using call_row_parts::Tr;

std::wstring LocalCallListItem::GetStatusText() {
  std::wstring result;
  if (!transferResultText_.empty()) {
    result = transferResultText_;
  } else if (!stateInfoText_.empty()) {
    result = stateInfoText_;
  } else if (channel_) {
    result = channel_->GetStateText();
    const int record = channel_->GetRecordState();
    remoteAddressRightText_->SetLabel(record == 3   ? _("Recording")
                                      : record == 2 ? _("Record Starting")
                                      : record != 0 ? _("Recording Stopping")
                                                    : wxString());
    ShowAddressLine();
    detailsSizer_->Layout();
  }
  if (IsIntercom(channel_)) {
    intercomImage_->Show();
    if (result != L"Remote hold") result = L"Ongoing";
  } else {
    intercomImage_->Hide();
  }
  return result;
}

std::wstring LocalCallListItem::GetStateStatusText() {
  if (!channel_) return {};
  const int state = channel_->GetState();
  const bool shown = (state >= State::StateConnecting && state <= State::StateFailed) ||
                     (state >= State::StateDisconnecting && state <= State::StateDeclining) ||
                     state == State::StateTerminated;
  return shown ? GetStatusText() : std::wstring();
}

void LocalCallListItem::UpdateStatusColours() {
  if (!channel_) return;
  const int state = channel_->GetState();
  if (state == State::StateDisconnecting || state == State::StateTerminated) return;
  if (blinkPlain_) {
    durationText_->SetForegroundColour(GetForegroundColour());
    durationText_->SetBackgroundColour(normalBackground_);
    return;
  }
  durationText_->SetForegroundColour(GetStateTextColour(channel_));
  durationText_->SetBackgroundColour(GetStateBackgroundColour(channel_));
}

namespace {

// A screen reader reads the row as who and the call's state, without its
// running time (a name that changed every second would be read every
// second).
void NameCallRow(wxWindow& row, const wxString& caller, const std::wstring& status) {
  SetAccessibleName(row, status.empty() ? caller : caller + L", " + status);
}

}  // namespace

void LocalCallListItem::OnDurationChanged(const boost::shared_ptr<mdl::ILocalCallChannel>&,
                                          const boost::posix_time::time_duration& elapsed) {
  const std::wstring status = TranslateStatusText(GetStatusText()).ToStdWstring();
  if (!status.empty()) {
    NameCallRow(*this, callerText_->GetLabel(), status);
    UpdateStatusColours();
    durationText_->SetLabel(status + L" " +
                            FormatDuration(elapsed.hours(), elapsed.minutes(), elapsed.seconds()));
    durationText_->Refresh();
  }
  AdvanceRecordingTime(elapsed);
  headerSizer_->Layout();
  if (IsExpanded()) LogButtonSpotsLater();
}

void LocalCallListItem::UpdateGUI() {
  BLOG_DEBUG(brisol::log_channel::gui) << L"Update GUI - id: " << rowId_;
  if (!channel_) return;
  wxWindowUpdateLocker freeze(this);
  wxWindow* const keyboardBefore = FindFocus();
  const bool keyboardInRow = keyboardBefore != nullptr && keyboardBefore != this && IsDescendant(keyboardBefore);
  mdl::ILocalCallChannel& call = *channel_;
  const auto contact = call.GetContact();

  const std::wstring name = contact ? contact->GetDisplayName() : std::wstring();
  const std::wstring number = contact ? contact->GetNumberOrAddress() : std::wstring();
  if (localContactMatch_ && !localContactMatch_->displayName.empty()) {
    callerText_->SetLabelText(localContactMatch_->displayName);
    remoteAddressText_->SetLabel(brisol::IsValidEmailAddress(number) ? std::wstring() : number);
    addressLeftShown_ = !brisol::IsValidEmailAddress(number);
  } else if (name.empty()) {
    callerText_->SetLabelText(number);
    addressLeftShown_ = false;
  } else {
    callerText_->SetLabelText(name);
    // A party whose name is its number (a desk phone's "tone") reads once.
    const bool sameNumber = name == number || (contact && contact->GetRemoteId().IsAnonymous());
    // An e-mail form address is never shown in the address line.
    const bool email = brisol::IsValidEmailAddress(number);
    if (sameNumber || email) {
      remoteAddressText_->SetLabel(wxEmptyString);
      addressLeftShown_ = false;
    } else {
      remoteAddressText_->SetLabel(number);
      addressLeftShown_ = true;
    }
  }
  ShowAddressLine();
  if (dialPadWindow_ != nullptr && dialPadWindow_->GetTitle() != callerText_->GetLabel()) {
    dialPadWindow_->SetTitle(callerText_->GetLabel());
  }

  if (contact && contact->IsRemoteIdAsserted()) {
    placeholderImage_->SetBitmap(Picture(*this, L"asserted_sign.png"));
    placeholderImage_->SetToolTip(_("The identity is asserted by the server"));
  } else {
    placeholderImage_->SetBitmap(Picture(*this, L"empty_20x20.png"));
    placeholderImage_->UnsetToolTip();
  }

  UpdateMetaInformation();
  UpdateCallInformation();
  UpdateContactDetails();
  // The target's details: their header while there is a target to show.
  const bool target = !GetInitialTargetUserId().empty() && targetLayout_ && showTargetSetting_;
  detailsSizer_->Show(targetDetailsHeaderSizer_, target && IsExpanded(), true);
  detailsSizer_->Show(targetDetailsSizer_, target && targetDetailsOpen_ && IsExpanded(), true);

  const std::wstring text = TranslateStatusText(GetStateStatusText()).ToStdWstring();
  if (!text.empty()) {
    NameCallRow(*this, callerText_->GetLabel(), text);
    if (durationText_->GetLabel().Find(text) == wxNOT_FOUND) {
      UpdateStatusColours();
      durationText_->SetLabel(text);
    }
  } else if (call.GetState() != State::StateIdle) {
    // A call under way says its new state (held, resumed, held by the far
    // end) at once, with its running time: waiting for the next tick left
    // the state before on the line for up to a second.
    OnDurationChanged(channel_, call.GetDuration());
  }
  SetBackgroundColour(normalBackground_);

  // A local call takes DTMF in every state.
  dialPadButton_->Enable(true);
  if (CanResume(call)) {
    SetButtonImages(holdButton_, resumeBitmaps_);
    holdButton_->SetToolTip(_("Resume Call"));
    holdButton_->Enable(true);
  } else {
    SetButtonImages(holdButton_, holdBitmaps_);
    holdButton_->SetToolTip(_("Hold Call"));
    holdButton_->Enable(CanHold(call));
  }
  parkButton_->Enable(call.GetParkState() && !call.IsAdHocConferenceCall());
  if (requeueButton_) requeueButton_->Enable(call.CanRequeue());
  const auto conference = AdHocConference();
  conferenceButton_->Enable(GetKind() != kMonitoredKind && !call.IsRecording() && conference &&
                            conference->CanAddParticipant(channel_));
  if (call.IsRecording()) {
    SetButtonImages(recordButton_, stopBitmaps_);
    recordButton_->SetToolTip(_("Stop Record"));
  } else {
    SetButtonImages(recordButton_, recordBitmaps_);
    recordButton_->SetToolTip(_("Start Record"));
  }
  // The server records through its recording server: without one there
  // is nothing to ask.
  const auto remote = GetCallRowServices().remoteSettings;
  const bool noRecorder = !remote || remote->GetRecordingUri().empty();
  const int recording = call.GetRecordState();
  recordButton_->Enable(!noRecorder && call.GetState() == State::StateConnected && (recording == 0 || recording == 3) &&
                        call.GetRecordingAvailability() != 2);
  BLOG_DEBUG(brisol::log_channel::gui) << L"Should hide record button? " << noRecorder;
  recordButton_->Show(IsExpanded() && !noRecorder);
  UpdateUCAnalyticsRecordingUI(IsExpanded());
  // Shown only with something to launch: the row must fit the narrowest
  // calls tab, and a button that can do nothing would take the gauge's room.
  launchButton_->Show(IsExpanded() && HasLaunchShortcut());
  silenceButton_->Enable(call.IsRinging());
  answerButton_->Enable(call.CanAnswer() || call.IsInitial());
  hangupButton_->Enable(call.CanHangup());

  // A failed transfer blinks the row until the user acts on the call.
  if (call.IsTransferFailed()) {
    if (!delayedAction_) BlinkStep(0);
  } else if (delayedAction_) {
    StopBlinking();
  }

  wxWindow* transfer = GetTransferButton();
  if (appTransferActive_) {
    transfer->Disable();
    const int state = call.GetState();
    const bool target = !call.IsTransferring() &&
                        (state == State::StateConnected || state == State::StateOnHold ||
                         state == State::StateRemoteHold || state == State::StateTransferring) &&
                        GetKind() != kMonitoredKind;
    topRightSizer_->Show(transferToHereSizer_, target, true);
  } else {
    transfer->Enable(call.CanTransfer());
    topRightSizer_->Show(transferToHereSizer_, false, true);
  }
  UpdateDeviceChoices();
  if (const auto placed = ServerPlacedCall()) UpdateServerPlacedMoveTo(*placed);
  UpdateAnswerPlaceMoveTo();
  UpdateOwnCtiMoveTo();
  KeepKeyboard(keyboardInRow ? keyboardBefore : nullptr);
  headerSizer_->Layout();
  Layout();
  Refresh();
  if (ListWindow* list = GetListWindow()) list->RefreshItem(*this);
  if (IsExpanded()) LogButtonSpotsLater();
}

void LocalCallListItem::KeepKeyboard(wxWindow* had) {
  // A button that goes off or away under the keyboard (Resume while the
  // call is being resumed, the transfer's buttons once it started) left the
  // keyboard nowhere, and the arrows and Return did nothing. It waits on
  // the row, and goes back to that button once it is on again.
  if (had != nullptr && (!had->IsEnabled() || !had->IsShown())) {
    BLOG_DEBUG(brisol::log_channel::gui) << L"The keyboard waits on the row: its button went off";
    keyboardBack_ = had;
    SetFocus();
    return;
  }
  wxWindow* back = keyboardBack_;
  if (back == nullptr) return;
  if (FindFocus() != this) {
    if (!IsDescendant(FindFocus())) keyboardBack_ = nullptr;  // the user went elsewhere
    return;
  }
  if (back->IsEnabled() && back->IsShown()) {
    keyboardBack_ = nullptr;
    back->SetFocus();
  }
}

void LocalCallListItem::ShowAddressLine() {
  // Each line only while it says something: an empty line stood as a band
  // between the caller and the rest. The running time asks every second:
  // only a change is shown. Showing a line shows all it holds, so the parts
  // that may be off are set after it.
  const bool address = IsExpanded() && addressLeftShown_;
  if (detailsSizer_->IsShown(addressRowSizer_) != address) detailsSizer_->Show(addressRowSizer_, address);
  if (addressRowSizer_->IsShown(addressLeftSizer_) != address) addressRowSizer_->Show(addressLeftSizer_, address);
  if (!recordingNoticeSizer_ || !detailsSizer_->GetItem(recordingNoticeSizer_)) return;
  const bool word = !remoteAddressRightText_->GetLabel().empty();
  const bool line = IsExpanded() && (word || recordingTimeShown_ || recordingNoticeShown_);
  if (detailsSizer_->IsShown(recordingNoticeSizer_) != line) detailsSizer_->Show(recordingNoticeSizer_, line);
  const std::pair<wxWindow*, bool> parts[] = {{remoteAddressRightText_, line && word},
                                              {recordingTimeText_, line && recordingTimeShown_},
                                              {recordingNoticeText_, line && recordingNoticeShown_},
                                              {recordingNoticeImage_, line && recordingImageShown_}};
  for (const auto& [part, shown] : parts) {
    if (part->IsShown() != shown) recordingNoticeSizer_->Show(part, shown, true);
  }
}

bool LocalCallListItem::SetBackgroundColour(const wxColour& colour) {
  const bool changed = CallListItem::SetBackgroundColour(colour);
  if (durationText_) UpdateStatusColours();
  return changed;
}

void LocalCallListItem::DoSetExpanded(bool expand) {
  wxWindowUpdateLocker freeze(GetParent() ? GetParent() : this);
  GetSizer()->Show(detailsSizer_, expand);
  UpdateGUI();
  Layout();
  if (GetParent()) GetParent()->Layout();
}

void LocalCallListItem::UpdateLockImage(const mdl::RTPEncryptionLevel& level) {
  try {
    if (level == mdl::Encrypted) {
      lockImage_->SetBitmap(Picture(*this, L"lock_closed.png"));
      lockImage_->SetToolTip(_("This call is encrypted"));
    } else if (level == mdl::NotEncrypted) {
      lockImage_->SetBitmap(Picture(*this, L"lock_open.png"));
      lockImage_->SetToolTip(_("This call is not encrypted"));
    } else {
      lockImage_->SetBitmap(Picture(*this, L"empty_20x20.png"));
      lockImage_->UnsetToolTip();
    }
  } catch (const std::exception& e) {
    BLOG_DEBUG(brisol::log_channel::gui) << "LocalCallListItem LoadBitmap failed: " << e.what();
  }
}

void LocalCallListItem::OnEncryptionChanged(const boost::shared_ptr<mdl::ILocalCallChannel>& channel,
                                            const mdl::RTPEncryptionLevel& level) {
  BLOG_DEBUG(brisol::log_channel::eventhandler)
      << L"Handle Encryption Changed for call " << (channel ? channel->GetCallIdText() : std::wstring());
  UpdateLockImage(level);
}

void LocalCallListItem::OnLevelsChanged(int level) {
  BLOG_DEBUG(brisol::log_channel::eventhandler)
      << L"Handle Levels Changed for call " << (channel_ ? channel_->GetCallIdText() : std::wstring()) << L" : "
      << level;
  struct Step {
    int above;
    const char* word;
    int gauge;
  };
  static const Step steps[] = {{95, "excellent", 18}, {90, "very good", 15}, {85, "good", 11},
                               {80, "fair", 8},       {65, "low", 0},        {-1, "very low", 0}};
  const Step* step = &steps[5];
  for (const Step& s : steps) {
    if (level > s.above) {
      step = &s;
      break;
    }
  }
  levelGauge_->SetValue(step->gauge);
  levelGauge_->SetToolTip(Format("The network quality is %1%.", Tr(step->word)));
}

}  // namespace gui
