// The dial field on a screen: typed keys, the search delay on a clock moved by
// hand, Enter, the sign-in rule and the focus after a call connects.
#include "window/dial_field/dial_control_panel.h"

#include <string>
#include <utility>
#include <vector>

#include <boost/make_shared.hpp>
#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/frame.h>
#include <wx/panel.h>
#include <wx/sizer.h>

#include "../../../../src/core/engine/media/test/memory_settings.h"
#include "brisolutils/text_conversions.h"
#include "gui/input.h"
#include "gui/pump.h"
#include "gui/screenshot.h"
#include "support/doubles/account_double.h"
#include "support/doubles/local_call_channel_double.h"
#include "support/doubles/local_call_manager_double.h"
#include "support/manual_timer_source.h"
#include "test_look.h"
#include "ui/controls/text_ctrl_ex.h"
#include "ui/tabs/tab_control.h"
#include "ui/tabs/tab_page.h"

namespace {

using testsupport::gui::PumpIdle;
using testsupport::gui::PumpUntil;
using Kind = mdl::UserAccountEvent::Kind;

// A page that writes down what the dial field asked of it.
class SearchPage : public gui::TabPage {
 public:
  explicit SearchPage(gui::TabControl* tabs) : gui::TabPage(tabs, "Contacts", wxVERTICAL, L"CONTACTS", L"", L"", 0) {}
  // Page entries go into the page's own journal, apart from the window's events. Heard() puts
  // "page " before them, so a test can tell which of the two was asked.
  void OnSearch(const std::wstring& text) override { journal.push_back(L"search " + text); }
  // The answer tells the panel whether the page placed the call. With true the field is emptied
  // after the dial, with false the text stays, as the first two rows of the table test expect.
  bool OnDialButton(const std::wstring& text) override {
    journal.push_back(L"dial " + text);
    return placesDial;
  }
  // Not written to the journal: update events also come from idle handling, in no fixed number,
  // and would upset the exact comparisons of Heard().
  bool OnDialButtonUpdate(const std::wstring&) override { return agrees; }

  std::vector<std::wstring> journal;
  bool placesDial = true;
  bool agrees = true;
};

struct CallsDouble : doubles::LocalCallManagerDouble {
  bool CanCreateOutgoingCall() const override { return canCreate; }
  bool canCreate = true;
};

// SetUp makes the window, the tabs and the services but no panel, so a test can still change the
// services or the account state before it calls Build(). The panel receives the services by value,
// so a member replaced afterwards does not reach it. What the callbacks read through a captured
// pointer or reference, such as withPage, can change at any time.
class DialControlPanelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    frame = new wxFrame(nullptr, wxID_ANY, "dial field", wxPoint(40, 40), wxSize(420, 240));
    auto* host = new wxPanel(frame);
    host->SetSizer(new wxBoxSizer(wxVERTICAL));
    // The host is the panel's parent, so command events sent up from the panel arrive here. The
    // handlers do not skip them, so they go no further.
    host->Bind(gui::EVT_START_SEARCH, [this](wxCommandEvent& e) { events.push_back(L"search " + e.GetString().ToStdWstring()); });
    host->Bind(gui::EVT_DIAL, [this](wxCommandEvent& e) { events.push_back(L"dial " + e.GetString().ToStdWstring()); });
    tabs = new gui::TabControl(host, &clock);
    page = new SearchPage(tabs);
    services.account = &account;
    services.localCalls = &calls;
    services.settings = &settings;
    services.timers = &clock;
    // Evaluated at each call, so a test can take the page away or bring it back after the panel is
    // built.
    services.currentTabPage = [this]() -> gui::TabPage* { return withPage ? tabs->GetCurrentTabPage() : nullptr; };
    this->host = host;
  }
  void TearDown() override {
    // Destroy() on a top-level window only schedules the deletion. The idle pump carries it out
    // while the account, the calls and the clock are still alive, since the panel points to them
    // and must not outlive them.
    frame->Destroy();
    PumpIdle();
  }

  // Call it after the services are set. It can be called again once the earlier panel is
  // destroyed; Text() reads the panel built last.
  gui::DialControlPanel& Build() {
    panel = new gui::DialControlPanel(host, services);
    host->GetSizer()->Insert(0, panel, wxSizerFlags().Expand());
    host->Layout();
    return *panel;
  }
  std::wstring Text() const { return panel->GetTextField()->GetValue().ToStdWstring(); }
  // What the window and the page heard, cleared for the next step.
  std::vector<std::wstring> Heard() {
    // The window's lines come first, then the page's, whatever order they arrived in. An expected
    // list therefore shows the order within each listener, not between the two.
    std::vector<std::wstring> all = events;
    for (const auto& entry : page->journal) all.push_back(L"page " + entry);
    events.clear();
    page->journal.clear();
    return all;
  }

  // The order of the members matters: the account is built from the settings, so the settings must
  // stand above it. Destruction runs the other way round.
  testlook::TestLook look;
  mediatest::MemorySettings settings;
  doubles::AccountDouble account{settings};
  CallsDouble calls;
  testsupport::ManualTimerSource clock;
  gui::DialControlServices services;
  bool withPage = true;
  // The raw window pointers are not owned here: destroying the frame deletes its children with it.
  wxFrame* frame = nullptr;
  wxPanel* host = nullptr;
  gui::TabControl* tabs = nullptr;
  SearchPage* page = nullptr;
  gui::DialControlPanel* panel = nullptr;
  std::vector<std::wstring> events;
};

