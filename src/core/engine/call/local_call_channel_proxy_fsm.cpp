#include "engine/call/local_call_channel_proxy_fsm.h"

#include <boost/date_time/posix_time/posix_time_types.hpp>
#include <boost/make_shared.hpp>

#include "brisolutils/log.h"
#include "brisolutils/log_channels.h"
#include "brisolutils/log_mask.h"
#include "brisolutils/text_conversions.h"
#include "resip/data.h"
#include "engine/media/voice_engine/ridi_zoziveviz.h"
#include "sip_manager/sip_vocabulary.h"
#include "engine/account/iuser_account.h"
#include "engine/call/proxy_recording_states.h"
#include "engine/call/transfer_options.h"
#include "engine/remote_settings/iremote_settings.h"
#include "resip/base_exception.h"

namespace mdl {

namespace {

std::wstring ProxyUriText(const resip::NameAddr& address) {
  const resip::Data aor = address.uri().getAor();
  return brisol::Utf8ToWide(brisol::MaskCredentials(std::string(aor.data(), aor.size())));
}

}  // namespace

// --- the machine ---

LocalCallChannelProxyFSM::LocalCallChannelProxyFSM(ILocalCallChannelEventEmitter& emitter,
                                                   const CallChannelContext& context,
                                                   const boost::shared_ptr<LocalCallChannel>& channel)
    : emitter_(emitter),
      context_(context),
      currentChannel_(channel),
      callId_(channel->GetId()),
      remoteAddress_(channel->GetRemoteNameAddr()),
      connected_(context.timers) {}

LocalCallChannelProxyFSM::~LocalCallChannelProxyFSM() {
  ++depth_;
  terminate();
}

void LocalCallChannelProxyFSM::Start() {
  ++depth_;
  try {
    initiate();
  } catch (...) {
    --depth_;
    throw;
  }
  --depth_;
}

void LocalCallChannelProxyFSM::Handle(const psc::event_base& event) {
  if (depth_ > 0) {
    post_event(event);
    return;
  }
  ++depth_;
  try {
    process_event(event);
  } catch (...) {
    --depth_;
    throw;
  }
  --depth_;
}

const IRecordingState* LocalCallChannelProxyFSM::Current() const {
  if (terminated()) return nullptr;
  try {
    return &state_cast<const IRecordingState&>();
  } catch (const std::bad_cast&) {
    return nullptr;
  }
}

bool LocalCallChannelProxyFSM::GetExtraAddress(resip::NameAddr& address) const {
  if (!extraAddress_) return false;
  address = *extraAddress_;
  return true;
}

boost::posix_time::time_duration LocalCallChannelProxyFSM::Duration() const {
  return boost::posix_time::milliseconds(connected_.ElapsedMs());
}

void LocalCallChannelProxyFSM::MarkConnected() {
  if (!connected_.Running()) connected_.Start();
}

void LocalCallChannelProxyFSM::KeepAlive(const boost::shared_ptr<LocalCallChannel>& channel) {
  IStoppable* key = channel.get();
  if (keepAlive_.count(key) != 0) return;
  KeptLeg kept;
  kept.channel = channel;
  // The record goes from a copy: the leg reporting must outlive its report.
  kept.stopped = channel->ConnectOnStopped([this, key](IStoppable&) {
    const auto found = keepAlive_.find(key);
    if (found == keepAlive_.end()) return;
    KeptLeg gone = std::move(found->second);
    keepAlive_.erase(found);
    BLOG_DEBUG(brisol::log_channel::localcallchannel)
        << L"LocalCallChannelProxyFsm: kept-alive leg stopped; " << keepAlive_.size() << L" left";
  });
  keepAlive_.emplace(key, std::move(kept));
}

// --- shared helpers of the states ---

bool IsRecordingConference(const LocalCallChannel& channel) {
  return channel.GetRemoteNameAddr().uri().exists(p_adHocConfId);
}


namespace {

// A media failure of one request is passed on to the proxy's caller; the
// machine keeps its state.
template <class Fn>
void GuardedMediaRequest(const EvCallChannelAction& event, const wchar_t* what, Fn&& f) {
  try {
    f();
  } catch (const RidiZoziveviz& e) {
    BLOG_ERROR(brisol::log_channel::localcallchannel) << L"LocalChannelProxy::react, Can't " << what
                                                      << L". Error=" << e.Code();
    event.boolResult = false;
    event.failure = std::current_exception();
  }
}

}  // namespace

bool PerformOnLeg(LocalCallChannel& leg, const EvCallChannelAction& event, const wchar_t* where) {
  using A = CallChannelAction;
  BLOG_DEBUG(brisol::log_channel::localcallchannel)
      << L"LocalCallChannelProxyFsm::" << where << L":react: Handling " << static_cast<int>(event.action);
  switch (event.action) {
    case A::InitOutgoing: leg.InitOutgoing(); break;
    case A::Answer: leg.AnswerClick(); break;
    case A::AnswerWithText: leg.AnswerClickWithText(std::wstring()); break;
    case A::Hangup: leg.Hangup(); break;
    case A::HangupClick: leg.HangupClick(); break;
    case A::HoldClick: leg.HoldClick(); break;
    case A::TransferClick: leg.TransferClick(); break;
    case A::TransferCancelClick: leg.TransferCancelClick(); break;
    case A::SilenceRinger: leg.SilenceRingerClick(); break;
    case A::UnsilenceRinger: leg.UnsilenceRingerClick(); break;
    case A::SetMuted:
      GuardedMediaRequest(event, L"MuteChannel", [&] { leg.SetInputMute(event.boolArgument); });
      break;
    case A::HeadsetAccept: leg.HeadsetAcceptCall(); break;
    case A::HeadsetTerminate: leg.HeadsetTerminateCall(); break;
    case A::HeadsetHold: leg.HeadsetHoldCall(); break;
    case A::HeadsetResume: leg.HeadsetResumeCall(); break;
    case A::ResumeMedia:
      GuardedMediaRequest(event, L"ResumeChannel", [&] {
        event.boolResult = leg.ResumeMedia();
      });
      break;
    case A::SuspendMedia:
      GuardedMediaRequest(event, L"SuspendChannel", [&] {
        event.boolResult = leg.SuspendMedia();
      });
      break;
    case A::Hold: event.result = leg.Hold(); break;
    case A::Unhold: event.result = leg.Unhold(); break;
    case A::SetRecordingActive: leg.SetRecordState(event.flags[3]); break;
    case A::StartRecording:
    case A::StopRecording:
      return false;
    case A::Park: leg.ParkClick(); break;
    case A::CampOnClick: leg.CampOnClick(); break;
    case A::SendDtmf:
      GuardedMediaRequest(event, L"SendDtmf", [&] { event.boolResult = leg.SendDtmf(event.intArgument); });
      break;
    // A target without number or address reaches the leg as it came: the
    // leg tells the user the transfer did not work.
    case A::TransferToAddress:
      event.result = leg.TransferTo(event.target ? *event.target : RemoteId(), event.diversionBypass,
                                    event.toVoicemail, event.flags[1], event.flags[0], event.flags[2]);
      break;
    case A::TransferToNameAddr: {
      TransferOptions options;
      options.holdBeforeTransfer = event.flags[0];
      options.waitForFinalNotify = event.flags[1];
      options.holdWithoutMusic = event.flags[2];
      event.result = leg.TransferToNameAddr(event.target ? *event.target : RemoteId(), options);
      break;
    }
    case A::TransferToChannel:
      if (event.controlTarget) event.result = leg.TransferTo(event.controlTarget);
      break;
    case A::CampOn:
      if (event.target) event.result = leg.CampOnTo(*event.target, event.flags[1]);
      break;
  }
  return true;
}

namespace {


// The leg to the recording server ("recording-uri" of the remote settings,
// with "x-recording"); null, and logged, when there is no usable address or
// no leg can be made.
boost::shared_ptr<LocalCallChannel> MakeRecordingLeg(LocalCallChannelProxyFSM& machine) {
  const auto remote = machine.Account().GetRemoteSettings();
  const std::wstring uri = remote ? remote->GetRecordingUri() : std::wstring();
  if (uri.empty()) {
    BLOG_WARNING(brisol::log_channel::localcallchannel)
        << L"LocalCallChannelProxyFsm::InNormalCall: no recording server address";
    return nullptr;
  }
  resip::NameAddr address;
  try {
    address = resip::NameAddr(resip::Data(brisol::WideToUtf8(uri)));
  } catch (const resip::BaseException&) {
    BLOG_WARNING(brisol::log_channel::localcallchannel)
        << L"LocalCallChannelProxyFsm::InNormalCall: unusable recording server address: "
        << brisol::Utf8ToWide(brisol::MaskCredentials(brisol::WideToUtf8(uri)));
    return nullptr;
  }
  address.uri().param(p_xRecording);
  return machine.Legs()->MakeLeg(machine.CallId(), address, std::nullopt);
}

}  // namespace

// --- InNormalCall ---

InNormalCall::InNormalCall(my_context ctx) : my_base(ctx), RelayingHandler(outermost_context()) {
  LocalCallChannelProxyFSM& machine = outermost_context();
  channel_ = machine.CurrentChannel();
  BLOG_DEBUG(brisol::log_channel::localcallchannel)
      << L"LocalCallChannelProxyFsm::InNormalCall::OnEntry: " << ProxyUriText(channel_->GetRemoteNameAddr());
  // Without the legs' services the check could never conclude.
  if (!machine.PickupChecked() && machine.Legs() && IsRecordingConference(*channel_)) {
    BLOG_DEBUG(brisol::log_channel::localcallchannel)
        << L"LocalCallChannelProxyFsm::InNormalCall: Found ad-hoc-conf-id in target";
    machine.MarkConnected();
    post_event(EvRecordingPickup());
    return;
  }
  handler_ = boost::make_shared<ChannelConnectionHandler>(*this, channel_);
  post_event(EvRequestRefresh());
}

InNormalCall::~InNormalCall() {
  BLOG_DEBUG(brisol::log_channel::localcallchannel) << L"LocalCallChannelProxyFsm::InNormalCall::OnExit";
  handler_.reset();
}

psc::result InNormalCall::react(const EvCallChannelAction& event) {
  if (PerformOnLeg(*channel_, event, L"InNormalCall")) return discard_event();
  LocalCallChannelProxyFSM& machine = Machine();
  IRecordingLegServices* legs = machine.Legs();
  const bool start = event.action == CallChannelAction::StartRecording;
  if (!legs) {
    // No way through the recording server: the call's own request, which
    // reports its outcome.
    channel_->RequestRecording(start);
    return discard_event();
  }
  const int capability = legs->RecordingCapability(*channel_);
  if (capability == 1) {
    legs->RequestRecording(*channel_, start);
    return discard_event();
  }
  if (!start || capability != 0) return discard_event();
  // Through the recording server: the leg is made, and the server's
  // address checked, before the set-up starts, so that a start that cannot
  // be made is answered at once and the call stays as it is.
  const boost::shared_ptr<LocalCallChannel> leg = MakeRecordingLeg(machine);
  if (!leg) {
    machine.Emitter().EmitRecordingRequestCompleted(false, true, 0);
    return discard_event();
  }
  machine.KeepAlive(leg);
  machine.SetSetupLeg(leg);
  return transit<SettingUpRecordChannel>();
}

psc::result InNormalCall::react(const EvRecordingPickup&) { return transit<SettingUpRecordChannel>(); }

psc::result InNormalCall::react(const EvRequestRefresh&) {
  Machine().Emitter().EmitChannelUpdated();
  return discard_event();
}

psc::result InNormalCall::react(const EvRecordingDidStop&) {
  Machine().Emitter().EmitRecordingRequestCompleted(true, false, 0);
  return discard_event();
}

void InNormalCall::OnStateChanged(Ptr) {
  if (channel_->GetState() == ILocalCallChannel::StateConnected) Machine().MarkConnected();
  Machine().Emitter().EmitStateChanged();
}

void InNormalCall::OnChannelStopped(IStoppable&) {
  BLOG_DEBUG(brisol::log_channel::localcallchannel)
      << L"LocalCallChannelProxyFsm::InNormalCall::OnChannelStopped: Number of ongoing calls: "
      << Machine().KeptAliveCount();
  // Armed before the listeners hear the stop: one of them may let the proxy go.
  if (!mediaReleaseTimer_) {
    mediaReleaseTimer_ = Machine().Timers().StartOneShot(kMediaReleaseMs, [this] { ReleaseMediaAndRearm(); });
  }
  Machine().Emitter().EmitStopped();
}

void InNormalCall::ReleaseMediaAndRearm() {
  // A chain of one-shots (a timer may be replaced from its own function).
  mediaReleaseTimer_ = Machine().Timers().StartOneShot(kMediaReleaseMs, [this] { ReleaseMediaAndRearm(); });
  try {
    channel_->ReleaseMedia();
  } catch (const std::exception& e) {
    BLOG_WARNING(brisol::log_channel::localcallchannel)
        << L"LocalCallChannelProxyFsm::InNormalCall: releasing the media failed: " << brisol::Utf8ToWide(e.what());
  }
}

}  // namespace mdl
