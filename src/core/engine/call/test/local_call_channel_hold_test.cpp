// Hold and resume of a connected call, with and without music on hold, on a
// scripted media leg and a scripted music leg, with the clock moved by hand.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <boost/make_shared.hpp>
#include <gtest/gtest.h>

#include "call_rig.h"
#include "engine/call/local_call_channel.h"
#include "engine/remote_settings/remote_settings.h"
#include "resip/sip_message.h"
#include "scripted_moh_leg.h"

namespace call_hold_test {

using calltest::CallRig;
using Channel = mdl::ILocalCallChannel;

mdl::LocalCallChannel& Impl(const Channel::Ptr& c) { return calltest::ChannelOf(*c); }

resip::SipMessage Response(int code) {
  return resip::SipMessage::parseFragment(
      resip::Data("SIP/2.0 " + std::to_string(code) + " No\r\nCSeq: 2 INVITE\r\nCall-ID: c1\r\n\r\n"));
}

// A rig whose calls may hold with music: the server's address is configured
// when `music` is set, and each leg the call makes is a scripted one.
struct HoldRig : CallRig {
  explicit HoldRig(bool music = false) {
    if (music) {
      account.remoteSettings = boost::make_shared<mdl::RemoteSettings>(
          "<user-info><configuration-settings><music-on-hold-uri>sip:moh@127.0.0.2</music-on-hold-uri>"
          "</configuration-settings></user-info>");
    }
  }
  mdl::CallChannelContext Context() {
    mdl::CallChannelContext context = CallRig::Context();
    context.makeMohLeg = [this](const resip::NameAddr&) -> std::unique_ptr<mdl::moh::IMusicOnHoldLeg> {
      if (!legsPossible) return nullptr;
      auto leg = std::make_unique<calltest::ScriptedMohLeg>(media, legRefuses, legsMade, legsAlive);
      leg_ = leg.get();
      return leg;
    };
    return context;
  }
  // A connected outgoing call, registered with the manager, its set-up
  // forgotten.
  Channel::Ptr Talking() {
    const auto channel = mdl::CreateOutgoingChannel(Context(), Caller(), Maker(), false);
    manager.AddChannel(channel);
    channel->InitOutgoing();
    Impl(channel).OnConnectedUac(
        resip::SipMessage::parseFragment(resip::Data("SIP/2.0 200 OK\r\nCSeq: 1 INVITE\r\n\r\n")));
    Watch(channel);
    Took();
    return channel;
  }
  void Watch(const Channel::Ptr& c) {
    auto note = [this](const std::string& what) { return [this, what](mdl::ICallControl&) { seen.push_back(what); }; };
    keep.push_back(c->ConnectOnHoldSucceeded(note("holdSucceeded")));
    keep.push_back(c->ConnectOnHoldFailed(note("holdFailed")));
    keep.push_back(c->ConnectOnUnholdSucceeded(note("unholdSucceeded")));
    keep.push_back(c->ConnectOnUnholdFailed(note("unholdFailed")));
    reminders.push_back(c->ConnectOnHoldReminder([this](Channel::Ptr) { seen.push_back("holdReminder"); }));
    states.push_back(
        c->ConnectOnStateChanged([this](Channel::Ptr ch) { seen.push_back("state " + std::to_string(ch->GetState())); }));
  }
  // The far end's answer to our re-INVITE, or its refusal (0: none came).
  static void Answer(const Channel::Ptr& c) { Impl(c).OnRemoteAnswer(nullptr, calltest::AudioSdp()); }
  static void Refuse(const Channel::Ptr& c, int code) {
    if (code == 0) {
      Impl(c).OnOfferRejected(nullptr);
    } else {
      const resip::SipMessage response = Response(code);
      Impl(c).OnOfferRejected(&response);
    }
  }
  // Puts the call on hold and has the hold answered; with music, the server
  // offers first.
  void Held(const Channel::Ptr& c) {
    c->HoldClick();
    if (leg_) leg_->Offers(900);
    Answer(c);
    Took();
    seen.clear();
  }
  calltest::ScriptedMohLeg& Leg() { return *leg_; }
  std::vector<std::string> Seen() { return std::exchange(seen, {}); }

