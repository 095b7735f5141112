// Requests that arrive inside a dialog: each gets an answer, from its usage
// or, when none takes it, from the manager.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "dum_rig.h"
#include "resip/dum/client_subscription.h"
#include "resip/dum/invite_session.h"
#include "sipp_peer.h"
#include "support/glib_loop.h"

namespace {

using namespace std::chrono_literals;
using resip::InviteSessionHandler;

// Answers an incoming call and every later offer (recvonly), recording the
// callbacks.
class AnsweringHandler : public InviteSessionHandler {
 public:
  std::vector<std::string> events;
  std::function<void(resip::InviteSessionHandle)> connected;
  std::string lastRemoteDirection;

  void onNewSession(resip::ServerInviteSessionHandle h, OfferAnswerType, const resip::SipMessage&) override {
    events.push_back("new");
    server = h;
  }
  void onNewSession(resip::ClientInviteSessionHandle, OfferAnswerType, const resip::SipMessage&) override {}
  void onFailure(resip::ClientInviteSessionHandle, const resip::SipMessage&) override {}
  void onEarlyMedia(resip::ClientInviteSessionHandle, const resip::SipMessage&, const resip::SdpContents&) override {}
  void onProvisional(resip::ClientInviteSessionHandle, const resip::SipMessage&) override {}
  void onConnected(resip::ClientInviteSessionHandle, const resip::SipMessage&) override {}
  void onConnected(resip::InviteSessionHandle h, const resip::SipMessage&) override {
    events.push_back("connected");
    if (connected) connected(h);
  }
  void onTerminated(resip::InviteSessionHandle h, TerminatedReason, const resip::SipMessage*) override {
    events.push_back("terminated");
    for (const auto& medium : h->getRemoteSdp().session().media()) {
      for (const char* direction : {"sendrecv", "sendonly", "recvonly", "inactive"}) {
        if (medium.exists(direction)) lastRemoteDirection = direction;
      }
    }
  }
  void onRedirected(resip::ClientInviteSessionHandle, const resip::SipMessage&) override {}
  void onAnswer(resip::InviteSessionHandle, const resip::SipMessage&, const resip::SdpContents&) override {
    events.push_back("answer");
  }
  void onOffer(resip::InviteSessionHandle h, const resip::SipMessage& msg, const resip::SdpContents&) override {
    events.push_back("offer " + resip::getMethodName(msg.header(resip::h_RequestLine).method()).str());
    if (server.isValid() && !server->isAccepted()) {
      server->provideAnswer(*dumtest::AudioSdp("sendrecv"));
      server->accept(200);
      return;
    }
    h->provideAnswer(*dumtest::AudioSdp("recvonly"));
  }
  void onOfferRequired(resip::InviteSessionHandle, const resip::SipMessage&) override {}
  void onOfferRejected(resip::InviteSessionHandle, const resip::SipMessage*) override {}
  void onInfo(resip::InviteSessionHandle h, const resip::SipMessage&) override {
    events.push_back("info");
    h->acceptNIT(200);
  }
  void onInfoSuccess(resip::InviteSessionHandle, const resip::SipMessage&) override {}
  void onInfoFailure(resip::InviteSessionHandle, const resip::SipMessage&) override {}
  void onMessage(resip::InviteSessionHandle, const resip::SipMessage&) override { events.push_back("message"); }
  void onUpdateWithNoContent(resip::InviteSessionHandle, const resip::SipMessage&) override {
    events.emplace_back("update without content");
  }

 private:
  resip::ServerInviteSessionHandle server;
};

struct InDialogRequestTest : ::testing::Test {
  InDialogRequestTest() {
    rig.master->clearSupportedMethods();
    for (auto m : {resip::INVITE, resip::ACK, resip::BYE, resip::CANCEL, resip::OPTIONS, resip::INFO, resip::MESSAGE,
                   resip::NOTIFY, resip::UPDATE}) {
      rig.master->addSupportedMethod(m);
    }
    rig.master->addSupportedMimeType(resip::INFO, resip::Mime("application", "dtmf-relay"));
    rig.master->addSupportedMimeType(resip::MESSAGE, resip::Mime("text", "plain"));
    rig.dum.setInviteSessionHandler(&handler);
    rig.dum.process();
  }
  std::string Target() const { return "127.0.0.1:" + std::to_string(rig.port); }

