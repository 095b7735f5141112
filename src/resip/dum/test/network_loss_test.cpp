// A call across a loss of the network, as the dialog usage manager sees it:
// ends kept back while there is no way to the peer, and the refresh of the
// calls once the network is back.
#include "resip/dum/invite_session.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "dum_rig.h"
#include "inert_invite_handler.h"
#include "sipp_peer.h"
#include "support/glib_loop.h"

namespace {

using namespace std::chrono_literals;
using resip::InviteSessionHandler;

// Keeps what the handler is told in the order it came, so a test can compare the whole run of
// events at once. Callbacks not overridden here leave no entry.
class CallWatcher : public sipfixture::InertInviteHandler {
 public:
  // Invalid until onConnected stores the handle, which is why Call can wait on isValid() as the
  // sign that the call is up.
  resip::InviteSessionHandle call;
  std::vector<std::string> events;
  std::vector<TerminatedReason> terminations;
  // The peer's audio port in each answer and change.
  std::vector<unsigned long> ports;

  void onConnected(resip::ClientInviteSessionHandle h, const resip::SipMessage&) override {
    events.push_back("connected");
    call = h;
  }
  void onTerminated(resip::InviteSessionHandle, TerminatedReason reason, const resip::SipMessage*) override {
    events.push_back("terminated");
    terminations.push_back(reason);
  }
  void onAnswer(resip::InviteSessionHandle, const resip::SipMessage&, const resip::SdpContents& sdp) override {
    events.push_back("answer");
    // Ports go in one per SDP heard, so ports[0] is that of the first answer and ports[1] that of
    // the change after a refresh. Reading front() relies on the peer's SDP having at least one
    // media line.
    ports.push_back(sdp.session().media().front().port());
  }
  void onRemoteSdpChanged(resip::InviteSessionHandle, const resip::SipMessage&, const resip::SdpContents& sdp) override {
    events.push_back("remote-sdp");
    ports.push_back(sdp.session().media().front().port());
  }
  void onOfferRejected(resip::InviteSessionHandle, const resip::SipMessage*) override {
    // Recorded so that a test can show it did not happen: a peer that has lost the call must lead
    // to a termination, not to a rejected offer.
    events.push_back("offer-rejected");
  }
};

struct NetworkLossTest : ::testing::Test {
  NetworkLossTest() {
    // The handler is in place before the first process(), so no event of a call can come without a
    // watcher to hear it.
    rig.dum.setInviteSessionHandler(&watcher);
    rig.dum.process();
  }

  // A call to `sipp`, connected.
  void Call(sipfixture::SippPeer& sipp) {
    rig.dum.send(rig.dum.makeInviteSession(
        resip::NameAddr(resip::Data("<sip:service@" + sipp.Address() + ";transport=tcp>")), rig.profile,
        dumtest::AudioSdp("sendrecv").get()));
    // The loop has to run for the INVITE to go out and its answer to come in. On a timeout the
    // trace of the peer shows how far the exchange got.
    ASSERT_TRUE(testsupport::RunLoopUntil([&] { return watcher.call.isValid(); }, 10s)) << sipp.Messages();
  }

