#include "platform/linux/hid/fd_hid_node.h"

#include <errno.h>
#include <sys/socket.h>
#include <unistd.h>

namespace hid {

IHidNode::ReadResult FdHidNode::Read(std::vector<std::uint8_t>& report) {
  // hidraw hands out at most 4096 bytes a report.
  report.resize(4096);
  for (;;) {
    const ssize_t n = ::read(fd_.Get(), report.data(), report.size());
    if (n > 0) {
      report.resize(static_cast<std::size_t>(n));
      return ReadResult::Report;
    }
    report.clear();
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return ReadResult::Empty;
    // End of file (the replay peer closed) or an error: hidraw answers EIO
    // or ENODEV once its device is unplugged.
    return ReadResult::Gone;
  }
}

bool FdHidNode::Write(const std::vector<std::uint8_t>& report) {
  for (;;) {
    // A socket (the replay bus) whose peer went must not raise SIGPIPE.
    ssize_t n = ::send(fd_.Get(), report.data(), report.size(), MSG_NOSIGNAL);
    if (n < 0 && errno == ENOTSOCK) n = ::write(fd_.Get(), report.data(), report.size());
    if (n < 0 && errno == EINTR) continue;
    return n == static_cast<ssize_t>(report.size());
  }
}

}  // namespace hid
