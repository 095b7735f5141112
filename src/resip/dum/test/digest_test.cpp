// Digest challenges to calls, pages and requests inside a call, answered
// through the client auth manager.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "baresip_peer.h"
#include "dum_rig.h"
#include "kamailio_peer.h"
#include "resip/dum/client_auth_manager.h"
#include "resip/dum/invite_session.h"
#include "resip/dum/pager_message.h"
#include "resip/plain_contents.h"
#include "sipp_peer.h"
#include "support/glib_loop.h"

namespace {

using namespace std::chrono_literals;
using resip::InviteSessionHandler;

// The standard answer, recording which requests it was asked about.
class CountingAuthManager : public resip::ClientAuthManager {
 public:
  explicit CountingAuthManager(std::vector<std::string>& asked) : asked_(asked) {}
  bool handle(resip::UserProfile& profile, resip::SipMessage& request, const resip::SipMessage& response) override {
    asked_.push_back(resip::getMethodName(request.header(resip::h_RequestLine).method()).str() + " " +
                     std::to_string(response.header(resip::h_StatusLine).responseCode()));
    return ClientAuthManager::handle(profile, request, response);
  }

 private:
  std::vector<std::string>& asked_;
};

// Runs a call as the test scripts it and records what happened.
class ChallengedCalls : public InviteSessionHandler {
 public:
  std::vector<std::string> events;
  std::vector<TerminatedReason> terminations;
  std::function<void(resip::InviteSessionHandle)> connected, answered, infoDone;

  void onNewSession(resip::ServerInviteSessionHandle, OfferAnswerType, const resip::SipMessage&) override {}
  void onNewSession(resip::ClientInviteSessionHandle, OfferAnswerType, const resip::SipMessage&) override {}
  void onFailure(resip::ClientInviteSessionHandle, const resip::SipMessage& msg) override {
    events.push_back("failure " + std::to_string(msg.header(resip::h_StatusLine).responseCode()));
  }
  void onEarlyMedia(resip::ClientInviteSessionHandle, const resip::SipMessage&, const resip::SdpContents&) override {}
  void onProvisional(resip::ClientInviteSessionHandle, const resip::SipMessage&) override {}
  void onConnected(resip::ClientInviteSessionHandle h, const resip::SipMessage&) override {
    events.push_back("connected");
    if (connected) connected(h);
  }
  void onConnected(resip::InviteSessionHandle, const resip::SipMessage&) override {}
  void onTerminated(resip::InviteSessionHandle, TerminatedReason reason, const resip::SipMessage*) override {
    events.push_back("terminated");
    terminations.push_back(reason);
  }
  void onRedirected(resip::ClientInviteSessionHandle, const resip::SipMessage&) override {}
  void onAnswer(resip::InviteSessionHandle h, const resip::SipMessage&, const resip::SdpContents&) override {
    events.push_back("answer");
    if (answered) answered(h);
  }
  void onOffer(resip::InviteSessionHandle, const resip::SipMessage&, const resip::SdpContents&) override {}
  void onOfferRequired(resip::InviteSessionHandle, const resip::SipMessage&) override {}
  void onOfferRejected(resip::InviteSessionHandle, const resip::SipMessage*) override {
    events.push_back("offer-rejected");
  }
  void onInfo(resip::InviteSessionHandle h, const resip::SipMessage&) override { h->acceptNIT(200); }
  void onInfoSuccess(resip::InviteSessionHandle h, const resip::SipMessage&) override {
    events.push_back("info-ok");
    if (infoDone) infoDone(h);
  }
  void onInfoFailure(resip::InviteSessionHandle, const resip::SipMessage& msg) override {
    events.push_back("info-failed " + std::to_string(msg.header(resip::h_StatusLine).responseCode()));
  }
};

class ChallengedPages : public resip::ClientPagerMessageHandler {
 public:
  void onSuccess(resip::ClientPagerMessageHandle, const resip::SipMessage&) override { outcomes.push_back(200); }
  void onFailure(resip::ClientPagerMessageHandle, const resip::SipMessage& status,
                 std::unique_ptr<resip::Contents>) override {
    outcomes.push_back(status.header(resip::h_StatusLine).responseCode());
  }
  std::vector<int> outcomes;
};

struct DigestTest : ::testing::Test {
  DigestTest() {
    rig.master->clearSupportedMethods();
    for (auto m : {resip::INVITE, resip::ACK, resip::BYE, resip::CANCEL, resip::OPTIONS, resip::INFO, resip::MESSAGE}) {
      rig.master->addSupportedMethod(m);
    }
    rig.master->addSupportedMimeType(resip::INFO, resip::Mime("application", "dtmf-relay"));
    rig.dum.setClientAuthManager(std::make_unique<CountingAuthManager>(asked));
    rig.dum.setInviteSessionHandler(&calls);
    rig.dum.setClientPagerMessageHandler(&pages);
    rig.profile->setDefaultFrom(resip::NameAddr(resip::Data("<sip:alice@127.0.0.1>")));
    rig.dum.process();
  }

