#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <boost/shared_ptr.hpp>

namespace mdl {
class ILocalCallChannel;
class IStoppable;
class ITimerSource;
}  // namespace mdl

namespace gui {

namespace program_exit {
struct Machine;
}

// The program's end, whatever asks for it: File > Exit, the tray's Exit, a
// closed sign-in dialog, SIGTERM or SIGINT. The user's own exit asks first
// when a call is in progress or a blind transfer has not completed; a
// signal ends without asking (the session is going). Ending stops the
// tray, drops a sign-in dialog still to come, ends every modal dialog
// (innermost first, one per turn of the event loop: each runs a loop of its
// own), stops the account, which hangs up every call and signs out, and
// waits for its report, at most kStopWaitMs; then it closes every window
// and leaves the main loop. Nothing waits for a window to close by itself.
// GUI thread.
class ProgramExit {
 public:
  enum class Asker { user, signal };

  struct Hooks {
    // The account's calls of the moment.
    std::function<std::vector<boost::shared_ptr<mdl::ILocalCallChannel>>()> calls;
    // Shows the question with this text; the answer comes through Answer.
    std::function<void(const std::wstring& text)> ask;
    // Takes an open question away unanswered.
    std::function<void()> dropQuestion;
    std::function<void()> stopTray;
    std::function<void()> dropPendingSignIn;
    // Ends the innermost modal dialog and says whether there was one.
    std::function<bool()> endInnermostModalDialog;
    // The account to stop; null when there is none.
    std::function<mdl::IStoppable*()> account;
    // Closes (destroys) every top-level window.
    std::function<void()> closeWindows;
    std::function<void()> leaveMainLoop;
    // The part of the end that begins now (the first call: the end has
    // begun), for a watch of the end (ExitWatchdog).
    std::function<void(const std::wstring& part)> part;
  };

  static constexpr unsigned kStopWaitMs = 5000;

  ProgramExit(Hooks hooks, mdl::ITimerSource& timers);
  ~ProgramExit();
  ProgramExit(const ProgramExit&) = delete;
  ProgramExit& operator=(const ProgramExit&) = delete;

  // A second request while ending changes nothing; a signal while the
  // question is open ends without waiting for the answer.
  void Request(Asker asker);
  // The user's answer to the question: true ends the program.
  void Answer(bool exit);

  bool IsAsking() const;
  bool IsEnding() const;
  // The question for these calls, or an empty text when none needs one.
  static std::wstring QuestionFor(const std::vector<boost::shared_ptr<mdl::ILocalCallChannel>>& calls);

 private:
  std::unique_ptr<program_exit::Machine> machine_;
};

}  // namespace gui
