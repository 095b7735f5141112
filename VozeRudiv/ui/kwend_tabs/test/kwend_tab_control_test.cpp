// The own tab bar on a screen: button order, selection and its event,
// removal, badges and tooltips, refused tabs, and a click.
#include "ui/kwend_tabs/kwend_tab_control.h"

#include <functional>
#include <map>
#include <vector>

#include <gtest/gtest.h>
#include <wx/frame.h>
#include <wx/image.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/tooltip.h>

#include "gui/input.h"
#include "gui/pump.h"
#include "gui/screenshot.h"
#include "test_look.h"
#include "ui/controls/badge_bitmap_ex.h"

namespace {

using testsupport::gui::PumpIdle;
using testsupport::gui::PumpUntil;

class KwendTabControlTest : public ::testing::Test {
 protected:
  void SetUp() override {
    frame = new wxFrame(nullptr, wxID_ANY, "kwend tabs", wxPoint(50, 50), wxSize(500, 400));
    frame->SetSizer(new wxBoxSizer(wxVERTICAL));
    tabs = new gui::KwendTabControl(frame);
    frame->GetSizer()->Add(tabs, 1, wxEXPAND);
    tabs->Bind(gui::wxEVT_KWEND_TAB_CHANGED, [this](wxCommandEvent& e) {
      changes.push_back(static_cast<wxWindow*>(e.GetClientData())->GetId());
      EXPECT_EQ(e.GetId(), wxID_ANY);
    });
    frame->Show();
    PumpIdle();
  }
  void TearDown() override { frame->Destroy(); }

  wxPanel* Page(int id) {
    auto* page = new wxPanel(tabs, wxID_ANY, wxDefaultPosition, wxDefaultSize, 0, "page");
    pages[id] = page;
    return page;
  }
  gui::IKwendTab* Add(int id) { return tabs->AddTab({id, L"tab_" + std::to_wstring(id), L"Tab " + std::to_wstring(id), Page(id)}); }
  static bool IsArrow(const wxWindow* window) {
    return window->GetName() == "earlierTabs" || window->GetName() == "laterTabs";
  }
  // Ids of the bar's buttons from top to bottom.
  std::vector<int> Shown() {
    std::vector<int> ids;
    for (wxSizerItem* item : tabs->GetTabBar()->GetSizer()->GetChildren()) {
      if (item->IsWindow() && IsArrow(item->GetWindow())) continue;
      if (item->IsWindow()) ids.push_back(item->GetWindow()->GetId());
      else ids.push_back(0);  // the spacer
    }
    return ids;
  }
  // Ids of the buttons in sight, from top to bottom.
  std::vector<int> InSight() {
    std::vector<int> ids;
    for (wxSizerItem* item : tabs->GetTabBar()->GetSizer()->GetChildren()) {
      wxWindow* button = item->GetWindow();
      if (!button || IsArrow(button) || !button->IsShown()) continue;
      EXPECT_GE(button->GetRect().GetTop(), 0) << button->GetId();
      EXPECT_LE(button->GetRect().GetBottom(), tabs->GetTabBar()->GetClientSize().y) << button->GetId() << " cut";
      ids.push_back(button->GetId());
    }
    return ids;
  }
  gui::wxBadgeBitmapEx* Button(int id) {
    return dynamic_cast<gui::wxBadgeBitmapEx*>(tabs->GetTabBar()->FindWindow(id));
  }

