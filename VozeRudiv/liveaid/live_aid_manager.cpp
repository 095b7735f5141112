#include "liveaid/live_aid_manager.h"

#include <algorithm>

#include "brisolutils/async_exec.h"
#include "brisolutils/log.h"
#include "brisolutils/log_channels.h"
#include "liveaid/live_aid_item.h"

namespace mdl {

LiveAidManager& LiveAidManager::Get() {
  static LiveAidManager manager;
  return manager;
}

LiveAidManager::~LiveAidManager() {
  // Adopted notices take themselves off the list as they go: the list and
  // its signal must still be there.
  adopted_.clear();
}

void LiveAidManager::Add(LiveAidItem* item) {
  // Until the live aid area is drawn, the log is where a notice is seen.
  BLOG_DEBUG(brisol::log_channel::gui) << L"Live aid notice shown: " << item->GetText();
  shown_.push_back(item);
  changed_();
}

void LiveAidManager::Remove(LiveAidItem* item) {
  const auto end = std::remove(shown_.begin(), shown_.end(), item);
  if (end == shown_.end()) return;
  shown_.erase(end, shown_.end());
  changed_();
}

void LiveAidManager::Adopt(std::unique_ptr<LiveAidItem> item, int lifetimeMs) {
  LiveAidItem* key = item.get();
  Adopted& adopted = adopted_[key];
  adopted.item = std::move(item);
  adopted.expiry = std::make_unique<AsyncExec>([this, key] { Expire(key); }, lifetimeMs, true);
}

void LiveAidManager::Expire(LiveAidItem* item) {
  const auto found = adopted_.find(item);
  if (found == adopted_.end()) return;
  // The running timer may be deleted from its own function.
  adopted_.erase(found);
}

void LiveAidManager::DropAdopted() { adopted_.clear(); }

}  // namespace mdl
