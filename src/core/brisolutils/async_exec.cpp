#include "brisolutils/async_exec.h"

#include <glib.h>

#include "brisolutils/exceptions.h"

namespace mdl {

AsyncExec::AsyncExec(const Function& function, int intervalMs, bool oneShot)
    : function_(function), oneShot_(oneShot) {
  const guint interval = intervalMs < 1 ? 10u : static_cast<guint>(intervalMs);
  GMainContext* context = g_main_context_ref_thread_default();
  source_ = g_timeout_source_new(interval);
  g_source_set_callback(source_, &AsyncExec::OnTimer, this, nullptr);
  const guint id = g_source_attach(source_, context);
  g_main_context_unref(context);
  if (id == 0) {
    g_source_unref(source_);
    source_ = nullptr;
    MDL_THROW(AsyncExecException() << err_msg("Can't SetTimer") << err_code(0));
  }
}

AsyncExec::~AsyncExec() { Disarm(); }

void AsyncExec::Disarm() {
  if (source_ != nullptr) {
    // Safe also while the source is being dispatched: GLib then never calls
    // it again, whatever the callback returns.
    g_source_destroy(source_);
    g_source_unref(source_);
    source_ = nullptr;
  }
}

void AsyncExec::Notify() {
  if (oneShot_) {
    Disarm();
  }
  // Called from a copy: the function may destroy this object, and with it
  // function_ and all it holds, while it still runs.
  const Function function = function_;
  try {
    function();
  }
  MDL_CATCH_ALL
  // Nothing of this object is touched from here on.
}

int AsyncExec::OnTimer(void* self) {
  static_cast<AsyncExec*>(self)->Notify();
  // A disarmed or destroyed timer's source is already gone; GLib ignores
  // the answer for it.
  return G_SOURCE_CONTINUE;
}

}  // namespace mdl
