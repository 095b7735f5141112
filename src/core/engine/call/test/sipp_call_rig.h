#pragma once
// The program's real call leg against sipp, for the media tests: PCMU only,
// our microphone a 1 kHz tone, the calls in a manager of their own.

#include <memory>
#include <optional>
#include <string>

#include <boost/make_shared.hpp>

#include "brisolutils/timer_source.h"
#include "engine/call/call_channel_factory.h"
#include "engine/call/local_call_manager.h"
#include "engine/call/sdp_call_media.h"
#include "media_harness.h"
#include "sdp_channel_rig.h"
#include "sipp_peer.h"
#include "sonvex/engine_control.h"
#include "support/doubles/recording_alert_handler.h"

namespace calltest {

struct SippCallRig {
  SippCallRig() { control->SetCaptureDevice(std::make_unique<mediatest::ToneCapture>(1000, 0.3)); }

  mdl::CallChannelContext Context() { return {manager, rig.account, alerts, mdl::GlibTimerSource()}; }
  // A call to sipp, neither started nor in the manager yet.
  mdl::ILocalCallChannel::Ptr MakeCallTo(const sipfixture::SippPeer& sipp) {
    const std::string target = "<sip:service@" + sipp.Address() + ";transport=tcp>";
    return mdl::CreateOutgoingChannel(
        Context(), resip::NameAddr(resip::Data(target)),
        [this, target] { return std::make_unique<mdl::SdpCallMedia>(rig.Outgoing(target, mdl::Off)); }, false);
  }
  // The call of the session that came in last, not in the manager yet.
  mdl::ILocalCallChannel::Ptr MakeCallFromTheLastIncoming() {
    const auto session = rig.sip.incoming.back();
    return mdl::CreateIncomingChannel(
        Context(), session->GetRemoteParty(),
        [this, session] { return std::make_unique<mdl::SdpCallMedia>(rig.Incoming(session, mdl::Off)); },
        std::nullopt, L"", -1);
  }

  sdptest::SdpChannelRig rig{nullptr, {"pcmu/8000"}};
  decltype(rig.voiceEngine->GetEngineControl()) control = rig.voiceEngine->GetEngineControl();
  boost::shared_ptr<calltest::RecordingAlertHandler> alerts = boost::make_shared<calltest::RecordingAlertHandler>();
  mdl::LocalCallManager manager{
      mdl::LocalCallManagerParts{rig.account, alerts, mdl::GlibTimerSource(), nullptr, nullptr, nullptr, nullptr}};
};

}  // namespace calltest
