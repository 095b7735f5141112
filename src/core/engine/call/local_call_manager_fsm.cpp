/*
 * Makes outgoing calls and holds or resumes existing ones, one operation at a time, as a
 * Boost.Statechart machine. Requests are taken only in LcmIdle; in another state they find no
 * reaction and are dropped, so a creation event then comes back with no channel. A creation goes
 * through LcmCreating, by way of LcmCreateHolding when other calls must be held first, and the
 * call and its request wait in the machine's channel and data meanwhile. Hold and resume steps run
 * in a CallController owned by the current state, and their result goes to the manager's
 * OnStepDone.
 */
#include "engine/call/local_call_manager_fsm.h"

#include <boost/exception/diagnostic_information.hpp>
#include <boost/mpl/list.hpp>
#include <boost/statechart/custom_reaction.hpp>
#include <boost/statechart/state.hpp>
#include <boost/statechart/transition.hpp>
#include <typeinfo>

#include "brisolutils/log.h"
#include "brisolutils/log_channels.h"
#include "brisolutils/text_conversions.h"
#include "engine/call/call_channel_factory.h"
#include "engine/call/call_controller.h"
#include "engine/call/local_call_manager.h"
#include "engine/media/voice_engine/ridi_zoziveviz.h"
#include "sip_manager/utils/intercom.h"

namespace mdl {

namespace sc = boost::statechart;
namespace mpl = boost::mpl;

// The request is copied, so it outlives the caller's; the hold is moved in and lasts as long as
// this object does.
CreateChannelData::CreateChannelData(const OutgoingCallRequest& r, ICallMediaSource::EngineHold e)
    : request(r), engine(std::move(e)) {
  BLOG_TRACE(brisol::log_channel::localcallmanager) << L"CreateChannelData::CreateChannelData";
}

LocalCallManagerFsm::~LocalCallManagerFsm() {
  // Exit actions (the controllers' ends) run while the members are there.
  terminate();
}

bool LocalCallManagerFsm::IsIdle() const {
  // terminated() also holds before initiate(), so the answer is false until Start has run.
  if (terminated()) return false;
  try {
    // The cast to a reference throws std::bad_cast when no active state matches, which the handler
    // turns into false.
    return state_cast<const ILocalCallManagerFsmState&>().IsIdle();
  } catch (const std::bad_cast&) {
    return false;
  }
}

// Common base of the states: logs entry and exit and answers IsIdle from kIdle. Self must supply
// kName. It derives from sc::state, not simple_state, because constructors here already use the
// machine, which simple_state does not allow.
template <class Self, bool kIdle = false>
struct LcmState : sc::state<Self, LocalCallManagerFsm>, ILocalCallManagerFsmState {
  using Base = sc::state<Self, LocalCallManagerFsm>;
  explicit LcmState(typename Base::my_context ctx) : Base(ctx) {
    BLOG_TRACE(brisol::log_channel::localcallmanager) << Self::kName << L"::" << Self::kName;
  }
  ~LcmState() override { BLOG_TRACE(brisol::log_channel::localcallmanager) << Self::kName << L"::~" << Self::kName; }
  bool IsIdle() const override { return kIdle; }
  LocalCallManagerFsm& Machine() { return this->outermost_context(); }
  LocalCallManager& Manager() { return Machine().Manager(); }
};

struct LcmCreating;
struct LcmCreateHolding;
struct LcmHolding;
struct LcmUnholding;

struct LcmIdle : LcmState<LcmIdle, true> {
  static constexpr const wchar_t* kName = L"LcmIdle";
  using reactions =
      mpl::list<sc::custom_reaction<EvCreateChannel>, sc::transition<EvHoldChannels, LcmHolding>,
                sc::transition<EvUnholdChannels, LcmUnholding>, sc::custom_reaction<sc::exception_thrown>>;
  using LcmState::LcmState;

