#pragma once

#include <optional>

#include <sys/types.h>

namespace api {

// The user that owns the other end of a TCP connection over the loopback
// address, from the kernel's table of sockets; nothing when it is not found.
std::optional<uid_t> LoopbackPeerUser(int fd);

}  // namespace api