  dumtest::DumRig rig;
  AnsweringHandler handler;
};

TEST_F(InDialogRequestTest, EveryRequestInsideACallIsAnswered) {
  // UPDATE without a body, UPDATE with an offer, OPTIONS, MESSAGE, an INFO
  // of an unaccepted type and an unknown method: the scenario checks each
  // answer (200, 200 with SDP, 200 with Allow, 405, 415, 501).
  sipfixture::SippPeer sipp("uac_update.xml", {Target()});
  ASSERT_TRUE(testsupport::RunLoopUntil([&] { return !sipp.Running(); }, 15s));
  EXPECT_TRUE(sipp.Passed()) << sipp.Messages() << sipp.Errors();
  // sofia answers the BYE before the GUI thread hears of it: sipp may be
  // gone first.
  EXPECT_TRUE(testsupport::RunLoopUntil(
      [&] { return !handler.events.empty() && handler.events.back() == "terminated"; }, 5s));
  const std::vector<std::string> expected = {"new",     "offer INVITE", "connected", "update without content",
                                             "offer UPDATE", "message", "terminated"};
  EXPECT_EQ(handler.events, expected);
  // The offer/answer of the UPDATE is the session's last.
  EXPECT_EQ(handler.lastRemoteDirection, "sendonly");
}

TEST_F(InDialogRequestTest, AnUpdateOfferCrossingOurReinviteIsRefused491) {
  handler.connected = [](resip::InviteSessionHandle h) { h->provideOffer(*dumtest::AudioSdp("sendonly")); };
  sipfixture::SippPeer sipp("uac_update_glare.xml", {Target()});
  ASSERT_TRUE(testsupport::RunLoopUntil([&] { return !sipp.Running(); }, 15s));
  EXPECT_TRUE(sipp.Passed()) << sipp.Messages() << sipp.Errors();
  EXPECT_EQ(std::count(handler.events.begin(), handler.events.end(), "offer UPDATE"), 0);
}

// Accepts every NOTIFY of a subscription and notes its end.
class PresenceWatcher : public resip::ClientSubscriptionHandler {
 public:
  void onUpdatePending(resip::ClientSubscriptionHandle h, const resip::SipMessage&, bool) override { h->acceptUpdate(); }
  void onUpdateActive(resip::ClientSubscriptionHandle h, const resip::SipMessage&, bool) override { h->acceptUpdate(); }
  void onUpdateExtension(resip::ClientSubscriptionHandle h, const resip::SipMessage&, bool) override {
    h->acceptUpdate();
  }
  int onRequestRetry(resip::ClientSubscriptionHandle, int, const resip::SipMessage&) override { return -1; }
  void onTerminated(resip::ClientSubscriptionHandle, const resip::SipMessage*) override { terminated = true; }
  void onNewSubscription(resip::ClientSubscriptionHandle, const resip::SipMessage&) override {}
  bool terminated = false;
};

TEST_F(InDialogRequestTest, ARequestNoUsageOfTheDialogTakesIsAnswered481) {
  PresenceWatcher watcher;
  rig.dum.addClientSubscriptionHandler("presence", &watcher);
  sipfixture::SippPeer sipp("uas_subscription_info.xml");
  rig.dum.send(rig.dum.makeSubscription(
      resip::NameAddr(resip::Data("<sip:buddy@" + sipp.Address() + ";transport=tcp>")), rig.profile, "presence"));
  ASSERT_TRUE(testsupport::RunLoopUntil([&] { return !sipp.Running(); }, 15s));
  EXPECT_TRUE(sipp.Passed()) << sipp.Messages() << sipp.Errors();
  // sofia answers the terminating NOTIFY before the GUI thread hears of it:
  // sipp may be gone first.
  EXPECT_TRUE(testsupport::RunLoopUntil([&] { return watcher.terminated; }, 5s));
}

}  // namespace
