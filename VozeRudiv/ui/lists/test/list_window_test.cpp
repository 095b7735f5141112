// A list window on a screen, driven from the keyboard and the mouse.
#include "ui/lists/list_window.h"

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/frame.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include "gui/input.h"
#include "gui/pump.h"
#include "gui/screenshot.h"
#include "test_look.h"
#include "ui/controls/bitmap_button_ex.h"
#include "ui/controls/look_helpers.h"
#include "ui/controls/static_text.h"
#include "ui/lists/empty_list_item.h"
#include "ui/lists/list_item.h"
#include "ui/lists/tab_round.h"

namespace {

using testsupport::gui::ClickOn;
using testsupport::gui::PressKey;
using testsupport::gui::PumpIdle;
using testsupport::gui::PumpUntil;

// A row with a name and a call button, its default item; expanding shows a
// second line.
class TestRow : public gui::ListItem {
 public:
  TestRow(gui::ListWindow* list, int key, bool hover = true)
      : gui::ListItem(list, list, wxVERTICAL), key(key), hover_(hover) {
    auto* line = new wxBoxSizer(wxHORIZONTAL);
    name_ = new wxStaticText(this, wxID_ANY, wxString::Format("Contact %03d", key));
    button_ = new wxBitmapButtonEx(this, wxID_ANY, gui::ControlLook().GetBitmap(L"call_n.png"));
    line->Add(name_, 1, wxALIGN_CENTER_VERTICAL | wxALL, 6);
    line->Add(button_, 0, wxALL, 3);
    details_ = new wxStaticText(this, wxID_ANY, "+47 12 34 56 78");
    details_->Hide();
    GetSizer()->Add(line, 0, wxEXPAND);
    GetSizer()->Add(details_, 0, wxLEFT | wxBOTTOM, 6);
    SetLinkedWindow(button_);
    // As the program's labels in rows do: a click on the name is a click on the row.
    name_->Bind(wxEVT_LEFT_UP, [this](wxMouseEvent& e) { OnLeftUp(e); });
    Bind(wxEVT_BUTTON, [this](wxCommandEvent& e) {
      if (e.GetId() == button_->GetId()) ++calls;
    });
    Fit();
  }

  wxWindow* GetDefaultItem() const override { return defaultItem_; }
  bool UsesHoverHighlight() const override { return hover_; }

  int key;
  int calls = 0;

 protected:
  void DoSetSelected(bool) override {}
  void DoSetExpanded(bool expanded) override {
    details_->Show(expanded);
    InvalidateBestSize();
    GetListWindow()->RefreshItem(*this);
  }

 private:
  bool hover_;
  wxStaticText* name_;
  wxBitmapButtonEx* button_;
  wxStaticText* details_;
};

struct ListFrame {
  wxFrame* frame = new wxFrame(nullptr, wxID_ANY, "Contacts", wxPoint(40, 40), wxSize(360, 420));
  wxPanel* panel = new wxPanel(frame);
  wxButton* before = new wxButton(panel, wxID_ANY, "Before");
  gui::PlainListWindow* list = new gui::PlainListWindow(panel);
  wxButton* after = new wxButton(panel, wxID_ANY, "After");
  std::vector<gui::ListItem*> selections;
  boost::signals2::scoped_connection selection;

  ListFrame() {
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(before, 0, wxALL, 4);
    sizer->Add(list, 1, wxEXPAND | wxALL, 4);
    sizer->Add(after, 0, wxALL, 4);
    panel->SetSizer(sizer);
    list->SetBackgroundColour(*wxWHITE);
    list->SetSortFunction([](gui::ListItem* a, gui::ListItem* b) {
      return static_cast<TestRow*>(a)->key < static_cast<TestRow*>(b)->key;
    });
    selection = list->ConnectSelectionChanged([this](gui::ListItem* row) { selections.push_back(row); });
  }

