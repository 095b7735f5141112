// The personal contact editor on a screen over the account's real contact
// and phone label services, against the fake server: the form's checks
// with their messages, a contact created, found again by a new session's
// services, edited with a wrong number, mended and stored.
#include "contacts/personal_contact/personal_contact_frame.h"

#include <string>
#include <vector>

#include <boost/make_shared.hpp>
#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/textctrl.h>
#include <wx/toplevel.h>

#include "brisolutils/text_conversions.h"
#include "contacts/personal_contact/personal_contact_frame_manager.h"
#include "contacts/personal_contact/personal_contact_rules.h"
#include "engine/contact/contact.h"
#include "engine/contact/individual_contact.h"
#include "engine/contact/list_contact.h"
#include "engine/contactmanager/contact_documents.h"
#include "engine/contactmanager/contact_manager.h"
#include "engine/http/http_manager.h"
#include "engine/http/test/fake_account.h"
#include "engine/labels/phone_label_manager.h"
#include "engine/subscription/presentity.h"
#include "fixtures/fake_server/fake_server.h"
#include "gui/input.h"
#include "gui/pump.h"
#include "gui/screenshot.h"
#include "resip/name_addr.h"
#include "sip_manager/bodies/pidf_contents.h"
#include "support/temp_dir.h"
#include "test_look.h"

namespace personal_contact_frame_test {

using namespace std::chrono_literals;
namespace pc = gui::personal_contact;
using Frame = gui::PersonalContactFrame;
using testsupport::gui::ClickOn;
using testsupport::gui::PumpUntil;

// The checks in the order the user reads the form; numbers are stored as
// their dial characters.
TEST(PersonalContactRules, TheFormIsCheckedInReadingOrder) {
  struct Case {
    const char* what;
    pc::Form form;
    pc::Message message;
    int row;
  };
  // Several rows hold more than one clue: "no name" also has a bad e-mail, which shows that the
  // name is checked first, and "a number of dashes" has a good number before it, so the reported
  // row must be 1 and not 0.
  const std::vector<Case> cases = {
      {"no name", {L"", L"", L"bad", L"", {}}, pc::kMissingName, -1},
      {"a last name is enough", {L"", L"Lind", L"", L"", {}}, pc::kNoMessage, -1},
      {"blanks count as a name", {L" ", L"", L"", L"", {}}, pc::kNoMessage, -1},
      {"e-mail without a dot", {L"Dana", L"", L"dana@example", L"", {}}, pc::kBadEmail, -1},
      {"speed dial without numbers", {L"Dana", L"", L"", L"5", {}}, pc::kMissingNumber, -1},
      {"speed dial 0", {L"Dana", L"", L"", L"0", {L"12345"}}, pc::kBadSpeedDial, -1},
      {"speed dial 11", {L"Dana", L"", L"", L"11", {L"12345"}}, pc::kBadSpeedDial, -1},
      {"speed dial 05", {L"Dana", L"", L"", L"05", {L"12345"}}, pc::kNoMessage, -1},
      {"a number of dashes", {L"Dana", L"", L"", L"", {L"12345", L" - -"}}, pc::kNumberRequired, 1},
      {"a single digit", {L"Dana", L"", L"", L"", {L"5"}}, pc::kNumberInvalid, 0},
  };
  // Each case is copied, because Validate takes a form it may rewrite and the table is const.
  for (Case c : cases) {
    const pc::Problem problem = pc::Validate(c.form);
    EXPECT_EQ(problem.message, c.message) << c.what;
    EXPECT_EQ(problem.row, c.row) << c.what;
  }
  // Both rows are rewritten in place: the plus sign stays, while blanks, brackets and dashes go.
  pc::Form form{L"Dana", L"", L"", L"", {L"+12 (34) 567-89", L"555 0101"}};
  EXPECT_EQ(pc::Validate(form).message, pc::kNoMessage);
  EXPECT_EQ(form.numbers, (std::vector<std::wstring>{L"+123456789", L"5550101"}));
  EXPECT_EQ(pc::StateServerText(pc::kBlocked), mdl::contact::kStatusBlocked);
  EXPECT_FALSE(pc::ShownInDefaultList(pc::kBlocked));
  EXPECT_TRUE(pc::ShownInDefaultList(pc::kVip));
}

// One session's services: a new one is a program started again.
struct Session {
  // The members below are built before this body runs, so the managers already hold `access` while
  // it is still blank. It must be filled before Start. The ticket has to be one that the fake
  // server's state lists, or the server refuses the requests.
  explicit Session(testsupport::FakeServer& server) {
    access->baseUrl = brisol::Utf8ToWide(server.Url(""));
    access->domain = L"example.org";
    access->userId = L"alice";
    access->ticket = L"T+1";
    contacts->Start();
  }
  ~Session() { contacts->Stop(); }
  // The window gets raw pointers to this session's managers, so the tests let their windows go
  // before the session ends.
  Frame::Services Services() { return {contacts.get(), labels.get(), L"en"}; }

