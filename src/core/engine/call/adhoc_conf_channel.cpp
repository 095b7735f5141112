/*
 * Puts the conference's public interface in front of its state machine. Requests become events
 * that the machine accepts or drops by its state, while queries read the machine's call,
 * conference data and record state directly. Server reports come back through the watcher, which
 * calls the channel, which hands them to the machine. Creation must go through the factory, since
 * every query relies on the machine being there.
 */
#include "engine/call/adhoc_conf_channel.h"

#include "brisolutils/exceptions.h"
#include "brisolutils/log.h"
#include "brisolutils/log_channels.h"
#include "brisolutils/text_conversions.h"
#include "engine/account/iuser_account.h"
#include "engine/call/adhoc_conf_channel_fsm.h"
#include "engine/call/ilocal_call_manager.h"
#include "engine/iengine.h"
#include "engine/remote_settings/iremote_settings.h"
#include "engine/sip/iua_services.h"
#include "engine/subscription/ad_hoc_conf_subscription.h"
#include "engine/subscription/iad_hoc_conference_uac.h"
#include "resip/name_addr.h"

namespace mdl {
namespace adhocconf {

boost::shared_ptr<AdHocConfChannel> AdHocConfChannel::Create(const Parts& parts) {
  // Built in two steps: the machine needs a weak pointer to the channel, which exists only once a
  // shared pointer holds it. Until then fsm_ is empty.
  boost::shared_ptr<AdHocConfChannel> channel(new AdHocConfChannel(parts));
  ConferenceWatcher watch = parts.watch;
  if (!watch) {
    IUserAccount& account = parts.account;
    watch = [&account](const resip::Uri& focus, AdHocConfChannel& sink) {
      return WatchConference(account, focus, sink);
    };
  }
  // Weak, since the channel owns the machine: a shared pointer here would keep both alive for
  // good.
  channel->fsm_ = std::make_unique<AdHocConfChannelFsm>(boost::weak_ptr<AdHocConfChannel>(channel),
                                                        parts.manager, parts.account, parts.makeCall, watch);
  channel->fsm_->Start();
  return channel;
}

AdHocConfChannel::AdHocConfChannel(const Parts& parts)
    : userAccount_(parts.account), localCallManager_(parts.manager), parts_(parts) {}

// Defined here because the header only declares the machine's class, and unique_ptr needs the
// whole type to delete it.
AdHocConfChannel::~AdHocConfChannel() = default;

const ConferenceInfo& AdHocConfChannel::Info() const { return fsm_->confInfo; }

ILocalCallChannel::Ptr AdHocConfChannel::GetCall() const { return fsm_->call; }

ILocalCallChannel::State AdHocConfChannel::GetState() const {
  return fsm_->call ? fsm_->call->GetState() : ILocalCallChannel::StateTerminated;
}

std::wstring AdHocConfChannel::GetStateText() const {
  return fsm_->call ? fsm_->call->GetStateText() : std::wstring(L"Disconnected");
}

std::wstring AdHocConfChannel::GetIdentity() const {
  if (!fsm_->call) return {};
  // The server's own name for the conference wins; until a document has brought one, the address
  // of the call stands in.
  if (!Info().entity.empty()) return Info().entity;
  return brisol::Utf8ToWide(resip::Data::from(fsm_->call->GetRemoteNameAddr().uri()).str());
}

std::size_t AdHocConfChannel::GetParticipantCount() const { return Info().participants.size(); }

AdHocConfParticipants AdHocConfChannel::GetParticipants() const { return Info().participants; }

bool AdHocConfChannel::HasCallChannel() const { return static_cast<bool>(fsm_->call); }

bool AdHocConfChannel::IsTalking() const { return fsm_->call && fsm_->call->IsTalking(); }

void AdHocConfChannel::Stop() {
  const ILocalCallChannel::Ptr call = fsm_->call;
  // The manager stops the calls it holds; a picked-up conference's call is
  // this conference's alone, and would stay on the wire after sign-out.
  const bool own = call && !detached_ && localCallManager_.GetChannel(call->GetId()) != call;
  if (!own) {
    BLOG_DEBUG(brisol::log_channel::localcallchannel) << L"AdHocConfChannel::Stop: nothing of its own to end";
    stopped_(*this);
    return;
  }
  BLOG_INFO(brisol::log_channel::localcallchannel) << L"AdHocConfChannel::Stop: ending the picked-up conference";
  if (stopPending_) return;
  // Set before the event is handled: while still connecting, the machine hangs up and goes idle
  // within Handle, so the report can come before that call returns.
  stopPending_ = true;
  // Reported when the machine is idle again: the call has stopped.
  if (!stopWatch_) {
    // Connected once and kept for later stops. The signal comes at every end of a conference, so
    // the flag picks out the one a Stop waits for.
    stopWatch_ = fsm_->disconnected.Connect([this](IAdHocConfChannel::Ptr) {
      if (!stopPending_) return;
      stopPending_ = false;
      stopped_(*this);
    });
  }
  fsm_->Handle(EvAdHocConfChannelDisconnect(false));
}

// Its manager's forced stop goes through every call it tracks: this one
// hangs up a call only it holds and reports nothing.
void AdHocConfChannel::ForceStop() {
  // Withdraws the report that an earlier Stop may still be waiting to make.
  stopPending_ = false;
  const ILocalCallChannel::Ptr call = fsm_->call;
  if (call && !detached_ && localCallManager_.GetChannel(call->GetId()) != call) {
    fsm_->Handle(EvAdHocConfChannelDisconnect(false));
  }
}

AdHocConfChannel::StoppedSignal::Connection AdHocConfChannel::ConnectOnStopped(const StoppedSlot& slot) {
  return stopped_.Connect(slot);
}

bool AdHocConfChannel::CanHold() const {
  return fsm_->call && fsm_->call->CanHold() != ICallControl::OperationNotPossible;
}

void AdHocConfChannel::Hold() {
  if (fsm_->call) fsm_->call->HoldClick();
}

bool AdHocConfChannel::CanResume() const { return fsm_->call && fsm_->call->IsOnLocalHold(); }

void AdHocConfChannel::Resume() {
  if (fsm_->call) fsm_->call->UnholdClick();
}

// The machine object stays, shut down and without a call, so the queries of a window that still
// holds the channel have something to read.
void AdHocConfChannel::Detach() {
  detached_ = true;
  fsm_->Shutdown();
}

void AdHocConfChannel::Disconnect(bool keepOthersConnected) {
  if (detached_) return;
  if (keepOthersConnected) {
    // Parking moves the conference call to the park server, where the
    // meeting goes on: an address it cannot use is the caller's to hear.
    const auto remote = userAccount_.GetRemoteSettings();
    // Read only to be checked: the event carries just the flag. An empty address and one that does
    // not parse both end in MeetingAddressInvalid, and the conference is left as it was.
    const std::wstring uri = remote ? remote->GetParkUri() : std::wstring();
    try {
      if (uri.empty()) throw std::invalid_argument("empty");
      resip::NameAddr parsed{resip::Data(brisol::WideToUtf8(uri))};
    } catch (const std::exception&) {
      throw MeetingAddressInvalid("the meeting server address cannot be read");
    }
  }
  // Only the connected state parks; before that the call is hung up whatever the flag says, and
  // when idle the event does nothing.
  fsm_->Handle(EvAdHocConfChannelDisconnect(keepOthersConnected));
}

// When idle this starts the conference call, with the given call waiting. While connecting or
// awaiting the first document the call joins those waiting, and once connected it is transferred
// to the focus at once.
void AdHocConfChannel::AddParticipant(const ILocalCallChannel::Ptr& call) {
  if (detached_) return;
  fsm_->Handle(EvAdHocConfChannelAddParticipant(call));
}

bool AdHocConfChannel::IsAvailable() const {
  if (detached_) return false;
  const auto remote = userAccount_.GetRemoteSettings();
  return remote && !remote->GetConferenceFactoryUri().empty();
}

bool AdHocConfChannel::CanAddParticipant(const ILocalCallChannel::Ptr& call) const {
  if (!IsAvailable()) return false;
  // The manager's answers count the conference call out: it is hidden.
  if (!localCallManager_.CanCreateOutgoingCall()) return false;
  if (!localCallManager_.CanAcceptIncomingCall()) return false;
  // Without a call the question is a general one, whether anyone could be added.
  if (call && !call->CanTransfer()) return false;
  // With a maximum of 10, a count of 9 leaves room and a count of 10 refuses.
  const ConferenceInfo& info = Info();
  // A document without a maximum sets no limit.
  if (info.userCount > 0 && info.maxUserCount > 0 && info.userCount >= info.maxUserCount) return false;
  // State 3 is a running recording; a request still waiting for its answer (2 or 4) does not
  // refuse.
  return fsm_->recordState != 3;
}

void AdHocConfChannel::StartRecord(bool start) {
  if (detached_) return;
  // Two users pass, three end here without a signal. A count of 0, as before the first document,
  // passes too, but the machine acts on the event only when connected.
  if (Info().userCount > 2) return;
  fsm_->Handle(EvStartRecord(start));
}

// 0 at the start of a conference, 1 not recording, 2 start requested, 3 recording, 4 stop
// requested.
int AdHocConfChannel::GetRecordState() const { return fsm_->recordState; }

std::wstring AdHocConfChannel::GetCallIdText() const {
  return fsm_->call ? fsm_->call->GetCallIdText() : std::wstring();
}

bool AdHocConfChannel::MatchesCallId(const std::wstring& callId) const {
  return fsm_->call && fsm_->call->MatchesCallId(callId);
}

// Taken only when idle. Unlike a conference started by adding a participant, its call is not
// registered with the manager, which is what Stop and ForceStop test for.
void AdHocConfChannel::PickupRemoteConference(const resip::NameAddr& conference,
                                              const std::optional<ReplaceDialogInfo>& replaces) {
  if (detached_) return;
  fsm_->Handle(EvPickupRemoteConference(conference, replaces));
}

// Not sent as an event: the machine first reads the document and stores its data, then raises the
// event itself, so an unreadable document changes nothing.
void AdHocConfChannel::OnConfUpdated(const AdHocConfEvent& document) { fsm_->OnConfUpdated(document); }

void AdHocConfChannel::OnConfInfoLost(long code, const std::wstring& reason) {
  BLOG_INFO(brisol::log_channel::localcallchannel)
      << L"AdHocConfChannel: the conference subscription ended: " << code << L" " << reason;
  // Before the first document this ends the conference; once connected it goes on, with a new
  // subscription if the last one had delivered a document.
  fsm_->Handle(EvConfInfoLost());
}

// Raised before the call is sent out, so a slot already finds the call and hears even an immediate
// failure.
AdHocConfChannel::ConfSignal::Connection AdHocConfChannel::ConnectOnConfCallCreated(const ConfSignal::Slot& slot) {
  return fsm_->connecting.Connect(slot);
}

// Raised after the reset: a slot finds no call and no participants any more.
AdHocConfChannel::ConfSignal::Connection AdHocConfChannel::ConnectOnConfCallTerminated(const ConfSignal::Slot& slot) {
  return fsm_->disconnected.Connect(slot);
}

AdHocConfChannel::ParticipantsSignal::Connection AdHocConfChannel::ConnectOnParticipantsUpdated(
    const ParticipantsSignal::Slot& slot) {
  return fsm_->participantsChanged.Connect(slot);
}

AdHocConfChannel::ConfSignal::Connection AdHocConfChannel::ConnectOnStateChanged(const ConfSignal::Slot& slot) {
  return fsm_->changed.Connect(slot);
}

// Raised when a recording request is answered, whether it succeeded or not; the record state is
// already updated by then.
AdHocConfChannel::ConfSignal::Connection AdHocConfChannel::ConnectOnRecordRequest(const ConfSignal::Slot& slot) {
  return fsm_->recordStateConfirmed.Connect(slot);
}

namespace {

// The subscription and the channel's two connections to it.
struct ConferenceWatch {
  std::unique_ptr<AdHocConfSubscription> subscription;
  AdHocConfSubscription::ConfSignal::Connection updated;
  ISubscriptionUsage::TerminatedSignal::Connection terminated;
  // Connections go first, so nothing the subscription reports while it is being destroyed reaches
  // the channel.
  ~ConferenceWatch() {
    updated.reset();
    terminated.reset();
  }
};

}  // namespace

// An empty result means no subscription, which the machine treats like a lost one. The caller
// keeps the watch alive by holding the pointer, and releasing it ends the watch; the channel is
// held by reference and must outlive it.
std::shared_ptr<void> WatchConference(IUserAccount& account, const resip::Uri& focus, AdHocConfChannel& channel) {
  IEngine* engine = account.GetEngine();
  IUAServices* agent = engine ? engine->GetUserAgent() : nullptr;
  IAdHocConferenceUac* uac = agent ? agent->GetAdHocConferenceUac() : nullptr;
  if (!uac) return nullptr;
  auto watch = std::make_shared<ConferenceWatch>();
  watch->subscription = uac->CreateAdHocConfSubscription(focus, account.GetUserProfile());
  if (!watch->subscription) return nullptr;
  watch->updated = watch->subscription->ConnectOnConfUpdated(
      [&channel](const AdHocConfSubscription&, const AdHocConfEvent& document) { channel.OnConfUpdated(document); });
  watch->terminated = watch->subscription->ConnectOnTerminated(
      [&channel](long code, const std::wstring& reason) { channel.OnConfInfoLost(code, reason); });
  return watch;
}

}  // namespace adhocconf
}  // namespace mdl
