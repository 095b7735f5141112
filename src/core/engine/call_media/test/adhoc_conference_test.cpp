// The ad-hoc conference on the wire: the account's conference service is the
// recording server fixture's conference (a real focus with conference-info
// NOTIFYs), the calls moved into it go to sipp parties that take the REFER.

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include <boost/make_shared.hpp>

#include "brisolutils/text_conversions.h"
#include "brisolutils/timer_source.h"
#include "engine/call/iadhoc_conf_channel.h"
#include "engine/call/local_call_manager.h"
#include "engine/call_media/call_leg_makers.h"
#include "engine/call_media/voice_engine_call_media_source.h"
#include "engine/remote_settings/remote_settings.h"
#include "engine/subscription/ad_hoc_conference_uac.h"
#include "recording_server_peer.h"
#include "sdp_channel_rig.h"
#include "sipp_peer.h"
#include "support/doubles/recording_alert_handler.h"
#include "brisolutils/notification_centre.h"
#include "engine/subscription/subscription_usage_base.h"
#include "support/glib_loop.h"
#include "support/manual_timer_source.h"

namespace adhoc_conference_test {

using namespace std::chrono_literals;
using Channel = mdl::ILocalCallChannel;
using mdl::adhocconf::AdHocConfParticipants;
using mdl::adhocconf::IAdHocConfChannel;

std::string Entities(const AdHocConfParticipants& participants) {
  std::string out;
  for (const auto& p : participants) out += (out.empty() ? "" : " ") + brisol::WideToUtf8(p.entity);
  return out;
}

class AdHocConference : public ::testing::Test {
 protected:
  AdHocConference() {
    rig.sip.master->addSupportedMimeType(resip::NOTIFY, resip::Mime("application", "conference-info+xml"));
    rig.sip.dum.addClientSubscriptionHandler("conference", &conferences);
    rig.agent.conferenceUac = &conferences;
    rig.account.remoteSettings = boost::make_shared<mdl::RemoteSettings>(
        "<user-info><configuration-settings><conference-factory-uri>" + server.ConferenceUri() +
        "</conference-factory-uri></configuration-settings></user-info>");
    manager.Start();
    conference = manager.GetAdHocConfChannel();
    kept.push_back(conference->ConnectOnConfCallCreated([&](IAdHocConfChannel::Ptr) { seen.push_back("created"); }));
    kept.push_back(
        conference->ConnectOnConfCallTerminated([&](IAdHocConfChannel::Ptr) { seen.push_back("terminated"); }));
    kept.push_back(conference->ConnectOnParticipantsUpdated(
        [&](IAdHocConfChannel::Ptr, const AdHocConfParticipants& added, const AdHocConfParticipants& removed,
            const AdHocConfParticipants&) {
          seen.push_back("added [" + Entities(added) + "] removed [" + Entities(removed) + "]");
        }));
  }

  // Our talking call to the sipp party; empty (with the test failed) when
  // it does not answer.
  Channel::Ptr Talk(sipfixture::SippPeer& party) {
    const auto call = manager.CreateOutgoing(
        resip::NameAddr(resip::Data("<sip:party@" + party.Address() + ";transport=tcp>")), true);
    if (!call || !testsupport::RunLoopUntil([&] { return call->IsTalking(); }, 15s)) {
      ADD_FAILURE() << "the party did not answer\n" << party.Messages();
      return {};
    }
    return call;
  }

  bool Seen(const std::string& line) const { return std::find(seen.begin(), seen.end(), line) != seen.end(); }
  std::string SeenText() const {
    std::string out;
    for (const auto& line : seen) out += line + "\n";
    return out;
  }
  static std::string ReferTo(const sipfixture::SippPeer& party) {
    const std::string trace = party.Messages();
    const std::size_t refer = trace.find("\nREFER ");
    const std::size_t line = trace.find("\nRefer-To:", refer);
    if (refer == std::string::npos || line == std::string::npos) return {};
    return trace.substr(line + 1, trace.find_first_of("\r\n", line + 1) - line - 1);
  }

