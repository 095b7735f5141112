#pragma once
// The user's call-centre queues as the server's statistics would list
// them, for the views that only read them (the queue subscription itself
// is tested with the engine).

#include <string>

#include "engine/queue/iqueue_manager.h"

namespace doubles {

class QueueManagerDouble : public mdl::IQueueManager {
 public:
  const Queues& GetQueues() const override { return queues; }
  QueuesSignal::Connection ConnectOnQueuesChanged(const QueuesSignal::Slot& slot) override {
    return changed.Connect(slot);
  }
  // One queue of that type, the user logged in to it or not; told at once.
  void Set(bool active, const std::wstring& type) {
    mdl::QueueInfo queue;
    queue.id = L"reception";
    queue.active = active;
    queue.queueType = type;
    queues = {queue};
    changed();
  }

  Queues queues;
  QueuesSignal changed;
};

}  // namespace doubles
