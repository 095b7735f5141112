#pragma once

#include <vector>

#include "brisolutils/signal.h"

namespace mdl {

class ILiveAidItem;

// The one list of posted live aid notices and its three signals.
class ILiveAidManager {
 public:
  typedef Signal<void(ILiveAidItem*)> ItemSignal;
  typedef Signal<void(bool)> ActivitiesSignal;

  virtual ~ILiveAidManager() = default;
  virtual void AddItem(ILiveAidItem* item) = 0;
  virtual void RemoveItem(ILiveAidItem* item) = 0;
  virtual bool HasActivities() const = 0;
  virtual std::vector<ILiveAidItem*> GetItems() const = 0;
  virtual std::vector<ILiveAidItem*> GetActivityItems() const = 0;
  virtual std::vector<ILiveAidItem*> GetNormalItems() const = 0;
  // skipOthers: message and state notices are not announced (to any
  // listener) until the next call says otherwise.
  virtual ItemSignal::Connection ConnectOnItemCreated(const ItemSignal::Slot& slot, bool skipOthers) = 0;
  virtual ItemSignal::Connection ConnectOnItemTerminated(const ItemSignal::Slot& slot) = 0;
  virtual ActivitiesSignal::Connection ConnectOnActivities(const ActivitiesSignal::Slot& slot) = 0;
};

}  // namespace mdl