  dumtest::DumRig rig;
  CallWatcher watcher;
};

TEST_F(NetworkLossTest, ACallEndedWhileEndsAreHeldSendsItsByeWhenTheHoldIsLetGo) {
  sipfixture::SippPeer sipp("uas_answer.xml");
  Call(sipp);
  // One entry for each time the handler is called, so the list shows both the counts and how often
  // they were told: {1, 0} is one end held and then let go.
  std::vector<std::size_t> told;
  rig.dum.setHeldSessionEndsHandler([&told](std::size_t held) { told.push_back(held); });
  rig.dum.holdSessionEnds(true);
  EXPECT_TRUE(rig.dum.sessionEndsHeld());
  EXPECT_TRUE(told.empty()) << "nothing is held before a call ends";
  watcher.call->end();
  // What the user is told: the peer has not learnt of the end.
  EXPECT_EQ(rig.dum.heldSessionEnds(), 1u);
  EXPECT_EQ(told, std::vector<std::size_t>{1});
  EXPECT_TRUE(watcher.call.isValid()) << "the session stays until its BYE is answered";
  EXPECT_FALSE(watcher.call->isConnected());
  // A BYE sent would be answered at once; none is.
  testsupport::RunLoopFor(300ms);
  EXPECT_TRUE(watcher.terminations.empty());
  // The peer's scenario is not over while it still waits for the BYE, so a running sipp is a
  // second sign that nothing was sent.
  EXPECT_TRUE(sipp.Running());
  // The pattern is the start of a request line. The bare method name would be too loose, as it
  // also stands in CSeq and Allow headers.
  EXPECT_EQ(sipp.Messages().find("BYE sip:"), std::string::npos) << sipp.Messages();

  rig.dum.holdSessionEnds(false);
  // The count falls as soon as the hold is let go, before the loop runs again: it is about ends
  // kept back, not about BYEs still waiting for their answer.
  EXPECT_EQ(rig.dum.heldSessionEnds(), 0u);
  EXPECT_EQ(told, (std::vector<std::size_t>{1, 0}));
  ASSERT_TRUE(testsupport::RunLoopUntil([&] { return !watcher.terminations.empty(); }, 10s)) << sipp.Messages();
  // The late BYE is still reported as an end from our side, the same as one sent at once.
  EXPECT_EQ(watcher.terminations, std::vector<InviteSessionHandler::TerminatedReason>{InviteSessionHandler::LocalBye});
  EXPECT_TRUE(testsupport::RunLoopUntil([&] { return !sipp.Running(); }, 5s));
  EXPECT_TRUE(sipp.Passed()) << sipp.Messages();
}

// The peer hangs up itself while our BYE is kept back: it knows the call
// is over, and the end is no longer untold.
TEST_F(NetworkLossTest, APeersOwnByeEndsAnEndHeldBack) {
  sipfixture::SippPeer sipp("uas_recorder_hangs_up.xml");
  Call(sipp);
  std::vector<std::size_t> told;
  rig.dum.setHeldSessionEndsHandler([&told](std::size_t held) { told.push_back(held); });
  rig.dum.holdSessionEnds(true);
  watcher.call->end();
  EXPECT_EQ(told, std::vector<std::size_t>{1});
  // The hold is still on here, so a second entry can only come from the peer's BYE. Letting go
  // first would bring the count to 0 by itself and prove nothing.
  ASSERT_TRUE(testsupport::RunLoopUntil([&] { return told.size() == 2; }, 10s))
      << "terminations " << watcher.terminations.size() << ", held " << rig.dum.heldSessionEnds() << "\n"
      << sipp.Messages();
  EXPECT_EQ(told, (std::vector<std::size_t>{1, 0}));
  EXPECT_EQ(rig.dum.heldSessionEnds(), 0u);
  EXPECT_TRUE(testsupport::RunLoopUntil([&] { return !sipp.Running(); }, 5s));
  EXPECT_TRUE(sipp.Passed()) << sipp.Messages();
  rig.dum.holdSessionEnds(false);
  EXPECT_EQ(told.size(), 2u) << "a session that is gone is not told again";
}

TEST_F(NetworkLossTest, ACallEndedWithoutAHoldSendsItsByeAtOnce) {
  sipfixture::SippPeer sipp("uas_answer.xml");
  Call(sipp);
  // A hold put on and let go with no call ended in between must leave nothing behind that delays a
  // later end.
  rig.dum.holdSessionEnds(true);
  rig.dum.holdSessionEnds(false);
  watcher.call->end();
  ASSERT_TRUE(testsupport::RunLoopUntil([&] { return !watcher.terminations.empty(); }, 10s)) << sipp.Messages();
  EXPECT_TRUE(testsupport::RunLoopUntil([&] { return !sipp.Running(); }, 5s));
  EXPECT_TRUE(sipp.Passed()) << sipp.Messages();
}

// The offer of the re-INVITE, as sipp received it.
std::string Reoffer(const std::string& trace) {
  const std::size_t first = trace.find("INVITE sip:");
  // With no INVITE at all, first is npos and first + 1 wraps to 0, so this search fails as well
  // and the result is empty.
  const std::size_t second = trace.find("INVITE sip:", first + 1);
  if (second == std::string::npos) return {};
  // The text is cut at the 200 that answers the re-INVITE, so the SDP of the answer can't satisfy
  // a check meant for the offer. Without a 200 the count reaches past the end and substr gives the
  // rest of the trace.
  return trace.substr(second, trace.find("SIP/2.0 200", second) - second);
}

TEST_F(NetworkLossTest, ARefreshReoffersTheSessionAtItsNewAddressAndTellsOfTheAnswer) {
  struct Case {
    const char* what;
    std::string from;
    std::string to;
    std::string connection;
  };
  const std::vector<Case> cases = {
      {"our address moved", "127.0.0.1", "10.9.9.7", "c=IN IP4 10.9.9.7"},
      {"our address moved to IPv6", "127.0.0.1", "2001:db8::7", "c=IN IP6 2001:db8::7"},
      {"another party's address stays", "192.0.2.1", "10.9.9.7", "c=IN IP4 127.0.0.1"},
      {"the address stayed", "127.0.0.1", "127.0.0.1", "c=IN IP4 127.0.0.1"},
      {"no address known", "", "10.9.9.7", "c=IN IP4 127.0.0.1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Assigned in place, so the pointer given to the dum stays good. Without the reset, the events
    // of the case before would already satisfy the wait for three, and its old handle would still
    // be in `call`.
    watcher = CallWatcher();
    sipfixture::SippPeer sipp("uas_answer_refresh.xml");
    Call(sipp);
    // One session is refreshed in each case, even where the address does not change: the re-INVITE
    // is sent all the same.
    EXPECT_EQ(rig.dum.refreshSessions(resip::Data(c.from), resip::Data(c.to)), 1);
    ASSERT_TRUE(testsupport::RunLoopUntil(
        [&] { return watcher.events.size() >= 3 || !watcher.terminations.empty(); }, 10s))
        << sipp.Messages();
    // The answer came with the peer's media on another port: the handler
    // hears of the change, not of an answer to an offer of its own.
    EXPECT_EQ(watcher.events, (std::vector<std::string>{"answer", "connected", "remote-sdp"})) << sipp.Messages();
    ASSERT_EQ(watcher.ports.size(), 2u);
    EXPECT_EQ(watcher.ports[1], watcher.ports[0] + 2);
    const std::string offer = Reoffer(sipp.Messages());
    // The line end is part of the search, so a longer address that merely begins with the expected
    // one does not pass.
    EXPECT_NE(offer.find(c.connection + "\r\n"), std::string::npos) << offer;
    // These are the session id 1 and the version 2 in the o= line. A changed offer needs a higher
    // version under the same id.
    EXPECT_NE(offer.find(" 1 2 IN "), std::string::npos) << "the version goes up: " << offer;
    // The session's stored SDP must agree with what was sent. The address is what follows the last
    // space: in "c=IN IP6 2001:db8::7" that space is at 8, so the text from 9 on is 2001:db8::7.
    EXPECT_EQ(std::string(watcher.call->getLocalSdp().session().connection().getAddress().c_str()),
              c.connection.substr(c.connection.rfind(' ') + 1));
    watcher.call->end();
    // Its end is awaited, not only sipp's (which comes once sipp has
    // answered the BYE): else the next case's watcher heard of it.
    EXPECT_TRUE(testsupport::RunLoopUntil([&] { return !watcher.terminations.empty(); }, 10s));
    EXPECT_TRUE(testsupport::RunLoopUntil([&] { return !sipp.Running(); }, 10s));
    EXPECT_TRUE(sipp.Passed()) << sipp.Messages();
  }
}

TEST_F(NetworkLossTest, ARefreshEndsACallThePeerNoLongerKnows) {
  sipfixture::SippPeer sipp("uas_answer_forgotten.xml");
  Call(sipp);
  // Old and new address are the same, so this refresh changes nothing in the media and serves to
  // find out whether the peer still has the call.
  EXPECT_EQ(rig.dum.refreshSessions(resip::Data("127.0.0.1"), resip::Data("127.0.0.1")), 1);
  ASSERT_TRUE(testsupport::RunLoopUntil([&] { return !watcher.terminations.empty(); }, 10s)) << sipp.Messages();
  EXPECT_EQ(watcher.terminations, std::vector<InviteSessionHandler::TerminatedReason>{InviteSessionHandler::Error});
  // The refused re-INVITE is told once, as the end of the call. Also reporting a rejected offer
  // would suggest that the session lives on.
  EXPECT_EQ(std::count(watcher.events.begin(), watcher.events.end(), "offer-rejected"), 0);
  EXPECT_TRUE(testsupport::RunLoopUntil([&] { return !sipp.Running(); }, 10s));
  EXPECT_TRUE(sipp.Passed()) << sipp.Messages();
}

TEST_F(NetworkLossTest, OnlyConnectedSessionsWithoutAnOpenExchangeAreRefreshed) {
  sipfixture::SippPeer sipp("uas_answer.xml");
  Call(sipp);
  rig.dum.holdSessionEnds(true);
  watcher.call->end();
  // The held BYE keeps the session in existence but no longer connected, so there is a session to
  // pass over here, unlike in the second check below.
  EXPECT_EQ(rig.dum.refreshSessions(resip::Data("127.0.0.1"), resip::Data("10.9.9.7")), 0) << "an ending call";
  rig.dum.holdSessionEnds(false);
  ASSERT_TRUE(testsupport::RunLoopUntil([&] { return !watcher.terminations.empty(); }, 10s)) << sipp.Messages();
  EXPECT_EQ(rig.dum.refreshSessions(resip::Data("127.0.0.1"), resip::Data("10.9.9.7")), 0) << "no call";
  EXPECT_TRUE(testsupport::RunLoopUntil([&] { return !sipp.Running(); }, 5s));
  EXPECT_TRUE(sipp.Passed()) << sipp.Messages();
}

}  // namespace
