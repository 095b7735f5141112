#include "resip/dum/invite_session.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <sys/socket.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "dum_rig.h"
#include "resip/dum/client_subscription.h"
#include "resip/dum/dum_shutdown_handler.h"
#include "resip/dum/server_subscription.h"
#include "resip/sip_frag.h"
#include "resip/plain_contents.h"
#include "baresip_peer.h"
#include "dum_clock.h"
#include "sipp_peer.h"
#include "support/glib_loop.h"
#include "support/manual_timer_source.h"
#include "support/spawned_process.h"

namespace {

using namespace std::chrono_literals;
using resip::InviteSessionHandler;

// Records the callbacks by name; each step of a scenario hangs off one.
class ScriptedHandler : public InviteSessionHandler {
 public:
  std::vector<std::string> events;
  std::vector<TerminatedReason> terminations;
  std::function<void(resip::InviteSessionHandle)> connected, answered, infoDone;
  std::function<void(resip::ServerInviteSessionHandle, const resip::SdpContents&)> offered;
  // Offers other than the one in an incoming INVITE, and requests for ours.
  std::function<void(resip::InviteSessionHandle, const resip::SdpContents&)> reoffered;
  std::function<void(resip::InviteSessionHandle)> offerRequired;
  std::function<void(resip::ClientInviteSessionHandle)> ringing;
  resip::ServerInviteSessionHandle server;
  // Outgoing dialogs as they were announced, and the sessions as they ended.
  std::vector<resip::ClientInviteSessionHandle> clients;
  std::vector<resip::InviteSessionHandle> ended;
  std::vector<resip::InviteSessionHandle> flowsLost;
  // The remote tag of each dialog an INFO reached, and of each one a
  // failure was told on.
  std::vector<std::string> infoDialogs;
  std::vector<std::string> failedDialogs;

