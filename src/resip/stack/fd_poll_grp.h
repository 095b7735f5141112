#pragma once

#include <mutex>
#include <vector>

namespace resip {

enum FdPollEvents { FPEM_Read = 1, FPEM_Write = 2, FPEM_Error = 4 };

// Told when its descriptor is ready.
class FdPollItemIf {
 public:
  virtual ~FdPollItemIf() = default;
  virtual void processPollEvent(int events) = 0;
};

using FdPollItemHandle = int;

// The descriptors one thread waits on. Items are added and removed from that
// thread; `waitAndProcess` blocks until one is ready or the time is up and
// then tells every ready item.
class FdPollGrp {
 public:
  FdPollItemHandle addPollItem(int fd, int events, FdPollItemIf* item);
  void delPollItem(FdPollItemHandle handle);
  // Returns whether an item was ready; a negative `ms` waits for one
  // however long.
  bool waitAndProcess(int ms);

 private:
  struct Entry {
    FdPollItemHandle handle;
    int fd;
    int events;
    FdPollItemIf* item;
  };
  std::mutex mutex_;
  std::vector<Entry> entries_;
  FdPollItemHandle nextHandle_ = 1;
};

}  // namespace resip
