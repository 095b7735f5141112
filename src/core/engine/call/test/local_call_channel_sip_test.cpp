// Calls from and to sipp, each driving a call channel through the session
// layer: set-up, answer and the end of the call from either side, up to the
// channel's removal.

#include <chrono>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "call_rig.h"
#include "engine/call/local_call_channel.h"
#include "resip/dum/invite_session.h"
#include "session_rig.h"
#include "sipp_peer.h"
#include "support/glib_loop.h"

namespace {

using namespace std::chrono_literals;
using calltest::CallRig;
using calltest::ChannelLog;
using Channel = mdl::ILocalCallChannel;
using Reason = resip::InviteSessionHandler::TerminatedReason;

struct IncomingCall {
  const char* name;
  const char* scenario;
  std::vector<std::string> keys;
  bool answer;
  Reason reason;
  int detail;
  std::vector<std::string> states;
  // What the call showed once it had ended.
  std::wstring endText = L"Disconnected";
};

std::ostream& operator<<(std::ostream& out, const IncomingCall& c) { return out << c.name; }

class IncomingCallTest : public ::testing::TestWithParam<IncomingCall> {};

TEST_P(IncomingCallTest, RunsFromTheOfferToTheRemoval) {
  const IncomingCall& row = GetParam();
  CallRig calls;
  sipfixture::SessionRig sip;
  Channel::Ptr channel;
  std::unique_ptr<ChannelLog> log;
  std::wstring endText;
  Channel::ChannelSignal::Connection ended;
  sip.onIncoming = [&](mdl::Session&) {
    calls.media.session = sip.incoming.back();
    channel = calls.Incoming();
    calls.manager.AddChannel(channel);
    log = std::make_unique<ChannelLog>(channel);
    ended = channel->ConnectOnStateChanged([&](Channel::Ptr c) {
      if (c->GetState() == Channel::StateTerminated && endText.empty()) endText = c->GetStateText();
    });
  };
  std::vector<std::string> args = row.keys;
  args.push_back(sip.Target());
  sipfixture::SippPeer sipp(row.scenario, args);
  // A caller that cancels at the 180 may end the call within the loop's
  // one turn that made it ring: the rows' states say it rang.
  ASSERT_TRUE(testsupport::RunLoopUntil([&] { return channel && (channel->IsRinging() || log->Ended()); }, 15s))
      << sipp.Messages();
  if (row.answer) channel->AnswerClick();
  ASSERT_TRUE(testsupport::RunLoopUntil([&] { return !sipp.Running() && log->Ended(); }, 15s)) << sipp.Messages();
  EXPECT_TRUE(sipp.Passed()) << sipp.Messages() << sipp.Errors();
  calls.timers.Advance(2000);
  EXPECT_EQ(log->Take(), row.states);
  EXPECT_EQ(channel->GetTerminatedReason(), row.reason);
  EXPECT_EQ(channel->GetTerminatedDetail(), row.detail);
  EXPECT_EQ(endText, row.endText);
  EXPECT_TRUE(calls.manager.GetChannels().empty());
}

const std::vector<std::string> kTalkedAndHungUp{"state 3", "state 5", "state 11", "state 16", "terminated 4 0",
                                                "stopped Unknown hold 2"};

INSTANTIATE_TEST_SUITE_P(
    FromSipp, IncomingCallTest,
    ::testing::Values(
        IncomingCall{"AnsweredAndHungUpByTheCaller", "uac_call.xml", {}, true, Reason::RemoteBye, 0,
                     {"state 3", "state 5", "state 11", "state 16", "terminated 4 0", "stopped Unknown hold 2"}},
        IncomingCall{"CancelledWithACause",
                     "uac_cancel_reason.xml",
                     {"-key", "h1", "Reason", "-key", "v1", "Q.850;cause=16"},
                     false,
                     Reason::RemoteCancel,
                     16,
                     {"state 3", "state 11", "state 16", "terminated 6 0", "stopped Unknown hold 2"}},
        // RFC 3326 does not require a cause: the end still reaches the call.
        IncomingCall{"CancelledWithoutACause",
                     "uac_cancel_reason.xml",
                     {"-key", "h1", "Reason", "-key", "v1", "SIP;text=\"gave up\""},
                     false,
                     Reason::RemoteCancel,
                     0,
                     {"state 3", "state 11", "state 16", "terminated 6 0", "stopped Unknown hold 2"}},
        IncomingCall{"CancelledWithAnUnreadableReason",
                     "uac_cancel_reason.xml",
                     {"-key", "h1", "Reason", "-key", "v1", ";;;"},
                     false,
                     Reason::RemoteCancel,
                     0,
                     {"state 3", "state 11", "state 16", "terminated 6 0", "stopped Unknown hold 2"}},
        IncomingCall{"HungUpBusy", "uac_bye_reason.xml", {"-key", "h1", "Reason", "-key", "v1", "Q.850;cause=17"},
                     true, Reason::RemoteBye, 0, kTalkedAndHungUp, L"Busy"},
        IncomingCall{"HungUpUnavailable", "uac_bye_reason.xml", {"-key", "h1", "Reason", "-key", "v1", "Q.850;cause=18"},
                     true, Reason::RemoteBye, 0, kTalkedAndHungUp, L"User unavailable"},
        IncomingCall{"HungUpDeclined", "uac_bye_reason.xml", {"-key", "h1", "Reason", "-key", "v1", "Q.850;cause=21"},
                     true, Reason::RemoteBye, 0, kTalkedAndHungUp, L"Declined"},
        IncomingCall{"HungUpNormally", "uac_bye_reason.xml", {"-key", "h1", "Reason", "-key", "v1", "Q.850;cause=16"},
                     true, Reason::RemoteBye, 0, kTalkedAndHungUp, L"Disconnected"},
        IncomingCall{"HungUpForAnotherCause", "uac_bye_reason.xml",
                     {"-key", "h1", "Reason", "-key", "v1", "Q.850;cause=34"}, true, Reason::RemoteBye, 0,
                     kTalkedAndHungUp, L"Q.850 Cause=34"}),
    [](const auto& info) { return std::string(info.param.name); });

struct OutgoingCall {
  const char* name;
  const char* scenario;
  // Whether the far end answers before we hang up.
  bool answered;
  std::vector<std::string> states;
};

std::ostream& operator<<(std::ostream& out, const OutgoingCall& c) { return out << c.name; }

// Our call to sipp running `scenario`, placed through the session layer.
struct CallToSipp {
  explicit CallToSipp(const char* scenario) : sipp(scenario) {
    calls.media.session = sip.Call(sipp);
    channel = calls.Outgoing();
    calls.manager.AddChannel(channel);
    log = std::make_unique<ChannelLog>(channel);
    ringing = calls.media.session->SigProvisional.Connect([this](const resip::SipMessage&) { rang = true; });
    channel->InitOutgoing();
  }
  // Until the far end has answered, or rung when `answered` is false.
  bool Reached(bool answered) {
    return testsupport::RunLoopUntil([&] { return answered ? channel->IsTalking() : rang; }, 15s);
  }

