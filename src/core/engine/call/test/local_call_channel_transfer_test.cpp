// Blind and attended transfer, park and camp-on of a connected call, on
// scripted media legs with the clock moved by hand.

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <boost/make_shared.hpp>
#include <gtest/gtest.h>

#include "call_rig.h"
#include "engine/call/local_call_channel.h"
#include "engine/contact/remote_id.h"
#include "engine/remote_settings/remote_settings.h"
#include "resip/name_addr.h"
#include "resip/sip_message.h"
#include "scripted_moh_leg.h"

namespace call_transfer_test {

using calltest::CallRig;
using Channel = mdl::ILocalCallChannel;
using Strings = std::vector<std::string>;
constexpr auto kPending = mdl::ICallControl::OperationPending;
constexpr auto kNotPossible = mdl::ICallControl::OperationNotPossible;

mdl::LocalCallChannel& Impl(const Channel::Ptr& c) { return calltest::ChannelOf(*c); }

mdl::RemoteId Target(const std::string& address = "<sip:carol@127.0.0.1>") {
  return mdl::RemoteId(resip::NameAddr(resip::Data(address)), false);
}

// A NOTIFY of our REFER with `body` of type `type`.
resip::SipMessage Notify(const std::string& type, const std::string& body) {
  return resip::SipMessage::parseFragment(resip::Data(
      "NOTIFY sip:alice@127.0.0.1 SIP/2.0\r\nCSeq: 101 NOTIFY\r\nCall-ID: c1\r\nEvent: refer\r\nContent-Type: " + type +
      "\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body));
}
resip::SipMessage Sipfrag(int code) { return Notify("message/sipfrag", "SIP/2.0 " + std::to_string(code) + " X\r\n"); }

// The final NOTIFY of our REFER.
void Terminated(const Channel::Ptr& c, int code) {
  const resip::SipMessage notify = Sipfrag(code);
  Impl(c).OnReferNotifyTerminated(&notify);
}

std::string Last(const Strings& seen) { return seen.empty() ? std::string() : seen.back(); }
Strings Tail(const Strings& seen, std::size_t n) {
  return Strings(seen.end() - static_cast<long>(std::min(n, seen.size())), seen.end());
}

resip::SipMessage Response(int code) {
  return resip::SipMessage::parseFragment(
      resip::Data("SIP/2.0 " + std::to_string(code) + " No\r\nCSeq: 3 REFER\r\nCall-ID: c1\r\n\r\n"));
}

// Calls whose legs are scripted: the first call on the rig's script, a
// partner call on a script of its own; with the remote settings given.
struct TransferRig : CallRig {
  explicit TransferRig(const std::string& settings = "") {
    if (!settings.empty()) {
      account.remoteSettings = boost::make_shared<mdl::RemoteSettings>(
          "<user-info><configuration-settings>" + settings + "</configuration-settings></user-info>");
    }
  }
  mdl::CallChannelContext Context() {
    mdl::CallChannelContext context = CallRig::Context();
    context.makeMohLeg = [this](const resip::NameAddr&) -> std::unique_ptr<mdl::moh::IMusicOnHoldLeg> {
      auto made = std::make_unique<calltest::ScriptedMohLeg>(media, legRefuses, legsMade, legsAlive);
      leg = made.get();
      return made;
    };
    return context;
  }
  // A connected outgoing call on `script`, registered, its set-up forgotten.
  Channel::Ptr Talking(calltest::MediaScript& script) {
    const auto channel = mdl::CreateOutgoingChannel(
        Context(), Caller(), [&script] { return std::make_unique<calltest::ScriptedCallMedia>(script); }, false);
    manager.AddChannel(channel);
    channel->InitOutgoing();
    Impl(channel).OnConnectedUac(
        resip::SipMessage::parseFragment(resip::Data("SIP/2.0 200 OK\r\nCSeq: 1 INVITE\r\n\r\n")));
    script.calls.clear();
    return channel;
  }
  Channel::Ptr Talking() {
    const auto channel = Talking(media);
    Watch(channel);
    return channel;
  }
  // A talking call that came through queue 7 with these parameters.
  Channel::Ptr TalkingFromQueue(const std::map<std::wstring, std::wstring>& parameters) {
    media.party = Target("<sip:queue7@pbx.example.com>");
    media.partyParameters = parameters;
    return Talking();
  }
  void Watch(const Channel::Ptr& c) {
    auto note = [this, raw = c.get()](const std::string& what) {
      // What the call shows when it reports: the transition is over.
      return [this, raw, what](mdl::ICallControl&) {
        seen.push_back(what + (raw->IsTransferring() ? " while transferring" : ""));
      };
    };
    keep.push_back(c->ConnectOnTransferSucceeded(note("transferSucceeded")));
    keep.push_back(c->ConnectOnTransferUnsuccessful(note("transferUnsuccessful")));
    states.push_back(
        c->ConnectOnStateChanged([this](Channel::Ptr ch) { seen.push_back("state " + std::to_string(ch->GetState())); }));
    // Kept apart: a blind transfer reports at every status it shows.
    completions.push_back(c->ConnectOnTransferCompleted([this](Channel::Ptr, long code, const std::wstring& to) {
      completed.push_back(std::to_string(code) + " " + std::string(to.begin(), to.end()));
    }));
  }
  static void Answer(const Channel::Ptr& c) { Impl(c).OnRemoteAnswer(nullptr, calltest::AudioSdp()); }
  // Holds `c` before the transfer and has the hold answered.
  void HeldForTransfer(const Channel::Ptr& c) {
    Answer(c);
    Took();
  }
  Strings Seen() { return std::exchange(seen, {}); }

  std::string legRefuses;
  int legsMade = 0;
  int legsAlive = 0;
  calltest::ScriptedMohLeg* leg = nullptr;
  calltest::MediaScript partner;
  Strings seen;
  std::vector<mdl::ICallControl::OutcomeSignal::Connection> keep;
  std::vector<Channel::ChannelSignal::Connection> states;
  Strings completed;
  std::vector<Channel::TransferCompletedSignal::Connection> completions;
};

// The party of a partner call of the rig (every call of the rig is to bob).
const std::string kPartner = "bob@127.0.0.1";

// --- blind transfer ---

TEST(BlindTransfer, HoldsThenRefersAndEndsTheCallOnceTheTargetAnswered) {
  TransferRig rig;
  const auto call = rig.Talking();
  EXPECT_EQ(call->TransferTo(Target(), false, false, true, true, false), kPending);
  EXPECT_EQ(rig.Took(), (Strings{"StopPlayout", "StopSend", "DoHold"}));
  EXPECT_TRUE(call->IsTransferring());
  TransferRig::Answer(call);
  EXPECT_EQ(rig.Took(), (Strings{"ExecuteCurrentSdps", "StopSend", "Refer <sip:carol@127.0.0.1>"}));
  Impl(call).OnReferAccepted();
  EXPECT_EQ(rig.Seen(), Strings{"state 15"});
  Impl(call).OnReferNotifyActive(Sipfrag(100));
  Terminated(call, 200);
  EXPECT_EQ(rig.Seen(), (Strings{"state 15", "state 15", "state 10", "state 16"}));
  rig.timers.Advance(0);
  EXPECT_EQ(rig.Seen(), Strings{"transferSucceeded"});
  EXPECT_EQ(rig.Took(), (Strings{"ReleaseMedia", "End"}));
}

TEST(BlindTransfer, WithoutHoldFirstTheReferGoesOutAtOnceAndARefusalLeavesTheCallOnHold) {
  TransferRig rig;
  const auto call = rig.Talking();
  EXPECT_EQ(call->TransferTo(Target(), false, false, true, false, false), kPending);
  EXPECT_EQ(rig.Took(), Strings{"Refer <sip:carol@127.0.0.1>"});
  Impl(call).OnReferFailed(Response(403));
  EXPECT_TRUE(call->IsOnLocalHold());
  rig.timers.Advance(0);
  EXPECT_EQ(rig.Seen(), (Strings{"state 6", "transferUnsuccessful"}));
}

// Both server options go into the target in this order, and the option
// arguments are wait-for-final, hold-first, without-music.
TEST(BlindTransfer, TheTargetCarriesBothServerOptionsAndTheOptionsTakeTheirPlaces) {
  TransferRig rig;
  const auto call = rig.Talking();
  EXPECT_EQ(call->TransferTo(Target(), true, true, false, true, false), kPending);
  TransferRig::Answer(call);
  const Strings took = rig.Took();
  ASSERT_FALSE(took.empty());
  EXPECT_EQ(took.back(), "Refer <sip:carol@127.0.0.1;diversion-bypass=true;transfer-to-voicemail=true>");
  // Not waiting for the final answer: the target ringing is enough.
  Impl(call).OnReferAccepted();
  Impl(call).OnReferNotifyActive(Sipfrag(180));
  EXPECT_EQ(call->GetStateText(), L"Disconnecting");
  rig.timers.Advance(0);
  EXPECT_EQ(Last(rig.Seen()), "transferSucceeded");
}

// The NOTIFYs of an accepted REFER, blind and attended.
struct NotifyRow {
  const char* name;
  bool attended;
  bool terminated;
  // 0: a NOTIFY without a sipfrag; -1: a subscription that ended without one.
  int code;
  enum Outcome { Waits, HangsUp, Succeeds, HeldAgain } outcome;
};

class TransferNotify : public ::testing::TestWithParam<NotifyRow> {};

TEST_P(TransferNotify, TheSipfragDecidesWhereTheCallGoes) {
  const NotifyRow& row = GetParam();
  TransferRig rig;
  const auto call = rig.Talking();
  const auto partner = rig.Talking(rig.partner);
  if (row.attended) {
    partner->Hold();
    TransferRig::Answer(partner);
    EXPECT_EQ(call->TransferTo(partner), kPending);
  } else {
    EXPECT_EQ(call->TransferTo(Target(), false, false, false, true, false), kPending);
  }
  rig.HeldForTransfer(call);
  Impl(call).OnReferAccepted();
  rig.Seen();
  if (row.code < 0) {
    Impl(call).OnReferNotifyTerminated(nullptr);
  } else {
    const resip::SipMessage notify = row.code == 0 ? Notify("text/plain", "SIP/2.0 200 OK\r\n") : Sipfrag(row.code);
    if (row.terminated) {
      Impl(call).OnReferNotifyTerminated(&notify);
    } else {
      Impl(call).OnReferNotifyActive(notify);
    }
  }
  const Strings took = rig.Took();
  rig.timers.Advance(0);
  const Strings seen = rig.Seen();
  const std::string last = Last(seen);
  switch (row.outcome) {
    case NotifyRow::Waits:
      EXPECT_TRUE(call->IsTransferring());
      EXPECT_EQ(last, row.attended ? "" : "state 15");
      break;
    case NotifyRow::HangsUp:
    case NotifyRow::Succeeds:
      EXPECT_EQ(call->GetStateText(), L"Disconnecting");
      EXPECT_EQ(last, row.outcome == NotifyRow::Succeeds ? "transferSucceeded" : "transferUnsuccessful");
      break;
    case NotifyRow::HeldAgain:
      // An attended transfer the target refused says so, with whom it was
      // to reach; the blind one reports at every status.
      if (row.attended) {
        EXPECT_EQ(rig.completed, row.code >= 400 ? Strings{std::to_string(row.code) + " " + kPartner} : Strings{});
      }
      EXPECT_EQ(Last(took), "DoHold");
      EXPECT_EQ(call->GetState(), Channel::StateHolding);
      EXPECT_EQ(last, "transferUnsuccessful");
      TransferRig::Answer(call);
      EXPECT_TRUE(call->IsOnLocalHold());
      break;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, TransferNotify,
    ::testing::Values(
        // The wait-for-final option is clear in the blind rows: a ringing
        // target ends a blind transfer, never an attended one.
        NotifyRow{"BlindActive100", false, false, 100, NotifyRow::Waits},
        NotifyRow{"BlindActive180", false, false, 180, NotifyRow::Succeeds},
        NotifyRow{"BlindActive302", false, false, 302, NotifyRow::Waits},
        NotifyRow{"BlindActive503", false, false, 503, NotifyRow::HeldAgain},
        NotifyRow{"BlindActiveUnreadable", false, false, 0, NotifyRow::Waits},
        NotifyRow{"BlindTerminated180", false, true, 180, NotifyRow::HangsUp},
        NotifyRow{"BlindTerminatedUnreadable", false, true, 0, NotifyRow::HeldAgain},
        NotifyRow{"BlindTerminatedWithoutNotify", false, true, -1, NotifyRow::HeldAgain},
        NotifyRow{"AttendedActive180", true, false, 180, NotifyRow::Waits},
        NotifyRow{"AttendedActive200", true, false, 200, NotifyRow::Succeeds},
        NotifyRow{"AttendedActive486", true, false, 486, NotifyRow::HeldAgain},
        NotifyRow{"AttendedActiveUnreadable", true, false, 0, NotifyRow::Waits},
        NotifyRow{"AttendedTerminated100", true, true, 100, NotifyRow::HangsUp},
        NotifyRow{"AttendedTerminated200", true, true, 200, NotifyRow::Succeeds},
        NotifyRow{"AttendedTerminatedUnreadable", true, true, 0, NotifyRow::HeldAgain}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(BlindTransfer, ThePlainTextOfANotifyGivesNoCodeAndTheSipfragItsStatus) {
  TransferRig rig;
  const auto call = rig.Talking();
  EXPECT_EQ(Impl(call).SetBlindTransferStatusResponse(Sipfrag(180)), 180);
  EXPECT_EQ(Impl(call).SetBlindTransferStatusResponse(Notify("text/plain", "SIP/2.0 180 Ringing\r\n")), 0);
  EXPECT_EQ(Impl(call).SetBlindTransferStatusResponse(Notify("message/sipfrag", "INVITE sip:a@b SIP/2.0\r\n")), 0);
}

TEST(BlindTransfer, AHoldRefusedBeforeTheTransferReturnsToTalking) {
  TransferRig rig;
  const auto call = rig.Talking();
  call->TransferTo(Target(), false, false, true, true, false);
  rig.Took();
  Impl(call).OnOfferRejected(nullptr);
  EXPECT_EQ(rig.Took(), (Strings{"StartPlayout", "StartSend"}));
  EXPECT_TRUE(call->IsTalking());
  rig.timers.Advance(0);
  EXPECT_EQ(Last(rig.Seen()), "transferUnsuccessful");
}

// --- music on hold during the transfer ---

TEST(BlindTransfer, IsHeldWithMusicUnlessAskedNotTo) {
  for (const bool withoutMusic : {false, true}) {
    SCOPED_TRACE(withoutMusic);
    TransferRig rig("<music-on-hold-uri>sip:moh@127.0.0.2</music-on-hold-uri>");
    const auto call = rig.Talking();
    call->TransferTo(Target(), false, false, true, true, withoutMusic);
    const Strings expected = withoutMusic ? Strings{"StopPlayout", "StopSend", "DoHold"} : Strings{"moh invite"};
    EXPECT_EQ(rig.Took(), expected);
  }
}

TEST(BlindTransfer, FromMusicOnHoldTheReferGoesOutAtOnceAndTheMusicPlaysOn) {
  TransferRig rig("<music-on-hold-uri>sip:moh@127.0.0.2</music-on-hold-uri>");
  const auto call = rig.Talking();
  call->HoldClick();
  rig.leg->Offers(900);
  TransferRig::Answer(call);
  rig.Took();
  call->TransferTo(Target(), false, false, true, true, false);
  EXPECT_EQ(rig.Took(), Strings{"Refer <sip:carol@127.0.0.1>"});
  EXPECT_EQ(rig.legsAlive, 1);
  // Succeeded: the music leg ends with the call.
  Impl(call).OnReferAccepted();
  Terminated(call, 200);
  rig.timers.Advance(0);
  EXPECT_EQ(rig.legsAlive, 0);
}

// --- the transfer the user starts without a target ---

TEST(UserTransfer, WaitsForATargetAndACancelPressedDuringTheHoldIsKeptForLater) {
  TransferRig rig;
  const auto call = rig.Talking();
  call->TransferClick();
  call->TransferCancelClick();
  EXPECT_EQ(rig.Took(), (Strings{"StopPlayout", "StopSend", "DoHold"}));
  TransferRig::Answer(call);
  EXPECT_TRUE(call->IsOnLocalHold());
  rig.timers.Advance(0);
  EXPECT_EQ(Tail(rig.Seen(), 2), (Strings{"state 6", "transferUnsuccessful"}));
}

TEST(UserTransfer, ARefusedReferShowsTheTransferStatusThenHold) {
  TransferRig rig;
  const auto call = rig.Talking();
  call->TransferClick();
  rig.HeldForTransfer(call);
  EXPECT_TRUE(call->IsPreparingTransferOnHold());
  EXPECT_EQ(call->TransferToNameAddr(Target(), mdl::TransferOptions{}), kPending);
  EXPECT_EQ(rig.Took(), Strings{"Refer <sip:carol@127.0.0.1>"});
  Impl(call).OnReferFailed(Response(403));
  EXPECT_TRUE(call->IsTransferFailed());
  rig.timers.Advance(0);
  EXPECT_EQ(rig.Seen(), (Strings{"state 14", "state 15", "state 6", "transferUnsuccessful"}));
}

// Resuming from the wait for a target holds the other call first when one
// other call is not on hold, as a resume from plain hold does.
TEST(UserTransfer, ResumingBesideOneTalkingCallHoldsItFirst) {
  TransferRig rig;
  const auto call = rig.Talking();
  const auto other = rig.Talking(rig.partner);
  call->TransferClick();
  rig.HeldForTransfer(call);
  call->HoldClick();
  EXPECT_EQ(call->GetState(), Channel::StateResuming);
  EXPECT_EQ(rig.partner.calls, Strings{"DoHold"});
  EXPECT_TRUE(rig.Took().empty());
}

// --- attended transfer ---

TEST(AttendedTransfer, HoldsBothCallsThenRefersWithReplacesAndLetsThePartnerGo) {
  TransferRig rig;
  const auto call = rig.Talking();
  const auto partner = rig.Talking(rig.partner);
  EXPECT_EQ(call->TransferTo(partner), kPending);
  rig.HeldForTransfer(call);
  EXPECT_EQ(rig.partner.calls, Strings{"DoHold"});
  EXPECT_TRUE(rig.Took().empty());
  TransferRig::Answer(partner);
  EXPECT_EQ(rig.Took(), Strings{"ReferWithReplaces"});
  Impl(call).OnReferAccepted();
  // The partner's end (the target hung it up) is what a Replaces leads to.
  partner->Hangup();
  rig.timers.Advance(500);
  EXPECT_TRUE(call->IsTransferring());
  Terminated(call, 200);
  rig.timers.Advance(0);
  EXPECT_EQ(Last(rig.Seen()), "transferSucceeded");
}

TEST(AttendedTransfer, APartnerAlreadyOnHoldIsNotAskedAgain) {
  TransferRig rig;
  const auto call = rig.Talking();
  const auto partner = rig.Talking(rig.partner);
  partner->Hold();
  TransferRig::Answer(partner);
  rig.partner.calls.clear();
  call->TransferTo(partner);
  TransferRig::Answer(call);
  EXPECT_TRUE(rig.partner.calls.empty());
  EXPECT_EQ(Last(rig.Took()), "ReferWithReplaces");
}

// A programmatic transfer that cannot go on falls back to plain hold and
// reports its failure; a second request while a partner is set is refused.
struct AttendedFailure {
  const char* name;
  enum Step { PartnerNotAnswered, PartnerEndsDuringOurHold, PartnerRefusesHold, ReferRefused } step;
};

class AttendedTransferFailure : public ::testing::TestWithParam<AttendedFailure> {};

TEST_P(AttendedTransferFailure, LeavesTheCallOnHoldAndReportsTheFailure) {
  const AttendedFailure& row = GetParam();
  TransferRig rig;
  const auto call = rig.Talking();
  Channel::Ptr partner;
  if (row.step == AttendedFailure::PartnerNotAnswered) {
    // An incoming call not answered yet has nothing to hold.
    partner = mdl::CreateIncomingChannel(
        rig.Context(), CallRig::Caller(), [&] { return std::make_unique<calltest::ScriptedCallMedia>(rig.partner); },
        std::nullopt, L"", -1);
  } else {
    partner = rig.Talking(rig.partner);
  }
  EXPECT_EQ(call->TransferTo(partner), kPending);
  EXPECT_EQ(call->TransferTo(partner), kNotPossible);
  if (row.step == AttendedFailure::PartnerEndsDuringOurHold) {
    partner->Hangup();
    rig.timers.Advance(500);
  }
  rig.HeldForTransfer(call);
  if (row.step == AttendedFailure::PartnerRefusesHold) Impl(partner).OnOfferRejected(nullptr);
  if (row.step == AttendedFailure::ReferRefused) {
    TransferRig::Answer(partner);
    Impl(call).OnReferFailed(Response(403));
  }
  rig.timers.Advance(0);
  EXPECT_TRUE(call->IsOnLocalHold());
  EXPECT_FALSE(call->IsTransferring());
  EXPECT_EQ(Last(rig.Seen()), "transferUnsuccessful");
  // Only a refusal of the REFER has a reason to tell the user.
  EXPECT_EQ(rig.completed, row.step == AttendedFailure::ReferRefused ? Strings{"403 " + kPartner} : Strings{});
  // The partner is let go: a new attended transfer can be asked for.
  EXPECT_NE(call->TransferTo(rig.Talking(rig.partner)), kNotPossible);
}

INSTANTIATE_TEST_SUITE_P(Table, AttendedTransferFailure,
                         ::testing::Values(AttendedFailure{"PartnerNotAnswered", AttendedFailure::PartnerNotAnswered},
                                           AttendedFailure{"PartnerEndsDuringOurHold",
                                                           AttendedFailure::PartnerEndsDuringOurHold},
                                           AttendedFailure{"PartnerRefusesHold", AttendedFailure::PartnerRefusesHold},
                                           AttendedFailure{"ReferRefused", AttendedFailure::ReferRefused}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(AttendedTransfer, AUserTransferWhosePartnerFailsWaitsForAnotherTarget) {
  TransferRig rig;
  const auto call = rig.Talking();
  const auto partner = rig.Talking(rig.partner);
  call->TransferClick();
  rig.HeldForTransfer(call);
  call->TransferTo(partner);
  Impl(partner).OnOfferRejected(nullptr);
  EXPECT_TRUE(call->IsPreparingTransferOnHold());
  EXPECT_EQ(call->TransferToNameAddr(Target(), mdl::TransferOptions{}), kPending);
  EXPECT_EQ(rig.Took(), Strings{"Refer <sip:carol@127.0.0.1>"});
}

// --- park and camp-on ---

struct ParkRow {
  const char* name;
  std::string settings;
  Strings took;
};

class Park : public ::testing::TestWithParam<ParkRow> {};

TEST_P(Park, SendsABlindTransferToTheParkServerOrNothing) {
  const ParkRow& row = GetParam();
  TransferRig rig(row.settings);
  const auto call = rig.Talking();
  call->ParkClick();
  Strings took = rig.Took();
  if (!took.empty()) {
    TransferRig::Answer(call);
    for (const std::string& t : rig.Took()) took.push_back(t);
  }
  EXPECT_EQ(took, row.took);
}

INSTANTIATE_TEST_SUITE_P(
    Table, Park,
    ::testing::Values(ParkRow{"ToTheServer",
                              "<call-park-uri>sip:park@127.0.0.3</call-park-uri>",
                              {"StopPlayout", "StopSend", "DoHold", "ExecuteCurrentSdps", "StopSend",
                               "Refer <sip:park@127.0.0.3>"}},
                      ParkRow{"NoServer", "", {}},
                      ParkRow{"UnreadableServer", "<call-park-uri>sip:park@</call-park-uri>", {}},
                      // Parses, but names nobody: logged, the call goes on.
                      ParkRow{"ServerNamingNobody", "<call-park-uri>sip:127.0.0.3</call-park-uri>", {}}),
    [](const auto& info) { return std::string(info.param.name); });

struct CampOnRow {
  const char* name;
  std::map<std::wstring, std::wstring> parameters;
  std::string refer;
};

class CampOn : public ::testing::TestWithParam<CampOnRow> {};

TEST_P(CampOn, TransfersTheCallBackToItsGroupWithTheParametersInOrder) {
  const CampOnRow& row = GetParam();
  TransferRig rig;
  const auto call = rig.TalkingFromQueue(row.parameters);
  call->CampOnClick();
  TransferRig::Answer(call);
  const Strings took = rig.Took();
  ASSERT_FALSE(took.empty());
  EXPECT_EQ(took.back(), row.refer);
}

INSTANTIATE_TEST_SUITE_P(
    Table, CampOn,
    ::testing::Values(
        CampOnRow{"GroupAndQueueIndex",
                  {{L"x-queue-index", L"3"}, {L"x-attendant-group", L"sales"}},
                  "Refer <sip:queue7@pbx.example.com;x-camp-on=true;x-attendant-group=sales;"
                  "x-attendant-domain=pbx.example.com;x-queue-index=3>"},
        CampOnRow{"NeitherGroupNorIndex", {}, "Refer <sip:queue7@pbx.example.com;x-camp-on=true;x-attendant-domain=pbx.example.com>"}),
    [](const auto& info) { return std::string(info.param.name); });

// A camp-on at a target of the user's choice: the target gets "x-camp-on"
// and, when the call came through a queue with a group, that group and the
// queue's domain; the call's own queue is the plain camp-on.
struct CampOnToRow {
  const char* name;
  std::map<std::wstring, std::wstring> parameters;
  const char* target;
  bool holdAndWait;
  mdl::ICallControl::OperationResult result;
  const char* refer;
  // Whether the call was held before the REFER.
  bool held;
};

std::ostream& operator<<(std::ostream& out, const CampOnToRow& r) { return out << r.name; }

class CampOnTo : public ::testing::TestWithParam<CampOnToRow> {};

TEST_P(CampOnTo, NamesTheTargetWithTheGroupTheCallCameThrough) {
  const CampOnToRow& row = GetParam();
  TransferRig rig;
  const auto call = rig.TalkingFromQueue(row.parameters);
  EXPECT_EQ(call->CampOnTo(Target(row.target), row.holdAndWait), row.result);
  TransferRig::Answer(call);
  const Strings took = rig.Took();
  const auto refer = std::find_if(took.begin(), took.end(), [](const std::string& t) { return t.rfind("Refer", 0) == 0; });
  ASSERT_NE(refer, took.end());
  EXPECT_EQ(*refer, row.refer);
  EXPECT_EQ(std::find(took.begin(), refer, "DoHold") != refer, row.held);
}

INSTANTIATE_TEST_SUITE_P(
    Table, CampOnTo,
    ::testing::Values(
        CampOnToRow{"GroupAndDomain",
                    {{L"x-attendant-group", L"sales"}, {L"x-queue-index", L"3"}},
                    "<sip:desk4@pbx.example.com>",
                    true,
                    kPending,
                    "Refer <sip:desk4@pbx.example.com;x-camp-on=true;x-attendant-group=sales;"
                    "x-attendant-domain=pbx.example.com>",
                    true},
        // Without a group the domain says nothing either.
        CampOnToRow{"NoGroup", {{L"x-queue-index", L"3"}}, "<sip:desk4@pbx.example.com>", true, kPending,
                    "Refer <sip:desk4@pbx.example.com;x-camp-on=true>", true},
        // Neither held first nor waited for: the REFER goes out at once.
        CampOnToRow{"WithoutHold", {{L"x-attendant-group", L"sales"}}, "<sip:desk4@pbx.example.com>", false,
                    kPending,
                    "Refer <sip:desk4@pbx.example.com;x-camp-on=true;x-attendant-group=sales;"
                    "x-attendant-domain=pbx.example.com>",
                    false},
        CampOnToRow{"TheCallsOwnQueue",
                    {{L"x-attendant-group", L"sales"}, {L"x-queue-index", L"3"}},
                    "<sip:queue7@pbx.example.com>",
                    true,
                    mdl::ICallControl::OperationDone,
                    "Refer <sip:queue7@pbx.example.com;x-camp-on=true;x-attendant-group=sales;"
                    "x-attendant-domain=pbx.example.com;x-queue-index=3>",
                    true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CampOnTo, ACallThatCannotTransferNowIsRefusedAndNothingIsSent) {
  TransferRig rig;
  const auto call = rig.Outgoing();
  EXPECT_EQ(call->CampOnTo(Target(), true), kNotPossible);
  rig.timers.Advance(0);
  for (const std::string& step : rig.Took()) EXPECT_EQ(step.find("Refer"), std::string::npos) << step;
}

// A call that took over a camped-on call tells whom it waits for and since
// when; a time that is no number is unknown (-1), and without the camp-on
// mark the call is none.
TEST(CampOn, InfoOfATakenOverCall) {
  struct Row {
    const char* name;
    std::map<std::wstring, std::wstring> parameters;
    bool campOn;
    std::int32_t received;
  };
  const std::vector<Row> rows = {
      {"camped on since 95 s", {{L"x-camp-on-duration", L"30"}, {L"x-initial-received", L"95"}}, true, 95},
      {"no time", {{L"x-camp-on-duration", L"30"}}, true, -1},
      {"a time that is no number", {{L"x-camp-on-duration", L"30"}, {L"x-initial-received", L"9x"}}, true, -1},
      {"no camp-on", {{L"x-initial-received", L"95"}}, false, 7},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    TransferRig rig;
    const auto call = rig.TalkingFromQueue(row.parameters);
    mdl::RemoteId party;
    std::int32_t received = 7;
    EXPECT_EQ(call->GetCampOnInfo(party, received), row.campOn);
    EXPECT_EQ(received, row.received);
    if (row.campOn) {
      EXPECT_EQ(party.GetAddress(), L"queue7@pbx.example.com");
    }
  }
}

TEST(CampOn, ACallThatCameThroughNoQueueIsNotTransferred) {
  TransferRig rig;
  const auto call = rig.Talking();
  call->CampOnClick();
  EXPECT_TRUE(rig.Took().empty());
  EXPECT_TRUE(call->IsTalking());
}

}  // namespace call_transfer_test
