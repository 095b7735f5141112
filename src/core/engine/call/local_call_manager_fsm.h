#pragma once
// The call manager's machine. Private to the call component.

#include <boost/statechart/event.hpp>
#include <boost/statechart/exception_translator.hpp>
#include <boost/statechart/state_machine.hpp>
#include <memory>

#include "engine/call/icall_media_source.h"

namespace mdl {

class LocalCallManager;
struct LcmIdle;

// What every state of the machine answers.
class ILocalCallManagerFsmState {
 public:
  virtual ~ILocalCallManagerFsmState() = default;
  virtual bool IsIdle() const = 0;
};

// An outgoing call being made: the request and the engine its media use.
struct CreateChannelData {
  CreateChannelData(const OutgoingCallRequest& request, ICallMediaSource::EngineHold engine);
  OutgoingCallRequest request;
  ICallMediaSource::EngineHold engine;
};

struct EvCreateChannel : boost::statechart::event<EvCreateChannel> {
  explicit EvCreateChannel(std::shared_ptr<CreateChannelData> d) : data(std::move(d)) {}
  std::shared_ptr<CreateChannelData> data;
  // Filled by the reaction: what CreateOutgoing returns.
  mutable ILocalCallChannel::Ptr channel;
};
struct EvHoldChannels : boost::statechart::event<EvHoldChannels> {};
struct EvUnholdChannels : boost::statechart::event<EvUnholdChannels> {};
struct EvHoldingSuccess : boost::statechart::event<EvHoldingSuccess> {};
struct EvHoldingFailure : boost::statechart::event<EvHoldingFailure> {};
struct EvUnholdingSuccess : boost::statechart::event<EvUnholdingSuccess> {};
struct EvUnholdingFailure : boost::statechart::event<EvUnholdingFailure> {};
struct EvCreateChannelSuccess : boost::statechart::event<EvCreateChannelSuccess> {};
struct EvCreateChannelFailure : boost::statechart::event<EvCreateChannelFailure> {};

// Idle; creating a call (passed through at once); holding the others before
// a new call starts; holding or resuming all but one. An exception out of a
// reaction becomes exception_thrown, which the idle state logs and consumes.
class LocalCallManagerFsm : public boost::statechart::state_machine<LocalCallManagerFsm, LcmIdle, std::allocator<void>,
                                                                    boost::statechart::exception_translator<>> {
 public:
  explicit LocalCallManagerFsm(LocalCallManager& manager) : manager_(manager) {}
  ~LocalCallManagerFsm() override;

  LocalCallManagerFsm(const LocalCallManagerFsm&) = delete;
  LocalCallManagerFsm& operator=(const LocalCallManagerFsm&) = delete;

  LocalCallManager& Manager() const { return manager_; }
  // Enters the idle state; here, where the states are complete.
  void Start();
  // Processes the event and whatever it queues.
  void Handle(const boost::statechart::event_base& event);
  // False without a state.
  bool IsIdle() const;

  // The call being made and its request; kept until the next creation.
  ILocalCallChannel::Ptr channel;
  std::shared_ptr<CreateChannelData> data;

 private:
  LocalCallManager& manager_;
};

}  // namespace mdl
