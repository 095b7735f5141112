#include "resip/stack/select_interruptor.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <system_error>

namespace resip {

SelectInterruptor::SelectInterruptor() : fd_(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {
  if (fd_ < 0) throw std::system_error(errno, std::generic_category(), "eventfd");
}

SelectInterruptor::~SelectInterruptor() { close(fd_); }

void SelectInterruptor::interrupt() {
  const std::uint64_t one = 1;
  // A full counter is still readable, so a failed write loses no wake-up.
  [[maybe_unused]] ssize_t written = write(fd_, &one, sizeof one);
}

void SelectInterruptor::processCleanup() {
  std::uint64_t count = 0;
  [[maybe_unused]] ssize_t got = read(fd_, &count, sizeof count);
}

}  // namespace resip
