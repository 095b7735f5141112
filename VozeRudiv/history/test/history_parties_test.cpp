// The parties of the Log's rows on a screen: their presence as the
// server's documents tell it (one party's change reaches its rows only),
// their state in the user's lists on the state button, and the state
// changes and contacts made from a row, sent to the fake server's contact
// service (the real one of the engine) and told as notices.
#include "history/history_parties.h"

#include <string>
#include <vector>

#include <boost/make_shared.hpp>
#include <gtest/gtest.h>
#include <wx/frame.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/textctrl.h>
#include <wx/toplevel.h>

#include "brisolutils/text_conversions.h"
#include "contacts/personal_contact/contact_status_menu.h"
#include "contacts/personal_contact/personal_contact_frame.h"
#include "contacts/personal_contact/personal_contact_rules.h"
#include "engine/contact/individual_contact.h"
#include "engine/contactmanager/contact_manager.h"
#include "engine/http/http_manager.h"
#include "engine/http/test/fake_account.h"
#include "engine/labels/phone_label_manager.h"
#include "engine/media/test/memory_settings.h"
#include "engine/remote_settings/remote_settings.h"
#include "engine/subscription/presentity.h"
#include "fixtures/fake_server/fake_server.h"
#include "gui/input.h"
#include "gui/pump.h"
#include "gui/screenshot.h"
#include "history/comm_history_list_item.h"
#include "history/comm_history_list_window.h"
#include "history/comm_history_row.h"
#include "history/media_player.h"
#include "history_doubles.h"
#include "history_questions.h"
#include "sip_manager/bodies/pidf_contents.h"
#include "support/doubles/local_call_manager_double.h"
#include "support/doubles/rest_account_double.h"
#include "support/manual_timer_source.h"
#include "support/temp_dir.h"
#include "test_look.h"
#include "ui/controls/bitmap_button_ex.h"
#include "ui/controls/message_dialog.h"
#include "ui/controls/static_text.h"
#include "ui/live_aid/live_aid_item.h"
#include "ui/live_aid/live_aid_manager.h"

namespace history_parties_test {

namespace ch = mdl::commhist;
namespace pc = gui::personal_contact;
using historytest::ButtonOf;
using historytest::OpenQuestion;
using testsupport::gui::ClickOn;
using testsupport::gui::PumpIdle;
using testsupport::gui::PumpUntil;

resip::NameAddr Address(const std::string& user) {
  return resip::NameAddr(resip::Data("sip:" + user + "@127.0.0.1"));
}

// A party as the history service watches it, its presence set by the
// documents the presence server would send.
class WatchedParty : public mdl::SubscribingIndividualContact {
 public:
  // The presentity belongs to the base class, so it can only be assigned in the body, after the
  // base has been built from the address. It carries the same URI that Publish later writes into
  // the documents as their entity.
  WatchedParty(const std::string& user, const std::wstring& name)
      : mdl::SubscribingIndividualContact(Address(user), mdl::Contact(mdl::RemoteId(Address(user), false))),
        user_(user) {
    presentity_ = boost::make_shared<mdl::Presentity>(Address(user).uri());
    presentity_->SetName(name);
  }
  // Each call builds a whole new document with one open service tuple, and only the activity
  // differs from one call to the next. A change seen on a row therefore comes from the activity
  // and not from the service opening or closing.
  void Publish(const std::wstring& activity) {
    auto document = boost::make_shared<mdl::PidfContents>();
    document->SetEntity(Address(user_).uri());
    mdl::PidfTuple service(L"1");
    service.SetOpen(true);
    document->AddTuple(L"1", service);
    document->ResetPresence().SetActivity(activity);
    presentity_->Update(boost::shared_ptr<const mdl::PidfContents>(document));
  }
  // The server holds no presence of the party any more.
  void Withdraw() { presentity_->Update(static_cast<const resip::Contents*>(nullptr)); }