  testlook::TestLook look;
  wxFrame* frame = nullptr;
  gui::KwendTabControl* tabs = nullptr;
  std::map<int, wxPanel*> pages;
  std::vector<int> changes;
};

TEST_F(KwendTabControlTest, ButtonsFollowTheIdsAndTheFirstTabAddedIsSelected) {
  Add(30);
  Add(10);
  Add(20);
  PumpIdle();
  EXPECT_EQ(Shown(), (std::vector<int>{10, 20, 30, 0})) << "the spacer stays below the last button";
  // Keyboard order: each button follows the one above it.
  const wxWindowList& children = tabs->GetTabBar()->GetChildren();
  std::vector<int> order;
  for (wxWindow* child : children)
    if (!IsArrow(child)) order.push_back(child->GetId());
  EXPECT_EQ(order, (std::vector<int>{10, 20, 30}));

  EXPECT_EQ(tabs->GetSelectedTabId(), 30);
  EXPECT_EQ(changes, std::vector<int>{30}) << "later tabs keep the selection";
  EXPECT_TRUE(pages[30]->IsShown());
  EXPECT_FALSE(pages[10]->IsShown());
  EXPECT_TRUE(Button(30)->IsSelected());
  testsupport::gui::SaveScreenshot(*frame, "kwend-tab-bar-three-tabs");
}

TEST_F(KwendTabControlTest, SelectingChangesPageAndLookOnceAndIgnoresTheSelectedAndUnknownIds) {
  Add(1);
  Add(2);
  changes.clear();
  struct Step {
    int id;
    int selected;
    std::vector<int> changes;
  };
  const Step steps[] = {
      {2, 2, {2}},  // another tab: one event
      {2, 2, {}},   // the selected one: nothing
      {7, 2, {}},   // no such tab: nothing
      {1, 1, {1}},
  };
  for (const Step& step : steps) {
    changes.clear();
    tabs->SelectTab(step.id, false);
    EXPECT_EQ(tabs->GetSelectedTabId(), step.selected) << step.id;
    EXPECT_EQ(changes, step.changes) << step.id;
    EXPECT_EQ(pages[1]->IsShown(), step.selected == 1) << step.id;
    EXPECT_EQ(pages[2]->IsShown(), step.selected == 2) << step.id;
    EXPECT_EQ(Button(1)->IsSelected(), step.selected == 1) << step.id;
  }
  // The bar itself reports a repeated selection without an event.
  changes.clear();
  tabs->GetTabBar()->SelectItem(1, false);
  EXPECT_TRUE(changes.empty());
}

TEST_F(KwendTabControlTest, RemovingTheSelectedTabLeavesNoSelectionUntilTheNextAdd) {
  Add(1);
  Add(2);
  wxWindow* page = tabs->RemoveTab(1);
  ASSERT_EQ(page, pages[1]);
  EXPECT_TRUE(page->IsShown()) << "handed back as it was";
  EXPECT_EQ(tabs->GetSelectedTabId(), -1);
  EXPECT_EQ(tabs->GetTab(1), nullptr);
  EXPECT_EQ(Button(1), nullptr);
  EXPECT_EQ(tabs->RemoveTab(1), nullptr);

  changes.clear();
  Add(3);
  EXPECT_EQ(tabs->GetSelectedTabId(), 3);
  EXPECT_EQ(changes, std::vector<int>{3});

  // Adding the handed-back page again works (the attendant layout does so).
  page->Hide();
  EXPECT_NE(tabs->AddTab({1, L"tab_1", L"Tab 1", page}), nullptr);
  EXPECT_EQ(Shown(), (std::vector<int>{1, 2, 3, 0}));
  page->Destroy();
}

TEST_F(KwendTabControlTest, DeleteTabDestroysThePage) {
  Add(1);
  Add(2);
  bool destroyed = false;
  pages[2]->Bind(wxEVT_DESTROY, [&](wxWindowDestroyEvent& e) {
    destroyed = true;
    e.Skip();
  });
  tabs->DeleteTab(2);
  EXPECT_TRUE(destroyed);
  EXPECT_EQ(tabs->GetTab(2), nullptr);
  EXPECT_EQ(tabs->GetSelectedTabId(), 1);
  tabs->DeleteTab(2);  // no longer there: nothing happens
}

TEST_F(KwendTabControlTest, TabsWithATakenIdOrWithoutAPageAreRefusedAndTheProgramGoesOn) {
  gui::IKwendTab* first = Add(4);
  wxPanel* other = new wxPanel(tabs);
  EXPECT_EQ(tabs->AddTab({4, L"tab_x", L"Again", other}), nullptr);
  EXPECT_FALSE(other->GetContainingSizer()) << "the refused page is not put into the page area";
  EXPECT_EQ(tabs->AddTab({5, L"tab_x", L"No page", nullptr}), nullptr);
  EXPECT_EQ(tabs->GetTab(4), first);
  EXPECT_EQ(Shown(), (std::vector<int>{4, 0}));
  other->Destroy();
}

TEST_F(KwendTabControlTest, TitleAndBadgeChangeOnlyTheButton) {
  gui::IKwendTab* tab = Add(3);
  Add(4);
  const wxBitmap before = Button(3)->GetBitmap();
  tab->SetTitle(L"Log (2)");
  tab->SetBadge(2);
  EXPECT_EQ(Button(3)->GetToolTipText(), "Log (2)");
  EXPECT_EQ(Button(3)->GetBadge(), 2u);
  EXPECT_EQ(tab->GetId(), 3);
  EXPECT_EQ(pages[3]->GetLabel(), "");
  EXPECT_EQ(tabs->GetSelectedTabId(), 3);
  tab->SetBadge(0);
  EXPECT_EQ(Button(3)->GetBadge(), 0u);
}

TEST_F(KwendTabControlTest, AClickOnAButtonSelectsItsTab) {
  Add(1);
  Add(2);
  ASSERT_TRUE(testsupport::gui::ShowAndActivate(*frame));
  PumpIdle();
  changes.clear();
  testsupport::gui::ClickOn(*Button(2));
  ASSERT_TRUE(PumpUntil([&] { return tabs->GetSelectedTabId() == 2; }));
  EXPECT_EQ(changes, std::vector<int>{2});
  EXPECT_TRUE(pages[2]->IsShown());
}

// A strip shorter than its tabs shows whole tabs only, between an arrow
// above and one below, which scroll it a tab at a time as the wheel does;
// a tab chosen comes into sight; with room again every tab shows and the
// arrows go. (At the main window's smallest the last tabs were off the
// strip's edge, out of reach.)
TEST_F(KwendTabControlTest, AShortStripScrollsItsTabsAndBringsTheChosenOneIntoSight) {
  for (int id = 1; id <= 7; ++id) Add(id);
  gui::KwendTabBar* bar = tabs->GetTabBar();
  // The test's pictures are 20 pixels high: a tab takes 25 with its gap,
  // the arrows 25 and 20; 7 tabs need 180.
  frame->SetClientSize(500, 150);
  frame->Layout();
  PumpIdle();
  ASSERT_TRUE(bar->Scrolls());
  EXPECT_LT(bar->GetMinSize().y, 150) << "the strip makes do with a tab";
  EXPECT_EQ(bar->GetBestSize().y, 180) << "and asks for all of them";
  EXPECT_EQ(InSight(), (std::vector<int>{1, 2, 3}));
  EXPECT_TRUE(bar->GetEarlierArrow()->IsDisabled());
  EXPECT_FALSE(bar->GetLaterArrow()->IsDisabled());
  EXPECT_EQ(bar->GetLaterArrow()->GetToolTipText(), "Show the tabs below");
  EXPECT_LE(bar->GetLaterArrow()->GetRect().GetBottom(), bar->GetClientSize().y);

  struct Step {
    const char* what;
    std::function<void()> act;
    std::vector<int> inSight;
  };
  const auto wheel = [&](int rotation) {
    wxMouseEvent turn(wxEVT_MOUSEWHEEL);
    turn.m_wheelRotation = rotation;
    turn.m_wheelDelta = 120;
    turn.m_wheelAxis = wxMOUSE_WHEEL_VERTICAL;
    bar->GetEventHandler()->ProcessEvent(turn);
  };
  const Step steps[] = {
      {"the last tab chosen", [&] { tabs->SelectTab(7, false); }, {5, 6, 7}},
      {"the lower arrow at the end", [&] { testsupport::gui::ClickOn(*bar->GetLaterArrow()); }, {5, 6, 7}},
      {"the upper arrow", [&] { testsupport::gui::ClickOn(*bar->GetEarlierArrow()); }, {4, 5, 6}},
      {"the wheel towards the user", [&] { wheel(-120); }, {5, 6, 7}},
      {"the wheel away, half a notch", [&] { wheel(60); }, {5, 6, 7}},
      {"and the other half", [&] { wheel(60); }, {4, 5, 6}},
      {"the first tab chosen", [&] { tabs->SelectTab(1, false); }, {1, 2, 3}},
      {"the tab below the shown ones removed", [&] { tabs->DeleteTab(4); }, {1, 2, 3}},
      {"the lower arrow", [&] { testsupport::gui::ClickOn(*bar->GetLaterArrow()); }, {2, 3, 5}},
      {"a tab added above the shown ones", [&] { Add(0); }, {2, 3, 5}},
  };
  ASSERT_TRUE(testsupport::gui::ShowAndActivate(*frame));
  // The lower arrow clicked to the end looks faint at once (its click put
  // its usual picture back over the faint one).
  for (int click = 0; click < 4; ++click) testsupport::gui::ClickOn(*bar->GetLaterArrow());
  ASSERT_TRUE(PumpUntil([&] { return InSight() == std::vector<int>{5, 6, 7}; }));
  EXPECT_TRUE(bar->GetLaterArrow()->IsDisabled());
  const wxImage lower = bar->GetLaterArrow()->GetBitmap().ConvertToImage();
  ASSERT_TRUE(lower.HasAlpha());
  EXPECT_LT(lower.GetAlpha(lower.GetWidth() / 2, lower.GetHeight() / 2), 128) << "the arrow at the end looks usual";
  bar->ScrollTabs(-10);
  EXPECT_EQ(InSight(), (std::vector<int>{1, 2, 3}));
  for (const Step& step : steps) {
    step.act();
    PumpIdle();
    EXPECT_EQ(InSight(), step.inSight) << step.what;
  }
  EXPECT_FALSE(bar->GetEarlierArrow()->IsDisabled());
  testsupport::gui::SaveScreenshot(*frame, "kwend-tab-bar-scrolled");

  frame->SetClientSize(500, 400);
  frame->Layout();
  PumpIdle();
  EXPECT_FALSE(bar->Scrolls());
  EXPECT_FALSE(bar->GetLaterArrow()->IsShown());
  EXPECT_EQ(InSight(), (std::vector<int>{0, 1, 2, 3, 5, 6, 7}));
}

}  // namespace
