// A call's set-up and tear-down as its states drive them, on a clock moved
// by hand: the status runs, the local ring-back, answering (by hand and by
// itself), the texts of a call the far end ended and the removal delays.

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "call_rig.h"
#include "engine/call/call_channel_factory.h"
#include "engine/call/iintercom_channel.h"
#include "engine/call/local_call_channel.h"
#include "resip/sip_message.h"

// Named: its helpers must not meet those of the other tests built with it.
namespace callsetup {

using calltest::CallRig;
using calltest::ChannelLog;
using Channel = mdl::ILocalCallChannel;
using Strings = std::vector<std::string>;

// The stack's events, such as OnProvisional or OnTerminated, are played on the implementation
// rather than on the interface the rig hands out. ChannelOf looks behind the proxy first; a call
// that is neither a proxy nor a LocalCallChannel makes its reference cast throw std::bad_cast.
mdl::LocalCallChannel& Impl(Channel& c) { return calltest::ChannelOf(c); }

// Builds a parsed SIP message from plain text. Callers end each header line with CRLF, so one more
// CRLF here makes the blank line that closes the headers; a text whose last line lacks its CRLF
// would get that line ended, but no blank line.
resip::SipMessage Message(std::string text) {
  // The size test has to come first: for a text shorter than four characters the subtraction would
  // wrap, and compare would throw std::out_of_range.
  if (text.size() < 4 || text.compare(text.size() - 4, 4, "\r\n\r\n") != 0) text += "\r\n";
  return resip::SipMessage::parseFragment(resip::Data(text));
}

// Response(180) gives "SIP/2.0 180 X" with a CSeq for the INVITE. The reason phrase is a constant
// X, so no expected text in these tests can come from it.
resip::SipMessage Response(int code) {
  return Message("SIP/2.0 " + std::to_string(code) + " X\r\nCSeq: 1 INVITE\r\n");
}

// The extra headers go in after the CSeq line and each must end with CRLF. An empty string is fine
// and gives a BYE without a Reason.
resip::SipMessage Bye(const std::string& headers) {
  return Message(
      "BYE sip:alice@127.0.0.1 SIP/2.0\r\nFrom: <sip:bob@127.0.0.1>;tag=1\r\nTo: <sip:alice@127.0.0.1>;tag=2\r\n"
      "Call-ID: c1\r\nCSeq: 2 BYE\r\n" +
      headers);
}

void Ring180(Channel& c) { Impl(c).OnProvisional(Response(180)); }
void Progress183(Channel& c) { Impl(c).OnProvisional(Response(183)); }
void EarlyMedia(Channel& c) { Impl(c).OnEarlyMedia({}, Response(183), calltest::AudioSdp()); }
// For an incoming call this is the step that starts the ringing: the leg gets SetRemoteOffer, then
// Provisional 180, and listeners hear state 3. Before it the call is still in its initial state.
void Offer(Channel& c) { Impl(c).OnRemoteOffer(calltest::AudioSdp()); }

// --- placing a call ---

struct Outgoing {
  const char* name;
  // Run once the INVITE has gone out. A step may empty the rig's records itself, and what it takes
  // is then missing from the final comparison.
  std::function<void(CallRig&, Channel&)> steps;
  // Everything since the channel was made, so the state 0 of the set-up leads each list.
  Strings states;
  Strings media;  // what the media leg was asked, after the INVITE
};

// GoogleTest prints a row through this when it reports a failure; without it the row, which holds
// a std::function, would appear as raw bytes.
std::ostream& operator<<(std::ostream& out, const Outgoing& o) { return out << o.name; }

// The instantiation below gives these rows the suite name Calls/OutgoingSetUp. That keeps them
// apart from the plain TESTs named OutgoingSetUp, which use another fixture class and could not
// share a suite with them.
class OutgoingSetUp : public ::testing::TestWithParam<Outgoing> {};

TEST_P(OutgoingSetUp, StatusAndRingBackFollowTheFarEnd) {
  const Outgoing& row = GetParam();
  CallRig rig;
  const auto channel = rig.Outgoing();
  // Attached before InitOutgoing, or the first status would be missed.
  ChannelLog log(channel);
  channel->InitOutgoing();
  // Drops the record of the INVITE, so that a row lists only what its own steps caused. The
  // channel log is left alone on purpose.
  rig.Took();
  row.steps(rig, *channel);
  EXPECT_EQ(log.Take(), row.states);
  EXPECT_EQ(rig.Took(), row.media);
}

INSTANTIATE_TEST_SUITE_P(
    Calls, OutgoingSetUp,
    ::testing::Values(
        // 180 without early media: our own ring-back after a second, until
        // the answer.
        Outgoing{"RingsThenAnswered",
                 [](CallRig& rig, Channel& c) {
                   // Traced: the 180 gives state 1 at 0 ms, nothing plays at 999 ms, the file
                   // starts at 1000 ms, and the 200 gives state 5 and stops the file.
                   Ring180(c);
                   rig.timers.Advance(999);
                   EXPECT_TRUE(rig.Took().empty());
                   rig.timers.Advance(1);
                   Impl(c).OnConnectedUac(Response(200));
                 },
                 {"state 0", "state 1", "state 5"},
                 {"PlayFile alerting.wav", "StopPlayingFile"}},
        // 183 with SDP and no 180: no ring-back; the first packet says early
        // media, and only the first.
        Outgoing{"EarlyMediaWithoutRinging",
                 [](CallRig& rig, Channel& c) {
                   // A 183 reports no status of its own; state 2 comes with the first packet.
                   Progress183(c);
                   EarlyMedia(c);
                   // While early media runs the microphone stays closed, so the far end hears
                   // nothing before the call is answered.
                   EXPECT_TRUE(rig.media.muted);
                   rig.media.rtp();
                   rig.media.rtp();
                   // Well past the second after which a ring-back would have started, which shows
                   // that none was scheduled.
                   rig.timers.Advance(5000);
                 },
                 {"state 0", "state 2"},
                 {}},
        // A 180 after early RTP: status 2 at once, no ring-back.
        Outgoing{"RingingAfterEarlyMedia",
                 [](CallRig& rig, Channel& c) {
                   Progress183(c);
                   EarlyMedia(c);
                   rig.media.rtp();
                   // The 180 reports state 2 again instead of falling back to state 1, so
                   // listeners must cope with the same status twice in a row.
                   Ring180(c);
                   rig.timers.Advance(5000);
                 },
                 {"state 0", "state 2", "state 2"},
                 {}},
        // RTP within the second: the ring-back never starts.
        Outgoing{"EarlyMediaWithinTheSecond",
                 [](CallRig& rig, Channel& c) {
                   Ring180(c);
                   EarlyMedia(c);
                   rig.timers.Advance(500);
                   // The packet comes at 500 ms, halfway to the ring-back due at 1000 ms, and
                   // cancels it. As nothing had started, no StopPlayingFile is expected either.
                   rig.media.rtp();
                   rig.timers.Advance(5000);
                 },
                 {"state 0", "state 1", "state 2"},
                 {}},
        // Early media that comes after the ring-back started stops it.
        Outgoing{"EarlyMediaStopsTheRingBack",
                 [](CallRig& rig, Channel& c) {
                   Ring180(c);
                   rig.timers.Advance(1000);
                   EarlyMedia(c);
                   rig.media.rtp();
                 },
                 {"state 0", "state 1", "state 2"},
                 {"PlayFile alerting.wav", "StopPlayingFile"}},
        // A second 180 waits a whole second again.
        Outgoing{"ASecondRingingWaitsAgain",
                 [](CallRig& rig, Channel& c) {
                   Ring180(c);
                   rig.timers.Advance(600);
                   // This restarts the wait at 600 ms. The check at 1200 ms would already find the
                   // file playing if the first timer had run on; the new one is due at 600 + 1000
                   // = 1600 ms, which the last step of 400 reaches.
                   Ring180(c);
                   rig.timers.Advance(600);
                   EXPECT_TRUE(rig.Took().empty());
                   rig.timers.Advance(400);
                 },
                 {"state 0", "state 1", "state 1"},
                 {"PlayFile alerting.wav"}},
        // The update of early media opens the microphone again.
        Outgoing{"EarlyMediaUpdate",
                 [](CallRig& rig, Channel& c) {
                   Progress183(c);
                   EarlyMedia(c);
                   Impl(c).OnEarlyMediaUpdate({});
                   EXPECT_FALSE(rig.media.muted);
                   // After the update a first packet no longer counts as early media: state 2 is
                   // absent from the expected list.
                   rig.media.rtp();
                 },
                 {"state 0"},
                 {}},
        // Hung up while our ring-back plays: it stops, the tone plays.
        Outgoing{"HungUpWhileRinging",
                 [](CallRig& rig, Channel& c) {
                   Ring180(c);
                   rig.timers.Advance(1000);
                   c.Hangup();
                   // Moves no time, but runs the work that is already due, so the hang-up's
                   // deferred part is done before the records are compared.
                   rig.timers.Advance(0);
                   // The ring-back is played by the media leg and the hang-up tone by the alert
                   // handler, so this record holds the tone alone.
                   EXPECT_EQ(rig.alerts->Take(), Strings{"hangup"});
                 },
                 {"state 0", "state 1", "state 10", "state 16"},
                 {"PlayFile alerting.wav", "StopPlayingFile", "ReleaseMedia", "End"}},
        Outgoing{"RefusedBusy",
                 [](CallRig&, Channel& c) {
                   Ring180(c);
                   // The refusal comes before the second is over, so the ring-back has not started
                   // and the leg is asked nothing.
                   Impl(c).OnFinalFailure(Response(486));
                 },
                 {"state 0", "state 1", "state 4"},
                 {}}),
    [](const auto& info) { return std::string(info.param.name); });

// The same failure is worded by how far the call had got: one text while no response has come,
// another once a 180 has.
TEST(OutgoingSetUp, AnAnswerThatCannotBePlayedEndsTheCallWithItsReason) {
  struct Case {
    const char* name;
    std::function<void(Channel&)> before;
    std::wstring text;
  };
  for (const Case& c : {Case{"InCalling", [](Channel&) {}, L"Call failed because of incompatible media"},
                        Case{"InProceeding", Ring180, L"Call failed. Reason: Incompatible media or encryption"}}) {
    // Names the row in a failure message, since all rows run through the same assertions.
    SCOPED_TRACE(c.name);
    CallRig rig;
    const auto channel = rig.Outgoing();
    std::vector<std::wstring> said;
    const auto keep = channel->ConnectOnIncompatibleMedia([&](Channel::Ptr, const std::wstring& t) { said.push_back(t); });
    channel->InitOutgoing();
    c.before(*channel);
    rig.media.executes = false;
    // No invite session to play: the answer cannot be served.
    Impl(*channel).OnRemoteAnswer(nullptr, calltest::AudioSdp());
    // Comparing the whole list also proves that the listener is told exactly once.
    EXPECT_EQ(said, std::vector<std::wstring>{c.text});
    EXPECT_EQ(channel->GetStateText(), L"Disconnecting");
  }
}

TEST(OutgoingSetUp, AnInviteThatCannotGoOutFailsTheCall) {
  CallRig rig;
  // Set before InitOutgoing, because that is the call that sends the INVITE.
  rig.media.inviteRefused = true;
  const auto channel = rig.Outgoing();
  ChannelLog log(channel);
  channel->InitOutgoing();
  // Runs what is due at once. The listeners still hear state 0 before the failure's state 4, so a
  // refused INVITE looks to them like a call that was placed and then failed.
  rig.timers.Advance(0);
  EXPECT_EQ(channel->GetStateText(), L"Failed");
  EXPECT_EQ(log.Take(), (Strings{"state 0", "state 4"}));
}

// In the initial state a click on an outgoing call does the work of InitOutgoing and sends the
// INVITE. An incoming call has no offer yet, so the same click leaves it initial and asks nothing
// of its media.
TEST(OutgoingSetUp, AnsweringInTheInitialStatePlacesOnlyAnOutgoingCall) {
  CallRig rig;
  const auto outgoing = rig.Outgoing();
  outgoing->AnswerClick();
  EXPECT_EQ(outgoing->GetStateText(), L"Calling");
  EXPECT_EQ(rig.Took(), Strings{"Invite"});
  const auto incoming = rig.Incoming();
  incoming->AnswerClick();
  EXPECT_TRUE(incoming->IsInitial());
  EXPECT_TRUE(rig.Took().empty());
}

// --- receiving a call ---

struct AutoAnswer {
  const char* name;
  // Milliseconds until the call answers itself; 0 answers at once and -1 not at all.
  int delay;
  bool otherCallActive;
  Strings alerts;  // on ringing
  // One list for both moments, as the media record is read only after the clock has moved.
  Strings media;   // on ringing, then when the delay has passed
  Channel::State after;
  Strings alertsAfter;  // when the delay has passed
};

std::ostream& operator<<(std::ostream& out, const AutoAnswer& a) { return out << a.name; }

class IncomingAutoAnswer : public ::testing::TestWithParam<AutoAnswer> {};

// Rings one incoming call, reads the alert, then moves the clock by the row's delay and reads what
// followed. The alerts are read twice so that the ringing sound and the later one stay apart.
TEST_P(IncomingAutoAnswer, AnswersOnlyAloneAndNeverSilently) {
  const AutoAnswer& row = GetParam();
  CallRig rig;
  Channel::Ptr other;
  if (row.otherCallActive) {
    other = rig.Outgoing();
    other->InitOutgoing();
    Impl(*other).OnConnectedUac(Response(200));
    // The other call has to be connected and known to the manager, which is what the new channel
    // shares with it through its context.
    rig.manager.AddChannel(other);
  }
  // Made through the factory because the rig's own Incoming() fixes the delay at -1.
  const auto channel = mdl::CreateIncomingChannel(rig.Context(), CallRig::Caller(), rig.Maker(), std::nullopt, L"",
                                                  row.delay);
  rig.manager.AddChannel(channel);
  rig.Took();
  Offer(*channel);
  EXPECT_EQ(rig.alerts->Take(), row.alerts);
  // A call without automatic answer gets a full minute to show that it rings on; the others get
  // exactly their delay, and for 0 just the work already due.
  rig.timers.Advance(row.delay < 0 ? 60000 : row.delay);
  EXPECT_EQ(rig.Took(), row.media);
  EXPECT_EQ(channel->GetState(), row.after);
  EXPECT_EQ(rig.alerts->Take(), row.alertsAfter);
}

// With another call up, the automatic answer is given up only when the delay runs out: the ringing
// starts with the autoanswer sound as usual, and at 2000 ms a second Provisional 180 and
// ring-in-call take the place of the answer.
INSTANTIATE_TEST_SUITE_P(
    Delays, IncomingAutoAnswer,
    ::testing::Values(
        AutoAnswer{"NotAutomatic", -1, false, {"ring"}, {"SetRemoteOffer", "Provisional 180"}, Channel::StateRinging,
                   {}},
        // Answered at once, but with the sound that tells the user so.
        AutoAnswer{"AtOnce", 0, false, {"autoanswer"}, {"SetRemoteOffer", "Provisional 180", "Answer"},
                   Channel::StateConnected, {"stop"}},
        AutoAnswer{"AfterTwoSeconds", 2000, false, {"autoanswer"}, {"SetRemoteOffer", "Provisional 180", "Answer"},
                   Channel::StateConnected, {"stop"}},
        // Another call is up: this one rings (audibly) for the user to take.
        AutoAnswer{"NotWhileAnotherCallIsUp", 2000, true, {"autoanswer"},
                   {"SetRemoteOffer", "Provisional 180", "Provisional 180"}, Channel::StateRinging,
                   {"ring-in-call"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(IncomingSetUp, TheRingStopsWhenTheCallLeavesRinging) {
  CallRig rig;
  const auto channel = rig.Incoming();
  Offer(*channel);
  // Takes the ring away, so that the stop below can only come from the answer.
  rig.alerts->Take();
  channel->AnswerClick();
  EXPECT_EQ(rig.alerts->Take(), Strings{"stop"});
}

// Answering is done in two steps here: the talking call is put on hold first, and the new one
// stays in Ringing until that is done.
TEST(IncomingSetUp, AnsweringWhileAnotherCallTalksHoldsThatCallFirst) {
  CallRig rig;
  const auto other = rig.Outgoing();
  other->InitOutgoing();
  Impl(*other).OnConnectedUac(Response(200));
  rig.manager.AddChannel(other);
  const auto channel = rig.Incoming();
  rig.manager.AddChannel(channel);
  Offer(*channel);
  // Both calls write to the one media script of the rig, so this clears the set-up of both and
  // later entries may come from either.
  rig.Took();
  ChannelLog log(channel);
  channel->AnswerClick();
  EXPECT_EQ(other->GetStateText(), L"Holding");
  EXPECT_EQ(channel->GetStateText(), L"Ringing");
  // The answer is already under way, so it is not offered a second time, although the status text
  // still says Ringing.
  EXPECT_FALSE(channel->CanAnswer());
  // The log was attached after the offer, so this state 3 is a fresh report made by the click: the
  // status number is the same, but what the call allows has changed.
  EXPECT_EQ(log.Take(), Strings{"state 3"});
  // Not answered before the other call is on hold: only its hold went out.
  rig.timers.Advance(10);
  EXPECT_EQ(rig.Took(), Strings{"DoHold"});
}

// The other call only rings and so has nothing to put on hold. Waiting for a hold would leave the
// new call unanswered; instead Answer goes out with no DoHold before it, and the other call keeps
// ringing.
TEST(IncomingSetUp, AnsweringBesideACallThatCannotHoldAnswersAtOnce) {
  CallRig rig;
  const auto ringing = rig.Incoming();
  rig.manager.AddChannel(ringing);
  Offer(*ringing);
  const auto channel = rig.Incoming();
  rig.manager.AddChannel(channel);
  Offer(*channel);
  rig.Took();
  channel->AnswerClick();
  rig.timers.Advance(0);
  EXPECT_EQ(rig.Took(), Strings{"Answer"});
  EXPECT_EQ(channel->GetState(), Channel::StateConnected);
  EXPECT_EQ(ringing->GetStateText(), L"Ringing");
}

// An INVITE without SDP makes us send the offer, and the far end's answer comes with its ACK. The
// click alone therefore cannot connect the call.
TEST(IncomingSetUp, AnOfferlessCallWaitsForTheAnswerInTheAck) {
  struct Case {
    bool answerPossible;
    std::wstring text;
  };
  for (const Case& c : {Case{true, L"Connected"}, Case{false, L"Disconnecting"}}) {
    CallRig rig;
    rig.media.answersOffer = false;
    rig.media.answerPossible = c.answerPossible;
    const auto channel = rig.Incoming();
    Impl(*channel).OnOfferRequired();
    channel->AnswerClick();
    // Clicked, but still Ringing: what the far end can play is not known yet.
    EXPECT_EQ(channel->GetStateText(), L"Ringing");
    Impl(*channel).OnRemoteAnswer(nullptr, calltest::AudioSdp());
    // Comes after the answer in both rows. When that answer could not be used, the call is already
    // disconnecting and this event must not bring it back to Connected.
    Impl(*channel).OnConnectedUas();
    EXPECT_EQ(channel->GetStateText(), c.text);
  }
}

// --- a call taken over by another (Replaces) ---

resip::SipMessage ReplacingInvite() {
  // The Call-ID c2 makes this a dialog of its own, while the Replaces header names c1 as the one
  // it takes over.
  return Message(
      "INVITE sip:alice@127.0.0.1 SIP/2.0\r\nFrom: <sip:carol@127.0.0.1>;tag=9\r\nTo: <sip:alice@127.0.0.1>\r\n"
      "Call-ID: c2\r\nCSeq: 1 INVITE\r\nReplaces: c1;to-tag=1;from-tag=2\r\n");
}

// A call we placed is moved onto a session that came in from outside. From then on it takes an
// offer like an incoming call, but it answers by itself and without a sound.
TEST(ReplacedCall, MovesOntoTheNewSessionAndIsAnsweredWithoutRinging) {
  struct Case {
    const char* name;
    std::function<void(Channel&)> before;
  };
  // Replacement is accepted both for a placed call that is still waiting for its answer and for a
  // connected one.
  for (const Case& c : {Case{"WhileItRings", Ring180}, Case{"WhileTalking", [](Channel& ch) {
                          Ring180(ch);
                          Impl(ch).OnConnectedUac(Response(200));
                        }}}) {
    SCOPED_TRACE(c.name);
    CallRig rig;
    const auto channel = rig.Outgoing();
    rig.manager.AddChannel(channel);
    channel->InitOutgoing();
    c.before(*channel);
    rig.Took();
    rig.alerts->Take();
    ChannelLog log(channel);
    Impl(*channel).OnReplaced(nullptr, ReplacingInvite(), false);
    // Between the two sessions the call has no status text of its own, and the listeners are not
    // told of this gap: the log further down holds just state 5.
    EXPECT_EQ(channel->GetStateText(), L"Unknown");
    rig.timers.Advance(0);
    // The old dialog ends only after the notification has returned.
    EXPECT_EQ(rig.Took(), (Strings{"MakeReplacement", "End"}));
    Offer(*channel);
    EXPECT_EQ(rig.alerts->Take(), Strings{});
    rig.timers.Advance(0);
    // No Provisional 180 stands between the offer and the answer, unlike in an automatic answer.
    // The answer needs the clock step of 0, so it is not sent from within the offer.
    EXPECT_EQ(rig.Took(), (Strings{"SetRemoteOffer", "Answer"}));
    EXPECT_EQ(log.Take(), Strings{"state 5"});
  }
}

// An incoming call nobody has answered yet cannot be taken over. The refusal must leave no trace:
// no media request, no new status and no pending answer.
TEST(ReplacedCall, ACallThatOnlyRingsRefusesTheReplacementAndRingsOnAsBefore) {
  CallRig rig;
  const auto channel = rig.Incoming();
  rig.manager.AddChannel(channel);
  Offer(*channel);
  rig.Took();
  rig.alerts->Take();
  Impl(*channel).OnReplaced(nullptr, ReplacingInvite(), false);
  EXPECT_EQ(channel->GetStateText(), L"Ringing");
  EXPECT_TRUE(rig.Took().empty());
  // No leftover: a later ringing rings and answers as any call does.
  channel->SilenceRingerClick();
  channel->UnsilenceRingerClick();
  // Ringing again gives the plain ring and not the autoanswer sound, so the refused replacement
  // has not turned the call into one that answers itself.
  EXPECT_EQ(rig.alerts->Take(), (Strings{"stop", "ring"}));
  rig.timers.Advance(60000);
  EXPECT_EQ(channel->GetState(), Channel::StateRinging);
}

// --- the end of a call ---

TEST(CallEnd, TheFarEndsCauseNamesTheEnd) {
  struct Case {
    const char* reasons;
    std::wstring text;
  };
  // Causes 16, 17, 18 and 21 have texts of their own and another number is shown as it is. Reasons
  // of the SIP protocol are passed over, even with cause=17, and so is a Q.850 reason without a
  // cause. From "3<b>4" the digits make 34; "x" has no digits and falls back to Disconnected.
  for (const Case& c : {Case{"Reason: Q.850;cause=16\r\n", L"Disconnected"}, Case{"Reason: Q.850;cause=17\r\n", L"Busy"},
                        Case{"Reason: Q.850;cause=18\r\n", L"User unavailable"},
                        Case{"Reason: Q.850;cause=21\r\n", L"Declined"},
                        Case{"Reason: Q.850;cause=34\r\n", L"Q.850 Cause=34"},
                        Case{"Reason: SIP;cause=200;text=\"x\"\r\nReason: Q.850;cause=17\r\n", L"Busy"},
                        Case{"Reason: SIP;cause=17\r\n", L"Disconnected"},
                        Case{"Reason: Q.850;text=\"no cause\"\r\nReason: Q.850;cause=21\r\n", L"Declined"},
                        // The peer's text is never shown: its digits only.
                        Case{"Reason: Q.850;cause=3<b>4\r\n", L"Q.850 Cause=34"},
                        Case{"Reason: Q.850;cause=x\r\n", L"Disconnected"}, Case{"", L"Disconnected"}}) {
    SCOPED_TRACE(c.reasons);
    CallRig rig;
    const auto channel = rig.Incoming();
    Offer(*channel);
    channel->AnswerClick();
    const auto bye = Bye(c.reasons);
    Impl(*channel).OnTerminated(resip::InviteSessionHandler::RemoteBye, &bye);
    EXPECT_EQ(channel->GetStateText(), c.text);
  }
}

struct Ending {
  const char* name;
  bool incoming;
  std::function<void(CallRig&, Channel&)> steps;
  // One millisecond less must find the call still there, so this is an exact delay and not an
  // upper limit.
  unsigned removalMs;  // from the end of the steps
  Strings states;      // up to the removal
  // Sounds made during the steps are dropped before the comparison, which is why a hang-up that
  // plays its tone at once has an empty list here.
  Strings alerts;      // from the end
};

std::ostream& operator<<(std::ostream& out, const Ending& e) { return out << e.name; }

class CallEnding : public ::testing::TestWithParam<Ending> {};

// Checks the removal from both sides: not yet at removalMs - 1, done at removalMs. The log is read
// in two halves that are joined again for the comparison of the states.
TEST_P(CallEnding, RemovesTheCallAfterItsDelayWithItsTone) {
  const Ending& row = GetParam();
  CallRig rig;
  const auto channel = row.incoming ? rig.Incoming() : rig.Outgoing();
  ChannelLog log(channel);
  row.steps(rig, *channel);
  rig.alerts->Take();
  // The guard matters because the value is unsigned: 0 - 1 would wrap to a huge time.
  if (row.removalMs > 0) rig.timers.Advance(row.removalMs - 1);
  const auto before = log.Take();
  // This is the log's line for a call that stopped with its text back at Unknown, no longer
  // active, and with CanHold answering 2.
  EXPECT_EQ(std::count(before.begin(), before.end(), "stopped Unknown hold 2"), 0) << "removed early";
  rig.timers.Advance(1);
  auto states = before;
  for (const auto& s : log.Take()) states.push_back(s);
  // An ASSERT and not an EXPECT, as back() on an empty vector is undefined.
  ASSERT_FALSE(states.empty());
  EXPECT_EQ(states.back(), "stopped Unknown hold 2");
  // Keeps the lines that begin with "state"; the terminated and stopped lines have been dealt with
  // or are not part of the row.
  states.erase(std::remove_if(states.begin(), states.end(), [](const std::string& s) { return s.rfind("state", 0) != 0; }),
               states.end());
  EXPECT_EQ(states, row.states);
  EXPECT_EQ(rig.alerts->Take(), row.alerts);
}

// Brings an incoming call to Connected: the offer gives state 3, and with no other call in the way
// the click gives state 5 without moving the clock.
void Talk(CallRig&, Channel& c) {
  Offer(c);
  c.AnswerClick();
}

// The delay depends on who ended the call and when: 500 ms after our hang-up, 1000 after
// declining, 2000 when the far end ends it, talking or ringing. A failed call keeps state 4 for
// its five seconds, so its user can read why, and a hang-up by hand cuts that wait down to the
// final millisecond.
INSTANTIATE_TEST_SUITE_P(
    Endings, CallEnding,
    ::testing::Values(
        Ending{"HungUpByUs", true,
               [](CallRig& rig, Channel& c) {
                 Talk(rig, c);
                 c.Hangup();
               },
               500, {"state 3", "state 5", "state 10", "state 16"}, {}},
        Ending{"HungUpByTheFarEnd", true,
               [](CallRig& rig, Channel& c) {
                 Talk(rig, c);
                 Impl(c).OnTerminated(resip::InviteSessionHandler::RemoteBye, nullptr);
               },
               2000, {"state 3", "state 5", "state 11", "state 16"}, {}},
        // Never talked: no hang-up tone for a caller who gave up.
        Ending{"CancelledWhileRinging", true,
               [](CallRig&, Channel& c) {
                 Offer(c);
                 Impl(c).OnTerminated(resip::InviteSessionHandler::RemoteCancel, nullptr);
               },
               2000, {"state 3", "state 11", "state 16"}, {}},
        Ending{"Declined", true,
               [](CallRig&, Channel& c) {
                 Offer(c);
                 // Refusing while it rings reports state 12, where hanging up a connected call
                 // reports 10.
                 c.HangupClick();
               },
               1000, {"state 3", "state 12", "state 16"}, {}},
        // A failed call hangs itself up after five seconds, and goes 1 ms later.
        Ending{"Failed", false,
               [](CallRig&, Channel& c) {
                 c.InitOutgoing();
                 Impl(c).OnFinalFailure(Response(486));
               },
               5001, {"state 0", "state 4", "state 16"}, {"stop"}},
        Ending{"FailedThenHungUp", false,
               [](CallRig&, Channel& c) {
                 c.InitOutgoing();
                 Impl(c).OnFinalFailure(Response(486));
                 c.Hangup();
               },
               1, {"state 0", "state 4", "state 16"}, {"stop"}}),
    [](const auto& info) { return std::string(info.param.name); });

// For an incoming call the hang-up tone needs a conversation, whichever side ends it: a call we
// decline while it rings gets just the stop of the ring. A call we placed has the tone even if it
// was not answered.
TEST(CallEnd, OurEndAlwaysPlaysTheHangUpToneTheirsOnlyAfterTalking) {
  struct Case {
    const char* name;
    std::function<void(Channel&)> steps;
    Strings alerts;
  };
  const auto ours = [](Channel& c) { c.Hangup(); };
  const auto theirs = [](Channel& c) { Impl(c).OnTerminated(resip::InviteSessionHandler::RemoteBye, nullptr); };
  for (const Case& c : {Case{"OursTalked", [&](Channel& ch) { ch.AnswerClick(); ours(ch); }, {"stop", "hangup"}},
                        Case{"OursDeclined", ours, {"stop"}},
                        Case{"TheirsTalked", [&](Channel& ch) { ch.AnswerClick(); theirs(ch); }, {"stop", "hangup"}},
                        Case{"TheirsWhileRinging", theirs, {"stop"}}}) {
    SCOPED_TRACE(c.name);
    CallRig rig;
    const auto channel = rig.Incoming();
    Offer(*channel);
    // Removes the ring, so each list starts with the stop that ends it.
    rig.alerts->Take();
    c.steps(*channel);
    EXPECT_EQ(rig.alerts->Take(), c.alerts);
  }
  // A call we place and hang up before it is answered.
  CallRig rig;
  const auto channel = rig.Outgoing();
  channel->InitOutgoing();
  Ring180(*channel);
  channel->Hangup();
  // No stop comes first, because the alert handler was not ringing for a call we placed.
  EXPECT_EQ(rig.alerts->Take(), Strings{"hangup"});
}

// --- intercom calls ---

TEST(IntercomCall, TheLoudspeakerIsLentOnlyToACallAloneAndGivenBack) {
  // An incoming intercom call may switch the audio profile for as long as it lives. The rows cover
  // what is set during the call, what the user changes meanwhile and what is left afterwards.
  struct Case {
    const char* name;
    const wchar_t* profile;
    bool otherCall;
    const wchar_t* during;
    const wchar_t* changedTo;  // by the user during the call, or null
    const wchar_t* after;
  };
  // Headset is switched to Speaker and back, but not beside another call. A profile that was
  // Speaker already was not lent, so the user's change to Headset stays. Handset is left in place
  // during the call, yet a change made meanwhile is undone at the end.
  for (const Case& c : {Case{"Headset", L"Headset", false, L"Speaker", nullptr, L"Headset"},
                        Case{"HeadsetBesideACall", L"Headset", true, L"Headset", nullptr, L"Headset"},
                        Case{"Speaker", L"Speaker", false, L"Speaker", L"Headset", L"Headset"},
                        Case{"OtherKept", L"Handset", false, L"Handset", nullptr, L"Handset"},
                        Case{"OtherChangedBack", L"Handset", false, L"Handset", L"Headset", L"Handset"}}) {
    SCOPED_TRACE(c.name);
    CallRig rig;
    rig.settings.values[L"/Audio/Profile"] = c.profile;
    const auto other = rig.Outgoing();
    // Being in the manager's list is enough to count as another call; this one has not even been
    // placed.
    if (c.otherCall) rig.manager.AddChannel(other);
    {
      // The inner block ends the channel's life, and with that the profile is given back. The
      // channel is not added to the manager, which could otherwise keep it alive past the block.
      auto channel = mdl::CreateIncomingIntercomChannel(rig.Context(), CallRig::Caller(), rig.Maker(), std::nullopt,
                                                         L"", 0);
      EXPECT_TRUE(rig.media.muted);
      EXPECT_EQ(rig.settings.values[L"/Audio/Profile"], c.during);
      if (c.changedTo) rig.settings.values[L"/Audio/Profile"] = c.changedTo;
    }
    EXPECT_EQ(rig.settings.values[L"/Audio/Profile"], c.after);
  }
}

TEST(IntercomCall, OffersNoControlsAndNeverCountsAsTalked) {
  CallRig rig;
  rig.settings.values[L"/Audio/Profile"] = L"Headset";
  const auto placed = mdl::CreateOutgoingIntercomChannel(rig.Context(), CallRig::Caller(), rig.Maker(), false);
  EXPECT_EQ(dynamic_cast<mdl::IIntercomChannel&>(*placed).GetOrigin(), 1);
  // Checked before the received call is made: both share one media script, and creating an
  // incoming intercom call mutes it. A placed one leaves microphone and profile as they were.
  EXPECT_FALSE(rig.media.muted);
  EXPECT_EQ(rig.settings.values[L"/Audio/Profile"], L"Headset");

  const auto received = mdl::CreateIncomingIntercomChannel(rig.Context(), CallRig::Caller(), rig.Maker(), std::nullopt,
                                                          L"", 0);
  EXPECT_EQ(dynamic_cast<mdl::IIntercomChannel&>(*received).GetOrigin(), 0);
  // The pointer form of the cast gives null for an ordinary call, which is how the two kinds can
  // be told apart; the reference form above would throw.
  EXPECT_EQ(dynamic_cast<mdl::IIntercomChannel*>(rig.Incoming().get()), nullptr);
  rig.manager.AddChannel(received);
  Offer(*received);
  // It rings with a delay of 0 and answers itself, so there is no answer to offer, even before the
  // clock runs the answer that is due.
  EXPECT_FALSE(received->CanAnswer());
  EXPECT_FALSE(received->IsInitial());
  rig.timers.Advance(0);
  EXPECT_EQ(received->GetState(), Channel::StateConnected);
  EXPECT_EQ(received->CanHold(), mdl::ICallControl::OperationNotPossible);
  EXPECT_FALSE(received->CanTransfer());
  EXPECT_FALSE(received->IsTransferring());
  EXPECT_FALSE(received->IsPreparingTransferOnHold());
  rig.alerts->Take();
  Impl(*received).OnTerminated(resip::InviteSessionHandler::RemoteBye, nullptr);
  // An ordinary connected call would play the hang-up tone when the far end leaves; an intercom
  // call ends silently although it was connected.
  EXPECT_EQ(rig.alerts->Take(), Strings{});
}

}  // namespace callsetup
