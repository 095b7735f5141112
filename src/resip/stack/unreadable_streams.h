#pragma once
// TCP and TLS connections whose stream the stack can no longer frame.
// Internal to the SIP layer.
//
// Once sofia has taken bytes on a connection for a message it cannot find
// the end of (a start line it cannot read, a response whose Content-Length
// is missing, unreadable or over the largest message it reads), it cannot
// tell where the next message begins and reads nothing more there. For a
// request it answers 400 or 413 and closes the connection; for anything
// else it answers nothing and leaves the connection open, so whatever the
// peer sends on it later (a registrar's incoming call) would go unheard.
// Such a connection is closed here: the peer sees the close, and a
// registration over it ends and is made anew on a new connection.

#include <sys/socket.h>

#include <string>

namespace resip {
namespace sofia {

// Closes this process's connection with `peer` (logged when there was one).
// Safe on any thread.
void CloseUnreadableStream(const sockaddr* peer, socklen_t length);

// sofia names the connection of a message without a start line it can read
// only in its log, as "nta_agent: received garbage from tcp/127.0.0.1:5060":
// each log line of sofia's passes through here, and that one has the
// connection closed.
void WatchForUnreadableStream(const std::string& logLine);

}  // namespace sofia
}  // namespace resip
