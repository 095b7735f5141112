// The queue agent's bar under openbox: where it docks and what it keeps of
// that, the buttons by the sign-in, the call window it opens below itself,
// the call it shows and "Help Me" without a number.
#include "window/acd_view/acd_view.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/display.h>
#include <wx/menu.h>
#include <wx/stattext.h>
#include <wx/tglbtn.h>
#include <wx/uiaction.h>

#include "calls/queue_info/queue_info_item.h"
#include "calls/queue_info/queue_info_panel.h"
#include "engine/queue/iqueue_manager.h"
#include "gui/input.h"
#include "gui/pump.h"
#include "gui/screenshot.h"
#include "program_pictures.h"
#include "support/doubles/server_service_doubles.h"
#include "ui/controls/link_button.h"
#include "ui/live_aid/live_aid_item.h"
#include "ui/live_aid/live_aid_list_item.h"
#include "ui/live_aid/live_aid_manager.h"
#include "ui/live_aid/live_aid_window.h"
#include "view_parts.h"
#include "window/standard_view/standard_view.h"
#include "x_properties.h"

namespace {

using testsupport::gui::ClickOn;
using testsupport::gui::PumpIdle;
using testsupport::gui::PumpUntil;
using namespace std::chrono_literals;

// A text shown on the screen somewhere inside the window.
bool ShowsText(wxWindow& window, const wxString& text) {
  if (auto* label = dynamic_cast<wxStaticText*>(&window)) {
    if (label->GetLabel().Contains(text) && label->IsShownOnScreen()) return true;
  }
  for (wxWindow* child : window.GetChildren()) {
    if (ShowsText(*child, text)) return true;
  }
  return false;
}

// The agent's queues as the engine reports them.
struct QueueList : mdl::IQueueManager {
  const Queues& GetQueues() const override { return list; }
  QueuesSignal::Connection ConnectOnQueuesChanged(const QueuesSignal::Slot& slot) override {
    return changed.Connect(slot);
  }
  Queues list;
  QueuesSignal changed;
};

class AcdViewTest : public ::testing::Test, protected viewtest::ViewParts {
 protected:
  void SetUp() override {
    testlook::LoadProgramPictures(look);
    features.views = {mdl::AvailableView::AcdAgent};
  }
  void TearDown() override {
    Drop();
    mdl::LiveAidManager::Get().DropAdopted();
  }
  gui::AcdView& Make() {
    gui::AcdViewServices services;
    services.activeCall.localCalls = &calls;
    gui::FrameServices frame = Services();
    frame.featureManager = &features;
    frame.queues = &queues;
    view_ = new gui::AcdView(frame, services);
    view_->Construct();
    view_->RestoreLayout();
    view_->Show();
    EXPECT_TRUE(PumpUntil([&] { return view_->IsShownOnScreen(); }));
    return *view_;
  }
  void Drop() {
    if (!view_) return;
    view_->SaveLayout();
    view_->Destroy();
    view_ = nullptr;
    PumpIdle();
  }
  bool At(const wxRect& rect) {
    const acdtest::Area wanted{rect.x, rect.y, rect.width, rect.height};
    return PumpUntil([&] { return acdtest::ScreenArea(*view_) == wanted; });
  }
  acdtest::Area Bar() { return acdtest::ScreenArea(*view_); }
  void Menu(int id) {
    wxCommandEvent command(wxEVT_MENU, id);
    view_->ProcessWindowEvent(command);
  }

