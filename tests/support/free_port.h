#pragma once

#include <cstdint>

namespace testsupport {

// A TCP port on loopback that nothing listens on right now, for peers that
// must be told their port before they start (kamailio, sipp). The kernel
// picks it, so tests running in parallel get different ones; when a peer
// can bind port 0 itself and report it, prefer that.
std::uint16_t FreeTcpPort();

// The first of `count` consecutive free ports (a peer that takes port and
// port + 1, for instance).
std::uint16_t FreeTcpPorts(int count);

// The first of `count` consecutive UDP ports free on 127.0.0.1 right now,
// for a peer that binds its media sockets itself. Another socket can still
// take one before the peer binds it: a peer that cannot bind must be
// started again.
std::uint16_t FreeUdpPorts(int count);

// The first of `count` consecutive ports free on 127.0.0.1 and ::1 for both
// TCP and UDP, below the kernel's ephemeral range: no connection (nor a bind
// to port 0) anywhere on the machine is given one of them, so they stay free
// for a peer that is stopped and started again on them. A port in the
// ephemeral range does not: a short connection of any other test may leave
// its client end in TIME_WAIT there for a minute, which refuses every bind.
// Picked at random, so tests running in parallel rarely meet; a peer that
// cannot bind must still be started elsewhere.
std::uint16_t FreeStablePorts(int count);

}  // namespace testsupport