  // The order of these members matters: both managers are created from `http` and `access`, which
  // must be declared before them.
  boost::shared_ptr<mdl::HttpManager> http = boost::make_shared<mdl::HttpManager>(nullptr, "tests");
  boost::shared_ptr<httptest::FakeApiAccess> access = boost::make_shared<httptest::FakeApiAccess>();
  boost::shared_ptr<mdl::contact::ContactManager> contacts = mdl::contact::ContactManager::Create(http, access);
  boost::shared_ptr<mdl::labels::PhoneLabelManager> labels = mdl::labels::PhoneLabelManager::Create(http, access);
};

// Gives each test its own fake server with an empty contact store for one user, and tracks the
// window opened last. Open sets `open_` and the window's closed signal clears it, so a test can
// wait for `open_` to become null instead of touching a window that may be gone.
class PersonalContactFrameTest : public ::testing::Test {
 protected:
  PersonalContactFrameTest() {
    look_.SetAllFrom(VOZERUDIV_IMAGES);
    // The order of the labels counts: new number rows take them in turn, so the first row gets
    // "Home" and the second "Work".
    server_.SetState(R"({"contacts": {"tickets": ["T+1"], "personal": {"example.org/alice": {}}},
        "phoneLabels": {"tickets": ["T+1"], "labels": {"en": [["HOME", "Home"], ["WORK", "Work"],
        ["MOBILE", "Mobile"]]}}})");
  }

  // An editor shown with its labels.
  Frame* Open(Session& session, const std::wstring& key = std::wstring()) {
    // With a null contact the key alone names the stored contact, and an empty key means a new
    // one. The state -1 picks the first choice.
    auto* frame = new Frame(nullptr, session.Services(), nullptr, -1, "Add contact", key);
    closed_.push_back(frame->ConnectClosed([this](Frame* gone) {
      // Only the window opened last clears the pointer; the closing of an earlier one leaves it
      // alone.
      if (gone == open_) open_ = nullptr;
    }));
    open_ = frame;
    EXPECT_TRUE(testsupport::gui::ShowAndActivate(*frame));
    // The labels come from the server after the window is shown. When they do not come, the
    // failure bar's text is printed as the reason.
    EXPECT_TRUE(PumpUntil([frame] { return frame->HasLabels(); })) << frame->GetMessageText();
    return frame;
  }
  // Types into a field as the user does.
  static void Type(wxTextCtrl& field, const char* text) {
    ClickOn(field);
    PumpUntil([&field] { return field.HasFocus(); });
    // With the old text selected, typing replaces it instead of adding to it.
    field.SelectAll();
    testsupport::gui::TypeText(text);
    PumpUntil([&field, text] { return field.GetValue() == wxString::FromUTF8(text); });
  }
  // Reads one part of a stored contact through a session of its own, so the value comes from the
  // server and not from what the saving session remembers. `part` is a plain function pointer, so
  // only lambdas without captures fit. When no document comes, the result is empty.
  std::wstring Stored(const std::string& cid, std::string (*part)(const mdl::contact::ContactDocument&)) {
    Session later(server_);
    long status = 0;
    std::string value;
    // Kept in a local until the wait is over; the slot writes to `status` and `value` by
    // reference.
    const auto read = later.contacts->GetPersonalContact(
        brisol::Utf8ToWide(cid), [&](long s, boost::shared_ptr<mdl::contact::ContactDocument> document) {
          status = s;
          if (document) value = part(*document);
          // 0 stands for "no answer yet" in the wait below, so an answer whose status is 0 is
          // turned into -1 to end it.
          if (!status) status = -1;
        });
    PumpUntil([&status] { return status != 0; });
    return brisol::Utf8ToWide(value);
  }

