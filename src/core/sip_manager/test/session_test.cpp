/*
 * Drives mdl::Session through whole calls against real SIP peers (sipp scenarios, baresip, and
 * baresip behind kamailio), then compares the signals the session gave with what the peers saw on
 * the wire. In the call tests a SessionRig supplies the stack and the session factory, handlers
 * connected to the session's signals play the call's owner, and RunLoopUntil turns the event loop
 * until a condition holds or time runs out. The handles that Connect returns are held in a local
 * list for the length of the test. Handlers must be connected before the INVITE goes out or the
 * peer is started, as signals can follow at once. The two tests at the end need no peer and check
 * static text functions of Session.
 */
#include "sip_manager/session.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "resip/header_field_value.h"
#include "resip/dum/app_dialog_set.h"
#include "resip/dum/client_registration.h"
#include "resip/dum/client_registration_handler.h"
#include "resip/dum/client_subscription.h"
#include "resip/dum/dialog_usage_manager.h"
#include "resip/dum/invite_session.h"
#include "resip/dum/master_profile.h"
#include "resip/dum/server_subscription.h"
#include "resip/dum/user_profile.h"
#include "resip/parse_exception.h"
#include "resip/sdp_contents.h"
#include "resip/sip_frag.h"
#include "resip/sip_message.h"
#include "resip/stack/security.h"
#include "resip/stack/sip_stack.h"
#include "sip_manager/info_transaction_handle.h"
#include "sip_manager/invite_app_dialog_set.h"
#include "sip_manager/invite_session_handler.h"
#include "sip_manager/iuser_account_lookup.h"
#include "sip_manager/iuser_profile_selector.h"
#include "sip_manager/refer_uac.h"
#include "sip_manager/refer_uas.h"
#include "sip_manager/session_factory.h"
#include "sip_manager/sip_vocabulary.h"
#include "baresip_peer.h"
#include "sipp_peer.h"
#include "support/free_port.h"
#include "support/glib_loop.h"
#include "support/temp_dir.h"
#include "support/test_pki.h"
#include "kamailio_peer.h"
#include "session_rig.h"

