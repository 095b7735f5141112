/*
 * Turns the manager's not-started signal into a notice with links, and the user's choice into a
 * second attempt. OnNotStarted records the unstarted call and the ids in its way. Choosing to end
 * them hangs those calls up, and their removals come back through OnRemoved, which strikes the ids
 * off. PlaceWhenAllGone calls again once the set is empty and placing_ is set. A newer notice
 * overwrites all of that state.
 */
#include "calls/services/unstarted_call_notice.h"

#include <wx/intl.h>

#include "brisolutils/log.h"
#include "brisolutils/log_channels.h"
#include "engine/call/call_again.h"
#include "engine/call/call_by_address.h"
#include "ui/live_aid/live_aid_item.h"

namespace gui {

namespace {

std::wstring Tr(const wchar_t* text) { return wxGetTranslation(text).ToStdWstring(); }

// Replaces the first occurrence of each mark and leaves a format without the mark as it is: "End
// %1% and call" with "Ann" gives "End Ann and call". Numbered marks let a translation put them in
// another order.
std::wstring Filled(std::wstring format, const std::wstring& one, const std::wstring& two = std::wstring()) {
  for (const auto& [mark, value] : {std::pair<std::wstring, std::wstring>{L"%1%", one}, {L"%2%", two}}) {
    const std::size_t at = format.find(mark);
    if (at != std::wstring::npos) format.replace(at, mark.size(), value);
  }
  return format;
}

}  // namespace

UnstartedCallNotice::UnstartedCallNotice(mdl::ILocalCallManager& calls, std::weak_ptr<mdl::ILiveAidManager> liveAid)
    : calls_(calls), liveAid_(std::move(liveAid)) {
  notStarted_ = calls_.ConnectOnCallNotStarted(
      [this](const mdl::ILocalCallChannel::Ptr& call, const std::vector<mdl::ILocalCallChannel::Ptr>& unheld) {
        OnNotStarted(call, unheld);
      });
  removed_ = calls_.ConnectOnChannelRemoved([this](const mdl::ILocalCallChannel::Ptr& call) { OnRemoved(call); });
}

UnstartedCallNotice::~UnstartedCallNotice() {
  // The signals go first, so that neither can reach OnNotStarted or OnRemoved while the notice is
  // being destroyed.
  notStarted_.reset();
  removed_.reset();
  notice_.reset();
}

// Two names, Ann and Bob, are joined to "Ann, Bob" and take the plural sentence; one name takes
// the singular, and an empty list a sentence that names nobody.
std::wstring UnstartedCallNotice::Text(const std::wstring& called, const std::vector<std::wstring>& unheld) {
  std::wstring others;
  for (const std::wstring& name : unheld) others += (others.empty() ? L"" : L", ") + name;
  if (unheld.empty()) {
    return Filled(Tr(L"The call to %1% did not start: the other calls could not be put on hold."), called);
  }
  return Filled(unheld.size() == 1 ? Tr(L"The call to %1% did not start: the call with %2% could not be put on hold.")
                                   : Tr(L"The call to %1% did not start: the calls with %2% could not be put on hold."),
                called, others);
}

void UnstartedCallNotice::OnNotStarted(const mdl::ILocalCallChannel::Ptr& call,
                                       const std::vector<mdl::ILocalCallChannel::Ptr>& unheld) {
  if (!call) return;
  const std::wstring called = mdl::RemotePartyLabel(*call);
  std::vector<std::wstring> names;
  blocking_.clear();
  for (const auto& other : unheld) {
    if (!other) continue;
    names.push_back(mdl::RemotePartyLabel(*other));
    blocking_.insert(other->GetId());
  }
  unstarted_ = call;
  // A choice made on an earlier notice must not place this call without a new click.
  placing_ = false;
  auto notice = std::make_unique<mdl::LiveAidItem>(liveAid_, mdl::LiveAidItem::MessageType,
                                                   mdl::LiveAidItem::AlwaysClosable);
  notice->SetIcon(mdl::LiveAidItem::ExclamationIcon);
  notice->AddMember(Text(called, names) + L" ");
  // Without an id to wait for there is nothing to end or keep, so the notice is text only.
  if (!blocking_.empty()) {
    auto& end = notice->AddMember(names.size() == 1 ? Filled(Tr(L"End %1% and call"), names.front())
                                                    : Tr(L"End them and call"));
    end.SetToolTip(Filled(Tr(L"Hang up, then call %1%"), called));
    // Not inside the link's own click: ending the notice takes the link.
    end.ConnectOnClicked([this] { EndThemAndCall(); }, true);
    notice->AddMember(L" ");
    auto& keep = notice->AddMember(Tr(L"Keep"));
    keep.SetToolTip(names.size() == 1 ? Filled(Tr(L"Keep the call with %1%"), names.front())
                                      : Tr(L"Keep those calls"));
    keep.ConnectOnClicked(
        [this] {
          BLOG_INFO(brisol::log_channel::userinteraction) << L"Keep the calls that would not hold";
          // OnRemoved then no longer finds their ids, so these calls ending later places nothing.
          blocking_.clear();
        },
        true);
  }
  BLOG_INFO(brisol::log_channel::gui) << L"The call to " << called << L" did not start: " << names.size()
                                      << L" call(s) would not go on hold";
  notice_ = std::move(notice);
  notice_->Show();
}

void UnstartedCallNotice::EndThemAndCall() {
  BLOG_INFO(brisol::log_channel::userinteraction) << L"End the calls that would not hold, then call";
  // Set before the first hang-up, so that a removal reported from inside HangupClick already
  // counts.
  placing_ = true;
  // Walks a copy, because OnRemoved erases from blocking_ and could do so during the loop.
  for (const std::wstring& id : std::set<std::wstring>(blocking_)) {
    if (const auto call = calls_.GetChannel(id)) {
      call->HangupClick();
    } else {
      // A call already gone sends no further removal; its id would hold up the new call for good.
      blocking_.erase(id);
    }
  }
  // Needed when every call had already gone. If a removal in the loop has placed the call,
  // placing_ is false again and this does nothing.
  PlaceWhenAllGone();
}

void UnstartedCallNotice::OnRemoved(const mdl::ILocalCallChannel::Ptr& call) {
  if (!call || blocking_.erase(call->GetId()) == 0) return;
  PlaceWhenAllGone();
}

void UnstartedCallNotice::PlaceWhenAllGone() {
  if (!placing_ || !blocking_.empty()) return;
  // Cleared before calling, so that one choice places one call.
  placing_ = false;
  BLOG_INFO(brisol::log_channel::gui) << L"The calls that would not hold are gone: calling again";
  if (unstarted_) mdl::CallAgain(calls_, *unstarted_, true);
}

}  // namespace gui