using Lines = std::vector<std::wstring>;

TEST_F(DialControlPanelTest, TypedKeysSearchOncePausedAndEnterSearchesAndDials) {
  account.Fire(Kind::SignedIn);
  gui::DialControlPanel& dial = Build();
  EXPECT_EQ(dial.GetTextField()->GetHint(), "Search contact or type number");
  // A panel built while signed in may have the sign-in search waiting. It is run out here and its
  // lines dropped, so that the lines below come from the typed keys alone.
  clock.Advance(gui::DialControlPanel::kSignedInSearchDelayMs);
  Heard();
  ASSERT_TRUE(testsupport::gui::ShowAndActivate(*frame));
  dial.SetFocus();
  ASSERT_TRUE(PumpUntil([&] { return wxWindow::FindFocus() == dial.GetTextField(); }));
  testsupport::gui::SaveScreenshot(*frame, "dial-control-panel-empty");

  // Each key gives the field the focus again: that must not select what was
  // typed before it.
  testsupport::gui::TypeText("123");
  ASSERT_TRUE(PumpUntil([&] { return Text() == L"123"; })) << wxString(Text());
  PumpIdle();
  // Each key restarted the delay: one search, the full delay after the last.
  clock.Advance(gui::DialControlPanel::kDefaultSearchDelayMs - 1);
  // 199 ms after the last key nothing has been sent; the one further millisecond below completes
  // the 200.
  EXPECT_EQ(Heard(), Lines{});
  clock.Advance(1);
  EXPECT_EQ(Heard(), (Lines{L"search 123", L"page search 123"}));
  testsupport::gui::SaveScreenshot(*frame, "dial-control-panel-typed");

  testsupport::gui::TypeText("4");
  ASSERT_TRUE(PumpUntil([&] { return Text() == L"1234"; }));
  testsupport::gui::PressKey(WXK_RETURN);
  ASSERT_TRUE(PumpUntil([&] { return Text().empty(); }));
  // The clock has not moved since the "4" was typed, so this search comes from Return and not from
  // the delay.
  EXPECT_EQ(Heard(), (Lines{L"search 1234", L"dial 1234", L"page search 1234", L"page dial 1234"}));
  // The search for "1234" already ran; the cleared field searches anew.
  clock.Advance(gui::DialControlPanel::kDefaultSearchDelayMs);
  EXPECT_EQ(Heard(), (Lines{L"search ", L"page search "}));
}