  bool legsPossible = true;
  std::string legRefuses;
  int legsMade = 0;
  int legsAlive = 0;
  calltest::ScriptedMohLeg* leg_ = nullptr;
  std::vector<std::string> seen;
  std::vector<mdl::ICallControl::OutcomeSignal::Connection> keep;
  std::vector<Channel::ChannelSignal::Connection> reminders;
  std::vector<Channel::ChannelSignal::Connection> states;
};

using Strings = std::vector<std::string>;

// --- plain hold and resume ---

TEST(CallHold, APlainHoldAndResumeGoThroughTheirStatesAndSignals) {
  HoldRig rig;
  const auto call = rig.Talking();
  call->HoldClick();
  EXPECT_EQ(rig.Took(), Strings{"DoHold"});
  EXPECT_EQ(rig.Seen(), Strings{"state 7"});
  HoldRig::Answer(call);
  EXPECT_EQ(rig.Took(), (Strings{"ExecuteCurrentSdps", "StopSend"}));
  EXPECT_EQ(rig.Seen(), (Strings{"holdSucceeded", "state 6"}));
  EXPECT_TRUE(call->IsOnLocalHold());
  EXPECT_TRUE(call->IsHeld());
  EXPECT_TRUE(rig.media.muted);
  call->HoldClick();
  EXPECT_EQ(rig.Took(), Strings{"DoUnhold"});
  HoldRig::Answer(call);
  EXPECT_EQ(rig.Took(), Strings{"ExecuteCurrentSdps"});
  EXPECT_EQ(rig.Seen(), (Strings{"state 8", "unholdSucceeded", "state 5"}));
  EXPECT_TRUE(call->IsTalking());
  EXPECT_FALSE(rig.media.muted);
}

TEST(CallHold, ARefusedHoldReturnsToTalkingWithItsMediaRestarted) {
  HoldRig rig;
  const auto call = rig.Talking();
  call->Hold();
  rig.Took();
  HoldRig::Refuse(call, 488);
  EXPECT_EQ(rig.Took(), (Strings{"StartPlayout", "StartSend"}));
  EXPECT_EQ(rig.Seen(), (Strings{"state 7", "holdFailed", "state 5"}));
  EXPECT_TRUE(call->IsTalking());
}

TEST(CallHold, AHoldPressedWhileHoldingIsHandledOnceTheHoldIsAnswered) {
  HoldRig rig;
  const auto call = rig.Talking();
  call->HoldClick();
  call->HoldClick();
  EXPECT_EQ(rig.Took(), Strings{"DoHold"});
  HoldRig::Answer(call);
  // Held, then the deferred press resumes.
  EXPECT_EQ(rig.Took(), (Strings{"ExecuteCurrentSdps", "StopSend", "DoUnhold"}));
  EXPECT_EQ(call->GetState(), Channel::StateResuming);
}

TEST(CallHold, HoldCalledOnAHeldCallAndResumeCalledOnATalkingOneDoNothing) {
  HoldRig rig;
  const auto call = rig.Talking();
  EXPECT_EQ(call->Unhold(), mdl::ICallControl::OperationDone);
  EXPECT_TRUE(rig.Took().empty());
  rig.Held(call);
  EXPECT_EQ(call->Hold(), mdl::ICallControl::OperationDone);
  EXPECT_TRUE(rig.Took().empty());
  EXPECT_TRUE(call->IsOnLocalHold());
}

// The far end's re-offers while talking tell whether it holds the call.
TEST(CallHold, TheFarEndsReofferSetsHeldByRemoteOrTalking) {
  HoldRig rig;
  const auto call = rig.Talking();
  rig.media.remoteHold = true;
  Impl(call).OnRemoteOffer(calltest::AudioSdp("sendonly", 2));
  EXPECT_EQ(call->GetState(), Channel::StateRemoteHold);
  rig.media.remoteHold = false;
  Impl(call).OnRemoteOffer(calltest::AudioSdp("sendrecv", 3));
  EXPECT_EQ(call->GetState(), Channel::StateConnected);
  EXPECT_EQ(rig.Took(), (Strings{"OnRemoteOffer", "OnRemoteOffer"}));
}

// --- the retries of a re-INVITE the dialog cannot send yet ---

struct Retry {
  const char* name;
  bool resume;
  // Refusals before the dialog takes the re-INVITE; -1: it never does.
  int refusals;
  Strings outcome;
  bool heldAfter;
};

class CallHoldRetry : public ::testing::TestWithParam<Retry> {};

// Tried at once, then after 200, 400, … 25600 ms: the ninth refusal comes at
// 51000 ms and ends the request as a refused one.
TEST_P(CallHoldRetry, GivesUpAfterTheNinthRefusal) {
  const Retry& row = GetParam();
  HoldRig rig;
  const auto call = rig.Talking();
  if (row.resume) rig.Held(call);
  rig.media.refuseFrom = row.resume ? "DoUnhold" : "DoHold";
  rig.media.refusals = row.refusals;
  call->HoldClick();
  rig.timers.Advance(50999);
  EXPECT_EQ(rig.Seen(), Strings{row.resume ? "state 8" : "state 7"});
  rig.timers.Advance(1);
  EXPECT_EQ(rig.Seen(), row.outcome);
  EXPECT_EQ(call->IsOnLocalHold(), row.heldAfter);
  const Strings took = rig.Took();
  const auto sent = std::count(took.begin(), took.end(), row.resume ? "DoUnhold" : "DoHold");
  EXPECT_EQ(sent, row.refusals < 0 ? 0 : 1);
  EXPECT_EQ(std::count_if(took.begin(), took.end(), [](const std::string& t) { return t.ends_with("refused"); }),
            row.refusals < 0 ? 9 : row.refusals);
  rig.timers.Advance(100000);
  EXPECT_TRUE(rig.Seen().empty() || row.heldAfter);
}

INSTANTIATE_TEST_SUITE_P(
    Table, CallHoldRetry,
    ::testing::Values(Retry{"HoldNeverSent", false, -1, {"holdFailed", "state 5"}, false},
                      // The ninth attempt goes out: the hold waits for its answer.
                      Retry{"HoldSentAtTheLastAttempt", false, 8, {}, false},
                      Retry{"ResumeNeverSent", true, -1, {"unholdFailed", "state 6"}, true}),
    [](const auto& info) { return std::string(info.param.name); });

// --- the hold reminder ---

TEST(CallHoldReminder, FiresOnce30SecondsIntoTheHold) {
  HoldRig rig;
  const auto call = rig.Talking();
  rig.Held(call);
  rig.timers.Advance(29999);
  EXPECT_TRUE(rig.Seen().empty());
  rig.timers.Advance(1);
  EXPECT_EQ(rig.Seen(), Strings{"holdReminder"});
  rig.timers.Advance(120000);
  EXPECT_TRUE(rig.Seen().empty());
}

TEST(CallHoldReminder, AResumeCancelsItAndAFailedResumeStartsANewWait) {
  HoldRig rig;
  const auto call = rig.Talking();
  rig.Held(call);
  rig.timers.Advance(20000);
  call->HoldClick();
  rig.timers.Advance(20000);
  HoldRig::Refuse(call, 500);
  EXPECT_EQ(rig.Seen(), (Strings{"state 8", "unholdFailed", "state 6"}));
  rig.timers.Advance(29999);
  EXPECT_TRUE(rig.Seen().empty());
  rig.timers.Advance(1);
  EXPECT_EQ(rig.Seen(), Strings{"holdReminder"});
}

// --- the hold decision ---

struct Decision {
  const char* name;
  bool music;
  std::string remote;
  // Whether the leg can be made, and what the server does before it offers.
  bool legPossible;
  std::function<void(HoldRig&)> server;
  Strings took;
};

class CallHoldDecision : public ::testing::TestWithParam<Decision> {};

TEST_P(CallHoldDecision, HoldsWithMusicOnlyWhereItFits) {
  const Decision& row = GetParam();
  HoldRig rig(row.music);
  rig.media.remote = row.remote;
  rig.legsPossible = row.legPossible;
  const auto call = rig.Talking();
  call->HoldClick();
  if (row.server) row.server(rig);
  rig.timers.Advance(0);
  EXPECT_EQ(rig.Took(), row.took);
  EXPECT_EQ(call->GetState(), Channel::StateHolding);
}

INSTANTIATE_TEST_SUITE_P(
    Table, CallHoldDecision,
    ::testing::Values(
        Decision{"NoMusicServer", false, "<sip:bob@127.0.0.1>", true, nullptr, {"DoHold"}},
        // The re-INVITE waits for the server's offer, which it carries.
        Decision{"WaitsForTheServersOffer", true, "<sip:bob@127.0.0.1>", true, nullptr, {"moh invite"}},
        Decision{"OffersTheServersMedia", true, "<sip:bob@127.0.0.1>", true,
                 [](HoldRig& r) { r.Leg().Offers(900); }, {"moh invite", "DoMohHold 900"}},
        Decision{"AConferenceIsHeldPlain", true, "<sip:conf@127.0.0.1;conf-id=7>", true, nullptr, {"DoHold"}},
        Decision{"AnAdHocConferenceIsHeldPlain", true, "<sip:conf@127.0.0.1;ad-hoc-conf-id=7>", true, nullptr,
                 {"DoHold"}},
        Decision{"NoLegCanBeMade", true, "<sip:bob@127.0.0.1>", false, nullptr, {"DoHold"}},
        // The server refused, or hung up before it offered.
        Decision{"TheLegEndsBeforeItOffers", true, "<sip:bob@127.0.0.1>", true,
                 [](HoldRig& r) { r.Leg().terminated(); }, {"moh invite", "DoHold", "moh end"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CallHoldWithMusic, TheHeldPartysAnswerGoesToTheServerAndTheResumeOffersTheSavedSdp) {
  HoldRig rig(true);
  const auto call = rig.Talking();
  call->HoldClick();
  rig.Leg().Offers(900);
  HoldRig::Answer(call);
  EXPECT_EQ(rig.Took(), (Strings{"moh invite", "DoMohHold 900", "moh answer - 1", "ExecuteCurrentSdps", "StopSend"}));
  EXPECT_TRUE(call->IsOnLocalHold());
  call->HoldClick();
  // Our own SDP as it was before the hold (version 1), and the leg goes.
  EXPECT_EQ(rig.Took(), Strings{"DoUnholdWithSdp 1"});
  rig.timers.Advance(0);
  EXPECT_EQ(rig.legsAlive, 0);
  HoldRig::Answer(call);
  EXPECT_TRUE(call->IsTalking());
  // A second hold calls the server anew and saves the SDP again.
  rig.Took();
  rig.Held(call);
  EXPECT_EQ(rig.legsMade, 2);
  call->HoldClick();
  // Our SDP since the first resume: version 3 (1, the music offer 2, the resume 3).
  EXPECT_EQ(rig.Took(), Strings{"DoUnholdWithSdp 3"});
}

// A refused hold leaves no leg behind: the next hold calls the server and
// re-offers, instead of taking the call for held.
TEST(CallHoldWithMusic, ARefusedHoldEndsTheLegSoTheNextHoldOffersAgain) {
  HoldRig rig(true);
  const auto call = rig.Talking();
  call->HoldClick();
  rig.Leg().Offers(900);
  HoldRig::Refuse(call, 488);
  rig.timers.Advance(0);
  EXPECT_EQ(rig.legsAlive, 0);
  EXPECT_TRUE(call->IsTalking());
  rig.Took();
  call->HoldClick();
  EXPECT_EQ(call->GetState(), Channel::StateHolding);
  rig.Leg().Offers(901);
  EXPECT_EQ(rig.Took(), (Strings{"moh invite", "DoMohHold 901"}));
  EXPECT_EQ(rig.legsMade, 2);
}

// The SDP saved before a hold with music stays until a resume is answered:
// a refused resume is tried again with it, not with the server's media.
TEST(CallHoldWithMusic, ARefusedResumeKeepsTheSavedSdpForTheNextOne) {
  HoldRig rig(true);
  const auto call = rig.Talking();
  rig.Held(call);
  call->HoldClick();
  HoldRig::Refuse(call, 488);
  EXPECT_TRUE(call->IsOnLocalHold());
  rig.Took();
  call->HoldClick();
  EXPECT_EQ(rig.Took(), Strings{"DoUnholdWithSdp 1"});
}

// --- the relay between the held party and the music server ---

struct Relay {
  const char* name;
  std::function<void(HoldRig&, const Channel::Ptr&)> steps;
  Strings took;
};

class CallHoldRelay : public ::testing::TestWithParam<Relay> {};

TEST_P(CallHoldRelay, PassesEachOfferToTheOtherSideAndItsAnswerBack) {
  HoldRig rig(true);
  const auto call = rig.Talking();
  rig.Held(call);
  GetParam().steps(rig, call);
  EXPECT_EQ(rig.Took(), GetParam().took);
  EXPECT_TRUE(call->IsOnLocalHold());
}

void FarEndOffers(HoldRig&, const Channel::Ptr& c) { Impl(c).OnRemoteOffer(calltest::AudioSdp("sendrecv", 5)); }

INSTANTIATE_TEST_SUITE_P(
    Table, CallHoldRelay,
    ::testing::Values(
        Relay{"FarEndOfferAnsweredByTheServer",
              [](HoldRig& r, const Channel::Ptr& c) {
                FarEndOffers(r, c);
                r.Leg().Answers(902);
              },
              {"moh offer - 5", "ProvideAnswer 902"}},
        Relay{"FarEndOfferRefusedByTheServerWithItsCode",
              [](HoldRig& r, const Channel::Ptr& c) {
                FarEndOffers(r, c);
                const resip::SipMessage refusal = Response(488);
                r.Leg().rejected(&refusal);
              },
              {"moh offer - 5", "Reject 488"}},
        Relay{"FarEndOfferRefusedWithoutAResponse",
              [](HoldRig& r, const Channel::Ptr& c) {
                FarEndOffers(r, c);
                r.Leg().rejected(nullptr);
              },
              {"moh offer - 5", "Reject 491"}},
        Relay{"TheServersDialogBusy",
              [](HoldRig& r, const Channel::Ptr& c) {
                r.legRefuses = "offer";
                FarEndOffers(r, c);
              },
              {"moh offer - 5", "Reject 491"}},
        // While the relay waits, a second offer is answered with our own SDP.
        Relay{"ASecondOfferWhileWaiting",
              [](HoldRig& r, const Channel::Ptr& c) {
                FarEndOffers(r, c);
                FarEndOffers(r, c);
              },
              {"moh offer - 5", "OnRemoteOffer"}},
        Relay{"ServerOfferAnsweredByTheFarEnd",
              [](HoldRig& r, const Channel::Ptr& c) {
                r.Leg().Offers(903);
                Impl(c).OnRemoteAnswer(nullptr, calltest::AudioSdp("sendrecv", 6));
              },
              {"DoMohHold 903", "moh answer - 6"}},
        Relay{"ServerOfferRefusedByTheFarEnd",
              [](HoldRig& r, const Channel::Ptr& c) {
                r.Leg().Offers(903);
                HoldRig::Refuse(c, 488);
              },
              {"DoMohHold 903", "moh reject 488"}},
        Relay{"OurDialogBusy",
              [](HoldRig& r, const Channel::Ptr&) {
                r.media.refuseFrom = "DoMohHold";
                r.media.refusals = 1;
                r.Leg().Offers(903);
              },
              {"DoMohHold 903 refused", "moh reject 491"}},
        Relay{"FarEndAsksForAnOffer", [](HoldRig&, const Channel::Ptr& c) { Impl(c).OnOfferRequired(); },
              {"moh request offer"}},
        Relay{"ServerAsksForAnOffer", [](HoldRig& r, const Channel::Ptr&) { r.Leg().offerRequired(Response(200)); },
              {"RequestOffer"}},
        // The server hung up: the far end's offers are answered here.
        Relay{"AfterTheServerHungUp",
              [](HoldRig& r, const Channel::Ptr& c) {
                r.Leg().terminated();
                r.timers.Advance(0);
                FarEndOffers(r, c);
              },
              {"moh end", "OnRemoteOffer"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CallHoldRelay, AResumeWhileTheServersAnswerIsAwaitedAnswersTheFarEndFirst) {
  HoldRig rig(true);
  const auto call = rig.Talking();
  rig.Held(call);
  FarEndOffers(rig, call);
  call->HoldClick();
  // The answer is the SDP in force (the music offer, version 2).
  EXPECT_EQ(rig.Took(), (Strings{"moh offer - 5", "ProvideAnswer 2", "DoUnholdWithSdp 1"}));
}

TEST(CallHoldRelay, WithoutALegTheCallAnswersItself) {
  HoldRig rig;
  const auto call = rig.Talking();
  rig.Held(call);
  FarEndOffers(rig, call);
  Impl(call).OnOfferRequired();
  EXPECT_EQ(rig.Took(), (Strings{"OnRemoteOffer", "ProvideLocalOffer"}));
  EXPECT_EQ(call->GetState(), Channel::StateOnHold);
}

// --- resuming while other calls talk ---

TEST(CallHoldOthers, AResumeHoldsTheOtherTalkingCallFirst) {
  HoldRig rig;
  const auto held = rig.Talking();
  rig.Held(held);
  const auto other = rig.Talking();
  held->HoldClick();
  EXPECT_EQ(held->GetState(), Channel::StateResuming);
  EXPECT_EQ(other->GetState(), Channel::StateHolding);
  EXPECT_EQ(rig.Took(), Strings{"DoHold"});
  HoldRig::Answer(other);
  EXPECT_TRUE(other->IsOnLocalHold());
  EXPECT_EQ(rig.Took(), (Strings{"ExecuteCurrentSdps", "StopSend", "DoUnhold"}));
}

// A request whose other call refused is over: a later hold of that call by
// someone else does not resume this one.
TEST(CallHoldOthers, TheOutcomeOfOneRequestIsHeardOnce) {
  HoldRig rig;
  const auto held = rig.Talking();
  rig.Held(held);
  const auto other = rig.Talking();
  held->HoldClick();
  HoldRig::Refuse(other, 488);
  EXPECT_TRUE(held->IsOnLocalHold());
  EXPECT_TRUE(other->IsTalking());
  other->HoldClick();
  HoldRig::Answer(other);
  EXPECT_TRUE(other->IsOnLocalHold());
  EXPECT_TRUE(held->IsOnLocalHold());
}

}  // namespace call_hold_test
