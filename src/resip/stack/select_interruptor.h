#pragma once

#include "resip/stack/async_process_handler.h"

namespace resip {

// Wakes a thread that waits on its poll group: `interrupt` (any thread)
// makes the read socket readable until `processCleanup` drains it.
class SelectInterruptor : public AsyncProcessHandler {
 public:
  SelectInterruptor();
  ~SelectInterruptor() override;
  SelectInterruptor(const SelectInterruptor&) = delete;
  SelectInterruptor& operator=(const SelectInterruptor&) = delete;

  void interrupt();
  void handleProcessNotification() override { interrupt(); }

  // The descriptor to watch for reading.
  int getReadSocket() const { return fd_; }
  // Consumes every pending wake-up.
  void processCleanup();

 private:
  int fd_;
};

}  // namespace resip
