/*
 * Runs the end of the program as a Boost.Statechart machine whose states do their work on entry,
 * in their constructors. Request and Answer feed it events: Idle goes to Ending directly or by way
 * of Asking, and Ending holds the steps EndingDialogs, StoppingAccount and Ended, which follow in
 * that order. The states share the hooks, the timer source and the question's text through
 * Machine. Each hook is tested before it is called, so an unset one skips its step. Nothing leads
 * out of Ending, so an end once begun cannot be called back.
 */
#include "program/app/program_exit.h"

#include <boost/mpl/list.hpp>
#include <boost/statechart/custom_reaction.hpp>
#include <boost/statechart/event.hpp>
#include <boost/statechart/simple_state.hpp>
#include <boost/statechart/state.hpp>
#include <boost/statechart/state_machine.hpp>
#include <boost/statechart/transition.hpp>

#include "brisolutils/log.h"
#include "brisolutils/log_channels.h"
#include "brisolutils/timer_source.h"
#include "engine/call/ilocal_call_channel.h"
#include "engine/istoppable.h"

namespace sc = boost::statechart;
namespace mpl = boost::mpl;

namespace gui {

namespace program_exit {

using brisol::log_channel::general;

struct EvRequest : sc::event<EvRequest> {
  explicit EvRequest(ProgramExit::Asker asker) : asker(asker) {}
  ProgramExit::Asker asker;
};
struct EvAnswer : sc::event<EvAnswer> {
  explicit EvAnswer(bool exit) : exit(exit) {}
  bool exit;
};
// The next turn of the event loop, for the next modal dialog.
struct EvNextDialog : sc::event<EvNextDialog> {};
struct EvDialogsEnded : sc::event<EvDialogsEnded> {};
struct EvAccountStopped : sc::event<EvAccountStopped> {};
struct EvStopWaitOver : sc::event<EvStopWaitOver> {};

struct Idle;
struct Asking;
struct Ending;
struct EndingDialogs;
struct StoppingAccount;
struct Ended;

struct Machine : sc::state_machine<Machine, Idle> {
  Machine(ProgramExit::Hooks hooks, mdl::ITimerSource& timers) : hooks(std::move(hooks)), timers(timers) {}
  // Reports that arrive from outside come back on a turn of their own: the
  // machine never takes an event inside one of its reactions.
  void Later(unsigned ms, const boost::function<void()>& what) { timer = timers.StartOneShot(ms, what); }

  const ProgramExit::Hooks hooks;
  mdl::ITimerSource& timers;
  std::wstring question;
  // One pending turn at a time: a further Later replaces the timer before it. The stages that use
  // it follow one another, so neither loses the other's turn.
  std::unique_ptr<mdl::IOneShotTimer> timer;
};

struct Idle : sc::simple_state<Idle, Machine> {
  using reactions = mpl::list<sc::custom_reaction<EvRequest>, sc::custom_reaction<EvAnswer>>;
  sc::result react(const EvRequest& event) {
    if (event.asker == ProgramExit::Asker::signal) {
      BLOG_INFO(general) << L"Exit: asked by a signal";
      return transit<Ending>();
    }
    const auto calls = context<Machine>().hooks.calls ? context<Machine>().hooks.calls()
                                                      : std::vector<mdl::ILocalCallChannel::Ptr>();
    // Kept in the machine because this state is gone when Asking's constructor reads the text.
    context<Machine>().question = ProgramExit::QuestionFor(calls);
    if (context<Machine>().question.empty() || !context<Machine>().hooks.ask) {
      BLOG_INFO(general) << L"Exit: asked by the user";
      return transit<Ending>();
    }
    BLOG_INFO(general) << L"Exit: asks the user first (" << calls.size() << L" calls)";
    return transit<Asking>();
  }
  // An answer to a question that is no longer open.
  sc::result react(const EvAnswer&) { return discard_event(); }
};

struct Asking : sc::state<Asking, Machine> {
  using reactions = mpl::list<sc::custom_reaction<EvRequest>, sc::custom_reaction<EvAnswer>>;
  explicit Asking(my_context context) : my_base(context) {
    // The machine is still busy with the request here, so the answer has to come in through Answer
    // after this hook has returned.
    outermost_context().hooks.ask(outermost_context().question);
  }
  sc::result react(const EvRequest& event) {
    // The question is open already; a signal does not wait for it.
    if (event.asker == ProgramExit::Asker::user) return discard_event();
    BLOG_INFO(general) << L"Exit: asked by a signal while the question was open";
    // An answer that still arrives for the dropped question meets Ending, which discards it.
    if (outermost_context().hooks.dropQuestion) outermost_context().hooks.dropQuestion();
    return transit<Ending>();
  }
  sc::result react(const EvAnswer& event) {
    BLOG_INFO(general) << L"Exit: the user answered " << (event.exit ? L"exit" : L"stay");
    if (event.exit) return transit<Ending>();
    return transit<Idle>();
  }
};

struct Ending : sc::state<Ending, Machine, EndingDialogs> {
  using reactions = mpl::list<sc::custom_reaction<EvRequest>, sc::custom_reaction<EvAnswer>>;
  explicit Ending(my_context context) : my_base(context) {
    const ProgramExit::Hooks& hooks = outermost_context().hooks;
    if (hooks.part) hooks.part(L"the tray, the sign-in and the modal dialogs");
    // Nothing may reach the tray while the rest ends, and no sign-in dialog
    // may come up now.
    if (hooks.stopTray) hooks.stopTray();
    if (hooks.dropPendingSignIn) hooks.dropPendingSignIn();
  }
  sc::result react(const EvRequest&) { return discard_event(); }
  sc::result react(const EvAnswer&) { return discard_event(); }
};

struct EndingDialogs : sc::state<EndingDialogs, Ending> {
  using reactions = mpl::list<sc::custom_reaction<EvNextDialog>, sc::transition<EvDialogsEnded, StoppingAccount>>;
  explicit EndingDialogs(my_context context) : my_base(context) {
    // A constructor cannot change the state, so the event is posted; it is handled once the entry
    // is complete, within the same run of the machine.
    if (!EndOne()) post_event(EvDialogsEnded());
  }
  sc::result react(const EvNextDialog&) {
    if (EndOne()) return discard_event();
    return transit<StoppingAccount>();
  }
  // A dialog's loop ends once the handler that ended it has returned: the
  // next one (further out) waits for the next turn.
  bool EndOne() {
    Machine& machine = outermost_context();
    // False means that no dialog is left, or that the hook is unset. With two dialogs nested, the
    // constructor ends the inner one, the first EvNextDialog the outer one, and the second finds
    // none and moves on to StoppingAccount.
    if (!machine.hooks.endInnermostModalDialog || !machine.hooks.endInnermostModalDialog()) return false;
    BLOG_INFO(general) << L"Exit: ended a modal dialog";
    machine.Later(0, [&machine] { machine.process_event(EvNextDialog()); });
    return true;
  }
};

struct StoppingAccount : sc::state<StoppingAccount, Ending> {
  using reactions = mpl::list<sc::transition<EvAccountStopped, Ended>, sc::transition<EvStopWaitOver, Ended>>;
  explicit StoppingAccount(my_context context) : my_base(context) {
    Machine& machine = outermost_context();
    mdl::IStoppable* account = machine.hooks.account ? machine.hooks.account() : nullptr;
    if (account == nullptr) {
      post_event(EvAccountStopped());
      return;
    }
    BLOG_INFO(general) << L"Exit: stops the account and its calls";
    if (machine.hooks.part) machine.hooks.part(L"the account's stop (its calls, its sign-out)");
    // The calls end with the account: the far ends get their BYE before
    // the program goes.
    stopped_ = account->ConnectOnStopped([&machine](mdl::IStoppable&) {
      // Put off by a turn because the report may come from inside Stop below, while this
      // constructor still runs, and because the change to Ended destroys this state and the
      // connection the report came through.
      machine.Later(0, [&machine] { machine.process_event(EvAccountStopped()); });
    });
    // Bounds the wait when no report comes. If the report came just before, its delayed event
    // finds Ended active, which has no reaction to it, and is dropped, so the windows are closed
    // once.
    waitOver_ = machine.timers.StartOneShot(ProgramExit::kStopWaitMs, [&machine] {
      BLOG_WARNING(general) << L"Exit: the account did not report its stop in time";
      machine.process_event(EvStopWaitOver());
    });
    // Last, so that a report made during the call finds the connection and the wait already set
    // up.
    account->Stop();
  }

