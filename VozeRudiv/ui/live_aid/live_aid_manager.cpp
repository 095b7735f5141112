#include "ui/live_aid/live_aid_manager.h"

#include <algorithm>

#include "brisolutils/log.h"
#include "brisolutils/log_channels.h"
#include "ui/live_aid/live_aid_item.h"

namespace mdl {

using brisol::log_channel::gui;

std::shared_ptr<LiveAidManager> LiveAidManager::GetShared() {
  static const std::shared_ptr<LiveAidManager> manager = std::make_shared<LiveAidManager>();
  return manager;
}

LiveAidManager::~LiveAidManager() {
  // Handed-over notices still waiting for their end go with the program.
  DropAdopted();
}

void LiveAidManager::AddItem(ILiveAidItem* item) {
  if (!item) return;
  items_.push_back(item);
  auto* notice = dynamic_cast<LiveAidItem*>(item);
  if (notice) {
    shown_.push_back(notice);
    BLOG_DEBUG(gui) << L"Live aid notice shown: " << notice->GetText();
    LogShown();
  }
  const int type = item->GetType();
  if (!skipOthers_ || type == ILiveAidItem::NormalType || type == ILiveAidItem::ActivityType) created_(item);
  if (type == ILiveAidItem::ActivityType && activities_++ == 0) activitiesSignal_(true);
}

void LiveAidManager::RemoveItem(ILiveAidItem* item) {
  const auto found = std::find(items_.begin(), items_.end(), item);
  if (found == items_.end()) return;
  items_.erase(found);
  const auto concrete = std::find(shown_.begin(), shown_.end(), dynamic_cast<LiveAidItem*>(item));
  if (concrete != shown_.end()) {
    BLOG_DEBUG(gui) << L"Live aid notice removed: " << (*concrete)->GetText();
    shown_.erase(concrete);
    LogShown();
  }
  terminated_(item);
  if (item->GetType() == ILiveAidItem::ActivityType && --activities_ == 0) activitiesSignal_(false);
}

void LiveAidManager::LogShown() const {
  // All the panel holds in one line: a reader of the log sees what stands
  // together (two notices for one thing, say).
  std::wstring all;
  for (const LiveAidItem* item : shown_) all += (all.empty() ? L"" : L"; ") + item->GetText();
  BLOG_DEBUG(gui) << L"Live aid notices now (" << shown_.size() << L"): " << all;
}

std::vector<ILiveAidItem*> LiveAidManager::OfType(int type) const {
  std::vector<ILiveAidItem*> found;
  std::copy_if(items_.begin(), items_.end(), std::back_inserter(found),
               [type](const ILiveAidItem* item) { return item->GetType() == type; });
  return found;
}

std::vector<ILiveAidItem*> LiveAidManager::GetActivityItems() const { return OfType(ILiveAidItem::ActivityType); }

std::vector<ILiveAidItem*> LiveAidManager::GetNormalItems() const { return OfType(ILiveAidItem::NormalType); }

ILiveAidManager::ItemSignal::Connection LiveAidManager::ConnectOnItemCreated(const ItemSignal::Slot& slot,
                                                                            bool skipOthers) {
  skipOthers_ = skipOthers;
  return created_.Connect(slot);
}

ILiveAidManager::ItemSignal::Connection LiveAidManager::ConnectOnItemTerminated(const ItemSignal::Slot& slot) {
  return terminated_.Connect(slot);
}

ILiveAidManager::ActivitiesSignal::Connection LiveAidManager::ConnectOnActivities(
    const ActivitiesSignal::Slot& slot) {
  return activitiesSignal_.Connect(slot);
}

void LiveAidManager::DropAdopted() {
  std::vector<LiveAidItem*> owned;
  std::copy_if(shown_.begin(), shown_.end(), std::back_inserter(owned), [](LiveAidItem* item) { return item->IsOwned(); });
  for (LiveAidItem* item : owned) item->Hide();
}

LiveAidDetailCloser LiveAidManager::ShowMoreInfo(const std::wstring& text) const {
  if (moreInfoPresenter_) return moreInfoPresenter_(text);
  BLOG_INFO(gui) << L"Live aid detail: " << text;
  return nullptr;
}

}  // namespace mdl
