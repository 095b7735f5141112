// The caller's card of a colleague comes from the server's vCard (the fake
// server's directory through the engine's HTTP manager and vCard reader),
// asked once per row; a caller outside the configuration's domain is not
// asked about. Its numbers are links that call them, or take the call
// waiting for a transfer target there.
#include <algorithm>
#include <chrono>

#include <boost/make_shared.hpp>

#include "brisolutils/text_conversions.h"
#include "call_row_fixture.h"
#include "engine/contact/contact.h"
#include "engine/contact/icontact.h"
#include "fixtures/fake_server/fake_server.h"
#include "support/doubles/rest_account_double.h"
#include "support/temp_dir.h"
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
    if (c.transferWaiting) ASSERT_TRUE(appState_.SetTransferStarted(waiting.get()));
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

}  // namespace
