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
// for a peer that binds its media sockets itself. They are below the
// kernel's ephemeral range, so only another caller of this can take one
// before the peer binds it: a peer that cannot bind must be started again.
std::uint16_t FreeUdpPorts(int count);

}  // namespace testsupport
