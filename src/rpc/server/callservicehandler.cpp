/*
 * Answers one client's call requests and turns the engine's call and microphone signals into
 * events for it. A request is checked for admission and then run through onGuiThread(), where
 * channelFromId() finds the call; getCalls() and getCallState() read the snapshot instead when
 * there is one. In the other direction connect() hooks up the signals, whose slots convert the
 * channel's data and call whichever listeners are set. stateMutex_ guards the version and the
 * enabled flag, listenerMutex_ the listeners and lastStates_; where both are held, listenerMutex_
 * is taken first.
 */
#include "rpc/server/callservicehandler.h"

#include <boost/date_time/posix_time/posix_time.hpp>
#include <boost/exception/diagnostic_information.hpp>

#include "brisolutils/engine_assert.h"
#include "brisolutils/execution_time_logger.h"
#include "brisolutils/text_conversions.h"
#include "brisolutils/thread_switcher.h"
#include "engine/account/iuser_account.h"
#include "engine/call/call_by_address.h"
#include "engine/call/ilocal_call_channel.h"
#include "engine/call/ilocal_call_manager.h"
#include "engine/contact/icontact.h"
#include "engine/contact/remote_id.h"
#include "engine/iengine.h"
#include "engine/media/audio/isound_settings.h"
#include "engine/remote_settings/iremote_settings.h"
#include "rpc/events/rpc_log.h"
#include "rpc/server/callsnapshot.h"
#include "rpc/server/refusals.h"

