/*
 * Collects a notice's content, posts it through the manager and takes it away again. Content calls
 * raise changed_; the first Show adds the notice to the manager, and a later one fires the changed
 * signal if the flag was raised since. Hide, Close, the end of a lifetime and destruction all lead
 * to RemoveFromManager, which acts only while shown_ is set. An owned notice holds itself in
 * self_, so hiding it destroys it, while one kept by its poster can be shown again.
 */
#include "ui/live_aid/live_aid_item.h"

#include <algorithm>
#include <chrono>

#include <wx/intl.h>

#include "brisolutils/async_exec.h"
#include "brisolutils/log.h"
#include "brisolutils/log_channels.h"
#include "ui/live_aid/live_aid_manager.h"

namespace mdl {

using brisol::log_channel::gui;

namespace {

wxDateTime NowToTheSecond() {
  wxDateTime now = wxDateTime::Now();
  now.SetMillisecond(0);
  return now;
}

// Reduces a time to its calendar day, so that differences count midnights passed rather than spans
// of 24 hours. wxDateTime counts months from 0 and chrono from 1: March is 2 there and becomes 3.
std::chrono::sys_days CalendarDay(const wxDateTime& time) {
  return std::chrono::year_month_day(std::chrono::year(time.GetYear()),
                                     std::chrono::month(static_cast<unsigned>(time.GetMonth()) + 1),
                                     std::chrono::day(time.GetDay()));
}

}  // namespace

LiveAidItem::LiveAidItem(int type, int closeMode) : LiveAidItem(LiveAidManager::GetShared(), type, closeMode) {}

LiveAidItem::LiveAidItem(std::weak_ptr<ILiveAidManager> manager, int type, int closeMode)
    : manager_(std::move(manager)), type_(type), closeMode_(closeMode), timeStamp_(NowToTheSecond()) {}

LiveAidItem::~LiveAidItem() {
  // While the notice is still whole: its row and the manager read it.
  RemoveFromManager();
  // Needed although RemoveFromManager does the same: that returns early for a notice that is not
  // shown, which may still have details tied to it.
  TakeDetailsAway();
  selfDestruction_.reset();
  members_.clear();
  moreInfo_.reset();
}

ILiveAidItemMember& LiveAidItem::Append(int type, const std::wstring& text) {
  changed_ = true;
  members_.push_back(std::make_unique<LiveAidItemMember>(this, type, text));
  // Each member is an object of its own on the heap, so the reference stays good as the list
  // grows; ClearMembers ends it.
  return *members_.back();
}

ILiveAidItemMember& LiveAidItem::AddMember(const std::wstring& text) {
  return Append(ILiveAidItemMember::TextType, text);
}

ILiveAidItemMember& LiveAidItem::AddButton(const std::wstring& image, const std::wstring& focusedImage) {
  ILiveAidItemMember& member = Append(ILiveAidItemMember::ImageType, image);
  member.SetImage(image);
  if (!focusedImage.empty()) member.SetStateImages(focusedImage, L"", L"", L"");
  return member;
}

ILiveAidItemMember& LiveAidItem::AddEditField(const std::wstring& text) {
  return Append(ILiveAidItemMember::EditType, text);
}

void LiveAidItem::ClearMembers() {
  changed_ = true;
  members_.clear();
}

void LiveAidItem::SetIcon(int kind) {
  changed_ = true;
  icon_ = kind;
}

void LiveAidItem::UpdateTimeStamp() {
  changed_ = true;
  timeStamp_ = NowToTheSecond();
}

void LiveAidItem::SetMoreInfoUrl(const std::wstring& text) {
  if (text.empty()) return;
  ILiveAidItemMember& more = AddMember(wxGetTranslation("more...").ToStdWstring());
  // Only the newest "more..." link of the notice answers.
  if (moreInfo_) moreInfo_->disconnect();
  moreInfo_ = more.ConnectOnClicked([this, text] { ShowMoreInfo(text); }, false);
}

void LiveAidItem::ShowMoreInfo(const std::wstring& text) {
  // Without a manager, or with one of another class, the text goes to the log alone.
  if (auto manager = manager_.lock()) {
    if (auto* concrete = dynamic_cast<LiveAidManager*>(manager.get())) {
      TieDetail(concrete->ShowMoreInfo(text));
      return;
    }
  }
  BLOG_INFO(gui) << L"Live aid detail: " << text;
}

void LiveAidItem::TieDetail(std::function<void()> closer) {
  if (closer) details_.push_back(std::move(closer));
}

void LiveAidItem::TakeDetailsAway() {
  // Moved out first: a closer may lead back here.
  std::vector<std::function<void()>> details;
  details.swap(details_);
  for (const auto& close : details) close();
}

void LiveAidItem::Show() {
  BLOG_DEBUG(gui) << L"LiveAidItem::Show";
  ++showCount_;
  if (!shown_) {
    shown_ = true;
    changed_ = false;
    if (auto manager = manager_.lock()) manager->AddItem(this);
    return;
  }
  if (changed_) {
    changed_ = false;
    // What the user now reads, as the first showing logs it.
    BLOG_DEBUG(gui) << L"Live aid notice shown: " << GetText();
    changedSignal_();
  }
}

void LiveAidItem::Hide() {
  if (self_) {
    SelfDestruct();
  } else {
    RemoveFromManager();
  }
}

void LiveAidItem::RemoveFromManager() {
  if (!shown_) return;
  BLOG_DEBUG(gui) << L"Live aid notice gone: " << GetText();
  // Cleared before the closers, slots and manager run: a call back into this method then stops at
  // the check above instead of announcing the end twice.
  shown_ = false;
  TakeDetailsAway();
  terminatedSignal_();
  if (auto manager = manager_.lock()) manager->RemoveItem(this);
}

// Moving self_ out first leaves it empty while the destructor runs, so the object is deleted once,
// when the local pointer leaves scope.
void LiveAidItem::SelfDestruct() {
  BLOG_DEBUG(gui) << L"LiveAidItem::SelfDestruct";
  // The last statement: the notice is gone with it.
  std::unique_ptr<LiveAidItem> me = std::move(self_);
}

void LiveAidItem::LeaveOwnership(std::unique_ptr<LiveAidItem> item, int lifetime, unsigned int delayMs) {
  if (!item) return;
  BLOG_DEBUG(gui) << L"LiveAidItem::LeaveOwnership";
  LiveAidItem* notice = item.get();
  notice->self_ = std::move(item);
  notice->Show();
  int ms = -1;
  switch (lifetime) {
    case CustomLifetime:
      // Capped before the cast, as a larger value would not fit an int: 3000000000 becomes
      // 2147483647.
      ms = static_cast<int>(std::min<unsigned int>(delayMs, 0x7fffffff));
      break;
    case ShortLifetime:
      ms = 30000;
      break;
    case LongLifetime:
      ms = 1800000;
      break;
    default:
      return;
  }
  notice->selfDestruction_ = std::make_unique<AsyncExec>([notice] { notice->SelfDestruct(); }, ms, true);
}

bool LiveAidItem::IsClosable() const {
  if (closeMode_ == AlwaysClosable) return true;
  return closeMode_ == CloseByType && type_ == MessageType;
}

void LiveAidItem::Close() {
  if (IsClosable()) Hide();
}

ILiveAidItem::ChangedSignal::Connection LiveAidItem::ConnectOnChanged(const ChangedSignal::Slot& slot) {
  return changedSignal_.Connect(slot);
}

ILiveAidItem::TerminatedSignal::Connection LiveAidItem::ConnectOnTerminated(const TerminatedSignal::Slot& slot) {
  return terminatedSignal_.Connect(slot);
}

std::wstring LiveAidItem::TimeStampText(const wxDateTime& stamp, const wxDateTime& now) {
  // A stamp of Monday 23:50 seen on Tuesday 00:10 counts as one day old though 20 minutes have
  // passed, and reads "Mon 23:50" in English. At 7 days the weekday is today's own again; at 8 the
  // date takes over.
  const auto days = (CalendarDay(now) - CalendarDay(stamp)).count();
  if (days == 0) return stamp.Format("%H:%M").ToStdWstring();
  if (days < 0 || days <= 7) return stamp.Format("%a %H:%M").ToStdWstring();
  return stamp.Format("%Y-%m-%d").ToStdWstring();
}

std::wstring LiveAidItem::GetTimeStampText() const { return TimeStampText(timeStamp_, wxDateTime::Now()); }

std::wstring LiveAidItem::GetText() const {
  std::wstring text;
  for (const auto& member : members_) {
    // An edit field gets no brackets, since connecting an edit slot leaves its action type at
    // NoActionType.
    const bool action = member->GetType() == ILiveAidItemMember::ImageType ||
                        member->GetActionType() != ILiveAidItemMember::NoActionType;
    text += action ? L"[" + member->GetText() + L"]" : member->GetText();
  }
  return text;
}

LiveAidItem::Member* LiveAidItem::FindMember(const std::wstring& text) const {
  const auto found = std::find_if(members_.begin(), members_.end(),
                                  [&](const auto& member) { return member->GetText() == text; });
  // The cast holds because Append is the one place that fills members_, and it makes
  // LiveAidItemMember objects. The pointer is good until ClearMembers or the notice's end.
  return found == members_.end() ? nullptr : static_cast<Member*>(found->get());
}

}  // namespace mdl
