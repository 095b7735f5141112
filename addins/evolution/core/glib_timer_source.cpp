/*
 * Provides one-shot timers and a monotonic clock from GLib's main loop. The caller owns the
 * returned timer, and destroying it before it fires cancels it.
 */
#include "core/glib_timer_source.h"

#include <glib.h>

namespace pellwick {

namespace {

class Timeout : public mdl::IOneShotTimer {
 public:
  Timeout(unsigned delayMs, const boost::function<void()>& function) : function_(function) {
    id_ = g_timeout_add(delayMs, &Timeout::Fire, this);
  }
  ~Timeout() override {
    // Zero means it has fired: GLib drops that source itself through G_SOURCE_REMOVE.
    if (id_ != 0) g_source_remove(id_);
  }

 private:
  static gboolean Fire(gpointer data) {
    auto* self = static_cast<Timeout*>(data);
    self->id_ = 0;  // the function may destroy this timer
    // Run from a local copy, since destroying the timer would destroy function_ in mid-call.
    const boost::function<void()> function = self->function_;
    try {
      function();
    } catch (...) {
      // Nothing may leave a callback of the mail client's loop.
    }
    return G_SOURCE_REMOVE;
  }

  boost::function<void()> function_;
  guint id_ = 0;
};

}  // namespace

std::unique_ptr<mdl::IOneShotTimer> GlibTimeoutSource::StartOneShot(unsigned delayMs,
                                                                    const boost::function<void()>& function) {
  return std::make_unique<Timeout>(delayMs, function);
}

// GLib counts microseconds: 1500000 becomes 1500 ms.
std::uint64_t GlibTimeoutSource::ElapsedMs() const { return static_cast<std::uint64_t>(g_get_monotonic_time() / 1000); }

}  // namespace pellwick
