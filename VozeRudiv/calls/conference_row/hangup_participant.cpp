#include "calls/conference_row/hangup_participant.h"

#include <stdexcept>

#include <boost/signals2/connection.hpp>

#include "brisolutils/log.h"
#include "brisolutils/log_channels.h"
#include "brisolutils/timer_source.h"
#include "engine/call/call_by_address.h"
#include "engine/call/ilocal_call_channel.h"

namespace gui {

struct HangupParticipant::Connections {
  mdl::ILocalCallChannel::ChannelSignal::Connection stateChanged;
  mdl::ICallControl::TerminatedSignal::Connection terminated;
};

HangupParticipant::HangupParticipant(mdl::adhocconf::AdHocConfParticipant participant,
                                     mdl::ILocalCallManager& calls, mdl::ITimerSource& timers)
    : participant_(std::move(participant)), calls_(calls), timers_(timers), connections_(std::make_unique<Connections>()) {}

HangupParticipant::~HangupParticipant() = default;

HangupParticipant::StartResult HangupParticipant::Start() {
  if (hangupTimer_ || call_) return Started;
  if (participant_.endpoints.empty()) return NoDevice;
  const mdl::adhocconf::AdHocConfEndpoint& device = participant_.endpoints.front();
  try {
    call_ = mdl::CallReplacing(calls_, device.entity, participant_.displayText, device.callId, device.fromTag,
                               device.toTag);
  } catch (const std::invalid_argument&) {
    BLOG_DEBUG(brisol::log_channel::general) << L"No SIP address to hang up: " << device.entity;
    return BadAddress;
  }
  if (!call_) return NoCall;
  connections_->terminated = call_->ConnectOnTerminated([this](mdl::ICallControl&, int, int) { OnCallTerminated(); });
  connections_->stateChanged = call_->ConnectOnStateChanged([this](auto) { OnStateChanged(); });
  return Started;
}

void HangupParticipant::OnStateChanged() {
  BLOG_DEBUG(brisol::log_channel::eventhandler) << L"Handle Call State changed";
  if (!call_ || call_->GetState() != mdl::ILocalCallChannel::StateConnected) return;
  // Not inside the call's own signal.
  hangupTimer_ = timers_.StartOneShot(0, [this] { DoHangup(); });
}

void HangupParticipant::DoHangup() {
  BLOG_DEBUG(brisol::log_channel::general) << L"Hangup " << call_->GetId();
  call_->HangupClick();
}

void HangupParticipant::OnCallTerminated() {
  BLOG_DEBUG(brisol::log_channel::eventhandler) << L"Handle Call Terminated";
}

}  // namespace gui
