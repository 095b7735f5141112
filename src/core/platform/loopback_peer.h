#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <set>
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

// Of the connections this process accepted on its listening end
// ourAddress:ourPort (found among its descriptors: for a server library
// that does not hand them out), keeps those of `user`, at most `perAddress`
// from one peer address, the ones kept by an earlier call first; shuts the
// others down both ways (their descriptors stay open for their owner to
// close). `kept` is replaced by the connections kept (their peer ends);
// only connections not in it are asked of the kernel. Returns how many were
// shut.
std::size_t SweepLoopbackConnections(const std::string& ourAddress, int ourPort, uid_t user, std::size_t perAddress,
                                     std::set<std::uint64_t>& kept);

}  // namespace platform