  sipfixture::RecordingServerPeer server;
  sdptest::SdpChannelRig rig;
  // The subscriptions' clock is the test's: their NOTIFY deadline comes
  // when the test says.
  testsupport::ManualTimerSource subscriptionClock;
  mdl::AdHocConferenceUac conferences{rig.sip.dum, subscriptionClock, mdl::NotificationCentre::Instance()};
  boost::shared_ptr<calltest::RecordingAlertHandler> alerts = boost::make_shared<calltest::RecordingAlertHandler>();
  mdl::VoiceEngineCallMediaSource media{nullptr, [this] { return rig.voiceEngine; }, mdl::SdpCallLegs(rig.account)};
  mdl::LocalCallManager manager{mdl::LocalCallManagerParts{rig.account, alerts, mdl::GlibTimerSource(), &media,
                                                           nullptr, &rig.sip.factory, nullptr}};
  IAdHocConfChannel::Ptr conference;
  std::vector<std::string> seen;
  std::vector<boost::shared_ptr<void>> kept;
};

// The call goes into the conference by a REFER to the focus; the users the
// focus reports arrive as added and removed; the focus ending our call ends
// the conference.
TEST_F(AdHocConference, ACallIsReferredToTheFocusAndTheUsersFollowTheServer) {
  sipfixture::SippPeer party("uas_refer_notify.xml",
                             {"-key", "state", "terminated;reason=noresource", "-key", "ctype", "message/sipfrag",
                              "-key", "frag", "SIP/2.0 200 OK", "-key", "later", "0"});
  const Channel::Ptr call = Talk(party);
  ASSERT_TRUE(call);
  ASSERT_TRUE(conference->CanAddParticipant(call));
  conference->AddParticipant(call);
  ASSERT_TRUE(conference->HasCallChannel());
  const Channel::Ptr own = manager.GetChannel(L"-1");
  ASSERT_TRUE(own) << "the conference call is registered under -1";
  EXPECT_TRUE(own->IsAdHocConferenceCall());
  EXPECT_FALSE(call->IsAdHocConferenceCall());

  // Transferred, then hung up by the transfer's success.
  ASSERT_TRUE(testsupport::RunLoopUntil([&] { return !party.Running(); }, 20s)) << party.Messages() << server.Events();
  EXPECT_TRUE(party.Passed()) << party.Messages() << party.Errors();
  EXPECT_EQ(ReferTo(party), "Refer-To: <" + server.ConferenceUri() + ";isfocus>");
  EXPECT_EQ(conference->GetState(), Channel::StateConnected);
  EXPECT_EQ(conference->GetIdentity(), brisol::Utf8ToWide(server.ConferenceUri()));
  ASSERT_FALSE(seen.empty());
  EXPECT_EQ(seen.front(), "created");
  ASSERT_GE(seen.size(), 2u) << SeenText();
  // The first document names our own call's user.
  EXPECT_EQ(seen[1].rfind("added [sip:", 0), 0u) << SeenText();
  const std::size_t before = conference->GetParticipantCount();

  server.Command("join sip:zoe@example.com");
  ASSERT_TRUE(testsupport::RunLoopUntil([&] { return Seen("added [sip:zoe@example.com] removed []"); }, 10s))
      << SeenText() << server.Events();
  EXPECT_EQ(conference->GetParticipantCount(), before + 1);
  // The focus names no maximum: there is room for more.
  EXPECT_TRUE(conference->CanAddParticipant(nullptr));
  server.Command("leave sip:zoe@example.com");
  ASSERT_TRUE(testsupport::RunLoopUntil([&] { return Seen("added [] removed [sip:zoe@example.com]"); }, 10s))
      << SeenText() << server.Events();

  server.Command("end");
  ASSERT_TRUE(testsupport::RunLoopUntil([&] { return Seen("terminated") && manager.GetChannelCount() == 0; }, 10s))
      << SeenText() << server.Events();
  EXPECT_FALSE(conference->HasCallChannel());
  EXPECT_EQ(conference->GetState(), Channel::StateTerminated);
  EXPECT_EQ(conference->GetStateText(), L"Disconnected");
  EXPECT_EQ(conference->GetParticipantCount(), 0u);
}

// A focus that refuses the conference subscription: no call can be moved
// in, so the conference call is hung up and the conference ends; the call
// the user wanted to add stays with the user, untouched.
TEST_F(AdHocConference, AFocusThatRefusesTheSubscriptionEndsTheConferenceAndTheCallStays) {
  server.Command("refuse subscriptions");
  ASSERT_TRUE(testsupport::RunLoopUntil([&] { return server.HasEvent("refusing subscriptions"); }, 5s));
  sipfixture::SippPeer party("uas_answer.xml");
  const Channel::Ptr call = Talk(party);
  ASSERT_TRUE(call);
  conference->AddParticipant(call);
  ASSERT_TRUE(testsupport::RunLoopUntil([&] { return Seen("terminated"); }, 20s)) << SeenText() << server.Events();
  EXPECT_TRUE(server.HasEvent("refused subscription")) << server.Events();
  ASSERT_TRUE(testsupport::RunLoopUntil([&] { return server.HasEvent("bye"); }, 10s)) << server.Events();
  EXPECT_FALSE(conference->HasCallChannel());
  EXPECT_EQ(ReferTo(party), "");
  EXPECT_TRUE(call->IsTalking());
  manager.HangupAll();
  EXPECT_TRUE(testsupport::RunLoopUntil([&] { return manager.GetChannelCount() == 0; }, 10s));
  EXPECT_TRUE(testsupport::RunLoopUntil([&] { return !party.Running(); }, 10s));
  EXPECT_TRUE(party.Passed()) << party.Messages();
}

// A focus that takes the subscription but never sends the conference's
// state: the conference ends at the NOTIFY deadline, not never.
TEST_F(AdHocConference, AFocusThatNeverDescribesTheConferenceEndsItAtTheNotifyDeadline) {
  server.Command("silent subscriptions");
  ASSERT_TRUE(testsupport::RunLoopUntil([&] { return server.HasEvent("silent subscriptions"); }, 5s));
  sipfixture::SippPeer party("uas_answer.xml");
  const Channel::Ptr call = Talk(party);
  ASSERT_TRUE(call);
  conference->AddParticipant(call);
  // The conference call's own subscription and the conference's.
  const auto silentOnes = [&] {
    const std::string events = server.Events();
    std::size_t count = 0;
    for (std::size_t at = events.find("subscribed silently"); at != std::string::npos;
         at = events.find("subscribed silently", at + 1)) {
      ++count;
    }
    return count;
  };
  ASSERT_TRUE(testsupport::RunLoopUntil([&] { return silentOnes() >= 2; }, 20s)) << server.Events();
  testsupport::RunLoopFor(200ms);
  EXPECT_FALSE(Seen("terminated"));
  EXPECT_EQ(conference->GetState(), Channel::StateConnected);

  subscriptionClock.Advance(mdl::kNoNotifyDeadlineMs);
  ASSERT_TRUE(testsupport::RunLoopUntil([&] { return Seen("terminated") && server.HasEvent("bye"); }, 10s))
      << SeenText() << server.Events();
  EXPECT_FALSE(conference->HasCallChannel());
  EXPECT_TRUE(call->IsTalking());
  manager.HangupAll();
  EXPECT_TRUE(testsupport::RunLoopUntil([&] { return manager.GetChannelCount() == 0; }, 10s));
  EXPECT_TRUE(testsupport::RunLoopUntil([&] { return !party.Running(); }, 10s));
  EXPECT_TRUE(party.Passed()) << party.Messages();
}

}  // namespace adhoc_conference_test
