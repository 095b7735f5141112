/*
 * Searches the queue manager's list anew on each call, keeping no result between calls.
 */
#include "contacts/contact_list/call_messages.h"

#include "engine/queue/iqueue_manager.h"

namespace gui {

bool IsUserAttendant(const mdl::IQueueManager* queues) {
  // A null manager counts as no attendant.
  if (!queues) return false;
  for (const mdl::QueueInfo& queue : queues->GetQueues()) {
    if (queue.active && queue.queueType == L"attendant") return true;
  }
  return false;
}

}  // namespace gui
