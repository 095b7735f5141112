#pragma once

namespace resip {

// Told once the dialog usage manager has ended every usage and may be
// deleted.
class DumShutdownHandler {
 public:
  virtual ~DumShutdownHandler() = default;
  virtual void onDumCanBeDeleted() = 0;
};

}  // namespace resip