 private:
  std::string user_;
};

// Runs the list window against the real contact and label services, which talk to a fake HTTP
// server, while history, cache, media and calls are doubles. A test may first change the features
// or the server's state, then calls ShowList, and only after that uses Row, Open or Choose,
// because the list pointer is null until ShowList has run.
class HistoryPartiesTest : public ::testing::Test {
 protected:
  // The account data and the server's state are in place before the contact service starts, so
  // whatever it asks from then on has an answer.
  void SetUp() override {
    look.SetAllFrom(VOZERUDIV_IMAGES);
    access->baseUrl = brisol::Utf8ToWide(server.Url(""));
    access->domain = L"example.org";
    access->userId = L"alice";
    // The same ticket stands in the "tickets" lists of the server's state. A test that replaces
    // the state has to list it again.
    access->ticket = L"T+1";
    server.SetState(R"({"contacts": {"tickets": ["T+1"], "personal": {"example.org/alice": {"c1": {"firstname": "Carol",
        "lastname": "Lund", "contactStatus": "VIP"}}}}, "phoneLabels": {"tickets": ["T+1"], "labels": {"en":
        [["HOME", "Home"], ["WORK", "Work"]]}}})");
    contacts->Start();
    settings.SetString(L"/configuration/personalcontactapi", L"true");
    Features(true);
    // The notices sit in a manager shared by the whole process and would outlast a test. They are
    // dropped here and again in TearDown, because LastNotice reads whatever was shown last.
    mdl::LiveAidManager::Get().DropAdopted();
    frame = new wxFrame(nullptr, wxID_ANY, "history", wxDefaultPosition, wxSize(460, 720));
    frame->SetSizer(new wxBoxSizer(wxVERTICAL));
  }
  // Windows go first and services after them. wxWidgets puts off deleting a top-level window until
  // idle time, so PumpIdle has to run before the contact service stops and before the members that
  // the list points to are destroyed.
  void TearDown() override {
    // A test may leave a question or the contact editor open. Those are destroyed here, and the
    // frame is left out of the loop to go last.
    for (wxWindow* window : wxTopLevelWindows) {
      if (window != frame) window->Destroy();
    }
    frame->Destroy();
    PumpIdle();
    contacts->Stop();
    mdl::LiveAidManager::Get().DropAdopted();
  }

  // With or without the configuration's contact states (VIP, blocked).
  void Features(bool contactStates) {
    // Puts a whole new settings object in the account. Without the contact states the features
    // element is left out altogether, rather than present with a false value.
    rest.account.remoteSettings = boost::make_shared<mdl::RemoteSettings>(
        "<user-info><user-settings><user-id>alice</user-id>" +
        std::string(contactStates ? "<features><feature><name>contactStatus</name><enabled>true</enabled></feature>"
                                    "</features>"
                                  : "") +
        "</user-settings><sip-server-settings><domain>example.org</domain></sip-server-settings>"
        "<configuration-settings></configuration-settings></user-info>");
  }

  // Builds the list in the frame, activates it, hands it five entries through the history double
  // and returns once five row windows exist. The wait matters because Row throws for an entry that
  // has no window yet.
  gui::CommHistoryListWindow& ShowList() {
    gui::HistoryServices services;
    // The services are raw pointers to members of the fixture, so the list must be gone before the
    // fixture is. TearDown sees to that.
    services.history = &history;
    services.account = &rest.account;
    services.settings = &settings;
    services.contacts = contacts.get();
    services.phoneLabels = labels.get();
    services.timers = &clock;
    // Only counts the calls, so a test can tell that the page was asked for without anything being
    // opened.
    services.openAddContactPage = [this] { ++pagesOpened; };
    auto player = boost::make_shared<gui::MediaPlayer>(std::make_unique<historytest::MediaControlDouble>(mediaLog),
                                                       &cache, &history, &calls, clock);
    list = new gui::CommHistoryListWindow(frame, services, player);
    frame->GetSizer()->Add(list, 1, wxEXPAND);
    frame->Show();
    frame->Layout();
    list->OnActivated();
    // bob twice, carol (whose contact the server stores), a number, and
    // a contact id the server does not know.
    auto missed = historytest::Entry(1, ch::MISSED_CALL, L"Bob Sandbox", L"bob");
    missed->contactId = L"bob@127.0.0.1";
    // Entries 1 and 2 hold the same party object, so a single Publish has to reach both rows.
    missed->subscribingContact = bob;
    auto outgoing = historytest::Entry(2, ch::OUTGOING_CALL, L"Bob Sandbox", L"bob");
    outgoing->contactId = L"bob@127.0.0.1";
    outgoing->subscribingContact = bob;
    auto carol = historytest::Entry(3, ch::INCOMING_CALL, L"Carol Lund", L"carol");
    // Carol has a contact id but no watched party, so her state has to come from the contact the
    // server stores under c1.
    carol->contactId = L"c1";
    carol->destination = L"sip:carol@127.0.0.1";
    auto number = historytest::Entry(4, ch::INCOMING_CALL, L"", L"5551234");
    // Neither a name nor a contact id is set here, which makes this the row a contact can be
    // created from.
    number->destination = L"sip:5551234@127.0.0.1";
    auto unknown = historytest::Entry(5, ch::INCOMING_CALL, L"Erin", L"erin");
    unknown->contactId = L"c9";
    unknown->destination = L"sip:erin@127.0.0.1";
    history.Answer({missed, outgoing, carol, number, unknown});
    EXPECT_TRUE(PumpUntil([&] { return list->GetVisibleRowWindows().size() == 5; }));
    return *list;
  }

  // Looks the window up by entry id on each call and throws with the id when there is none, so a
  // test fails with a readable message instead of using a null pointer.
  gui::CommHistoryListItem& Row(std::int64_t id) {
    gui::CommHistoryListItem* row = list->FindRowWindow(id);
    if (!row) throw std::runtime_error("no window for entry " + std::to_string(id));
    return *row;
  }
  // Opened as the user opens it: a click on the name.
  gui::CommHistoryListItem& Open(std::int64_t id) {
    // A row that is already open is not clicked again, so a test can call Open without knowing
    // which row is expanded. The list has one expanded key, so opening a row closes the one open
    // before.
    if (list->GetExpandedKey() != gui::VirtualListWindow::Key(id)) {
      ClickOn(*Row(id).GetNameText());
      EXPECT_TRUE(PumpUntil([&] { return list->GetExpandedKey() == gui::VirtualListWindow::Key(id); }));
    }
    return Row(id);
  }
  // Goes straight to the handler and leaves out the menu, so a test can also choose a state that
  // the menu would not offer. The menu's own ids and entries have a separate test.
  void Choose(std::int64_t id, int state) {
    list->Parties().OnStatusSelected(*list->FindRow(id), state, &Row(id));
  }
  // Gives an empty string while nothing is shown, so it can be polled in PumpUntil before the
  // first notice has come.
  static std::wstring LastNotice() {
    const auto shown = mdl::LiveAidManager::Get().GetShown();
    return shown.empty() ? std::wstring() : shown.back()->GetText();
  }
  // The bodies come in the order of the requests, so back() is the latest change sent, and the
  // size before and after a choice tells how many it sent.
  std::vector<std::string> StatusesSent() const {
    std::vector<std::string> bodies;
    // bob's contact id as the path carries it (escaped or not).
    for (const auto& request : server.Requests()) {
      if (request.method == "POST" && request.path.rfind("/api/contacts/update/example.org/alice/bob", 0) == 0)
        bodies.push_back(request.body);
    }
    return bodies;
  }

  testlook::TestLook look;
  // Members are initialised in the order they are declared. The directory has to stand before the
  // server and the cache, which take its path, and http and access before the two services created
  // from them.
  testsupport::TempDir temp;
  testsupport::FakeServer server{temp.Path()};
  doubles::RestAccountDouble rest;
  mediatest::MemorySettings settings;
  boost::shared_ptr<mdl::HttpManager> http = boost::make_shared<mdl::HttpManager>(nullptr, "tests");
  boost::shared_ptr<httptest::FakeApiAccess> access = boost::make_shared<httptest::FakeApiAccess>();
  boost::shared_ptr<mdl::contact::ContactManager> contacts = mdl::contact::ContactManager::Create(http, access);
  boost::shared_ptr<mdl::labels::PhoneLabelManager> labels = mdl::labels::PhoneLabelManager::Create(http, access);
  testsupport::ManualTimerSource clock;
  historytest::HistoryDouble history;
  historytest::CacheDouble cache{temp.Path()};
  historytest::MediaControlDouble::Log mediaLog;
  doubles::LocalCallManagerDouble calls;
  boost::shared_ptr<WatchedParty> bob = boost::make_shared<WatchedParty>("bob", L"Bob Sandbox");
  // Both windows belong to wxWidgets: the frame deletes the list as its child, and TearDown
  // destroys the frame. Neither may be deleted through these pointers.
  gui::CommHistoryListWindow* list = nullptr;
  wxFrame* frame = nullptr;
  int pagesOpened = 0;
};

