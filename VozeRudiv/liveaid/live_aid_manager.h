#pragma once

#include <map>
#include <memory>
#include <vector>

#include "brisolutils/signal.h"

namespace mdl {

class AsyncExec;
class LiveAidItem;

// The list of notices the live aid area shows, newest last, and the owner
// of the notices handed over to it. A stand-in until the live aid panel
// exists: it keeps the list and tells listeners when it changes. One per
// process (Get); GUI thread only.
class LiveAidManager {
 public:
  typedef Signal<void()> ChangedSignal;

  static LiveAidManager& Get();
  ~LiveAidManager();

  void Add(LiveAidItem* item);
  void Remove(LiveAidItem* item);
  void Adopt(std::unique_ptr<LiveAidItem> item, int lifetimeMs);
  // Deletes every adopted notice (its lifetime ended early).
  void DropAdopted();

  const std::vector<LiveAidItem*>& GetShown() const { return shown_; }
  ChangedSignal::Connection ConnectChanged(const ChangedSignal::Slot& slot) { return changed_.Connect(slot); }

 private:
  struct Adopted {
    std::unique_ptr<LiveAidItem> item;
    std::unique_ptr<AsyncExec> expiry;
  };
  void Expire(LiveAidItem* item);

  std::vector<LiveAidItem*> shown_;
  std::map<LiveAidItem*, Adopted> adopted_;
  ChangedSignal changed_;
};

}  // namespace mdl