  testlook::TestLook look_;
  testsupport::TempDir temp_;
  // The server works in the temporary directory, so `temp_` must be declared before it.
  testsupport::FakeServer server_{temp_.Path()};
  Frame* open_ = nullptr;
  // Declared last and so destroyed first: the slots, which use `open_`, are cut before the rest of
  // the fixture goes.
  std::vector<boost::signals2::scoped_connection> closed_;
};

// `cid` carries the contact's id from the session that creates it to the one that edits it;
// nothing else passes between the two but what the server stored.
TEST_F(PersonalContactFrameTest, AContactIsCreatedFoundAgainAndEditedPastAWrongNumber) {
  std::string cid;
  {
    Session first(server_);
    Frame* frame = Open(first);
    // Nothing typed: the name is missing.
    ClickOn(*frame->GetOkButton());
    ASSERT_TRUE(PumpUntil([&] { return frame->GetMessageText() == "Missing First name or Last name"; }));
    // A failed check also moves the focus to the field to be mended.
    EXPECT_TRUE(frame->GetField(Frame::FirstName)->HasFocus());
    Type(*frame->GetField(Frame::FirstName), "Dana");
    Type(*frame->GetField(Frame::LastName), "Lind");
    Type(*frame->GetField(Frame::Email), "dana@example");
    ClickOn(*frame->GetOkButton());
    ASSERT_TRUE(PumpUntil([&] { return frame->GetMessageText() == "Please enter a valid Email address"; }));
    Type(*frame->GetField(Frame::Email), "dana@example.org");
    // Two numbers: Home, then Work; the first is the preferred one.
    ClickOn(*frame->GetAddNumberButton());
    ClickOn(*frame->GetAddNumberButton());
    ASSERT_TRUE(PumpUntil([&] { return frame->GetNumberCount() == 2; }));
    EXPECT_EQ(frame->GetNumberLabel(0)->GetStringSelection(), "Home");
    EXPECT_EQ(frame->GetNumberLabel(1)->GetStringSelection(), "Work");
    EXPECT_TRUE(frame->GetPreferredBox(0)->GetValue());
    Type(*frame->GetNumberField(0), "+46 (40) 12-34");
    Type(*frame->GetNumberField(1), "070 555 01 01");
    // Only one number can be preferred: ticking the second row must clear the first.
    ClickOn(*frame->GetPreferredBox(1));
    ASSERT_TRUE(PumpUntil([&] { return frame->GetPreferredBox(1)->GetValue(); }));
    EXPECT_FALSE(frame->GetPreferredBox(0)->GetValue());
    testsupport::gui::SaveScreenshot(*frame, "personal-contact-new");

    std::vector<std::wstring> saved;
    // Connected before "Ok" is clicked, since the window reports the creation and then closes.
    const auto connection = frame->ConnectSaved([&](const auto& document) {
      saved.push_back(document ? document->contactId : L"(none)");
    });
    ClickOn(*frame->GetOkButton());
    // The window closes only after the server has answered, hence the longer wait. If it stays
    // open, its message tells why.
    ASSERT_TRUE(PumpUntil([&] { return open_ == nullptr; }, 10s)) << frame->GetMessageText();
    // One creation must give exactly one report.
    ASSERT_EQ(saved.size(), 1u);
    cid = brisol::WideToUtf8(saved.front());
    ASSERT_FALSE(cid.empty());
  }
  EXPECT_EQ(Stored(cid, [](const auto& d) { return brisol::WideToUtf8(d.lastName); }), L"Lind");
  EXPECT_EQ(Stored(cid, [](const auto& d) {
              // The size is checked before the second number is read. A wrong count gives an empty
              // text, which fails the comparison instead of reading past the end.
              return d.phoneNumbers.size() == 2 ? brisol::WideToUtf8(d.phoneNumbers[1].number) : std::string();
            }),
            L"0705550101");

  // A new session opens it again: the form holds what was stored.
  {
    Session second(server_);
    Frame* frame = Open(second, brisol::Utf8ToWide(cid));
    // Open waits only for the labels; the stored contact is a separate request, so its rows are
    // awaited before any field is compared.
    ASSERT_TRUE(PumpUntil([&] { return frame->GetNumberCount() == 2; }));
    EXPECT_EQ(frame->GetField(Frame::FirstName)->GetValue(), "Dana");
    EXPECT_EQ(frame->GetField(Frame::Email)->GetValue(), "dana@example.org");
    // "+46 (40) 12-34" was typed, and the form now shows the dial characters that were stored.
    EXPECT_EQ(frame->GetNumberField(0)->GetValue(), "+46401234");
    EXPECT_EQ(frame->GetNumberLabel(1)->GetStringSelection(), "Work");
    EXPECT_TRUE(frame->GetPreferredBox(1)->GetValue());

    // One digit is left after stripping, so this is an invalid number, not a missing one.
    Type(*frame->GetNumberField(1), "5");
    ClickOn(*frame->GetOkButton());
    ASSERT_TRUE(PumpUntil([&] { return frame->GetMessageText() == "Phone number is not a valid number"; }));
    // The bad number is in the second row, and the focus must go there rather than to the first
    // row.
    EXPECT_TRUE(frame->GetNumberField(1)->HasFocus());
    testsupport::gui::SaveScreenshot(*frame, "personal-contact-wrong-number");
    Type(*frame->GetNumberField(1), "040-99 88 77");
    ClickOn(*frame->GetOkButton());
    ASSERT_TRUE(PumpUntil([&] { return open_ == nullptr; }, 10s)) << frame->GetMessageText();
  }
  // The edit went to the same id and replaced the number: still two rows, and "040-99 88 77" is
  // stored without its dash and blanks.
  EXPECT_EQ(Stored(cid, [](const auto& d) {
              return d.phoneNumbers.size() == 2 ? brisol::WideToUtf8(d.phoneNumbers[1].number) : std::string();
            }),
            L"040998877");
}

