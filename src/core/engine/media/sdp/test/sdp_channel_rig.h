#pragma once
// An SDP channel's surroundings on loopback: the SIP layer (its session
// factory behind an engine and an account, as the channel reaches it), a
// voice engine with the codecs a server allows.

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <boost/shared_ptr.hpp>

#include "engine/http/test/fake_account.h"
#include "engine/media/sdp/sdp_channel.h"
#include "engine/media/voice_engine/voice_engine.h"
#include "engine/sip/iua_services.h"
#include "session_rig.h"
#include "voice_test_fixture.h"
#include "support/glib_loop.h"

namespace sdptest {

// The user agent as the SDP channel reaches it: only its session factory.
class RigUserAgent : public mdl::IUAServices {
 public:
  explicit RigUserAgent(mdl::SessionFactory& factory) : factory_(factory) {}
  mdl::SessionFactory* GetSessionFactory() override { return &factory_; }
  mdl::RegistrationHandler* GetRegistrationHandler() override { return nullptr; }
  mdl::IKeepAliveManager* GetKeepAliveManager() override { return nullptr; }
  void CloseConnections() override {}
  void Shutdown() override {}
  resip::DialogUsageManager* GetDum() override { return nullptr; }
  void InitDnsResolver() override {}
  resip::SharedPtr<resip::MasterProfile> GetMasterProfile() override { return nullptr; }
  mdl::AppConfigDataUac* GetAppConfigDataUac() override { return nullptr; }
  mdl::IAdHocConferenceUac* GetAdHocConferenceUac() override { return conferenceUac; }

  // The calls' conference subscriptions go here; none when null.
  mdl::IAdHocConferenceUac* conferenceUac = nullptr;

 private:
  mdl::SessionFactory& factory_;
};

class RigEngine : public httptest::FakeEngine {
 public:
  explicit RigEngine(mdl::IUAServices& agent) : httptest::FakeEngine(nullptr), agent_(agent) {}
  std::string GetLocalIp() const override { return "127.0.0.1"; }
  mdl::IUAServices* GetUserAgent() override { return &agent_; }

 private:
  mdl::IUAServices& agent_;
};

// Places the channel's call and plays its media once it is answered, as
// the call-state reactions do; the session, or null when the call did not
// connect within 15 s or `gaveUp` (the peer ended) came first.
inline boost::shared_ptr<mdl::Session> PlaceCall(mdl::SdpChannel& channel,
                                                 const std::function<bool()>& gaveUp = [] { return false; }) {
  const auto session = channel.Invite();
  if (!session) return nullptr;
  bool connected = false, ended = false;
  auto c1 = session->SigOutgoingConnected.Connect([&](const resip::SipMessage&) {
    connected = true;
    channel.ExecuteCurrentSdps();
  });
  auto c2 = session->SigTerminated.Connect([&](mdl::Session::TerminatedReason, const resip::SipMessage*) { ended = true; });
  testsupport::RunLoopUntil([&] { return connected || ended || gaveUp(); }, std::chrono::seconds(15));
  return connected ? session : nullptr;
}

struct SdpChannelRig {
  // A voice engine that the server allows `codecs` ("pcmu/8000"), on its
  // own clock with null devices.
  explicit SdpChannelRig(resip::Security* security = nullptr,
                         const std::vector<std::string>& codecs = {"pcmu/8000", "pcma/8000", "g722/16000",
                                                                   "opus/48000", "telephone-event/8000"})
      : sip(security), voiceEngine(vctest::MakeEngine(codecs)) {
    account.profile = sip.profile;
  }

  std::unique_ptr<mdl::SdpChannel> Outgoing(const std::string& target,
                                            mdl::PreferedRTPEncryptionLevel level = mdl::Prefer,
                                            mdl::RtpDirection direction = mdl::SendRecv) {
    return std::make_unique<mdl::SdpChannel>(account, voiceEngine, resip::NameAddr(resip::Data(target)),
                                             static_cast<const mdl::ReplacedDialog*>(nullptr), direction,
                                             mdl::AnswerModeNormal, level);
  }
  std::unique_ptr<mdl::SdpChannel> Incoming(const boost::shared_ptr<mdl::Session>& session,
                                            mdl::PreferedRTPEncryptionLevel level = mdl::Prefer) {
    return std::make_unique<mdl::SdpChannel>(account, voiceEngine, session->GetRemoteParty(), session,
                                             mdl::SendRecv, level);
  }

  sipfixture::SessionRig sip;
  RigUserAgent agent{sip.factory};
  RigEngine engine{agent};
  httptest::FakeSettings settings;
  httptest::FakeAccount account{engine, settings};
  std::shared_ptr<mdl::VoiceEngine> voiceEngine;
};

}  // namespace sdptest
