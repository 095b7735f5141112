#pragma once

#include <string>
#include <vector>

#include "brisolutils/signal.h"

namespace mdl::presence {

struct PresenceShortcut {
  std::wstring activityId;
  std::wstring text;
};

// The user's presence shortcuts on the server. GUI thread.
class IShortcutManager {
 public:
  typedef Signal<void(long, const std::vector<PresenceShortcut>&)> ShortcutsSignal;

  virtual ~IShortcutManager() = default;
  // Starts a request and connects the slot to its completion; releasing the
  // connection drops the slot, not the request.
  virtual ShortcutsSignal::Connection GetShortcuts(const ShortcutsSignal::Slot& slot) = 0;
};

}  // namespace mdl::presence
