/*
 * Keeps one desktop notification in step with each incoming call. Calls are watched from the
 * moment they are added until they are removed, and each state change decides whether a notice is
 * shown or closed. The map entry holds the notice's id, the state connection and any name look-up,
 * so closing the notice or removing the call ends what belongs to it. The notifier is held by
 * reference and has to outlive this object.
 */
#include "calls/services/incoming_call_notices.h"

#include "brisolutils/log.h"
#include "brisolutils/log_channels.h"
#include "brisolutils/text_conversions.h"
#include "engine/call/call_by_address.h"
#include "engine/call/ilocal_call_manager.h"
#include "engine/contact/icontact.h"

namespace gui {

IncomingCallNotices::IncomingCallNotices(mdl::ILocalCallManager& calls, DesktopNotifier& notifier,
                                         std::function<void()> open, std::function<bool()> wanted,
                                         NameLookup lookUp)
    : notifier_(notifier), open_(std::move(open)), wanted_(std::move(wanted)), lookUp_(std::move(lookUp)) {
  added_ = calls.ConnectOnChannelAdded([this](const mdl::ILocalCallChannel::Ptr& c) { OnAdded(c); });
  removed_ = calls.ConnectOnChannelRemoved([this](const mdl::ILocalCallChannel::Ptr& c) { OnRemoved(c); });
  // Calls that exist already send no added signal, so they are taken up here.
  for (const auto& call : calls.GetChannels()) OnAdded(call);
}

IncomingCallNotices::~IncomingCallNotices() {
  // Takes the notices off the desktop, as no state change will reach them from here on.
  for (auto& [id, watched] : calls_) CloseNotice(watched);
}

std::wstring IncomingCallNotices::CallerOf(const mdl::ILocalCallChannel& call) { return mdl::RemotePartyLabel(call); }

void IncomingCallNotices::OnAdded(const mdl::ILocalCallChannel::Ptr& call) {
  // Outgoing calls get no entry, and the other handlers pass over calls without one.
  if (!call || !call->IsIncoming()) return;
  Watched& watched = calls_[call->GetId()];
  watched.state = call->ConnectOnStateChanged([this](const mdl::ILocalCallChannel::Ptr& c) { OnStateChanged(c); });
  // The call may be ringing already, with no further signal to say so.
  OnStateChanged(call);
}

void IncomingCallNotices::OnStateChanged(const mdl::ILocalCallChannel::Ptr& call) {
  if (!call) return;
  auto it = calls_.find(call->GetId());
  if (it == calls_.end()) return;
  Watched& watched = it->second;
  const bool ringing = call->GetState() == mdl::ILocalCallChannel::StateRinging;
  if (!ringing) {
    CloseNotice(watched);
    return;
  }
  // A repeated ringing report does not show a second notice. A call that was turned down once is
  // not asked about again either, even if the window has since gone to the back.
  if (watched.notice || watched.decided) return;
  watched.decided = true;
  if (wanted_ && !wanted_()) {
    BLOG_DEBUG(brisol::log_channel::gui) << L"No desktop notification of the call " << call->GetId()
                                         << L": the window is in front";
    return;
  }
  // The actions hold the call weakly: a call that ended is never answered.
  boost::weak_ptr<mdl::ILocalCallChannel> weak = call;
  DesktopNotifier::Actions actions;
  actions.answer = [weak] {
    // Checked at the click, because the call may have moved on while the notice was showing.
    if (auto c = weak.lock(); c && c->CanAnswer()) c->AnswerClickWithText(std::wstring());
  };
  actions.decline = [weak] {
    if (auto c = weak.lock(); c && c->GetState() == mdl::ILocalCallChannel::StateRinging) c->HangupClick();
  };
  actions.open = open_;
  const std::wstring caller = CallerOf(*call);
  BLOG_DEBUG(brisol::log_channel::gui) << L"Desktop notification of the call " << call->GetId();
  watched.notice = notifier_.ShowIncomingCall(caller, std::wstring(), std::move(actions));
  // Comes after the notice is stored, since the found name is dropped when there is no notice to
  // rename.
  LookUpName(*call, watched);
}

void IncomingCallNotices::LookUpName(const mdl::ILocalCallChannel& call, Watched& watched) {
  const auto contact = call.GetContact();
  if (!lookUp_ || !contact) return;
  // As the call's row: only a caller whose own name is none, or the number.
  const std::wstring number = contact->GetNumberOrAddress();
  const std::wstring name = contact->GetDisplayName();
  // With number "1234", a display name that is empty or "1234" is looked up, while "Reception" is
  // kept.
  if (number.empty() || (!name.empty() && name != number)) return;
  const std::wstring id = call.GetId();
  // Captures the id and not the entry, which may be erased before the answer. Keeping the handle
  // keeps the look-up going.
  watched.lookup = lookUp_(number, [this, id](const std::wstring& found) {
    auto it = calls_.find(id);
    if (found.empty() || it == calls_.end() || !it->second.notice) return;
    BLOG_DEBUG(brisol::log_channel::gui) << L"Desktop notification of the call " << id << L" names " << found;
    notifier_.RenameIncomingCall(it->second.notice, found);
  });
}

void IncomingCallNotices::OnRemoved(const mdl::ILocalCallChannel::Ptr& call) {
  if (!call) return;
  auto it = calls_.find(call->GetId());
  if (it == calls_.end()) return;
  CloseNotice(it->second);
  calls_.erase(it);
}

void IncomingCallNotices::CloseNotice(Watched& watched) {
  // Dropped first so that a late name does not reach a closed notice.
  watched.lookup.reset();
  if (!watched.notice) return;
  notifier_.Close(watched.notice);
  // With the id back at 0, closing again does nothing.
  watched.notice = 0;
}

}  // namespace gui