TEST_F(HistoryPartiesTest, APartysPresenceShowsOnItsRowsOnly) {
  ShowList();
  EXPECT_EQ(Row(1).GetPresenceIconName(), L"empty_18x18.png");
  struct Case {
    const char* what;
    std::wstring activity;
    std::wstring icon;
  };
  // The order counts. The unnamed activity follows "busy", so the red picture has to be cleared
  // and not merely left unset, and the last case shows that a picture comes back afterwards.
  for (const Case& c : std::vector<Case>{{"available", L"available", L"status_green.png"},
                                         {"busy", L"busy", L"status_red.png"},
                                         {"an activity the configuration does not name", L"lunch", L"empty_18x18.png"},
                                         {"available again", L"available", L"status_green.png"}}) {
    bob->Publish(c.activity);
    PumpIdle();
    for (std::int64_t id : {1, 2}) {
      EXPECT_EQ(Row(id).GetPresenceIconName(), c.icon) << c.what << ", row " << id;
      // The tooltip carries the activity as published even when there is no picture for it:
      // "lunch" gives empty_18x18.png with the tooltip "lunch".
      EXPECT_EQ(Row(id).GetPresenceBitmap()->GetToolTipText().ToStdWstring(), c.activity) << c.what;
    }
    EXPECT_EQ(Row(3).GetPresenceIconName(), L"empty_18x18.png") << "carol's row shows nothing of bob";
  }
  testsupport::gui::SaveScreenshot(*frame, "history-presence");
  // The last document left the row green, so an empty picture now can only come from the
  // withdrawal.
  bob->Withdraw();
  PumpIdle();
  EXPECT_EQ(Row(1).GetPresenceIconName(), L"empty_18x18.png") << "no presence, no picture";
}