  CallRig calls;
  sipfixture::SessionRig sip;
  sipfixture::SippPeer sipp;
  Channel::Ptr channel;
  std::unique_ptr<ChannelLog> log;
  bool rang = false;
  boost::shared_ptr<boost::signals2::scoped_connection> ringing;
};

class OutgoingCallTest : public ::testing::TestWithParam<OutgoingCall> {};

TEST_P(OutgoingCallTest, RunsFromTheInviteToTheRemoval) {
  const OutgoingCall& row = GetParam();
  CallToSipp call(row.scenario);
  auto& [calls, sip, sipp, channel, log, rang, ringing] = call;
  ASSERT_TRUE(call.Reached(row.answered)) << sipp.Messages();
  // The peer may be done before the session has heard the answer that ends
  // it (the stack acknowledges a 487 itself): the removal comes once it has.
  bool sessionEnded = false;
  const auto ended = calls.media.session->SigTerminated.Connect(
      [&](mdl::Session::TerminatedReason, const resip::SipMessage*) { sessionEnded = true; });
  channel->Hangup();
  calls.timers.Advance(0);
  ASSERT_TRUE(testsupport::RunLoopUntil([&] { return !sipp.Running() && log->Ended() && sessionEnded; }, 15s))
      << sipp.Messages();
  EXPECT_TRUE(sipp.Passed()) << sipp.Messages() << sipp.Errors();
  calls.timers.Advance(500);
  EXPECT_EQ(log->Take(), row.states);
  EXPECT_TRUE(calls.manager.GetChannels().empty());
}

INSTANTIATE_TEST_SUITE_P(
    ToSipp, OutgoingCallTest,
    ::testing::Values(OutgoingCall{"AnsweredAndHungUpByUs", "uas_answer.xml", true,
                                   {"state 0", "state 5", "state 10", "state 16", "terminated 3 0",
                                    "stopped Unknown hold 2"}},
                      // Rings (a 180 without a dialog reaches no call), then answers.
                      OutgoingCall{"RingsThenAnsweredAndHungUpByUs", "uas_trying.xml", true,
                                   {"state 0", "state 1", "state 5", "state 10", "state 16", "terminated 3 0",
                                    "stopped Unknown hold 2"}},
                      OutgoingCall{"GivenUpWhileItRings", "uas_ringing.xml", false,
                                   {"state 0", "state 1", "state 10", "state 16", "terminated 5 487",
                                    "stopped Unknown hold 2"}}),
    [](const auto& info) { return std::string(info.param.name); });

// Our hang-up, at a peer that answers our BYE or CANCEL only seconds later:
// the call is removed before the answer comes, and still reports the end
// as ours (it reported an error, which a busy machine's slow peer showed).
struct SlowPeerEnd {
  const char* name;
  const char* scenario;
  bool answered;
  // What we sent that the peer keeps its answer to.
  const char* request;
  std::vector<std::string> states;
};

std::ostream& operator<<(std::ostream& out, const SlowPeerEnd& c) { return out << c.name; }

class SlowPeerEndTest : public ::testing::TestWithParam<SlowPeerEnd> {};

TEST_P(SlowPeerEndTest, IsReportedAsOurOwnEnd) {
  const SlowPeerEnd& row = GetParam();
  CallToSipp call(row.scenario);
  auto& [calls, sip, sipp, channel, log, rang, ringing] = call;
  ASSERT_TRUE(call.Reached(row.answered)) << sipp.Messages();
  channel->Hangup();
  calls.timers.Advance(0);
  ASSERT_TRUE(testsupport::RunLoopUntil(
      [&] { return sipp.Messages().find("\n" + std::string(row.request) + " sip:") != std::string::npos; }, 15s))
      << sipp.Messages();
  // The removal, while the peer still keeps its answer.
  calls.timers.Advance(500);
  EXPECT_EQ(log->Take(), row.states);
  EXPECT_TRUE(calls.manager.GetChannels().empty());
  ASSERT_TRUE(testsupport::RunLoopUntil([&] { return !sipp.Running(); }, 15s)) << sipp.Messages();
  EXPECT_TRUE(sipp.Passed()) << sipp.Messages() << sipp.Errors();
}

INSTANTIATE_TEST_SUITE_P(
    ToSipp, SlowPeerEndTest,
    ::testing::Values(SlowPeerEnd{"ByeAnsweredLate", "uas_answer_bye_late.xml", true, "BYE",
                                  {"state 0", "state 5", "state 10", "state 16", "terminated 3 0",
                                   "stopped Unknown hold 2"}},
                      SlowPeerEnd{"CancelAnsweredLate", "uas_ringing_cancel_late.xml", false, "CANCEL",
                                  {"state 0", "state 1", "state 10", "state 16", "terminated 5 0",
                                   "stopped Unknown hold 2"}}),
    [](const auto& info) { return std::string(info.param.name); });

// A refusal with a Warning: the call fails, shows why, and hangs itself up
// five seconds later.
TEST(RefusedCallTest, ABusyFarEndFailsTheCallWithItsWarning) {
  CallRig calls;
  sipfixture::SessionRig sip;
  sipfixture::SippPeer sipp("uas_busy.xml");
  calls.media.session = sip.Call(sipp);
  const auto channel = calls.Outgoing();
  calls.manager.AddChannel(channel);
  ChannelLog log(channel);
  channel->InitOutgoing();
  ASSERT_TRUE(testsupport::RunLoopUntil([&] { return !sipp.Running() && channel->GetState() == Channel::StateFailed; },
                                        15s))
      << sipp.Messages();
  EXPECT_TRUE(sipp.Passed()) << sipp.Messages() << sipp.Errors();
  EXPECT_EQ(channel->GetStateText(), L"Failed");
  // The peer's reason reaches the call through the stack.
  mdl::CallFailureInfo info;
  ASSERT_TRUE(channel->GetFailureInfo(info));
  EXPECT_EQ(info.statusCode, 486);
  EXPECT_EQ(info.warningText, L"On another call");
  calls.timers.Advance(5000);
  EXPECT_FALSE(channel->IsTerminated());
  calls.timers.Advance(1);
  EXPECT_EQ(log.Take(), (std::vector<std::string>{"state 0", "state 1", "state 4", "state 16", "terminated 7 486",
                                                  "stopped Unknown hold 2"}));
  EXPECT_TRUE(calls.manager.GetChannels().empty());
}

// A second caller takes over a connected call with Replaces (an attended
// transfer to us): the call goes on with it, answered without ringing, and
// the first caller's dialog ends.
TEST(ReplacedCallTest, TheReplacingCallerTakesTheCallOver) {
  CallRig calls;
  sipfixture::SessionRig sip;
  Channel::Ptr channel;
  std::unique_ptr<ChannelLog> log;
  sip.onIncoming = [&](mdl::Session&) {
    calls.media.session = sip.incoming.back();
    channel = calls.Incoming();
    calls.manager.AddChannel(channel);
    log = std::make_unique<ChannelLog>(channel);
  };
  sipfixture::SippPeer first("uac_call_until_bye.xml", {sip.Target()});
  ASSERT_TRUE(testsupport::RunLoopUntil([&] { return channel && channel->IsRinging(); }, 15s)) << first.Messages();
  channel->AnswerClick();
  ASSERT_TRUE(testsupport::RunLoopUntil(
      [&] { return channel->IsTalking() && first.Messages().find("\nSIP/2.0 200") != std::string::npos; }, 15s))
      << first.Messages();
  // Seen from us, who receive the Replaces: to-tag is ours, from-tag the
  // first caller's.
  const std::string trace = first.Messages();
  const std::string ourTag = sipfixture::TagIn(trace, "SIP/2.0 180", "To:");
  const std::string peerTag = sipfixture::TagIn(trace, "INVITE sip:", "From:");
  ASSERT_FALSE(ourTag.empty()) << trace;
  const std::string callId(channel->GetSession()->GetInviteSession()->getId().getCallId().c_str());
  sipfixture::SippPeer second("uac_replacing_call.xml",
                              {"-key", "h1", "Replaces", "-key", "v1",
                               callId + ";to-tag=" + ourTag + ";from-tag=" + peerTag, sip.Target()});
  // The clock moves while we wait: the old dialog's end and the answer run
  // from 0 ms timers.
  ASSERT_TRUE(testsupport::RunLoopUntil(
      [&] {
        calls.timers.Advance(0);
        return !first.Running() && channel->IsTalking() && second.Messages().find("\nSIP/2.0 200") != std::string::npos;
      },
      15s))
      << first.Messages() << second.Messages();
  EXPECT_TRUE(first.Passed()) << first.Messages() << first.Errors();
  EXPECT_EQ(sip.incoming.size(), 1u);
  // Rung once, for the first caller; the replacement passes through
  // ringing silently (each way out of ringing stops the ring).
  EXPECT_EQ(calls.alerts->Take(), (std::vector<std::string>{"ring", "stop", "stop"}));
  channel->Hangup();
  calls.timers.Advance(0);
  ASSERT_TRUE(testsupport::RunLoopUntil([&] { return !second.Running(); }, 15s)) << second.Messages();
  EXPECT_TRUE(second.Passed()) << second.Messages() << second.Errors();
  calls.timers.Advance(500);
  EXPECT_EQ(log->Take(), (std::vector<std::string>{"state 3", "state 5", "state 5", "state 10", "state 16",
                                                   "terminated 3 0", "stopped Unknown hold 2"}));
}

}  // namespace
