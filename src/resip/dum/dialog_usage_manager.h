#pragma once

#include <memory>
#include <thread>

namespace resip {

class DumShutdownHandler;
class SipStack;

// The dialog usage manager: dialogs, their usages and the application's
// handlers, over the stack's sofia user agent. It lives on the thread that
// built it (the GUI thread), where `process` runs and every handler is
// called; sofia's events reach it through the default GLib main context as
// soon as that thread's loop runs, and `process` picks up any left.
class DialogUsageManager {
 public:
  explicit DialogUsageManager(SipStack& stack);
  ~DialogUsageManager();
  DialogUsageManager(const DialogUsageManager&) = delete;
  DialogUsageManager& operator=(const DialogUsageManager&) = delete;

  SipStack& getSipStack() { return stack_; }

  // Handles what is pending; true when something was handled, so callers
  // loop until it returns false. Called from another thread it only
  // delivers a completed shutdown.
  bool process();

  // Ends every usage; `handler` is told from `process` once the manager may
  // be deleted.
  void shutdown(DumShutdownHandler* handler);
  // Ends every usage now, waiting for sofia at most a few seconds; tells
  // `handler` before returning.
  void forceShutdown(DumShutdownHandler* handler);

 private:
  class Impl;
  SipStack& stack_;
  std::unique_ptr<Impl> impl_;
};

}  // namespace resip