// A refused save keeps the form and says so; the labels refused leave only
// "Cancel".
TEST_F(PersonalContactFrameTest, RefusalsAreShownOnTheFailureBar) {
  Session session(server_);
  Frame* frame = Open(session);
  // A first name alone passes the form's checks, so the click on "Ok" reaches the server.
  Type(*frame->GetField(Frame::FirstName), "Dana");
  // The server fails the creation; then it refuses the labels.
  server_.SetState(R"({"contacts": {"tickets": ["T+1"], "refuse": [500]}, "phoneLabels": {"tickets": ["other"]}})");
  ClickOn(*frame->GetOkButton());
  ASSERT_TRUE(PumpUntil([&] { return frame->GetMessageText() == "Failed to save contact information."; }, 10s));
  EXPECT_EQ(frame->GetField(Frame::FirstName)->GetValue(), "Dana");
  // "Ok" must be usable again, so that the user can retry with the form as it stands.
  EXPECT_TRUE(frame->GetOkButton()->IsEnabled());
  testsupport::gui::SaveScreenshot(*frame, "personal-contact-save-failed");
  // Destroying a top-level window is deferred to the event loop, so the test pumps until the
  // toolkit's list no longer has it. From here on the pointer is only compared, not followed.
  frame->Destroy();
  ASSERT_TRUE(PumpUntil([&] { return wxTopLevelWindows.Find(frame) == nullptr; }));

  // Made directly and not through Open, which expects the labels to arrive; here the server
  // refuses them.
  Frame* second = new Frame(nullptr, session.Services(), nullptr, -1, "Add contact");
  ASSERT_TRUE(testsupport::gui::ShowAndActivate(*second));
  ASSERT_TRUE(PumpUntil([&] { return second->GetMessageText() == "Failed to read additional configuration."; }));
  // Without labels nothing can be saved, but the user must still be able to leave.
  EXPECT_FALSE(second->GetOkButton()->IsEnabled());
  EXPECT_TRUE(second->GetCancelButton()->IsEnabled());
  ClickOn(*second->GetCancelButton());
  EXPECT_TRUE(PumpUntil([&] { return wxTopLevelWindows.Find(second) == nullptr; }));
}

// A contact of the list whose presence tells its state (or nothing).
boost::shared_ptr<mdl::ListContact> ListedContact(const char* address, std::optional<std::wstring> status,
                                                  bool inList) {
  const resip::Uri uri(address);
  auto presentity = boost::make_shared<mdl::Presentity>(uri);
  auto document = boost::make_shared<mdl::PidfContents>();
  document->SetEntity(uri);
  mdl::PidfPresence& person = document->ResetPresence();
  // With no status the text is left unset, which is the case where the list membership decides.
  if (status) person.SetContactStatus(*status);
  person.SetInList(inList);
  // The contact's state is read through the presentity, so the document must be applied to it
  // before the contact is used.
  presentity->Update(boost::shared_ptr<const mdl::PidfContents>(document));
  return boost::make_shared<mdl::ListContact>(nullptr, mdl::RemoteId(resip::NameAddr(uri), false), presentity,
                                              brisol::Utf8ToWide(address));
}

