#include "support/glib_loop.h"

#include <glib.h>

namespace testsupport {

bool RunLoopUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
  GMainContext* context = g_main_context_ref_thread_default();
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  // Wakes the blocking iteration regularly, so conditions set by other
  // threads and the deadline are noticed.
  GSource* tick = g_timeout_source_new(5);
  g_source_set_callback(tick, [](gpointer) -> gboolean { return G_SOURCE_CONTINUE; }, nullptr, nullptr);
  g_source_attach(tick, context);

  bool held = done();
  while (!held && std::chrono::steady_clock::now() < deadline) {
    g_main_context_iteration(context, TRUE);
    held = done();
  }

  g_source_destroy(tick);
  g_source_unref(tick);
  g_main_context_unref(context);
  return held;
}

void RunLoopFor(std::chrono::milliseconds duration) {
  RunLoopUntil([] { return false; }, duration);
}

}  // namespace testsupport
