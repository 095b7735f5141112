#include "engine/call/local_call_channel.h"

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "brisolutils/text_conversions.h"
#include "call_rig.h"
#include "resip/sip_message.h"
#include "support/scoped_tz.h"

namespace {

using calltest::CallRig;
using calltest::ChannelLog;
using Channel = mdl::ILocalCallChannel;
constexpr auto kDone = mdl::ICallControl::OperationDone;
constexpr auto kPending = mdl::ICallControl::OperationPending;
constexpr auto kRefused = mdl::ICallControl::OperationNotPossible;

mdl::LocalCallChannel& Impl(const Channel::Ptr& c) { return calltest::ChannelOf(*c); }

resip::SipMessage Message(std::string text) {
  if (text.size() < 4 || text.compare(text.size() - 4, 4, "\r\n\r\n") != 0) text += "\r\n";
  return resip::SipMessage::parseFragment(resip::Data(text));
}

const char kCancel[] =
    "CANCEL sip:alice@127.0.0.1 SIP/2.0\r\nVia: SIP/2.0/TCP 127.0.0.1:5070;branch=z9hG4bK-1\r\n"
    "From: <sip:bob@127.0.0.1>;tag=1\r\nTo: <sip:alice@127.0.0.1>\r\nCall-ID: c1\r\nCSeq: 1 CANCEL\r\n";

// --- creation ---

TEST(CallChannelCreation, IdsCountOnAcrossKindsAndFailures) {
  // Other tests of the run may have made calls before: the numbers count on
  // from wherever the first call here got.
  CallRig rig;
  const int first = std::stoi(rig.Incoming()->GetId());
  EXPECT_EQ(rig.Outgoing()->GetId(), std::to_wstring(first + 1));
  rig.media.throwFrom = "make";
  EXPECT_THROW(rig.Incoming(), std::runtime_error);
  EXPECT_EQ(mdl::LocalCallChannel::LiveChannelCount(), 0);
  rig.media.throwFrom.clear();
  // A fresh account (signing in again) does not start the numbering anew.
  CallRig again;
  EXPECT_EQ(again.Outgoing()->GetId(), std::to_wstring(first + 3));
}

TEST(CallChannelCreation, ANewChannelIsIdleInItsInitialStateAndCountsItself) {
  CallRig rig;
  const auto first = rig.Outgoing();
  {
    const auto second = rig.Incoming();
    EXPECT_EQ(mdl::LocalCallChannel::LiveChannelCount(), 2);
  }
  EXPECT_EQ(mdl::LocalCallChannel::LiveChannelCount(), 1);
  EXPECT_EQ(first->GetState(), Channel::StateIdle);
  EXPECT_TRUE(first->IsInitial());
  EXPECT_EQ(first->GetStateText(), L"");
  EXPECT_FALSE(first->IsIncoming());
  EXPECT_THROW(first->ForceStop(), mdl::ForceException);
}

TEST(CallChannelCreation, AnExtraAddressReachesTheIncomingCall) {
  CallRig rig;
  const resip::NameAddr extra(resip::Data("<sip:desk@127.0.0.1>"));
  const auto with = mdl::CreateIncomingChannel(rig.Context(), CallRig::Caller(), rig.Maker(), extra, L"", -1);
  resip::NameAddr out;
  ASSERT_TRUE(with->GetExtraAddress(out));
  EXPECT_EQ(out.uri().user(), resip::Data("desk"));
  EXPECT_FALSE(rig.Incoming()->GetExtraAddress(out));
}

// --- the machine as the channel's queries show it ---

struct Reach {
  const char* name;
  bool incoming;
  std::function<void(CallRig&, Channel&)> steps;
  std::wstring text;
  bool canAnswer, canHangup, talking, ringing, alerting;
  mdl::ICallControl::OperationResult hold;
  Channel::State state;
};

std::ostream& operator<<(std::ostream& out, const Reach& r) { return out << r.name; }

void Offer(CallRig&, Channel& c) { Impl(c.shared_from_this()).OnRemoteOffer(calltest::AudioSdp()); }
void Connect(CallRig&, Channel& c) {
  c.InitOutgoing();
  Impl(c.shared_from_this()).OnConnectedUac(Message("SIP/2.0 200 OK\r\nCSeq: 1 INVITE\r\n"));
}

class CallMachineReach : public ::testing::TestWithParam<Reach> {};

TEST_P(CallMachineReach, TheChannelAnswersAsItsState) {
  const Reach& r = GetParam();
  CallRig rig;
  const auto channel = r.incoming ? rig.Incoming() : rig.Outgoing();
  r.steps(rig, *channel);
  EXPECT_EQ(channel->GetStateText(), r.text);
  EXPECT_EQ(channel->CanAnswer(), r.canAnswer);
  EXPECT_EQ(channel->CanHangup(), r.canHangup);
  EXPECT_EQ(channel->IsTalking(), r.talking);
  EXPECT_EQ(channel->IsRinging(), r.ringing);
  EXPECT_EQ(channel->IsAlerting(), r.alerting);
  EXPECT_EQ(channel->CanHold(), r.hold);
  EXPECT_EQ(channel->GetState(), r.state);
  EXPECT_TRUE(channel->IsStateActive());
}

// Wherever the call says it can be hung up, a hang-up ends it here, whatever
// the far end or the account's registration does meanwhile: the call
// leaves this client within the removal steps.
TEST_P(CallMachineReach, AHangUpWhereTheCallOffersItEndsTheCall) {
  const Reach& r = GetParam();
  CallRig rig;
  const auto channel = r.incoming ? rig.Incoming() : rig.Outgoing();
  r.steps(rig, *channel);
  ASSERT_TRUE(channel->CanHangup());
  channel->Hangup();
  rig.timers.Advance(10000);
  EXPECT_TRUE(channel->IsTerminated()) << "still " << brisol::WideToUtf8(channel->GetStateText());
}

INSTANTIATE_TEST_SUITE_P(
    States, CallMachineReach,
    ::testing::Values(
        Reach{"Initial", false, [](CallRig&, Channel&) {}, L"", false, true, false, false, false, kDone, Channel::StateIdle},
        Reach{"Calling", false, [](CallRig&, Channel& c) { c.InitOutgoing(); }, L"Calling", false, true, false, false,
              false, kRefused, Channel::StateConnecting},
        Reach{"Ringing", true, Offer, L"Ringing", true, true, false, true, true, kRefused, Channel::StateRinging},
        Reach{"RingingWithoutOffer", true, [](CallRig&, Channel& c) { Impl(c.shared_from_this()).OnOfferRequired(); },
              L"Ringing", true, true, false, true, true, kRefused, Channel::StateRinging},
        Reach{"WaitForSdpAnswer", true,
              [](CallRig& rig, Channel& c) {
                rig.media.answersOffer = false;
                Offer(rig, c);
                c.AnswerClick();
              },
              L"Ringing", false, true, false, false, true, kRefused, Channel::StateRinging},
        Reach{"Active", false, Connect, L"Connected", false, true, true, false, false, kPending, Channel::StateConnected},
        Reach{"ActiveHeldByTheFarEnd", false,
              [](CallRig& rig, Channel& c) {
                rig.media.remoteHold = true;
                Connect(rig, c);
              },
              L"Remote hold", false, true, false, false, false, kPending, Channel::StateRemoteHold},
        Reach{"Holding", false,
              [](CallRig& rig, Channel& c) {
                Connect(rig, c);
                c.HoldClick();
              },
              L"Holding", false, true, false, false, false, kPending, Channel::StateHolding},
        Reach{"Failed", false,
              [](CallRig&, Channel& c) {
                c.InitOutgoing();
                Impl(c.shared_from_this()).OnFinalFailure(Message("SIP/2.0 486 Busy Here\r\nCSeq: 1 INVITE\r\n"));
              },
              L"Failed", false, true, false, false, false, kDone, Channel::StateFailed},
        Reach{"Rejecting", true,
              [](CallRig& rig, Channel& c) {
                Offer(rig, c);
                c.HangupClick();
              },
              L"Declining call", false, true, false, false, false, kDone, Channel::StateDeclining},
        Reach{"DisconnectingIncoming", true,
              [](CallRig& rig, Channel& c) {
                Offer(rig, c);
                Impl(c.shared_from_this()).OnTerminated(resip::InviteSessionHandler::RemoteCancel, nullptr);
              },
              L"Disconnected", false, true, false, false, false, kDone, Channel::StateTerminated},
        Reach{"DisconnectingOutgoing", false,
              [](CallRig&, Channel& c) {
                c.InitOutgoing();
                c.Hangup();
              },
              L"Disconnecting", false, true, false, false, false, kDone, Channel::StateTerminated}),
    [](const ::testing::TestParamInfo<Reach>& info) { return std::string(info.param.name); });

TEST(CallChannelActions, AGuardedActionIsPostedOnlyWhenTheStateTakesIt) {
  CallRig rig;
  const auto ringing = rig.Incoming();
  Offer(rig, *ringing);
  EXPECT_EQ(ringing->Hold(), kRefused);
  EXPECT_EQ(ringing->GetStateText(), L"Ringing");

  const auto talking = rig.Outgoing();
  Connect(rig, *talking);
  EXPECT_EQ(talking->Unhold(), kDone);
  EXPECT_EQ(talking->GetStateText(), L"Connected");
  EXPECT_EQ(talking->Hold(), kPending);
  EXPECT_EQ(talking->GetStateText(), L"Holding");
}

TEST(CallChannelActions, AnEventNoStateTakesChangesNothing) {
  CallRig rig;
  const auto channel = rig.Incoming();
  Offer(rig, *channel);
  ChannelLog log(channel);
  channel->HoldClick();
  channel->TransferCancelClick();
  Impl(channel).OnConnectedUas();
  EXPECT_EQ(channel->GetStateText(), L"Ringing");
  EXPECT_TRUE(log.Take().empty());
  // A hold asked of a call that has not started is done at once.
  EXPECT_EQ(rig.Outgoing()->Hold(), kDone);
}

TEST(CallChannelActions, ALastReferenceDroppedInAStateRunsItsExitFirst) {
  CallRig rig;
  auto channel = rig.Outgoing();
  channel->InitOutgoing();
  Impl(channel).OnFinalFailure(Message("SIP/2.0 503 Service Unavailable\r\nCSeq: 1 INVITE\r\n"));
  rig.alerts->Take();
  channel.reset();
  EXPECT_EQ(rig.alerts->Take(), std::vector<std::string>{"stop"});
  EXPECT_EQ(rig.timers.Pending(), 0u);
}

TEST(CallChannelActions, OnlyAnIncomingCallAsksToBeAnswered) {
  CallRig rig;
  int asked = 0;
  std::vector<Channel::ChannelSignal::Connection> keep;
  for (const auto& channel : {rig.Incoming(), rig.Outgoing()}) {
    keep.push_back(channel->ConnectOnAnswerRequested([&](Channel::Ptr c) { asked += c->IsIncoming() ? 1 : 100; }));
    channel->AnswerClickWithText(L"ignored");
    channel->HeadsetAcceptCall();
  }
  EXPECT_EQ(asked, 2);
}

TEST(CallChannelActions, TheRingingStateRingsAnswersAndSilences) {
  CallRig rig;
  const auto channel = rig.Incoming();
  Offer(rig, *channel);
  EXPECT_EQ(rig.Took(), (std::vector<std::string>{"SetRemoteOffer", "Provisional 180"}));
  EXPECT_EQ(rig.alerts->Take(), std::vector<std::string>{"ring"});
  channel->SilenceRingerClick();
  channel->UnsilenceRingerClick();
  EXPECT_EQ(rig.alerts->Take(), (std::vector<std::string>{"stop", "ring"}));
  channel->AnswerClick();
  EXPECT_EQ(rig.Took(), std::vector<std::string>{"Answer"});
  EXPECT_EQ(channel->GetState(), Channel::StateConnected);
}

TEST(CallChannelActions, AnOfferThatCannotBeServedIsRefusedAndTheCallEnds) {
  CallRig rig;
  rig.media.mediaPossible = false;
  const auto channel = rig.Incoming();
  Offer(rig, *channel);
  EXPECT_EQ(channel->GetStateText(), L"Disconnecting");
  rig.timers.Advance(0);
  EXPECT_EQ(rig.Took(), (std::vector<std::string>{"SetRemoteOffer", "Reject 488", "ReleaseMedia", "End"}));
}

// --- removal ---

TEST(CallChannelRemoval, TheFarEndsHangUpIsShownForTwoSecondsThenTheCallGoesOnce) {
  CallRig rig;
  auto channel = rig.Incoming();
  rig.manager.AddChannel(channel);
  std::vector<std::string> removed;
  const auto removal = rig.manager.ConnectOnChannelRemoved([&](Channel::Ptr c) { removed.push_back(c->GetState() == 16 ? "16" : "?"); });
  Offer(rig, *channel);
  channel->AnswerClick();
  ChannelLog log(channel);
  const auto bye = Message(
      "BYE sip:alice@127.0.0.1 SIP/2.0\r\nFrom: <sip:bob@127.0.0.1>;tag=1\r\nTo: <sip:alice@127.0.0.1>;tag=2\r\n"
      "Call-ID: c1\r\nCSeq: 2 BYE\r\n");
  Impl(channel).OnTerminated(resip::InviteSessionHandler::RemoteBye, &bye);
  EXPECT_EQ(log.Take(), (std::vector<std::string>{"state 11", "state 16"}));
  rig.timers.Advance(1999);
  EXPECT_TRUE(log.Take().empty());
  rig.timers.Advance(1);
  // Already 16: not set again; the machine has ended by the time of stopped.
  EXPECT_EQ(log.Take(), (std::vector<std::string>{"terminated 4 0", "stopped Unknown hold 2"}));
  EXPECT_EQ(removed, std::vector<std::string>{"16"});
  channel->Hangup();
  rig.timers.Advance(10000);
  EXPECT_TRUE(log.Take().empty());
  EXPECT_TRUE(rig.manager.GetChannels().empty());
}

TEST(CallChannelRemoval, AHangUpBeforeTheCallStartedRemovesItOnceAfterAMillisecond) {
  CallRig rig;
  const auto channel = rig.Outgoing();
  ChannelLog log(channel);
  channel->Hangup();
  channel->Stop();
  rig.timers.Advance(1);
  EXPECT_EQ(log.Take(), (std::vector<std::string>{"state 16", "terminated 0 0", "stopped Unknown hold 2"}));
  rig.timers.Advance(10000);
  EXPECT_TRUE(log.Take().empty());
}

TEST(CallChannelRemoval, AfterRemovalEveryQueryAnswersAsForNoState) {
  CallRig rig;
  const auto channel = rig.Incoming();
  Offer(rig, *channel);
  channel->Hangup();
  rig.timers.Advance(1000);
  ASSERT_TRUE(channel->IsTerminated());
  EXPECT_EQ(channel->GetStateText(), L"Unknown");
  EXPECT_FALSE(channel->IsStateActive());
  EXPECT_FALSE(channel->IsInitial());
  EXPECT_FALSE(channel->CanAnswer());
  EXPECT_FALSE(channel->CanHangup());
  EXPECT_FALSE(channel->IsAlerting());
  EXPECT_FALSE(channel->IsHeld());
  EXPECT_EQ(channel->Hold(), kRefused);
  EXPECT_EQ(channel->Unhold(), kRefused);
  EXPECT_EQ(channel->CanHold(), kRefused);
  EXPECT_EQ(rig.Took(), (std::vector<std::string>{"SetRemoteOffer", "Provisional 180", "Reject 603"}));
}

TEST(CallChannelRemoval, AListenerThatThrowsStopsNeitherTheEndNorTheStoppedReport) {
  CallRig rig;
  const auto channel = rig.Outgoing();
  const auto thrower = channel->ConnectOnTerminated([](mdl::ICallControl&, int, int) { throw std::runtime_error("x"); });
  ChannelLog log(channel);
  channel->Hangup();
  rig.timers.Advance(1);
  EXPECT_EQ(log.Take(), (std::vector<std::string>{"state 16", "stopped Unknown hold 2"}));
}

TEST(CallChannelRemoval, TheCodeOfTheEndingResponseGoesWithTerminated) {
  CallRig rig;
  const auto channel = rig.Incoming();
  Offer(rig, *channel);
  ChannelLog log(channel);
  const auto response = Message("SIP/2.0 408 Request Timeout\r\nCSeq: 1 INVITE\r\n");
  Impl(channel).OnTerminated(resip::InviteSessionHandler::Timeout, &response);
  rig.timers.Advance(2000);
  EXPECT_EQ(log.Take(), (std::vector<std::string>{"state 11", "state 16", "terminated 1 408", "stopped Unknown hold 2"}));
}

// --- a machine that fails ---

struct Failure {
  const char* name;
  bool incoming;
  const char* throwFrom;
  std::function<void(CallRig&, Channel&)> steps;
  std::vector<std::string> media;
};

std::ostream& operator<<(std::ostream& out, const Failure& f) { return out << f.name; }

class CallMachineFailure : public ::testing::TestWithParam<Failure> {};

TEST_P(CallMachineFailure, EndsTheDialogAndRemovesTheCall) {
  const Failure& f = GetParam();
  CallRig rig;
  const auto channel = f.incoming ? rig.Incoming() : rig.Outgoing();
  ChannelLog log(channel);
  rig.media.throwFrom = f.throwFrom;
  EXPECT_NO_THROW(f.steps(rig, *channel));
  EXPECT_EQ(channel->GetStateText(), L"Unknown");
  rig.media.throwFrom.clear();
  rig.timers.Advance(1);
  EXPECT_EQ(rig.Took(), f.media);
  const auto seen = log.Take();
  ASSERT_GE(seen.size(), 2u);
  EXPECT_EQ(seen.back(), "stopped Unknown hold 2");
  EXPECT_EQ(std::count(seen.begin(), seen.end(), "stopped Unknown hold 2"), 1);
  rig.timers.Advance(10000);
  EXPECT_TRUE(log.Take().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Exceptions, CallMachineFailure,
    ::testing::Values(
        Failure{"WhileRingingStarts", true, "Provisional", Offer,
                {"SetRemoteOffer", "Provisional 180", "Reject 603"}},
        Failure{"WhileAnswering", true, "Answer",
                [](CallRig& rig, Channel& c) {
                  rig.media.throwFrom.clear();
                  Offer(rig, c);
                  rig.media.throwFrom = "Answer";
                  c.AnswerClick();
                },
                {"SetRemoteOffer", "Provisional 180", "Answer", "Reject 603"}},
        Failure{"WhileCalling", false, "Invite", [](CallRig&, Channel& c) { c.InitOutgoing(); }, {"Invite", "End"}}),
    [](const ::testing::TestParamInfo<Failure>& info) { return std::string(info.param.name); });

// --- the session's end ---

TEST(CallChannelSessionEnd, ARemoteCancelKeepsTheCauseOfItsReasonAndNeverStopsTheEnd) {
  struct Case {
    const char* reason;
    int detail;
    std::wstring text;
  };
  for (const Case& c :
       {Case{"Reason: Q.850;cause=16\r\n", 16, L"Disconnected"}, Case{"Reason: SIP;text=\"x\"\r\n", 0, L"Disconnected"},
        Case{"Reason: SIP;cause=200;text=\"Call completed elsewhere\"\r\nReason: Q.850;cause=31\r\n", 200,
             L"Q.850 Cause=31"},
        Case{"Reason: Q.850;cause=junk\r\n", 0, L"Disconnected"}, Case{"", 0, L"Disconnected"}}) {
    SCOPED_TRACE(c.reason);
    CallRig rig;
    const auto channel = rig.Incoming();
    Offer(rig, *channel);
    const auto cancel = Message(std::string(kCancel) + c.reason);
    Impl(channel).OnTerminated(resip::InviteSessionHandler::RemoteCancel, &cancel);
    EXPECT_EQ(channel->GetTerminatedDetail(), c.detail);
    EXPECT_EQ(channel->GetTerminatedReason(), resip::InviteSessionHandler::RemoteCancel);
    EXPECT_EQ(channel->GetStateText(), c.text);
  }
}

TEST(CallChannelSessionEnd, TheFailureInfoComesFromTheFinalResponse) {
  CallRig rig;
  const auto channel = rig.Outgoing();
  mdl::CallFailureInfo info;
  info.warningCode = L"kept";
  EXPECT_FALSE(channel->GetFailureInfo(info));
  channel->InitOutgoing();
  Impl(channel).OnFinalFailure(Message(
      "SIP/2.0 486 Busy Here\r\nCSeq: 1 INVITE\r\nWarning: 399 pbx.example.com \"Do not disturb\"\r\n"));
  ASSERT_TRUE(channel->GetFailureInfo(info));
  EXPECT_EQ(info.statusCode, 486);
  EXPECT_EQ(info.reasonPhrase, L"Busy Here");
  EXPECT_EQ(info.warningCode, L"399");
  EXPECT_EQ(info.warningHost, L"pbx.example.com");
  EXPECT_EQ(info.warningText, L"Do not disturb");
}

// --- timers ---

TEST(CallChannelTimers, AFailedCallHangsItselfUpAfterFiveSeconds) {
  CallRig rig;
  const auto channel = rig.Outgoing();
  ChannelLog log(channel);
  channel->InitOutgoing();
  Impl(channel).OnFinalFailure(Message("SIP/2.0 486 Busy Here\r\nCSeq: 1 INVITE\r\n"));
  rig.timers.Advance(4999);
  EXPECT_FALSE(channel->IsTerminated());
  rig.timers.Advance(2);
  EXPECT_TRUE(channel->IsTerminated());
  EXPECT_EQ(log.Take().back(), "stopped Unknown hold 2");
  EXPECT_EQ(rig.alerts->Take(), std::vector<std::string>{"stop"});
}

TEST(CallChannelTimers, TheDurationTicksAndASilentMicrophoneIsReportedOnceThenWithdrawn) {
  CallRig rig;
  const auto channel = rig.Outgoing();
  std::vector<std::string> seen;
  const auto levels = channel->ConnectOnLevelsChanged([&](Channel::Ptr, int in, int out, int quality) {
    seen.push_back("levels " + std::to_string(in) + " " + std::to_string(out) + " " + std::to_string(quality));
  });
  const auto mic = channel->ConnectOnMicLevelTooLow([&](Channel::Ptr, bool on) { seen.push_back(on ? "mic low" : "mic ok"); });
  const auto ticks = channel->ConnectOnDurationChanged([&](Channel::Ptr, const boost::posix_time::time_duration&) { seen.push_back("tick"); });
  Connect(rig, *channel);
  rig.inputLevel = 1;
  rig.timers.Advance(7000);
  EXPECT_EQ(std::count(seen.begin(), seen.end(), "tick"), 7);
  EXPECT_EQ(seen.front(), "levels 1 5 4");
  seen.clear();
  rig.timers.Advance(1000);
  EXPECT_EQ(seen, (std::vector<std::string>{"levels 1 5 4", "tick", "mic low"}));
  seen.clear();
  rig.inputLevel = 2;
  rig.timers.Advance(2000);
  EXPECT_EQ(std::count(seen.begin(), seen.end(), "mic ok"), 2);
  EXPECT_EQ(std::count(seen.begin(), seen.end(), "mic low"), 0);
}

// A call's length runs on the steady clock: local time moving an hour at a
// summer-time change leaves it alone, while the start kept for display and
// history stays the wall clock's.
TEST(CallChannelTimers, TheLengthOfACallIsUnmovedByASummerTimeChange) {
  struct Case {
    const char* name;
    const char* zoneAfter;  // the local zone from the change on
  };
  for (const Case& c : {Case{"clocks go forward", "<+01>-1"}, Case{"clocks go back", "<-01>1"}}) {
    SCOPED_TRACE(c.name);
    testsupport::ScopedTz before("UTC");
    CallRig rig;
    const auto channel = rig.Outgoing();
    std::vector<boost::posix_time::time_duration> ticks;
    const auto t = channel->ConnectOnDurationChanged(
        [&](Channel::Ptr, const boost::posix_time::time_duration& length) { ticks.push_back(length); });
    Connect(rig, *channel);
    const boost::posix_time::ptime start = channel->GetStartTime();
    rig.timers.Advance(2000);
    testsupport::ScopedTz after(c.zoneAfter);
    rig.timers.Advance(3000);
    ASSERT_EQ(ticks.size(), 5u);
    EXPECT_EQ(ticks[1].total_milliseconds(), 2000);
    EXPECT_EQ(ticks.back().total_milliseconds(), 5000);
    EXPECT_EQ(channel->GetDuration().total_milliseconds(), 5000);
    EXPECT_EQ(channel->GetStartTime(), start);
  }
}

TEST(CallChannelTimers, WithoutAVoiceChannelNoTickIsCountedAndAFailingLevelReadSkipsOnlyTheLevels) {
  CallRig rig;
  const auto channel = rig.Outgoing();
  int ticks = 0;
  int levels = 0;
  const auto t = channel->ConnectOnDurationChanged([&](Channel::Ptr, const boost::posix_time::time_duration&) { ++ticks; });
  const auto l = channel->ConnectOnLevelsChanged([&](Channel::Ptr, int, int, int) { ++levels; });
  Connect(rig, *channel);
  rig.media.hasVoiceChannel = false;
  rig.timers.Advance(3000);
  EXPECT_EQ(ticks, 0);
  rig.media.hasVoiceChannel = true;
  rig.media.throwFrom = "GetSpeechOutputLevel";
  rig.timers.Advance(2000);
  EXPECT_EQ(ticks, 2);
  EXPECT_EQ(levels, 0);
}

TEST(CallChannelTimers, TheRingOfASecondCallFollowsTheSetting) {
  for (const bool setting : {true, false}) {
    CallRig rig;
    rig.settings.values[L"/general/second-incoming-call-playsound"] = setting ? L"1" : L"0";
    const auto talking = rig.Outgoing();
    Connect(rig, *talking);
    rig.manager.AddChannel(talking);
    const auto second = rig.Incoming();
    rig.manager.AddChannel(second);
    rig.alerts->Take();
    Offer(rig, *second);
    EXPECT_EQ(rig.alerts->Take(), std::vector<std::string>(setting ? 1 : 0, "ring-in-call")) << setting;
  }
}

// --- the registry ---

TEST(LocalCallManager, KeepsEachCallUntilItStoppedAndHangsAllUp) {
  CallRig rig;
  const auto a = rig.Outgoing();
  const auto b = rig.Incoming();
  Offer(rig, *b);
  std::vector<std::wstring> added;
  std::vector<std::wstring> removed;
  const auto x = rig.manager.ConnectOnChannelAdded([&](Channel::Ptr c) { added.push_back(c->GetId()); });
  const auto y = rig.manager.ConnectOnChannelRemoved([&](Channel::Ptr c) { removed.push_back(c->GetId()); });
  rig.manager.AddChannel(a);
  rig.manager.AddChannel(b);
  EXPECT_EQ(added, (std::vector<std::wstring>{a->GetId(), b->GetId()}));
  EXPECT_EQ(rig.manager.GetNonHoldedCallsCount(), 2);
  rig.manager.HangupAll();
  rig.timers.Advance(1000);
  EXPECT_EQ(removed, (std::vector<std::wstring>{a->GetId(), b->GetId()}));
  EXPECT_TRUE(rig.manager.GetChannels().empty());
  EXPECT_EQ(rig.manager.GetNonHoldedCallsCount(), 0);
}

}  // namespace
