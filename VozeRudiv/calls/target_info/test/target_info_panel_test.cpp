// The details of a call's first target on a screen: the fake server's
// contact record and vCard through the engine's contact manager and vCard
// fetcher, the party's presence and calls from the documents a presence
// server would send, the note typed into the fake server's presence
// resource, the card's numbers clicked.
#include "calls/target_info/target_info_panel.h"

#include <algorithm>
#include <string>
#include <vector>

#include <boost/make_shared.hpp>
#include <gtest/gtest.h>
#include <wx/frame.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include "brisolutils/text_conversions.h"
#include "engine/app_state_manager.h"
#include "engine/contact/individual_contact.h"
#include "engine/contact/subscribe_cache.h"
#include "engine/contactmanager/contact_manager.h"
#include "engine/http/test/fake_account.h"
#include "engine/media/test/memory_settings.h"
#include "engine/remote_settings/remote_settings.h"
#include "engine/subscription/dialogs.h"
#include "engine/subscription/presentity.h"
#include "fixtures/fake_server/fake_server.h"
#include "gui/input.h"
#include "gui/pump.h"
#include "gui/screenshot.h"
#include "resip/contents.h"
#include "sip_manager/bodies/pidf_contents.h"
#include "support/doubles/call_manager_double.h"
#include "support/doubles/local_call_channel_double.h"
#include "support/doubles/rest_account_double.h"
#include "support/manual_timer_source.h"
#include "support/temp_dir.h"
#include "test_look.h"
#include "ui/controls/link_button.h"
#include "ui/controls/text_edit_control.h"

namespace {

using testsupport::gui::PumpIdle;
using testsupport::gui::PumpUntil;

resip::NameAddr Address(const std::string& address) { return resip::NameAddr(resip::Data("sip:" + address)); }

// The party as the presence service shows it: its presence and its calls
// set by the documents the server would send.
class WatchedParty : public mdl::SubscribingIndividualContact {
 public:
  explicit WatchedParty(const std::string& address)
      : mdl::SubscribingIndividualContact(Address(address), mdl::Contact(mdl::RemoteId(Address(address), false))),
        address_(address) {
    presentity_ = boost::make_shared<mdl::Presentity>(Address(address).uri());
  }
  void Publish(const std::wstring& activity, const std::wstring& note, bool noteMayChange = false) {
    auto document = boost::make_shared<mdl::PidfContents>();
    document->SetEntity(Address(address_).uri());
    mdl::PidfTuple service(L"1");
    service.SetOpen(activity != L"busy");
    document->AddTuple(L"1", service);
    mdl::PidfPresence& person = document->ResetPresence();
    person.SetActivity(activity);
    person.SetNote(note);
    if (noteMayChange) person.SetNoteUpdateAllowed(true);
    presentity_->Update(boost::shared_ptr<const mdl::PidfContents>(document));
  }
  // The party's call in `state` ("confirmed", "terminated"), as the
  // dialog package tells of it.
  void Call(const std::string& state) {
    const auto body = resip::Contents::createContents(
        resip::Mime("application", "dialog-info+xml"),
        resip::Data("<?xml version=\"1.0\"?><dialog-info xmlns=\"urn:ietf:params:xml:ns:dialog-info\" version=\"" +
                    std::to_string(++version_) + "\" state=\"full\" entity=\"sip:" + address_ +
                    "\"><dialog id=\"call-1\" direction=\"initiator\"><state>" + state +
                    "</state></dialog></dialog-info>"));
    dialogs_->Update(body.get());
    EmitDialogsChanged();
  }
  boost::weak_ptr<mdl::Dialogs> GetDialogs() override { return dialogs_; }

