#pragma once

#include <optional>
#include <string>

#include "engine/call/iremote_call_channel.h"
#include "engine/contact/remote_id.h"

namespace mdl {

class ILocalCallChannel;
class IUserAccount;

// What the pages are told about a call beyond its party and state: its
// counterpart in the user's calls on all devices ("remoteCallId"), what the
// server and the INVITE said about it, and whether it can be parked now.
// Read on the GUI thread, where the call and its account live; without the
// account only what the call itself carries is known.
struct CallDetails {
  std::wstring remoteCallId;
  std::wstring ctiCallId;
  std::wstring originalCallId;
  std::wstring diversionReason;
  // The party of the first diversion of an incoming call.
  std::optional<RemoteId> divertedBy;
  bool parkAllowed = false;

  static CallDetails Of(const ILocalCallChannel& channel, IUserAccount* account);
  // The id of the user's call on all devices that is this call (matched by
  // its SIP Call-ID or the "initial-call-id" the server put on it), empty
  // when the list has none.
  static std::wstring RemoteCallIdOf(const ILocalCallChannel& channel, IUserAccount& account);
  // That call itself; null when the list has none.
  static IRemoteCallChannel::Ptr RemoteCallOf(const ILocalCallChannel& channel, IUserAccount& account);
  // The account's park server is set and readable, it is not the call's own
  // party, the peer did not refuse recording (which rules the server's
  // services out), and the call's state takes a transfer.
  static bool IsParkAllowed(const ILocalCallChannel& channel, IUserAccount& account);
};

}  // namespace mdl
