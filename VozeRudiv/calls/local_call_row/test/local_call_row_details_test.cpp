// What the call row tells beyond the call's state: the text the call came
// with, the camp-on line with its re-queue button, the park and record
// buttons by what the call allows, and the details of the party the call
// was first meant for.
#include <boost/make_shared.hpp>

#include "call_row_fixture.h"
#include "calls/target_info/target_info_panel.h"
#include "engine/contact/contact.h"
#include "engine/contact/contact_info.h"
#include "engine/contact/icontact.h"
#include "engine/remote_settings/remote_settings.h"

namespace {

using namespace calltest;

boost::shared_ptr<mdl::RemoteSettings> Configuration(const std::string& settings) {
  return boost::make_shared<mdl::RemoteSettings>(
      "<user-info><user-settings><user-id>alice</user-id></user-settings>"
      "<sip-server-settings><domain>example.org</domain></sip-server-settings>"
      "<configuration-settings>" + settings + "</configuration-settings></user-info>");
}

class CallRowDetailsTest : public LocalCallRowTest {
 protected:
  wxStaticText& CallInfo() { return *row_->GetCallInfoText(); }
};

// The Subject of the INVITE shows under the address while the row is open.
TEST_F(CallRowDetailsTest, TheCallsInformationShowsWhileTheRowIsOpen) {
  channel_->SetState(State::StateRinging, L"Ringing");
  channel_->callInformation = L"Invoice 4711, second reminder";
  MakeRow();
  EXPECT_EQ(CallInfo().GetLabel(), "Call information: Invoice 4711, second reminder");
  EXPECT_TRUE(CallInfo().IsShownOnScreen());
  list_->ExpandItem(row_, false);
  PumpIdle();
  EXPECT_FALSE(CallInfo().IsShownOnScreen());

  // A call without one shows no empty line.
  channel_->callInformation.clear();
  list_->ExpandItem(row_, true);
  PumpIdle();
  EXPECT_FALSE(CallInfo().IsShown());
  EXPECT_TRUE(CallInfo().GetLabel().empty());
}

// Only a call that waits for a camped-on party has the line and its
// re-queue button; the waiting time shows when the server told it.
TEST_F(CallRowDetailsTest, ACampOnCallSaysWhomItWaitsForAndCanBeRequeued) {
  struct Case {
    std::optional<mdl::RemoteId> party;
    std::int32_t waited;
    const char* line;  // null: no camp-on line
  };
  const mdl::RemoteId sales(L"", L"sales@example.org", L"Sales Queue", L"", false);
  const mdl::RemoteId unnamed(L"", L"4020@example.org", L"", L"", false);
  const Case cases[] = {
      {sales, -1, "Waiting for Sales Queue"},
      {sales, 75, "Waiting for Sales Queue since 00:01:15"},
      {unnamed, 3725, "Waiting for 4020@example.org since 01:02:05"},
      {std::nullopt, 30, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line ? c.line : "no camp-on");
    channel_ = boost::make_shared<LocalCallChannelDouble>();
    channel_->SetState(State::StateConnected, L"Connected");
    channel_->canTransfer = true;
    channel_->campOnParty = c.party;
    channel_->campOnWaited = c.waited;
    channel_->canRequeue = c.party.has_value();
    MakeRow();
    if (!c.line) {
      EXPECT_EQ(row_->GetCampOnText(), nullptr);
      EXPECT_EQ(row_->FindWindow("RequeueButton"), nullptr);
    } else {
      ASSERT_NE(row_->GetCampOnText(), nullptr);
      EXPECT_EQ(row_->GetCampOnText()->GetLabel(), c.line);
      EXPECT_TRUE(row_->GetCampOnText()->IsShownOnScreen());
      auto& requeue = Find<wxBitmapButtonEx>("RequeueButton");
      EXPECT_TRUE(requeue.IsEnabled());
      ASSERT_TRUE(testsupport::gui::ShowAndActivate(*frame_));
      channel_->actions.clear();
      ClickOn(requeue);
      ASSERT_TRUE(PumpUntil([&] { return !channel_->actions.empty(); }));
      EXPECT_EQ(channel_->actions, std::vector<std::wstring>{L"CampOnClick"});
      if (c.waited == 75) testsupport::gui::SaveScreenshot(*frame_, "call_row_camp_on");
      // Once it cannot go back (held by the far end) the button says so.
      channel_->canRequeue = false;
      channel_->Move(State::StateRemoteHold, L"Remote hold");
      EXPECT_FALSE(requeue.IsEnabled());
    }
    list_->RemoveItem(row_);
    PumpIdle();
  }
}

// Park and record are offered as the call allows; recording needs the
// server's recording address and a far end that takes it.
TEST_F(CallRowDetailsTest, ParkAndRecordFollowWhatTheCallAllows) {
  struct Case {
    const char* name;
    State state;
    bool park;
    std::int32_t recordState;
    std::int32_t availability;
    bool recorder;
    bool parkEnabled, recordShown, recordEnabled;
  };
  const Case cases[] = {
      {"connected, parkable, recordable", State::StateConnected, true, 0, 1, true, true, true, true},
      {"recording", State::StateConnected, true, 3, 1, true, true, true, true},
      {"recording stops", State::StateConnected, true, 1, 1, true, true, true, false},
      {"far end refuses recording", State::StateConnected, false, 0, 2, true, false, true, false},
      {"held", State::StateOnHold, true, 0, 1, true, true, true, false},
      {"no recording server", State::StateConnected, true, 0, 1, false, true, false, false},
  };
  const auto withRecorder = Configuration("<recording-uri>sip:recorder@example.org</recording-uri>");
  const auto without = Configuration("");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    services_.remoteSettings = c.recorder ? withRecorder.get() : without.get();
    channel_ = boost::make_shared<LocalCallChannelDouble>();
    channel_->SetState(c.state, L"Connected");
    channel_->parkState = c.park;
    channel_->recordState = c.recordState;
    channel_->recordingAvailability = c.availability;
    MakeRow();
    EXPECT_EQ(Find("ParkButton").IsEnabled(), c.parkEnabled);
    EXPECT_EQ(Find("RecordButton").IsShownOnScreen(), c.recordShown);
    EXPECT_EQ(Find("RecordButton").IsEnabled(), c.recordEnabled);
    if (c.parkEnabled || c.recordEnabled) {
      ASSERT_TRUE(testsupport::gui::ShowAndActivate(*frame_));
      channel_->actions.clear();
      if (c.parkEnabled) ClickOn(Find("ParkButton"));
      if (c.recordEnabled) ClickOn(Find("RecordButton"));
      const std::size_t expected = (c.parkEnabled ? 1 : 0) + (c.recordEnabled ? 1 : 0);
      ASSERT_TRUE(PumpUntil([&] { return channel_->actions.size() == expected; }));
      std::vector<std::wstring> wanted;
      if (c.parkEnabled) wanted.push_back(L"ParkClick");
      if (c.recordEnabled) wanted.push_back(c.recordState == 3 ? L"RequestRecording:0" : L"RequestRecording:1");
      EXPECT_EQ(channel_->actions, wanted);
    }
    list_->RemoveItem(row_);
    PumpIdle();
  }
  services_.remoteSettings = nullptr;
}