  // Stays in LcmIdle when the call cannot be made; otherwise registers it with the manager and
  // chooses the next state.
  sc::result react(const EvCreateChannel& event) {
    BLOG_TRACE(brisol::log_channel::localcallmanager) << L"LcmIdle::EvCreateChannel";
    LocalCallManagerFsm& machine = Machine();
    LocalCallManager& manager = Manager();
    machine.data = event.data;
    const OutgoingCallRequest& request = event.data->request;
    // Placing a call silences the incoming calls still ringing, also when
    // the call cannot be made.
    for (const auto& ringing : manager.GetRingingChannels()) ringing->SilenceRingerClick();

    ILocalCallChannel::Ptr channel;
    try {
      const PreferedRTPEncryptionLevel level = manager.EncryptionLevel();
      // A target with the intercom parameter is called as an intercom call.
      const auto create =
          HasIntercomParameter(request.target.uri()) ? CreateOutgoingIntercomChannel : CreateOutgoingChannel;
      channel = create(manager.Context(), request.target,
                       manager.media_->OutgoingMedia(event.data->engine, request, level), request.outgoingFlag);
    } catch (const RidiZoziveviz& e) {
      BLOG_ERROR(brisol::log_channel::localcallmanager)
          << L"LcmCreating::LcmCreating. Can't create IntercomCallChannel. Caugh't RidiZoziveviz: "
          << brisol::Utf8ToWide(e.Message()) << L", " << e.Code();
      // event.channel has not been set on this path, which is how the caller learns that there is
      // no call.
      post_event(EvCreateChannelFailure());
      return discard_event();
    }
    machine.channel = channel;
    // The machine's own pointer is cleared when LcmCreating is left, possibly within this same
    // Handle, so the event carries the call out to the caller.
    event.channel = channel;

    // Taken before AddChannel, so that the new call is not counted among those to hold.
    const auto before = manager.GetAllChannels();
    manager.AddChannel(channel);
    // With one held, one alerting and one active call, toHold is 1 and holdOthers leads to
    // LcmCreateHolding. With outgoingFlag set it stays 0, and the call starts without holding
    // anything.
    std::size_t toHold = 0;
    if (!request.outgoingFlag) {
      for (const auto& other : before) {
        if (!other->IsHeld() && !other->IsAlerting()) ++toHold;
      }
    }
    if (request.holdOthers && toHold > 0) return transit<LcmCreateHolding>();
    return transit<LcmCreating>();
  }

