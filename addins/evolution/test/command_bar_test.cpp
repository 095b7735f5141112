/*
 * Drives a CommandBar against a program object on the session bus and a view that merely records
 * what it is told. The bar asks the program for its state over the bus and updates the view when
 * the answer arrives, so the tests run the main loop until an answer is in before they check
 * anything. Refreshes hang on a hand-driven timer: a change to the program's account shows up in
 * the view after NextRefresh. Clicks go straight to the bar, and their outcome is read from the
 * account's list of calls or the view's list of messages. Settings live in a temporary folder,
 * which lets a later bar find what an earlier one stored.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <optional>

#include "core/app.h"
#include "core/call_messages.h"
#include "core/command_bar.h"
#include "program_on_bus.h"
#include "support/glib_loop.h"
#include "support/manual_timer_source.h"
#include "support/temp_dir.h"

namespace {

using pellwick::BarButton;
using pellwick::CommandBar;
using pellwick::ContactRecord;

// What the window would show, and how often each widget was touched.
struct ShownBar : pellwick::IBarView {
  // Counted as well as recorded, so a test can tell a repeated call with the same value from no
  // call at all.
  void SetStatusPicture(bool signedIn) override {
    statusSignedIn = signedIn;
    ++pictureChanges;
  }
  void SetStatusTooltip(const std::wstring& text) override { tooltip = text; }
  void SetNumbersCaption(const std::wstring& text) override { numbersCaption = text; }
  void SetNumberButtons(const std::vector<BarButton>& buttons) override { numbers = buttons; }
  void SetNumbersEnabled(bool enabled) override { numbersEnabled = enabled; }
  void SetAnswerPlaceButtons(const std::vector<BarButton>& buttons) override {
    answerPlaces = buttons;
    ++answerPlaceRebuilds;
  }
  void SetAnswerPlacesCaption(const std::wstring& text) override { answerPlacesCaption = text; }
  void SetAnswerPlacesVisible(bool visible) override { answerPlacesVisible = visible; }
  void SetAnswerPlacesEnabled(bool enabled) override { answerPlacesEnabled = enabled; }
  void SetBarVisible(bool visible) override { barVisible = visible; }
  // Reads the same field that SetBarVisible writes; a test sets that field directly to play the
  // user hiding the bar.
  bool IsBarVisible() const override { return barVisible; }
  void ShowMessage(const pellwick::UserMessage& message) override { messages.push_back(message); }

  // Empty until the bar first sets a picture, so a bar that never reports its status does not pass
  // for a signed-out one.
  std::optional<bool> statusSignedIn;
  int pictureChanges = 0;
  std::wstring tooltip, numbersCaption, answerPlacesCaption;
  std::vector<BarButton> numbers, answerPlaces;
  int answerPlaceRebuilds = 0;
  // These start as the opposite of what a bar shows without the program, so a setter that the bar
  // forgets to call fails the first test.
  bool numbersEnabled = true, answerPlacesEnabled = true, answerPlacesVisible = true, barVisible = false;
  std::vector<pellwick::UserMessage> messages;
};

// A contact with one number in four of its lists. The fax number is there to be left out: the bar
// is expected to make three buttons of this record, not four.
ContactRecord Contact(const std::wstring& fileAs) {
  ContactRecord record;
  record.FileAs = fileAs;
  pellwick::AddUniqueNumber(record.BusinessTelephoneNumber, {L"+46 8 123 4567", L""});
  pellwick::AddUniqueNumber(record.MobileTelephoneNumber, {L"070-1234567", L""});
  pellwick::AddUniqueNumber(record.OtherTelephoneNumber, {L"0123456789", L""});
  pellwick::AddUniqueNumber(record.BusinessFaxNumber, {L"0999999999", L""});
  return record;
}

class CallBar : public ::testing::Test {
 protected:
  std::filesystem::path Path(const std::string& name) const { return std::filesystem::path(dir.Path().string()) / name; }

  // The bar of a window of that kind, started, its first answer in.
  std::unique_ptr<CommandBar> Open(const std::string& kind = "explorer") {
    auto bar = std::make_unique<CommandBar>(*app, link, timers, view, [this] { ++launches; });
    bar->Init(kind);
    // Init's question to the program is answered through the main loop, so without this wait the
    // view would still lack the program's state.
    Settle();
    return bar;
  }
  // The bar's question to the program has its answer (the program answers
  // in order: a question asked after it comes back after it).
  void Settle() {
    std::optional<pellwick::ProgramState> later;
    // An answer comes even when the program was never started, which is what lets Open work in the
    // tests without Start.
    link.QueryState([&](const pellwick::ProgramState& state) { later = state; });
    ASSERT_TRUE(testsupport::RunLoopUntil([&] { return later.has_value(); }));
  }
  void NextRefresh() {
    // Moves the manual timer by one whole period, so no real time passes; the refresh this sets
    // off still needs its answer from the bus, hence Settle.
    timers.Advance(CommandBar::kRefreshMs);
    Settle();
  }
  void Click(CommandBar& bar, const BarButton& button) {
    // A click ends either as a call in the account or as a message in the view. The sum is taken
    // before the click and has to grow, so the same wait serves both outcomes: with one earlier
    // message and no calls, it waits for a total of 2.
    const std::size_t before = program.account.calls.size() + view.messages.size();
    bar.OnNumberClick(button.tag, button.caption);
    ASSERT_TRUE(testsupport::RunLoopUntil(
        [&] { return program.account.calls.size() + view.messages.size() > before; }));
  }

  std::filesystem::path Branding() const {
    std::ofstream(Path("appsettings.dat")) << "[general]\napplicationname=VozeRudiv\n";
    return Path("appsettings.dat");
  }

  testsupport::TempDir dir;
  // Members are initialised in the order they are declared: dir has to exist before Branding
  // writes into it, and the file has to be written before app is built from it.
  const std::filesystem::path branding = Branding();
  mailaddintest::ProgramOnBus program;
  // Held by pointer so that a test can put a new App in its place after changing the stored
  // settings; that has to happen before Open, which hands the App to the bar.
  std::unique_ptr<pellwick::App> app =
      std::make_unique<pellwick::App>(Path("appsettings.dat"), Path("user/mail-addin.ini"));
  // Declared after program, so it is destroyed before the program object it was obtained from.
  pellwick::AppRemoteClient link{program.Client()};
  testsupport::ManualTimerSource timers;
  ShownBar view;
  int launches = 0;
};

TEST_F(CallBar, WithoutTheProgramItOffersOnlyToStartIt) {
  auto bar = Open();
  EXPECT_EQ(view.tooltip, L"Click to launch VozeRudiv");
  EXPECT_EQ(view.statusSignedIn, false);
  EXPECT_EQ(view.numbersCaption, L"Call: <select a Contact>");
  EXPECT_FALSE(view.numbersEnabled);
  EXPECT_FALSE(view.answerPlacesEnabled);
  EXPECT_FALSE(view.answerPlacesVisible);
  EXPECT_TRUE(view.barVisible);

  // The caption follows the contact even while no call can be placed; enabling the numbers also
  // needs a signed-in program.
  bar->SetContact(Contact(L"Ann Smith"));
  EXPECT_EQ(view.numbersCaption, L"Call: \"Ann Smith\"");
  EXPECT_FALSE(view.numbersEnabled);  // not signed in
  bar->OnStatusButtonClick();
  bar->OnStatusButtonClick();  // started again, whether it runs or not
  EXPECT_EQ(launches, 2);

  // The view shows the numbers as disabled, but Click goes past the widget, so the bar itself has
  // to answer with a message.
  Click(*bar, view.numbers.at(0));
  ASSERT_EQ(view.messages.size(), 1u);
  EXPECT_EQ(view.messages[0].caption, L"Can't place call");
  EXPECT_EQ(view.messages[0].text, L"VozeRudiv is not running. Please start VozeRudiv and try again");
}

TEST_F(CallBar, OffersTheContactsNumbersInOrder) {
  program.Start();
  auto bar = Open();
  bar->SetContact(Contact(L"Ann Smith"));
  // The order is business, mobile, other, and the tags count the buttons from 1 as text.
  EXPECT_EQ(view.numbers, (std::vector<BarButton>{{L"+46 8 123 4567", L"1"}, {L"070-1234567", L"2"},
                                                   {L"0123456789", L"3"}}));
  EXPECT_TRUE(view.numbersEnabled);

  // A contact without a file-as name is none; the old numbers stay, disabled.
  bar->SetContact(Contact(L""));
  EXPECT_EQ(view.numbersCaption, L"Call: <select a Contact>");
  EXPECT_FALSE(view.numbersEnabled);
  EXPECT_EQ(view.numbers.size(), 3u);
  bar->SetContact(std::nullopt);
  EXPECT_FALSE(view.numbersEnabled);

  // A list keeps each number once, and no empty one.
  ContactRecord other;
  other.FileAs = L"Bob";
  pellwick::AddUniqueNumber(other.HomeTelephoneNumber, {L"08-123456", L""});
  pellwick::AddUniqueNumber(other.HomeTelephoneNumber, {L"08-123456", L""});
  pellwick::AddUniqueNumber(other.HomeTelephoneNumber, {L"", L""});
  bar->SetContact(other);
  EXPECT_EQ(view.numbers, (std::vector<BarButton>{{L"08-123456", L"1"}}));
  EXPECT_TRUE(view.numbersEnabled);

  Click(*bar, view.numbers.at(0));
  // No answer place was chosen, so the call arrives as "here"; the hyphen is gone by then,
  // 08-123456 having become 08123456.
  EXPECT_EQ(program.account.calls, (std::vector<std::string>{"here 08123456@example.org"}));
  EXPECT_TRUE(view.messages.empty());
}

TEST_F(CallBar, FollowsTheProgramsSignInAtTheNextRefresh) {
  program.account.signedIn = false;
  program.Start();
  auto bar = Open();
  bar->SetContact(Contact(L"Ann Smith"));
  EXPECT_EQ(view.statusSignedIn, false);
  EXPECT_FALSE(view.numbersEnabled);
  // Taken after the first answer, so the later comparison covers just the refresh in which nothing
  // changed.
  const int pictures = view.pictureChanges;

  Click(*bar, view.numbers.at(0));  // signed out: the same message as not running
  ASSERT_EQ(view.messages.size(), 1u);
  EXPECT_EQ(view.messages[0].text, L"VozeRudiv is not running. Please start VozeRudiv and try again");

  NextRefresh();
  EXPECT_EQ(view.pictureChanges, pictures);  // nothing changed, nothing touched

  program.account.signedIn = true;
  NextRefresh();
  EXPECT_EQ(view.statusSignedIn, true);
  EXPECT_TRUE(view.numbersEnabled);
  EXPECT_TRUE(view.answerPlacesEnabled);

  program.account.signedIn = false;
  NextRefresh();
  EXPECT_EQ(view.statusSignedIn, false);
  EXPECT_FALSE(view.numbersEnabled);
  EXPECT_FALSE(view.answerPlacesEnabled);
}

TEST_F(CallBar, AnswerPlacesAppearAndAreRebuiltOnlyWhenTheirLabelsChange) {
  program.Start();
  auto bar = Open();
  EXPECT_FALSE(view.answerPlacesVisible);
  // The base for the counts below, since opening the bar may already have set the buttons.
  const int rebuilds = view.answerPlaceRebuilds;

  program.account.places = {{L"soft", L"This computer", L"sip:a"}, {L"desk", L"Desk phone", L"sip:b"}};
  NextRefresh();
  EXPECT_TRUE(view.answerPlacesVisible);
  EXPECT_EQ(view.answerPlaces, (std::vector<BarButton>{{L"Call with This computer", L"soft"},
                                                        {L"Call with Desk phone", L"desk"}}));
  EXPECT_EQ(view.answerPlacesCaption, L"Call with This computer");  // nothing chosen: the first
  EXPECT_EQ(view.answerPlaceRebuilds, rebuilds + 1);

  // Just the address behind the second place changes. The buttons show labels and carry types, so
  // there is nothing to rebuild.
  program.account.places[1].uri = L"sip:changed";
  NextRefresh();
  EXPECT_EQ(view.answerPlaceRebuilds, rebuilds + 1);

  program.account.places[1].label = L"Office phone";
  NextRefresh();
  EXPECT_EQ(view.answerPlaceRebuilds, rebuilds + 2);

  bar->OnAnswerPlaceClick(L"desk", L"Call with Office phone");
  EXPECT_EQ(view.answerPlacesCaption, L"Call with Office phone");
  bar->SetContact(Contact(L"Ann Smith"));
  // Index 1 is the mobile number 070-1234567; the chosen type desk goes with it, so the program is
  // asked to call from there.
  Click(*bar, view.numbers.at(1));
  EXPECT_EQ(program.account.calls, (std::vector<std::string>{"from 'desk' 0701234567@example.org"}));

  program.account.places.clear();
  NextRefresh();
  EXPECT_FALSE(view.answerPlacesVisible);
}

TEST_F(CallBar, AChosenPlaceThatIsGoneStillGoesWithTheCall) {
  std::ofstream(Path("user/mail-addin.ini"), std::ios::app);
  // Stored before the bar opens, as if an earlier session had chosen a place that the program no
  // longer offers.
  app->GetUserSettings().SetString("commandbar", "answer_place_type", L"mobile");
  program.account.places = {{L"soft", L"This computer", L"sip:a"}};
  program.Start();
  auto bar = Open();
  // The caption falls back to the first offered place, while the stored type is kept and sent: the
  // call below still says 'mobile', not 'soft'.
  EXPECT_EQ(view.answerPlacesCaption, L"Call with This computer");
  bar->SetContact(Contact(L"Ann Smith"));
  Click(*bar, view.numbers.at(2));
  EXPECT_EQ(program.account.calls, (std::vector<std::string>{"from 'mobile' 0123456789@example.org"}));
}

TEST_F(CallBar, ARefusedNumberSaysSo) {
  program.Start();
  auto bar = Open();
  ContactRecord odd;
  odd.FileAs = L"Odd";
  // Holds no digits, so the program is running and signed in but cannot place the call; the
  // message therefore differs from the one for a program that is not running.
  pellwick::AddUniqueNumber(odd.MobileTelephoneNumber, {L"call me maybe", L""});
  bar->SetContact(odd);
  Click(*bar, view.numbers.at(0));
  ASSERT_EQ(view.messages.size(), 1u);
  EXPECT_EQ(view.messages[0], (pellwick::UserMessage{L"Can't place call", L"An error occurred placing the call"}));
}

TEST_F(CallBar, TheProgramsTextsReplaceTheStoredOnesWhileSignedIn) {
  app->GetUserSettings().SetString("stringresources", "101", L"Ring \"%1%\"");
  app->GetUserSettings().SetString("stringresources", "100", L"Start %1%");
  // Built again as at a new start, so the bar works with the texts just stored.
  app = std::make_unique<pellwick::App>(Path("appsettings.dat"), Path("user/mail-addin.ini"));
  program.account.signedIn = false;
  program.Start();
  auto bar = Open();
  bar->SetContact(Contact(L"Ann Smith"));
  // While signed out, the stored texts stay in use, although the program is already on the bus.
  EXPECT_EQ(view.numbersCaption, L"Ring \"Ann Smith\"");
  EXPECT_EQ(view.tooltip, L"Start VozeRudiv");

  program.account.signedIn = true;
  NextRefresh();
  // The refresh after signing in redraws the caption and the tooltip of an open bar with the
  // program's texts; contact and buttons stay as they were.
  EXPECT_EQ(view.numbersCaption, L"Call: \"Ann Smith\"");
  EXPECT_EQ(view.tooltip, L"Click to launch VozeRudiv");
  EXPECT_EQ(view.numbers.size(), 3u);
}

TEST_F(CallBar, KeepsItsVisibilityPerKindOfWindowAndTheChosenPlaceForAll) {
  program.account.places = {{L"soft", L"This computer", L"sip:a"}, {L"desk", L"Desk phone", L"sip:b"}};
  program.Start();
  {
    auto explorer = Open("explorer");
    // The type is what gets stored; the empty caption shows that a later bar finds its own label
    // for desk.
    explorer->OnAnswerPlaceClick(L"desk", L"");
    view.barVisible = false;  // the user hid it
    explorer->Close();
  }
  {
    auto inspector = Open("inspector");
    // Both bars share one view, which the explorer left hidden, so true here means the inspector
    // set its visibility from its own kind.
    EXPECT_TRUE(view.barVisible);
    EXPECT_EQ(inspector->ChosenAnswerPlaceType(), L"desk");
    EXPECT_EQ(view.answerPlacesCaption, L"Call with Desk phone");
    inspector->Close();
  }
  // The third bar finds the hidden state stored by the first, untouched by the inspector closing
  // in between.
  auto explorer = Open("explorer");
  EXPECT_FALSE(view.barVisible);
}

TEST_F(CallBar, ClosedBarsNeitherRefreshNorAnswer) {
  program.Start();
  auto bar = Open();
  bar->SetContact(Contact(L"Ann Smith"));
  // Signed out without a refresh, so the click below would end in a message if the bar were still
  // open to show it.
  program.account.signedIn = false;
  bar->OnNumberClick(L"1", L"0123456789");
  bar->Close();
  EXPECT_EQ(timers.Pending(), 0u);
  // Lets the click's answer arrive while the closed bar still exists; the second Settle covers
  // anything that arrives after it is destroyed. Neither may reach the view.
  Settle();
  bar.reset();
  Settle();
  EXPECT_TRUE(view.messages.empty());
}

}  // namespace
