// The ad-hoc conference's rules over scripted calls: the conference call and
// the participants are channel doubles, the server's documents are handed
// to the channel as its subscription would.

#include <memory>
#include <string>
#include <vector>

#include <boost/make_shared.hpp>
#include <gtest/gtest.h>

#include "../../http/test/fake_account.h"
#include "brisolutils/text_conversions.h"
#include "engine/call/adhoc_conf_channel.h"
#include "engine/remote_settings/remote_settings.h"
#include "resip/header_field_value.h"
#include "sip_manager/bodies/ad_hoc_conf_event.h"
#include "support/doubles/local_call_channel_double.h"
#include "support/doubles/local_call_manager_double.h"

namespace adhoc_conf_channel_test {

using Channel = mdl::ILocalCallChannel;
using doubles::LocalCallChannelDouble;
using mdl::adhocconf::AdHocConfChannel;
using mdl::adhocconf::AdHocConfParticipants;
using mdl::adhocconf::IAdHocConfChannel;

// A manager whose calls are all settled, so that a call may be added.
struct SettledManager : doubles::LocalCallManagerDouble {
  bool CanCreateOutgoingCall() const override { return settled; }
  bool CanAcceptIncomingCall() const override { return settled; }
  bool settled = true;
};

// A conference-info document with these users (entities), counts and
// recording word.
mdl::AdHocConfEvent Document(const std::vector<std::string>& users, int count = -1, int maximum = 0) {
  std::string xml =
      "<conference-info xmlns=\"urn:ietf:params:xml:ns:conference-info\" entity=\"sip:conf-7@focus.example.org\">";
  if (maximum > 0) {
    xml += "<conference-description><maximum-user-count>" + std::to_string(maximum) +
           "</maximum-user-count></conference-description>";
  }
  xml += "<conference-state><user-count>" + std::to_string(count < 0 ? static_cast<int>(users.size()) : count) +
         "</user-count></conference-state><users>";
  for (const auto& user : users) {
    xml += "<user entity=\"" + user + "\"><endpoint entity=\"" + user + "\"><status>connected</status></endpoint></user>";
  }
  xml += "</users></conference-info>";
  return mdl::AdHocConfEvent(resip::HeaderFieldValue(resip::Data(xml)), mdl::AdHocConfEvent::getStaticType());
}

std::string Entities(const AdHocConfParticipants& participants) {
  std::string out;
  for (const auto& p : participants) out += (out.empty() ? "" : ",") + brisol::WideToUtf8(p.entity);
  return out;
}

struct Rig {
  Rig() {
    account.remoteSettings = boost::make_shared<mdl::RemoteSettings>(
        "<user-info><configuration-settings><conference-factory-uri>sip:conference@focus.example.org"
        "</conference-factory-uri><call-park-uri>sip:park@example.org</call-park-uri>"
        "</configuration-settings></user-info>");
    conference = AdHocConfChannel::Create(AdHocConfChannel::Parts{
        account, manager,
        [this](const resip::NameAddr& target, const std::optional<mdl::ReplaceDialogInfo>& replaces) {
          calledTo.push_back(resip::Data::from(target.uri()).str());
          replaced = replaces.has_value();
          if (refuseCall) return Channel::Ptr();
          own = boost::make_shared<LocalCallChannelDouble>();
          own->id = L"-1";
          return Channel::Ptr(own);
        },
        [this](const resip::Uri& focus, AdHocConfChannel&) -> std::shared_ptr<void> {
          subscribedTo.push_back(resip::Data::from(focus).str());
          return refuseSubscription ? nullptr : std::make_shared<int>(0);
        }});
    keep.push_back(conference->ConnectOnConfCallCreated([this](IAdHocConfChannel::Ptr) { seen.push_back("created"); }));
    keep.push_back(
        conference->ConnectOnConfCallTerminated([this](IAdHocConfChannel::Ptr) { seen.push_back("terminated"); }));
    keep.push_back(conference->ConnectOnRecordRequest([this](IAdHocConfChannel::Ptr) { seen.push_back("confirmed"); }));
    keep.push_back(conference->ConnectOnParticipantsUpdated(
        [this](IAdHocConfChannel::Ptr, const AdHocConfParticipants& added, const AdHocConfParticipants& removed,
               const AdHocConfParticipants& unchanged) {
          seen.push_back("+" + Entities(added) + " -" + Entities(removed) + " =" + Entities(unchanged));
        }));
  }

