#pragma once

#include <string>
#include <vector>

#include <boost/date_time/posix_time/ptime.hpp>
#include <boost/shared_ptr.hpp>

#include "brisolutils/signal.h"
#include "engine/presence/ishortcut.h"

namespace mdl::presence {

typedef std::vector<boost::shared_ptr<IShortcut>> Shortcuts;

// The user's presence shortcuts, on the server when it keeps them, in the
// local settings otherwise. Every operation starts a request and returns
// the caller's connection at once; the result reaches the slot later, on
// the GUI thread, exactly once: the HTTP status (200 or 404 for the local
// ones) and the shortcut (which may be null) or the list. Dropping the
// connection drops the slot, not the request. GUI thread.
class IShortcutManager {
 public:
  typedef Signal<void(long, boost::shared_ptr<IShortcut>)> ShortcutSignal;
  typedef Signal<void(long, Shortcuts&)> ShortcutsSignal;

  virtual ~IShortcutManager() = default;
  // `shortcut` must not be null.
  virtual ShortcutSignal::Connection CreateShortcut(const boost::shared_ptr<IShortcut>& shortcut,
                                                    const ShortcutSignal::Slot& slot) = 0;
  virtual ShortcutSignal::Connection UpdateShortcut(const boost::shared_ptr<IShortcut>& shortcut,
                                                    const ShortcutSignal::Slot& slot) = 0;
  virtual ShortcutSignal::Connection GetShortcut(const std::wstring& id, const ShortcutSignal::Slot& slot) = 0;
  // What the last answers left; no request.
  virtual const Shortcuts& GetCachedShortcuts() const = 0;
  virtual ShortcutsSignal::Connection GetShortcuts(const ShortcutsSignal::Slot& slot) = 0;
  virtual ShortcutSignal::Connection DeleteShortcut(const std::wstring& id, const ShortcutSignal::Slot& slot) = 0;
  // The end of a shortcut that lasts `minutes` from now: the first
  // five-minute boundary after it, UTC.
  virtual boost::posix_time::ptime GetEndTime(long minutes) const = 0;
};

}  // namespace mdl::presence
