#pragma once

namespace resip {

// Told by the stack whenever work was queued for its thread, so that thread
// stops waiting and picks the work up.
class AsyncProcessHandler {
 public:
  virtual ~AsyncProcessHandler() = default;
  virtual void handleProcessNotification() = 0;
};

}  // namespace resip
