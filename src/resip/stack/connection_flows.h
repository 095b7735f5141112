#pragma once
// The TCP and TLS connections sofia's transports hold, seen from outside
// sofia: sofia hands the layer no connection handle, so a connection is
// found by its socket (the one of this process whose peer sent the
// message) and named by a key of its own. Internal to the SIP layer.
//
// Several user agents may share the process (the tests run two users on
// engines of their own, both connected to one registrar). sofia makes and
// accepts every connection of one agent on that agent's own thread, so a
// connection belongs to the agent whose thread made it: a look-up or a
// clean-up for one agent never picks or closes another's.

#include <sys/socket.h>
#include <sys/types.h>

#include <string>

namespace resip {
namespace flows {

// The key of the open connection this process holds with `peer` (the
// address a message came from), made the first time the connection is
// seen and kept for its life; 0 when there is no such connection. Keys
// are small positive numbers, never reused. A connection registered is
// found without a system call (the newest one with `peer` when there are
// several); the process's sockets are searched only for one never seen.
// With `agent` (a user agent named by AgentStart) only that agent's
// connections count.
unsigned long KeyOf(const sockaddr* peer, socklen_t length, const void* agent = nullptr);

// Learns the thread of a user agent sofia starts while this lives: the one
// sofia makes its first sockets on, from the start called on this thread.
// One start at a time in the process.
class AgentStart {
 public:
  AgentStart();
  ~AgentStart();
  AgentStart(const AgentStart&) = delete;
  AgentStart& operator=(const AgentStart&) = delete;
  // Names the agent just started `agent` (false when its thread was not
  // seen: the agent's look-ups then take any connection).
  bool name(const void* agent);
};

// The agent is gone: its name is free.
void ForgetAgent(const void* agent);

// Names the connection of socket `fd` with `peer` as sofia makes it (it
// connects, or the layer's accept() takes it: `inbound`), so that KeyOf
// finds it without a system call. A socket number already known is a
// socket sofia closed since: its connection is forgotten.
void Register(int fd, const sockaddr* peer, socklen_t length, bool inbound = false);

// Whether the connection of `key` is still up in both directions: false
// once either side has closed it or its socket is gone.
bool IsOpen(unsigned long key);

// How long, in milliseconds, nothing has arrived on the connection of
// `key`; -1 when it is not up.
long long SilentMs(unsigned long key);

// What is known of the connection of `key`, open or ended: whether a peer
// opened it to one of the stack's ports, and whether this process shut it
// down (Close, CloseWith, CloseIdle, or the limits of inbound_connections.h).
// `known` is false for a key whose socket has been forgotten since.
struct Facts {
  bool known = false;
  bool inbound = false;
  bool closedHere = false;
};
Facts FactsOf(unsigned long key);

// The socket of the connection of `key` while it is known: false otherwise.
bool SocketOf(unsigned long key, int& fd, ino_t& inode);

// This process is shutting the socket `fd` (`inode`) down.
void NoteClosedHere(int fd, ino_t inode);

// The address of `host` (an IPv4 or IPv6 address, this one bracketed or
// not) and `port`; false when the host is a name or nothing.
bool NumericAddress(std::string host, int port, sockaddr_storage& address, socklen_t& length);

// Ends the connection of socket `fd` as this process gives it up: shut
// down in both directions once the peer has acknowledged all that was
// written to it, else reset, so that what it has not had never reaches it
// later (with the network gone, it would get it when the network is back).
// Either way sofia sees it end. True when done.
bool GiveUp(int fd);

// Gives the connection of `key` up (GiveUp); sofia sees it end
// and closes its transport as for any broken connection. False when the
// connection is already gone. Safe on any thread.
bool Close(unsigned long key);

// Gives this process's connection with `peer` up (GiveUp), known or not
// (sofia's transport then closes as for any broken one). False
// when there is no such connection. Safe on any thread.
bool CloseWith(const sockaddr* peer, socklen_t length);

// Gives up the known connections (those KeyOf has named) that carried no
// data either way for more than `idleMs`, the longest idle first and at
// most `max` of them (0: no limit). Returns how many it shut down. Safe on
// any thread. With `agent`, only that agent's connections; with `upToKey`,
// only those named by the time NewestKey gave it.
unsigned CloseIdle(unsigned idleMs, unsigned max, const void* agent = nullptr, unsigned long upToKey = ~0UL);

// The key of the connection named last (0 while there is none): keys only
// grow, so the ones named later are above it. Safe on any thread.
unsigned long NewestKey();

// sofia is making a socket on the calling thread (the agent's thread).
void NoteSofiaSocket();

}  // namespace flows
}  // namespace resip
