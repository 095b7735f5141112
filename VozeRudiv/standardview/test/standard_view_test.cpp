// The plain standard view under Xvfb: its notebook's pages by the log
// setting, the rule that calls bring the Calls page forward, the view's
// show requests and closing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <boost/make_shared.hpp>
#include <wx/frame.h>

#include "gui/pump.h"
#include "gui/screenshot.h"
#include "standardview/standard_view.h"
#include "standardview/standard_view_tab_control.h"
#include "tabs/tab_page.h"
#include "view_parts.h"

namespace {

using testsupport::gui::PumpIdle;
using Tabs = gui::StandardViewTabControl;

// Owns the frame and the view of a test. A test that destroys the view itself must set `view` to
// null, or the destructor would destroy it again.
class StandardViewTest : public ::testing::Test, protected viewtest::ViewParts {
 protected:
  StandardViewTest() { owner = new wxFrame(nullptr, wxID_ANY, "owner"); }
  ~StandardViewTest() override {
    if (view) view->Destroy();
    owner->Destroy();
    // Top-level windows are deleted in idle time, so the loop has to run before the next test.
    PumpIdle();
  }

  gui::StandardView& Make() {
    view = new gui::StandardView(owner, Services(), {});
    view->ConstructCallWindow();
    view->SetSize(400, 560);
    view->Show();
    PumpIdle();
    return *view;
  }
  Tabs& Control() { return *static_cast<Tabs*>(view->GetTabControl()); }
  std::vector<std::wstring> Pages() {
    std::vector<std::wstring> ids;
    for (gui::TabPage* page : Control().GetTabPages()) ids.push_back(page->GetTabId());
    return ids;
  }

  wxFrame* owner = nullptr;
  gui::StandardView* view = nullptr;
};

TEST_F(StandardViewTest, TheLogSettingDecidesTheLogPagesAndWhatTheShowRequestsDo) {
  struct Case {
    bool logApi2;
    std::vector<std::wstring> pages;
    int afterInbox;
    int afterVoicemail;
  };
  // Page indexes after each request; 0 for both in the first row means the requests leave Contacts
  // selected, as there is no page for them.
  const Case cases[] = {
      {false, {L"CONTACTS_TAB_PAGE", L"CALLS_TAB", L"LOG_TAB_PAGE"}, 0, 0},
      {true, {L"CONTACTS_TAB_PAGE", L"CALLS_TAB", L"COMM_HIST_LOG_TAB", L"VOICEMAIL_TAB"}, 2, 3},
  };
  for (const Case& c : cases) {
    // Set before Make(), since the view is built with the pages this setting calls for.
    settings.SetString(L"/configuration/logapi2", c.logApi2 ? L"1" : L"0");
    Make();
    EXPECT_EQ(Pages(), c.pages) << c.logApi2;
    EXPECT_EQ(Control().GetSelection(), 0);
    view->DoShowInbox();
    EXPECT_EQ(Control().GetSelection(), c.afterInbox) << c.logApi2;
    view->DoShowVoicemail();
    EXPECT_EQ(Control().GetSelection(), c.afterVoicemail) << c.logApi2;
    view->ShowMissedCalls();
    // Index 2 is a log page under either setting: LOG_TAB_PAGE or COMM_HIST_LOG_TAB.
    EXPECT_EQ(Control().GetSelection(), 2) << c.logApi2;
    view->ShowContacts(false);
    EXPECT_EQ(Control().GetSelection(), 0);
    view->ShowCalls();
    EXPECT_EQ(Control().GetSelection(), 1);
    view->ShowLog();
    EXPECT_EQ(Control().GetSelection(), 2);
    view->Destroy();
    view = nullptr;
    PumpIdle();
  }
}

TEST_F(StandardViewTest, CallsBringTheCallsPageForwardAndTheLastEndBringsBackThePageBefore) {
  using namespace viewtest;
  Make();
  // Each row gives a name, the starting page and steps ending in the page expected after them. In
  // "two calls" the view starts on 2 and the user picks 0 during the first call, yet the last end
  // returns to 2: the page from before the first call counts.
  Play({{"from Contacts", 0, {{In1, 0, 1}, {End1, 0, 0}}},
        {"from Log", 2, {{In1, 0, 1}, {End1, 0, 2}}},
        {"from Calls, Contacts comes back", 1, {{In1, 0, 1}, {End1, 0, 0}}},
        {"two calls", 2, {{In1, 0, 1}, {UserSelects, 0, 0}, {In2, 0, 1}, {End1, 0, 1}, {End2, 0, 2}}},
        {"the user moved on", 0, {{In1, 0, 1}, {UserSelects, 2, 2}, {End1, 0, 2}}}},
       calls, [&](int page) { Control().SetSelection(page); }, [&] { return Control().GetSelection(); });
}

TEST_F(StandardViewTest, AViewMadeDuringACallShowsCalls) {
  // The call must exist before the view does, so no page was selected before it.
  auto call = calls.CallIn(L"one");
  Make();
  EXPECT_EQ(Control().GetSelection(), 1);
  calls.End(call);
  EXPECT_EQ(Control().GetSelection(), 0) << "Contacts stands for the page before";
}

TEST_F(StandardViewTest, ItCannotGetSmallerThan370By500AndClosingEndsItWithItsPlaceSaved) {
  Make();
  EXPECT_EQ(view->GetMinSize(), wxSize(370, 500));
  testsupport::gui::SaveScreenshot(*view, "plain-standard-view");
  bool destroyed = false;
  view->Bind(wxEVT_DESTROY, [&](wxWindowDestroyEvent& e) {
    // Destroy events of child windows travel up to the view too, so the sender is checked.
    if (e.GetEventObject() == view) destroyed = true;
    e.Skip();
  });
  wxCloseEvent close(wxEVT_CLOSE_WINDOW, view->GetId());
  close.SetEventObject(view);
  close.SetCanVeto(true);
  view->ProcessWindowEvent(close);
  // Closing only schedules the deletion, so the test pumps events until the view is really gone.
  ASSERT_TRUE(testsupport::gui::PumpUntil([&] { return destroyed; }));
  view = nullptr;
  // The default of -1 would come back if closing had stored no width.
  EXPECT_NE(settings.GetInt(L"/view/Standard/w", -1), -1);
}

}  // namespace