  std::vector<TestRow*> Add(std::initializer_list<int> keys) {
    std::vector<TestRow*> rows;
    gui::ListWindow::Items items;
    for (int k : keys) {
      rows.push_back(new TestRow(list, k));
      items.push_back(rows.back());
    }
    list->AddItems(items);
    return rows;
  }

  TestRow* Focused() const { return static_cast<TestRow*>(list->GetFocusedItem()); }
  int FocusedKey() const { return Focused() ? Focused()->key : -1; }

  // Whether the row is wholly inside the visible part of the list.
  bool Visible(const gui::ListItem& row) const { return !list->ShouldScrollWindow(row); }

  std::vector<int> Keys() const {
    std::vector<int> keys;
    for (auto* row : list->GetItems()) keys.push_back(static_cast<TestRow*>(row)->key);
    return keys;
  }
};

// Lets the screen catch up with the scrolling before it is taken.
void Snapshot(wxFrame& frame, const char* name) {
  frame.Refresh();
  frame.Update();
  testsupport::gui::PumpFor(std::chrono::milliseconds(300));
  testsupport::gui::SaveScreenshot(frame, name);
}

void Press(int key, int times = 1, int modifiers = wxMOD_NONE) {
  for (int i = 0; i < times; ++i) {
    PressKey(key, modifiers);
    PumpIdle();
  }
}

TEST(ListWindowKeyboard, ThirtyRowsWalkedWithArrowsSpaceEnterAndTabWhileRowsArrive) {
  testlook::TestLook look;
  ListFrame ui;
  std::vector<TestRow*> rows;
  for (int i = 0; i < 30; ++i) {
    auto added = ui.Add({i * 10});
    rows.push_back(added[0]);
  }
  ASSERT_TRUE(testsupport::gui::ShowAndActivate(*ui.frame));
  ui.before->SetFocus();
  ASSERT_TRUE(PumpUntil([&] { return ui.before->HasFocus(); }));

  // Tab enters the list at its first row.
  Press(WXK_TAB);
  ASSERT_TRUE(PumpUntil([&] { return ui.FocusedKey() == 0; })) << "focused " << ui.FocusedKey();

  // Down walks the rows and keeps the focused one in view.
  Press(WXK_DOWN, 14);
  ASSERT_TRUE(PumpUntil([&] { return ui.FocusedKey() == 140; })) << "focused " << ui.FocusedKey();
  EXPECT_TRUE(ui.Visible(*ui.Focused()));

  // Rows arrive while the list has the focus: sorted in, the focus stays.
  auto early = ui.Add({5, 145});
  EXPECT_EQ(ui.FocusedKey(), 140);
  EXPECT_EQ(ui.list->GetItemIndex(early[0]), 1);
  EXPECT_EQ(ui.list->GetItemIndex(early[1]), 16);
  Press(WXK_DOWN);
  ASSERT_TRUE(PumpUntil([&] { return ui.FocusedKey() == 145; })) << "the new row is next";

  // Space selects (and expands) the focused row and reports it.
  Press(WXK_SPACE);
  ASSERT_TRUE(PumpUntil([&] { return !ui.selections.empty(); }));
  EXPECT_EQ(ui.selections.back(), early[1]);
  EXPECT_TRUE(early[1]->IsSelected());
  EXPECT_TRUE(early[1]->IsExpanded());

  // Enter clicks the focused row's default button, once.
  Press(WXK_RETURN);
  ASSERT_TRUE(PumpUntil([&] { return early[1]->calls == 1; }));
  PumpIdle();
  EXPECT_EQ(early[1]->calls, 1);

  // More rows while focused, through a batch update that also removes one.
  auto late = ui.list->GetItems();
  ui.list->UpdateItems({new TestRow(ui.list, 146), new TestRow(ui.list, 500)}, {rows[20]});
  EXPECT_EQ(ui.FocusedKey(), 145);
  EXPECT_EQ(ui.list->GetItems().size(), 33u);
  const auto keys = ui.Keys();
  EXPECT_TRUE(std::is_sorted(keys.begin(), keys.end()));
  Press(WXK_DOWN);
  ASSERT_TRUE(PumpUntil([&] { return ui.FocusedKey() == 146; }));

  // The far end: the last row is brought into view and Down stops there.
  Press(WXK_DOWN, 40);
  ASSERT_TRUE(PumpUntil([&] { return ui.FocusedKey() == 500; }));
  EXPECT_TRUE(ui.Visible(*ui.Focused()));
  Press(WXK_DOWN);
  EXPECT_EQ(ui.FocusedKey(), 500) << "no wrap-around";

  // Up walks back and scrolls the rows into view from the other side.
  Press(WXK_UP, 25);
  ASSERT_TRUE(PumpUntil([&] { return ui.list->GetItemIndex(ui.Focused()) == 7; }));
  EXPECT_TRUE(ui.Visible(*ui.Focused()));
  Snapshot(*ui.frame, "list-30-rows-focused");

  // Tab leaves the list for the control after it.
  Press(WXK_TAB);
  ASSERT_TRUE(PumpUntil([&] { return ui.after->HasFocus(); }))
      << (wxWindow::FindFocus() ? wxWindow::FindFocus()->GetClassInfo()->GetClassName() : L"none") << " "
      << (wxWindow::FindFocus() ? wxWindow::FindFocus()->GetName() : "");
  EXPECT_EQ(ui.list->GetListItemDescendantHasFocus(), nullptr);
  EXPECT_EQ(early[1]->calls, 1);
}

TEST(ListWindowMouse, ClickSelectsExpandsAndCollapsesThePreviousRow) {
  testlook::TestLook look;
  ListFrame ui;
  auto rows = ui.Add({1, 2, 3});
  ASSERT_TRUE(testsupport::gui::ShowAndActivate(*ui.frame));
  ClickOn(*rows[0]);
  ASSERT_TRUE(PumpUntil([&] { return rows[0]->IsSelected(); }));
  EXPECT_TRUE(rows[0]->IsExpanded());
  ClickOn(*rows[2]);
  ASSERT_TRUE(PumpUntil([&] { return rows[2]->IsSelected(); }));
  EXPECT_FALSE(rows[0]->IsSelected());
  EXPECT_FALSE(rows[0]->IsExpanded());
  EXPECT_TRUE(rows[2]->IsExpanded());
  EXPECT_EQ(ui.selections, (std::vector<gui::ListItem*>{rows[0], rows[2]}));

  // Clicking the selected row again focuses it and expands it if collapsed.
  ui.list->ExpandItem(nullptr, false);
  EXPECT_FALSE(rows[2]->IsExpanded());
  ClickOn(*rows[2]);
  ASSERT_TRUE(PumpUntil([&] { return rows[2]->IsExpanded(); }));
  EXPECT_TRUE(rows[2]->IsSelected());
  EXPECT_EQ(ui.selections.size(), 2u) << "a click on the selected row selects nothing new";
}

TEST(ListWindowPlaceholder, ShownExactlyWhileEmptyWithAText) {
  testlook::TestLook look;
  look.colours[L"emptylistitem-foreground"] = wxColour(120, 0, 0);
  ListFrame ui;
  EXPECT_EQ(ui.list->GetEmptyItem(), nullptr) << "no text, no placeholder";
  ui.list->SetEmptyText("No calls");
  ASSERT_NE(ui.list->GetEmptyItem(), nullptr);
  EXPECT_EQ(ui.list->GetEmptyItem()->GetText()->GetForegroundColour(), wxColour(120, 0, 0));
  ASSERT_TRUE(testsupport::gui::ShowAndActivate(*ui.frame));
  Snapshot(*ui.frame, "list-placeholder");

  auto rows = ui.Add({1});
  EXPECT_EQ(ui.list->GetEmptyItem(), nullptr);
  EXPECT_EQ(ui.list->GetItems().size(), 1u) << "the placeholder is never a row";
  ui.list->SelectItem(rows[0]);
  ui.list->RemoveItem(rows[0]);
  ASSERT_NE(ui.list->GetEmptyItem(), nullptr);
  EXPECT_EQ(ui.list->GetSelectedItem(), nullptr);
  ui.list->SelectItem(ui.list->GetEmptyItem());
  EXPECT_EQ(ui.selections.size(), 1u) << "the placeholder cannot be selected";
  ui.list->SetEmptyText("");
  EXPECT_EQ(ui.list->GetEmptyItem(), nullptr);
}

TEST(ListWindowZebra, StripesSkipRowsWithoutHoverHighlight) {
  testlook::TestLook look;
  ListFrame ui;
  ui.list->SetZebraMode(true);
  auto* heading = new TestRow(ui.list, 15, false);
  heading->SetBackgroundColour(wxColour(0, 114, 188));
  auto rows = ui.Add({10, 20, 30});
  ui.list->AddItem(heading);
  EXPECT_EQ(rows[0]->GetBackgroundColour(), gui::GetPaletteWhite());
  EXPECT_EQ(heading->GetBackgroundColour(), wxColour(0, 114, 188));
  EXPECT_EQ(rows[1]->GetBackgroundColour(), gui::GetPaletteLightGrey());
  EXPECT_EQ(rows[2]->GetBackgroundColour(), gui::GetPaletteWhite());
  EXPECT_EQ(rows[1]->GetNormalBackgroundColour(), gui::GetPaletteLightGrey());
  ASSERT_TRUE(testsupport::gui::ShowAndActivate(*ui.frame));
  ui.list->SelectItem(rows[1]);
  PumpIdle();
  Snapshot(*ui.frame, "list-zebra-selected");
}

TEST(ListWindowUpdate, AKeptRowMovesToItsNewSortedPlaceOnScreenToo) {
  testlook::TestLook look;
  ListFrame ui;
  auto rows = ui.Add({10, 20, 30, 40});
  ASSERT_TRUE(testsupport::gui::ShowAndActivate(*ui.frame));
  rows[0]->key = 35;
  ui.list->UpdateItems({rows[0], new TestRow(ui.list, 5)}, {rows[0]}, {rows[1]});
  EXPECT_EQ(ui.Keys(), (std::vector<int>{5, 30, 35, 40}));
  PumpIdle();
  int lastY = -1;
  for (auto* row : ui.list->GetItems()) {
    EXPECT_GT(row->GetPosition().y, lastY) << "sizer order follows the rows' order";
    EXPECT_TRUE(row->IsShown());
    lastY = row->GetPosition().y;
  }
}

TEST(ListWindowRemove, RowsNotInTheListAreLeftAlone) {
  testlook::TestLook look;
  ListFrame ui;
  auto rows = ui.Add({1, 2});
  auto* stranger = new TestRow(ui.list, 3);
  int destroyed = 0;
  stranger->Bind(wxEVT_DESTROY, [&](wxWindowDestroyEvent& e) {
    if (e.GetWindow() == stranger) ++destroyed;
    e.Skip();
  });
  ui.list->RemoveItems({stranger, rows[0]});
  PumpIdle();
  EXPECT_EQ(destroyed, 0);
  EXPECT_EQ(ui.Keys(), std::vector<int>{2});
  stranger->Destroy();
}

// A window that takes the keyboard while `stop` says so, as a list of rows
// does while it has rows.
class Stop : public wxWindow {
 public:
  Stop(wxWindow* parent, bool stop) : wxWindow(parent, wxID_ANY, wxDefaultPosition, wxSize(80, 20)), stop(stop) {}
  bool AcceptsFocus() const override { return true; }
  bool AcceptsFocusFromKeyboard() const override { return stop; }
  bool stop;
};

// Tab from a button goes to the next window that takes the keyboard when
// the key is pressed, whatever could take it when the window's focus chain
// was made: GTK kept the chain of that moment, and the row of a call placed
// from the dial field was never reached (the call list had been empty).
TEST(TabRound, TabGoesToTheWindowsThatTakeTheKeyboardNowNotWhenTheChainWasMade) {
  struct Row {
    const char* what;
    std::function<wxWindow*(wxWindow*)> make;  // as the chain is made
    std::function<void(wxWindow&)> change;     // afterwards
    bool reached;                              // by Tab from the button before it
  };
  const Row rows[] = {
      {"a button shown later",
       [](wxWindow* parent) {
         auto* button = new wxButton(parent, wxID_ANY, "Shown later");
         button->Hide();
         return button;
       },
       [](wxWindow& w) { w.Show(); }, true},
      {"a button enabled later",
       [](wxWindow* parent) {
         auto* button = new wxButton(parent, wxID_ANY, "Enabled later");
         button->Disable();
         return button;
       },
       [](wxWindow& w) { w.Enable(); }, true},
      {"a list given its first row", [](wxWindow* parent) { return new Stop(parent, false); },
       [](wxWindow& w) { static_cast<Stop&>(w).stop = true; }, true},
      {"a list that lost its last row", [](wxWindow* parent) { return new Stop(parent, true); },
       [](wxWindow& w) { static_cast<Stop&>(w).stop = false; }, false},
  };
  testlook::TestLook look;
  gui::TabRound round;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    auto* frame = new wxFrame(nullptr, wxID_ANY, "Tab round", wxPoint(40, 40), wxSize(300, 200));
    auto* panel = new wxPanel(frame);
    auto* before = new wxButton(panel, wxID_ANY, "Before");
    wxWindow* changed = row.make(panel);
    auto* after = new wxButton(panel, wxID_ANY, "After");
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    for (wxWindow* w : {static_cast<wxWindow*>(before), changed, static_cast<wxWindow*>(after)}) {
      sizer->Add(w, 0, wxALL, 4);
    }
    panel->SetSizer(sizer);
    ASSERT_TRUE(testsupport::gui::ShowAndActivate(*frame));
    // The toolkit makes the chains in its idle time.
    PumpIdle();
    row.change(*changed);
    sizer->Layout();
    before->SetFocus();
    ASSERT_TRUE(PumpUntil([&] { return before->HasFocus(); }));
    PressKey(WXK_TAB);
    wxWindow* const wanted = row.reached ? changed : after;
    EXPECT_TRUE(PumpUntil([&] { return wxWindow::FindFocus() == wanted; }))
        << "on " << (wxWindow::FindFocus() ? wxWindow::FindFocus()->GetName() : wxString("nothing"));
    frame->Destroy();
    PumpIdle();
  }
}

