#pragma once

#include <string>

namespace gui {

// What the call list orders its rows by.
struct CallRowOrder {
  int sortKey = 0;
  // Remote rows only: the remote target's "brisol-media-service" and
  // "brisol-queued-timestamp".
  bool remote = false;
  std::wstring mediaService;
  std::wstring queuedTimestamp;
};

// Whether row a goes before row b: by group key; two remote rows queued
// first, then by queue time, earliest first. A queue time that is no number
// goes after every one that is, so the order stays a strict weak order and
// rows that tie keep the order they were added in.
bool CallRowBefore(const CallRowOrder& a, const CallRowOrder& b);

}  // namespace gui