  static boost::shared_ptr<LocalCallChannelDouble> Talking(const std::wstring& id) {
    auto call = boost::make_shared<LocalCallChannelDouble>();
    call->id = id;
    call->SetState(Channel::StateConnected, L"Connected");
    return call;
  }
  // The conference call answers; the focus's first document names `users`.
  void Connect(const std::vector<std::string>& users = {"sip:me@example.org"}) {
    own->Move(Channel::StateConnected, L"Connected");
    conference->OnConfUpdated(Document(users));
  }
  std::vector<std::string> Take() { return std::exchange(seen, {}); }

  httptest::FakeEngine engine{nullptr};
  httptest::FakeSettings settings;
  httptest::FakeAccount account{engine, settings};
  SettledManager manager;
  boost::shared_ptr<AdHocConfChannel> conference;
  boost::shared_ptr<LocalCallChannelDouble> own;
  std::vector<std::string> calledTo;
  std::vector<std::string> subscribedTo;
  bool replaced = false;
  bool refuseCall = false;
  bool refuseSubscription = false;
  std::vector<std::string> seen;
  std::vector<boost::shared_ptr<void>> keep;
};

TEST(AdHocConfChannel, AFreshChannelHasNoCall) {
  Rig rig;
  EXPECT_EQ(rig.conference->GetState(), Channel::StateTerminated);
  EXPECT_EQ(rig.conference->GetStateText(), L"Disconnected");
  EXPECT_EQ(rig.conference->GetCallIdText(), L"");
  EXPECT_FALSE(rig.conference->MatchesCallId(L"abc@host"));
  EXPECT_EQ(rig.conference->GetParticipantCount(), 0u);
  EXPECT_EQ(rig.conference->GetRecordState(), 0);
  EXPECT_FALSE(rig.conference->HasCallChannel());
  EXPECT_FALSE(rig.conference->IsTalking());
  EXPECT_TRUE(rig.conference->IsAvailable());
}

TEST(AdHocConfChannel, TalksWhileItsCallTalks) {
  Rig rig;
  rig.conference->AddParticipant(Rig::Talking(L"3"));
  EXPECT_FALSE(rig.conference->IsTalking());
  rig.own->talking = true;
  EXPECT_TRUE(rig.conference->IsTalking());
  rig.own->talking = false;
  EXPECT_FALSE(rig.conference->IsTalking());
}

// Two calls added while the conference call is set up wait, and both are
// referred to the focus's entity once the first document came; the
// conference call is registered with the manager and followed at its far
// end's target.
TEST(AdHocConfChannel, CallsAddedWhileConnectingAreReferredOnceTheFocusDescribedTheConference) {
  Rig rig;
  std::vector<Channel::Ptr> registered;
  auto added = rig.manager.ConnectOnChannelAdded([&](Channel::Ptr c) { registered.push_back(c); });
  const auto a = Rig::Talking(L"3");
  const auto b = Rig::Talking(L"4");
  rig.conference->AddParticipant(a);
  EXPECT_EQ(rig.calledTo, std::vector<std::string>{"sip:conference@focus.example.org"});
  ASSERT_EQ(registered.size(), 1u);
  EXPECT_EQ(registered[0]->GetId(), L"-1");
  EXPECT_EQ(rig.Take(), std::vector<std::string>{"created"});
  rig.conference->AddParticipant(b);
  EXPECT_EQ(rig.calledTo.size(), 1u);
  EXPECT_TRUE(a->actions.empty());

  rig.Connect({"sip:me@example.org", "sip:zoe@example.org"});
  // Blind transfers that hold first, without music, and wait for the final NOTIFY.
  for (const auto& call : {a, b}) {
    ASSERT_EQ(call->actions.size(), 1u) << brisol::WideToUtf8(call->id);
    const std::wstring& action = call->actions[0];
    EXPECT_EQ(action.substr(action.size() - 6), L":00111") << brisol::WideToUtf8(action);
  }
  EXPECT_EQ(rig.Take(), (std::vector<std::string>{"+sip:me@example.org,sip:zoe@example.org - ="}));
  EXPECT_EQ(rig.conference->GetParticipantCount(), 2u);

  // A later call goes alone: those asked before are not asked again.
  const auto c = Rig::Talking(L"5");
  rig.conference->AddParticipant(c);
  EXPECT_EQ(a->actions.size(), 1u);
  EXPECT_EQ(c->actions.size(), 1u);
}

// What each document reports: by entity alone, and always both signals.
TEST(AdHocConfChannel, EachDocumentReportsTheUsersAddedRemovedAndKept) {
  Rig rig;
  int changes = 0;
  auto changed = rig.conference->ConnectOnStateChanged([&](IAdHocConfChannel::Ptr) { ++changes; });
  rig.conference->AddParticipant(Rig::Talking(L"3"));
  rig.Connect({"sip:a@x", "sip:b@x"});
  rig.Take();
  struct Step {
    std::vector<std::string> users;
    std::string reported;
  };
  for (const Step& step : {Step{{"sip:b@x", "sip:c@x"}, "+sip:c@x -sip:a@x =sip:b@x"},
                           Step{{"sip:b@x", "sip:c@x"}, "+ - =sip:b@x,sip:c@x"},
                           Step{{}, "+ -sip:b@x,sip:c@x ="}}) {
    changes = 0;
    rig.conference->OnConfUpdated(Document(step.users));
    EXPECT_EQ(rig.Take(), std::vector<std::string>{step.reported});
    EXPECT_EQ(changes, 1);
  }
}

// How a conference ends, and that every end leaves the channel ready for
// the next one.
struct EndRow {
  const char* name;
  bool connected;  // the conference call answered first
  std::function<void(Rig&)> end;
  bool hungUp;  // the conference asked its call to hang up
};

std::ostream& operator<<(std::ostream& out, const EndRow& r) { return out << r.name; }

class ConferenceEnd : public ::testing::TestWithParam<EndRow> {};

TEST_P(ConferenceEnd, TheConferenceEndsAndTheCallsNotMovedStayWithTheUser) {
  const EndRow& row = GetParam();
  Rig rig;
  const auto a = Rig::Talking(L"3");
  rig.conference->AddParticipant(a);
  if (row.connected) rig.own->Move(Channel::StateConnected, L"Connected");
  rig.Take();
  row.end(rig);
  EXPECT_EQ(rig.Take(), std::vector<std::string>{"terminated"});
  EXPECT_EQ(rig.own->actions, row.hungUp ? std::vector<std::wstring>{L"HangupClick"} : std::vector<std::wstring>{});
  EXPECT_TRUE(a->actions.empty());
  EXPECT_FALSE(rig.conference->HasCallChannel());
  EXPECT_EQ(rig.conference->GetState(), Channel::StateTerminated);
  // A stop report of the old call now changes nothing; a new call starts a
  // new conference.
  rig.own->stopped(*rig.own);
  EXPECT_TRUE(rig.Take().empty());
  rig.conference->AddParticipant(Rig::Talking(L"6"));
  EXPECT_EQ(rig.calledTo.size(), 2u);
  EXPECT_EQ(rig.Take(), std::vector<std::string>{"created"});
}

INSTANTIATE_TEST_SUITE_P(
    Table, ConferenceEnd,
    ::testing::Values(
        EndRow{"CallRejected", false, [](Rig& r) { r.own->Move(Channel::StateFailed, L"Failed"); }, false},
        // Ends without failing first (an answer it could not take).
        EndRow{"CallStoppedWhileConnecting", false, [](Rig& r) { r.own->stopped(*r.own); }, false},
        EndRow{"UserLeftWhileConnecting", false, [](Rig& r) { r.conference->Disconnect(false); }, true},
        EndRow{"SubscriptionRefused", true, [](Rig& r) { r.conference->OnConfInfoLost(403, L"Forbidden"); }, true},
        EndRow{"NoDocumentInTime", true, [](Rig& r) { r.conference->OnConfInfoLost(0, L"nonotifycheck"); }, true},
        EndRow{"UserLeftBeforeTheDocument", true, [](Rig& r) { r.conference->Disconnect(false); }, true},
        EndRow{"CallStoppedBeforeTheDocument", true, [](Rig& r) { r.own->stopped(*r.own); }, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(AdHocConfChannel, NoSubscriptionHangsUpTheConferenceCall) {
  Rig rig;
  rig.refuseSubscription = true;
  rig.conference->AddParticipant(Rig::Talking(L"3"));
  rig.own->Move(Channel::StateConnected, L"Connected");
  EXPECT_EQ(rig.subscribedTo.size(), 1u);
  EXPECT_EQ(rig.own->actions, std::vector<std::wstring>{L"HangupClick"});
  EXPECT_FALSE(rig.conference->HasCallChannel());
}

TEST(AdHocConfChannel, WithoutAConferenceServiceNothingIsCalled) {
  Rig rig;
  rig.account.remoteSettings = boost::make_shared<mdl::RemoteSettings>("<user-info/>");
  const auto a = Rig::Talking(L"3");
  EXPECT_FALSE(rig.conference->IsAvailable());
  EXPECT_FALSE(rig.conference->CanAddParticipant(nullptr));
  rig.conference->AddParticipant(a);
  EXPECT_TRUE(rig.calledTo.empty());
  EXPECT_FALSE(rig.conference->HasCallChannel());
  // Nor when the call cannot be made: the conference stays idle.
  rig.account.remoteSettings = boost::make_shared<mdl::RemoteSettings>(
      "<user-info><configuration-settings><conference-factory-uri>sip:conference@focus.example.org"
      "</conference-factory-uri></configuration-settings></user-info>");
  rig.refuseCall = true;
  rig.conference->AddParticipant(a);
  EXPECT_EQ(rig.calledTo.size(), 1u);
  EXPECT_FALSE(rig.conference->HasCallChannel());
  rig.refuseCall = false;
  rig.conference->AddParticipant(a);
  EXPECT_TRUE(rig.conference->HasCallChannel());
}

// Who may be added, in the order the rules are tried.
struct AddRow {
  const char* name;
  std::function<void(Rig&, LocalCallChannelDouble&)> setUp;
  bool expected;
};

std::ostream& operator<<(std::ostream& out, const AddRow& r) { return out << r.name; }

class CanAdd : public ::testing::TestWithParam<AddRow> {};

TEST_P(CanAdd, TheRulesDecide) {
  Rig rig;
  const auto call = Rig::Talking(L"3");
  call->canTransfer = true;
  GetParam().setUp(rig, *call);
  EXPECT_EQ(rig.conference->CanAddParticipant(call), GetParam().expected);
}

void Running(Rig& rig, int users, int maximum) {
  rig.conference->AddParticipant(Rig::Talking(L"9"));
  rig.own->Move(Channel::StateConnected, L"Connected");
  std::vector<std::string> entities;
  for (int i = 0; i < users; ++i) entities.push_back("sip:u" + std::to_string(i) + "@x");
  rig.conference->OnConfUpdated(Document(entities, users, maximum));
}

INSTANTIATE_TEST_SUITE_P(
    Table, CanAdd,
    ::testing::Values(AddRow{"NoConference", [](Rig&, LocalCallChannelDouble&) {}, true},
                      AddRow{"CallBeingSetUp", [](Rig& r, LocalCallChannelDouble&) { r.manager.settled = false; },
                             false},
                      AddRow{"CallCannotBeTransferred",
                             [](Rig&, LocalCallChannelDouble& c) { c.canTransfer = false; }, false},
                      AddRow{"RoomLeft", [](Rig& r, LocalCallChannelDouble&) { Running(r, 4, 5); }, true},
                      AddRow{"Full", [](Rig& r, LocalCallChannelDouble&) { Running(r, 5, 5); }, false},
                      AddRow{"NoMaximumGiven", [](Rig& r, LocalCallChannelDouble&) { Running(r, 5, 0); }, true},
                      AddRow{"Recording",
                             [](Rig& r, LocalCallChannelDouble&) {
                               Running(r, 2, 5);
                               r.conference->StartRecord(true);
                               r.own->recordingCompleted(r.own, true, true, 200);
                             },
                             false}),
    [](const auto& info) { return std::string(info.param.name); });

// The recording through the conference call: one request at a time, the
// answer sets the state, a hold stops a recording, and a conference of more
// than two users is not recorded.
TEST(AdHocConfChannel, RecordingGoesThroughTheConferenceCall) {
  Rig rig;
  Running(rig, 2, 0);
  rig.Take();
  rig.own->actions.clear();
  rig.conference->StartRecord(true);
  rig.conference->StartRecord(true);
  EXPECT_EQ(rig.own->actions, std::vector<std::wstring>{L"RequestRecording:1"});
  EXPECT_EQ(rig.conference->GetRecordState(), 2);
  rig.own->recordingCompleted(rig.own, false, true, 500);
  EXPECT_EQ(rig.conference->GetRecordState(), 1);
  EXPECT_EQ(rig.Take(), std::vector<std::string>{"confirmed"});

  rig.conference->StartRecord(true);
  rig.own->recordingCompleted(rig.own, true, true, 200);
  EXPECT_EQ(rig.conference->GetRecordState(), 3);
  // Holding the conference stops the recording; a failed stop still records.
  rig.own->actions.clear();
  rig.own->recordState = 3;  // the focus's word, as the call keeps it
  rig.own->Move(Channel::StateHolding, L"Holding");
  EXPECT_EQ(rig.own->actions, std::vector<std::wstring>{L"RequestRecording:0"});
  EXPECT_EQ(rig.conference->GetRecordState(), 4);
  rig.own->recordingCompleted(rig.own, false, false, 500);
  EXPECT_EQ(rig.conference->GetRecordState(), 3);

  rig.conference->OnConfUpdated(Document({"sip:a@x", "sip:b@x", "sip:c@x"}));
  rig.own->actions.clear();
  rig.Take();
  rig.conference->StartRecord(false);
  EXPECT_TRUE(rig.own->actions.empty());
  EXPECT_TRUE(rig.Take().empty());
}

// A hold of a conference that never recorded asks nothing, and leaves no
// request waiting for an answer that would never come.
TEST(AdHocConfChannel, AHoldWithoutRecordingAsksNothing) {
  Rig rig;
  Running(rig, 2, 0);
  rig.own->actions.clear();
  rig.own->Move(Channel::StateHolding, L"Holding");
  EXPECT_TRUE(rig.own->actions.empty());
  EXPECT_EQ(rig.conference->GetRecordState(), 0);
  rig.conference->StartRecord(true);
  EXPECT_EQ(rig.own->actions, std::vector<std::wstring>{L"RequestRecording:1"});
}

// Leaving: hang up, or park so the others talk on; the machine waits for
// the call to stop.
TEST(AdHocConfChannel, DisconnectParksOrHangsUpAndTheConferenceEndsWhenTheCallStops) {
  Rig rig;
  Running(rig, 3, 0);
  rig.own->actions.clear();
  rig.Take();
  rig.conference->Disconnect(true);
  EXPECT_EQ(rig.own->actions, std::vector<std::wstring>{L"ParkClick"});
  EXPECT_TRUE(rig.conference->HasCallChannel());
  rig.conference->Disconnect(false);
  EXPECT_EQ(rig.own->actions.back(), L"HangupClick");
  rig.own->stopped(*rig.own);
  EXPECT_EQ(rig.Take(), std::vector<std::string>{"terminated"});
  EXPECT_FALSE(rig.conference->HasCallChannel());

  // Without a park server the meeting cannot be kept going.
  Running(rig, 3, 0);
  rig.account.remoteSettings = boost::make_shared<mdl::RemoteSettings>("<user-info/>");
  rig.own->actions.clear();
  EXPECT_THROW(rig.conference->Disconnect(true), mdl::adhocconf::MeetingAddressInvalid);
  EXPECT_TRUE(rig.own->actions.empty());
}

TEST(AdHocConfChannel, PickUpCallsTheConferenceReplacingTheDialogWithoutRegistering) {
  Rig rig;
  int registered = 0;
  auto added = rig.manager.ConnectOnChannelAdded([&](Channel::Ptr) { ++registered; });
  rig.conference->PickupRemoteConference(resip::NameAddr(resip::Data("<sip:conf-9@focus.example.org>")),
                                         mdl::ReplaceDialogInfo{"call-1", "to-1", "from-1", false});
  EXPECT_EQ(rig.calledTo, std::vector<std::string>{"sip:conf-9@focus.example.org"});
  EXPECT_TRUE(rig.replaced);
  EXPECT_EQ(registered, 0);
  rig.Connect();
  EXPECT_EQ(rig.subscribedTo.size(), 1u);
  EXPECT_EQ(rig.conference->GetParticipantCount(), 1u);
}

// The subscription ends while the conference runs (the focus restarted,
// a refresh was refused): the users last named are reported gone at once,
// and one new subscription brings them back; a focus that ends the new one
// before telling anything is not asked again.
TEST(AdHocConfChannel, ALostSubscriptionEmptiesTheListAndSubscribesAgain) {
  Rig rig;
  Running(rig, 2, 5);
  rig.Take();
  ASSERT_EQ(rig.subscribedTo.size(), 1u);
  int changes = 0;
  auto changed = rig.conference->ConnectOnStateChanged([&](IAdHocConfChannel::Ptr) { ++changes; });

  rig.conference->OnConfInfoLost(481, L"Call/Transaction Does Not Exist");
  EXPECT_EQ(rig.Take(), std::vector<std::string>{"+ -sip:u0@x,sip:u1@x ="});
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(rig.conference->GetParticipantCount(), 0u);
  EXPECT_EQ(rig.subscribedTo.size(), 2u);
  // The conference itself goes on.
  EXPECT_TRUE(rig.conference->HasCallChannel());
  EXPECT_TRUE(rig.own->actions.empty());

  rig.conference->OnConfUpdated(Document({"sip:u0@x", "sip:u1@x"}, 2, 5));
  EXPECT_EQ(rig.Take(), std::vector<std::string>{"+sip:u0@x,sip:u1@x - ="});
  rig.conference->OnConfInfoLost(0, L"nonotifycheck");
  EXPECT_EQ(rig.subscribedTo.size(), 3u);
  rig.Take();
  rig.conference->OnConfInfoLost(403, L"Forbidden");
  EXPECT_EQ(rig.subscribedTo.size(), 3u);
  EXPECT_TRUE(rig.Take().empty());
  EXPECT_TRUE(rig.conference->HasCallChannel());
  // A new call still goes to the conference the server described.
  const auto c = Rig::Talking(L"7");
  rig.conference->AddParticipant(c);
  EXPECT_EQ(c->actions.size(), 1u);

  // No new subscription can be made: the list stays empty, nothing loops.
  Rig refused;
  Running(refused, 2, 0);
  refused.refuseSubscription = true;
  refused.Take();
  refused.conference->OnConfInfoLost(481, L"gone");
  EXPECT_EQ(refused.subscribedTo.size(), 2u);
  EXPECT_EQ(refused.conference->GetParticipantCount(), 0u);
  EXPECT_TRUE(refused.conference->HasCallChannel());
}

// Stopped with its manager: a conference call the manager holds is the
// manager's to end; a picked-up one only the conference holds is hung up
// and the report waits for its end.
struct StopRow {
  const char* name;
  std::function<void(Rig&)> setUp;
  std::vector<std::wstring> asked;
  bool reportedAtOnce;
};

std::ostream& operator<<(std::ostream& out, const StopRow& r) { return out << r.name; }

class ConferenceStop : public ::testing::TestWithParam<StopRow> {};

TEST_P(ConferenceStop, ReportsOnceWhenNothingOfItsOwnIsLeft) {
  const StopRow& row = GetParam();
  Rig rig;
  row.setUp(rig);
  if (rig.own) rig.own->actions.clear();
  int reports = 0;
  auto stopped = rig.conference->ConnectOnStopped([&](mdl::IStoppable&) { ++reports; });
  rig.conference->Stop();
  EXPECT_EQ(reports, row.reportedAtOnce ? 1 : 0);
  if (rig.own) {
    EXPECT_EQ(rig.own->actions, row.asked);
  }
  if (!row.reportedAtOnce) {
    rig.own->stopped(*rig.own);
    EXPECT_EQ(reports, 1);
    EXPECT_FALSE(rig.conference->HasCallChannel());
  }
  // Later ends of conferences report nothing more.
  rig.conference->AddParticipant(Rig::Talking(L"8"));
  rig.own->stopped(*rig.own);
  EXPECT_EQ(reports, 1);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ConferenceStop,
    ::testing::Values(StopRow{"Idle", [](Rig&) {}, {}, true},
                      StopRow{"ItsCallIsTheManagers",
                              [](Rig& r) {
                                Running(r, 2, 0);
                                r.manager.known.push_back(r.own);
                              },
                              {}, true},
                      StopRow{"PickedUp",
                              [](Rig& r) {
                                r.conference->PickupRemoteConference(
                                    resip::NameAddr(resip::Data("<sip:conf-9@focus.example.org>")),
                                    mdl::ReplaceDialogInfo{"call-1", "to-1", "from-1", false});
                                r.Connect();
                              },
                              {L"HangupClick"}, false}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace adhoc_conf_channel_test
