// Transfers of a call to sipp transferees: the REFER on the wire, and what
// each NOTIFY of the transfer's progress does to the call.

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include <boost/make_shared.hpp>
#include <gtest/gtest.h>

#include "call_rig.h"
#include "engine/call/local_call_channel.h"
#include "engine/contact/remote_id.h"
#include "engine/remote_settings/remote_settings.h"
#include "resip/dum/invite_session.h"
#include "session_rig.h"
#include "sipp_peer.h"
#include "support/glib_loop.h"

namespace call_transfer_sip_test {

using namespace std::chrono_literals;
using calltest::CallRig;
using calltest::ChannelLog;
using Channel = mdl::ILocalCallChannel;

// A call to a sipp transferee, talking, with its transfer reports counted;
// the transferee reports at once.
struct SippTransfer {
  SippTransfer(const std::string& scenario, std::vector<std::string> keys)
      : sipp(scenario, WithKey(std::move(keys), "later", "0")) {
    // The SIP layer's own waits go by the call's clock.
    sip.UseClock(calls.timers);
    calls.media.session = sip.Call(sipp);
    channel = calls.Outgoing();
    calls.manager.AddChannel(channel);
    log = std::make_unique<ChannelLog>(channel);
    completed = channel->ConnectOnTransferCompleted([this](Channel::Ptr, long code, const std::wstring&) {
      ++reports;
      lastCode = code;
    });
    auto note = [this](const char* what) {
      return [this, what](mdl::ICallControl&) { outcome = what; };
    };
    succeeded = channel->ConnectOnTransferSucceeded(note("succeeded"));
    failed = channel->ConnectOnTransferUnsuccessful(note("unsuccessful"));
    channel->InitOutgoing();
  }
  static std::vector<std::string> WithKey(std::vector<std::string> keys, const char* name, const char* value) {
    keys.insert(keys.end(), {"-key", name, value});
    return keys;
  }
  // Runs the loop, and the call's 0 ms steps, until `done`.
  bool Until(const std::function<bool()>& done) {
    return testsupport::RunLoopUntil(
        [&] {
          calls.timers.Advance(0);
          return done();
        },
        15s);
  }
  // Hangs up unless the call is ending, and lets sipp finish.
  bool End() {
    if (channel->GetStateText() != L"Disconnecting") channel->Hangup();
    const bool ended = Until([&] { return !sipp.Running(); });
    calls.timers.Advance(500);
    return ended;
  }
  // The Refer-To line of the REFER that reached sipp.
  std::string ReferTo() const { return ReferLine("Refer-To"); }
  // The line of header `name` in the REFER that reached sipp; "" when none.
  std::string ReferLine(const std::string& name) const {
    const std::string trace = sipp.Messages();
    const std::size_t refer = trace.find("\nREFER ");
    if (refer == std::string::npos) return {};
    const std::size_t line = trace.find("\n" + name + ":", refer);
    if (line == std::string::npos || line > trace.find("\r\n\r\n", refer)) return {};
    return trace.substr(line + 1, trace.find_first_of("\r\n", line + 1) - line - 1);
  }

