/*
 * Pairs a Freeze with a Thaw over a scope and, when asked, also undoes freezes left inside it.
 */
#include "ui/controls/window_freeze_locker.h"

#include "brisolutils/log.h"
#include "brisolutils/log_channels.h"

namespace gui {

WindowFreezeLocker::WindowFreezeLocker(wxWindow* window, bool thawCompletely)
    : window_(window), thawCompletely_(thawCompletely) {
  if (!window_) return;
  // Read before the Freeze below, after which the window would count as frozen in any case.
  nested_ = window_->IsFrozen();
  window_->Freeze();
}

WindowFreezeLocker::~WindowFreezeLocker() {
  // The weak reference is null once the window has been destroyed.
  wxWindow* window = window_.get();
  if (window == nullptr) return;
  if (!window->IsFrozen()) {
    BLOG_WARNING(brisol::log_channel::gui) << L"Window " << window->GetName().ToStdWstring()
                                           << L" was thawed by someone else inside a freeze";
    return;
  }
  window->Thaw();
  if (!thawCompletely_ || nested_) return;
  unsigned leftOver = 0;
  // Two stray freezes take two rounds, so leftOver ends at 2.
  for (; window->IsFrozen(); ++leftOver) window->Thaw();
  if (leftOver > 0) {
    BLOG_WARNING(brisol::log_channel::gui) << L"Window " << window->GetName().ToStdWstring() << L" was left with "
                                           << leftOver << L" unbalanced freezes, thawed here";
  }
}

}  // namespace gui
