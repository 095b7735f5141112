#include "ui/controls/after_frame.h"

#include <utility>

#include <gtk/gtk.h>

namespace gui {

// One connection to a frame clock's "after-paint": the clock owns it and
// frees it once it is disconnected, or with the clock.
struct AfterFrame::Pending {
  AfterFrame* owner = nullptr;
  GdkFrameClock* clock = nullptr;
  gulong handler = 0;
};

AfterFrame::AfterFrame(wxWindow& window, std::function<void()> call) : window_(&window), call_(std::move(call)) {}

AfterFrame::~AfterFrame() { Cancel(); }

void AfterFrame::Request() {
  if (pending_ || !window_) return;
  GtkWidget* widget = window_->GetHandle();
  GdkFrameClock* clock = widget != nullptr ? gtk_widget_get_frame_clock(widget) : nullptr;
  if (clock == nullptr) {
    // Not on a screen yet (no top-level window realised): its first frame
    // is far off, and whatever it reports now is known to be of no use
    // until then; the call waits for the next request (the window's
    // showing brings one).
    return;
  }
  auto* pending = new Pending{this, clock, 0};
  pending->handler =
      g_signal_connect_data(clock, "after-paint", G_CALLBACK(&AfterFrame::OnAfterPaint), pending,
                            reinterpret_cast<GClosureNotify>(&AfterFrame::Forget), GConnectFlags(0));
  pending_ = pending;
  gdk_frame_clock_request_phase(clock, GDK_FRAME_CLOCK_PHASE_AFTER_PAINT);
}

void AfterFrame::OnAfterPaint(void*, Pending* pending) {
  AfterFrame* owner = pending->owner;
  // Disconnecting frees `pending` (through Forget).
  g_signal_handler_disconnect(pending->clock, pending->handler);
  if (owner == nullptr) return;
  owner->pending_ = nullptr;
  if (owner->window_ && owner->call_) owner->call_();
}

void AfterFrame::Forget(Pending* pending, void*) {
  if (pending->owner != nullptr) pending->owner->pending_ = nullptr;
  delete pending;
}

void AfterFrame::Cancel() {
  if (!pending_) return;
  Pending* pending = std::exchange(pending_, nullptr);
  pending->owner = nullptr;
  g_signal_handler_disconnect(pending->clock, pending->handler);
}

}  // namespace gui