 private:
  std::string address_;
  boost::shared_ptr<mdl::Dialogs> dialogs_ = boost::make_shared<mdl::Dialogs>(Address(address_).uri());
  int version_ = 0;
};

// Hands out the watched party and says whom it was asked for.
struct PartiesDouble : mdl::ISubscribingContactsCache {
  boost::shared_ptr<mdl::SubscribingIndividualContact> GetContact(mdl::IUserAccount*, const resip::NameAddr& nameAddr,
                                                                  const mdl::RemoteId&) override {
    asked.push_back(resip::Data::from(nameAddr.uri()).str());
    return party;
  }
  boost::shared_ptr<WatchedParty> party;
  std::vector<std::string> asked;
};

struct Delegate : gui::TargetInfoPanelDelegate {
  void OnTargetInfoPanelUpdated(gui::TargetInfoPanel*) override { ++updates; }
  int updates = 0;
};

// The account of the panel's requests: the REST double's, with the
// engine's contact manager.
struct PanelAccount : doubles::RestAccountDouble::Account {
  using doubles::RestAccountDouble::Account::Account;
  mdl::contact::IContactManager* GetContactManager() override { return contacts; }
  mdl::contact::IContactManager* contacts = nullptr;
};

class TargetInfoPanelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    look.SetAllFrom(VOZERUDIV_IMAGES);
    server.SetState(R"({"contacts": {"directory": {"size": 2, "domain": "example.org",
        "named": [["dave", "Dave Target"]]}}})");
    access->baseUrl = brisol::Utf8ToWide(server.Url(""));
    access->domain = L"example.org";
    access->userId = L"alice";
    access->ticket = L"T1";
    contacts->Start();
    // Colleagues' presence goes to the presence resource of the REST API.
    account.remoteSettings = boost::make_shared<mdl::RemoteSettings>(
        "<user-info><user-settings><user-id>alice</user-id><features><feature><name>presenceUntilNextWorkingDay"
        "</name><enabled>true</enabled></feature></features></user-settings>"
        "<sip-server-settings><domain>example.org</domain></sip-server-settings></user-info>");
    rest.settings.values[L"/server/address"] = brisol::Utf8ToWide(server.Url(""));
    account.contacts = contacts.get();
    settings.SetString(L"/server/address", brisol::Utf8ToWide(server.Url("")));
    frame = new wxFrame(nullptr, wxID_ANY, "target", wxDefaultPosition, wxSize(420, 320));
    frame->SetSizer(new wxBoxSizer(wxVERTICAL));
    frame->SetBackgroundColour(*wxWHITE);
  }
  void TearDown() override {
    frame->Destroy();
    PumpIdle();
    contacts->Stop();
  }

  gui::TargetInfoPanel& MakePanel() {
    gui::TargetInfoServices services;
    services.account = &account;
    services.settings = &settings;
    services.timers = &clock;
    services.contacts = &parties;
    services.calls = &calls;
    services.appState = &transfers;
    panel = new gui::TargetInfoPanel(frame, &delegate, services);
    // As the call row colours it.
    panel->SetBackgroundColour(*wxWHITE);
    frame->GetSizer()->Add(panel, 1, wxEXPAND | wxALL, 10);
    frame->Show();
    frame->Layout();
    return *panel;
  }
  std::size_t RequestsTo(const std::string& path) const {
    const auto all = server.Requests();
    return std::count_if(all.begin(), all.end(), [&](const auto& r) { return r.path == path; });
  }
  bool Shown(const wxWindow& window) const { return window.IsShownOnScreen(); }

  testlook::TestLook look;
  testsupport::TempDir temp;
  testsupport::FakeServer server{temp.Path()};
  doubles::RestAccountDouble rest;
  PanelAccount account{rest.engine, rest.settings, rest.tickets};
  boost::shared_ptr<httptest::FakeApiAccess> access = boost::make_shared<httptest::FakeApiAccess>();
  boost::shared_ptr<mdl::contact::ContactManager> contacts = mdl::contact::ContactManager::Create(rest.http, access);
  mediatest::MemorySettings settings;
  testsupport::ManualTimerSource clock;
  PartiesDouble parties;
  doubles::PlacingCallManagerDouble calls;
  mdl::AppStateManager transfers;
  Delegate delegate;
  wxFrame* frame = nullptr;
  gui::TargetInfoPanel* panel = nullptr;
};

