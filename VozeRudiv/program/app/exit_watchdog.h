#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>

namespace gui {

// Watches the program's end from a thread of its own, for the part of it
// that does not end: armed when the end begins, it reports the part running
// kReportMs later (in the log, which it flushes), and ends the process
// kEndMs after the start if it is still there. The parts (the account's
// stop, the RPC server, the engine, ...) are named as the end reaches them;
// each is meant to end at once whatever another process does, and a report
// names the one that did not. The thread needs no GUI thread: that is the
// one a part may hold. It ends with the process; nothing waits for it.
class ExitWatchdog {
 public:
  struct Hooks {
    // The report's text (logged, the log flushed; any thread).
    std::function<void(const std::wstring& text)> report;
    // Ends the process now.
    std::function<void()> end;
  };
  // Waits the given time on the watchdog's thread (tests wait on their own).
  using Wait = std::function<void(std::chrono::milliseconds)>;

  static constexpr std::chrono::milliseconds kReportMs{2000};
  static constexpr std::chrono::milliseconds kEndMs{10000};
  static constexpr int kEndStatus = 70;

  explicit ExitWatchdog(Hooks hooks, Wait wait = nullptr);
  ~ExitWatchdog();
  ExitWatchdog(const ExitWatchdog&) = delete;
  ExitWatchdog& operator=(const ExitWatchdog&) = delete;

  // Starts the watch; a second call changes nothing. The first part is `part`.
  void Arm(const std::wstring& part);
  // The part of the end that runs from now on.
  void Part(const std::wstring& part);
  bool Armed() const;

  struct State;

 private:
  std::shared_ptr<State> state_;
};

}  // namespace gui
