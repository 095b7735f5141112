// The queue agent's bar under openbox: where it docks and what it keeps of
// that, the buttons by the sign-in, the call window it opens below itself,
// the call it shows and "Help Me" without a number.
#include "acdview/acd_view.h"

#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/display.h>
#include <wx/menu.h>
#include <wx/stattext.h>

#include "controls/link_button.h"
#include "gui/input.h"
#include "gui/pump.h"
#include "gui/screenshot.h"
#include "liveaid/live_aid_manager.h"
#include "program_pictures.h"
#include "standardview/standard_view.h"
#include "support/doubles/server_service_doubles.h"
#include "view_parts.h"
#include "x_properties.h"

namespace {

using testsupport::gui::ClickOn;
using testsupport::gui::PumpIdle;
using testsupport::gui::PumpUntil;

// A text shown on the screen somewhere inside the window.
bool ShowsText(wxWindow& window, const wxString& text) {
  // IsShownOnScreen asks the parents too, so a label inside a hidden panel does not count. Part of
  // the text is enough: "Anna Berg" is found in "Anna Berg (2001)".
  if (auto* label = dynamic_cast<wxStaticText*>(&window)) {
    if (label->GetLabel().Contains(text) && label->IsShownOnScreen()) return true;
  }
  for (wxWindow* child : window.GetChildren()) {
    if (ShowsText(*child, text)) return true;
  }
  return false;
}

// Runs one bar at a time on doubles that live as long as the test. Settings and account therefore
// survive a Drop, and a second Make in the same test starts from what the first bar left behind,
// as a restarted program would.
class AcdViewTest : public ::testing::Test, protected viewtest::ViewParts {
 protected:
  void SetUp() override {
    testlook::LoadProgramPictures(look);
    features.views = {mdl::AvailableView::AcdAgent};
  }
  void TearDown() override {
    // The bar goes first, also when a failed ASSERT has left the test early with the bar still
    // open.
    Drop();
    mdl::LiveAidManager::Get().DropAdopted();
  }
  gui::AcdView& Make() {
    gui::AcdViewServices services;
    services.activeCall.localCalls = &calls;
    gui::FrameServices frame = Services();
    frame.featureManager = &features;
    // Freed through Destroy in Drop, not by delete. A test that makes a second bar has to Drop the
    // first, or this pointer to it is lost.
    view_ = new gui::AcdView(frame, services);
    view_->Construct();
    // The counterpart of SaveLayout in Drop; it comes before the first Show.
    view_->RestoreLayout();
    view_->Show();
    // EXPECT, as ASSERT cannot be used in a function that returns a value.
    EXPECT_TRUE(PumpUntil([&] { return view_->IsShownOnScreen(); }));
    return *view_;
  }
  void Drop() {
    // A test may have dropped the bar itself before TearDown does.
    if (!view_) return;
    view_->SaveLayout();
    view_->Destroy();
    view_ = nullptr;
    // Destroy only marks a top-level window for deletion, which happens when the event loop is
    // idle. Without this the old bar could still stand on the screen when the next one is made.
    PumpIdle();
  }
  bool At(const wxRect& rect) {
    const acdtest::Area wanted{rect.x, rect.y, rect.width, rect.height};
    // The window manager moves and sizes the window in its own time, so the area is read again
    // until all four numbers match.
    return PumpUntil([&] { return acdtest::ScreenArea(*view_) == wanted; });
  }
  acdtest::Area Bar() { return acdtest::ScreenArea(*view_); }
  void Menu(int id) {
    wxCommandEvent command(wxEVT_MENU, id);
    // The handlers run before this returns, so a test can check their effect on the next line.
    view_->ProcessWindowEvent(command);
  }