  void onNewSession(resip::ServerInviteSessionHandle h, OfferAnswerType, const resip::SipMessage&) override {
    events.push_back("new-server");
    server = h;
  }
  void onNewSession(resip::ClientInviteSessionHandle h, OfferAnswerType, const resip::SipMessage&) override {
    events.push_back("new-client");
    clients.push_back(h);
  }
  void onFailure(resip::ClientInviteSessionHandle h, const resip::SipMessage& msg) override {
    events.push_back("failure " + std::to_string(msg.header(resip::h_StatusLine).responseCode()));
    failedDialogs.push_back(h->getId().getRemoteTag().str());
  }
  void onEarlyMedia(resip::ClientInviteSessionHandle, const resip::SipMessage&, const resip::SdpContents&) override {
    events.push_back("early-media");
  }
  void onProvisional(resip::ClientInviteSessionHandle h, const resip::SipMessage&) override {
    events.push_back("provisional");
    if (ringing) ringing(h);
  }
  void onConnected(resip::ClientInviteSessionHandle h, const resip::SipMessage&) override {
    events.emplace_back("connected-client");
    if (connected) connected(h);
  }
  void onConnected(resip::InviteSessionHandle h, const resip::SipMessage&) override {
    events.emplace_back("connected-server");
    if (connected) connected(h);
  }
  void onTerminated(resip::InviteSessionHandle h, TerminatedReason reason, const resip::SipMessage*) override {
    events.push_back("terminated");
    terminations.push_back(reason);
    ended.push_back(h);
  }
  void onForkDestroyed(resip::ClientInviteSessionHandle) override { events.push_back("fork-destroyed"); }
  void onFlowTerminated(resip::InviteSessionHandle h) override { flowsLost.push_back(h); }
  void onStaleCallTimeout(resip::ClientInviteSessionHandle) override { events.push_back("stale-call"); }
  void onRedirected(resip::ClientInviteSessionHandle, const resip::SipMessage&) override {}
  void onAnswer(resip::InviteSessionHandle h, const resip::SipMessage&, const resip::SdpContents&) override {
    events.push_back("answer");
    if (answered) answered(h);
  }
  void onOffer(resip::InviteSessionHandle h, const resip::SipMessage&, const resip::SdpContents& sdp) override {
    events.push_back("offer");
    if (server.isValid() && resip::InviteSessionHandle(server) == h && !server->isAccepted()) {
      if (offered) offered(server, sdp);
    } else if (reoffered) {
      reoffered(h, sdp);
    }
  }
  void onOfferRequired(resip::InviteSessionHandle h, const resip::SipMessage&) override {
    events.push_back("offer-required");
    if (offerRequired) offerRequired(h);
  }
  void onOfferRejected(resip::InviteSessionHandle, const resip::SipMessage*) override { events.push_back("offer-rejected"); }
  void onInfo(resip::InviteSessionHandle h, const resip::SipMessage&) override {
    infoDialogs.push_back(h->getId().getRemoteTag().str());
    h->acceptNIT(200);
  }
  void onInfoSuccess(resip::InviteSessionHandle h, const resip::SipMessage&) override {
    events.push_back("info-ok");
    if (infoDone) infoDone(h);
  }
  void onInfoFailure(resip::InviteSessionHandle, const resip::SipMessage&) override { events.push_back("info-failed"); }
  void onReferAccepted(resip::InviteSessionHandle, resip::ClientSubscriptionHandle, const resip::SipMessage&) override {
    events.push_back("refer-accepted");
  }
  void onHoldNotifyEventReceived(resip::InviteSessionHandle, const resip::SipMessage& notify) override {
    events.push_back("hold-notify " + notify.header(resip::h_Event).value().str());
  }
  void onTalkNotifyEventReceived(resip::InviteSessionHandle, const resip::SipMessage& notify) override {
    events.push_back("talk-notify " + notify.header(resip::h_Event).value().str());
  }
};

struct InviteSessionTest : ::testing::Test {
  InviteSessionTest() {
    rig.master->clearSupportedMethods();
    for (auto m : {resip::INVITE, resip::ACK, resip::BYE, resip::CANCEL, resip::OPTIONS, resip::INFO, resip::REFER,
                   resip::NOTIFY}) {
      rig.master->addSupportedMethod(m);
    }
    rig.master->addSupportedMimeType(resip::INFO, resip::Mime("application", "dtmf-relay"));
    rig.master->addSupportedMimeType(resip::NOTIFY, resip::Mime("message", "sipfrag"));
    rig.dum.setInviteSessionHandler(&handler);
    rig.dum.process();
  }
  // The manager's timers run here once a test says so
  // (rig.dum.setTimerQueue(&clock)); both outlive the manager.
  testsupport::ManualTimerSource timers;
  sipfixture::DumClock clock{timers};
  dumtest::DumRig rig;
  ScriptedHandler handler;
};

TEST_F(InviteSessionTest, AnOutgoingCallIsHeldSendsInfoAndHangsUp) {
  sipfixture::SippPeer sipp("uas_call.xml");
  handler.connected = [](resip::InviteSessionHandle h) { h->provideOffer(*dumtest::AudioSdp("sendonly")); };
  handler.answered = [&](resip::InviteSessionHandle h) {
    if (!h->isConnected() || handler.events.size() < 4) return;  // the first answer came with the 200
    h->info(resip::PlainContents("Signal=5\r\nDuration=160\r\n", resip::Mime("application", "dtmf-relay")));
  };
  handler.infoDone = [](resip::InviteSessionHandle h) { h->end(); };

  auto invite = rig.dum.makeInviteSession(
      resip::NameAddr(resip::Data("<sip:service@" + sipp.Address() + ";transport=tcp>")), rig.profile,
      dumtest::AudioSdp("sendrecv").get());
  rig.dum.send(invite);

  ASSERT_TRUE(testsupport::RunLoopUntil([&] { return !handler.terminations.empty(); }, 15s))
      << sipp.Messages() << sipp.Errors();
  EXPECT_EQ(handler.terminations.front(), InviteSessionHandler::LocalBye);
  const std::vector<std::string> expected = {"new-client", "provisional", "answer", "connected-client",
                                             "answer",     "info-ok",     "terminated"};
  EXPECT_EQ(handler.events, expected);
  EXPECT_TRUE(testsupport::RunLoopUntil([&] { return !sipp.Running(); }, 5s));
  EXPECT_TRUE(sipp.Passed()) << sipp.Messages() << sipp.Errors();
}

TEST_F(InviteSessionTest, AnIncomingCallIsAnsweredAndEndsWithTheCallersBye) {
  handler.offered = [](resip::ServerInviteSessionHandle h, const resip::SdpContents&) {
    h->provisional(180);
    h->provideAnswer(*dumtest::AudioSdp("sendrecv"));
    h->accept(200);
  };
  // While it is up, a Replaces naming it finds it, unless early-only.
  std::vector<int> lookups;
  handler.connected = [&](resip::InviteSessionHandle h) {
    const resip::DialogId id = h->getId();
    resip::CallID replaces(id.getCallId());
    replaces.param(resip::p_toTag) = id.getLocalTag();
    replaces.param(resip::p_fromTag) = id.getRemoteTag();
    const auto found = rig.dum.findInviteSession(replaces);
    lookups.push_back(found.first == h ? found.second : -found.second);
    replaces.param(resip::p_earlyOnly);
    lookups.push_back(rig.dum.findInviteSession(replaces).second);
    replaces.param(resip::p_fromTag) = "someone-else";
    lookups.push_back(rig.dum.findInviteSession(replaces).second);
  };
  sipfixture::SippPeer sipp("uac_call.xml", {"127.0.0.1:" + std::to_string(rig.port)});

  ASSERT_TRUE(testsupport::RunLoopUntil([&] { return !handler.terminations.empty(); }, 15s))
      << sipp.Messages() << sipp.Errors();
  EXPECT_EQ(handler.terminations.front(), InviteSessionHandler::RemoteBye);
  const std::vector<std::string> expected = {"new-server", "offer", "connected-server", "terminated"};
  EXPECT_EQ(handler.events, expected);
  EXPECT_EQ(lookups, (std::vector<int>{200, 486, 481}));
  EXPECT_TRUE(testsupport::RunLoopUntil([&] { return !sipp.Running(); }, 5s));
  EXPECT_TRUE(sipp.Passed()) << sipp.Messages() << sipp.Errors();
}

TEST_F(InviteSessionTest, ACallWhoseConnectionCloseIsToldSoAndGoesOn) {
  handler.offered = [](resip::ServerInviteSessionHandle h, const resip::SdpContents&) {
    h->provideAnswer(*dumtest::AudioSdp("sendrecv"));
    h->accept(200);
  };
  auto sipp = std::make_unique<sipfixture::SippPeer>("uac_call_until_bye.xml",
                                                     std::vector<std::string>{"127.0.0.1:" + std::to_string(rig.port)});
  ASSERT_TRUE(testsupport::RunLoopUntil(
      [&] { return std::count(handler.events.begin(), handler.events.end(), "connected-server") == 1; }, 15s))
      << sipp->Messages();
  sipp.reset();  // its connection goes with it
  ASSERT_TRUE(testsupport::RunLoopUntil([&] { return !handler.flowsLost.empty(); }, 10s));
  EXPECT_TRUE(handler.flowsLost.front() == resip::InviteSessionHandle(handler.server));
  EXPECT_TRUE(handler.terminations.empty());
  handler.server->end();
}

// The reason phrases of our responses are read by sofia after the call that
// sent them has returned; they must still be the ones we gave.
TEST_F(InviteSessionTest, ARefusedIncomingCallKeepsTheReasonPhrasesOfItsResponses) {
  handler.offered = [](resip::ServerInviteSessionHandle h, const resip::SdpContents&) {
    h->provisional(180);
    h->reject(486);
  };
  sipfixture::SippPeer sipp("uac_call_rejected.xml", {"127.0.0.1:" + std::to_string(rig.port)});

  ASSERT_TRUE(testsupport::RunLoopUntil([&] { return !handler.terminations.empty(); }, 15s))
      << sipp.Messages() << sipp.Errors();
  EXPECT_EQ(handler.terminations.front(), InviteSessionHandler::Rejected);
  EXPECT_TRUE(testsupport::RunLoopUntil([&] { return !sipp.Running(); }, 5s));
  EXPECT_TRUE(sipp.Passed()) << sipp.Messages() << sipp.Errors();
}

TEST_F(InviteSessionTest, HoldAndTalkNotifiesInACallAreAnsweredAndReported) {
  handler.offered = [](resip::ServerInviteSessionHandle h, const resip::SdpContents&) {
    h->provisional(180);
    h->provideAnswer(*dumtest::AudioSdp("sendrecv"));
    h->accept(200);
  };
  sipfixture::SippPeer sipp("uac_hold_talk.xml", {"127.0.0.1:" + std::to_string(rig.port)});

  ASSERT_TRUE(testsupport::RunLoopUntil([&] { return !handler.terminations.empty(); }, 15s))
      << sipp.Messages() << sipp.Errors();
  // The scenario checks the answers: 200, 200, and 489 for the other event.
  const std::vector<std::string> expected = {"new-server", "offer", "connected-server", "hold-notify hold",
                                             "talk-notify talk", "terminated"};
  EXPECT_EQ(handler.events, expected);
  EXPECT_TRUE(testsupport::RunLoopUntil([&] { return !sipp.Running(); }, 5s));
  EXPECT_TRUE(sipp.Passed()) << sipp.Messages() << sipp.Errors();
}

TEST_F(InviteSessionTest, TheAnsweringSideHoldsAndResumesAnIncomingCall) {
  handler.offered = [](resip::ServerInviteSessionHandle h, const resip::SdpContents&) {
    h->provideAnswer(*dumtest::AudioSdp("sendrecv"));
    h->accept(200);
  };
  handler.connected = [](resip::InviteSessionHandle h) { h->provideOffer(*dumtest::AudioSdp("sendonly")); };
  // Each answer closes the exchange: the next offer is allowed at once.
  std::vector<std::string> remoteDirections;
  handler.answered = [&](resip::InviteSessionHandle h) {
    const auto& media = h->getRemoteSdp().session().media();
    remoteDirections.push_back(media.empty() ? "" : media.front().exists("recvonly") ? "recvonly" : "other");
    if (remoteDirections.size() == 1) h->provideOffer(*dumtest::AudioSdp("sendrecv"));
  };
  sipfixture::SippPeer sipp("uac_call_held.xml", {"127.0.0.1:" + std::to_string(rig.port)});

  ASSERT_TRUE(testsupport::RunLoopUntil([&] { return !handler.terminations.empty(); }, 15s))
      << sipp.Messages() << sipp.Errors();
  EXPECT_EQ(handler.terminations.front(), InviteSessionHandler::RemoteBye);
  const std::vector<std::string> expected = {"new-server", "offer", "connected-server", "answer", "answer",
                                             "terminated"};
  EXPECT_EQ(handler.events, expected);
  EXPECT_EQ(remoteDirections, (std::vector<std::string>{"recvonly", "other"}));
  EXPECT_TRUE(testsupport::RunLoopUntil([&] { return !sipp.Running(); }, 5s));
  EXPECT_TRUE(sipp.Passed()) << sipp.Messages() << sipp.Errors();
}

// The direction attribute of the first medium of `sdp`.
std::string DirectionOf(const resip::SdpContents& sdp) {
  const auto& media = sdp.session().media();
  if (media.empty()) return "";
  for (const char* direction : {"sendrecv", "sendonly", "recvonly", "inactive"}) {
    if (media.front().exists(direction)) return direction;
  }
  return "";
}

TEST_F(InviteSessionTest, AnInviteWithoutOfferTakesThePeersOfferFromThe2xxAndAnswersInTheAck) {
  sipfixture::SippPeer sipp("uas_offer_in_answer.xml");
  // Remote and local direction once each exchange is over.
  std::vector<std::string> negotiated;
  handler.reoffered = [&](resip::InviteSessionHandle h, const resip::SdpContents& offer) {
    const bool first = negotiated.empty();
    h->provideAnswer(*dumtest::AudioSdp(first ? "sendrecv" : "recvonly"));
    negotiated.push_back(DirectionOf(h->getRemoteSdp()) + "/" + DirectionOf(h->getLocalSdp()));
    EXPECT_EQ(DirectionOf(offer), first ? "sendrecv" : "sendonly");
    if (!first) h->end();
  };
  handler.connected = [](resip::InviteSessionHandle h) { h->requestOffer(); };
  rig.dum.send(rig.dum.makeInviteSession(
      resip::NameAddr(resip::Data("<sip:service@" + sipp.Address() + ";transport=tcp>")), rig.profile, nullptr));

  ASSERT_TRUE(testsupport::RunLoopUntil([&] { return !handler.terminations.empty(); }, 15s))
      << sipp.Messages() << sipp.Errors();
  EXPECT_EQ(handler.terminations.front(), InviteSessionHandler::LocalBye);
  const std::vector<std::string> expected = {"new-client", "provisional", "offer", "connected-client", "offer",
                                             "terminated"};
  EXPECT_EQ(handler.events, expected);
  EXPECT_EQ(negotiated, (std::vector<std::string>{"sendrecv/sendrecv", "sendonly/recvonly"}));
  EXPECT_TRUE(testsupport::RunLoopUntil([&] { return !sipp.Running(); }, 5s));
  EXPECT_TRUE(sipp.Passed()) << sipp.Messages() << sipp.Errors();
}

TEST_F(InviteSessionTest, AnIncomingInviteWithoutOfferGetsOursAndTheAnswerFromTheAck) {
  std::vector<std::string> answers;
  handler.offerRequired = [&](resip::InviteSessionHandle h) {
    if (handler.server.isValid() && !handler.server->isAccepted()) {
      handler.server->provideOffer(*dumtest::AudioSdp("sendrecv"));
      handler.server->accept();
    } else {
      h->provideOffer(*dumtest::AudioSdp("sendonly"));
    }
  };
  handler.answered = [&](resip::InviteSessionHandle h) {
    answers.push_back(DirectionOf(h->getRemoteSdp()) + "/" + DirectionOf(h->getLocalSdp()));
  };
  sipfixture::SippPeer sipp("uac_call_offerless.xml", {"127.0.0.1:" + std::to_string(rig.port)});

  ASSERT_TRUE(testsupport::RunLoopUntil([&] { return !handler.terminations.empty(); }, 15s))
      << sipp.Messages() << sipp.Errors();
  EXPECT_EQ(handler.terminations.front(), InviteSessionHandler::RemoteBye);
  const std::vector<std::string> expected = {"new-server", "offer-required", "answer",    "connected-server",
                                             "offer-required", "answer", "terminated"};
  EXPECT_EQ(handler.events, expected);
  EXPECT_EQ(answers, (std::vector<std::string>{"sendrecv/sendrecv", "recvonly/sendonly"}));
  EXPECT_TRUE(testsupport::RunLoopUntil([&] { return !sipp.Running(); }, 5s));
  EXPECT_TRUE(sipp.Passed()) << sipp.Messages() << sipp.Errors();
}

TEST_F(InviteSessionTest, AForkedInviteHasAnEarlyDialogPerForkAndOneAnsweredDialog) {
  sipfixture::SippPeer sipp("uas_fork.xml");
  resip::ClientInviteSessionHandle answered;
  handler.connected = [&](resip::InviteSessionHandle h) {
    answered = handler.clients.front();
    EXPECT_TRUE(resip::InviteSessionHandle(answered) == h);
  };
  rig.dum.send(rig.dum.makeInviteSession(
      resip::NameAddr(resip::Data("<sip:service@" + sipp.Address() + ";transport=tcp>")), rig.profile,
      dumtest::AudioSdp("sendrecv").get()));

  ASSERT_TRUE(testsupport::RunLoopUntil([&] { return !handler.terminations.empty(); }, 15s))
      << sipp.Messages() << sipp.Errors();
  // The fork that rang but did not answer ends once the other is up.
  const std::vector<std::string> early = {"new-client", "provisional",      "new-client",     "provisional",
                                          "answer",     "connected-client", "fork-destroyed", "terminated"};
  EXPECT_EQ(handler.events, early);
  ASSERT_EQ(handler.clients.size(), 2u);
  EXPECT_NE(handler.clients[0], handler.clients[1]);
  EXPECT_TRUE(handler.ended.front() == resip::InviteSessionHandle(handler.clients[1]));
  EXPECT_EQ(handler.terminations.front(), InviteSessionHandler::Rejected);
  ASSERT_TRUE(answered.isValid());
  EXPECT_EQ(answered->getId().getRemoteTag(), "forkA");
  EXPECT_TRUE(answered->isConnected());

  // forkB's late 200 reaches no callback: sofia acknowledges it and ends
  // its dialog itself.
  ASSERT_TRUE(testsupport::RunLoopUntil(
      [&] { return sipp.Messages().find("BYE sip:forkB@") != std::string::npos; }, 5s))
      << sipp.Messages();
  EXPECT_EQ(std::count(handler.events.begin(), handler.events.end(), "connected-client"), 1);
  answered->end();
  ASSERT_TRUE(testsupport::RunLoopUntil([&] { return handler.terminations.size() == 2; }, 10s));
  EXPECT_EQ(handler.terminations.back(), InviteSessionHandler::LocalBye);
  EXPECT_TRUE(testsupport::RunLoopUntil([&] { return !sipp.Running(); }, 5s));
  EXPECT_TRUE(sipp.Passed()) << sipp.Messages() << sipp.Errors();
}

TEST_F(InviteSessionTest, ARequestInAnEarlyDialogOfAForkedInviteReachesThatDialogOnly) {
  sipfixture::SippPeer sipp("uas_fork_info.xml");
  rig.dum.send(rig.dum.makeInviteSession(
      resip::NameAddr(resip::Data("<sip:service@" + sipp.Address() + ";transport=tcp>")), rig.profile,
      dumtest::AudioSdp("sendrecv").get()));
  ASSERT_TRUE(testsupport::RunLoopUntil([&] { return handler.terminations.size() == 2; }, 15s))
      << sipp.Messages() << sipp.Errors();
  EXPECT_EQ(handler.infoDialogs, std::vector<std::string>{"forkB"});
  EXPECT_TRUE(testsupport::RunLoopUntil([&] { return !sipp.Running(); }, 5s));
  EXPECT_TRUE(sipp.Passed()) << sipp.Messages() << sipp.Errors();
}

TEST_F(InviteSessionTest, EndingTheDialogSetOfARingingForkedInviteCancelsEveryFork) {
  sipfixture::SippPeer sipp("uas_fork_cancel.xml");
  std::vector<std::string> remoteTags;
  handler.ringing = [&](resip::ClientInviteSessionHandle h) {
    remoteTags.push_back(h->getId().getRemoteTag().str());
    if (handler.clients.size() == 2) h->getAppDialogSet()->end();
  };
  rig.dum.send(rig.dum.makeInviteSession(
      resip::NameAddr(resip::Data("<sip:service@" + sipp.Address() + ";transport=tcp>")), rig.profile,
      dumtest::AudioSdp("sendrecv").get()));

  ASSERT_TRUE(testsupport::RunLoopUntil([&] { return handler.terminations.size() == 2; }, 15s))
      << sipp.Messages() << sipp.Errors();
  const std::vector<std::string> expected = {"new-client", "provisional", "new-client", "provisional", "terminated",
                                             "terminated"};
  EXPECT_EQ(handler.events, expected);
  EXPECT_EQ(remoteTags, (std::vector<std::string>{"forkA", "forkB"}));
  EXPECT_EQ(handler.terminations,
            (std::vector<InviteSessionHandler::TerminatedReason>{InviteSessionHandler::LocalCancel, InviteSessionHandler::LocalCancel}));
  EXPECT_TRUE(testsupport::RunLoopUntil([&] { return !sipp.Running(); }, 5s));
  EXPECT_TRUE(sipp.Passed()) << sipp.Messages() << sipp.Errors();
}

// A forked INVITE that fails has one final response: it is told once, on
// the early dialog it names (else the oldest), and then every early dialog
// ends.
struct ForkFailure {
  const char* name;
  // The 486's To-tag, and the dialog the failure is told on.
  const char* tag;
  const char* toldOn;
};

std::ostream& operator<<(std::ostream& out, const ForkFailure& f) { return out << f.name; }

class ForkedInviteFails : public InviteSessionTest, public ::testing::WithParamInterface<ForkFailure> {};

TEST_P(ForkedInviteFails, TheFailureIsToldOnceThenEveryForkEnds) {
  const ForkFailure& row = GetParam();
  sipfixture::SippPeer sipp("uas_fork_fails.xml", {"-key", "tag", row.tag});
  rig.dum.send(rig.dum.makeInviteSession(
      resip::NameAddr(resip::Data("<sip:service@" + sipp.Address() + ";transport=tcp>")), rig.profile,
      dumtest::AudioSdp("sendrecv").get()));

  ASSERT_TRUE(testsupport::RunLoopUntil([&] { return handler.terminations.size() == 2; }, 15s))
      << sipp.Messages() << sipp.Errors();
  const std::vector<std::string> expected = {"new-client", "provisional", "new-client", "provisional",
                                             "failure 486", "terminated",  "terminated"};
  EXPECT_EQ(handler.events, expected);
  EXPECT_EQ(handler.failedDialogs, std::vector<std::string>{row.toldOn});
  EXPECT_EQ(handler.terminations,
            (std::vector<InviteSessionHandler::TerminatedReason>{InviteSessionHandler::Rejected,
                                                                 InviteSessionHandler::Rejected}));
  EXPECT_TRUE(testsupport::RunLoopUntil([&] { return !sipp.Running(); }, 5s));
  EXPECT_TRUE(sipp.Passed()) << sipp.Messages() << sipp.Errors();
}

INSTANTIATE_TEST_SUITE_P(Forks, ForkedInviteFails,
                         ::testing::Values(ForkFailure{"OnTheSecondFork", "forkB", "forkB"},
                                           ForkFailure{"OnTheFirstFork", "forkA", "forkA"},
                                           // The proxy's own answer names no fork that rang.
                                           ForkFailure{"FromTheProxy", "proxy", "forkA"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(InviteSessionTest, ACallThatRingsTooLongWithoutAnswerIsCancelled) {
  rig.profile->setDefaultStaleCallTime(1);
  sipfixture::SippPeer sipp("uas_ringing.xml");
  rig.dum.send(rig.dum.makeInviteSession(
      resip::NameAddr(resip::Data("<sip:service@" + sipp.Address() + ";transport=tcp>")), rig.profile,
      dumtest::AudioSdp("sendrecv").get()));

  ASSERT_TRUE(testsupport::RunLoopUntil([&] { return !handler.terminations.empty(); }, 15s))
      << sipp.Messages() << sipp.Errors();
  const std::vector<std::string> expected = {"new-client", "provisional", "stale-call", "terminated"};
  EXPECT_EQ(handler.events, expected);
  EXPECT_EQ(handler.terminations.front(), InviteSessionHandler::LocalCancel);
  EXPECT_TRUE(testsupport::RunLoopUntil([&] { return !sipp.Running(); }, 5s));
  EXPECT_TRUE(sipp.Passed()) << sipp.Messages() << sipp.Errors();
}

TEST_F(InviteSessionTest, ASecondUserAgentAnswersWithMediaAndTakesTheBye) {
  sipfixture::BaresipPeer baresip;
  resip::InviteSessionHandle call;
  handler.connected = [&](resip::InviteSessionHandle h) { call = h; };
  rig.dum.send(rig.dum.makeInviteSession(resip::NameAddr(resip::Data(baresip.Uri())), rig.profile,
                                         dumtest::AudioSdp("sendrecv").get()));

  ASSERT_TRUE(testsupport::RunLoopUntil([&] { return call.isValid() || !handler.terminations.empty(); }, 10s))
      << baresip.Log();
  ASSERT_TRUE(call.isValid()) << baresip.Log();
  ASSERT_TRUE(call->hasRemoteSdp());
  const auto& media = call->getRemoteSdp().session().media();
  ASSERT_FALSE(media.empty());
  EXPECT_EQ(media.front().name(), "audio");
  EXPECT_NE(media.front().port(), 0u);

  call->end();
  ASSERT_TRUE(testsupport::RunLoopUntil([&] { return !handler.terminations.empty(); }, 10s)) << baresip.Log();
  EXPECT_EQ(handler.terminations.front(), InviteSessionHandler::LocalBye);
}

// The "refer" subscription's NOTIFYs: each accepted; the call ends when the
// transfer is over.
class TransferWatcher : public resip::ClientSubscriptionHandler {
 public:
  void onUpdatePending(resip::ClientSubscriptionHandle h, const resip::SipMessage&, bool) override { h->acceptUpdate(); }
  void onUpdateActive(resip::ClientSubscriptionHandle h, const resip::SipMessage& notify, bool) override {
    fragments.push_back(notify.getRawBody().str());
    h->acceptUpdate();
  }
  void onUpdateExtension(resip::ClientSubscriptionHandle h, const resip::SipMessage&, bool) override { h->acceptUpdate(); }
  int onRequestRetry(resip::ClientSubscriptionHandle, int, const resip::SipMessage&) override { return -1; }
  void onTerminated(resip::ClientSubscriptionHandle, const resip::SipMessage* msg) override {
    if (msg) fragments.push_back(msg->getRawBody().str());
    if (call.isValid()) call->end();
  }
  void onNewSubscription(resip::ClientSubscriptionHandle, const resip::SipMessage&) override {}
  std::vector<std::string> fragments;
  resip::InviteSessionHandle call;
};

// The Referred-By of the first REFER in a sipp trace; "" when it has none.
std::string ReferredByOf(const std::string& trace) {
  const std::size_t refer = trace.find("\nREFER ");
  if (refer == std::string::npos) return {};
  const std::size_t end = trace.find("\r\n\r\n", refer);
  const std::size_t line = trace.find("\nReferred-By:", refer);
  if (line == std::string::npos || line > end) return {};
  const std::size_t value = trace.find_first_not_of(' ', line + 13);
  return trace.substr(value, trace.find_first_of("\r\n", value) - value);
}

// The referrer is the user as the account names it (RFC 3892), never the
// stack's default identity (the machine's address and a port, no user).
constexpr char kReferrer[] = "\"Alice A\" <sip:alice@127.0.0.1>";

TEST_F(InviteSessionTest, ARequestedTransferIsFollowedInItsNotifies) {
  rig.profile->setDefaultFrom(resip::NameAddr(resip::Data(kReferrer)));
  TransferWatcher watcher;
  rig.dum.addClientSubscriptionHandler("refer", &watcher);
  sipfixture::SippPeer sipp("uas_refer.xml");
  handler.connected = [&](resip::InviteSessionHandle h) {
    watcher.call = h;
    h->refer(resip::NameAddr(resip::Data("<sip:carol@127.0.0.1>")));
  };
  rig.dum.send(rig.dum.makeInviteSession(
      resip::NameAddr(resip::Data("<sip:service@" + sipp.Address() + ";transport=tcp>")), rig.profile,
      dumtest::AudioSdp("sendrecv").get()));

  ASSERT_TRUE(testsupport::RunLoopUntil([&] { return !handler.terminations.empty(); }, 15s))
      << sipp.Messages() << sipp.Errors();
  EXPECT_NE(std::find(handler.events.begin(), handler.events.end(), "refer-accepted"), handler.events.end());
  ASSERT_EQ(watcher.fragments.size(), 2u);
  EXPECT_EQ(watcher.fragments[0].rfind("SIP/2.0 100 Trying", 0), 0u);
  EXPECT_EQ(watcher.fragments[1].rfind("SIP/2.0 200 OK", 0), 0u);
  EXPECT_TRUE(testsupport::RunLoopUntil([&] { return !sipp.Running(); }, 5s));
  EXPECT_TRUE(sipp.Passed()) << sipp.Messages() << sipp.Errors();
  EXPECT_EQ(ReferredByOf(sipp.Messages()), kReferrer) << sipp.Messages();
}

// Tells whether the subscription ended for want of a NOTIFY.
class SilentTransferWatcher : public TransferWatcher {
 public:
  void onNotifyNotReceived(resip::ClientSubscriptionHandle h) override {
    ++missing;
    resip::ClientSubscriptionHandler::onNotifyNotReceived(h);
  }
  void onTerminated(resip::ClientSubscriptionHandle h, const resip::SipMessage* msg) override {
    ended.push_back(msg != nullptr);
    TransferWatcher::onTerminated(h, msg);
  }
  int missing = 0;
  std::vector<bool> ended;  // each end, with a message or without
};

// A call to `sipp`, held first, as a transfer does, then referred to carol,
// its subscription watched by `watcher`.
void CallHoldAndRefer(InviteSessionTest& test, SilentTransferWatcher& watcher, const sipfixture::SippPeer& sipp) {
  test.handler.connected = [&watcher](resip::InviteSessionHandle h) {
    watcher.call = h;
    h->provideOffer(*dumtest::AudioSdp("sendonly"));
  };
  test.handler.answered = [&watcher](resip::InviteSessionHandle h) {
    if (watcher.call.isValid()) h->refer(resip::NameAddr(resip::Data("<sip:carol@127.0.0.1>")));
  };
  test.rig.dum.send(test.rig.dum.makeInviteSession(
      resip::NameAddr(resip::Data("<sip:service@" + sipp.Address() + ";transport=tcp>")), test.rig.profile,
      dumtest::AudioSdp("sendrecv").get()));
}

// RFC 6665's Timer N: the first NOTIFY must follow the REFER's 2xx within
// 64 × T1, or the transfer's subscription is over.
TEST_F(InviteSessionTest, AReferAcceptedButNeverNotifiedEndsItsSubscription64T1AfterThe202) {
  rig.dum.setTimerQueue(&clock);
  SilentTransferWatcher watcher;
  rig.dum.addClientSubscriptionHandler("refer", &watcher);
  sipfixture::SippPeer sipp("uas_refer_unnotified.xml");
  CallHoldAndRefer(*this, watcher, sipp);
  const auto accepted = [&] {
    return std::find(handler.events.begin(), handler.events.end(), "refer-accepted") != handler.events.end();
  };
  ASSERT_TRUE(testsupport::RunLoopUntil(accepted, 15s)) << sipp.Messages() << sipp.Errors();

  timers.Advance(64 * 500 - 1);
  EXPECT_EQ(watcher.missing, 0);
  EXPECT_TRUE(watcher.ended.empty());
  timers.Advance(1);
  EXPECT_EQ(watcher.missing, 1);
  EXPECT_EQ(watcher.ended, std::vector<bool>{false});
  EXPECT_TRUE(watcher.fragments.empty());
  // The watcher hangs up once the transfer is over.
  ASSERT_TRUE(testsupport::RunLoopUntil([&] { return !sipp.Running(); }, 10s)) << sipp.Messages();
  EXPECT_TRUE(sipp.Passed()) << sipp.Messages() << sipp.Errors();
  EXPECT_EQ(handler.terminations, std::vector<InviteSessionHandler::TerminatedReason>{InviteSessionHandler::LocalBye});
}

// RFC 6665: a subscription neither refreshed nor ended by its expiry is
// over. A transferee that reports once and then falls silent ends the
// transfer as one that never reported does, when the expiry it gave passes.
TEST_F(InviteSessionTest, AReferSubscriptionNotifiedOnceEndsAtTheExpiryItsNotifyGave) {
  rig.dum.setTimerQueue(&clock);
  SilentTransferWatcher watcher;
  rig.dum.addClientSubscriptionHandler("refer", &watcher);
  sipfixture::SippPeer sipp("uas_refer_notify.xml",
                            {"-key", "state", "active;expires=5", "-key", "ctype", "message/sipfrag", "-key", "frag",
                             "SIP/2.0 100 Trying", "-key", "later", "0"});
  CallHoldAndRefer(*this, watcher, sipp);
  ASSERT_TRUE(testsupport::RunLoopUntil([&] { return !watcher.fragments.empty(); }, 15s))
      << sipp.Messages() << sipp.Errors();
  ASSERT_EQ(watcher.fragments.size(), 1u);
  EXPECT_EQ(watcher.fragments[0].rfind("SIP/2.0 100 Trying", 0), 0u);

  timers.Advance(5000 - 1);
  EXPECT_EQ(watcher.missing, 0);
  EXPECT_TRUE(watcher.ended.empty());
  timers.Advance(1);
  EXPECT_EQ(watcher.missing, 1);
  EXPECT_EQ(watcher.ended, std::vector<bool>{false});
  ASSERT_TRUE(testsupport::RunLoopUntil([&] { return !sipp.Running(); }, 10s)) << sipp.Messages();
  EXPECT_TRUE(sipp.Passed()) << sipp.Messages() << sipp.Errors();
  EXPECT_EQ(handler.terminations, std::vector<InviteSessionHandler::TerminatedReason>{InviteSessionHandler::LocalBye});
}

TEST_F(InviteSessionTest, AnAttendedTransferRefersWithTheOtherDialogsReplaces) {
  rig.profile->setDefaultFrom(resip::NameAddr(resip::Data(kReferrer)));
  TransferWatcher watcher;
  rig.dum.addClientSubscriptionHandler("refer", &watcher);
  sipfixture::SippPeer consulted("uas_answer.xml");
  sipfixture::SippPeer transferee("uas_refer_replaces.xml");
  std::vector<resip::InviteSessionHandle> calls;
  handler.connected = [&](resip::InviteSessionHandle h) {
    calls.push_back(h);
    if (calls.size() < 2) return;
    watcher.call = calls[1];
    calls[1]->refer(resip::NameAddr(resip::Data("<sip:carol@127.0.0.1>")), calls[0]);
  };
  for (sipfixture::SippPeer* peer : {&consulted, &transferee}) {
    rig.dum.send(rig.dum.makeInviteSession(
        resip::NameAddr(resip::Data("<sip:service@" + peer->Address() + ";transport=tcp>")), rig.profile,
        dumtest::AudioSdp("sendrecv").get()));
    ASSERT_TRUE(testsupport::RunLoopUntil([&] { return calls.size() == (peer == &consulted ? 1u : 2u); }, 10s));
  }
  ASSERT_TRUE(testsupport::RunLoopUntil([&] { return !transferee.Running(); }, 15s));
  EXPECT_TRUE(transferee.Passed()) << transferee.Messages() << transferee.Errors();
  // The Replaces names the consulted dialog: its Call-ID, the far end's tag as to-tag.
  const resip::DialogId consultedId = calls[0]->getId();
  const std::string messages = transferee.Messages();
  const auto referTo = messages.find("Refer-To:");
  ASSERT_NE(referTo, std::string::npos);
  const std::string line = messages.substr(referTo, messages.find('\n', referTo) - referTo);
  EXPECT_NE(line.find(consultedId.getCallId().str()), std::string::npos) << line;
  EXPECT_NE(line.find(consultedId.getRemoteTag().str()), std::string::npos) << line;
  EXPECT_EQ(ReferredByOf(messages), kReferrer) << messages;
  calls[0]->end();
  EXPECT_TRUE(testsupport::RunLoopUntil([&] { return !consulted.Running(); }, 10s));
  EXPECT_TRUE(consulted.Passed()) << consulted.Messages();
}

// Accepts a REFER and reports the transfer at once as tried, then done.
class TransferTaker : public ScriptedHandler {
 public:
  void onRefer(resip::InviteSessionHandle, resip::ServerSubscriptionHandle sub, const resip::SipMessage& refer) override {
    referTo = resip::Data::from(refer.header(resip::h_ReferTo).uri()).str();
    sub->send(sub->accept(202));
    sub->update(resip::Contents::createContents(resip::SipFrag::getStaticType(), "SIP/2.0 100 Trying\r\n").get());
    sub->end(resip::ServerSubscription::NoResource, resip::Contents::createContents(resip::SipFrag::getStaticType(), "SIP/2.0 200 OK\r\n").get());
  }
  std::string referTo;
};

class Referred : public resip::ServerSubscriptionHandler {
 public:
  void onTerminated(resip::ServerSubscriptionHandle) override { ++ended; }
  int ended = 0;
};

TEST_F(InviteSessionTest, AnIncomingReferIsAcceptedAndItsProgressNotified) {
  TransferTaker taker;
  Referred referred;
  dumtest::DumRig rig2;
  for (auto m : {resip::INVITE, resip::ACK, resip::BYE, resip::CANCEL, resip::REFER, resip::NOTIFY}) {
    rig2.master->addSupportedMethod(m);
  }
  rig2.dum.setInviteSessionHandler(&taker);
  rig2.dum.addServerSubscriptionHandler("refer", &referred);
  taker.offered = [](resip::ServerInviteSessionHandle h, const resip::SdpContents&) {
    h->provideAnswer(*dumtest::AudioSdp("sendrecv"));
    h->accept(200);
  };
  rig2.dum.process();
  sipfixture::SippPeer sipp("uac_refer.xml", {"127.0.0.1:" + std::to_string(rig2.port)});

  ASSERT_TRUE(testsupport::RunLoopUntil([&] { return !sipp.Running(); }, 15s));
  EXPECT_TRUE(sipp.Passed()) << sipp.Messages() << sipp.Errors();
  EXPECT_EQ(taker.referTo, "sip:carol@127.0.0.1");
  EXPECT_EQ(referred.ended, 1);
}

// Keeps a REFER's subscription as the program's refer server does: a
// refresh is accepted and the last sipfrag sent is repeated; refused
// before there is one.
class ReferKeeper : public ScriptedHandler, public resip::ServerSubscriptionHandler {
 public:
  void onRefer(resip::InviteSessionHandle, resip::ServerSubscriptionHandle sub, const resip::SipMessage&) override {
    sub->send(sub->accept(202));
    sub->update(resip::Contents::createContents(resip::SipFrag::getStaticType(), "SIP/2.0 100 Trying\r\n").get());
  }
  bool hasDefaultExpires() const override { return true; }
  std::uint32_t getDefaultExpires() const override { return 600; }
  void onReadyToSend(resip::ServerSubscriptionHandle, resip::SipMessage& notify) override {
    last = notify.getContents() ? notify.getContents()->clone() : nullptr;
    states.push_back(resip::Data::from(notify.header(resip::h_SubscriptionState)).str());
  }
  void onRefresh(resip::ServerSubscriptionHandle h, const resip::SipMessage& subscribe) override {
    refreshes.push_back(subscribe.header(resip::h_Expires).value());
    if (!last) {
      h->send(h->reject(500));
      return;
    }
    h->send(h->accept(202));
    h->update(last.get());
  }
  void onTerminated(resip::ServerSubscriptionHandle) override { ++ended; }

  std::unique_ptr<resip::Contents> last;
  std::vector<std::string> states;
  std::vector<std::uint32_t> refreshes;
  int ended = 0;
};

TEST_F(InviteSessionTest, AReferSubscriptionLastsItsDefaultIsRefreshedOnceEachTimeAndEndsWhenItRunsOut) {
  ReferKeeper keeper;
  dumtest::DumRig rig2;
  for (auto m : {resip::INVITE, resip::ACK, resip::BYE, resip::CANCEL, resip::REFER, resip::NOTIFY}) {
    rig2.master->addSupportedMethod(m);
  }
  rig2.dum.setInviteSessionHandler(&keeper);
  rig2.dum.addServerSubscriptionHandler("refer", &keeper);
  keeper.offered = [](resip::ServerInviteSessionHandle h, const resip::SdpContents&) {
    h->provideAnswer(*dumtest::AudioSdp("sendrecv"));
    h->accept(200);
  };
  rig2.dum.process();
  sipfixture::SippPeer sipp("uac_refer_refresh.xml", {"127.0.0.1:" + std::to_string(rig2.port)});

  ASSERT_TRUE(testsupport::RunLoopUntil([&] { return !sipp.Running(); }, 20s));
  EXPECT_TRUE(sipp.Passed()) << sipp.Messages() << sipp.Errors();
  EXPECT_EQ(keeper.refreshes, (std::vector<std::uint32_t>{60, 1}));
  // sofia repeats the last NOTIFY on a refresh and sends the final one when
  // the second is up; only the REFER's own NOTIFY is the handler's.
  EXPECT_EQ(keeper.states, (std::vector<std::string>{"active;expires=600"}));
  EXPECT_EQ(keeper.ended, 1);
}

// Takes a transfer: accepts the REFER and calls its target; hangs up once
// the target answers.
class TransferMaker : public ScriptedHandler {
 public:
  TransferMaker(resip::DialogUsageManager& dum, std::shared_ptr<resip::UserProfile> profile)
      : dum_(dum), profile_(std::move(profile)) {
    connected = [](resip::InviteSessionHandle h) {
      if (dynamic_cast<resip::ClientInviteSession*>(h.get())) h->end();
    };
  }
  void onRefer(resip::InviteSessionHandle, resip::ServerSubscriptionHandle sub, const resip::SipMessage& refer) override {
    sub->send(sub->accept(202));
    dum_.send(dum_.makeInviteSessionFromRefer(refer, profile_, sub, dumtest::AudioSdp("sendrecv").get()));
  }

 private:
  resip::DialogUsageManager& dum_;
  std::shared_ptr<resip::UserProfile> profile_;
};

TEST_F(InviteSessionTest, AReferredCallGoesToTheTargetAndItsProgressIsNotifiedToTheReferrer) {
  Referred referred;
  dumtest::DumRig rig2;
  TransferMaker maker(rig2.dum, rig2.profile);
  for (auto m : {resip::INVITE, resip::ACK, resip::BYE, resip::CANCEL, resip::REFER, resip::NOTIFY}) {
    rig2.master->addSupportedMethod(m);
  }
  rig2.dum.setInviteSessionHandler(&maker);
  rig2.dum.addServerSubscriptionHandler("refer", &referred);
  maker.offered = [](resip::ServerInviteSessionHandle h, const resip::SdpContents&) {
    h->provideAnswer(*dumtest::AudioSdp("sendrecv"));
    h->accept(200);
  };
  rig2.dum.process();
  sipfixture::SippPeer target("uas_referred.xml");
  sipfixture::SippPeer referrer("uac_refer_call.xml",
                                {"-key", "transfer_target", target.Address(), "127.0.0.1:" + std::to_string(rig2.port)});

  ASSERT_TRUE(testsupport::RunLoopUntil([&] { return !referrer.Running() && !target.Running(); }, 15s))
      << referrer.Messages() << target.Messages();
  EXPECT_TRUE(referrer.Passed()) << referrer.Messages() << referrer.Errors();
  EXPECT_TRUE(target.Passed()) << target.Messages() << target.Errors();
  EXPECT_EQ(referred.ended, 1);
  EXPECT_EQ(std::count(maker.events.begin(), maker.events.end(), "connected-client"), 1);
}

// An account of its own: its User-Agent, a shorter session, and the caller
// refreshing it, whichever side this user agent is.
std::shared_ptr<resip::UserProfile> AccountProfile(const std::shared_ptr<resip::MasterProfile>& master) {
  auto account = std::make_shared<resip::UserProfile>(master);
  account->setUserAgent("Account agent");
  account->setDefaultSessionTime(1200);
  account->setDefaultSessionTimerMode(resip::Profile::PreferCallerRefreshes);
  return account;
}

// Answers every incoming set with the account profile.
class AccountSetFactory : public resip::AppDialogSetFactory {
 public:
  explicit AccountSetFactory(std::shared_ptr<resip::UserProfile> account) : account_(std::move(account)) {}
  std::unique_ptr<resip::AppDialogSet> createAppDialogSet(resip::DialogUsageManager& dum,
                                                           const resip::SipMessage&) override {
    struct Set : resip::AppDialogSet {
      Set(resip::DialogUsageManager& dum, std::shared_ptr<resip::UserProfile> account)
          : resip::AppDialogSet(dum), account(std::move(account)) {}
      resip::SharedPtr<resip::UserProfile> selectUASUserProfile(const resip::SipMessage&) override { return account; }
      std::shared_ptr<resip::UserProfile> account;
    };
    return std::make_unique<Set>(dum, account_);
  }

 private:
  std::shared_ptr<resip::UserProfile> account_;
};

// A manager that supports session timers (set before sofia starts).
struct TimerRig : dumtest::DumRig {
  explicit TimerRig(InviteSessionHandler& handler) {
    master->addSupportedOptionTag(resip::Token("timer"));
    dum.setInviteSessionHandler(&handler);
    dum.process();
  }
};

TEST_F(InviteSessionTest, AnAccountsUserAgentAndSessionTimerGoOnItsOutgoingInvite) {
  TimerRig rig(handler);
  sipfixture::SippPeer sipp("uas_session_profile.xml");
  rig.dum.send(rig.dum.makeInviteSession(
      resip::NameAddr(resip::Data("<sip:service@" + sipp.Address() + ";transport=tcp>")), AccountProfile(rig.master),
      dumtest::AudioSdp("sendrecv").get()));

  ASSERT_TRUE(testsupport::RunLoopUntil([&] { return !handler.terminations.empty(); }, 10s)) << sipp.Messages();
  EXPECT_TRUE(testsupport::RunLoopUntil([&] { return !sipp.Running(); }, 5s));
  EXPECT_TRUE(sipp.Passed()) << sipp.Messages() << sipp.Errors();
}

TEST_F(InviteSessionTest, TheAnsweringAccountsUserAgentIsOnItsAnswerAndTheCallerRefreshes) {
  TimerRig rig(handler);
  rig.dum.setAppDialogSetFactory(std::make_unique<AccountSetFactory>(AccountProfile(rig.master)));
  handler.offered = [](resip::ServerInviteSessionHandle h, const resip::SdpContents&) {
    h->provideAnswer(*dumtest::AudioSdp("sendrecv"));
    h->accept(200);
  };
  sipfixture::SippPeer sipp("uac_session_profile.xml", {"127.0.0.1:" + std::to_string(rig.port)});

  ASSERT_TRUE(testsupport::RunLoopUntil([&] { return !handler.terminations.empty(); }, 10s))
      << sipp.Messages() << sipp.Errors();
  EXPECT_EQ(handler.terminations.front(), InviteSessionHandler::RemoteBye);
  EXPECT_TRUE(testsupport::RunLoopUntil([&] { return !sipp.Running(); }, 5s));
  EXPECT_TRUE(sipp.Passed()) << sipp.Messages() << sipp.Errors();
}

// The inode of every socket of this process with an IP address: in a test,
// those are the stack's (its listeners and connections).
std::set<std::string> IpSocketsOfThisProcess(int peerPort, bool& connectedToPeer) {
  std::set<std::string> inodes;
  connectedToPeer = false;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
    const int fd = std::atoi(entry.path().filename().c_str());
    struct stat st {};
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    if (fstat(fd, &st) != 0 || !S_ISSOCK(st.st_mode) ||
        getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0 ||
        (address.ss_family != AF_INET && address.ss_family != AF_INET6)) {
      continue;
    }
    inodes.insert("socket:[" + std::to_string(st.st_ino) + "]");
    length = sizeof address;
    if (getpeername(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0 && address.ss_family == AF_INET &&
        ntohs(reinterpret_cast<const sockaddr_in&>(address).sin_port) == peerPort) {
      connectedToPeer = true;
    }
  }
  return inodes;
}

// A program the process starts during a call (a browser, a helper) must not
// hold the call's connection or the SIP ports: a close would then send
// nothing, and the port would stay taken after the program ends.
TEST_F(InviteSessionTest, AProgramStartedDuringACallHoldsNoSipSocket) {
  sipfixture::SippPeer sipp("uas_answer.xml");
  rig.dum.send(rig.dum.makeInviteSession(
      resip::NameAddr(resip::Data("<sip:service@" + sipp.Address() + ";transport=tcp>")), rig.profile,
      dumtest::AudioSdp("sendrecv").get()));
  ASSERT_TRUE(testsupport::RunLoopUntil(
      [&] { return std::count(handler.events.begin(), handler.events.end(), "connected-client") == 1; }, 10s))
      << sipp.Messages();
  bool connected = false;
  const std::set<std::string> ours = IpSocketsOfThisProcess(sipp.Port(), connected);
  ASSERT_TRUE(connected);

  testsupport::SpawnedProcess child({"sh", "-c", "for f in /proc/$$/fd/*; do readlink \"$f\"; done >&3"});
  std::vector<std::string> inherited;
  while (const std::optional<std::string> line = child.ReadLine(5000ms)) {
    if (ours.count(*line)) inherited.push_back(*line);
  }
  EXPECT_TRUE(inherited.empty()) << inherited.front();
}

class Deletable : public resip::DumShutdownHandler {
 public:
  void onDumCanBeDeleted() override { done = true; }
  bool done = false;
};

TEST_F(InviteSessionTest, ShuttingDownWithACallUpSendsItsBye) {
  for (const bool forced : {false, true}) {
    dumtest::DumRig rig;
    ScriptedHandler calls;
    rig.dum.setInviteSessionHandler(&calls);
    sipfixture::SippPeer sipp("uas_answer.xml");
    rig.dum.send(rig.dum.makeInviteSession(
        resip::NameAddr(resip::Data("<sip:service@" + sipp.Address() + ";transport=tcp>")), rig.profile,
        dumtest::AudioSdp("sendrecv").get()));
    ASSERT_TRUE(testsupport::RunLoopUntil(
        [&] { return std::count(calls.events.begin(), calls.events.end(), "connected-client") == 1; }, 10s));

    Deletable deletable;
    if (forced) {
      rig.dum.forceShutdown(&deletable);
      EXPECT_TRUE(deletable.done);
    } else {
      rig.dum.shutdown(&deletable);
      EXPECT_TRUE(testsupport::RunLoopUntil([&] {
        while (rig.dum.process()) {
        }
        return deletable.done;
      }, 10s));
    }
    EXPECT_TRUE(testsupport::RunLoopUntil([&] { return !sipp.Running(); }, 10s)) << forced;
    EXPECT_TRUE(sipp.Passed()) << forced << sipp.Messages();
    EXPECT_FALSE(rig.dum.process());
  }
}

}  // namespace