// A row whose control sits in a panel of its own (a grandchild of the
// row), as the contact rows' buttons do.
class NestedRow : public gui::ListItem {
 public:
  NestedRow(gui::ListWindow* list, int key) : gui::ListItem(list, list, wxVERTICAL), key(key) {
    auto* line = new wxBoxSizer(wxHORIZONTAL);
    panel = new wxPanel(this, wxID_ANY, wxDefaultPosition, wxSize(120, 40));
    control = new wxButton(panel, wxID_ANY, "Call", wxPoint(30, 6), wxSize(60, 28));
    line->Add(panel, 0, wxLEFT | wxTOP | wxBOTTOM, 20);
    GetSizer()->Add(line, 0, wxEXPAND);
    Fit();
  }
  int key;
  wxPanel* panel;
  wxButton* control;

 protected:
  void DoSetSelected(bool) override {}
  void DoSetExpanded(bool) override {}
};

// Where the pointer rests, by name: the row's own area, the panel in it,
// the control in the panel (each of the two rows), or off the list.
enum class Spot { RowA, PanelA, ControlA, RowB, ControlB, Off };

struct HoverPath {
  const char* name;
  std::vector<Spot> spots;
  // After each spot: which rows are hovered ("A", "B", "AB" or "").
  std::vector<std::string> hovered;
};

