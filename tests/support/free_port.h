#pragma once

#include <cstdint>
#include <functional>

namespace testsupport {

// Every port here is picked from a random start below the kernel's
// ephemeral range, where no connection's client end (nor a bind to port 0)
// is ever given one. A port in that range does not stay free between the pick and the
// peer's bind: any test's connection may be given it meanwhile, and one
// that closed holds it a minute (TIME_WAIT), refusing every bind; a whole
// suite's short connections leave thousands there. Tests running in
// parallel never get the same pick (each picked port stays reserved for the
// process that picked it); a peer that cannot bind must still be started
// elsewhere. When a peer can bind port 0 itself and report it, prefer that.

// A TCP port on loopback that nothing uses right now, for peers that must
// be told their port before they start (kamailio, sipp).
std::uint16_t FreeTcpPort();

// The first of `count` consecutive free TCP ports (a peer that takes port
// and port + 1, for instance).
std::uint16_t FreeTcpPorts(int count);

// The first of `count` consecutive UDP ports free on 127.0.0.1 and ::1,
// for a peer that binds its media sockets itself.
std::uint16_t FreeUdpPorts(int count);

// The first of `count` consecutive ports free for both TCP and UDP, for a
// peer that takes both (the sandbox) or is stopped and started again on
// them.
std::uint16_t FreeStablePorts(int count);

// Lets another process have ports this one picked, once their peer has
// ended for good (a test's sandbox): a picked port stays this process's
// until then, or until it has picked some hundreds after it.
void ReleasePorts(int first, int count);

// The ports below the kernel's ephemeral range that picks come from.
constexpr int kLowestPort = 10000;
// The most ports a pick takes from the lower part of the room, scattered.
constexpr int kLargestSmallRange = 16;

// Where in [lowest, ephemeralLow) a run of `count` free ports is looked
// for: a small one scattered in the lower two fifths, a larger one on a
// grid of its own size in the rest (its first port lowest + 2/5 of the
// room + a multiple of `count`); the other part when its own has none. `pick`
// chooses where the search starts; `takenAt` as for FindFreeRun.
int FindFreeRange(int lowest, int ephemeralLow, int count, unsigned pick,
                  const std::function<int(int first)>& takenAt);

// The search under them: the first `first` in [lowest, last], looked at
// from `start` on and around, for which `takenAt(first)` is -1 (its range
// is free, and now this process's); -1 when there is none. `takenAt`
// otherwise says the offset in the range of the port it found taken.
int FindFreeRun(int lowest, int last, int start, const std::function<int(int first)>& takenAt);

}  // namespace testsupport