 private:
  mdl::IStoppable::StoppedSignal::Connection stopped_;
  std::unique_ptr<mdl::IOneShotTimer> waitOver_;
};

// The last step, with no way out of it. As an inner state of Ending it keeps IsEnding true after
// the main loop has been told to leave.
struct Ended : sc::state<Ended, Ending> {
  explicit Ended(my_context context) : my_base(context) {
    const ProgramExit::Hooks& hooks = outermost_context().hooks;
    BLOG_INFO(general) << L"Exit: closes every window and leaves the main loop";
    if (hooks.part) hooks.part(L"closing the windows");
    if (hooks.closeWindows) hooks.closeWindows();
    if (hooks.leaveMainLoop) hooks.leaveMainLoop();
  }
};

}  // namespace program_exit

ProgramExit::ProgramExit(Hooks hooks, mdl::ITimerSource& timers)
    : machine_(std::make_unique<program_exit::Machine>(std::move(hooks), timers)) {
  machine_->initiate();
}

ProgramExit::~ProgramExit() {
  // The states hold connections and timers into the machine: they go first.
  machine_->terminate();
}

void ProgramExit::Request(Asker asker) { machine_->process_event(program_exit::EvRequest(asker)); }

void ProgramExit::Answer(bool exit) { machine_->process_event(program_exit::EvAnswer(exit)); }

bool ProgramExit::IsAsking() const { return machine_->state_cast<const program_exit::Asking*>() != nullptr; }

// Ending encloses its steps, so this holds from the stop of the tray to the last one.
bool ProgramExit::IsEnding() const { return machine_->state_cast<const program_exit::Ending*>() != nullptr; }

// Counts the calls that an exit would cut off, skipping null entries. One terminated call and two
// others in progress make live 2 and give the text with the number; if one of those two is in a
// blind transfer, the transfer's question is given instead.
std::wstring ProgramExit::QuestionFor(const std::vector<boost::shared_ptr<mdl::ILocalCallChannel>>& calls) {
  using State = mdl::ILocalCallChannel::State;
  std::size_t live = 0;
  bool transferring = false;
  for (const auto& call : calls) {
    if (!call) continue;
    switch (call->GetState()) {
      // Over, or ending by itself: nothing is lost with them.
      case State::StateFailed:
      case State::StateIdle:
      case State::StateDisconnecting:
      case State::StateDisconnected:
      case State::StateDeclining:
      case State::StateTerminated:
        break;
      case State::StateBlindTransferring:
        transferring = true;
        ++live;
        break;
      // A state not named above counts as live, so a state added later leads to a question rather
      // than to a silent exit.
      default:
        ++live;
        break;
    }
  }
  if (transferring) return L"A blind transfer has not completed yet. Exit anyway and end it?";
  if (live == 1) return L"A call is in progress. Exit anyway and end it?";
  if (live > 1) return std::to_wstring(live) + L" calls are in progress. Exit anyway and end them?";
  return std::wstring();
}

}  // namespace gui
