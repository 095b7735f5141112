// What a connected call is asked besides hold and transfer: recording
// requests, the server's hold and talk requests, an UPDATE without body,
// DTMF, and a REFER of the far end (the call goes to the Refer-To target, and
// back when that call fails). Scripted legs where the rule is the channel's
// own; sipp where it is what goes over the wire.

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "call_rig.h"
#include "engine/call/local_call_channel.h"
#include "resip/dum/master_profile.h"
#include "resip/dum/user_profile.h"
#include "resip/sip_message.h"
#include "resip/tuple.h"
#include "session_rig.h"
#include "sipp_peer.h"
#include "support/glib_loop.h"

namespace call_incall_test {

using namespace std::chrono_literals;
using calltest::CallRig;
using Channel = mdl::ILocalCallChannel;
using Strings = std::vector<std::string>;

mdl::LocalCallChannel& Impl(const Channel::Ptr& c) { return calltest::ChannelOf(*c); }

// What a call tells of its recording requests and states.
struct Watcher {
  explicit Watcher(const Channel::Ptr& c) {
    keep.push_back(c->ConnectOnRecordingRequestCompleted([this](Channel::Ptr ch, bool ok, bool start, long code) {
      seen.push_back(std::string("recording ") + (start ? "start " : "stop ") + (ok ? "ok " : "failed ") +
                     std::to_string(code) + " -> " + std::to_string(ch->GetRecordState()));
    }));
    states = c->ConnectOnStateChanged([this](Channel::Ptr ch) { seen.push_back("state " + std::to_string(ch->GetState())); });
  }
  Strings Take() { return std::exchange(seen, {}); }