  CallRig calls;
  sipfixture::SessionRig sip;
  sipfixture::SippPeer sipp;
  Channel::Ptr channel;
  std::unique_ptr<ChannelLog> log;
  Channel::TransferCompletedSignal::Connection completed;
  mdl::ICallControl::OutcomeSignal::Connection succeeded;
  mdl::ICallControl::OutcomeSignal::Connection failed;
  int reports = 0;
  long lastCode = -1;
  std::string outcome;
};

// The referrer is the account's name-address (RFC 3892), never the stack's
// default identity (the machine's address and a listener port, no user).
const char kReferredBy[] = "Referred-By: \"Alice A\" <sip:alice@127.0.0.1>";

mdl::RemoteId Carol() { return mdl::RemoteId(resip::NameAddr(resip::Data("<sip:carol@127.0.0.1>")), false); }

struct NotifyRow {
  const char* name;
  const char* state;
  // The sipfrag's status line; a plain-text body when `plain`.
  const char* frag;
  bool plain;
  enum Outcome { Waits, HangsUp, Succeeds, HeldAgain } outcome;
  long reported;
};

std::ostream& operator<<(std::ostream& out, const NotifyRow& r) { return out << r.name; }

class TransfereeNotify : public ::testing::TestWithParam<NotifyRow> {};

TEST_P(TransfereeNotify, TheNotifyLeavesTheCallWhereItsSipfragSays) {
  const NotifyRow& row = GetParam();
  SippTransfer t("uas_refer_notify.xml", {"-key", "state", row.state, "-key", "ctype",
                                          row.plain ? "text/plain" : "message/sipfrag", "-key", "frag", row.frag});
  ASSERT_TRUE(t.Until([&] { return t.channel->IsTalking(); })) << t.sipp.Messages();
  ASSERT_EQ(t.channel->TransferTo(Carol(), true, true, true, true, false), mdl::ICallControl::OperationPending);
  // The REFER's acceptance, then the NOTIFY: two reports of the transfer.
  ASSERT_TRUE(t.Until([&] {
    return t.reports >= 2 && (row.outcome != NotifyRow::HeldAgain || t.channel->IsOnLocalHold());
  })) << t.sipp.Messages();
  EXPECT_EQ(t.lastCode, row.reported);
  switch (row.outcome) {
    case NotifyRow::Waits:
      EXPECT_EQ(t.channel->GetState(), Channel::StateBlindTransferring);
      EXPECT_TRUE(t.channel->IsTransferring());
      EXPECT_EQ(t.outcome, "");
      break;
    case NotifyRow::HangsUp:
    case NotifyRow::Succeeds:
      EXPECT_EQ(t.channel->GetStateText(), L"Disconnecting");
      EXPECT_EQ(t.outcome, row.outcome == NotifyRow::Succeeds ? "succeeded" : "unsuccessful");
      break;
    case NotifyRow::HeldAgain:
      EXPECT_EQ(t.outcome, "unsuccessful");
      EXPECT_EQ(t.channel->GetState(), Channel::StateOnHold);
      break;
  }
  EXPECT_EQ(t.ReferTo(), "Refer-To: <sip:carol@127.0.0.1;diversion-bypass=true;transfer-to-voicemail=true>");
  ASSERT_TRUE(t.End()) << t.sipp.Messages();
  EXPECT_TRUE(t.sipp.Passed()) << t.sipp.Messages() << t.sipp.Errors();
  EXPECT_TRUE(t.calls.manager.GetChannels().empty());
}

const char* kActive = "active;expires=60";
const char* kTerminated = "terminated;reason=noresource";

INSTANTIATE_TEST_SUITE_P(
    Sipfrags, TransfereeNotify,
    ::testing::Values(NotifyRow{"Active100", kActive, "SIP/2.0 100 Trying", false, NotifyRow::Waits, 100},
                      NotifyRow{"Active180", kActive, "SIP/2.0 180 Ringing", false, NotifyRow::Waits, 180},
                      NotifyRow{"Active200", kActive, "SIP/2.0 200 OK", false, NotifyRow::Succeeds, 200},
                      NotifyRow{"Active302", kActive, "SIP/2.0 302 Moved", false, NotifyRow::Waits, 302},
                      NotifyRow{"Active486", kActive, "SIP/2.0 486 Busy Here", false, NotifyRow::HeldAgain, 486},
                      NotifyRow{"Active503", kActive, "SIP/2.0 503 Unavailable", false, NotifyRow::HeldAgain, 503},
                      // Tells nothing: the next NOTIFY may.
                      NotifyRow{"ActivePlainText", kActive, "SIP/2.0 200 OK", true, NotifyRow::Waits, 0},
                      NotifyRow{"Terminated100", kTerminated, "SIP/2.0 100 Trying", false, NotifyRow::HangsUp, 100},
                      NotifyRow{"Terminated180", kTerminated, "SIP/2.0 180 Ringing", false, NotifyRow::HangsUp, 180},
                      NotifyRow{"Terminated200", kTerminated, "SIP/2.0 200 OK", false, NotifyRow::Succeeds, 200},
                      NotifyRow{"Terminated302", kTerminated, "SIP/2.0 302 Moved", false, NotifyRow::HangsUp, 302},
                      NotifyRow{"Terminated486", kTerminated, "SIP/2.0 486 Busy Here", false, NotifyRow::HeldAgain,
                                486},
                      NotifyRow{"Terminated503", kTerminated, "SIP/2.0 503 Unavailable", false, NotifyRow::HeldAgain,
                                503},
                      // The last word says nothing: the far end stays with us, on hold.
                      NotifyRow{"TerminatedPlainText", kTerminated, "SIP/2.0 200 OK", true, NotifyRow::HeldAgain, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TransfereeRefuses, AReferRefused403LeavesTheCallOnHold) {
  SippTransfer t("uas_refer_reject.xml", {});
  ASSERT_TRUE(t.Until([&] { return t.channel->IsTalking(); })) << t.sipp.Messages();
  t.channel->TransferClick();
  ASSERT_TRUE(t.Until([&] { return t.channel->GetState() == Channel::StateTransferring; })) << t.sipp.Messages();
  EXPECT_EQ(t.channel->TransferTo(Carol(), false, false, true, true, false), mdl::ICallControl::OperationPending);
  ASSERT_TRUE(t.Until([&] { return t.channel->IsOnLocalHold() && t.outcome == "unsuccessful"; }))
      << t.sipp.Messages();
  // The user's transfer shows why it failed.
  EXPECT_EQ(t.lastCode, 403);
  EXPECT_TRUE(t.channel->IsTransferFailed());
  ASSERT_TRUE(t.End()) << t.sipp.Messages();
  EXPECT_TRUE(t.sipp.Passed()) << t.sipp.Messages() << t.sipp.Errors();
}

// A transferee that accepts the REFER and then says nothing: RFC 6665's
// Timer N (64 × T1 after the 202) ends the wait, and the call is back on
// hold as a failed transfer, the far end with us. The ad-hoc conference
// moves its calls in the same way (to the focus, held without music).
struct SilentRow {
  const char* name;
  std::function<void(SippTransfer&)> start;
};

std::ostream& operator<<(std::ostream& out, const SilentRow& r) { return out << r.name; }

class SilentTransferee : public ::testing::TestWithParam<SilentRow> {};

TEST_P(SilentTransferee, TheCallIsBackOnHold64T1AfterTheReferWasAccepted) {
  SippTransfer t("uas_refer_unnotified.xml", {});
  ASSERT_TRUE(t.Until([&] { return t.channel->IsTalking(); })) << t.sipp.Messages();
  GetParam().start(t);
  // The REFER's acceptance is the first report.
  ASSERT_TRUE(t.Until([&] { return t.reports >= 1; })) << t.sipp.Messages();
  constexpr unsigned kTimerN = 64 * 500;
  t.calls.timers.Advance(kTimerN - 1);
  EXPECT_EQ(t.channel->GetState(), Channel::StateBlindTransferring);
  EXPECT_EQ(t.outcome, "");
  t.calls.timers.Advance(1);
  ASSERT_TRUE(t.Until([&] { return t.outcome != "" && t.channel->IsOnLocalHold(); })) << t.sipp.Messages();
  EXPECT_EQ(t.outcome, "unsuccessful");
  EXPECT_TRUE(t.channel->IsHeld());
  ASSERT_TRUE(t.End()) << t.sipp.Messages();
  EXPECT_TRUE(t.sipp.Passed()) << t.sipp.Messages() << t.sipp.Errors();
  EXPECT_TRUE(t.calls.manager.GetChannels().empty());
}

// A transferee that reports once and then falls silent: the subscription
// lapses at the expiry that NOTIFY gave (RFC 6665), and the transfer fails
// as one never reported does.
TEST(TransfereeLapses, TheCallIsBackOnHoldWhenTheLastNotifysExpiryPasses) {
  SippTransfer t("uas_refer_notify.xml",
                 {"-key", "state", "active;expires=5", "-key", "ctype", "message/sipfrag", "-key", "frag",
                  "SIP/2.0 100 Trying"});
  ASSERT_TRUE(t.Until([&] { return t.channel->IsTalking(); })) << t.sipp.Messages();
  ASSERT_EQ(t.channel->TransferTo(Carol(), true, true, true, true, false), mdl::ICallControl::OperationPending);
  ASSERT_TRUE(t.Until([&] { return t.reports >= 2; })) << t.sipp.Messages();
  EXPECT_EQ(t.lastCode, 100);
  t.calls.timers.Advance(5000 - 1);
  EXPECT_EQ(t.channel->GetState(), Channel::StateBlindTransferring);
  EXPECT_EQ(t.outcome, "");
  t.calls.timers.Advance(1);
  ASSERT_TRUE(t.Until([&] { return t.outcome != "" && t.channel->IsOnLocalHold(); })) << t.sipp.Messages();
  EXPECT_EQ(t.outcome, "unsuccessful");
  EXPECT_EQ(t.channel->GetState(), Channel::StateOnHold);
  ASSERT_TRUE(t.End()) << t.sipp.Messages();
  EXPECT_TRUE(t.sipp.Passed()) << t.sipp.Messages() << t.sipp.Errors();
  EXPECT_TRUE(t.calls.manager.GetChannels().empty());
}

INSTANTIATE_TEST_SUITE_P(
    NoNotify, SilentTransferee,
    ::testing::Values(SilentRow{"UsersTransfer",
                                [](SippTransfer& t) {
                                  t.channel->TransferClick();
                                  ASSERT_TRUE(t.Until([&] { return t.channel->GetState() == Channel::StateTransferring; }))
                                      << t.sipp.Messages();
                                  EXPECT_EQ(t.channel->TransferTo(Carol(), false, false, true, true, false),
                                            mdl::ICallControl::OperationPending);
                                }},
                      SilentRow{"ConferenceParticipant",
                                [](SippTransfer& t) {
                                  EXPECT_EQ(t.channel->TransferTo(Carol(), false, false, true, true, true),
                                            mdl::ICallControl::OperationPending);
                                }}),
    [](const auto& info) { return std::string(info.param.name); });

// The park server and the attendant group are targets like any other: a
// blind transfer whose Refer-To names them.
struct TargetRow {
  const char* name;
  std::function<void(SippTransfer&)> start;
  const char* referTo;
};

std::ostream& operator<<(std::ostream& out, const TargetRow& r) { return out << r.name; }

class TransferTarget : public ::testing::TestWithParam<TargetRow> {};

TEST_P(TransferTarget, TheReferNamesItAndTheCallEndsOnceTheTransfereeGotThere) {
  const TargetRow& row = GetParam();
  SippTransfer t("uas_refer_notify.xml",
                 {"-key", "state", kTerminated, "-key", "ctype", "message/sipfrag", "-key", "frag", "SIP/2.0 200 OK"});
  t.calls.account.remoteSettings = boost::make_shared<mdl::RemoteSettings>(
      "<user-info><configuration-settings><call-park-uri>sip:park@127.0.0.3</call-park-uri>"
      "</configuration-settings></user-info>");
  t.calls.media.party = mdl::RemoteId(resip::NameAddr(resip::Data("<sip:queue7@pbx.example.com>")), false);
  t.calls.media.partyParameters = {{L"x-attendant-group", L"sales"}, {L"x-queue-index", L"3"}};
  ASSERT_TRUE(t.Until([&] { return t.channel->IsTalking(); })) << t.sipp.Messages();
  // What the call row offers: a park server to go to, a queue to go back to.
  EXPECT_TRUE(t.channel->GetParkState());
  EXPECT_TRUE(t.channel->CanRequeue());
  row.start(t);
  ASSERT_TRUE(t.Until([&] { return t.outcome == "succeeded"; })) << t.sipp.Messages();
  EXPECT_EQ(t.ReferTo(), row.referTo);
  EXPECT_EQ(t.ReferLine("Referred-By"), kReferredBy);
  EXPECT_FALSE(t.channel->GetParkState()) << "a call on its way elsewhere is not parked again";
  ASSERT_TRUE(t.End()) << t.sipp.Messages();
  EXPECT_TRUE(t.sipp.Passed()) << t.sipp.Messages() << t.sipp.Errors();
}

INSTANTIATE_TEST_SUITE_P(
    Servers, TransferTarget,
    ::testing::Values(TargetRow{"Park", [](SippTransfer& t) { t.channel->ParkClick(); },
                                "Refer-To: <sip:park@127.0.0.3>"},
                      TargetRow{"CampOn", [](SippTransfer& t) { t.channel->CampOnClick(); },
                                "Refer-To: <sip:queue7@pbx.example.com;x-camp-on=true;x-attendant-group=sales;"
                                "x-attendant-domain=pbx.example.com;x-queue-index=3>"},
                      TargetRow{"CampOnTo",
                                [](SippTransfer& t) {
                                  const mdl::RemoteId desk(resip::NameAddr(resip::Data("<sip:desk4@pbx.example.com>")),
                                                           false);
                                  EXPECT_EQ(t.channel->CampOnTo(desk, true), mdl::ICallControl::OperationPending);
                                },
                                "Refer-To: <sip:desk4@pbx.example.com;x-camp-on=true;x-attendant-group=sales;"
                                "x-attendant-domain=pbx.example.com>"}),
    [](const auto& info) { return std::string(info.param.name); });

// An attended transfer between two calls to sipp: the first call's REFER
// names the second call's far end with a Replaces of its dialog (never the
// first call's own), sent once the second call is held.
TEST(AttendedTransferSipp, TheReferReplacesTheOtherCallsDialog) {
  SippTransfer t("uas_refer_notify.xml",
                 {"-key", "state", kTerminated, "-key", "ctype", "message/sipfrag", "-key", "frag", "SIP/2.0 200 OK"});
  sipfixture::SippPeer otherPeer("uas_held_until_bye.xml");
  calltest::MediaScript otherScript;
  otherScript.session = t.sip.Call(otherPeer);
  const auto other = mdl::CreateOutgoingChannel(
      t.calls.Context(), CallRig::Caller(),
      [&] { return std::make_unique<calltest::ScriptedCallMedia>(otherScript); }, false);
  t.calls.manager.AddChannel(other);
  ChannelLog otherLog(other);
  other->InitOutgoing();
  ASSERT_TRUE(t.Until([&] { return t.channel->IsTalking() && other->IsTalking(); }))
      << t.sipp.Messages() << otherPeer.Messages();
  const std::string otherCallId(otherScript.session->GetInviteSession()->getId().getCallId().c_str());
  const std::string ownCallId(t.calls.media.session->GetInviteSession()->getId().getCallId().c_str());

  ASSERT_EQ(t.channel->TransferTo(other), mdl::ICallControl::OperationPending);
  ASSERT_TRUE(t.Until([&] { return t.outcome == "succeeded"; })) << t.sipp.Messages() << otherPeer.Messages();
  EXPECT_TRUE(other->IsOnLocalHold());
  const std::string referTo = t.ReferTo();
  EXPECT_NE(referTo.find("sip:sipp@127.0.0.1:" + std::to_string(otherPeer.Port())), std::string::npos) << referTo;
  EXPECT_NE(referTo.find("?Replaces=" + otherCallId), std::string::npos) << referTo;
  EXPECT_EQ(referTo.find(ownCallId), std::string::npos) << referTo;
  EXPECT_EQ(t.ReferLine("Referred-By"), kReferredBy);
  ASSERT_TRUE(t.End()) << t.sipp.Messages();
  EXPECT_TRUE(t.sipp.Passed()) << t.sipp.Messages() << t.sipp.Errors();
  // The target would end the other call; here we do.
  other->Hangup();
  ASSERT_TRUE(t.Until([&] { return !otherPeer.Running(); })) << otherPeer.Messages();
  EXPECT_TRUE(otherPeer.Passed()) << otherPeer.Messages() << otherPeer.Errors();
}

}  // namespace call_transfer_sip_test
