// The CTI call manager fed by the server's call-state documents: which
// calls it keeps, what it announces, the pending outgoing call, the
// conference call, and the calls' end.
#include "engine/cti/cti_call_manager.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "cti_rig.h"
#include "engine/contact/contact.h"
#include "engine/cti/cti_call_channel.h"
#include "engine/cti/iadhoc_cti_conf_channel.h"
#include "support/glib_loop.h"

namespace {

using ctitest::Call;
using ctitest::kOnDesk;
using ctitest::Offered;

// What the manager announced: "+c1" created, "~c1" updated, "-c1"
// terminated, "*" the set changed.
struct Announced {
  explicit Announced(mdl::ICTICallManager& manager) {
    const auto note = [this](const char* sign) {
      return [this, sign](mdl::ICTICallManager::ChannelPtr c) {
        lines.push_back(sign + brisol::WideToUtf8(c ? c->GetCTICallId() : L"null"));
      };
    };
    connections.emplace_back(manager.ConnectOnCTICallCreated(note("+")));
    connections.emplace_back(manager.ConnectOnCTICallUpdated(note("~")));
    connections.emplace_back(manager.ConnectOnCTICallTerminated(note("-")));
    connections.emplace_back(manager.ConnectOnCTICallsChanged([this] { lines.push_back("*"); }));
  }
  std::vector<std::string> Take() { return std::exchange(lines, {}); }
  std::vector<std::string> lines;
  std::vector<boost::signals2::scoped_connection> connections;
};

// A reported call becomes visible once it is active or held on another
// device than this client; a call on this client never does.
TEST(CTICallManager, ACallIsAnnouncedOnceItRunsOnAnotherDevice) {
  ctitest::Rig rig;
  Announced told(rig.manager);
  rig.Report({Call("c1", "RINGING", kOnDesk)});
  EXPECT_EQ(told.Take(), (std::vector<std::string>{"~c1", "*"}));
  ASSERT_TRUE(rig.manager.GetCTICallChannel(L"c1"));
  EXPECT_EQ(rig.manager.GetCTICallsCount(), 0) << "a ringing call is not counted until announced";
  rig.Report({Call("c1", "ACTIVE", kOnDesk)});
  EXPECT_EQ(told.Take(), (std::vector<std::string>{"+c1", "*"}));
  rig.Report({Call("c1", "HELD", kOnDesk)});
  EXPECT_EQ(told.Take(), (std::vector<std::string>{"~c1", "*"}));
  EXPECT_EQ(rig.manager.GetCTICallsCount(), 1);
  EXPECT_EQ(rig.manager.GetCTICalls().size(), 1u);

  // Call control switched off: nothing is counted, the calls are still listed.
  rig.settings.values[L"/general/enable-call-control"] = L"0";
  EXPECT_EQ(rig.manager.GetCTICallsCount(), 0);
  EXPECT_EQ(rig.manager.GetCTICalls().size(), 1u);

  rig.Report({Call("c2", "ACTIVE", R"(, "deviceIds": ["own-1"])")});
  rig.Report({Call("c2", "HELD", R"(, "deviceIds": ["own-1"])")});
  EXPECT_EQ(told.Take(), (std::vector<std::string>{"~c2", "*", "~c2", "*"}));
  EXPECT_EQ(rig.manager.GetCTICalls().size(), 1u) << "this client's own call is not another device's";

  rig.Report({Call("c1", "TERMINATED")});
  EXPECT_EQ(told.Take(), (std::vector<std::string>{"-c1", "*"}));
  EXPECT_FALSE(rig.manager.GetCTICallChannel(L"c1"));
}

// The server's list of calls that ends, whatever the code, is subscribed
// again by itself on growing steps (30 s, then 60 s): the calls known stay
// (and their "Move here") until the next subscription's full state, which
// drops those it no longer names. Before, the list stayed as it was until
// the next sign-in.
TEST(CTICallManager, AListThatEndsIsSubscribedAgainAndItsFullStateDropsTheCallsGone) {
  ctitest::Rig rig;
  Announced told(rig.manager);
  rig.Report({Call("c1", "ACTIVE", kOnDesk), Call("c2", "ACTIVE", kOnDesk)}, true);
  told.Take();
  for (const long code : {481L, 0L, 403L}) {
    SCOPED_TRACE(code);
    const ctitest::Subscription* ended = rig.engine.agent.uac.current;
    rig.engine.agent.uac.current->End(code);
    EXPECT_EQ(rig.manager.GetCTICalls().size(), 2u) << "kept until the next full state";
    const unsigned step = code == 481 ? 30000u : code == 0 ? 60000u : 120000u;
    rig.timers.Advance(step - 1);
    EXPECT_EQ(rig.engine.agent.uac.current, ended) << "asked for again before its step";
    rig.timers.Advance(1);
    ASSERT_NE(rig.engine.agent.uac.current, ended);
    EXPECT_TRUE(told.Take().empty());
    // A partial document decides nothing; the full state drops c1, which
    // ended meanwhile.
    rig.Report({Call("c2", "HELD", kOnDesk)});
    EXPECT_EQ(told.Take(), (std::vector<std::string>{"~c2", "*"}));
    EXPECT_TRUE(rig.manager.GetCTICallChannel(L"c1"));
    rig.Report({Call("c2", "ACTIVE", kOnDesk)}, true);
    EXPECT_EQ(told.Take(), (std::vector<std::string>{"~c2", "*", "-c1", "*"}));
    EXPECT_FALSE(rig.manager.GetCTICallChannel(L"c1"));
    // c1 again, for the next round.
    rig.Report({Call("c1", "ACTIVE", kOnDesk)});
    told.Take();
    ASSERT_TRUE(rig.manager.GetCTICallChannel(L"c1"));
    testsupport::RunLoopFor(std::chrono::milliseconds(10));
  }
}

// A call without a party waits, unseen, for one; a call first reported
// ended never becomes a channel.
TEST(CTICallManager, ACallWithoutAPartyWaitsForOne) {
  ctitest::Rig rig;
  Announced told(rig.manager);
  rig.Report({R"({"callId": "c1", "status": "INITIATED", "userId": "alice@example.org"})"});
  EXPECT_TRUE(told.Take().empty());
  EXPECT_FALSE(rig.manager.GetCTICallChannel(L"c1"));
  rig.Report({Call("c1", "ACTIVE", kOnDesk)});
  EXPECT_EQ(told.Take(), (std::vector<std::string>{"+c1", "*"}));

  rig.Report({Call("c9", "TERMINATED", kOnDesk)});
  EXPECT_TRUE(told.Take().empty());
  EXPECT_FALSE(rig.manager.GetCTICallChannel(L"c9"));
}

// The call this client places waits under "-1": announced at once, hung up
// without a request, or replaced by the first new call with a party.
TEST(CTICallManager, ThePendingOutgoingCall) {
  ctitest::Rig rig;
  Announced told(rig.manager);
  mdl::Contact tone(mdl::RemoteId(L"", L"tone@example.org", L"Tone", L"", false));
  auto pending = rig.manager.CreateCTICallChannel(L"tone@example.org", tone, L"DESKPHONE", false, false);
  ASSERT_TRUE(pending);
  EXPECT_EQ(told.Take(), (std::vector<std::string>{"+-1"}));
  int ended = 0;
  const auto endConnection = pending->ConnectOnTerminated([&](mdl::ICallControl&, int, int) { ++ended; });
  pending->HangupClick();
  EXPECT_EQ(ended, 1);
  EXPECT_EQ(told.Take(), (std::vector<std::string>{"--1", "*"}));
  EXPECT_TRUE(rig.server.Requests().empty()) << "nothing to ask the server of a call it has not reported";

  pending = rig.manager.CreateCTICallChannel(L"tone@example.org", tone, L"DESKPHONE", false, false);
  told.Take();
  rig.Report({Call("c5", "INITIATED", kOnDesk)});
  EXPECT_EQ(told.Take(), (std::vector<std::string>{"~c5", "*", "*", "--1", "*", "+c5"}));
  const auto placed = rig.manager.GetCTICallChannel(L"c5");
  ASSERT_TRUE(placed);
  EXPECT_FALSE(placed->IsIncoming());
  EXPECT_EQ(placed->GetStateText(), L"Calling");
  EXPECT_FALSE(rig.manager.GetCTICallChannel(L"-1"));
}

// The conference call is the conference channel, never an entry of its
// own; each report of it with a party makes a new host channel.
TEST(CTICallManager, TheConferenceCallFeedsTheConference) {
  ctitest::Rig rig;
  Announced told(rig.manager);
  const auto conference = rig.manager.GetAdHocCTIConfChannel();
  int created = 0, terminated = 0;
  const auto c1 = conference->ConnectOnCreated([&](auto) { ++created; });
  const auto c2 = conference->ConnectOnCTITerminated([&](auto) { ++terminated; });
  const std::string parties =
      R"(, "conference": true, "participants": [{"id": "p1", "remoteParty": {"partyId": "bob@x", "displayName": "Bob"}},)"
      R"( {"id": "p2", "remoteParty": {"partyId": "dan@x", "displayNumber": "44"}}])";
  rig.Report({Call("conf", "ACTIVE", kOnDesk + parties)});
  EXPECT_EQ(created, 1);
  EXPECT_FALSE(rig.manager.GetCTICallChannel(L"conf"));
  EXPECT_EQ(conference->GetConferenceCallId(), L"conf");
  EXPECT_EQ(conference->GetCTIParticipantCount(), 3);
  const auto host = conference->GetHostChannel();
  rig.Report({Call("conf", "HELD", kOnDesk + parties)});
  EXPECT_EQ(created, 1);
  EXPECT_NE(conference->GetHostChannel(), host);
  EXPECT_EQ(told.Take(), (std::vector<std::string>{"*", "~conf", "*", "~conf"}));

  rig.Report({Call("other", "TERMINATED")});
  EXPECT_EQ(terminated, 0);
  rig.Report({Call("conf", "TERMINATED")}, true);
  EXPECT_EQ(terminated, 1);
  EXPECT_EQ(conference->GetCTIParticipantCount(), 0);
}

// Everything goes at once (sign-out, network loss): each channel hears its
// end, the conference ends even when idle, and the map is empty.
TEST(CTICallManager, TerminateAllEndsEveryCall) {
  ctitest::Rig rig;
  rig.Report({Call("c1", "ACTIVE", kOnDesk), Call("c2", "RINGING", kOnDesk),
              R"({"callId": "c3", "status": "INITIATED"})"});
  Announced told(rig.manager);
  int conferenceEnded = 0;
  const auto ended = rig.manager.GetAdHocCTIConfChannel()->ConnectOnCTITerminated([&](auto) { ++conferenceEnded; });
  rig.manager.TerminateAll();
  EXPECT_EQ(told.Take(), (std::vector<std::string>{"-c1", "-c2"}));
  EXPECT_EQ(conferenceEnded, 1);
  EXPECT_FALSE(rig.manager.GetCTICallChannel(L"c1"));
  EXPECT_EQ(rig.manager.GetCTICalls().size(), 0u);
}

// A hang-up the server answers 404 ends the call whose id the request
// named, and no other whose id merely contains it.
TEST(CTICallManager, AHangUpOfACallTheServerDoesNotKnowEndsItHere) {
  ctitest::Rig rig;
  rig.server.Script("DELETE", "/api/call/control/v1/delete/*", testsupport::FakeAnswer(404));
  rig.Report({Call("4", "ACTIVE", kOnDesk), Call("14", "ACTIVE", kOnDesk)});
  Announced told(rig.manager);
  rig.manager.GetCTICallChannel(L"4")->HangupClick();
  ASSERT_TRUE(testsupport::RunLoopUntil([&] { return !told.lines.empty(); }));
  EXPECT_EQ(told.Take(), (std::vector<std::string>{"-4", "*"}));
  EXPECT_TRUE(rig.manager.GetCTICallChannel(L"14"));
}

}  // namespace