TEST_F(HistoryPartiesTest, TheStateButtonShowsWhatThePartyIsAndTheCreateButtonOnlyWithoutOne) {
  ShowList();
  struct Case {
    std::int64_t id;
    const char* what;
    bool create;
    bool status;
    std::wstring picture;
  };
  // Row 5 shows neither button: its contact id c9 rules out creating a contact, and the server has
  // no contact under that id whose state could be shown. Row 3 gets the heart from the VIP state
  // stored for c1.
  for (const Case& c : std::vector<Case>{
           {1, "a watched party: a contact", false, true, L"favorite_hollow"},
           {3, "a stored contact read from the server", false, true, L"heart"},
           {4, "a number without a contact", true, false, L""},
           {5, "a stored contact the server does not have", false, false, L""}}) {
    gui::CommHistoryListItem& row = Open(c.id);
    // Opening a row does not mean its contact has been read, so the buttons and the picture are
    // waited for together. An empty picture in a case means that it is not compared.
    ASSERT_TRUE(PumpUntil([&] {
      return row.GetCreateContactButton()->IsShown() == c.create && row.GetContactStatusButton()->IsShown() == c.status &&
             (c.picture.empty() || row.GetContactStatusPicture() == c.picture);
    })) << c.what;
    EXPECT_TRUE(row.GetDeleteButton()->IsShown()) << c.what;
    if (c.id == 3) testsupport::gui::SaveScreenshot(*frame, "history-contact-state");
  }
  // Closed (another row opened), no contact button shows.
  Open(1);
  EXPECT_FALSE(Row(5).GetCreateContactButton()->IsShown());
  EXPECT_FALSE(Row(5).GetContactStatusButton()->IsShown());
  EXPECT_EQ(server.RequestsTo("/api/personal_contacts/user/example.org/alice/c1").size(), 1u)
      << "the stored contact is read once";
}

