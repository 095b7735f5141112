/*
 * Turns poll() results into callbacks on registered items, working from a snapshot of the shared
 * list.
 */
#include "resip/stack/fd_poll_grp.h"

#include <poll.h>

#include <algorithm>

namespace resip {

FdPollItemHandle FdPollGrp::addPollItem(int fd, int events, FdPollItemIf* item) {
  std::lock_guard<std::mutex> lock(mutex_);
  entries_.push_back({nextHandle_, fd, events, item});
  return nextHandle_++;
}

void FdPollGrp::delPollItem(FdPollItemHandle handle) {
  std::lock_guard<std::mutex> lock(mutex_);
  entries_.erase(std::remove_if(entries_.begin(), entries_.end(),
                                [handle](const Entry& e) { return e.handle == handle; }),
                 entries_.end());
}

bool FdPollGrp::waitAndProcess(int ms) {
  std::vector<Entry> entries;
  {
    // The lock covers only the copy: a callback can add or remove items without deadlock, and the
    // change counts from the next call.
    std::lock_guard<std::mutex> lock(mutex_);
    entries = entries_;
  }
  std::vector<pollfd> fds;
  fds.reserve(entries.size());
  for (const Entry& e : entries) {
    short want = 0;
    if (e.events & FPEM_Read) want |= POLLIN;
    if (e.events & FPEM_Write) want |= POLLOUT;
    fds.push_back({e.fd, want, 0});
  }
  const int ready = poll(fds.data(), fds.size(), ms < 0 ? -1 : ms);
  // A timeout (0) and a failed poll(), such as one interrupted by a signal, both end here without
  // callbacks.
  if (ready <= 0) return false;
  for (std::size_t i = 0; i < fds.size(); ++i) {
    int events = 0;
    if (fds[i].revents & POLLIN) events |= FPEM_Read;
    if (fds[i].revents & POLLOUT) events |= FPEM_Write;
    // poll() reports these unasked; a hang-up with data still unread gives Read and Error
    // together, 1 | 4 = 5.
    if (fds[i].revents & (POLLERR | POLLHUP | POLLNVAL)) events |= FPEM_Error;
    if (events) entries[i].item->processPollEvent(events);
  }
  return true;
}

}  // namespace resip
