// Calls from and to sipp, each driving a call channel through the session
// layer: set-up, answer and the end of the call from either side, up to the
// channel's removal.

#include <chrono>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "call_rig.h"
#include "engine/call/local_call_channel.h"
#include "session_rig.h"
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
  ASSERT_TRUE(testsupport::RunLoopUntil([&] { return channel && channel->IsRinging(); }, 15s)) << sipp.Messages();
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

class OutgoingCallTest : public ::testing::TestWithParam<OutgoingCall> {};

TEST_P(OutgoingCallTest, RunsFromTheInviteToTheRemoval) {
  const OutgoingCall& row = GetParam();
  CallRig calls;
  sipfixture::SessionRig sip;
  sipfixture::SippPeer sipp(row.scenario);
  calls.media.session = sip.Call(sipp);
  const auto channel = calls.Outgoing();
  calls.manager.AddChannel(channel);
  ChannelLog log(channel);
  channel->InitOutgoing();
  bool rang = false;
  const auto ringing = calls.media.session->SigProvisional.Connect([&](const resip::SipMessage&) { rang = true; });
  ASSERT_TRUE(testsupport::RunLoopUntil([&] { return row.answered ? channel->IsTalking() : rang; }, 15s))
      << sipp.Messages();
  channel->Hangup();
  calls.timers.Advance(0);
  ASSERT_TRUE(testsupport::RunLoopUntil([&] { return !sipp.Running() && log.Ended(); }, 15s)) << sipp.Messages();
  EXPECT_TRUE(sipp.Passed()) << sipp.Messages() << sipp.Errors();
  calls.timers.Advance(500);
  EXPECT_EQ(log.Take(), row.states);
  EXPECT_TRUE(calls.manager.GetChannels().empty());
}

INSTANTIATE_TEST_SUITE_P(
    ToSipp, OutgoingCallTest,
    ::testing::Values(OutgoingCall{"AnsweredAndHungUpByUs", "uas_answer.xml", true,
                                   {"state 0", "state 5", "state 10", "state 16", "terminated 3 0",
                                    "stopped Unknown hold 2"}},
                      OutgoingCall{"GivenUpWhileItRings", "uas_ringing.xml", false,
                                   {"state 0", "state 1", "state 10", "state 16", "terminated 5 487",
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
  mdl::CallFailureInfo info;
  ASSERT_TRUE(channel->GetFailureInfo(info));
  EXPECT_EQ(info.statusCode, 486);
  EXPECT_EQ(info.reasonPhrase, L"Busy Here");
  EXPECT_EQ(info.warningCode, L"399");
  EXPECT_EQ(info.warningHost, L"pbx.test");
  EXPECT_EQ(info.warningText, L"On another call");
  calls.timers.Advance(5000);
  EXPECT_FALSE(channel->IsTerminated());
  calls.timers.Advance(1);
  EXPECT_EQ(log.Take(), (std::vector<std::string>{"state 0", "state 1", "state 4", "state 16", "terminated 7 486",
                                                  "stopped Unknown hold 2"}));
  EXPECT_TRUE(calls.manager.GetChannels().empty());
}

}  // namespace