TEST_F(HistoryPartiesTest, TheStateMenuOffersVipAndBlockedOnlyWithContactStates) {
  for (const bool states : {false, true}) {
    gui::ContactStatusMenu menu(states);
    std::vector<std::wstring> labels;
    for (std::size_t i = 0; i < menu.GetMenuItemCount(); ++i) {
      labels.push_back(menu.FindItemByPosition(i)->GetItemLabelText().ToStdWstring());
    }
    EXPECT_EQ(labels, states ? (std::vector<std::wstring>{L"Favourite", L"Contact", L"VIP", L"Blocked"})
                             : (std::vector<std::wstring>{L"Favourite", L"Contact"}));
    std::vector<int> chosen;
    menu.ConnectSelected([&](int state) { chosen.push_back(state); });
    // A menu id is the first id plus the state, and the menu turns it back into the state for its
    // listener. ProcessEvent runs the handlers before it returns, so the result can be checked
    // without pumping.
    wxCommandEvent pick(wxEVT_MENU, gui::ContactStatusMenu::kFirstId + pc::kContact);
    menu.ProcessEvent(pick);
    // The short menu has no such entry, so the list of choices stays at kContact alone; the full
    // menu adds kBlocked to it.
    wxCommandEvent absent(wxEVT_MENU, gui::ContactStatusMenu::kFirstId + pc::kBlocked);
    menu.ProcessEvent(absent);
    EXPECT_EQ(chosen, states ? (std::vector<int>{pc::kContact, pc::kBlocked}) : std::vector<int>{pc::kContact})
        << "an entry the menu does not hold chooses nothing";
  }
}

TEST_F(HistoryPartiesTest, StatesChosenOnARowGoToTheServerAndEveryRowOfThePartyFollows) {
  ShowList();
  Open(1);
  struct Case {
    const char* what;
    int state;
    // The question's button, 0 for none.
    int answer;
    std::string sent;
    std::wstring picture;
    std::wstring notice;
  };
  // Each case starts from the state the one before it left, and bob begins as a plain contact. No
  // state may follow itself, since choosing the current one sends nothing. Blocking is confirmed
  // with OK, going back to a contact with Yes.
  for (const Case& c : std::vector<Case>{
           {"favourite", pc::kFavorite, 0, "FAVORITE", L"favorite", L"Bob Sandbox was added to your favorite list"},
           {"VIP", pc::kVip, 0, "VIP", L"heart", L"Bob Sandbox is now VIP"},
           {"blocked, asked first", pc::kBlocked, wxID_OK, "BLOCKED", L"block", L"Bob Sandbox is now blocked"},
           {"a contact again, asked first", pc::kContact, wxID_YES, "CONTACT", L"favorite_hollow",
            L"Bob Sandbox was removed from your favorite list"}}) {
    // Counted before the choice, so that before + 1 proves exactly one request for it, however
    // many the earlier cases sent.
    const std::size_t before = StatusesSent().size();
    Choose(1, c.state);
    if (c.answer) {
      ASSERT_TRUE(PumpUntil([] { return OpenQuestion() != nullptr; })) << c.what;
      if (c.state == pc::kBlocked) {
        EXPECT_EQ(OpenQuestion()->GetTitle(), "Block Bob Sandbox?");
        testsupport::gui::SaveScreenshot(*OpenQuestion(), "history-block-question");
      }
      ClickOn(*ButtonOf(*OpenQuestion(), c.answer));
    }
    ASSERT_TRUE(PumpUntil([&] { return Row(1).GetContactStatusPicture() == c.picture; })) << c.what;
    ASSERT_EQ(StatusesSent().size(), before + 1) << c.what;
    // The angle brackets make the state the whole text of an element, so the same word inside a
    // longer text would not match.
    EXPECT_NE(StatusesSent().back().find(">" + c.sent + "<"), std::string::npos) << StatusesSent().back();
    EXPECT_EQ(LastNotice(), c.notice) << c.what;
    // bob's other row takes it over, and shows it when opened.
    Open(2);
    EXPECT_EQ(Row(2).GetContactStatusPicture(), c.picture) << c.what;
    Open(1);
  }
  // The state it has already sends nothing.
  const std::size_t before = StatusesSent().size();
  // The last case made bob a contact again, so this choice changes nothing. It must not even ask,
  // though the same state did ask when bob was blocked.
  Choose(1, pc::kContact);
  PumpIdle();
  EXPECT_EQ(OpenQuestion(), nullptr);
  EXPECT_EQ(StatusesSent().size(), before);
}

