// The notices the local call row posts in the live aid area, and its
// feedback line: the call's state (calling, ringing, the intercom's, the
// transfer's start, on hold, failed), the hold reminder, the media's (no
// microphone signal, incompatible media) and a recording that did not
// start.
#include <algorithm>
#include <exception>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <boost/format.hpp>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>

#include "brisolutils/log.h"
#include "brisolutils/log_channels.h"
#include "calls/local_call_row/call_row_services.h"
#include "calls/local_call_row/local_call_list_item.h"
#include "calls/local_call_row/local_call_row_parts.h"
#include "calls/services/failed_call.h"
#include "engine/call/call_again.h"
#include "engine/call/call_by_address.h"
#include "engine/call/ialert_handler.h"
#include "engine/call/iintercom_channel.h"
#include "engine/call/ilocal_call_channel.h"
#include "engine/call/ilocal_call_manager.h"
#include "engine/contact/contact_info.h"
#include "engine/contact/icontact.h"
#include "ui/controls/control_look.h"
#include "ui/controls/message_dialog.h"
#include "ui/live_aid/live_aid_item.h"

namespace gui {

using call_row_parts::DisplayName;
using call_row_parts::Format;
using call_row_parts::IsIntercom;
using call_row_parts::Picture;
using call_row_parts::State;
using call_row_parts::Tr;

// Rebuilds the state notice from the state just read off the channel. Intercom calls have a table
// of texts of their own and return early, so failure handling, transfer instructions and the hold
// notice are reached only by ordinary calls. A null channel changes nothing.
void LocalCallListItem::OnStateChanged(const boost::shared_ptr<mdl::ILocalCallChannel>& channel) {
  if (!channel) return;
  BLOG_DEBUG(brisol::log_channel::eventhandler) << L"Handle Call State changed: Call: " << channel->GetId()
                                                << L" / State: " << static_cast<int>(channel->GetState());
  callState_ = channel->GetState();
  // A transfer result belongs to the state in which it was told, so each state change drops it.
  transferResultText_.clear();
  const std::wstring name = CallerName();
  // Gives a clickable member its tooltip and keeps its click connection under a slot number.
  // Assigning to a slot replaces what it held. The numbers follow the action: 0 for hang up,
  // cancel or answer, 1 for decline, 2 for resume, 3 for cancelling a transfer. The handlers
  // capture the row itself.
  const auto connectSlot = [this](std::size_t slot, mdl::ILiveAidItemMember& member, const wchar_t* toolTip,
                                  void (LocalCallListItem::*action)()) {
    member.SetToolTip(toolTip);
    liveAidConnections_[slot] = member.ConnectOnClicked([this, action] { (this->*action)(); });
  };
  if (IsIntercom(channel)) {
    // The reference cast cannot throw here, because IsIntercom has just made the same cast on the
    // pointer with success.
    const int origin = dynamic_cast<const mdl::IIntercomChannel&>(*channel).GetOrigin();
    liveAidStateItem_->ClearMembers();
    bool shown = true;
    switch (callState_) {
      case State::StateConnecting:
      case State::StateCalling:
        liveAidStateItem_->AddMember(Format("Intercoming to %1%...", name));
        break;
      case State::StateRinging:
        liveAidStateItem_->AddMember(Format("%1% is connecting. ", name));
        break;
      case State::StateConnected:
      case State::StateRemoteHold:
        // Origin 1 gets the plain text alone. Every other origin also gets the exclamation icon
        // and a way to hang up from the notice.
        if (origin == 1) {
          liveAidStateItem_->AddMember(Format("%1% is connected to your intercom. ", name));
        } else {
          liveAidStateItem_->AddMember(Format("%1% is talking in your intercom. ", name));
          liveAidStateItem_->SetIcon(mdl::LiveAidItem::ExclamationIcon);
          connectSlot(0, liveAidStateItem_->AddMember(Tr("Hang up")), Tr("Hang up the intercom call").c_str(),
                      &LocalCallListItem::HandleMenuHangup);
        }
        break;
      case State::StateOnHold:
        liveAidStateItem_->AddMember(Format("%1% is on hold in your intercom. ", name));
        liveAidStateItem_->SetIcon(mdl::LiveAidItem::ExclamationIcon);
        connectSlot(2, liveAidStateItem_->AddMember(Tr("Resume")), Tr("Resume the intercom call").c_str(),
                    &LocalCallListItem::HandleMenuHoldResume);
        break;
      // A state without an intercom text, StateFailed for example, hides the notice, which was
      // already emptied before the switch.
      default:
        shown = false;
    }
    if (shown) {
      liveAidStateItem_->Show();
    } else {
      liveAidStateItem_->Hide();
    }
    liveAidCallItem_->Hide();
    UpdateGUI();
    return;
  }

  switch (callState_) {
    case State::StateConnecting:
    case State::StateCalling:
      liveAidStateItem_->ClearMembers();
      liveAidStateItem_->AddMember(Format("Calling %1%...", name));
      connectSlot(0, liveAidStateItem_->AddMember(Tr("Cancel")), Tr("Cancel call").c_str(),
                  &LocalCallListItem::HandleMenuHangup);
      liveAidStateItem_->Show();
      liveAidCallItem_->Hide();
      break;
    case State::StateRinging:
      ShowRingingNotice();
      liveAidCallItem_->Hide();
      break;
    case State::StateFailed:
      HandleFailure();
      break;
    case State::StateTransferring:
      // FeedbackNone clears and hides the feedback line, so the text argument plays no part.
      OnFeedbackChanged(FeedbackNone, L"");
      liveAidStateItem_->ClearMembers();
      liveAidStateItem_->AddMember(Format("Transfer of %1% started. ", name));
      connectSlot(3, liveAidStateItem_->AddMember(Tr("Cancel")), Tr("Cancel call transfer").c_str(),
                  &LocalCallListItem::TransferCancelClick);
      liveAidCallItem_->ClearMembers();
      // One sentence made of three members: text, the symbol as a button, and the rest of the
      // text. The button gets a tooltip but no click action here, since it only shows which symbol
      // to look for. The light picture goes with dark branding and the dark one with light
      // branding.
      liveAidCallItem_->AddMember(Tr("Please pick a Contact or an active Call and press the "));
      liveAidCallItem_->AddButton(ControlLook().IsBrandingDark() ? L"liveaid_transfer_light.png"
                                                                 : L"liveaid_transfer_dark.png",
                                  L"")
          .SetToolTip(Tr("The symbol to press"));
      liveAidCallItem_->AddMember(Tr(" symbol. "));
      liveAidStateItem_->Show();
      liveAidCallItem_->Show();
      break;
    // Leaves both notices as the previous state set them; the hold notice and the row are still
    // brought up to date below.
    case State::StateBlindTransferring:
      break;
    case State::StateConnected:
      // Connected differs from the default states only in clearing the feedback line, then falls
      // through to hide both notices. StateOnHold takes the default too: its text comes from
      // ShowHoldNotice.
      OnFeedbackChanged(FeedbackNone, L"");
      [[fallthrough]];
    default:
      liveAidStateItem_->Hide();
      liveAidCallItem_->Hide();
  }
  // Asks the channel about a local hold instead of using callState_, so it runs after every case
  // and either shows or hides the hold notice.
  ShowHoldNotice();
  UpdateGUI();
}

// Works on channel_, not on a channel passed in, and uses it unchecked: the row must have its
// channel before this is called.
void LocalCallListItem::ShowRingingNotice() {
  const auto contact = channel_->GetContact();
  std::wstring caller = CallerName();
  // CallerName has already tried the address book match and the contact's display name; the number
  // or address is the last resort, so that the text does not start with a blank.
  if (caller.empty() && contact) caller = contact->GetNumberOrAddress();
  liveAidStateItem_->ClearMembers();
  liveAidStateItem_->AddMember(Format("%1% is calling. ", caller));
  const auto connect = [this](std::size_t slot, mdl::ILiveAidItemMember& member, const std::wstring& toolTip,
                              void (LocalCallListItem::*action)()) {
    member.SetToolTip(toolTip);
    liveAidConnections_[slot] = member.ConnectOnClicked([this, action] { (this->*action)(); });
  };
  // Answer is offered only while the channel can be answered. Decline is there in either case and
  // uses the same hang-up handler as Cancel does for an outgoing call.
  if (channel_->CanAnswer()) {
    connect(0, liveAidStateItem_->AddMember(Tr("Answer")), Tr("Answer call"), &LocalCallListItem::HandleMenuAnswer);
  }
  connect(1, liveAidStateItem_->AddMember(Tr("Decline")), Tr("Decline call"), &LocalCallListItem::HandleMenuHangup);
  liveAidStateItem_->Show();
}

std::wstring LocalCallListItem::CallerName() const {
  // The address books' name for a caller who brought none of its own.
  if (localContactMatch_ && !localContactMatch_->displayName.empty()) return localContactMatch_->displayName;
  return DisplayName(channel_);
}

// Tells apart several calls to one party by adding a position to the name. Without a call manager
// or a channel, or with a single such call, the plain name is returned.
std::wstring LocalCallListItem::HeldCallName() const {
  std::wstring name = CallerName();
  mdl::ILocalCallManager* calls = GetCallRowServices().localCallManager;
  if (!calls || !channel_) return name;
  // The calls to the same party, oldest first (ids count up: "9" before "10").
  const std::wstring party = mdl::RemotePartyAddress(*channel_);
  std::vector<std::pair<std::size_t, std::wstring>> same;
  for (const auto& call : calls->GetChannels()) {
    // Ended calls are left out, so the position and the total count live calls only and can shrink
    // between two notices.
    if (!call || call->IsTerminated() || mdl::RemotePartyAddress(*call) != party) continue;
    // The id's length comes first in the pair, so sorting compares lengths before text: (1, "9")
    // comes before (2, "10"), where text alone would put "10" first.
    same.emplace_back(call->GetId().size(), call->GetId());
  }
  if (same.size() < 2) return name;
  std::sort(same.begin(), same.end());
  const auto place =
      std::find_if(same.begin(), same.end(), [&](const auto& id) { return id.second == channel_->GetId(); });
  // This row's call can be missing from the list, for example when it has already terminated; it
  // then goes without a number.
  if (place == same.end()) return name;
  // Counts from one. With ids "9", "10" and "12" and this row holding "10", the index is 1, which
  // becomes 2, and the name is followed by "(2 of 3)".
  const long which = static_cast<long>(place - same.begin()) + 1;
  const std::wstring pattern = Tr("%1% (%2% of %3%)");
  try {
    return (boost::wformat(pattern) % name % which % same.size()).str();
  } catch (const std::exception&) {
    // A catalogue's broken translation; the English one is not.
    return (boost::wformat(L"%1% (%2% of %3%)") % name % which % same.size()).str();
  }
}

// Can be called at any time: it rebuilds the notice while the call is on local hold and hides it
// otherwise, also when there is no channel.
void LocalCallListItem::ShowHoldNotice() {
  if (channel_ && channel_->IsOnLocalHold()) {
    liveAidActionItem_->ClearMembers();
    liveAidActionItem_->AddMember(Format("%1% on hold", HeldCallName()));
    auto& resume = liveAidActionItem_->AddMember(Tr("Resume"));
    resume.SetToolTip(Tr("Resume call"));
    liveAidConnections_[2] = resume.ConnectOnClicked([this] { HandleMenuHoldResume(); });
    // Shown again inside the hold, the notice keeps its place: its row only
    // takes the rebuilt members (whose Resume is the one that answers).
    liveAidActionItem_->Show();
  } else {
    // OnHoldRemindTimer puts the exclamation icon on this same item. Taking it off when the hold
    // ends lets the next hold start without it, until its own reminder comes.
    liveAidActionItem_->SetIcon(mdl::LiveAidItem::NoIcon);
    liveAidActionItem_->Hide();
  }
}

// Posts a separate notice for the failure and gives it away at the end, so it can stay after the
// row is gone. Nothing that its click handlers use may therefore point to the row.
void LocalCallListItem::HandleFailure() {
  const mdl::FailedCall failed(channel_);
  // A failure without a response posts nothing and leaves stateInfoText_ as it was.
  if (!failed.HasResponse()) return;
  stateInfoText_ = failed.GetTitle();
  auto notice = std::make_unique<mdl::LiveAidItem>(mdl::LiveAidItem::MessageType, 0);
  notice->AddMember(failed.GetMessage());
  // A monitored row gets only the text, icon and details: no tone, no action and no dialog.
  if (GetKind() != kMonitoredKind) {
    failed.PlayTone(GetCallRowServices().alertHandler.get());
    const int code = failed.GetStatusCode();
    const std::wstring& warning = failed.GetWarningCode();
    // Chooses between logging in and dialling again. Status 407 is enough by itself, while 403
    // needs warning 701 or 702: a 403 with another warning, or with none, gets Retry like the
    // other failures.
    if (code == 407 || (code == 403 && (warning == L"701" || warning == L"702"))) {
      auto& again = notice->AddMember(Tr("Log in again"));
      again.SetToolTip(Tr("Please try logging in again"));
      // The notice outlives the row: its action holds nothing of the row.
      again.ConnectOnClicked([] { LocalCallListItem::PostLogInAgainCommand(); });
      wxWindow* owner = GetCallRowServices().mainWindow;
      // The main window is preferred as parent; the row's own top-level window stands in when
      // there is none.
      auto* dialog = new MessageDialog(owner ? owner : wxGetTopLevelParent(this), _("Unauthorized to call"),
                                       _("The call failed because you are unauthorized to make calls.\nThis may be "
                                         "due to licence restrictions or changed credentials.\nWould you like to "
                                         "log in again now?"),
                                       wxYES | wxNO, "wxART_INFORMATION");
      dialog->okSignal.connect([] { LocalCallListItem::PostLogInAgainCommand(); });
    } else {
      auto& retry = notice->AddMember(Tr("Retry"));
      retry.SetToolTip(Tr("Dial the number again"));
      // The channel, not the row: the notice outlives the row.
      retry.ConnectOnClicked([call = channel_] {
        mdl::ILocalCallManager* calls = GetCallRowServices().localCallManager;
        try {
          if (call && calls) mdl::CallAgain(*calls, *call);
        } catch (const std::exception& e) {
          BLOG_DEBUG(brisol::log_channel::gui) << "No address to dial again: " << e.what();
        }
      });
    }
  }
  notice->SetIcon(mdl::LiveAidItem::ExclamationIcon);
  if (!failed.GetDetails().empty()) notice->SetMoreInfoUrl(failed.GetDetails());
  // Ownership moves out here, so everything the notice needs must be set before this line; the
  // pointer is empty afterwards.
  mdl::LiveAidItem::LeaveOwnership(std::move(notice), mdl::LiveAidItem::ShortLifetime);
}

// Sends the main window a menu command, as if the user had picked it. wxPostEvent queues the
// event, so it is handled after the current click handler has returned. Without a main window
// nothing happens.
void LocalCallListItem::PostLogInAgainCommand() {
  wxWindow* main = GetCallRowServices().mainWindow;
  if (!main) return;
  wxCommandEvent command(wxEVT_MENU, kLogInAgainCommand);
  command.SetEventObject(main);
  wxPostEvent(main, command);
}

void LocalCallListItem::OnHoldRemindTimer(const boost::shared_ptr<mdl::ILocalCallChannel>& channel) {
  BLOG_DEBUG(brisol::log_channel::eventhandler)
      << L"Handle Hold Reminder: Call: " << (channel ? channel->GetId() : std::wstring());
  // Only adds the icon and shows the item again. The text and Resume are those ShowHoldNotice
  // built when the hold began.
  liveAidActionItem_->SetIcon(mdl::LiveAidItem::ExclamationIcon);
  liveAidActionItem_->Show();
}

void LocalCallListItem::OnMicLevelTooLow(const boost::shared_ptr<mdl::ILocalCallChannel>&, bool tooLow) {
  BLOG_DEBUG(brisol::log_channel::eventhandler)
      << L"Handle MicLevel too low for call " << (channel_ ? channel_->GetId() : std::wstring()) << L": " << tooLow;
  // The old notice goes first, so there is at most one, and a report that the level is fine again
  // just removes it. Unlike the failure notice, this one stays owned by the row and ends with it.
  micLevelItem_.reset();
  if (!tooLow) return;
  micLevelItem_ = std::make_unique<mdl::LiveAidItem>(mdl::LiveAidItem::ActivityType, 0);
  micLevelItem_->AddMember(Tr("No microphone signal detected. Please check your microphone."));
  micLevelItem_->SetIcon(mdl::LiveAidItem::ExclamationIcon);
  micLevelItem_->Show();
}

void LocalCallListItem::OnIncompatibleMediaError(const boost::shared_ptr<mdl::ILocalCallChannel>& channel,
                                                 const std::wstring& message) {
  BLOG_DEBUG(brisol::log_channel::eventhandler) << L"Handle IncompatibleMediaError: Call: "
                                                << (channel ? channel->GetId() : std::wstring()) << L" / " << message;
  auto notice = std::make_unique<mdl::LiveAidItem>(mdl::LiveAidItem::MessageType, 0);
  notice->SetIcon(mdl::LiveAidItem::ExclamationIcon);
  // The message serves as the catalogue key; wxGetTranslation returns it unchanged when there is
  // no entry.
  notice->AddMember(wxGetTranslation(message).ToStdWstring());
  mdl::LiveAidItem::LeaveOwnership(std::move(notice), mdl::LiveAidItem::LongLifetime);
}

void LocalCallListItem::OnRecordingRequestCompleted(const boost::shared_ptr<mdl::ILocalCallChannel>& channel,
                                                    bool requestToEnable, bool success, long) {
  BLOG_DEBUG(brisol::log_channel::eventhandler)
      << L"Handle RecordingRequestCompleted for call " << (channel ? channel->GetId() : std::wstring())
      << L". RequestToEnable=" << requestToEnable << L" Success=" << success;
  // Comes before the early return, so the row is refreshed after every answer, successful or not.
  UpdateGUI();
  // Only a failed start is told. A request to stop that fails has requestToEnable false and
  // returns here without a notice.
  if (!requestToEnable || success) return;
  auto notice = std::make_unique<mdl::LiveAidItem>(mdl::LiveAidItem::MessageType, 0);
  notice->AddMember(Tr("Start Recording Failed"));
  notice->SetIcon(mdl::LiveAidItem::ExclamationIcon);
  mdl::LiveAidItem::LeaveOwnership(std::move(notice), mdl::LiveAidItem::ShortLifetime);
}

// Shows or hides the line as a whole. OnStateChanged also calls it directly, with FeedbackNone, to
// clear old feedback on connecting or starting a transfer.
void LocalCallListItem::OnFeedbackChanged(FeedbackState state, const std::wstring& text) {
  BLOG_DEBUG(brisol::log_channel::eventhandler) << L"Handle Feedback Changed for call "
                                                << (channel_ ? channel_->GetId() : std::wstring()) << L"(" << text
                                                << L")";
  if (state == FeedbackNone) {
    feedbackText_->SetLabel(wxEmptyString);
    GetSizer()->Show(feedbackSizer_, false);
  } else {
    feedbackText_->SetLabel(wxGetTranslation(text));
    feedbackIcon_->SetBitmap(Picture(*this, L"liveaid_exclamation.png"));
    GetSizer()->Show(feedbackSizer_, true);
  }
  // Showing or hiding a sizer's item does not move its neighbours by itself; this closes or opens
  // the gap.
  Layout();
}

}  // namespace gui