TEST(TargetAddress, TheNameIsTheLastQuotedPartAndTheAddressLosesSchemeAndBrackets) {
  struct Case {
    std::string given;
    std::wstring name;
    std::wstring address;
  };
  const Case cases[] = {
      {"\"Dave Target\" <sip:dave@example.org>", L"Dave Target", L"dave@example.org"},
      {"<sip:dave@example.org> ", L"", L"dave@example.org"},
      {"\"Sales\" \"Dave\" <sip:dave@example.org>", L"Dave", L"dave@example.org"},
      {"dave@example.org", L"", L"dave@example.org"},
      {"\"J\xc3\xb6rg\" <sip:jorg@example.org>", L"J\u00f6rg", L"jorg@example.org"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(gui::TargetInfoPanel::PartyNameOf(c.given), c.name) << c.given;
    EXPECT_EQ(gui::TargetInfoPanel::PartyAddressOf(c.given), c.address) << c.given;
  }
}

// The party's vCard gives the name and the card; the server's record
// starts the presence, whose note and status the panel then shows.
TEST_F(TargetInfoPanelTest, TheTargetsVcardNameCardAndPresenceAreShown) {
  parties.party = boost::make_shared<WatchedParty>("dave@example.org");
  gui::TargetInfoPanel& shown = MakePanel();
  EXPECT_FALSE(shown.IsHeaderShown()) << "nothing to show before the address";

  shown.Init("\"Dave Target\" <sip:dave@example.org>");
  EXPECT_TRUE(shown.IsHeaderShown());
  EXPECT_FALSE(shown.GetNoteEdit()->IsShown()) << "no field before the presence allows one";
  EXPECT_EQ(shown.GetPartyAddress(), L"dave@example.org");
  ASSERT_TRUE(PumpUntil([&] { return shown.GetNameText()->GetLabel() == "Dave Target"; }))
      << shown.GetNameText()->GetLabel();
  const std::vector<std::wstring> card = shown.GetCardTexts();
  for (const wchar_t* expected : {L"Company:", L"Brisol Systems", L"dave@brisol.example"}) {
    EXPECT_NE(std::find(card.begin(), card.end(), expected), card.end()) << expected;
  }
  EXPECT_EQ(RequestsTo("/api/contacts/info/example.org/dave@example.org/vcard"), 1u);

  // The record names the picture; the photo replaces the default one.
  ASSERT_TRUE(PumpUntil([&] { return shown.HasPhoto(); })) << "the photo of the server's record";
  const auto photos = server.RequestsTo("/vozerudiv/userphoto");
  ASSERT_EQ(photos.size(), 1u);
  EXPECT_NE(photos[0].query.find("id=dave%40example.org"), std::string::npos) << photos[0].query;
  ASSERT_TRUE(PumpUntil([&] { return !parties.asked.empty(); })) << "the server's record starts the presence";
  EXPECT_EQ(parties.asked, std::vector<std::string>{"sip:dave@example.org"});
  const int before = delegate.updates;
  parties.party->Publish(L"busy", L"In the warehouse until noon");
  PumpIdle();
  EXPECT_EQ(shown.GetNoteText()->GetLabel(), "In the warehouse until noon");
  EXPECT_NE(shown.GetPresenceIconName(), L"empty_18x18.png");
  EXPECT_FALSE(shown.GetStatusText()->GetLabel().empty());
  EXPECT_GT(delegate.updates, before) << "the owner is told, so the row's height can follow";
  EXPECT_TRUE(Shown(*shown.GetNameText()));
  PumpIdle();
  testsupport::gui::SaveScreenshot(*frame, "target-info-panel");

  // The change of presence asked for the record again (the first ask was
  // Init's); the same picture is not fetched twice.
  const std::string record = "/api/contacts/info/example.org/dave%40example.org";
  ASSERT_TRUE(PumpUntil([&] { return RequestsTo(record) >= 2; })) << RequestsTo(record);
  parties.party->Publish(L"available", L"Back at the desk");
  PumpIdle();
  EXPECT_EQ(shown.GetNoteText()->GetLabel(), "Back at the desk");
  EXPECT_EQ(server.RequestsTo("/vozerudiv/userphoto").size(), 1u);

  // Later addresses change nothing.
  shown.Init("\"Erin\" <sip:erin@example.org>");
  PumpIdle();
  EXPECT_EQ(shown.GetPartyAddress(), L"dave@example.org");
  EXPECT_EQ(RequestsTo("/api/contacts/info/example.org/erin@example.org/vcard"), 0u);
}

// An address of five characters or fewer is still asked about, but shows
// nothing and subscribes to nobody; a party the server does not know
// keeps the panel empty but is still watched.
TEST_F(TargetInfoPanelTest, AShortAddressShowsNothingAndAnUnknownPartyNoCard) {
  parties.party = boost::make_shared<WatchedParty>("nobody@example.org");
  gui::TargetInfoPanel& shown = MakePanel();
  shown.Init("<sip:a@b>");
  EXPECT_FALSE(shown.IsHeaderShown());
  EXPECT_TRUE(shown.GetPartyAddress().empty());
  ASSERT_TRUE(PumpUntil([&] { return RequestsTo("/api/contacts/info/example.org/a@b/vcard") == 1; }));
  PumpIdle();
  EXPECT_TRUE(parties.asked.empty());

  auto* other = new gui::TargetInfoPanel(frame, &delegate, {&account, &settings, &clock, &parties});
  other->Init("\"Nobody\" <sip:nobody@example.org>");
  ASSERT_TRUE(PumpUntil([&] { return !parties.asked.empty(); }));
  // The watch and the vCard request leave together; the server may see the
  // request a moment later.
  ASSERT_TRUE(PumpUntil([&] { return RequestsTo("/api/contacts/info/example.org/nobody@example.org/vcard") == 1; }));
  PumpIdle();
  EXPECT_TRUE(other->GetNameText()->GetLabel().empty()) << "a refused vCard leaves the panel as it was";
  EXPECT_TRUE(other->GetCardTexts().empty());
}

// The party's address comes from the peer: it reaches no other path or
// query of the server, whatever it holds.
TEST_F(TargetInfoPanelTest, ThePartysAddressStaysInItsPartOfTheVcardUrl) {
  gui::TargetInfoPanel& shown = MakePanel();
  const std::wstring base = brisol::Utf8ToWide(server.Url(""));
  EXPECT_EQ(shown.BuildVcardUrl(L"dave@example.org"),
            base + L"/api/contacts/info/example.org/dave@example.org/vcard?t=TICKET3");
  const std::wstring crafted = shown.BuildVcardUrl(L"x/../../admin?t=1#@example.org");
  EXPECT_EQ(crafted.find(L"/../"), std::wstring::npos) << crafted;
  EXPECT_EQ(crafted.find(L"?t=1"), std::wstring::npos) << crafted;
  EXPECT_EQ(crafted.find(L'#'), std::wstring::npos) << crafted;
  EXPECT_TRUE(shown.BuildVcardUrl(L"").empty());
}

// While the party is in a call the panel marks it so, whatever its
// activity; the mark goes with the call.
TEST_F(TargetInfoPanelTest, ThePartysCallMarksItInACall) {
  parties.party = boost::make_shared<WatchedParty>("dave@example.org");
  gui::TargetInfoPanel& shown = MakePanel();
  shown.Init("\"Dave Target\" <sip:dave@example.org>");
  ASSERT_TRUE(PumpUntil([&] { return !parties.asked.empty(); }));
  parties.party->Publish(L"available", L"");
  PumpIdle();
  const std::wstring available = shown.GetPresenceIconName();
  ASSERT_NE(available, L"status_incall.png");

  const int before = delegate.updates;
  parties.party->Call("confirmed");
  PumpIdle();
  EXPECT_EQ(shown.GetPresenceIconName(), L"status_incall.png");
  EXPECT_EQ(shown.GetStatusText()->GetLabel(), "In a call");
  EXPECT_GT(delegate.updates, before) << "the owner is told";
  ASSERT_TRUE(PumpUntil([&] { return shown.HasPhoto(); }));
  PumpIdle();
  testsupport::gui::SaveScreenshot(*frame, "target-info-panel-in-call");

  parties.party->Call("terminated");
  PumpIdle();
  EXPECT_EQ(shown.GetPresenceIconName(), available);
  EXPECT_NE(shown.GetStatusText()->GetLabel(), "In a call");
}

// The party's presence lets the user change its note: the note is a field,
// typed into and sent with Enter to the party's presence resource; without
// that right it is text.
TEST_F(TargetInfoPanelTest, ANoteTheUserMayChangeIsTypedAndSentToThePartysPresence) {
  parties.party = boost::make_shared<WatchedParty>("dave@example.org");
  gui::TargetInfoPanel& shown = MakePanel();
  shown.Init("\"Dave Target\" <sip:dave@example.org>");
  ASSERT_TRUE(PumpUntil([&] { return !parties.asked.empty(); }));
  parties.party->Publish(L"lunch", L"At the desk", true);
  PumpIdle();
  gui::TextEditControl* note = shown.GetNoteEdit();
  ASSERT_TRUE(note->IsShownOnScreen());
  EXPECT_EQ(note->GetValue(), "At the desk");
  EXPECT_TRUE(note->IsEditable());
  EXPECT_FALSE(shown.GetNoteText()->IsShownOnScreen());

  const std::string resource = "/api/contacts/info/example.org/dave@example.org/presence";
  server.Script("PUT", resource, testsupport::FakeAnswer(200));
  ASSERT_TRUE(testsupport::gui::ShowAndActivate(*frame));
  testsupport::gui::ClickOn(*note);
  ASSERT_TRUE(PumpUntil([&] { return wxWindow::FindFocus() == note; }));
  note->SelectAll();
  testsupport::gui::TypeText("In a meeting");
  ASSERT_TRUE(PumpUntil([&] { return note->GetValue() == "In a meeting"; })) << note->GetValue();
  testsupport::gui::SaveScreenshot(*frame, "target-info-panel-note-typed");
  testsupport::gui::PressKey(WXK_RETURN);
  ASSERT_TRUE(PumpUntil([&] { return !server.RequestsTo(resource).empty(); }));
  const std::string sent = server.RequestsTo(resource).at(0).body;
  EXPECT_NE(sent.find("<note>In a meeting</note>"), std::string::npos) << sent;
  EXPECT_EQ(sent.find("<activity>"), std::string::npos) << "the activity is not the user's to change: " << sent;

  // The right withdrawn: the note is text again, and nothing more is sent.
  parties.party->Publish(L"lunch", L"In a meeting");
  PumpIdle();
  EXPECT_FALSE(shown.GetNoteEdit()->IsShown());
  EXPECT_TRUE(shown.GetNoteText()->IsShownOnScreen());
  EXPECT_EQ(shown.GetNoteText()->GetLabel(), "In a meeting");
  EXPECT_EQ(server.RequestsTo(resource).size(), 1u);
}

// Each number of the card is a link: a click calls it, or, while a call
// waits for a transfer target, hands that call to it.
TEST_F(TargetInfoPanelTest, EachNumberOfTheCardCallsItOrTakesTheWaitingCall) {
  parties.party = boost::make_shared<WatchedParty>("dave@example.org");
  gui::TargetInfoPanel& shown = MakePanel();
  shown.Init("\"Dave Target\" <sip:dave@example.org>");
  ASSERT_TRUE(PumpUntil([&] { return shown.GetNumberLinks().size() == 2; })) << shown.GetNumberLinks().size();
  std::vector<std::string> numbers;
  for (gui::LinkButton* link : shown.GetNumberLinks()) numbers.push_back(link->GetLabel().utf8_string());
  EXPECT_EQ(numbers, (std::vector<std::string>{"+46 10 100 00 00", "+46 70 200 00 00"}));
  ASSERT_TRUE(testsupport::gui::ShowAndActivate(*frame));
  PumpIdle();

  for (const doubles::CardNumberCase& c : doubles::CardNumberCases()) {
    SCOPED_TRACE(c.name);
    calls.placed.clear();
    auto waiting = boost::make_shared<doubles::LocalCallChannelDouble>();
    if (c.transferWaiting) {
      ASSERT_TRUE(transfers.SetTransferStarted(waiting.get()));
    }
    gui::LinkButton& link = *shown.GetNumberLinks().at(c.link);
    ASSERT_TRUE(link.IsShownOnScreen());
    testsupport::gui::ClickOn(link);
    ASSERT_TRUE(PumpUntil([&] { return !calls.placed.empty() || !waiting->actions.empty(); }));
    PumpIdle();
    EXPECT_EQ(calls.placed, c.placed);
    EXPECT_EQ(waiting->actions, c.transferred);
    transfers.SetTransferFinished();
  }
}

// A card longer than a call row should grow scrolls in its pane.
TEST_F(TargetInfoPanelTest, ALongCardScrollsInItsPane) {
  gui::TargetInfoPanel& shown = MakePanel();
  shown.Init("\"Dave Target\" <sip:dave@example.org>");
  ASSERT_TRUE(PumpUntil([&] { return !shown.GetCardTexts().empty(); }));
  PumpIdle();
  const wxScrolledWindow& pane = *shown.GetCardPane();
  EXPECT_GT(pane.GetVirtualSize().GetHeight(), pane.GetClientSize().GetHeight()) << "the whole card is there";
  EXPECT_LE(pane.GetSize().GetHeight(), shown.FromDIP(96));
  EXPECT_GT(pane.GetSize().GetHeight(), shown.FromDIP(40)) << "several lines in view";
}

}  // namespace