class ListItemHover : public testing::TestWithParam<HoverPath> {};

// The hover highlight follows the pointer over the row and everything in
// it from the crossings alone: resting anywhere, no row looks at the pointer
// on a timer (before, a row under the pointer asked the X server where the
// pointer was every 200 ms for as long as it rested on one of its
// controls), and leaving from a control nested in the row clears it.
TEST_P(ListItemHover, FollowsThePointerWithoutLookingAtItOnATimer) {
  const HoverPath& path = GetParam();
  ASSERT_EQ(path.spots.size(), path.hovered.size());
  testlook::TestLook look;
  ListFrame ui;
  ui.list->SetSortFunction([](gui::ListItem* a, gui::ListItem* b) {
    return static_cast<NestedRow*>(a)->key < static_cast<NestedRow*>(b)->key;
  });
  auto* a = new NestedRow(ui.list, 1);
  auto* b = new NestedRow(ui.list, 2);
  ui.list->AddItems({a, b});
  ASSERT_TRUE(testsupport::gui::ShowAndActivate(*ui.frame));
  testsupport::gui::MovePointerTo(ui.after->GetScreenRect().GetBottomRight() + wxPoint(20, 20));
  ASSERT_TRUE(PumpUntil([&] { return !a->IsHovered() && !b->IsHovered(); }));
  const auto at = [&](Spot spot) {
    const auto middle = [](const wxRect& r) { return r.GetPosition() + wxPoint(r.GetWidth() / 2, r.GetHeight() / 2); };
    switch (spot) {
      case Spot::RowA: return a->GetScreenRect().GetPosition() + wxPoint(6, 6);
      case Spot::PanelA: return a->panel->GetScreenRect().GetPosition() + wxPoint(8, 8);
      case Spot::ControlA: return middle(a->control->GetScreenRect());
      case Spot::RowB: return b->GetScreenRect().GetPosition() + wxPoint(6, 6);
      case Spot::ControlB: return middle(b->control->GetScreenRect());
      case Spot::Off: break;
    }
    return ui.after->GetScreenRect().GetBottomRight() + wxPoint(20, 20);
  };
  for (std::size_t i = 0; i < path.spots.size(); ++i) {
    const std::string& want = path.hovered[i];
    const bool wantA = want.find('A') != std::string::npos;
    const bool wantB = want.find('B') != std::string::npos;
    testsupport::gui::MovePointerTo(at(path.spots[i]));
    EXPECT_TRUE(PumpUntil([&] { return a->IsHovered() == wantA && b->IsHovered() == wantB; }))
        << "step " << i << ": A " << a->IsHovered() << ", B " << b->IsHovered();
    PumpIdle();
    EXPECT_FALSE(a->IsPollingPointer()) << "step " << i;
    EXPECT_FALSE(b->IsPollingPointer()) << "step " << i;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Paths, ListItemHover,
    testing::Values(HoverPath{"onto_the_row_and_off", {Spot::RowA, Spot::Off}, {"A", ""}},
                    HoverPath{"row_panel_control_and_back",
                              {Spot::RowA, Spot::PanelA, Spot::ControlA, Spot::PanelA, Spot::RowA, Spot::Off},
                              {"A", "A", "A", "A", "A", ""}},
                    HoverPath{"straight_onto_the_nested_control_and_off", {Spot::ControlA, Spot::Off}, {"A", ""}},
                    HoverPath{"from_a_control_to_the_next_row_and_its_control",
                              {Spot::ControlA, Spot::RowB, Spot::ControlB, Spot::ControlA},
                              {"A", "B", "B", "A"}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
