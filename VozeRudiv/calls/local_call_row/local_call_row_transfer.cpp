// Transfers from the local call row: the transfer button and its bypass
// entry, "Transfer to here", cancelling, the outcome of the row's own
// transfer, and the state badge blinking while a transfer failed.
#include <exception>
#include <memory>

#include <boost/format.hpp>
#include <wx/stattext.h>
#include <wx/wupdlock.h>

#include "brisolutils/log.h"
#include "brisolutils/log_channels.h"
#include "brisolutils/timer_source.h"
#include "calls/local_call_row/call_row_services.h"
#include "calls/local_call_row/local_call_list_item.h"
#include "calls/local_call_row/local_call_row_parts.h"
#include "engine/call/ialert_handler.h"
#include "engine/call/ilocal_call_channel.h"
#include "engine/contact/icontact.h"
#include "engine/iapp_state_manager.h"
#include "ui/controls/bitmap_dropdown_button.h"
#include "ui/live_aid/live_aid_item.h"

namespace gui {

using call_row_parts::Format;
using call_row_parts::SetTransferFlags;
using call_row_parts::Tr;

namespace {

// Why the transfer's target refused, in the user's words, with the code the
// server gave (a support call asks for it).
std::wstring TransferFailureReason(long code) {
  // Searched from top to bottom, first match wins. A listed code becomes its word plus the number,
  // so 486 reads "busy (486)"; a code outside the table, such as 500, falls through to "error
  // 500".
  struct Reason {
    long code;
    const char* text;
  };
  static const Reason kReasons[] = {
      {403, "refused"},    {404, "not found"}, {408, "no answer"}, {480, "not available"}, {481, "call ended"},
      {486, "busy"},       {487, "cancelled"}, {600, "busy"},      {603, "declined"},      {604, "not found"},
  };
  for (const Reason& reason : kReasons) {
    if (reason.code == code) return Tr(reason.text) + L" (" + std::to_wstring(code) + L")";
  }
  return Format("error %1%", std::to_wstring(code));
}

// The call waiting for its transfer target, if it is a call of this device.
boost::shared_ptr<mdl::ILocalCallChannel> TransferringCall() {
  mdl::IAppStateManager* states = GetCallRowServices().appStateManager;
  // The cast drops a transferring channel of another kind: it gives null, as does a missing state
  // manager, and both end in the empty pointer that OnTransferToBtn tests for.
  auto* call = states ? dynamic_cast<mdl::ILocalCallChannel*>(states->GetTransferChannel()) : nullptr;
  if (!call) return {};
  // shared_from_this throws when no shared_ptr owns the object. Turning that into an empty pointer
  // leaves the caller one case to check.
  try {
    return call->shared_from_this();
  } catch (const boost::bad_weak_ptr&) {
    return {};
  }
}

}  // namespace

void LocalCallListItem::OnTransferBtn(wxCommandEvent&) {
  BLOG_DEBUG(brisol::log_channel::userinteraction) << L"Clicked on Button Transfer";
  // Both flags are cleared before the transfer starts, so a bypass chosen earlier from the menu
  // does not carry over into a plain transfer.
  SetTransferFlags(false, false);
  if (channel_) channel_->TransferClick();
}

void LocalCallListItem::OnTransferMenuClicked(wxBitmapDropdownMenuEvent& event) {
  BLOG_DEBUG(brisol::log_channel::userinteraction) << L"Clicked on Button Transfer menu";
  SetTransferFlags(false, false);
  // Tag 1 is the bypass entry. Any other tag leaves the flags cleared and starts no transfer.
  if (event.GetTag() != 1) return;
  BLOG_DEBUG(brisol::log_channel::userinteraction) << L"Clicked on Button Transfer bypass diversion";
  SetTransferFlags(true, false);
  if (channel_) channel_->TransferClick();
}

void LocalCallListItem::OnTransferToBtn(wxCommandEvent&) {
  BLOG_DEBUG(brisol::log_channel::userinteraction) << L"Clicked on Button Transfer To";
  try {
    // The row's own call is the target here and the waiting call is the source. Holding the source
    // as a shared_ptr keeps it alive until TransferTo has returned.
    const auto source = TransferringCall();
    if (!source || !channel_) return;
    if (source->TransferTo(channel_) == mdl::ICallControl::OperationNotPossible) {
      // Nothing started: the call still waits for a target (or a cancel).
      BLOG_DEBUG(brisol::log_channel::gui) << L"Transfer to " << channel_->GetId() << L" not possible now";
      return;
    }
    // Reached for any result but OperationNotPossible. Marking the transfer as in progress before
    // that check would end the wait for a target although nothing had started.
    if (mdl::IAppStateManager* states = GetCallRowServices().appStateManager) states->SetTransferInProgress();
  } catch (const std::exception& e) {
    BLOG_DEBUG(brisol::log_channel::gui) << "A CATCH_ALL exception occurred: " << e.what();
  }
}

void LocalCallListItem::TransferCancelClick() {
  BLOG_DEBUG(brisol::log_channel::userinteraction) << L"Cancel transfer from Menu/LiveAid";
  if (channel_) channel_->TransferCancelClick();
}

void LocalCallListItem::OnTransferCompleted(const boost::shared_ptr<mdl::ILocalCallChannel>&, long responseCode,
                                            const std::wstring& destination) {
  if (!channel_) return;
  BLOG_DEBUG(brisol::log_channel::eventhandler)
      << L"Handle Transfer Completed for call " << channel_->GetId() << L". ResponseCode=" << responseCode
      << L". Destination=" << destination;
  // Both notices are emptied before the branch, since AddMember adds to what is there and an
  // earlier transfer's text would otherwise stay in front.
  liveAidStateItem_->ClearMembers();
  liveAidCallItem_->ClearMembers();
  // Codes below 400 count as accepted or under way, so 202 gives the "Transferring" notice; 400
  // and above, such as 486, go to OnTransferFailed.
  if (responseCode < 400) {
    // A party without a name is shown by its number, never as a blank.
    const auto contact = channel_->GetContact();
    std::wstring name = CallerName();
    if (name.empty() && contact) name = contact->GetNumberOrAddress();
    const std::wstring text = Tr("Transferring %1% to %2%");
    // boost::format throws when a translated text has placeholders that do not fit the arguments.
    // The bare text is shown then, so a bad translation costs the names but not the notice.
    try {
      liveAidStateItem_->AddMember((boost::wformat(text) % name % destination).str());
    } catch (const std::exception& e) {
      BLOG_DEBUG(brisol::log_channel::gui) << "A CATCH_ALL exception occurred: " << e.what();
      liveAidStateItem_->AddMember(text);
    }
    liveAidCallItem_->Hide();
    transferResultText_ = Format("Transferring to %1%", destination);
    liveAidStateItem_->Show();
  } else {
    // The failure has a notice of its own; an emptied one would stand
    // beside it.
    liveAidStateItem_->Hide();
    liveAidCallItem_->Hide();
    OnTransferFailed(destination, responseCode);
  }
  UpdateGUI();
}

void LocalCallListItem::OnTransferFailed(const std::wstring& destination, long code) {
  std::wstring name = CallerName();
  // Unlike OnTransferCompleted, this method does not return when the row has no call, so the
  // channel is tested before its contact is read.
  if (name.empty() && channel_ && channel_->GetContact()) name = channel_->GetContact()->GetNumberOrAddress();
  const std::wstring reason = TransferFailureReason(code);
  std::wstring text;
  std::wstring feedback;
  try {
    // The number of arguments has to match the text: two without a destination, three with one,
    // where the reason moves from %2% to %3%. A mismatch throws and lands in the handler below.
    text = destination.empty()
               ? (boost::wformat(Tr("Transfer of %1% failed: %2%. ")) % name % reason).str()
               : (boost::wformat(Tr("Transfer of %1% to %2% failed: %3%. ")) % name % destination % reason).str();
    feedback = destination.empty() ? Format("Transfer failed: %1%", reason)
                                   : (boost::wformat(Tr("Transfer to %1% failed: %2%")) % destination % reason).str();
  } catch (const std::exception& e) {
    BLOG_DEBUG(brisol::log_channel::gui) << "A CATCH_ALL exception occurred: " << e.what();
    text = Tr(destination.empty() ? "Transfer of %1% failed: %2%. " : "Transfer of %1% to %2% failed: %3%. ");
    feedback = Tr("Transfer failed");
  }
  auto notice = std::make_unique<mdl::LiveAidItem>(mdl::LiveAidItem::MessageType, 0);
  notice->SetIcon(mdl::LiveAidItem::ExclamationIcon);
  notice->AddMember(text);
  // Ownership passes on here, so the notice must be complete before this line; afterwards the
  // local pointer is empty.
  mdl::LiveAidItem::LeaveOwnership(std::move(notice), mdl::LiveAidItem::ShortLifetime);

  OnFeedbackChanged(FeedbackWarning, feedback);
  // The alert handler is optional. Without one the notice and the feedback line still appear,
  // without the tone and the call for attention.
  if (const auto alerts = GetCallRowServices().alertHandler) {
    alerts->RequestUserAttention();
    alerts->PlayConnectErrorTone(false);
  }
}

void LocalCallListItem::BlinkStep(int step) {
  // Holds back painting until the step ends, so the reset background is not seen before the final
  // colours are in place.
  wxWindowUpdateLocker freeze(this);
  // Even steps show the plain look, odd ones the look of the call's state: step 0 is plain, step 1
  // follows 700 ms later in the state's colours, step 2 is plain again. No step is the last; the
  // chain runs until delayedAction_ is reset or replaced.
  blinkPlain_ = step % 2 == 0;
  SetBackgroundColour(normalBackground_);
  if (!blinkPlain_) {
    OnStateChanged(channel_);
  } else {
    UpdateStatusColours();
  }
  durationText_->Refresh();
  Refresh();
  // Replacing the timer may destroy the one running this step: the timer
  // source allows it.
  delayedAction_ = GetCallRowServices().timers->StartOneShot(700, [this, step] { BlinkStep(step + 1); });
}

void LocalCallListItem::StopBlinking() {
  // The pending step goes first, so that none can turn the plain look on again. Redrawing from the
  // call's state then gives the right colours whichever half of the blink was showing.
  delayedAction_.reset();
  blinkPlain_ = false;
  OnStateChanged(channel_);
}

}  // namespace gui
