// The caller's card of a colleague comes from the server's vCard (the fake
// server's directory through the engine's HTTP manager and vCard reader),
// asked once per row; a caller outside the configuration's domain is not
// asked about. Its numbers are links that call them, or take the call
// waiting for a transfer target there.
#include <algorithm>
#include <chrono>
#include <functional>
#include <map>
#include <string>
#include <utility>

#include <boost/make_shared.hpp>

#include "brisolutils/text_conversions.h"
#include "call_row_fixture.h"
#include "engine/contact/contact.h"
#include "engine/contact/icontact.h"
#include "fixtures/fake_server/fake_server.h"
#include "support/doubles/rest_account_double.h"
#include "support/temp_dir.h"
#include "ui/controls/bitmap_button_ex.h"
#include "ui/controls/link_button.h"

namespace {

using namespace std::chrono_literals;
using namespace calltest;

class CallerCardTest : public LocalCallRowTest {
 protected:
  void SetUp() override {
    LocalCallRowTest::SetUp();
    server_.SetState(R"({"contacts": {"directory": {"size": 2, "domain": "example.org",
        "named": [["dave", "Dave Target"]]}}})");
    settings_.SetString(L"/server/address", brisol::Utf8ToWide(server_.Url("")));
    services_.account = &rest_.account;
  }
  void Call(const std::wstring& address, const std::wstring& name) {
    channel_ = boost::make_shared<LocalCallChannelDouble>();
    channel_->contact = boost::make_shared<mdl::IContact>(
        boost::make_shared<mdl::Contact>(mdl::RemoteId(L"", address, name, L"", false)));
    channel_->SetState(State::StateRinging, L"Ringing");
    MakeRow();
  }
  std::vector<std::string> CardValues() const {
    std::vector<std::string> shown;
    for (wxWindow* child : row_->GetChildren()) {
      if (child->GetName() == "ContactDetailsValue" && child->IsShownOnScreen()) {
        shown.push_back(child->GetLabel().utf8_string());
      }
    }
    return shown;
  }
  std::vector<gui::LinkButton*> CardNumbers() const {
    std::vector<gui::LinkButton*> links;
    for (wxWindow* child : row_->GetChildren()) {
      if (child->GetName() == "ContactDetailsNumber") links.push_back(dynamic_cast<gui::LinkButton*>(child));
    }
    return links;
  }

  // Where each of the call's buttons stands in the window.
  std::map<std::string, std::pair<int, int>> ButtonSpots() const {
    std::map<std::string, std::pair<int, int>> spots;
    for (wxWindow* child : row_->GetChildren()) {
      if (dynamic_cast<wxBitmapButtonEx*>(child) && child->IsShownOnScreen()) {
        const wxPoint at = frame_->ScreenToClient(child->GetScreenPosition());
        spots[child->GetName().utf8_string()] = {at.x, at.y};
      }
    }
    return spots;
  }

  testsupport::TempDir temp_;
  testsupport::FakeServer server_{temp_.Path()};
  doubles::RestAccountDouble rest_;
};

TEST_F(CallerCardTest, AColleaguesCardIsTheServersVcardAndAnOutsideCallerIsNotAskedAbout) {
  Call(L"dave@example.org", L"Dave Target");
  ASSERT_TRUE(PumpUntil([&] { return row_->IsContactDetailsHeaderShown(); }, 20s));
  ASSERT_TRUE(testsupport::gui::ShowAndActivate(*frame_));
  ClickOn(Find("ContactDetailsChevron"));
  ASSERT_TRUE(PumpUntil([&] { return row_->IsContactDetailsShown(); }));
  const std::vector<std::string> card = CardValues();
  for (const char* expected : {"Brisol Systems", "dave@brisol.example"}) {
    EXPECT_NE(std::find(card.begin(), card.end(), expected), card.end()) << expected;
  }
  testsupport::gui::SaveScreenshot(*frame_, "call-row-caller-vcard");
  // Updates of the call ask nothing again.
  row_->UpdateGUI();
  PumpIdle();
  EXPECT_EQ(server_.RequestsTo("/api/contacts/info/example.org/dave@example.org/vcard").size(), 1u);
  list_->RemoveItem(row_);
  PumpIdle();

  // Somebody of another domain: no request, no card.
  const std::size_t before = server_.Requests().size();
  Call(L"ann@acme.example", L"Ann Buyer");
  row_->UpdateGUI();
  PumpIdle();
  EXPECT_EQ(server_.Requests().size(), before);
  EXPECT_FALSE(row_->IsContactDetailsHeaderShown());
  list_->RemoveItem(row_);
  PumpIdle();
}

