/*
 * Watches the application's input events and lets Return or NumPad Enter answer a ringing call.
 * Signals from the call manager and from the announced calls record which call rang last and
 * switch answering on; a mouse button or another key switches it off. FilterEvent sorts the events
 * and hands the two Enter keys to HandleKeyEvent, which answers only while answering is on and the
 * remembered call still rings.
 */
#include "calls/services/answer_with_enter.h"

#include <wx/event.h>

#include "brisolutils/log.h"
#include "brisolutils/log_channels.h"
#include "engine/call/ilocal_call_manager.h"

namespace gui {

AnswerWithEnter::AnswerWithEnter(mdl::ILocalCallManager& calls, std::function<bool()> returnAnswers)
    : returnAnswers_(std::move(returnAnswers)) {
  callCreated_ = calls.ConnectOnChannelAdded([this](const mdl::ILocalCallChannel::Ptr& c) { OnCallCreated(c); });
  callTerminated_ =
      calls.ConnectOnChannelRemoved([this](const mdl::ILocalCallChannel::Ptr& c) { OnCallTerminated(c); });
  wxEvtHandler::AddFilter(this);
}

// wxWidgets keeps a plain pointer to the filter, so it must be taken out before the object goes.
AnswerWithEnter::~AnswerWithEnter() { wxEvtHandler::RemoveFilter(this); }

void AnswerWithEnter::EnableAnswerWithEnter() {
  if (enabled_) return;
  BLOG_DEBUG(brisol::log_channel::general) << L"Enable Answer with Enter";
  enabled_ = true;
}

void AnswerWithEnter::DisableAnswerWithEnter() {
  if (!enabled_) return;
  BLOG_DEBUG(brisol::log_channel::general) << L"Disable Answer with Enter";
  enabled_ = false;
}

int AnswerWithEnter::HandleKeyEvent(const wxKeyEvent& event) {
  if (!enabled_) {
    BLOG_DEBUG(brisol::log_channel::general) << L"Answer with Enter is currently disabled";
    return kLetThrough;
  }
  // NumPad Enter skips the setting. Plain Return needs returnAnswers_ to be set and to return
  // true; an empty function counts as no.
  const bool numPad = event.GetKeyCode() == WXK_NUMPAD_ENTER;
  if (!numPad && !(returnAnswers_ && returnAnswers_())) {
    BLOG_DEBUG(brisol::log_channel::general) << L"Return pressed but answer with enter is not selected";
    return kLetThrough;
  }
  BLOG_DEBUG(brisol::log_channel::general) << L"Enter pressed (" << (numPad ? L"NumPad Enter" : L"Return")
                                           << L"): try to answer call if ringing";
  // The weak pointer yields null once the call is gone, and the state is read afresh because
  // ringingCall_ is not reset when a call stops ringing.
  mdl::ILocalCallChannel::Ptr call = ringingCall_.lock();
  if (!call || call->GetState() != mdl::ILocalCallChannel::StateRinging) return kLetThrough;
  // One key press answers once: a further Enter passes through until a call rings or ends.
  DisableAnswerWithEnter();
  call->AnswerClickWithText(std::wstring());
  return kConsumed;
}

int AnswerWithEnter::FilterEvent(wxEvent& event) {
  const wxEventType type = event.GetEventType();
  if (type == wxEVT_LEFT_DOWN || type == wxEVT_LEFT_UP || type == wxEVT_LEFT_DCLICK || type == wxEVT_MIDDLE_DOWN ||
      type == wxEVT_MIDDLE_UP || type == wxEVT_MIDDLE_DCLICK || type == wxEVT_RIGHT_DOWN || type == wxEVT_RIGHT_UP ||
      type == wxEVT_RIGHT_DCLICK || type == wxEVT_AUX1_DOWN || type == wxEVT_AUX1_UP || type == wxEVT_AUX2_DOWN ||
      type == wxEVT_AUX2_UP) {
    DisableAnswerWithEnter();
    return kLetThrough;
  }
  // Key downs only: the release of the key that rang through, or of a
  // modifier held for a shortcut, is not the user doing something else.
  if (type != wxEVT_KEY_DOWN) return kLetThrough;
  const auto& key = static_cast<const wxKeyEvent&>(event);
  if (key.GetKeyCode() != WXK_RETURN && key.GetKeyCode() != WXK_NUMPAD_ENTER) {
    DisableAnswerWithEnter();
    return kLetThrough;
  }
  BLOG_DEBUG(brisol::log_channel::userinteraction) << L"Return/Enter pressed";
  return HandleKeyEvent(key);
}

void AnswerWithEnter::OnCallCreated(const mdl::ILocalCallChannel::Ptr& call) {
  if (!call) return;
  BLOG_DEBUG(brisol::log_channel::eventhandler) << L"Handle Call Created. Call: " << call->GetId();
  // Stored before the ringing check below, since OnCallStateChanged remembers only calls whose id
  // is in this map.
  stateConnections_[call->GetId()] =
      call->ConnectOnStateChanged([this](const mdl::ILocalCallChannel::Ptr& c) { OnCallStateChanged(c); });
  // A call that is already ringing when the manager announces it.
  if (call->GetState() == mdl::ILocalCallChannel::StateRinging) OnCallStateChanged(call);
}

void AnswerWithEnter::OnCallStateChanged(const mdl::ILocalCallChannel::Ptr& call) {
  if (!call) return;
  BLOG_DEBUG(brisol::log_channel::eventhandler) << L"Handle Call State changed. Call: " << call->GetId();
  if (call->GetState() != mdl::ILocalCallChannel::StateRinging) return;
  // The latest call to ring wins: if A rings and then B, Enter goes to B.
  if (stateConnections_.count(call->GetId())) ringingCall_ = call;
  EnableAnswerWithEnter();
}

void AnswerWithEnter::OnCallTerminated(const mdl::ILocalCallChannel::Ptr& call) {
  if (!call) return;
  BLOG_DEBUG(brisol::log_channel::eventhandler) << L"Handle Call Terminated. Call: " << call->GetId();
  stateConnections_.erase(call->GetId());
  EnableAnswerWithEnter();
}

}  // namespace gui