namespace {

using namespace std::chrono_literals;
using resip::InviteSessionHandler;
using Reason = mdl::Session::TerminatedReason;

// The last test joins the supported event packages with ", " and compares the result with this
// text, so order, spelling and spacing all count. A package added to or moved in the session's
// list needs the same change here.
const char kAllowEvents[] =
    "dialog, presence, app-config-data, call, message-summary, brisol-queue-statistics, conference, talk, hold";

// Serves as offer and as answer alike: one PCMU stream, sendrecv, on loopback port 40000. The port
// is just text in the SDP; nothing here opens it. SDP lines end in CRLF, which is why the literal
// spells them out.
resip::SdpContents AudioOffer() {
  resip::SdpContents sdp(resip::HeaderFieldValue(resip::Data(
                             "v=0\r\no=- 1 1 IN IP4 127.0.0.1\r\ns=-\r\nc=IN IP4 127.0.0.1\r\nt=0 0\r\n"
                             "m=audio 40000 RTP/AVP 0\r\na=rtpmap:0 PCMU/8000\r\na=sendrecv\r\n")),
                         resip::SdpContents::getStaticType());
  return sdp;
}

using sipfixture::SessionRig;

// A plain substring search over sipp's message trace, which holds what the peer sent as well as
// what it received. The text must therefore be specific enough to tell the direction, such as a
// status line or a request line.
bool SippSaw(const sipfixture::SippPeer& peer, const std::string& text) {
  return peer.Messages().find(text) != std::string::npos;
}

// Fills the h1/v1 and h2/v2 placeholders of a scenario, three arguments to a placeholder.
// SippKeys("X-A", "1") gives -key h1 X-A -key v1 1 -key h2 X-Filler -key v2 1, so a scenario with
// two extra header lines still gets a well-formed second one. The caller appends the target
// address afterwards.
std::vector<std::string> SippKeys(const std::string& h1, const std::string& v1, const std::string& h2 = "X-Filler",
                              const std::string& v2 = "1") {
  return {"-key", "h1", h1, "-key", "v1", v1, "-key", "h2", h2, "-key", "v2", v2};
}

// --- incoming calls that end in a refusal, each row a line of the
// status table on the wire ---

struct Refusal {
  // Becomes the last part of the test's name, so it must be unique in the table and made of
  // letters and digits, as gtest requires.
  const char* name;
  // With false the INVITE is refused before a session is announced: the NoAccount row expects 404
  // and no run of onIncoming.
  bool signedIn;
  // Tells the rig whether to hold on to the announced session. With false nobody owns it after
  // onIncoming returns, and the caller gets 480.
  bool keepSession;
  // What the owner's offer handler throws: 0 nothing, 1 the stack's
  // exception, 2 another.
  int offerThrows;
  // The status code sipp must see in the final response.
  int code;
  // How often onIncoming must run: 0 if the call is refused before a session exists, otherwise 1.
  int newSessionSignals;
};

class IncomingRefusalTest : public ::testing::TestWithParam<Refusal> {};

// Sends one INVITE per row and looks for the refusal in sipp's trace. The rig is built inside the
// body, so no row inherits state from the one before.
TEST_P(IncomingRefusalTest, TheCallIsRefusedWithItsCode) {
  const Refusal& row = GetParam();
  SessionRig rig;
  rig.engine.signedIn = row.signedIn;
  rig.keepIncoming = row.keepSession;
  int signals = 0;
  std::vector<boost::shared_ptr<void>> kept;
  rig.onIncoming = [&](mdl::Session& s) {
    // Counted before the early return, so a row whose owner connects no offer handler, such as
    // NobodyKeepsTheSession, still reaches its expected 1.
    ++signals;
    if (row.offerThrows == 0) return;
    // The exception leaves the owner's handler in the middle of the SigOffer call, so the session
    // code has to turn it into a response: resip's ParseException into 400, the runtime_error into
    // 500.
    kept.push_back(s.SigOffer.Connect([&](const resip::SipMessage&, const resip::SdpContents&) {
      if (row.offerThrows == 1) throw resip::ParseException("bad offer", __FILE__, __LINE__);
      throw std::runtime_error("the owner failed");
    }));
  };
  std::vector<std::string> args = SippKeys("X-A", "1");
  args.push_back(rig.Target());
  sipfixture::SippPeer sipp("uac_invite_refused.xml", args);
  // The session under test lives on this thread's loop, so the test must turn the loop while it
  // waits. Blocking on the sipp process instead would leave the INVITE unanswered.
  ASSERT_TRUE(testsupport::RunLoopUntil([&] { return !sipp.Running(); }, 15s)) << sipp.Messages();
  EXPECT_TRUE(sipp.Passed()) << sipp.Messages() << sipp.Errors();
  // The text ends in a space as a status line has one after the code, so for the first row it is
  // "SIP/2.0 404 ".
  EXPECT_TRUE(SippSaw(sipp, "SIP/2.0 " + std::to_string(row.code) + " ")) << sipp.Messages();
  EXPECT_EQ(signals, row.newSessionSignals);
}

INSTANTIATE_TEST_SUITE_P(
    StatusTable, IncomingRefusalTest,
    ::testing::Values(Refusal{"NoAccount", false, true, 0, 404, 0},
                      // Nobody took the session: the caller must not ring on.
                      Refusal{"NobodyKeepsTheSession", true, false, 0, 480, 1},
                      Refusal{"OfferHandlingThrowsTheStacksException", true, true, 1, 400, 1},
                      Refusal{"OfferHandlingThrowsAnother", true, true, 2, 500, 1}),
    [](const auto& info) { return std::string(info.param.name); });

// --- Replaces and Join ---

enum class Target { RingingIncoming, ConnectedIncoming, EarlyOutgoing, Unknown };

using sipfixture::TagIn;

// One row: which call exists beforehand, how a second INVITE names its dialog, and what must come
// of it.
struct DialogNaming {
  const char* name;
  Target target;
  // Name of the header that carries the dialog's identifiers, Replaces or Join.
  const char* h1;
  const char* h2;  // "X-Filler" for none
  // Adds ;early-only to the value, which limits a Replaces to dialogs not yet answered. The
  // connected row with this flag therefore expects 481.
  bool earlyOnly;
  // 0: refused with `code`; 1: a replace; 2: a join.
  int replaced;
  // Read just when replaced is 0. In the other rows the second peer gets the 486 of the handler
  // below, so they leave 0 here.
  int code;
};

class ReplacesTest : public ::testing::TestWithParam<DialogNaming> {};

// Sets up a first call, reads its dialog's tags from the wire, and sends a second INVITE whose
// Replaces or Join names that dialog. The outcome shows in two places: SigReplaced on the first
// session, and the final status the second peer receives.
TEST_P(ReplacesTest, TheNamedDialogIsFoundOnlyWhereItMayBeReplaced) {
  const DialogNaming& row = GetParam();
  SessionRig rig;
  boost::shared_ptr<mdl::Session> target;
  std::vector<boost::shared_ptr<void>> kept;
  int replacedSignals = 0;
  bool replacedIsJoin = false;
  // Connects to the call that is to be replaced. SigReplaced hands over the session of the new
  // INVITE and says whether the request was a join.
  const auto watch = [&](mdl::Session& s) {
    kept.push_back(s.SigReplaced.Connect([&](boost::shared_ptr<mdl::Session> fresh, const resip::SipMessage&, bool join) {
      ++replacedSignals;
      replacedIsJoin = join;
      // The replacing call is refused here, so the second peer ends.
      fresh->Reject(486);
    }));
  };
  std::unique_ptr<sipfixture::SippPeer> first;
  bool ringing = false, connected = false;
  // The Unknown row needs a real ringing call too: its header differs from that call's dialog in
  // the from-tag alone.
  if (row.target == Target::RingingIncoming || row.target == Target::ConnectedIncoming || row.target == Target::Unknown) {
    rig.onIncoming = [&](mdl::Session& s) {
      // target stays null until the first call is up, so the first INVITE passes this line and is
      // handled as the call to be replaced.
      if (target) return;  // the replacing call
      watch(s);
      // The handler holds s by reference and runs after onIncoming has returned. It relies on the
      // session staying alive in rig.incoming.
      kept.push_back(s.SigOffer.Connect([&s, &row, &ringing](const resip::SipMessage&, const resip::SdpContents&) {
        s.Provisional(180);
        ringing = true;
        // Answers right after the 180 instead of replacing it, because the tag lookup below
        // searches the trace for "SIP/2.0 180" in the connected row as well.
        if (row.target == Target::ConnectedIncoming) {
          s.ProvideAnswer(AudioOffer());
          s.Accept();
        }
      }));
      kept.push_back(s.SigIncomingConnected.Connect([&](const resip::SipMessage&) { connected = true; }));
    };
    first = std::make_unique<sipfixture::SippPeer>("uac_call_until_bye.xml", std::vector<std::string>{rig.Target()});
    // Our tag is the stack's once the 180 is out.
    ASSERT_TRUE(testsupport::RunLoopUntil(
        [&] { return (row.target == Target::ConnectedIncoming ? connected : ringing) && SippSaw(*first, "180 Ringing"); },
        10s))
        << first->Messages();
    // The second peer has not been started yet, so the front entry is the first peer's call. From
    // here on onIncoming ignores further sessions.
    target = rig.incoming.front();
  } else {
    // The peer must exist before the call is made, since rig.Call takes its destination from it.
    first = std::make_unique<sipfixture::SippPeer>("uas_ringing.xml");
    target = rig.Call(*first);
    // Both handlers are connected before Invite, so neither the provisional response nor a
    // replacement can be missed.
    watch(*target);
    kept.push_back(target->SigProvisional.Connect([&](const resip::SipMessage&) { ringing = true; }));
    target->Invite(AudioOffer(), mdl::AnswerModeNormal);
    // sipp may write its trace of the 180 after we have read the 180 itself.
    ASSERT_TRUE(testsupport::RunLoopUntil([&] { return ringing && SippSaw(*first, "SIP/2.0 180"); }, 10s))
        << first->Messages();
  }
  // The dialog's tags as they went over the wire. Seen from us, who
  // receive the Replaces: to-tag is ours, from-tag the peer's.
  const std::string trace = first->Messages();
  const bool incoming = row.target != Target::EarlyOutgoing;
  // The side that sends the INVITE puts its tag in From, and the side that answers puts its tag in
  // the To of the 180. For an incoming call ours is thus the 180's To tag, for an outgoing one the
  // INVITE's From tag.
  const std::string ourTag = incoming ? TagIn(trace, "SIP/2.0 180", "To:") : TagIn(trace, "INVITE sip:", "From:");
  const std::string peerTag = incoming ? TagIn(trace, "INVITE sip:", "From:") : TagIn(trace, "SIP/2.0 180", "To:");
  ASSERT_FALSE(ourTag.empty()) << trace;
  // The Call-ID comes from the session, the tags from the trace. Both must describe the same
  // dialog or the header names nothing.
  const resip::DialogId id = target->GetInviteSession()->getId();
  // For Call-ID c1 with our tag a and the peer's tag b this gives "c1;to-tag=a;from-tag=b". The
  // Unknown row ends in "from-tag=nobody", so a lookup that compared the Call-ID and our tag but
  // not the peer's would wrongly find the call.
  std::string value = std::string(id.getCallId().c_str()) + ";to-tag=" + ourTag + ";from-tag=" +
                      (row.target == Target::Unknown ? std::string("nobody") : peerTag);
  if (row.earlyOnly) value += ";early-only";
  // A second header other than the filler repeats the same value. JoinAndReplacesOfAConnectedCall
  // sends both naming one dialog and expects a join.
  std::vector<std::string> args = SippKeys(row.h1, value, row.h2, std::string(row.h2) == "X-Filler" ? "1" : value);
  args.push_back(rig.Target());
  // Taken before the second INVITE, so that the comparison after it also covers the refused rows:
  // a 481 must not announce a session either.
  const std::size_t incomingBefore = rig.incoming.size();
  sipfixture::SippPeer second("uac_invite_refused.xml", args);
  ASSERT_TRUE(testsupport::RunLoopUntil([&] { return !second.Running(); }, 15s)) << second.Messages();
  EXPECT_TRUE(second.Passed()) << second.Messages() << second.Errors();
  // In a replacing row the 486 comes from fresh->Reject in watch, so seeing it proves that the new
  // session was handed over and can be used.
  EXPECT_TRUE(SippSaw(second, "SIP/2.0 " + std::to_string(row.replaced ? 486 : row.code) + " ")) << second.Messages();
  EXPECT_EQ(replacedSignals, row.replaced ? 1 : 0);
  if (row.replaced) {
    EXPECT_EQ(replacedIsJoin, row.replaced == 2);
  }
  // A replacing INVITE is no new call.
  EXPECT_EQ(rig.incoming.size(), incomingBefore);

  // An answered call and one we placed are ended with End. An incoming call that still rings,
  // including the Unknown row's, has had no final answer and is turned down with 486.
  if (row.target == Target::EarlyOutgoing || row.target == Target::ConnectedIncoming) {
    target->End();
  } else {
    target->Reject(486);
  }
  // The first peer must still complete its scenario, so naming its dialog in another INVITE may
  // not have upset that call.
  EXPECT_TRUE(testsupport::RunLoopUntil([&] { return !first->Running(); }, 10s)) << first->Messages();
  EXPECT_TRUE(first->Passed()) << first->Messages() << first->Errors();
}

// A connected dialog can be replaced unless the header says early-only. An early one that we
// started can be replaced but not joined. The remaining rows expect 481 and no SigReplaced.
INSTANTIATE_TEST_SUITE_P(
    DialogNamings, ReplacesTest,
    ::testing::Values(
        // RFC 3891 3: an early dialog we did not start cannot be replaced.
        DialogNaming{"ReplacesOfARingingIncomingCall", Target::RingingIncoming, "Replaces", "X-Filler", false, 0, 481},
        DialogNaming{"JoinOfARingingIncomingCall", Target::RingingIncoming, "Join", "X-Filler", false, 0, 481},
        DialogNaming{"ReplacesOfAConnectedCall", Target::ConnectedIncoming, "Replaces", "X-Filler", false, 1, 0},
        DialogNaming{"EarlyOnlyReplacesOfAConnectedCall", Target::ConnectedIncoming, "Replaces", "X-Filler", true, 0, 481},
        DialogNaming{"JoinAndReplacesOfAConnectedCall", Target::ConnectedIncoming, "Replaces", "Join", false, 2, 0},
        DialogNaming{"ReplacesOfOurEarlyCall", Target::EarlyOutgoing, "Replaces", "X-Filler", false, 1, 0},
        DialogNaming{"JoinOfOurEarlyCall", Target::EarlyOutgoing, "Join", "X-Filler", false, 0, 481},
        DialogNaming{"ReplacesOfAnUnknownDialog", Target::Unknown, "Replaces", "X-Filler", false, 0, 481}),
    [](const auto& info) { return std::string(info.param.name); });

// --- decoration and what an incoming INVITE tells ---

TEST(SessionTest, AnIncomingCallKeepsWhatItsInviteSaysAndIsDecorated) {
  SessionRig rig;
  std::vector<boost::shared_ptr<void>> kept;
  int infos = 0;
  std::vector<Reason> ends;
  rig.onIncoming = [&](mdl::Session& s) {
    kept.push_back(s.SigOffer.Connect([&s](const resip::SipMessage&, const resip::SdpContents&) {
      // Rings, then supplies the SDP, then accepts. ProvideAnswer comes before Accept so that the
      // answer is at hand when the call is accepted.
      s.Provisional(180);
      s.ProvideAnswer(AudioOffer());
      s.Accept();
    }));
    kept.push_back(s.SigInfo.Connect([&](const resip::SipMessage&) { ++infos; }));
    // Collects the reasons in a list instead of keeping the last one, so a second end of the same
    // call would fail the comparison below.
    kept.push_back(s.SigTerminated.Connect([&](Reason r, const resip::SipMessage*) { ends.push_back(r); }));
  };
  sipfixture::SippPeer sipp("uac_decoration.xml", {rig.Target()});
  // sipp ends once it has the answer to its BYE, which can come before the
  // session has told its end on this thread.
  ASSERT_TRUE(testsupport::RunLoopUntil([&] { return !sipp.Running() && !ends.empty(); }, 15s)) << sipp.Messages();
  EXPECT_TRUE(sipp.Passed()) << sipp.Messages() << sipp.Errors();
  ASSERT_EQ(rig.incoming.size(), 1u);
  // The call is over by now, yet rig.incoming still holds the session, so what it took from the
  // INVITE must remain readable after the BYE.
  const mdl::Session& s = *rig.incoming.front();
  EXPECT_EQ(s.GetDiversionReason(), L"no-answer");
  // Who diverted the call first, though the reason came with the second.
  ASSERT_TRUE(s.GetFirstDiversion().has_value());
  EXPECT_EQ(s.GetFirstDiversion()->uri().user(), "first");
  EXPECT_EQ(s.GetReferredByOrgCid(), L"org-42");
  EXPECT_EQ(s.GetCtiCallId(), "cti-7");
  EXPECT_EQ(s.GetOriginalTargetUser(), "dave");
  EXPECT_EQ(s.GetSessionId(), "sess-1");
  EXPECT_EQ(s.GetRecordingSupport(), 2);
  EXPECT_EQ(s.GetRemoteParty().displayName(), "Server Caller");
  EXPECT_EQ(s.GetRemoteTarget().displayName(), "Server Caller");
  // The remote target shares its display name with the remote party, but this user comes from the
  // target's own URI.
  EXPECT_EQ(s.GetRemoteTarget().uri().user(), "sipp");
  EXPECT_EQ(infos, 1);
  // sipp hangs up here, hence RemoteBye. The tests that call End on a connected session expect
  // LocalBye.
  EXPECT_EQ(ends, std::vector<Reason>{InviteSessionHandler::RemoteBye});
}

// The peer steers this call by sending INFOs, and the SigInfo handler answers the first, second
// and third with a different action. Recording requests are followed through the handles
// StartRecording returns, and the DTMF is sent from the test body between two turns of the loop.
TEST(SessionTest, AnOutgoingCallIsDecoratedAndSendsRecordingAndDtmfInfos) {
  SessionRig rig;
  sipfixture::SippPeer sipp("uas_decoration.xml");
  boost::shared_ptr<mdl::Session> s = rig.Call(sipp);
  std::vector<boost::shared_ptr<void>> kept;
  // One callback of a recording handle. The defaulted comparison lets the whole list be checked in
  // order with one EXPECT_EQ.
  struct Result {
    int state;
    bool on;
    int status;
    bool operator==(const Result&) const = default;
  };
  std::vector<Result> results;
  std::vector<boost::shared_ptr<mdl::InfoTransactionHandle>> handles;
  bool queuedGotNoHandle = false;
  // Returns whether StartRecording gave a handle. A request that has to wait gives none, so no
  // result is recorded for it.
  const auto record = [&](bool on) {
    boost::shared_ptr<mdl::InfoTransactionHandle> h = s->StartRecording(on);
    if (!h) return false;
    // The inner on is the value the handle reports and hides the one passed to record, so the list
    // shows what the session says was asked for.
    kept.push_back(h->ConnectOnResult([&](mdl::InfoTransactionHandle::RecordingRequestState state, bool on, int status) {
      results.push_back({state, on, status});
    }));
    // Held for the rest of the test, so the handle is still there when its result arrives.
    handles.push_back(h);
    return true;
  };
  kept.push_back(s->SigOutgoingConnected.Connect([&](const resip::SipMessage&) {
    EXPECT_TRUE(record(true));
    // The second waits behind the first: no handle for it.
    queuedGotNoHandle = !record(false);
  }));
  int cues = 0;
  kept.push_back(s->SigInfo.Connect([&](const resip::SipMessage&) {
    // First INFO: a further recording request. Second: a new offer within the call. Third or
    // later: hang up, which lets the scenario finish.
    switch (++cues) {
      case 1:
        EXPECT_TRUE(record(true));
        break;
      case 2:
        s->ProvideOffer(AudioOffer());
        break;
      default:
        s->End();
    }
  }));
  kept.push_back(s->SigTerminated.Connect([&](Reason, const resip::SipMessage*) {}));
  // The DTMF INFO once the third recording INFO is answered.
  std::size_t sentDtmf = 0;
  s->Invite(AudioOffer(), mdl::AnswerModeAuto);
  // Two results mean that the recording requests with handles are settled, so the DTMF INFO does
  // not go out among them.
  ASSERT_TRUE(testsupport::RunLoopUntil([&] { return results.size() == 2; }, 15s)) << sipp.Messages();
  EXPECT_TRUE(s->SendDtmf(5));
  ++sentDtmf;
  ASSERT_TRUE(testsupport::RunLoopUntil([&] { return !sipp.Running(); }, 15s)) << sipp.Messages();
  EXPECT_TRUE(sipp.Passed()) << sipp.Messages() << sipp.Errors();
  EXPECT_TRUE(queuedGotNoHandle);
  // Three StartRecording calls leave two entries. The first request reports {2, true, -1}, the
  // queued one has no handle to report through, and the request made on the first cue is refused
  // with 403 and reports state 3.
  EXPECT_EQ(results, (std::vector<Result>{{2, true, -1}, {3, true, 403}}));
  EXPECT_EQ(cues, 3);
  EXPECT_EQ(sentDtmf, 1u);
}

// Calls are matched by the Call-ID of their dialog set (a recording or a
// music leg asked whether an id is theirs): an outgoing call must have it
// from its INVITE on, and our tag once the stack has given one.
TEST(SessionTest, AnOutgoingCallsDialogSetIsNamedByItsCallIdAndOurTag) {
  SessionRig rig;
  sipfixture::SippPeer sipp("uas_answer.xml");
  boost::shared_ptr<mdl::Session> s = rig.Call(sipp);
  int connected = 0;
  std::vector<boost::shared_ptr<void>> kept;
  kept.push_back(s->SigOutgoingConnected.Connect([&](const resip::SipMessage&) { ++connected; }));
  kept.push_back(s->SigTerminated.Connect([&](Reason, const resip::SipMessage*) {}));
  s->Invite(AudioOffer(), mdl::AnswerModeNormal);
  // Read before the loop turns again, so the Call-ID must already be set when Invite returns. The
  // string copies the text within the statement, so nothing points into the temporary id
  // afterwards.
  const std::string sent(s->GetDialogSetId().getCallId().view());
  // Also stops when sipp exits, so a failed call shows its trace at once and not after the full
  // timeout.
  ASSERT_TRUE(testsupport::RunLoopUntil([&] { return connected > 0 || !sipp.Running(); }, 15s)) << sipp.Messages();
  const std::string callId = sipp.FirstReceivedHeader("Call-ID");
  EXPECT_EQ(sent, callId) << sipp.FirstReceived();
  // Read a second time after the answer: the Call-ID must be unchanged, and by now the local tag
  // is filled in as well.
  const resip::DialogSetId id = s->GetDialogSetId();
  EXPECT_EQ(std::string(id.getCallId().view()), callId);
  const std::string from = sipp.FirstReceivedHeader("From");
  const auto tag = from.find(";tag=");
  ASSERT_NE(tag, std::string::npos) << from;
  // Cuts out the text between ";tag=" (5 characters) and the next semicolon. In "<sip:a@h>;tag=7f"
  // the tag is found at 9 and the copy starts at 14. With no later semicolon find gives npos, the
  // length becomes huge, and substr stops at the end of the string, giving "7f".
  EXPECT_EQ(std::string(id.getLocalTag().view()), from.substr(tag + 5, from.find(';', tag + 5) - tag - 5));
  s->End();
  ASSERT_TRUE(testsupport::RunLoopUntil([&] { return !sipp.Running(); }, 15s)) << sipp.Messages();
  EXPECT_TRUE(sipp.Passed()) << sipp.Messages() << sipp.Errors();
}

// --- hang-up before any answer, forks ---

TEST(SessionTest, AHangUpBeforeAnyAnswerEndsEveryDialogThatStillComesUp) {
  SessionRig rig;
  sipfixture::SippPeer sipp("uas_late_answer.xml");
  boost::shared_ptr<mdl::Session> s = rig.Call(sipp);
  std::vector<std::string> seen;
  std::vector<boost::shared_ptr<void>> kept;
  kept.push_back(s->SigTrying.Connect([&](const resip::SipMessage&) {
    seen.push_back("trying");
    // Ends the call from inside one of its own signal handlers, so the session must cope with End
    // while it is still delivering SigTrying.
    s->End();
  }));
  kept.push_back(s->SigNewSession.Connect([&](mdl::Session::OfferAnswerType, const resip::SipMessage&) { seen.push_back("new"); }));
  kept.push_back(s->SigProvisional.Connect([&](const resip::SipMessage&) { seen.push_back("provisional"); }));
  kept.push_back(s->SigOutgoingConnected.Connect([&](const resip::SipMessage&) { seen.push_back("connected"); }));
  kept.push_back(s->SigTerminated.Connect([&](Reason, const resip::SipMessage*) { seen.push_back("terminated"); }));
  s->Invite(AudioOffer(), mdl::AnswerModeNormal);
  ASSERT_TRUE(testsupport::RunLoopUntil([&] { return !sipp.Running(); }, 15s)) << sipp.Messages();
  EXPECT_TRUE(sipp.Passed()) << sipp.Messages() << sipp.Errors();
  // The end may reach this thread after sipp has exited. Waiting for two entries gives
  // "terminated" time to arrive before the exact comparison, which also rejects a "new",
  // "provisional" or "connected".
  EXPECT_TRUE(testsupport::RunLoopUntil([&] { return seen.size() >= 2; }, 5s));
  EXPECT_EQ(seen, (std::vector<std::string>{"trying", "terminated"}));
}

// A real user agent at the far end: baresip answers at once.
TEST(SessionTest, ACallToAnotherUserAgentConnectsWithItsMediaAndEndsByOurBye) {
  SessionRig rig;
  sipfixture::BaresipPeer carol;
  // Uses the factory directly because rig.Call is made for sipp peers, while this peer gives its
  // address as a URI.
  boost::shared_ptr<mdl::Session> s =
      rig.factory.CreateOutgoingSession(rig.profile, resip::NameAddr(resip::Data(carol.Uri())));
  int connected = 0;
  std::vector<Reason> ends;
  std::vector<boost::shared_ptr<void>> kept;
  kept.push_back(s->SigOutgoingConnected.Connect([&](const resip::SipMessage&) { ++connected; }));
  kept.push_back(s->SigTerminated.Connect([&](Reason r, const resip::SipMessage*) { ends.push_back(r); }));
  s->Invite(AudioOffer(), mdl::AnswerModeNormal);
  // Waits for either outcome, so a refused call fails on the next line with the peer's log and
  // does not sit out the ten seconds.
  ASSERT_TRUE(testsupport::RunLoopUntil([&] { return connected > 0 || !ends.empty(); }, 10s)) << carol.Log();
  ASSERT_EQ(connected, 1) << carol.Log();
  const auto& media = s->GetRemoteSdp().session().media();
  ASSERT_FALSE(media.empty());
  EXPECT_EQ(media.front().name(), "audio");
  // Port 0 in an SDP answer means the stream was declined, so a non-zero port shows that the audio
  // was accepted.
  EXPECT_NE(media.front().port(), 0u);
  // Its Contact: where the call's requests now go.
  EXPECT_EQ(s->GetRemoteTarget().uri().port(), carol.Port());

  s->End();
  ASSERT_TRUE(testsupport::RunLoopUntil([&] { return !ends.empty(); }, 10s)) << carol.Log();
  // LocalBye because End was called on a connected call, and a single entry because the call must
  // report its end once.
  EXPECT_EQ(ends, std::vector<Reason>{InviteSessionHandler::LocalBye});
}

// Calls between the program and baresip through kamailio, which
// challenges every caller and finds the callee among its registrations.
struct ProxiedCall {
  const char* name;
  // True when carol calls us, which needs our registration at the proxy first. False when we call
  // carol.
  bool incoming;
  const char* transport;  // ours to kamailio
};

class ProxiedCallTest : public ::testing::TestWithParam<ProxiedCall> {};

// One body for both directions. What differs is who dials; the checks on media, the hang-up and
// the end reason are shared.
TEST_P(ProxiedCallTest, TheCallConnectsAndEndsByOurBye) {
  const ProxiedCall& row = GetParam();
  const bool tls = std::string(row.transport) == "tls";
  // Declared before the proxy and the rig, so the certificates and the security object outlive
  // their users when the locals are destroyed in reverse order.
  testsupport::TempDir dir;
  testsupport::TestPki pki(dir.Path() / "pki");
  sipfixture::KamailioPeer kamailio({pki.ServerCert(), pki.ServerKey()});
  resip::Security security("HIGH:-COMPLEMENTOFDEFAULT");
  // Checks the proxy's certificate against the test CA, so the TLS row also fails if the chain
  // does not verify. It is set before the rig is given the object.
  security.setPeerVerification(true, pki.CaDir().string());
  // The security object is built in each row but passed on just for TLS. The TCP rows run the rig
  // without one.
  SessionRig rig(tls ? &security : nullptr);
  const std::string proxy =
      "127.0.0.1:" + std::to_string(tls ? kamailio.TlsPort() : kamailio.TcpPort()) + ";transport=" + row.transport;

  boost::shared_ptr<mdl::Session> s;
  std::vector<boost::shared_ptr<void>> kept;
  int connected = 0;
  std::vector<Reason> ends;
  // Connects to both connected signals, so the wait below is the same for either direction. A
  // given call is expected to raise one of them once.
  auto follow = [&](mdl::Session& session) {
    kept.push_back(session.SigOutgoingConnected.Connect([&](const resip::SipMessage&) { ++connected; }));
    kept.push_back(session.SigIncomingConnected.Connect([&](const resip::SipMessage&) { ++connected; }));
    kept.push_back(session.SigTerminated.Connect([&](Reason r, const resip::SipMessage*) { ends.push_back(r); }));
  };
  std::unique_ptr<sipfixture::BaresipPeer> carol;
  if (row.incoming) {
    // The order matters: we register first, then set onIncoming, and start carol last, as she may
    // dial as soon as she runs. Without the registration kamailio would not find us.
    ASSERT_TRUE(rig.RegisterAt(proxy)) << kamailio.Log();
    rig.onIncoming = [&](mdl::Session& session) {
      follow(session);
      kept.push_back(session.SigOffer.Connect([&session](const resip::SipMessage&, const resip::SdpContents&) {
        session.ProvideAnswer(AudioOffer());
        session.Accept();
      }));
    };
    // The third argument is the address carol calls. She reaches the proxy over TCP, whatever
    // transport our own leg uses.
    carol = std::make_unique<sipfixture::BaresipPeer>(
        kamailio.TcpPort(), sipfixture::KamailioPeer::Password(),
        "sip:alice@127.0.0.1:" + std::to_string(kamailio.TcpPort()) + ";transport=tcp");
  } else {
    carol = std::make_unique<sipfixture::BaresipPeer>(kamailio.TcpPort(), sipfixture::KamailioPeer::Password());
    // The angle brackets keep ;transport= part of the URI. Without them SIP reads it as a
    // parameter of the header, and the transport choice would be lost.
    s = rig.factory.CreateOutgoingSession(rig.profile, resip::NameAddr(resip::Data("<sip:carol@" + proxy + ">")));
    follow(*s);
    s->Invite(AudioOffer(), mdl::AnswerModeNormal);
  }
  ASSERT_TRUE(testsupport::RunLoopUntil([&] { return connected > 0 || !ends.empty(); }, 15s))
      << kamailio.Log() << carol->Log();
  ASSERT_EQ(connected, 1) << kamailio.Log() << carol->Log();
  if (row.incoming) {
    ASSERT_EQ(rig.incoming.size(), 1u);
    // An incoming call has no session until the INVITE arrives, so s is filled in here and the
    // shared checks below can use it.
    s = rig.incoming.front();
    EXPECT_EQ(s->GetRemoteParty().uri().user(), "carol");
  }
  const auto& media = s->GetRemoteSdp().session().media();
  ASSERT_FALSE(media.empty());
  EXPECT_NE(media.front().port(), 0u);

  s->End();
  ASSERT_TRUE(testsupport::RunLoopUntil([&] { return !ends.empty(); }, 10s)) << carol->Log();
  EXPECT_EQ(ends, std::vector<Reason>{InviteSessionHandler::LocalBye});
  // Without this a call that went over plain TCP would pass the TLS row unnoticed. The proxy's log
  // is the independent witness.
  if (tls) {
    EXPECT_NE(kamailio.Log().find("proto=tls"), std::string::npos);
  }
}

INSTANTIATE_TEST_SUITE_P(ThroughKamailio, ProxiedCallTest,
                         ::testing::Values(ProxiedCall{"OutOverTcp", false, "tcp"},
                                           ProxiedCall{"OutOverTls", false, "tls"},
                                           ProxiedCall{"InOverTcp", true, "tcp"}),
                         [](const auto& info) { return std::string(info.param.name); });

// The answer came in the 183: the 200 without SDP keeps it.
TEST(SessionTest, EarlyMediaIsTheAnswerOfACallWhose200HasNone) {
  SessionRig rig;
  sipfixture::SippPeer sipp("uas_early_media.xml");
  boost::shared_ptr<mdl::Session> s = rig.Call(sipp);
  std::vector<std::string> seen;
  std::vector<boost::shared_ptr<void>> kept;
  kept.push_back(s->SigEarlyMedia.Connect([&](resip::ClientInviteSessionHandle, const resip::SipMessage&,
                                              const resip::SdpContents&) { seen.push_back("early media"); }));
  unsigned long remotePort = 0;
  kept.push_back(s->SigOutgoingConnected.Connect([&](const resip::SipMessage&) {
    seen.push_back("connected");
    // Read inside the handler, before End, to show that the SDP from the 183 is in place when the
    // call connects. remotePort stays 0 if there is no media, and the check at the end then fails.
    const auto& media = s->GetRemoteSdp().session().media();
    if (!media.empty()) remotePort = media.front().port();
    s->End();
  }));
  kept.push_back(s->SigTerminated.Connect([&](Reason, const resip::SipMessage*) { seen.push_back("terminated"); }));
  s->Invite(AudioOffer(), mdl::AnswerModeNormal);
  ASSERT_TRUE(testsupport::RunLoopUntil([&] { return !sipp.Running(); }, 15s)) << sipp.Messages();
  EXPECT_TRUE(sipp.Passed()) << sipp.Messages() << sipp.Errors();
  EXPECT_TRUE(testsupport::RunLoopUntil([&] { return seen.size() >= 3; }, 5s));
  // The order is part of the check: the answer must be announced as early media before the call
  // counts as connected.
  EXPECT_EQ(seen, (std::vector<std::string>{"early media", "connected", "terminated"}));
  EXPECT_EQ(remotePort, 41234u);
}

// The REFER's subscription lives its 600 s; each refresh is answered and
// the NOTIFY last sent repeated, until the peer lets it run out.
TEST(SessionTest, AReferSubscriptionIsRefreshedWithItsLastNotify) {
  SessionRig rig;
  std::vector<boost::shared_ptr<void>> kept;
  rig.onIncoming = [&](mdl::Session& session) {
    kept.push_back(session.SigOffer.Connect([&session](const resip::SipMessage&, const resip::SdpContents&) {
      session.ProvideAnswer(AudioOffer());
      session.Accept();
    }));
    kept.push_back(session.SigRefer.Connect([](resip::ServerSubscriptionHandle sub, const resip::SipMessage&) {
      // Accepts the REFER with 202 before the first NOTIFY, whose body is the SIP fragment
      // "SIP/2.0 100 Trying". This is the body the refreshes must repeat.
      sub->send(sub->accept(202));
      // The object returned by createContents owns the body until the end of the statement, so the
      // raw pointer is good for the length of this call.
      sub->update(resip::Contents::createContents(resip::SipFrag::getStaticType(), "SIP/2.0 100 Trying\r\n").get());
    }));
  };
  sipfixture::SippPeer sipp("uac_refer_refresh.xml", {rig.Target()});
  // What a refresh repeats is kept by the session while the subscription
  // lasts, and dropped with it.
  bool bodyKept = false;
  ASSERT_TRUE(testsupport::RunLoopUntil(
      [&] {
        // Sampled on each turn of the loop, since the body is gone again once the subscription has
        // run out and a single look after the wait would find nothing.
        if (!rig.incoming.empty() && rig.incoming.front()->GetReferBody()) bodyKept = true;
        return !sipp.Running();
      },
      20s))
      << sipp.Messages();
  EXPECT_TRUE(sipp.Passed()) << sipp.Messages() << sipp.Errors();
  EXPECT_TRUE(bodyKept);
  ASSERT_EQ(rig.incoming.size(), 1u);
  // The session is still held by the rig, so a null here shows that the body was dropped with the
  // subscription and not with the session.
  EXPECT_EQ(rig.incoming.front()->GetReferBody(), nullptr);
}

TEST(SessionTest, AForkedCallAnnouncesEachForkAndEndsOnce) {
  SessionRig rig;
  sipfixture::SippPeer sipp("uas_fork.xml");
  boost::shared_ptr<mdl::Session> s = rig.Call(sipp);
  // Counted separately because they must differ: two forks make two new sessions, yet the owner
  // hears of one end.
  int newSessions = 0, connected = 0, terminated = 0;
  std::vector<boost::shared_ptr<void>> kept;
  kept.push_back(s->SigNewSession.Connect([&](mdl::Session::OfferAnswerType, const resip::SipMessage&) { ++newSessions; }));
  kept.push_back(s->SigOutgoingConnected.Connect([&](const resip::SipMessage&) { ++connected; }));
  kept.push_back(s->SigTerminated.Connect([&](Reason, const resip::SipMessage*) { ++terminated; }));
  s->Invite(AudioOffer(), mdl::AnswerModeNormal);
  // sofia hangs up the second answer on its own thread: that BYE can be on
  // the wire before the GUI thread hears of the first answer.
  ASSERT_TRUE(testsupport::RunLoopUntil([&] { return SippSaw(sipp, "BYE sip:forkB@") && connected > 0; }, 15s))
      << sipp.Messages();
  // The call belongs to the fork that answered first. The later answer from forkB must not move
  // the remote target.
  EXPECT_EQ(s->GetRemoteTarget().uri().user(), "forkA");
  s->End();
  ASSERT_TRUE(testsupport::RunLoopUntil([&] { return !sipp.Running(); }, 10s)) << sipp.Messages();
  EXPECT_TRUE(sipp.Passed()) << sipp.Messages() << sipp.Errors();
  EXPECT_TRUE(testsupport::RunLoopUntil([&] { return terminated > 0; }, 5s));
  EXPECT_EQ(newSessions, 2);
  // A lower bound, as the second answer may be signalled too before it is hung up. The number of
  // ends, in contrast, is exact.
  EXPECT_GE(connected, 1);
  EXPECT_EQ(terminated, 1);
}

// The call's owners (the channel, the recording and music-on-hold machines)
// hear of a failed INVITE once, and of its end once after that, however
// many forks rang.
TEST(SessionTest, AForkedCallThatFailsReportsOneFailureBeforeItsOneEnd) {
  SessionRig rig;
  sipfixture::SippPeer sipp("uas_fork_fails.xml", {"-key", "tag", "forkB"});
  boost::shared_ptr<mdl::Session> s = rig.Call(sipp);
  std::vector<std::string> seen;
  std::vector<boost::shared_ptr<void>> kept;
  kept.push_back(s->SigNewSession.Connect([&](mdl::Session::OfferAnswerType, const resip::SipMessage&) { seen.push_back("new"); }));
  kept.push_back(s->SigProvisional.Connect([&](const resip::SipMessage&) { seen.push_back("provisional"); }));
  // Records the status code with the event, so the list shows both that the failure came once and
  // which response caused it.
  kept.push_back(s->SigFailure.Connect([&](const resip::SipMessage& msg) {
    seen.push_back("failure " + std::to_string(msg.header(resip::h_StatusLine).responseCode()));
  }));
  kept.push_back(s->SigTerminated.Connect([&](Reason r, const resip::SipMessage*) {
    seen.push_back("terminated " + std::to_string(static_cast<int>(r)));
  }));
  s->Invite(AudioOffer(), mdl::AnswerModeNormal);
  ASSERT_TRUE(testsupport::RunLoopUntil([&] { return !sipp.Running(); }, 15s)) << sipp.Messages();
  EXPECT_TRUE(sipp.Passed()) << sipp.Messages() << sipp.Errors();
  // Every fork ends with the one response, in one go: all is told by the
  // time the call has ended.
  ASSERT_TRUE(testsupport::RunLoopUntil(
      [&] { return std::any_of(seen.begin(), seen.end(), [](const std::string& e) { return e.rfind("terminated", 0) == 0; }); },
      5s));
  // Two forks give two pairs of "new" and "provisional", then one failure and one end. The number
  // after "terminated" is computed from the enum, so a change in its values does not break the
  // test.
  EXPECT_EQ(seen, (std::vector<std::string>{"new", "provisional", "new", "provisional", "failure 486",
                                            "terminated " + std::to_string(static_cast<int>(InviteSessionHandler::Rejected))}));
}

// --- a CANCEL ends a ringing call whatever its Reason says ---

struct CancelReason {
  const char* name;
  // Name of the extra header in the CANCEL. The None row uses the filler, so that CANCEL has no
  // Reason at all.
  const char* header;
  const char* value;
  // What ReasonCause must return: the cause parameter, or -1 if there is no number to read.
  int cause;
};

class CancelReasonTest : public ::testing::TestWithParam<CancelReason> {};

TEST_P(CancelReasonTest, TheRingingCallEnds) {
  const CancelReason& row = GetParam();
  SessionRig rig;
  std::vector<boost::shared_ptr<void>> kept;
  std::vector<std::pair<Reason, int>> ends;
  rig.onIncoming = [&](mdl::Session& s) {
    // Rings and leaves it there, so the call is still unanswered when the CANCEL arrives.
    kept.push_back(s.SigOffer.Connect([&s](const resip::SipMessage&, const resip::SdpContents&) { s.Provisional(180); }));
    kept.push_back(s.SigTerminated.Connect([&](Reason r, const resip::SipMessage* msg) {
      // The cause is taken while the handler runs and stored as a number, so the test keeps no
      // pointer to the message.
      ends.emplace_back(r, mdl::Session::ReasonCause(msg));
    }));
  };
  // Built by hand because this scenario has one extra header line and so needs one pair of keys,
  // not the two that SippKeys makes.
  std::vector<std::string> args = {"-key", "h1", row.header, "-key", "v1", row.value, rig.Target()};
  sipfixture::SippPeer sipp("uac_cancel_reason.xml", args);
  // sipp may be done before the CANCEL's end has reached the session.
  ASSERT_TRUE(testsupport::RunLoopUntil([&] { return !sipp.Running() && !ends.empty(); }, 15s))
      << sipp.Messages() << sipp.Errors();
  EXPECT_TRUE(sipp.Passed()) << sipp.Messages() << sipp.Errors();
  // The reason is RemoteCancel in each row and just the cause varies: "Q.850;cause=16" gives 16,
  // while an absent header, a missing cause and the unreadable ";;;" give -1.
  EXPECT_EQ(ends, (std::vector<std::pair<Reason, int>>{{InviteSessionHandler::RemoteCancel, row.cause}}));
}

INSTANTIATE_TEST_SUITE_P(Reasons, CancelReasonTest,
                         ::testing::Values(CancelReason{"None", "X-Filler", "1", -1},
                                           // RFC 3326 does not require a cause.
                                           CancelReason{"WithoutCause", "Reason", "SIP;text=\"gave up\"", -1},
                                           CancelReason{"Q850", "Reason", "Q.850;cause=16", 16},
                                           CancelReason{"Unreadable", "Reason", ";;;", -1}),
                         [](const auto& info) { return std::string(info.param.name); });

// --- requests in a dialog whose session is gone ---

TEST(SessionTest, RequestsInACallWhoseSessionIsGoneAreAnswered481) {
  SessionRig rig;
  std::vector<boost::shared_ptr<void>> kept;
  rig.onIncoming = [&](mdl::Session& s) {
    kept.push_back(s.SigOffer.Connect([&s](const resip::SipMessage&, const resip::SdpContents&) {
      s.ProvideAnswer(AudioOffer());
      s.Accept();
    }));
    kept.push_back(s.SigIncomingConnected.Connect([&s](const resip::SipMessage&) {
      // The session lives on, but the call's dialog set no longer leads to it.
      auto* set = dynamic_cast<mdl::InviteAppDialogSet*>(s.GetInviteSession()->getAppDialogSet().get());
      // Inside a lambda this returns from the handler alone. That is enough to keep the next line
      // from using a null pointer.
      ASSERT_NE(set, nullptr);
      // The dialog set takes a weak pointer, and an empty one makes it look as if the session had
      // been destroyed, although the rig still owns it.
      set->SetSession(boost::weak_ptr<mdl::Session>());
    }));
  };
  sipfixture::SippPeer sipp("uac_call_orphaned.xml", {rig.Target()});
  ASSERT_TRUE(testsupport::RunLoopUntil([&] { return !sipp.Running(); }, 15s)) << sipp.Messages();
  EXPECT_TRUE(sipp.Passed()) << sipp.Messages() << sipp.Errors();
}

// --- REFER ---

TEST(SessionTest, AReferWithoutReferredByPlacesTheCallItAsksFor) {
  SessionRig rig;
  sipfixture::SippPeer carol("uas_referred_anonymous.xml");
  std::vector<boost::shared_ptr<void>> kept;
  boost::shared_ptr<mdl::Session> transfer;
  // Starts as true so that the test also fails if the referred INVITE never passes through
  // SigReadyToSend.
  bool referredByKept = true;  // whether the referred INVITE has one
  rig.onIncoming = [&](mdl::Session& s) {
    kept.push_back(s.SigOffer.Connect([&s](const resip::SipMessage&, const resip::SdpContents&) {
      s.ProvideAnswer(AudioOffer());
      s.Accept();
    }));
    kept.push_back(s.SigRefer.Connect([&](resip::ServerSubscriptionHandle sub, const resip::SipMessage& refer) {
      sub->send(sub->accept(202));
      // The new call goes to the address in Refer-To, which the scenario fills with carol's
      // address through the transfer_target key.
      transfer = rig.factory.CreateOutgoingSession(rig.profile, refer.header(resip::h_ReferTo));
      // Connected before InviteFromRefer, so the first INVITE is already seen here. Other messages
      // of the call are skipped by the method check.
      kept.push_back(transfer->SigReadyToSend.Connect([&](resip::SipMessage& msg) {
        if (msg.isRequest() && msg.method() == resip::INVITE) referredByKept = msg.exists(resip::h_ReferredBy);
      }));
      transfer->InviteFromRefer(refer, AudioOffer(), sub);
    }));
  };
  sipfixture::SippPeer sipp("uac_refer_anonymous.xml", {"-key", "transfer_target", carol.Address(), rig.Target()});
  ASSERT_TRUE(testsupport::RunLoopUntil([&] { return transfer != nullptr; }, 15s)) << sipp.Messages();
  // The referring peer finishes first, while the transferred call is still up. Then End releases
  // carol, who is waiting for her call to finish.
  ASSERT_TRUE(testsupport::RunLoopUntil([&] { return !sipp.Running(); }, 15s)) << sipp.Messages();
  EXPECT_TRUE(sipp.Passed()) << sipp.Messages() << sipp.Errors();
  transfer->End();
  EXPECT_TRUE(testsupport::RunLoopUntil([&] { return !carol.Running(); }, 10s)) << carol.Messages();
  EXPECT_TRUE(carol.Passed()) << carol.Messages() << carol.Errors();
  EXPECT_EQ(transfer->GetRemoteParty().uri().user(), "carol");
  EXPECT_FALSE(referredByKept);
}

TEST(SessionTest, OurReferIsFollowedInItsNotifys) {
  SessionRig rig;
  sipfixture::SippPeer sipp("uas_refer.xml");
  boost::shared_ptr<mdl::Session> s = rig.Call(sipp);
  // Created but not invited, so it has no dialog that a Replaces could name.
  boost::shared_ptr<mdl::Session> unanswered = rig.Call(sipp);
  std::vector<std::string> seen;
  std::vector<boost::shared_ptr<void>> kept;
  kept.push_back(s->SigOutgoingConnected.Connect([&](const resip::SipMessage&) {
    // An attended transfer needs the other call up.
    EXPECT_THROW(s->ReferWithReplaces(unanswered), std::runtime_error);
    // Sent from the connected handler, as a REFER here travels inside the dialog of the call that
    // has just come up.
    s->Refer(resip::NameAddr(resip::Data("<sip:carol@127.0.0.1>")));
  }));
  kept.push_back(s->SigReadyToSend.Connect([&](resip::SipMessage& msg) {
    // The signal also passes the call's INVITE and BYE, which would otherwise add entries to the
    // expected list.
    if (!msg.isRequest() || msg.method() != resip::REFER) return;
    seen.push_back("refer from " + msg.header(resip::h_From).displayName().str() +
                   (msg.exists(resip::h_ReferredBy) ? " referred by " + msg.header(resip::h_ReferredBy).uri().user().str()
                                                    : ""));
  }));
  kept.push_back(s->SigReferAccepted.Connect([&](const resip::SipMessage&) { seen.push_back("accepted"); }));
  kept.push_back(s->SigReferSubscriptionNew.Connect(
      [&](resip::ClientSubscriptionHandle, const resip::SipMessage&) { seen.push_back("subscription"); }));
  kept.push_back(s->SigReferNotify.Connect([&](resip::ClientSubscriptionHandle, const resip::SipMessage& notify, bool) {
    const auto* frag = dynamic_cast<const resip::SipFrag*>(notify.getContents());
    // A body that is not a SIP fragment is recorded as 0, so it shows up as a mismatch in the list
    // and not as a crash.
    seen.push_back("notify " + std::to_string(frag ? frag->message().header(resip::h_StatusLine).responseCode() : 0));
  }));
  kept.push_back(s->SigReferSubscriptionTerminated.Connect(
      [&](resip::ClientSubscriptionHandle, const resip::SipMessage* msg) {
        // The message may be null when a subscription ends without a NOTIFY, so it is checked
        // before its contents are read. That case would be recorded as "ended 0".
        const auto* frag = msg ? dynamic_cast<const resip::SipFrag*>(msg->getContents()) : nullptr;
        seen.push_back("ended " + std::to_string(frag ? frag->message().header(resip::h_StatusLine).responseCode() : 0));
        // Hanging up waits for the end of the subscription. Ending the call on acceptance would
        // cut off the NOTIFYs this test is about.
        s->End();
      }));
  s->Invite(AudioOffer(), mdl::AnswerModeNormal);
  ASSERT_TRUE(testsupport::RunLoopUntil([&] { return !sipp.Running(); }, 15s)) << sipp.Messages();
  EXPECT_TRUE(sipp.Passed()) << sipp.Messages() << sipp.Errors();
  // The REFER names us as the account does, in its From and its Referred-By.
  EXPECT_EQ(seen, (std::vector<std::string>{"refer from Alice A referred by alice", "accepted", "subscription",
                                            "notify 100", "ended 200"}));
}

// --- tables of the wire texts ---

TEST(SessionTest, DtmfRelayBodies) {
  const std::vector<std::pair<int, std::string>> rows = {
      {0, "Signal= 0\r\nDuration= 100\r\n"},  {5, "Signal= 5\r\nDuration= 100\r\n"},
      {10, "Signal= *\r\nDuration= 100\r\n"}, {11, "Signal= #\r\nDuration= 100\r\n"},
      {12, "Signal= A\r\nDuration= 100\r\n"}, {15, "Signal= D\r\nDuration= 100\r\n"},
      {-1, ""},                               {16, ""},
  };
  for (const auto& [tone, body] : rows) EXPECT_EQ(mdl::Session::DtmfRelayBody(tone), body) << tone;
  // "Signal= 5" with its CRLF is 11 bytes and "Duration= 100" with its CRLF is 15, 26 together.
  // The fixed size guards the space after each equals sign and both line ends.
  EXPECT_EQ(mdl::Session::DtmfRelayBody(5).size(), 26u);
}

TEST(SessionTest, AllowEventsGoOnInvitesAndTheirAnswersButTrying) {
  const auto message = [](const char* text) { return resip::SipMessage::parse(resip::Data(text)); };
  // Headers shared by the sample messages. The text ends in CRLF so that a row can add its CSeq
  // and the blank line that closes the header section.
  const char* head = "Via: SIP/2.0/TCP h;branch=z9hG4bK1\r\nFrom: <sip:a@h>;tag=1\r\nTo: <sip:b@h>\r\nCall-ID: c\r\n";
  // A response has no method of its own, so its CSeq decides: 180 and 486 to an INVITE need the
  // header, a 200 to an INFO does not. The 100 is left out although its CSeq says INVITE.
  const std::vector<std::pair<std::string, bool>> rows = {
      {std::string("INVITE sip:b@h SIP/2.0\r\n") + head + "CSeq: 1 INVITE\r\n\r\n", true},
      {std::string("SIP/2.0 100 Trying\r\n") + head + "CSeq: 1 INVITE\r\n\r\n", false},
      {std::string("SIP/2.0 180 Ringing\r\n") + head + "CSeq: 1 INVITE\r\n\r\n", true},
      {std::string("SIP/2.0 486 Busy Here\r\n") + head + "CSeq: 1 INVITE\r\n\r\n", true},
      {std::string("BYE sip:b@h SIP/2.0\r\n") + head + "CSeq: 2 BYE\r\n\r\n", false},
      {std::string("SIP/2.0 200 OK\r\n") + head + "CSeq: 2 INFO\r\n\r\n", false},
  };
  for (const auto& [text, needs] : rows) EXPECT_EQ(mdl::Session::NeedsAllowEvents(message(text.c_str())), needs) << text;
  std::string list;
  // Puts the separator before each entry except the first, so the joined list has no trailing
  // comma and can be compared as one string.
  for (const resip::Token& t : mdl::Session::GetSupportedEventPackages()) list += (list.empty() ? "" : ", ") + t.value().str();
  EXPECT_EQ(list, kAllowEvents);
}

}  // namespace
