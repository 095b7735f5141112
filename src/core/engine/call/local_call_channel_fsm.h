#pragma once
// The call's state machine. Private to the call component.

#include <memory>
#include <string>

#include <boost/statechart/state_machine.hpp>
#include <boost/statechart/null_exception_translator.hpp>

#include "engine/call/call_state_queries.h"

namespace mdl {

class LocalCallChannel;
struct Initial;

// One call's hierarchical machine. Each state's constructor is its entry
// action and posts the state's own entry event, whose reaction does the entry
// work after the whole transition; its destructor is its exit action. An
// exception out of a reaction ends the machine (no translator): the channel
// that handed the event deals with the call (LocalCallChannel::Post).
class LocalCallChannelFsm
    : public boost::statechart::state_machine<LocalCallChannelFsm, Initial, std::allocator<void>,
                                              boost::statechart::null_exception_translator> {
 public:
  explicit LocalCallChannelFsm(LocalCallChannel& channel) : channel_(channel) {}
  virtual ~LocalCallChannelFsm();

  LocalCallChannelFsm(const LocalCallChannelFsm&) = delete;
  LocalCallChannelFsm& operator=(const LocalCallChannelFsm&) = delete;

  LocalCallChannel& Channel() const { return channel_; }

  // Enters Initial (ending whatever the machine held); here, where the
  // states are complete.
  void Start();
  // Processes the event and whatever it queues; returns when all is done.
  void Handle(const boost::statechart::event_base& event);

  // The innermost state's answers; without a state (before initiate, after
  // terminate) false for the questions and OperationNotPossible for the actions.
  virtual bool AllowsAnswer() const;
  virtual bool AllowsHangup() const;
  virtual bool IsTalkingState() const;
  virtual bool IsLocalHoldState() const;
  virtual bool IsTransferState() const;
  virtual bool AllowsTransfer() const;
  virtual bool IsPrepareTransferLocalHoldState() const;
  virtual bool IsRingingState() const;
  virtual bool IsLiveState() const;
  virtual ICallControl::OperationResult HoldAnswer() const;
  virtual ICallControl::OperationResult UnholdAnswer() const;
  virtual ICallControl::OperationResult TransferToAnswer() const;
  // "Unknown" without a state.
  std::wstring GetStateText() const;
  bool IsInitialState() const;
  bool IsIncomingAlertState() const;
  bool IsHeldState() const;

 private:
  const ILocalCallChannelActivityState* Activity() const;
  const ILocalCallChannelState* Flags() const;

  LocalCallChannel& channel_;
};

}  // namespace mdl

#include <optional>

namespace mdl {

// A state's fixed answers (Active alone changes three of them while the far
// end holds the call).
struct StateAnswers {
  const wchar_t* text;
  bool initial, answer, hangup, talking, localHold, transfer, allowsTransfer, prepareTransferLocalHold, ringing;
  ICallControl::OperationResult hold, unhold, transferTo;
  bool alert, held;
};

// The answers of the state of that name ("Initial", "B2BUATxIdle", ...);
// nothing for LocalHold, which has none of its own, and for unknown names.
std::optional<StateAnswers> AnswersOfState(const std::wstring& name);

}  // namespace mdl
