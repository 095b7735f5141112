#pragma once

#include <list>
#include <string>

namespace mdl {

// One entry of the user's call event log, as the server's call log gives it;
// none of the texts is interpreted.
struct LogEvent {
  std::wstring id;
  // "incoming", "missed", or anything else for an outgoing call.
  std::wstring type;
  std::wstring date;
  std::wstring time;
  std::wstring name;
  std::wstring destination;
  std::wstring duration;
  std::wstring remotePartyUri;
  bool isRead = false;

  bool operator==(const LogEvent&) const = default;
};

typedef std::list<LogEvent> LogEventList;

}  // namespace mdl