  Strings seen;
  std::vector<Channel::RecordingSignal::Connection> keep;
  Channel::ChannelSignal::Connection states;
};

// A connected outgoing call on the scripted leg, its set-up forgotten.
Channel::Ptr Talking(CallRig& rig) {
  const auto channel = rig.Outgoing();
  rig.manager.AddChannel(channel);
  channel->InitOutgoing();
  Impl(channel).OnConnectedUac(resip::SipMessage::parseFragment(resip::Data("SIP/2.0 200 OK\r\nCSeq: 1 INVITE\r\n\r\n")));
  rig.Took();
  return channel;
}

// An incoming call ringing on the scripted leg.
Channel::Ptr Ringing(CallRig& rig) {
  const auto channel = rig.Incoming();
  rig.manager.AddChannel(channel);
  Impl(channel).OnRemoteOffer(calltest::AudioSdp());
  rig.Took();
  return channel;
}

resip::SipMessage Notify(const std::string& event, const resip::Tuple& source) {
  resip::SipMessage notify = resip::SipMessage::parseFragment(
      resip::Data("NOTIFY sip:alice@127.0.0.1 SIP/2.0\r\nCSeq: 2 NOTIFY\r\nEvent: " + event + "\r\n\r\n"));
  notify.setSource(source);
  return notify;
}

resip::Tuple ServerFlow() { return resip::Tuple("127.0.0.1", 5061, resip::TCP); }
resip::Tuple OtherPeer() { return resip::Tuple("127.0.0.1", 5099, resip::TCP); }

// --- recording: a request no answer will come to ---

// Without an INFO whose answer will be heard (here: no session) the request
// has failed at once: before, the state stayed "start requested" and every
// later request was ignored.
TEST(CallRecording, ARequestThatCannotBeSentRestoresTheStateAndReportsTheFailure) {
  CallRig rig;
  const auto call = Talking(rig);
  Watcher watch(call);
  call->RequestRecording(true);
  EXPECT_EQ(watch.Take(), (Strings{"recording start failed 0 -> 0", "state 5"}));
  EXPECT_FALSE(call->IsRecording());
  call->SetRecordState(true);
  call->RequestRecording(false);
  EXPECT_EQ(watch.Take(), (Strings{"recording stop failed 0 -> 3", "state 5"}));
  EXPECT_EQ(call->GetRecordState(), 3);
}

TEST(CallRecording, RequestsThatChangeNothingSendNothing) {
  CallRig rig;
  const auto call = Talking(rig);
  Watcher watch(call);
  call->RequestRecording(false);
  call->SetRecordState(true);
  call->RequestRecording(true);
  EXPECT_EQ(watch.Take(), Strings{});
  EXPECT_EQ(call->GetRecordState(), 3);
}

// --- DTMF ---

struct DtmfCase {
  const char* name;
  // 0: set up only; 5: connected; 13: held by the far end.
  int status;
  int tone;
  bool sent;
  Strings calls;
};

std::ostream& operator<<(std::ostream& out, const DtmfCase& c) { return out << c.name; }

class CallDtmf : public ::testing::TestWithParam<DtmfCase> {};

TEST_P(CallDtmf, GoesOutOnlyOnAConnectedCall) {
  const DtmfCase& row = GetParam();
  CallRig rig;
  Channel::Ptr call;
  if (row.status == 0) {
    call = rig.Outgoing();
    rig.manager.AddChannel(call);
    call->InitOutgoing();
    rig.Took();
  } else {
    call = Talking(rig);
    if (row.status == 13) {
      rig.media.remoteHold = true;
      Impl(call).OnRemoteOffer(calltest::AudioSdp());
      rig.Took();
    }
  }
  ASSERT_EQ(call->GetState(), row.status);
  EXPECT_EQ(call->SendDtmf(row.tone), row.sent);
  EXPECT_EQ(rig.Took(), row.calls);
}

INSTANTIATE_TEST_SUITE_P(
    Statuses, CallDtmf,
    ::testing::Values(DtmfCase{"HashOnAConnectedCall", 5, 11, true, {"SendDtmf 11"}},
                      DtmfCase{"StarOnAConnectedCall", 5, 10, true, {"SendDtmf 10"}},
                      DtmfCase{"NoSuchTone", 5, 12, false, {}}, DtmfCase{"NegativeTone", 5, -1, false, {}},
                      DtmfCase{"WhileTheCallIsSetUp", 0, 5, false, {}},
                      DtmfCase{"WhileTheFarEndHoldsTheCall", 13, 5, false, {}}),
    [](const auto& info) { return std::string(info.param.name); });

// --- the server's hold and talk requests ---

struct RequestCase {
  const char* name;
  // "ringing", "talking" or "held".
  std::string call;
  std::string event;
  bool fromServer;
  Strings calls;
  bool ringingAfter;
};

std::ostream& operator<<(std::ostream& out, const RequestCase& c) { return out << c.name; }

class ServerRequest : public ::testing::TestWithParam<RequestCase> {};

TEST_P(ServerRequest, ActsOnTheCallAsItStands) {
  const RequestCase& row = GetParam();
  CallRig rig;
  rig.account.profile = std::make_shared<resip::UserProfile>();
  rig.account.profile->setClientOutboundFlowTuple(ServerFlow());
  Channel::Ptr call;
  if (row.call == "ringing") {
    call = Ringing(rig);
  } else {
    call = Talking(rig);
    if (row.call == "held") {
      call->HoldClick();
      Impl(call).OnRemoteAnswer(nullptr, calltest::AudioSdp());
      rig.Took();
      ASSERT_TRUE(call->IsOnLocalHold());
    }
  }
  int talks = 0;
  const auto talk = call->ConnectOnTalk([&](Channel::Ptr) { ++talks; });
  const resip::SipMessage notify = Notify(row.event, row.fromServer ? ServerFlow() : OtherPeer());
  if (row.event == "hold") {
    Impl(call).OnHoldRequest(notify);
  } else {
    Impl(call).OnTalkRequest(notify);
  }
  EXPECT_EQ(rig.Took(), row.calls);
  EXPECT_EQ(call->IsRinging(), row.ringingAfter);
  EXPECT_EQ(talks, row.event == "talk" && row.fromServer ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(
    HoldAndTalk, ServerRequest,
    ::testing::Values(RequestCase{"HoldOfARingingCallOnlyLogs", "ringing", "hold", true, {}, true},
                      RequestCase{"HoldOfATalkingCallHoldsIt", "talking", "hold", true, {"DoHold"}, false},
                      RequestCase{"TalkAnswersARingingCall", "ringing", "talk", true, {"Answer"}, false},
                      // Any peer that gets a NOTIFY into the dialog would
                      // otherwise open the microphone.
                      RequestCase{"TalkFromAnotherPeerIsIgnored", "ringing", "talk", false, {}, true},
                      RequestCase{"TalkResumesACallWeHold", "held", "talk", true, {"DoUnhold"}, false},
                      RequestCase{"TalkOnATalkingCallOnlyLogs", "talking", "talk", true, {}, false}),
    [](const auto& info) { return std::string(info.param.name); });

// --- a REFER that cannot be taken ---

resip::SipMessage Refer(const std::string& referTo) {
  std::string text = "REFER sip:alice@127.0.0.1 SIP/2.0\r\nCSeq: 2 REFER\r\nCall-ID: c1\r\n";
  if (!referTo.empty()) text += "Refer-To: " + referTo + "\r\n";
  return resip::SipMessage::parseFragment(resip::Data(text + "\r\n"));
}

struct ReferCase {
  const char* name;
  std::string call;
  std::string referTo;
};

std::ostream& operator<<(std::ostream& out, const ReferCase& c) { return out << c.name; }

class RefusedRefer : public ::testing::TestWithParam<ReferCase> {};

TEST_P(RefusedRefer, LeavesTheCallAsItWas) {
  const ReferCase& row = GetParam();
  CallRig rig;
  const auto call = row.call == "ringing" ? Ringing(rig) : Talking(rig);
  const int status = call->GetState();
  Impl(call).OnRefer(resip::ServerSubscriptionHandle(), Refer(row.referTo));
  EXPECT_EQ(rig.Took(), Strings{});
  EXPECT_EQ(call->GetState(), status);
  EXPECT_FALSE(Impl(call).HasReceivedRefer());
  EXPECT_FALSE(Impl(call).HasReferredSession());
}

INSTANTIATE_TEST_SUITE_P(
    Refers, RefusedRefer,
    ::testing::Values(ReferCase{"WithoutReferTo", "talking", ""},
                      ReferCase{"OnARingingCall", "ringing", "<sip:carol@127.0.0.1>"}),
    [](const auto& info) { return std::string(info.param.name); });

// A leg that cannot send the referred INVITE: the call comes back at once.
TEST(AcceptedRefer, AReferredCallThatCannotBePlacedReturnsToTheReferringCall) {
  CallRig rig;
  const auto call = Talking(rig);
  Watcher watch(call);
  rig.media.referredInviteRefused = true;
  Impl(call).OnRefer(resip::ServerSubscriptionHandle(), Refer("<sip:carol@127.0.0.1>"));
  EXPECT_TRUE(Impl(call).HasReferredSession());
  EXPECT_EQ(watch.Take(), Strings{"state 0"});
  rig.timers.Advance(0);
  EXPECT_EQ(rig.Took(), (Strings{"MakeReferredCall carol", "ChangeDirection 3", "InviteFromRefer", "ChangeDirection 2"}));
  EXPECT_EQ(watch.Take(), Strings{"state 5"});
  EXPECT_TRUE(call->IsTalking());
  EXPECT_FALSE(Impl(call).HasReferredSession());
}

// --- a call taken over: Join keeps the old dialog, Replaces ends it ---

struct TakeOverCase {
  const char* name;
  bool join;
  Strings calls;
};

std::ostream& operator<<(std::ostream& out, const TakeOverCase& c) { return out << c.name; }

class TakenOver : public ::testing::TestWithParam<TakeOverCase> {};

TEST_P(TakenOver, TheOldDialogStaysOnlyForAJoin) {
  const TakeOverCase& row = GetParam();
  CallRig rig;
  const auto call = Talking(rig);
  const resip::SipMessage invite = resip::SipMessage::parseFragment(
      resip::Data("INVITE sip:alice@127.0.0.1 SIP/2.0\r\nCSeq: 1 INVITE\r\nFrom: <sip:dave@127.0.0.1>;tag=d\r\n\r\n"));
  Impl(call).OnReplaced(nullptr, invite, row.join);
  rig.timers.Advance(0);
  EXPECT_EQ(rig.Took(), row.calls);
}

INSTANTIATE_TEST_SUITE_P(
    JoinAndReplaces, TakenOver,
    ::testing::Values(TakeOverCase{"ByJoin", true, {"MakeReplacement", "ChangeDirection 3"}},
                      TakeOverCase{"ByReplaces", false, {"MakeReplacement", "End"}}),
    [](const auto& info) { return std::string(info.param.name); });

// --- against sipp ---

// Recording requests on the wire: a refused start, a start, a refused stop,
// a stop; then a DTMF relay INFO.
TEST(CallRequestsOnTheWire, RecordingRunsThroughItsStatesAndDtmfGoesOutAsInfo) {
  CallRig calls;
  sipfixture::SessionRig sip;
  sipfixture::SippPeer sipp("uas_info_record.xml");
  calls.media.session = sip.Call(sipp);
  const auto channel = calls.Outgoing();
  calls.manager.AddChannel(channel);
  channel->InitOutgoing();
  ASSERT_TRUE(testsupport::RunLoopUntil([&] { return channel->IsTalking(); }, 15s)) << sipp.Messages();
  Watcher watch(channel);
  std::vector<int> states;
  const auto step = [&](bool start) {
    const std::size_t before = watch.seen.size();
    channel->RequestRecording(start);
    states.push_back(channel->GetRecordState());
    // A second request while one is pending sends nothing.
    channel->RequestRecording(!start);
    return testsupport::RunLoopUntil([&] { return watch.seen.size() >= before + 2; }, 15s);
  };
  ASSERT_TRUE(step(true)) << sipp.Messages();
  ASSERT_TRUE(step(true)) << sipp.Messages();
  // Already recording: nothing is sent.
  channel->RequestRecording(true);
  ASSERT_TRUE(step(false)) << sipp.Messages();
  ASSERT_TRUE(step(false)) << sipp.Messages();
  EXPECT_EQ(states, (std::vector<int>{2, 2, 1, 1}));
  EXPECT_EQ(watch.Take(), (Strings{"recording start failed 403 -> 0", "state 5", "recording start ok -1 -> 3",
                                   "state 5", "recording stop failed 403 -> 3", "state 5",
                                   "recording stop ok -1 -> 0", "state 5"}));
  EXPECT_TRUE(channel->SendDtmf(5));
  channel->Hangup();
  ASSERT_TRUE(testsupport::RunLoopUntil(
      [&] {
        calls.timers.Advance(0);
        return !sipp.Running();
      },
      15s))
      << sipp.Messages();
  EXPECT_TRUE(sipp.Passed()) << sipp.Messages() << sipp.Errors();
}

// The account's server inside a call: its hold request holds the call, its
// talk request resumes it, its UPDATE without body is taken.
TEST(CallRequestsOnTheWire, TheServersHoldAndTalkRequestsHoldAndResumeTheCall) {
  CallRig calls;
  sipfixture::SessionRig sip(nullptr, {resip::UPDATE});
  calls.account.profile = std::make_shared<resip::UserProfile>();
  Channel::Ptr channel;
  std::vector<boost::shared_ptr<boost::signals2::scoped_connection>> keep;
  sip.onIncoming = [&](mdl::Session& session) {
    // The server's requests come over the connection the account would
    // have registered on: the one the caller's NOTIFY comes over.
    keep.push_back(session.SigHoldNotify.Connect([&](const resip::SipMessage& m) {
      calls.account.profile->setClientOutboundFlowTuple(m.getSource());
    }));
    calls.media.session = sip.incoming.back();
    channel = calls.Incoming();
    calls.manager.AddChannel(channel);
  };
  sipfixture::SippPeer sipp("uac_server_requests.xml", {sip.Target()});
  ASSERT_TRUE(testsupport::RunLoopUntil([&] { return channel && channel->IsRinging(); }, 15s)) << sipp.Messages();
  channel->AnswerClick();
  Watcher watch(channel);
  // sipp ends as soon as its BYE is answered; the call's end reaches the
  // channel after that answer, and a loaded machine may let sipp's exit be
  // seen first.
  const std::string end = "state " + std::to_string(mdl::ILocalCallChannel::StateDisconnected);
  ASSERT_TRUE(testsupport::RunLoopUntil(
      [&] { return !sipp.Running() && std::find(watch.seen.begin(), watch.seen.end(), end) != watch.seen.end(); },
      15s))
      << sipp.Messages() << " state " << channel->GetState();
  EXPECT_TRUE(sipp.Passed()) << sipp.Messages() << sipp.Errors();
  const Strings seen = watch.Take();
  // Holding, held, resuming, connected, and the end.
  const Strings expected{"state 7", "state 6", "state 8", "state 5", end};
  ASSERT_GE(seen.size(), expected.size());
  EXPECT_EQ(Strings(seen.begin(), seen.begin() + expected.size()), expected);
  EXPECT_GE(calls.media.headerUpdates, 1);
}

// The far end transfers the call to carol. She answers: the referrer hears
// 100, 180, 200 and hangs up, the call goes on with her. She is busy: the
// referrer hears 486, the call goes back to its dialog, which the referrer
// then hangs up.
struct ReferredCase {
  const char* name;
  const char* carol;
  const char* referrer;
  bool answered;
  // The call's statuses from the REFER on.
  Strings states;
};

std::ostream& operator<<(std::ostream& out, const ReferredCase& c) { return out << c.name; }

class AcceptedReferOnTheWire : public ::testing::TestWithParam<ReferredCase> {};

TEST_P(AcceptedReferOnTheWire, TheCallGoesToTheTargetAndBackWhenItFails) {
  const ReferredCase& row = GetParam();
  CallRig calls;
  sipfixture::SessionRig sip;
  Channel::Ptr channel;
  sip.onIncoming = [&](mdl::Session&) {
    if (channel) return;
    calls.media.session = sip.incoming.back();
    channel = calls.Incoming();
    calls.manager.AddChannel(channel);
  };
  calls.media.makeReferredSession = [&](const resip::NameAddr& target) {
    return sip.factory.CreateOutgoingSession(sip.profile, target);
  };
  sipfixture::SippPeer carol(row.carol);
  sipfixture::SippPeer referrer(row.referrer, {"-key", "transfer_target", carol.Address(), sip.Target()});
  ASSERT_TRUE(testsupport::RunLoopUntil([&] { return channel && channel->IsRinging(); }, 15s)) << referrer.Messages();
  const boost::shared_ptr<mdl::Session> first = calls.media.session;
  channel->AnswerClick();
  Watcher watch(channel);
  ASSERT_TRUE(testsupport::RunLoopUntil(
      [&] {
        calls.timers.Advance(0);
        const bool settled = row.answered ? channel->IsTalking() && channel->GetSession() != first : !carol.Running();
        // The referrer's dialog has ended: nothing is kept for it. (sipp
        // ends on the answer to its last request, which can come before
        // the channel has heard of the dialog's end.)
        return !referrer.Running() && settled && !Impl(channel).HasReferredSession();
      },
      15s))
      << referrer.Messages() << carol.Messages();
  EXPECT_TRUE(referrer.Passed()) << referrer.Messages() << referrer.Errors();
  calls.timers.Advance(0);
  EXPECT_EQ(channel->GetSession() == first, !row.answered);
  if (row.answered) channel->Hangup();
  ASSERT_TRUE(testsupport::RunLoopUntil(
      [&] {
        calls.timers.Advance(0);
        return !carol.Running();
      },
      15s))
      << carol.Messages();
  EXPECT_TRUE(carol.Passed()) << carol.Messages() << carol.Errors();
  const Strings seen = watch.Take();
  ASSERT_GE(seen.size(), row.states.size());
  EXPECT_EQ(Strings(seen.begin(), seen.begin() + row.states.size()), row.states);
}

INSTANTIATE_TEST_SUITE_P(
    Carol, AcceptedReferOnTheWire,
    ::testing::Values(
        // Calling carol, she rings, she answers.
        ReferredCase{"Answers", "uas_referred.xml", "uac_refer_call.xml", true, {"state 0", "state 1", "state 5"}},
        // Calling carol, back on the first call, which then ends.
        ReferredCase{"IsBusy", "uas_referred_busy.xml", "uac_refer_call_fails.xml", false,
                     {"state 0", "state 5", "state 11"}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace call_incall_test
