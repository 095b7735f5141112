#pragma once
// One dialog of a dialog-info document (RFC 4235) with the telephony
// server's extensions: its own end events and a call history.

#include <cstdint>
#include <iosfwd>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "resip/name_addr.h"
#include "resip/uri.h"

namespace mdl {

struct DialogInfo {
  enum State { trying = 0, proceeding = 1, early = 2, confirmed = 3, terminated = 4 };
  enum Event {
    cancelled = 0,
    rejected = 1,
    replaced = 2,
    localBye = 3,
    remoteBye = 4,
    error = 5,
    timeout = 6,
    ctiNotFound = 7,
    ctiLocalEarlyTerminate = 8,
    ctiRemoteEarlyTerminate = 9
  };
  enum Direction { initiator = 0, receiver = 1 };

  struct HistoryEntry {
    enum Kind { noAnswer = 0, divertedBy = 1, pickedUpFrom = 2, parked = 3 };
    Kind kind;
    std::optional<resip::NameAddr> party;
  };
  struct History {
    std::wstring ref;  // the id of the dialog it belongs to
    std::vector<HistoryEntry> entries;
  };

  // One side of the dialog: who it is and where it is reached.
  struct Participant {
    std::optional<resip::Uri> identity;
    std::optional<std::wstring> displayName;
    std::optional<resip::Uri> target;
    std::map<std::wstring, std::wstring> targetParameters;
  };

  explicit DialogInfo(std::wstring dialogId) : id(std::move(dialogId)) {}

  std::wstring id;
  std::optional<State> state;
  std::optional<Event> event;
  std::optional<std::int32_t> code;
  std::optional<std::wstring> callId;
  std::optional<std::wstring> localTag;
  std::optional<std::wstring> remoteTag;
  std::optional<std::int32_t> duration;  // seconds
  std::optional<Direction> direction;
  std::optional<resip::Uri> referredBy;
  std::optional<std::wstring> referredByDisplayName;
  Participant local;
  Participant remote;
  std::optional<std::wstring> replacesCallId;
  std::optional<std::wstring> replacesLocalTag;
  std::optional<std::wstring> replacesRemoteTag;
  std::optional<History> history;
};

// The same dialog as far as its watchers can tell: every member but the
// code, the local target and the history.
bool operator==(const DialogInfo& a, const DialogInfo& b);
inline bool operator!=(const DialogInfo& a, const DialogInfo& b) { return !(a == b); }

// The record for log lines: its id, call id, end event and both targets'
// parameters, one item a line.
std::wostream& operator<<(std::wostream& out, const DialogInfo& dialog);

}  // namespace mdl
