#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include <sys/types.h>

namespace platform {

// The user that owns the other end of a TCP connection over the loopback
// address, from the kernel's table of sockets; nothing when it is not found.
std::optional<uid_t> LoopbackPeerUser(int fd);

// The same for the connection between the two IPv4 ends, as dotted
// addresses and ports (ours is the listening side).
std::optional<uid_t> LoopbackPeerUser(const std::string& ourAddress, int ourPort, const std::string& theirAddress,
                                      int theirPort);

}  // namespace platform