TEST_F(HistoryPartiesTest, ARefusedStateChangeSaysWhyAndChangesNothingAndACancelledBlockSendsNothing) {
  ShowList();
  Open(1);
  Choose(1, pc::kBlocked);
  ASSERT_TRUE(PumpUntil([] { return OpenQuestion() != nullptr; }));
  // Cancelling leaves bob a plain contact, so the same choice can be made again below and asks
  // again.
  ClickOn(*ButtonOf(*OpenQuestion(), wxID_CANCEL));
  PumpIdle();
  EXPECT_TRUE(StatusesSent().empty());

  // Replaced only now, so the cancelled block above ran against a server that would have taken the
  // change.
  server.SetState(R"({"contacts": {"tickets": ["T+1"], "refuse": [404]}})");
  Choose(1, pc::kBlocked);
  ASSERT_TRUE(PumpUntil([] { return OpenQuestion() != nullptr; }));
  ClickOn(*ButtonOf(*OpenQuestion(), wxID_OK));
  // Only the start of the notice is compared; what follows it is left open.
  ASSERT_TRUE(PumpUntil([] { return LastNotice().find(L"Failed to block contact") == 0; })) << LastNotice();
  EXPECT_EQ(Row(1).GetContactStatusPicture(), L"favorite_hollow");
  EXPECT_EQ(mdl::LiveAidManager::Get().GetShown().back()->GetIcon(), mdl::LiveAidItem::ExclamationIcon);
}

TEST_F(HistoryPartiesTest, WithoutContactStatesAFavouriteGoesOnTheBuddyListAndVipAndBlockedDoNothing) {
  // Set before ShowList, so the list is built with an account that already lacks the contact
  // states.
  Features(false);
  ShowList();
  Open(3);
  // Pumping after both choices gives a question the time to appear, so finding none means that
  // none was asked.
  for (const int state : {pc::kVip, pc::kBlocked}) Choose(3, state);
  PumpIdle();
  EXPECT_EQ(OpenQuestion(), nullptr);
  Choose(3, pc::kFavorite);
  ASSERT_TRUE(PumpUntil([] { return LastNotice() == L"Carol Lund was added to the contact list"; })) << LastNotice();
  EXPECT_EQ(server.RequestsTo("/api/buddy_list/example.org/alice/c1").size(), 1u);
  // The row shows it once the buddy list's answer has come, which may be
  // after the notice.
  EXPECT_TRUE(PumpUntil([&] { return Row(3).GetContactStatusPicture() == L"favorite"; }))
      << Row(3).GetContactStatusPicture();
  // Checked last, so it covers the VIP and blocked choices as well as the favourite: none of the
  // three may have gone to the contact's state.
  EXPECT_TRUE(server.RequestsTo("/api/contacts/update/example.org/alice/c1").empty());
}