  dumtest::DumRig rig;
  std::vector<std::string> asked;
  ChallengedCalls calls;
  ChallengedPages pages;
};

TEST_F(DigestTest, ACallAndAPageThroughAnAuthenticatingProxyReachARegisteredPeer) {
  sipfixture::KamailioPeer kamailio;
  sipfixture::BaresipPeer carol(kamailio.TcpPort(), sipfixture::KamailioPeer::Password());
  const resip::NameAddr target(resip::Data("<sip:carol@127.0.0.1:" + std::to_string(kamailio.TcpPort()) +
                                           ";transport=tcp>"));
  resip::InviteSessionHandle call;
  calls.connected = [&](resip::InviteSessionHandle h) { call = h; };
  rig.dum.send(rig.dum.makeInviteSession(target, rig.profile, dumtest::AudioSdp("sendrecv").get()));
  ASSERT_TRUE(testsupport::RunLoopUntil([&] { return call.isValid() || !calls.terminations.empty(); }, 15s))
      << kamailio.Log() << carol.Log();
  ASSERT_TRUE(call.isValid()) << ::testing::PrintToString(calls.events) << kamailio.Log();

  rig.dum.makePagerMessage(target, rig.profile)->page(std::make_unique<resip::PlainContents>("hello through the proxy"));
  ASSERT_TRUE(testsupport::RunLoopUntil([&] { return !pages.outcomes.empty(); }, 10s)) << carol.Log();
  EXPECT_EQ(pages.outcomes, std::vector<int>{200}) << carol.Log();
  EXPECT_NE(carol.Log().find("hello through the proxy"), std::string::npos);

  call->end();
  ASSERT_TRUE(testsupport::RunLoopUntil([&] { return !calls.terminations.empty(); }, 10s)) << carol.Log();
  EXPECT_EQ(calls.terminations.front(), InviteSessionHandler::LocalBye);
  EXPECT_EQ(asked, (std::vector<std::string>{"INVITE 407", "MESSAGE 407"}));
}

TEST_F(DigestTest, AWrongPasswordIsTriedOnceAndThePageFails) {
  sipfixture::KamailioPeer kamailio;
  rig.profile->setDigestCredential("", "alice", "not-the-password");
  rig.dum
      .makePagerMessage(resip::NameAddr(resip::Data("<sip:carol@127.0.0.1:" + std::to_string(kamailio.TcpPort()) +
                                                    ";transport=tcp>")),
                        rig.profile)
      ->page(std::make_unique<resip::PlainContents>("never delivered"));
  ASSERT_TRUE(testsupport::RunLoopUntil([&] { return !pages.outcomes.empty(); }, 10s)) << kamailio.Log();
  EXPECT_EQ(pages.outcomes, std::vector<int>{407});
  EXPECT_EQ(asked, std::vector<std::string>{"MESSAGE 407"});
}

TEST_F(DigestTest, ChallengesInsideACallAreAnsweredAndARefusedAnswerEndsTheRequest) {
  sipfixture::SippPeer sipp("uas_challenge.xml");
  calls.connected = [](resip::InviteSessionHandle h) {
    h->info(resip::PlainContents("Signal=5\r\nDuration=160\r\n", resip::Mime("application", "dtmf-relay")));
  };
  calls.infoDone = [](resip::InviteSessionHandle h) { h->provideOffer(*dumtest::AudioSdp("sendonly")); };
  int answers = 0;
  calls.answered = [&](resip::InviteSessionHandle h) {
    if (++answers == 2) h->end();  // the first answer came with the call's 200
  };
  rig.dum.send(rig.dum.makeInviteSession(
      resip::NameAddr(resip::Data("<sip:service@" + sipp.Address() + ";transport=tcp>")), rig.profile,
      dumtest::AudioSdp("sendrecv").get()));

  ASSERT_TRUE(testsupport::RunLoopUntil([&] { return !calls.terminations.empty(); }, 15s))
      << sipp.Messages() << sipp.Errors();
  EXPECT_EQ(calls.events, (std::vector<std::string>{"answer", "connected", "info-ok", "answer", "terminated"}))
      << sipp.Messages();
  // The first challenge in the call asks for the credential; sofia answers
  // the later ones with it, and hands on the one that refuses its answer.
  EXPECT_EQ(asked, (std::vector<std::string>{"INFO 401"}));
  EXPECT_TRUE(testsupport::RunLoopUntil([&] { return !sipp.Running(); }, 5s));
  EXPECT_TRUE(sipp.Passed()) << sipp.Messages() << sipp.Errors();
}

}  // namespace