  sc::result react(const sc::exception_thrown&) {
    BLOG_ERROR(brisol::log_channel::localcallmanager) << L"LcmIdle::react: exception_thrown: ";
    try {
      // The translator dispatches exception_thrown from inside its own catch block, so a bare
      // throw finds the current exception and the handlers below can sort it by type.
      throw;
    } catch (const RidiZoziveviz& e) {
      BLOG_ERROR(brisol::log_channel::localcallmanager)
          << L"LcmIdle::LcmCreating. Can't create IntercomCallChannel. Caugh't RidiZoziveviz: "
          << brisol::Utf8ToWide(e.Message()) << L", " << e.Code();
    } catch (const std::exception& e) {
      BLOG_ERROR(brisol::log_channel::localcallmanager)
          << L"LcmIdle::react: std::exception occurred: " << brisol::Utf8ToWide(boost::diagnostic_information(e));
    } catch (...) {
      BLOG_ERROR(brisol::log_channel::localcallmanager)
          << L"LcmIdle::react: Unknown exception occurred: "
          << brisol::Utf8ToWide(boost::current_exception_diagnostic_information());
    }
    // Whatever was half made is no call of this manager's: the caller gets
    // no channel, and the machine waits for the next request.
    Machine().channel.reset();
    Machine().data.reset();
    post_event(EvCreateChannelFailure());
    // Consuming the event marks the exception as handled; otherwise Statechart would rethrow it
    // out of Handle.
    return discard_event();
  }
};

// A passing state: its constructor does the work and queues the event that leaves it, so the
// machine is idle again before Handle returns.
struct LcmCreating : LcmState<LcmCreating> {
  static constexpr const wchar_t* kName = L"LcmCreating";
  using reactions =
      mpl::list<sc::transition<EvCreateChannelSuccess, LcmIdle>, sc::transition<EvCreateChannelFailure, LcmIdle>>;
  explicit LcmCreating(my_context ctx) : LcmState(ctx) {
    LocalCallManagerFsm& machine = Machine();
    // Without startNow the call is made and registered but not started here.
    if (machine.channel && machine.data && machine.data->request.startNow) machine.channel->InitOutgoing();
    post_event(EvCreateChannelSuccess());
  }
  ~LcmCreating() override {
    // Runs on termination as well as on the way to LcmIdle, so neither the call nor the engine
    // hold stays with the machine.
    Machine().channel.reset();
    Machine().data.reset();
  }
};

// A hold step owned by its state: leaving the state ends the step unheard.
template <class Self>
struct LcmStepState : LcmState<Self> {
  using LcmState<Self>::LcmState;
  void StartStep(const std::vector<ILocalCallChannel::Ptr>& calls, bool hold) {
    LocalCallManager& manager = this->Manager();
    controller = std::make_unique<CallController>(
        manager, std::vector<boost::shared_ptr<ICallControl>>(calls.begin(), calls.end()), manager.timers_);
    // Connected before the step starts, so a result given at once is not missed. The slot captures
    // the manager, not this state, which the result may end.
    result = controller->ConnectOnResult([&manager](bool ok) { manager.OnStepDone(ok); });
    if (hold) {
      controller->HoldCalls();
    } else {
      controller->UnholdCalls();
    }
  }
  std::unique_ptr<CallController> controller;
  CallController::ResultSignal::Connection result;
};

struct LcmCreateHolding : LcmStepState<LcmCreateHolding> {
  static constexpr const wchar_t* kName = L"LcmCreateHolding";
  using reactions = mpl::list<sc::transition<EvHoldingSuccess, LcmCreating>, sc::custom_reaction<EvHoldingFailure>>;
  explicit LcmCreateHolding(my_context ctx) : LcmStepState(ctx) {
    std::vector<ILocalCallChannel::Ptr> calls;
    // The new call is already in this list, unless it is filtered out like the others. Calls
    // already held are not tested for.
    for (const auto& call : Manager().GetAllChannels()) {
      if (!call->IsAlerting() && call->CanHold() != ICallControl::OperationNotPossible) calls.push_back(call);
    }
    held = calls;
    StartStep(std::move(calls), true);
  }
  sc::result react(const EvHoldingFailure&) {
    // The call was handed out as made: it must not stay behind unstarted.
    // Ending it lets its owners hear it go like any call that ended; the
    // user, who placed it, is told which calls kept it from starting.
    LocalCallManagerFsm& machine = Machine();
    if (machine.channel) {
      // Emptied before the listeners run, so they no longer find a call being made; the local
      // pointer keeps it alive through Hangup.
      const ILocalCallChannel::Ptr channel = std::exchange(machine.channel, {});
      std::vector<ILocalCallChannel::Ptr> unheld;
      std::wstring ids;
      for (const auto& call : held) {
        // If A was held, B was not, and the new call is in the list too, unheld is just B and ids
        // is " B".
        if (call == channel || call->IsHeld() || call->IsTerminated()) continue;
        unheld.push_back(call);
        ids += L" " + call->GetId();
      }
      BLOG_WARNING(brisol::log_channel::localcallmanager)
          << L"LcmCreateHolding: the other calls could not be held (" << (ids.empty() ? L" none" : ids)
          << L" ); ending call " << channel->GetId();
      machine.data.reset();
      // Told before Hangup, so listeners know the reason before they hear the call end.
      Manager().notStarted_(channel, unheld);
      channel->Hangup();
    }
    return transit<LcmIdle>();
  }
  // The calls the step was asked to hold.
  std::vector<ILocalCallChannel::Ptr> held;
};

// Holding or resuming on request: the request's calls, its one answer.
template <class Self, class Success, class Failure, bool kHold>
struct LcmRequestState : LcmStepState<Self> {
  using reactions = mpl::list<sc::custom_reaction<Success>, sc::custom_reaction<Failure>>;
  explicit LcmRequestState(typename LcmStepState<Self>::my_context ctx) : LcmStepState<Self>(ctx) {
    // request_ is read unchecked: the manager must have set it before sending EvHoldChannels or
    // EvUnholdChannels.
    this->StartStep(this->Manager().request_->calls, kHold);
  }
  sc::result react(const Success&) { return Finish(true, Self::kSuccess); }
  sc::result react(const Failure&) { return Finish(false, Self::kFailure); }
  sc::result Finish(bool ok, const wchar_t* text) {
    BLOG_TRACE(brisol::log_channel::localcallmanager) << text;
    // The request is finished while this state is still active, so IsIdle is still false inside
    // FinishRequest.
    this->Manager().FinishRequest(ok);
    // transit destroys this state, so nothing of it may be used afterwards.
    return this->template transit<LcmIdle>();
  }
};

struct LcmHolding : LcmRequestState<LcmHolding, EvHoldingSuccess, EvHoldingFailure, true> {
  static constexpr const wchar_t* kName = L"LcmHolding";
  static constexpr const wchar_t* kSuccess = L"LcmHolding::EvHoldingSuccess";
  static constexpr const wchar_t* kFailure = L"LcmHolding::EvHoldingFailure";
  using LcmRequestState::LcmRequestState;
};

struct LcmUnholding : LcmRequestState<LcmUnholding, EvUnholdingSuccess, EvUnholdingFailure, false> {
  static constexpr const wchar_t* kName = L"LcmUnholding";
  static constexpr const wchar_t* kSuccess = L"LcmUnholding::EvUnholdingSuccess";
  static constexpr const wchar_t* kFailure = L"LcmUnholding::EvUnholdingFailure";
  using LcmRequestState::LcmRequestState;
};

void LocalCallManagerFsm::Start() { initiate(); }

// Only LcmIdle reacts to exception_thrown; an exception raised in another state reaches the caller
// of this method.
void LocalCallManagerFsm::Handle(const sc::event_base& event) { process_event(event); }

}  // namespace mdl