TEST_F(HistoryPartiesTest, AContactMadeOfANumberNamesItsRows) {
  ShowList();
  Open(4);
  list->Parties().CreateContact(*list->FindRow(4), pc::kFavorite, &Row(4));
  gui::PersonalContactFrame* editor = nullptr;
  // The editor is a top-level window of its own and the call returns no pointer to it, so the
  // window list is searched again on each round until one of its type turns up.
  ASSERT_TRUE(PumpUntil([&] {
    for (wxWindow* window : wxTopLevelWindows) {
      if (auto* found = dynamic_cast<gui::PersonalContactFrame*>(window)) editor = found;
    }
    return editor != nullptr;
  }));
  ASSERT_TRUE(PumpUntil([&] { return editor->GetNumberCount() == 1u; })) << "the number waits for the labels";
  EXPECT_EQ(editor->GetNumberField(0)->GetValue(), "5551234");
  // ChangeValue sends no text event, unlike SetValue, so the names reach the contact only if the
  // editor reads its fields when OK is clicked.
  editor->GetField(gui::PersonalContactFrame::FirstName)->ChangeValue("Dana");
  editor->GetField(gui::PersonalContactFrame::LastName)->ChangeValue("Ng");
  ClickOn(*editor->GetOkButton());
  ASSERT_TRUE(PumpUntil([&] { return Row(4).GetNameText()->GetLabel() == "Dana Ng"; }));
  EXPECT_FALSE(list->FindRow(4)->item->contactId.empty());
  // The state passed to CreateContact becomes the new contact's state, hence the favourite picture
  // without a further choice.
  EXPECT_EQ(Row(4).GetContactStatusPicture(), L"favorite");
  EXPECT_TRUE(Row(4).GetContactStatusButton()->IsShown());

  // Without the personal contacts the server's page is opened.
  settings.SetString(L"/configuration/personalcontactapi", L"false");
  list->Parties().CreateContact(*list->FindRow(4), pc::kContact, &Row(4));
  // A count of exactly one also shows that the first contact, made in the editor, did not open the
  // page.
  EXPECT_EQ(pagesOpened, 1);
}

// bob's personal contact deleted through the contact service (as the
// contact list's Delete deletes it, by the entry's address): the service
// tells every listener, and bob's Log rows drop their contact, so their
// name falls back to his number; carol's row keeps hers.
TEST_F(HistoryPartiesTest, APartysDeletedPersonalContactLeavesItsRowsNamedByNumber) {
  server.SetState(R"({"contacts": {"tickets": ["T+1"], "personal": {"example.org/alice": {"c1": {"firstname": "Carol",
      "lastname": "Lund"}, "bob@127.0.0.1": {"firstname": "Bob", "lastname": "Sandbox"}}}}})");
  ShowList();
  ASSERT_EQ(Row(1).GetNameText()->GetLabel(), "Bob Sandbox");
  std::vector<std::wstring> deleted;
  const auto heard = contacts->ConnectContactDeleted([&deleted](std::wstring key) { deleted.push_back(key); });
  // Zero stands for "no answer yet" and ends the wait below once it changes. The callback writes
  // to this local by reference, so the test must not go on before the answer has come.
  long status = 0;
  const auto request = contacts->DeletePersonalContact(
      boost::shared_ptr<mdl::Contact>(bob), [&status](long code, boost::shared_ptr<mdl::contact::ContactDocument>) {
        status = code;
      });
  ASSERT_TRUE(PumpUntil([&] { return status != 0; }));
  // Integer division keeps the class of the code, so 200 and 204 both give 2.
  EXPECT_EQ(status / 100, 2) << status;
  EXPECT_EQ(deleted, std::vector<std::wstring>{L"bob@127.0.0.1"});
  // Both rows are waited for separately. "bob" is the number given to historytest::Entry in
  // ShowList, and it is what is left to show once the contact's name is gone.
  for (std::int64_t id : {1, 2}) {
    EXPECT_TRUE(PumpUntil([&] { return Row(id).GetNameText()->GetLabel() == "bob"; }))
        << "row " << id << ": " << Row(id).GetNameText()->GetLabel();
  }
  EXPECT_EQ(Row(3).GetNameText()->GetLabel(), "Carol Lund");
  testsupport::gui::SaveScreenshot(*frame, "history-contact-deleted");
}

}  // namespace history_parties_test