  doubles::FeatureManagerDouble features;
  QueueList queues;
  gui::AcdView* view_ = nullptr;
};

// A slim bar: a row of queue buttons over the notices and the call, beside
// the buttons and the audio controls; no higher than that.
TEST_F(AcdViewTest, ItFirstDocksAtTheTopAsHighAsItsContentAndComesBackWhereTheUserDockedIt) {
  const wxRect screen = wxDisplay(0u).GetGeometry();
  Make();
  EXPECT_EQ(view_->GetDockPosition(), gui::wxDockingFrame::DockTop);
  EXPECT_TRUE(PumpUntil([&] { return Bar().y == 0 && Bar().width == screen.width; }))
      << Bar().y << " " << Bar().width << "x" << Bar().height;
  const int height = Bar().height;
  EXPECT_LT(height, 200) << "a bar, not a window";
  EXPECT_GE(height, view_->GetCallWindowButton()->GetScreenRect().GetBottom() - Bar().y);
  // The menu bar's row and the whole content, no more: a late resize on a
  // busy machine took the bar to its content's height without the menu
  // bar's, and cut its lower part off.
  // The toolkit lays the content out after the X server has the size.
  const auto content = [&] { return view_->GetContentPanel()->GetScreenRect().GetBottom() + 1 - Bar().y; };
  EXPECT_TRUE(PumpUntil([&] { return content() == height; })) << content() << " of " << height;
  // The agent's queue: its button in the bar, which keeps its height.
  mdl::QueueInfo queue;
  queue.id = L"support";
  queue.description = L"Sandbox support line";
  queue.active = true;
  queue.length = 1;
  queue.agents = 1;
  queues.list = {queue};
  queues.changed();
  ASSERT_TRUE(PumpUntil([&] { return view_->GetQueueInfoPanel()->GetItems().size() == 1; }));
  wxWindow& button = *view_->GetQueueInfoPanel()->GetItems()[0]->GetButton();
  EXPECT_TRUE(PumpUntil([&] { return button.IsShownOnScreen(); }));
  const wxRect inPanel = view_->GetQueueInfoPanel()->GetScreenRect();
  EXPECT_TRUE(inPanel.Contains(button.GetScreenRect())) << "the queue's button fits its row";
  EXPECT_EQ(Bar().height, height);
  ASSERT_NE(view_->GetDockMenu(), nullptr);
  EXPECT_TRUE(view_->GetDockMenu()->IsChecked(gui::AcdView::kDockTopId));
  EXPECT_FALSE(view_->GetDockMenu()->IsChecked(gui::AcdView::kDockBottomId));
  features.Offer(features.views);
  wxMenu* viewMenu = nullptr;
  ASSERT_NE(view_->GetMenuBar()->FindItem(gui::AcdView::kDockMenuId, &viewMenu), nullptr);
  int docks = 0;
  for (wxMenuItem* item : viewMenu->GetMenuItems()) docks += item->GetId() == gui::AcdView::kDockMenuId;
  EXPECT_EQ(docks, 1) << "one Dock entry after a new feature set";
  EXPECT_TRUE(view_->GetDockMenu()->IsChecked(gui::AcdView::kDockTopId));
  testsupport::gui::WaitForStillScreenArea(0, 0, screen.width, height + 40);
  testsupport::gui::SaveScreenArea(0, 0, screen.width, height + 40, "acd-view-docked-top");

  struct Case {
    int menu;
    int position;
    const char* name;
  };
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
    EXPECT_EQ(view_->IsDocked(), c.position != gui::wxDockingFrame::DockNone);
  }
}

// The menus of a docked bar open at their titles: at the top, the work area
// (which leaves the bar's own strip out) pushed them below the whole bar.
TEST_F(AcdViewTest, TheMenusOfTheDockedBarOpenAtTheirTitles) {
  struct Case {
    int menu;
    const char* name;
  };
  // A bar the user made higher (as high as the first start made it before).
  settings.SetString(L"/view/ACD/h", L"520");
  Make();
  ASSERT_TRUE(testsupport::gui::ShowAndActivate(*view_));
  for (const Case& c : {Case{0, "top"}, Case{gui::AcdView::kDockBottomId, "bottom"}}) {
    SCOPED_TRACE(c.name);
    if (c.menu) Menu(c.menu);
    ASSERT_TRUE(PumpUntil([&] { return view_->IsShownOnScreen(); }));
    // A loaded X server moves the bar a while after the dock changed: the
    // click waits until the bar has stayed where it went.
    acdtest::Area bar = Bar();
    int still = 0;
    ASSERT_TRUE(PumpUntil([&] {
      const acdtest::Area now = Bar();
      still = now == bar ? still + 1 : 0;
      bar = now;
      return still >= 3 && (c.menu ? bar.y > 0 : bar.y == 0);
    })) << "the bar at y " << bar.y;
    // The first title, "File", at the bar's top left corner.
    const wxPoint title(bar.x + 16, bar.y + 10);
    wxUIActionSimulator pointer;
    testsupport::gui::MovePointerTo(title);
    pointer.MouseClick();
    acdtest::Area menu;
    ASSERT_TRUE(PumpUntil(
        [&] {
          const auto popups = acdtest::PopupAreas();
          if (popups.empty()) return false;
          menu = popups.back();
          return true;
        },
        20s))
        << "no menu opened";
    testsupport::gui::SaveScreenArea(0, 0, bar.width, 1024, std::string("acd-view-menu-") + c.name);
    testsupport::gui::PressKey(WXK_ESCAPE);
    PumpUntil([&] { return acdtest::PopupAreas().empty(); });
    // Right below the title, or right above it when the screen ends below.
    const int below = menu.y - title.y;
    const int above = title.y - (menu.y + menu.height);
    EXPECT_TRUE((below >= 0 && below < 40) || (above >= 0 && above < 40))
        << "menu at y " << menu.y << " (" << menu.height << " high), title at " << title.y;
  }
}