TEST_F(DialControlPanelTest, DialSendsBothEventsAndClearsOnlyWhatThePagePlaced) {
  struct Row {
    const char* name;
    std::wstring text;
    bool signedIn;
    bool withPage;
    bool pagePlaces;
    Lines heard;
    std::wstring left;
    Lines later;  // once the search delay has passed
  };
  const Row rows[] = {
      {"the page placed the call", L"1234", true, true, true,
       {L"search 1234", L"dial 1234", L"page search 1234", L"page dial 1234"}, L"", {L"search ", L"page search "}},
      {"the page left it to the window", L"1234", true, true, false,
       {L"search 1234", L"dial 1234", L"page search 1234", L"page dial 1234"}, L"1234", {}},
      {"an empty field still asks", L"", true, true, true, {L"search ", L"dial ", L"page search ", L"page dial "}, L"",
       {}},
      {"no page: the window alone", L"anna", true, false, true, {L"search anna", L"dial anna"}, L"anna", {}},
      {"signed out: nothing but the search typed text starts", L"1234", false, true, true, {}, L"1234",
       {L"search 1234", L"page search 1234"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    withPage = row.withPage;
    page->placesDial = row.pagePlaces;
    // The account is shared by all rows, so each row sets its state anew. SigningIn serves as a
    // state that is not signed in.
    account.Fire(row.signedIn ? Kind::SignedIn : Kind::SigningIn);
    gui::DialControlPanel& dial = Build();
    dial.SetText(row.text);
    // Drops whatever building and filling the field sent, so the next lines come from Dial()
    // alone.
    Heard();
    dial.Dial();
    EXPECT_EQ(Heard(), row.heard);
    EXPECT_EQ(Text(), row.left);
    // A dial drops the pending search of the text it searched already.
    clock.Advance(gui::DialControlPanel::kSignedInSearchDelayMs);
    // 1000 ms outlasts both the 200 ms typing delay and the sign-in delay, so any search still
    // waiting shows up here. In the second row "1234" stays in the field and nothing follows,
    // because the dial cancelled its search. In the signed-out row the dial did nothing, so the
    // typed search still runs.
    EXPECT_EQ(Heard(), row.later);
    // From here until the next Build() the fixture's panel pointer is stale, so Text() must not be
    // called in between.
    dial.Destroy();
    PumpIdle();
  }
}

TEST_F(DialControlPanelTest, TheFieldIsUsableOnlyWhileSignedInAndKeepsTextThroughReconnects) {
  gui::DialControlPanel& dial = Build();
  // No account event has been fired yet, which counts as signed out.
  EXPECT_FALSE(dial.GetTextField()->IsEnabled());
  // Text put in while signed out stays and starts the search delay.
  dial.SetText(L"555");
  EXPECT_EQ(Text(), L"555");
  EXPECT_TRUE(dial.IsSearchPending());
  clock.Advance(gui::DialControlPanel::kDefaultSearchDelayMs);
  Heard();

  account.Fire(Kind::SignedIn);
  EXPECT_TRUE(dial.GetTextField()->IsEnabled());
  clock.Advance(gui::DialControlPanel::kSignedInSearchDelayMs - 1);
  EXPECT_EQ(Heard(), Lines{});
  clock.Advance(1);
  EXPECT_EQ(Heard(), (Lines{L"search 555", L"page search 555"})) << "a sign-in searches again";

  // No sign-in comes between these events, so the field is already disabled after the first. What
  // the later ones add is that none of them clears the text.
  for (Kind passing : {Kind::SigningOut, Kind::GettingConfiguration, Kind::NetworkDisconnected,
                       Kind::ConfigurationReceived}) {
    account.Fire(passing);
    EXPECT_FALSE(dial.GetTextField()->IsEnabled()) << passing;
    EXPECT_EQ(Text(), L"555") << "kind " << passing << " is no reason to lose the typed text";
  }
  account.Fire(Kind::SignedOut);
  EXPECT_FALSE(dial.GetTextField()->IsEnabled());
  EXPECT_EQ(Text(), L"") << "the end of the session takes the text";
}

TEST_F(DialControlPanelTest, TheSearchDelayComesFromTheSettingsAndAZeroDelayStillWaitsForTheLoop) {
  account.Fire(Kind::SignedIn);
  gui::DialControlPanel& dial = Build();
  // Gets the sign-in search out of the way, else it would mix with the searches timed below.
  clock.Advance(gui::DialControlPanel::kSignedInSearchDelayMs);
  Heard();

  // Set after the panel was built and still obeyed by the next text change: the delay is not fixed
  // at construction.
  settings.SetInt(L"/general/contact-search-delay-millisecond", 500);
  dial.SetText(L"a");
  clock.Advance(499);
  EXPECT_EQ(Heard(), Lines{});
  clock.Advance(1);
  EXPECT_EQ(Heard(), (Lines{L"search a", L"page search a"}));

  settings.SetInt(L"/general/contact-search-delay-millisecond", 0);
  dial.SetText(L"b");
  EXPECT_EQ(Heard(), Lines{}) << "never inside the keystroke";
  // Moving the clock by nothing is enough to fire a timer that is already due.
  clock.Advance(0);
  EXPECT_EQ(Heard(), (Lines{L"search b", L"page search b"}));

  // A setting that is no number: the keystroke is logged and ignored.
  settings.SetString(L"/general/contact-search-delay-millisecond", L"soon");
  dial.SetText(L"c");
  // The search for "b" has already run, so a pending one here could only come from "c".
  EXPECT_FALSE(dial.IsSearchPending());
  EXPECT_EQ(Text(), L"c");
}

TEST_F(DialControlPanelTest, AWindowWithoutPagesSearchesAtEveryKeystroke) {
  withPage = false;
  std::vector<std::wstring> direct;
  services.searchNow = [&](const std::wstring& text) { direct.push_back(text); };
  services.searchText = [] { return std::wstring(L"ann"); };
  account.Fire(Kind::SignedIn);
  gui::DialControlPanel& dial = Build();
  EXPECT_EQ(Text(), L"ann") << "the search text now in force";
  clock.Advance(gui::DialControlPanel::kSignedInSearchDelayMs);
  // Building and signing in may already have searched for "ann"; only the call for the new text is
  // to be counted.
  direct.clear();
  dial.SetText(L"anna");
  // The clock has not moved since SetText(), so the call was made directly, without a timer.
  EXPECT_EQ(direct, (std::vector<std::wstring>{L"anna"}));
  EXPECT_FALSE(dial.IsSearchPending());
}

// Without a tab page (the program's own window) the window votes, or any
// text that is not blank enables the button: what Return would dial.
TEST_F(DialControlPanelTest, TheDialButtonNeedsTheSignInAFreeLineAndThePagesOrTheWindowsConsent) {
  // NoVote makes the callback below apply the not-blank rule itself: "echo" enables the button, ""
  // and two spaces do not. Yes and No override the text either way.
  enum Vote { NoVote, Yes, No };
  struct Row {
    bool signedIn, canCreate, withPage, agrees;
    Vote window;
    const wchar_t* text;
    bool enabled;
  };
  // An empty text enables the button in the first row because the page agrees, yet disables it in
  // the sixth, where no page is shown and the window's rule decides.
  const Row rows[] = {
      {true, true, true, true, NoVote, L"", true},       {false, true, true, true, NoVote, L"", false},
      {true, false, true, true, NoVote, L"", false},     {true, true, true, false, NoVote, L"echo", false},
      {true, true, false, true, NoVote, L"echo", true},  {true, true, false, true, NoVote, L"", false},
      {true, true, false, true, NoVote, L"  ", false},   {true, true, false, true, Yes, L"", true},
      {true, true, false, true, No, L"echo", false},     {false, true, false, true, NoVote, L"echo", false},
      {true, false, false, true, NoVote, L"echo", false},
  };
  Vote window = NoVote;
  std::wstring votedOn;
  services.dialButton = true;
  services.dialable = [&](const std::wstring& text) {
    votedOn = text;
    return window == NoVote ? text.find_first_not_of(L" ") != std::wstring::npos : window == Yes;
  };
  gui::DialControlPanel& dial = Build();
  ASSERT_NE(dial.GetDialButton(), nullptr);
  EXPECT_EQ(dial.GetDialButton()->GetId(), gui::DialControlPanel::kDialButtonId);
  for (const Row& row : rows) {
    // Brings every row to the same signed-in start, whatever the row before left, before its own
    // state is applied.
    account.Fire(Kind::SignedIn);
    dial.SetText(row.text);
    account.Fire(row.signedIn ? Kind::SignedIn : Kind::SigningIn);
    calls.canCreate = row.canCreate;
    withPage = row.withPage;
    page->agrees = row.agrees;
    window = row.window;
    // Sends the update event at once instead of waiting for idle time, so the button's state can
    // be read on the next line.
    dial.GetDialButton()->UpdateWindowUI();
    EXPECT_EQ(dial.GetDialButton()->IsEnabled(), row.enabled)
        << row.signedIn << row.canCreate << row.withPage << row.agrees << row.window << " \""
        << brisol::WideToUtf8(row.text) << "\"";
    // In the other rows the window need not be asked, and votedOn may still hold an earlier row's
    // text.
    if (!row.withPage && row.signedIn && row.canCreate) {
      EXPECT_EQ(votedOn, row.text) << "the window votes on the field's text";
    }
  }
}

TEST_F(DialControlPanelTest, AConnectedCallBringsTheFocusBackOnlyWhileEnabled) {
  account.Fire(Kind::SignedIn);
  gui::DialControlPanel& dial = Build();
  auto* other = new wxButton(host, wxID_ANY, "elsewhere");
  host->GetSizer()->Add(other);
  host->Layout();
  ASSERT_TRUE(testsupport::gui::ShowAndActivate(*frame));
  // Moves the focus away first, so a true result means that the connection brought it back. Each
  // run uses a new channel, because only a call's first connection counts.
  auto connectCall = [&] {
    other->SetFocus();
    PumpUntil([&] { return wxWindow::FindFocus() == other; });
    auto call = boost::make_shared<doubles::LocalCallChannelDouble>();
    calls.AddChannel(call);
    call->Move(mdl::ILocalCallChannel::StateConnected, L"Connected");
    PumpIdle();
    return wxWindow::FindFocus() == dial.GetTextField();
  };
  EXPECT_FALSE(connectCall()) << "not enabled yet";
  dial.EnableFocusFromCalls(true);
  // Enabled twice on purpose: the single disable below must still switch it off, so the calls are
  // not counted.
  dial.EnableFocusFromCalls(true);
  EXPECT_TRUE(connectCall());
  dial.EnableFocusFromCalls(false);
  EXPECT_FALSE(connectCall());
}

}  // namespace