// The state "Add as:" starts from: the server's text, else the list
// membership; a contact without presence is a plain contact.
TEST(PersonalContactFrameManagerRules, TheEditorStartsFromTheContactsState) {
  struct Case {
    const char* what;
    std::optional<std::wstring> status;
    bool inList;
    int state;
  };
  // "blocked" is in the list and "unknown text" is too, yet neither becomes a favourite: a text,
  // even an unknown one, keeps the membership from being asked.
  for (const Case& c : std::vector<Case>{{"VIP", L"VIP", false, pc::kVip},
                                         {"blocked", L"BLOCKED", true, pc::kBlocked},
                                         {"unknown text", L"vip", true, -1},
                                         {"no text, in the list", std::nullopt, true, pc::kFavorite},
                                         {"no text, not in it", std::nullopt, false, pc::kContact}}) {
    auto contact = ListedContact("sip:bob@example.org", c.status, c.inList);
    EXPECT_EQ(gui::PersonalContactFrameManager::StateOf(contact.get()), c.state) << c.what;
  }
  EXPECT_EQ(gui::PersonalContactFrameManager::StateOf(nullptr), pc::kContact);
}

// One editor per party: asked again, the open one comes to the front;
// once it is closed, a new one opens.
TEST_F(PersonalContactFrameTest, OneEditorPerContact) {
  Session session(server_);
  // The function is called at each opening and refers to `session`, which is declared first and so
  // outlives the manager. The account is null, which is enough for opening by contact.
  gui::PersonalContactFrameManager editors(nullptr, nullptr, [&session] { return session.Services(); });
  const auto bob = ListedContact("sip:bob@example.org", std::wstring(L"VIP"), true);
  const auto carol = ListedContact("sip:carol@example.org", std::nullopt, false);
  editors.OpenForContact(bob);
  Frame* first = editors.FindFrame(bob->GetRemoteId());
  ASSERT_NE(first, nullptr);
  ASSERT_TRUE(PumpUntil([first] { return first->HasLabels(); })) << first->GetMessageText();
  EXPECT_EQ(first->GetStateChoice()->GetStringSelection(), "VIP");
  // Both ways of opening find the same party and only raise its window: the count stays at 1 and
  // the pointer is unchanged.
  editors.OpenForContact(bob);
  editors.OpenForContactAsContact(bob);
  EXPECT_EQ(editors.GetFrameCount(), 1u);
  EXPECT_EQ(editors.FindFrame(bob->GetRemoteId()), first);
  editors.OpenForContactAsContact(carol);
  ASSERT_EQ(editors.GetFrameCount(), 2u);
  Frame* second = editors.FindFrame(carol->GetRemoteId());
  ASSERT_TRUE(PumpUntil([second] { return second->HasLabels(); }));
  // carol has neither a status nor a place in the list, and this way of opening asks for kContact
  // in any case.
  EXPECT_EQ(second->GetStateChoice()->GetStringSelection(), "Contact");
  // Without an account no number or address can be made into a party.
  EXPECT_FALSE(editors.OpenForNumber(L"5551234", pc::kContact, [](const auto&) {}));
  // Returns nothing, so the unchanged number of windows is what shows that it opened none.
  editors.OpenForAddress(L"dana@example.org");
  EXPECT_EQ(editors.GetFrameCount(), 2u);

  // carol's window opened over bob's: bob's comes to the front first.
  ASSERT_TRUE(testsupport::gui::ShowAndActivate(*first));
  ClickOn(*first->GetCancelButton());
  // The count falls only when the closed signal has reached the manager and the entry is gone;
  // without that the next call would try to raise a closed window.
  ASSERT_TRUE(PumpUntil([&] { return editors.GetFrameCount() == 1; }));
  editors.OpenForContact(bob);
  // Not compared with `first`: a new window may be given the address of the old one.
  EXPECT_NE(editors.FindFrame(bob->GetRemoteId()), nullptr);
  EXPECT_EQ(editors.GetFrameCount(), 2u);
  // Destroying a window without "Cancel" must reach the manager too. The wait for 0 also makes
  // sure that no window is left with pointers into `session` when it ends.
  for (Frame* open : {editors.FindFrame(bob->GetRemoteId()), second}) open->Destroy();
  ASSERT_TRUE(PumpUntil([&] { return editors.GetFrameCount() == 0; }));
}

}  // namespace personal_contact_frame_test