namespace api {

using namespace varko::remoting;
using brisol::logging::ExecutionTimeLogger;

namespace {


// Opens the method's timing scope with its arguments on the entry line.
#define RPC_METHOD_SCOPE ExecutionTimeLogger timing(BOOST_CURRENT_FUNCTION, __FILE__, __LINE__, brisol::logging::trace, RpcLog())

// Fractions are dropped: 1,999,999 microseconds give 1. The special values of the date library
// (not-a-date-time, the infinities) have no count of seconds and give 0.
std::int64_t WholeSeconds(const boost::posix_time::time_duration& duration) {
  if (duration.is_special()) return 0;
  // Cut to 32 bits as the interface has always reported it.
  return static_cast<std::int32_t>(duration.total_microseconds() / 1000000);
}

// The name of the event for a state, for the log only. The state's number is the index, so the
// order must follow CallState and match the operations table in notifyCallStateListener().
const char* StateOperation(CallState state) {
  static const char* const names[] = {"onConnecting",  "onCalling",      "onRinging",        "onBusy",
                                      "onDeclined",    "onFailed",       "onConnected",      "onOnHold",
                                      "onHolding",     "onResuming",     "onIdle",           "onDisconnecting",
                                      "onDisconnected", "onDeclining",   "onRemoteHold",     "onTransferring",
                                      "onBlindTransferring", "onTerminated"};
  return names[static_cast<int>(state)];
}

}  // namespace

CallServiceHandler::CallServiceHandler(std::uint32_t id, boost::shared_ptr<mdl::IUserAccount> account,
                                       IThreadSwitcher& switcher, std::shared_ptr<const CallSnapshot> snapshot)
    : id_(id), account_(std::move(account)), threadSwitcher_(switcher), snapshot_(std::move(snapshot)) {}

// Members are destroyed in reverse order of declaration, which would take the mutexes and
// lastStates_ before connections_. Clearing here disconnects the signals while the rest still
// exists.
CallServiceHandler::~CallServiceHandler() { connections_.clear(); }

// Must be called after a shared_ptr owns the handler: in the constructor weak_from_this() would be
// empty and no slot would ever reach it. A missing account, call manager or sound settings just
// leaves the signals concerned unconnected.
void CallServiceHandler::connect() {
  const std::weak_ptr<CallServiceHandler> weak = weak_from_this();
  if (mdl::ILocalCallManager* calls = account_ ? account_->GetLocalCallManager() : nullptr) {
    connections_.push_back(calls->ConnectOnChannelAdded([weak](ChannelPtr channel) {
      // The lock keeps the handler alive for the length of the slot; once the handler is gone the
      // signal is ignored. A captured shared_ptr would instead form a cycle through connections_,
      // and the handler would never be destroyed.
      if (auto self = weak.lock()) self->onCallCreated(channel);
    }));
    connections_.push_back(calls->ConnectOnChannelRemoved([weak](ChannelPtr channel) {
      if (auto self = weak.lock()) self->onCallTerminated(channel);
    }));
    connections_.push_back(calls->ConnectOnCallStateChanged([weak](ChannelPtr channel) {
      if (auto self = weak.lock()) self->onCallStateChanged(channel);
    }));
  }
  mdl::IEngine* engine = account_ ? account_->GetEngine() : nullptr;
  if (mdl::ISoundSettings* sound = engine ? engine->GetSoundSettings() : nullptr) {
    connections_.push_back(sound->ConnectOnMicMuteChanged([weak](bool muted) {
      if (auto self = weak.lock()) self->onMicMuteChanged(muted);
    }));
  }
}

void CallServiceHandler::setApiVersion(std::int32_t version) {
  std::lock_guard<std::mutex> lock(stateMutex_);
  apiVersion_ = version;
}

void CallServiceHandler::setEnabled(bool enabled) {
  std::lock_guard<std::mutex> lock(stateMutex_);
  enabled_ = enabled;
}

bool CallServiceHandler::isEnabled() const {
  std::lock_guard<std::mutex> lock(stateMutex_);
  return enabled_;
}

// The handler does not own the listener. Since the events are sent under listenerMutex_, this
// waits for a running one, and after it returns the previous listener is no longer called. For the
// same reason a listener must not call this from within an event. Null stops the events.
void CallServiceHandler::setCallStateListener(CallStateEventsIf* listener) {
  std::lock_guard<std::mutex> lock(listenerMutex_);
  if (!listener) BLOG_WARNING(RpcLog()) << L"Resetting callStateListener_ for CallServiceHandler[" << id_ << L"]";
  callStateListener_ = listener;
}

void CallServiceHandler::setCallLifecycleListener(CallLifecycleEventsIf* listener) {
  std::lock_guard<std::mutex> lock(listenerMutex_);
  if (!listener) BLOG_WARNING(RpcLog()) << L"Resetting callLifecycleListener_ for CallServiceHandler[" << id_ << L"]";
  callLifecycleListener_ = listener;
}

// Refuses a request until setApiVersion() has stored a version other than 0, and while the handler
// is disabled. A client that is both not started and disabled gets the text for not started.
void CallServiceHandler::checkAdmitted() const {
  std::lock_guard<std::mutex> lock(stateMutex_);
  if (apiVersion_ == 0) throw apache::thrift::TException(kNotStartedText);
  if (!enabled_) throw apache::thrift::TException(kDisabledText);
}

// Admission is checked on the calling thread, so a refused request never occupies the GUI thread.
// The wait is what lets callers capture their locals and results by reference.
void CallServiceHandler::onGuiThread(const std::function<void()>& work) {
  checkAdmitted();
  ExecuteAndWait(threadSwitcher_, work);
}

// For use inside onGuiThread() only. The result is never null, so callers use it directly: an
// unknown id, or an account without a call manager, ends in an exception.
CallServiceHandler::ChannelPtr CallServiceHandler::channelFromId(const std::string& callId) const {
  // Only a ThreadSwitcher can tell which thread is its own; with another implementation of the
  // interface the assertion passes unchecked.
  const auto* owner = dynamic_cast<const ThreadSwitcher*>(&threadSwitcher_);
  EngineAssertMsg(!owner || owner->IsCurrentThread(), "channelFromId() called from wrong thread");
  mdl::ILocalCallManager* calls = account_ ? account_->GetLocalCallManager() : nullptr;
  ChannelPtr channel = calls ? calls->GetChannel(brisol::Widen(callId)) : ChannelPtr();
  if (channel) return channel;
  throwNoChannel(callId);
}

// Shared with the snapshot path of getCallState(), so that the client gets the same text for an
// unknown id whichever way it was looked up.
void CallServiceHandler::throwNoChannel(const std::string& callId) const {
  const std::string text = "Failed to locate the call channel with id: " + callId;
  BLOG_ERROR(RpcLog()) << L"CallServiceHandler::channelFromId() " << brisol::Utf8ToWide(text);
  throw apache::thrift::TException(text);
}

// The engine has one failed state where the interface has three, so the status code decides: 486
// gives Busy, 603 Declined, and any other code, or no failure information, Failed.
CallState CallServiceHandler::toCallState(const mdl::ILocalCallChannel& channel) {
  const std::int32_t state = channel.GetState();
  if (state == mdl::ILocalCallChannel::StateFailed) {
    mdl::CallFailureInfo failure;
    if (channel.GetFailureInfo(failure)) {
      if (failure.statusCode == 486) return Busy;
      if (failure.statusCode == 603) return Declined;
    }
    return Failed;
  }
  if (state >= 0 && state <= 3) {
    // Indexed by the engine's states 0 to 3; 1 and 2 both count as Calling.
    static const CallState early[] = {Connecting, Calling, Calling, Ringing};
    return early[state];
  }
  // From here on the interface's numbers run one ahead: engine state 5 becomes 6, Connected, and
  // 16 becomes 17, the last one. The cast relies on both enumerations keeping their order. A
  // number outside the known ranges is reported as Failed.
  if (state >= 5 && state <= 16) return static_cast<CallState>(state + 1);
  return Failed;
}

// Takes SIP status codes. 486 and 603 have no case here, because toCallState() reports them as the
// states Busy and Declined and not as failures.
CallFailure CallServiceHandler::toCallFailure(std::int32_t statusCode) {
  switch (statusCode) {
    case 403:
      return CallFailureForbidden;
    case 404:
      return CallFailureNotFound;
    case 480:
      return CallFailureTemporarilyUnavailable;
    case 488:
      return CallFailureNotAcceptableHere;
    default:
      return CallFailureUnknown;
  }
}

void CallServiceHandler::getCalls(std::vector<std::string>& calls) {
  // Opened before the admission check, so refused requests are timed in the log as well.
  RPC_METHOD_SCOPE;
  if (snapshot_) {
    // The snapshot path bypasses onGuiThread(), and with it the check made there, so it has to be
    // made here.
    checkAdmitted();
    calls = snapshot_->ids();
    return;
  }
  onGuiThread([&] {
    // The list is replaced, not added to; without a call manager the client gets an empty one.
    calls.clear();
    mdl::ILocalCallManager* manager = account_ ? account_->GetLocalCallManager() : nullptr;
    if (!manager) return;
    for (const ChannelPtr& channel : manager->GetChannels()) calls.push_back(brisol::Narrow(channel->GetId()));
  });
}

CallState CallServiceHandler::getCallState(const std::string& callId) {
  RPC_METHOD_SCOPE;
  if (snapshot_) {
    checkAdmitted();
    if (const std::optional<CallState> state = snapshot_->state(callId)) return *state;
    // Does not return, so a call missing from the snapshot is not looked up again on the GUI
    // thread.
    throwNoChannel(callId);
  }
  CallState state = Failed;
  onGuiThread([&] { state = toCallState(*channelFromId(callId)); });
  return state;
}

void CallServiceHandler::getRemotePartyDisplayName(std::string& name, const std::string& callId) {
  RPC_METHOD_SCOPE;
  onGuiThread([&] {
    // An unknown call throws, whereas a known call without a contact gives an empty string. The
    // number and the id below follow the same rule.
    const auto contact = channelFromId(callId)->GetContact();
    name = contact ? brisol::WideToUtf8(contact->GetDisplayName()) : std::string();
  });
}

void CallServiceHandler::getRemotePartyDisplayNumber(std::string& number, const std::string& callId) {
  RPC_METHOD_SCOPE;
  onGuiThread([&] {
    const auto contact = channelFromId(callId)->GetContact();
    number = contact ? brisol::WideToUtf8(contact->GetPhoneNumber()) : std::string();
  });
}

void CallServiceHandler::getRemotePartyId(std::string& id, const std::string& callId) {
  RPC_METHOD_SCOPE;
  onGuiThread([&] {
    const auto contact = channelFromId(callId)->GetContact();
    id = contact ? brisol::WideToUtf8(contact->GetRemoteId().GetAddress()) : std::string();
  });
}

int64_t CallServiceHandler::getDuration(const std::string& callId) {
  RPC_METHOD_SCOPE;
  std::int64_t seconds = 0;
  onGuiThread([&] { seconds = WholeSeconds(channelFromId(callId)->GetDuration()); });
  return seconds;
}

int64_t CallServiceHandler::getStartTime(const std::string& callId) {
  RPC_METHOD_SCOPE;
  std::int64_t seconds = 0;
  onGuiThread([&] {
    // The result is seconds from the start of 1970: a start at 00:00:05 on 2 January 1970 gives
    // 86405.
    const boost::posix_time::ptime start = channelFromId(callId)->GetStartTime();
    // Before the call is connected there is no start: 0.
    if (!start.is_special()) seconds = WholeSeconds(start - boost::posix_time::ptime(boost::gregorian::date(1970, 1, 1)));
  });
  return seconds;
}

bool CallServiceHandler::isSystemMicMuted() {
  RPC_METHOD_SCOPE;
  bool muted = false;
  onGuiThread([&] {
    mdl::IEngine* engine = account_ ? account_->GetEngine() : nullptr;
    mdl::ISoundSettings* sound = engine ? engine->GetSoundSettings() : nullptr;
    // Without an account, engine or sound settings the microphone counts as not muted.
    muted = sound && sound->GetMicMute();
  });
  return muted;
}

// Apart from a refused admission, the client is not told of a failure: being signed out, an
// unusable number and errors from the engine end up in the log, and the request returns normally.
void CallServiceHandler::placeCall(const std::string& phoneNumber) {
  RPC_METHOD_SCOPE;
  onGuiThread([&] {
    if (!account_ || !account_->IsSignedIn()) {
      BLOG_ERROR(RpcLog()) << L"Trying to place a call without being signed in";
      return;
    }
    try {
      mdl::ILocalCallManager* calls = account_->GetLocalCallManager();
      const boost::shared_ptr<mdl::IRemoteSettings> remote = account_->GetRemoteSettings();
      // The account's domain goes in along with the text; without remote settings it is empty.
      const std::wstring address =
          mdl::CallAddressFromText(brisol::Utf8ToWide(phoneNumber), remote ? remote->GetDomain(L"") : std::wstring());
      // Caught just below, so an empty address becomes a log entry like the engine's own errors.
      if (address.empty()) throw std::invalid_argument("no address to call");
      // Holds the other calls first, as a call placed from the program does.
      if (calls) mdl::CallAddress(*calls, address);
    } catch (const std::exception& e) {
      BLOG_ERROR(RpcLog()) << L"Error when trying to place a call:"
                           << brisol::Utf8ToWide(boost::diagnostic_information(e));
    } catch (...) {
      BLOG_ERROR(RpcLog()) << L"Unknown error in CallServiceHandler[" << id_ << L"]::placeCall";
    }
  });
}

void CallServiceHandler::answerCall(const std::string& callId) {
  RPC_METHOD_SCOPE;
  onGuiThread([&] { channelFromId(callId)->AnswerClickWithText(std::wstring()); });
}

// Declining and hanging up are the same request to the channel, whatever state the call is in.
void CallServiceHandler::declineCall(const std::string& callId) {
  RPC_METHOD_SCOPE;
  onGuiThread([&] { channelFromId(callId)->HangupClick(); });
}

void CallServiceHandler::hangupCall(const std::string& callId) {
  RPC_METHOD_SCOPE;
  onGuiThread([&] { channelFromId(callId)->HangupClick(); });
}

void CallServiceHandler::holdCall(const std::string& callId) {
  RPC_METHOD_SCOPE;
  onGuiThread([&] { channelFromId(callId)->Hold(); });
}

void CallServiceHandler::resumeCall(const std::string& callId) {
  RPC_METHOD_SCOPE;
  onGuiThread([&] { channelFromId(callId)->Unhold(); });
}

void CallServiceHandler::transferCallTo(const std::string& callId, const std::string& remoteParty) {
  RPC_METHOD_SCOPE;
  onGuiThread([&] {
    // The target is worked out before the call is looked up, so an error there comes ahead of the
    // one for an unknown call.
    const mdl::RemoteId target = mdl::TransferTargetAt(brisol::Utf8ToWide(remoteParty));
    channelFromId(callId)->TransferTo(target, false, false, true, true, false);
  });
}

bool CallServiceHandler::sendDtmf(const std::string& callId, DtmfTone tone) {
  RPC_METHOD_SCOPE;
  bool sent = false;
  onGuiThread([&] {
    // Looked up before the tone is checked: an unknown call throws even with a bad tone, while a
    // bad tone on a known call returns false.
    const auto channel = channelFromId(callId);
    // Only the twelve keys: anything else would reach the wire as another event.
    if (tone >= DtmfTone0 && tone <= DtmfToneHash) sent = channel->SendDtmf(static_cast<int>(tone));
  });
  return sent;
}

void CallServiceHandler::setSystemMicMuted(bool muted) {
  RPC_METHOD_SCOPE;
  onGuiThread([&] {
    mdl::IEngine* engine = account_ ? account_->GetEngine() : nullptr;
    // Without sound settings the request does nothing and reports no error.
    if (mdl::ISoundSettings* sound = engine ? engine->GetSoundSettings() : nullptr) sound->SetMicMute(muted);
  });
}

void CallServiceHandler::playAlertSoundInCall(const std::string& callId, const std::string& soundFile) {
  RPC_METHOD_SCOPE;
  onGuiThread([&] {
    // Kept outside the try block, so that an unknown call reaches the client with its own text and
    // not as a sound that failed to play.
    const auto channel = channelFromId(callId);
    try {
      channel->PlayAlertSound(brisol::Utf8ToWide(soundFile));
    } catch (const std::exception& e) {
      // The client learns that its sound was not played, not why the media library refused it.
      BLOG_ERROR(RpcLog()) << L"CallServiceHandler[" << id_ << L"]::playAlertSoundInCall: "
                           << brisol::Utf8ToWide(e.what());
      throw apache::thrift::TException("Failed to play the sound file: " + soundFile);
    }
  });
}

// Passes on a signal only if the state as the interface names it has changed. Engine states 1 and
// 2, for example, are both Calling, so the step from one to the other sends nothing.
void CallServiceHandler::onCallStateChanged(const ChannelPtr& channel) {
  if (!channel) return;
  const std::string callId = brisol::WideToUtf8(channel->GetId());
  if (!isEnabled()) return;
  {
    std::lock_guard<std::mutex> lock(listenerMutex_);
    const CallState state = toCallState(*channel);
    const auto known = lastStates_.find(callId);
    const bool unchanged = known != lastStates_.end() && known->second == state;
    // Recorded even when no listener is set; a listener set later is therefore not told of the
    // state until it changes again.
    lastStates_[callId] = state;
    if (unchanged) return;
  }
  // Called after the block above has released listenerMutex_, which is not recursive and is locked
  // again in there.
  notifyCallStateListener(callId, *channel);
}

// Sends two events for a change: the general onCallStateChanged(), then the one specific to the
// state. A failure's specific event also carries the kind of failure and the reason phrase.
void CallServiceHandler::notifyCallStateListener(const std::string& callId, const mdl::ILocalCallChannel& channel) {
  if (!isEnabled()) return;
  std::lock_guard<std::mutex> lock(listenerMutex_);
  if (!callStateListener_) return;
  const CallState state = toCallState(channel);
  callStateListener_->onCallStateChanged(callId, state);
  if (state == Failed) {
    mdl::CallFailureInfo failure;
    channel.GetFailureInfo(failure);
    const std::string reason = brisol::WideToUtf8(failure.reasonPhrase);
    BLOG_TRACE(RpcLog()) << L"CallServiceHandler[" << id_ << L"]->CallStateEvents::onFailed(" << failure.statusCode
                         << L", " << failure.reasonPhrase << L")";
    callStateListener_->onFailed(callId, toCallFailure(failure.statusCode), reason);
    return;
  }
  BLOG_TRACE(RpcLog()) << L"CallServiceHandler[" << id_ << L"]->CallStateEvents::" << StateOperation(state) << L"("
                       << brisol::Utf8ToWide(callId) << L")";
  CallStateEventsIf& listener = *callStateListener_;
  using Operation = void (CallStateEventsIf::*)(const std::string&);
  // Member pointers indexed by CallState, in the same order as the names in StateOperation(). The
  // null entry is at 5, Failed, which has returned above because onFailed() takes more arguments.
  // A new state needs an entry in both tables.
  static const Operation operations[] = {
      &CallStateEventsIf::onConnecting,     &CallStateEventsIf::onCalling,       &CallStateEventsIf::onRinging,
      &CallStateEventsIf::onBusy,           &CallStateEventsIf::onDeclined,      nullptr,
      &CallStateEventsIf::onConnected,      &CallStateEventsIf::onOnHold,        &CallStateEventsIf::onHolding,
      &CallStateEventsIf::onResuming,       &CallStateEventsIf::onIdle,          &CallStateEventsIf::onDisconnecting,
      &CallStateEventsIf::onDisconnected,   &CallStateEventsIf::onDeclining,     &CallStateEventsIf::onRemoteHold,
      &CallStateEventsIf::onTransferring,   &CallStateEventsIf::onBlindTransferring, &CallStateEventsIf::onTerminated};
  (listener.*operations[static_cast<int>(state)])(callId);
}

void CallServiceHandler::onCallCreated(const ChannelPtr& channel) {
  if (!channel) return;
  BLOG_TRACE(RpcLog()) << L"CallServiceHandler[" << id_ << L"]::onCallCreated(channel: " << channel->GetId() << L")";
  const std::string callId = brisol::WideToUtf8(channel->GetId());
  std::lock_guard<std::mutex> lock(listenerMutex_);
  // isEnabled() locks stateMutex_ while listenerMutex_ is held. Code that takes both must keep
  // this order, or two threads could block each other.
  if (!isEnabled() || !callLifecycleListener_) return;
  BLOG_TRACE(RpcLog()) << L"CallServiceHandler[" << id_ << L"]->CallLifecycleEvents::onCallCreated("
                       << brisol::Utf8ToWide(callId) << L")";
  callLifecycleListener_->onCallCreated(callId);
}

void CallServiceHandler::onCallTerminated(const ChannelPtr& channel) {
  if (!channel) return;
  ExecutionTimeLogger timing(BOOST_CURRENT_FUNCTION, __FILE__, __LINE__, brisol::logging::trace, RpcLog());
  std::lock_guard<std::mutex> lock(listenerMutex_);
  const std::string callId = brisol::WideToUtf8(channel->GetId());
  if (isEnabled() && callLifecycleListener_) {
    BLOG_TRACE(RpcLog()) << L"CallServiceHandler[" << id_ << L"]->CallLifecycleEvents::onCallTerminated("
                         << brisol::Utf8ToWide(callId) << L")";
    callLifecycleListener_->onCallTerminated(callId);
  }
  // Done even while disabled or without a listener; otherwise the map would keep an entry for
  // every call that has ended.
  lastStates_.erase(callId);
}

// Microphone changes go to the call state listener, and unlike call states they are not compared
// with the previous value: each signal is passed on.
void CallServiceHandler::onMicMuteChanged(bool muted) {
  if (!isEnabled()) return;
  std::lock_guard<std::mutex> lock(listenerMutex_);
  if (callStateListener_) callStateListener_->onSystemMicMuteChanged(muted);
}

}  // namespace api