TEST_F(CallerCardTest, EachNumberOfTheCardCallsItOrTakesTheWaitingCall) {
  doubles::PlacingCallManagerDouble placing;
  services_.callManager = &placing;
  Call(L"dave@example.org", L"Dave Target");
  ASSERT_TRUE(PumpUntil([&] { return row_->IsContactDetailsHeaderShown(); }, 20s));
  ASSERT_TRUE(testsupport::gui::ShowAndActivate(*frame_));
  ClickOn(Find("ContactDetailsChevron"));
  ASSERT_TRUE(PumpUntil([&] { return row_->IsContactDetailsShown(); }));
  std::vector<std::string> numbers;
  for (gui::LinkButton* link : CardNumbers()) {
    ASSERT_NE(link, nullptr);
    numbers.push_back(link->GetLabel().utf8_string());
  }
  EXPECT_EQ(numbers, (std::vector<std::string>{"+46 10 100 00 00", "+46 70 200 00 00"}));
  const std::vector<std::string> card = CardValues();
  for (const std::string& number : numbers) {
    EXPECT_EQ(std::find(card.begin(), card.end(), number), card.end()) << "a link, not plain text: " << number;
  }
  testsupport::gui::SaveScreenshot(*frame_, "call-row-caller-card-numbers");

  for (const doubles::CardNumberCase& c : doubles::CardNumberCases()) {
    SCOPED_TRACE(c.name);
    placing.placed.clear();
    auto waiting = boost::make_shared<LocalCallChannelDouble>();
    if (c.transferWaiting) {
      ASSERT_TRUE(appState_.SetTransferStarted(waiting.get()));
    }
    PumpIdle();
    // The card is made again on updates: look the link up each time.
    gui::LinkButton& link = *CardNumbers().at(c.link);
    ASSERT_TRUE(link.IsShownOnScreen());
    ClickOn(link);
    ASSERT_TRUE(PumpUntil([&] { return !placing.placed.empty() || !waiting->actions.empty(); }));
    PumpIdle();
    EXPECT_EQ(placing.placed, c.placed);
    EXPECT_EQ(waiting->actions, c.transferred);
    appState_.SetTransferFinished();
    PumpIdle();
  }
  list_->RemoveItem(row_);
  PumpIdle();
}

// The caller's record often comes after the row is on the screen: the
// server's vCard of a colleague (asked when the row is made) or the
// engine's record of the caller. Its "Details" line came above the
// buttons and moved every button of the call down by its height, under
// the user's pointer; opening the card moved them again.
TEST_F(CallerCardTest, TheCallsButtonsStayWhereTheyStoodWhenTheCallersRecordComesLate) {
  struct Caller : mdl::Contact {
    using mdl::Contact::Contact;
    using mdl::Contact::SetContactInfo;
  };
  const mdl::RemoteId ann(L"", L"ann@acme.example", L"Ann Buyer", L"", false);
  const std::string daveVcard = "/api/contacts/info/example.org/dave@example.org/vcard";
  struct Late {
    const char* record;
    std::function<void()> call;   // the row made, its record not there yet
    std::function<void()> comes;  // the record comes
  };
  const Late cases[] = {
      {"the server's vCard of a colleague",
       [&] {
         // Held by the server until the test lets it go.
         server_.SetState(R"({"late": {"/dave@example[.]org/vcard$": -1}})");
         Call(L"dave@example.org", L"Dave Target");
         ASSERT_TRUE(PumpUntil([&] { return server_.RequestsTo(daveVcard).size() == 1; }, 20s));
       },
       [&] { server_.SetState(R"({"late": {}})"); }},
      {"the engine's record of the caller",
       [&] {
         channel_ = boost::make_shared<LocalCallChannelDouble>();
         channel_->contact = boost::make_shared<mdl::IContact>(boost::make_shared<Caller>(ann));
         channel_->SetState(State::StateConnected, L"Connected");
         MakeRow();
       },
       [&] {
         mdl::ContactInfo record;
         record.company = L"Acme Trading";
         record.workNumbers = {{L"+46 8 123 45 67", L"work"}};
         auto known = boost::make_shared<Caller>(ann);
         known->SetContactInfo(std::make_shared<mdl::ContactInfo>(record));
         channel_->contact->SetContact(known);
       }},
  };
  ASSERT_TRUE(testsupport::gui::ShowAndActivate(*frame_));
  for (const Late& c : cases) {
    SCOPED_TRACE(c.record);
    c.call();
    PumpIdle();
    ASSERT_FALSE(row_->IsContactDetailsHeaderShown());
    const std::map<std::string, std::pair<int, int>> before = ButtonSpots();
    ASSERT_EQ(before.count("HangupButton"), 1u);
    c.comes();
    ASSERT_TRUE(PumpUntil([&] { return row_->IsContactDetailsHeaderShown(); }, 20s));
    PumpIdle();
    EXPECT_EQ(ButtonSpots(), before) << "the record's line came above the buttons";
    // Opened, the card grows below them.
    ClickOn(Find("ContactDetailsChevron"));
    ASSERT_TRUE(PumpUntil([&] { return row_->IsContactDetailsShown(); }));
    PumpIdle();
    EXPECT_EQ(ButtonSpots(), before) << "the card opened above the buttons";
    if (&c == &cases[0]) testsupport::gui::SaveScreenshot(*frame_, "call-row-caller-card-came-late");
    list_->RemoveItem(row_);
    PumpIdle();
  }
}

}  // namespace