  doubles::FeatureManagerDouble features;
  gui::AcdView* view_ = nullptr;
};

TEST_F(AcdViewTest, ItFirstDocksAtTheTopAt520PixelsAndComesBackWhereTheUserDockedIt) {
  // The whole display, not its work area, which shrinks by the strip a docked bar reserves.
  const wxRect screen = wxDisplay(0u).GetGeometry();
  Make();
  EXPECT_EQ(view_->GetDockPosition(), gui::wxDockingFrame::DockTop);
  EXPECT_TRUE(At(wxRect(0, 0, screen.width, 520))) << Bar().y << " " << Bar().width << "x" << Bar().height;
  ASSERT_NE(view_->GetDockMenu(), nullptr);
  EXPECT_TRUE(view_->GetDockMenu()->IsChecked(gui::AcdView::kDockTopId));
  EXPECT_FALSE(view_->GetDockMenu()->IsChecked(gui::AcdView::kDockBottomId));
  // The same features once more: the view has to take a new set without adding a second Dock entry
  // to its menu.
  features.Offer(features.views);
  wxMenu* viewMenu = nullptr;
  ASSERT_NE(view_->GetMenuBar()->FindItem(gui::AcdView::kDockMenuId, &viewMenu), nullptr);
  // FindItem stops at the first match and would not notice a duplicate, so the entries are
  // counted.
  int docks = 0;
  for (wxMenuItem* item : viewMenu->GetMenuItems()) docks += item->GetId() == gui::AcdView::kDockMenuId;
  EXPECT_EQ(docks, 1) << "one Dock entry after a new feature set";
  EXPECT_TRUE(view_->GetDockMenu()->IsChecked(gui::AcdView::kDockTopId));
  // 560 rows: the bar's 520 and 40 of what lies below it.
  testsupport::gui::SaveScreenArea(0, 0, screen.width, 560, "acd-view-docked-top");

  struct Case {
    int menu;
    int position;
    const char* name;
  };
  // The rounds build on each other: the first moves the bar from the top to the bottom, the second
  // undocks the bar that was restored at the bottom.
  const Case cases[] = {{gui::AcdView::kDockBottomId, gui::wxDockingFrame::DockBottom, "bottom"},
                        {gui::AcdView::kDockNoneId, gui::wxDockingFrame::DockNone, "none"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Menu(c.menu);
    EXPECT_EQ(view_->GetDockPosition(), c.position);
    EXPECT_TRUE(view_->GetDockMenu()->IsChecked(c.menu));
    Drop();
    EXPECT_EQ(settings.GetInt(L"/view/ACD/dock", -1), c.position);
    Make();
    EXPECT_EQ(view_->GetDockPosition(), c.position) << "a new start docks where the user left it";
    EXPECT_TRUE(view_->GetDockMenu()->IsChecked(c.menu));
    // GetDockPosition tells which place was asked for, IsDocked whether the strip is really
    // registered.
    EXPECT_EQ(view_->IsDocked(), c.position != gui::wxDockingFrame::DockNone);
  }
}

TEST_F(AcdViewTest, TheButtonsFollowTheSignInAndHelpMeTheManagersAddress) {
  struct Case {
    const wchar_t* manager;
    bool helpMe;
  };
  for (const Case& c : {Case{L"", false}, Case{L"sip:boss@example.org", true}}) {
    settings.SetString(L"/view/ACD/manager", c.manager);
    // The account is shared by both rounds and the first one leaves it signed in.
    account.Fire(mdl::UserAccountEvent::SignedOut);
    Make();
    EXPECT_FALSE(view_->GetCallWindowButton()->IsEnabled());
    EXPECT_FALSE(view_->GetHelpMeButton()->IsEnabled());
    // Asked directly, since a disabled button would swallow a click and prove nothing about
    // ShowCalls itself.
    view_->ShowCalls();
    EXPECT_EQ(view_->GetCallWindow(), nullptr) << "no call window while signed out";
    account.Fire(mdl::UserAccountEvent::SignedIn);
    EXPECT_TRUE(view_->GetCallWindowButton()->IsEnabled());
    EXPECT_EQ(view_->GetHelpMeButton()->IsEnabled(), c.helpMe) << c.manager;
    EXPECT_FALSE(view_->GetRudoveButton()->IsShownOnScreen()) << "no collaboration in the configuration";
    Drop();
  }
}

TEST_F(AcdViewTest, CallOpensTheCallWindowBelowTheBarAndBringsTheSameOneBack) {
  account.Fire(mdl::UserAccountEvent::SignedIn);
  Make();
  ClickOn(*view_->GetCallWindowButton());
  // The pointer is tested first, as it may still be null while the click is on its way.
  ASSERT_TRUE(PumpUntil([&] { return view_->GetCallWindow() && view_->GetCallWindow()->IsShownOnScreen(); }));
  gui::StandardView* window = view_->GetCallWindow();
  // With no dock place stored the bar covers rows 0 to 519, so the window has to start at 520 or
  // lower.
  EXPECT_TRUE(PumpUntil([&] { return acdtest::ScreenArea(*window).y >= Bar().y + Bar().height; }))
      << acdtest::ScreenArea(*window).y << " under a bar ending at " << Bar().y + Bar().height;
  testsupport::gui::SaveScreenArea(0, 0, 1280, 1024, "acd-view-with-call-window");

  window->Iconize(true);
  // Without this wait the check for a restored window below could pass before the window was ever
  // minimised.
  PumpUntil([&] { return window->IsIconized(); });
  ClickOn(*view_->GetCallWindowButton());
  EXPECT_EQ(view_->GetCallWindow(), window) << "no second call window";
  EXPECT_TRUE(PumpUntil([&] { return !window->IsIconized(); }));

  // Forced, so the window cannot refuse. From here on the local pointer is stale and the view is
  // asked instead.
  window->Close(true);
  ASSERT_TRUE(PumpUntil([&] { return view_->GetCallWindow() == nullptr; }));
  view_->ShowCalls();
  ASSERT_NE(view_->GetCallWindow(), nullptr) << "a show request opens a new one";
  EXPECT_TRUE(PumpUntil([&] { return view_->GetCallWindow()->IsShownOnScreen(); }));
}

TEST_F(AcdViewTest, TheCallTheAgentDealsWithStandsInTheBar) {
  account.Fire(mdl::UserAccountEvent::SignedIn);
  Make();
  auto call = calls.CallIn(L"one");
  ASSERT_TRUE(PumpUntil([&] { return ShowsText(*view_->GetActiveCallPanel(), "Anna Berg (2001)"); }));
  EXPECT_TRUE(view_->GetActiveCallPanel()->GetAnswerLink()->IsShownOnScreen());
  testsupport::gui::SaveScreenArea(0, 0, 1280, 560, "acd-view-ringing-call");
  calls.End(call);
  EXPECT_TRUE(PumpUntil([&] { return !ShowsText(*view_->GetActiveCallPanel(), "Anna Berg"); }));
}

TEST_F(AcdViewTest, HelpMeCallsTheQueuesSupportOfTheShownCall) {
  account.Fire(mdl::UserAccountEvent::SignedIn);
  Make();
  // This test stores no manager, so only a call's own support address can enable the button.
  EXPECT_FALSE(view_->GetHelpMeButton()->IsEnabled()) << "no manager address, no call";
  auto call = calls.CallIn(L"one");
  ASSERT_TRUE(PumpUntil([&] { return ShowsText(*view_->GetActiveCallPanel(), "Anna Berg"); }));
  EXPECT_FALSE(view_->GetHelpMeButton()->IsEnabled()) << "a call without a support address";
  // A queue call, which takes the panel over.
  auto queued = boost::make_shared<doubles::LocalCallChannelDouble>();
  queued->id = L"two";
  queued->incoming = true;
  queued->SetState(mdl::ILocalCallChannel::StateRinging, L"Incoming...");
  queued->SetRemote(L"Queue caller", L"3001");
  queued->extraAddress = "<sip:support@example.org>";
  // The call is complete and in the list before it is announced, so whatever reacts to the
  // announcement finds it there. The first call is still ringing.
  calls.channels.push_back(queued);
  calls.added(queued);
  ASSERT_TRUE(PumpUntil([&] { return view_->GetHelpMeButton()->IsEnabled(); }));
  ClickOn(*view_->GetHelpMeButton());
  ASSERT_TRUE(PumpUntil([&] { return !calls.outgoing.empty(); }));
  // Exactly one call goes out, to the address as the queue gave it, angle brackets included.
  EXPECT_EQ(calls.outgoing, std::vector<std::string>{"<sip:support@example.org>"});
  EXPECT_FALSE(ShowsText(*view_, "No Help number available"));
  calls.End(queued);
  calls.End(call);
}

// The manager's address is enough to enable the button, but with no call in the bar a click finds
// no number and puts up a text.
TEST_F(AcdViewTest, HelpMeWithoutANumberToCallSaysSoInTheBar) {
  settings.SetString(L"/view/ACD/manager", L"sip:boss@example.org");
  account.Fire(mdl::UserAccountEvent::SignedIn);
  Make();
  // Stops here if the button is disabled, as the click would do nothing and the wait below would
  // only time out.
  ASSERT_TRUE(view_->GetHelpMeButton()->IsEnabled());
  ClickOn(*view_->GetHelpMeButton());
  EXPECT_TRUE(PumpUntil([&] { return ShowsText(*view_, "No Help number available"); }));
  testsupport::gui::SaveScreenArea(0, 0, 1280, 560, "acd-view-no-help-number");
}

}  // namespace