// In the attendant's layout the row names the call's first target and
// opens its details; the user closes and opens them with the chevron; the
// user's setting keeps them away.
TEST_F(CallRowDetailsTest, TheFirstTargetsDetailsOpenInTheAttendantsLayout) {
  struct Case {
    const char* name;
    bool layout;
    int setting;
    std::string target;
    bool details;
  };
  const Case cases[] = {
      {"attendant layout", true, 1, "\"Dave Target\" <sip:dave@example.org>", true},
      {"standard layout", false, 1, "\"Dave Target\" <sip:dave@example.org>", false},
      {"the user does not want them", true, 0, "\"Dave Target\" <sip:dave@example.org>", false},
      {"no target", true, 1, "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    services_.targetLayout = c.layout;
    settings_.SetInt(L"/general/show-ext-target", c.setting);
    channel_ = boost::make_shared<LocalCallChannelDouble>();
    channel_->SetState(State::StateRinging, L"Ringing");
    channel_->initialTargetUser = c.target;
    MakeRow();
    EXPECT_EQ(row_->IsTargetDetailsHeaderShown(), c.details);
    EXPECT_EQ(row_->IsTargetDetailsShown(), c.details);
    EXPECT_EQ(row_->GetTargetInfoPanel()->GetPartyAddress(), c.details ? L"dave@example.org" : L"");
    if (c.details) {
      EXPECT_EQ(row_->GetMetaInfoText()->GetLabel(), "Target User: Dave Target");
      EXPECT_TRUE(row_->GetMetaInfoText()->IsShownOnScreen());
      EXPECT_TRUE(row_->GetTargetInfoPanel()->IsShownOnScreen());
      testsupport::gui::SaveScreenshot(*frame_, "call_row_target_details");
      ASSERT_TRUE(testsupport::gui::ShowAndActivate(*frame_));
      auto& chevron = Find("TargetDetailsChevron");
      ClickOn(chevron);
      ASSERT_TRUE(PumpUntil([&] { return !row_->IsTargetDetailsShown(); }));
      EXPECT_FALSE(row_->GetTargetInfoPanel()->IsShownOnScreen());
      EXPECT_TRUE(row_->IsTargetDetailsHeaderShown()) << "the header stays to open them again";
      ClickOn(chevron);
      ASSERT_TRUE(PumpUntil([&] { return row_->IsTargetDetailsShown(); }));
    } else {
      EXPECT_FALSE(row_->GetTargetInfoPanel()->IsShownOnScreen());
      EXPECT_TRUE(row_->GetMetaInfoText()->GetLabel().empty());
    }
    list_->RemoveItem(row_);
    PumpIdle();
  }
  services_.targetLayout = false;
}

// The caller's record under the row's "Details" line: shown while the row
// is open and a record is known (also one that comes during the call),
// opened and closed by the chevron and by the word; an anonymous caller
// shows none.
TEST_F(CallRowDetailsTest, TheCallersCardOpensUnderItsDetailsLine) {
  mdl::ContactInfo record;
  record.title = L"Buyer";
  record.company = L"Acme Trading";
  record.workNumbers = {{L"+46 8 123 45 67", L"work"}};
  record.email = L"ann@acme.example";
  // A caller whose record the engine has (or not yet).
  struct Caller : mdl::Contact {
    using mdl::Contact::Contact;
    using mdl::Contact::SetContactInfo;
  };
  const auto caller = [&](const mdl::RemoteId& id, bool withRecord) {
    auto contact = boost::make_shared<Caller>(id);
    if (withRecord) contact->SetContactInfo(std::make_shared<mdl::ContactInfo>(record));
    return contact;
  };
  const mdl::RemoteId ann(L"", L"ann@acme.example", L"Ann Buyer", L"", false);
  const auto values = [&] {
    std::vector<std::string> shown;
    for (wxWindow* child : row_->GetChildren()) {
      // A number is a link.
      const wxString name = child->GetName();
      if ((name == "ContactDetailsValue" || name == "ContactDetailsNumber") && child->IsShownOnScreen()) {
        shown.push_back(child->GetLabel().utf8_string());
      }
    }
    return shown;
  };
  channel_->contact = boost::make_shared<mdl::IContact>(caller(ann, true));
  channel_->SetState(State::StateConnected, L"Connected");
  MakeRow();
  ASSERT_TRUE(testsupport::gui::ShowAndActivate(*frame_));
  EXPECT_TRUE(row_->IsContactDetailsHeaderShown());
  EXPECT_TRUE(Find("ContactDetailsTitle").IsShownOnScreen());
  EXPECT_FALSE(row_->IsContactDetailsShown());
  EXPECT_TRUE(values().empty());

  ClickOn(Find("ContactDetailsChevron"));
  ASSERT_TRUE(PumpUntil([&] { return row_->IsContactDetailsShown(); }));
  EXPECT_EQ(values(), (std::vector<std::string>{"Buyer", "Acme Trading", "+46 8 123 45 67", "ann@acme.example"}));
  testsupport::gui::SaveScreenshot(*frame_, "call-row-contact-details");
  ClickOn(Find("ContactDetailsTitle"));
  ASSERT_TRUE(PumpUntil([&] { return !row_->IsContactDetailsShown(); }));
  EXPECT_TRUE(values().empty());
  EXPECT_TRUE(row_->IsContactDetailsHeaderShown()) << "the line stays to open it again";
  // A closed row shows neither.
  list_->ExpandItem(row_, false);
  PumpIdle();
  EXPECT_FALSE(row_->IsContactDetailsHeaderShown());
  EXPECT_FALSE(Find("ContactDetailsTitle").IsShownOnScreen());
  list_->RemoveItem(row_);
  PumpIdle();

  // No record yet: no line; the record comes with the call's contact.
  channel_ = boost::make_shared<LocalCallChannelDouble>();
  channel_->contact = boost::make_shared<mdl::IContact>(caller(ann, false));
  channel_->SetState(State::StateConnected, L"Connected");
  MakeRow();
  EXPECT_FALSE(row_->IsContactDetailsHeaderShown());
  channel_->contact->SetContact(caller(ann, true));
  ASSERT_TRUE(PumpUntil([&] { return row_->IsContactDetailsHeaderShown(); }));
  ClickOn(Find("ContactDetailsChevron"));
  ASSERT_TRUE(PumpUntil([&] { return row_->IsContactDetailsShown(); }));
  EXPECT_EQ(values().at(1), "Acme Trading");
  list_->RemoveItem(row_);
  PumpIdle();

  // An anonymous caller's record stays hidden.
  channel_ = boost::make_shared<LocalCallChannelDouble>();
  channel_->contact = boost::make_shared<mdl::IContact>(
      caller(mdl::RemoteId(L"", L"anonymous@anonymous.invalid", L"", L"", true), true));
  channel_->SetState(State::StateConnected, L"Connected");
  MakeRow();
  EXPECT_FALSE(row_->IsContactDetailsHeaderShown());
  EXPECT_EQ(row_->GetCallerRecord(), nullptr);
  list_->RemoveItem(row_);
  PumpIdle();
}

}  // namespace