TEST_F(AcdViewTest, TheButtonsFollowTheSignInAndHelpMeTheManagersAddress) {
  struct Case {
    const wchar_t* manager;
    bool helpMe;
  };
  for (const Case& c : {Case{L"", false}, Case{L"sip:boss@example.org", true}}) {
    settings.SetString(L"/view/ACD/manager", c.manager);
    account.Fire(mdl::UserAccountEvent::SignedOut);
    Make();
    EXPECT_FALSE(view_->GetCallWindowButton()->IsEnabled());
    EXPECT_FALSE(view_->GetHelpMeButton()->IsEnabled());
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
  ASSERT_TRUE(PumpUntil([&] { return view_->GetCallWindow() && view_->GetCallWindow()->IsShownOnScreen(); }));
  gui::StandardView* window = view_->GetCallWindow();
  EXPECT_TRUE(PumpUntil([&] { return acdtest::ScreenArea(*window).y >= Bar().y + Bar().height; }))
      << acdtest::ScreenArea(*window).y << " under a bar ending at " << Bar().y + Bar().height;
  testsupport::gui::SaveScreenArea(0, 0, 1280, 1024, "acd-view-with-call-window");

  window->Iconize(true);
  PumpUntil([&] { return window->IsIconized(); });
  ClickOn(*view_->GetCallWindowButton());
  EXPECT_EQ(view_->GetCallWindow(), window) << "no second call window";
  EXPECT_TRUE(PumpUntil([&] { return !window->IsIconized(); }));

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
  calls.channels.push_back(queued);
  calls.added(queued);
  ASSERT_TRUE(PumpUntil([&] { return view_->GetHelpMeButton()->IsEnabled(); }));
  ClickOn(*view_->GetHelpMeButton());
  ASSERT_TRUE(PumpUntil([&] { return !calls.outgoing.empty(); }));
  EXPECT_EQ(calls.outgoing, std::vector<std::string>{"<sip:support@example.org>"});
  EXPECT_FALSE(ShowsText(*view_, "No Help number available"));
  calls.End(queued);
  calls.End(call);
}

TEST_F(AcdViewTest, HelpMeWithoutANumberToCallSaysSoInTheBar) {
  settings.SetString(L"/view/ACD/manager", L"sip:boss@example.org");
  account.Fire(mdl::UserAccountEvent::SignedIn);
  Make();
  ASSERT_TRUE(view_->GetHelpMeButton()->IsEnabled());
  ClickOn(*view_->GetHelpMeButton());
  EXPECT_TRUE(PumpUntil([&] { return ShowsText(*view_, "No Help number available"); }));
  testsupport::gui::SaveScreenArea(0, 0, 1280, 560, "acd-view-no-help-number");
}

// By keyboard alone the bar goes round: Tab from the avatar reaches every
// control of the bar that is on once and comes back, Shift+Tab goes the
// same round backwards, and each of the program's own controls shows the
// focus colour's frame (the toolkit's buttons show their own look). An
// empty list of notices is passed by (it was a stop with no mark); a
// notice is a stop, framed; the call's place is passed by while it shows
// "No call" (Tab from the notice went into it and never left) and its
// links are stops while it shows a call.
TEST_F(AcdViewTest, TabGoesRoundTheBarAndEachOwnControlShowsTheFocus) {
  const std::vector<std::string> audio = {"button (Call Using Vozerudiv)", "button (Mute Microphone)",
                                          "button (Activate Headset Mode)", "slider (Speaker Volume)"};
  const auto with = [&audio](std::vector<std::string> stops) {
    stops.insert(stops.end(), audio.begin(), audio.end());
    return stops;
  };
  const struct Case {
    const char* what;
    bool signedIn;
    // A notice posted before the bar opens, after it, or none.
    enum { None, Before, After } notice;
    bool call;
    std::vector<std::string> stops;
  } cases[] = {
      // Signed out, the queue's button, Help Me and Call... are off and
      // passed by.
      {"signed out", false, Case::None, false, audio},
      // Signed in, "Call..." is on; the queue's button stays off without
      // the server's page for queue sign-in.
      {"signed in with a notice", true, Case::Before, false, with({"notice", "callWindowButton"})},
      {"signed in, a notice and a ringing call after the bar opened", true, Case::After, true,
       with({"notice", "AnswerLink", "HangupLink", "CallOptionsLink", "callWindowButton"})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.signedIn) account.Fire(mdl::UserAccountEvent::SignedIn);
    std::unique_ptr<mdl::LiveAidItem> notice;
    const auto post = [&notice] {
      notice = std::make_unique<mdl::LiveAidItem>(mdl::ILiveAidItem::MessageType, 0);
      notice->AddMember(L"Your queue has a new caller");
      notice->Show();
    };
    if (c.notice == Case::Before) post();
    Make();
    if (c.notice == Case::After) {
      PumpIdle();
      post();
      auto* strip = dynamic_cast<gui::LiveAidWindow*>(wxWindow::FindWindowByName("LiveAidWindow", view_));
      ASSERT_NE(strip, nullptr);
      ASSERT_TRUE(PumpUntil([&] { return !strip->GetRows().empty(); }));
    }
    boost::shared_ptr<doubles::LocalCallChannelDouble> call;
    if (c.call) {
      call = calls.CallIn(L"one");
      ASSERT_TRUE(PumpUntil([&] { return view_->GetActiveCallPanel()->GetAnswerLink()->IsShownOnScreen(); }));
    }
    mdl::QueueInfo queue;
    queue.id = L"support";
    queue.description = L"Sandbox support line";
    queue.active = true;
    queues.list = {queue};
    queues.changed();
    ASSERT_TRUE(PumpUntil([&] { return view_->GetQueueInfoPanel()->GetItems().size() == 1; }));
    wxWindow* first = wxWindow::FindWindowByName("AvatarKeyStop", view_);
    ASSERT_NE(first, nullptr);
    ASSERT_TRUE(PumpUntil([&] { return first->IsShownOnScreen(); }));
    testsupport::gui::ShowAndActivate(*view_);
    first->SetFocus();
    ASSERT_TRUE(PumpUntil([&] { return wxWindow::FindFocus() == first; }));
    const auto name = [](wxWindow* window) {
      if (!window) return std::string("nothing");
      if (dynamic_cast<gui::LiveAidListItem*>(window)) return std::string("notice");
      const std::string tip = window->GetToolTipText().ToStdString();
      return window->GetName().ToStdString() + (tip.empty() ? "" : " (" + tip + ")");
    };
    const auto step = [&](int modifiers) {
      wxWindow* before = wxWindow::FindFocus();
      testsupport::gui::PressKey(WXK_TAB, modifiers);
      PumpUntil([&] { return wxWindow::FindFocus() != before; }, 2s);
      PumpIdle();
      return wxWindow::FindFocus();
    };
    // A trap keeps the keyboard: the round is cut off well past its length.
    const std::size_t most = c.stops.size() + 5;
    std::vector<std::string> forward;
    bool back = false;
    while (!back && forward.size() < most) {
      wxWindow* at = step(wxMOD_NONE);
      back = at == first;
      if (back) break;
      forward.push_back(name(at));
      std::string shot = std::string("acd-view-keys-") + (c.call ? "call-" : c.notice != Case::None ? "notice-" : "") +
                         std::to_string(forward.size());
      if (!at || dynamic_cast<wxButton*>(at)) {
        testsupport::gui::SaveScreenshot(*view_, shot);
      } else {
        EXPECT_TRUE(viewtest::FocusFrameShown(*view_, *at, shot)) << forward.back() << " shows no focus";
      }
    }
    EXPECT_TRUE(back) << "Tab never came back to the avatar";
    EXPECT_EQ(forward, c.stops);
    std::vector<std::string> backward;
    for (std::size_t i = 0; i < forward.size(); ++i) backward.push_back(name(step(wxMOD_SHIFT)));
    std::reverse(backward.begin(), backward.end());
    EXPECT_EQ(backward, forward) << "Shift+Tab goes the same round backwards";
    EXPECT_EQ(step(wxMOD_SHIFT), first);
    if (call) calls.End(call);
    Drop();
    notice.reset();
    account.Fire(mdl::UserAccountEvent::SignedOut);
    PumpIdle();
  }
}

}  // namespace
