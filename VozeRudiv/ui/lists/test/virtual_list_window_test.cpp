// A virtual list on a screen: 10 000 rows with windows only for those in
// view, driven from the keyboard and the mouse.
#include "ui/lists/virtual_list_window.h"

#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/frame.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/utils.h>

#include "gui/input.h"
#include "gui/pump.h"
#include "gui/screenshot.h"
#include "test_look.h"
#include "ui/controls/bitmap_button_ex.h"
#include "ui/controls/look_helpers.h"
#include "ui/lists/empty_list_item.h"
#include "ui/lists/list_item.h"

namespace virtual_list_test {

using testsupport::gui::ClickOn;
using testsupport::gui::PressKey;
using testsupport::gui::PumpIdle;
using testsupport::gui::PumpUntil;
using Key = gui::VirtualListWindow::Key;

constexpr int kContact = 0;
constexpr int kHeading = 1;
// Headings' keys lie above the contacts'.
constexpr Key kHeadingKeys = 1000000;

// A pooled row: a name and a call button (its default item); expanded it
// shows a second line. Headings are rows of their own kind, without hover.
class TestRow : public gui::ListItem {
 public:
  TestRow(gui::VirtualListWindow& list, int kind) : gui::ListItem(&list, &list, wxVERTICAL), list_(list), kind_(kind) {
    auto* line = new wxBoxSizer(wxHORIZONTAL);
    name_ = new wxStaticText(this, wxID_ANY, "", wxDefaultPosition, wxDefaultSize, 0, "name");
    line->Add(name_, 1, wxALIGN_CENTER_VERTICAL | wxALL, kind == kHeading ? 2 : 6);
    if (kind == kContact) {
      button_ = new wxBitmapButtonEx(this, wxID_ANY, gui::ControlLook().GetBitmap(L"call_n.png"));
      line->Add(button_, 0, wxALL, 3);
      SetLinkedWindow(button_);
      Bind(wxEVT_BUTTON, [this](wxCommandEvent& e) {
        if (button_ && e.GetId() == button_->GetId()) ++(*calls)[key];
      });
    }
    details_ = new wxStaticText(this, wxID_ANY, "+47 12 34 56 78", wxDefaultPosition, wxDefaultSize, 0, "details");
    details_->Hide();
    GetSizer()->Add(line, 0, wxEXPAND);
    GetSizer()->Add(details_, 0, wxLEFT | wxBOTTOM, 6);
    name_->Bind(wxEVT_LEFT_UP, [this](wxMouseEvent& e) { OnLeftUp(e); });
  }

  void Show(Key k) {
    key = k;
    name_->SetLabel(wxString::Format(kind_ == kHeading ? "Heading %llu" : "Contact %05llu",
                                     static_cast<unsigned long long>(kind_ == kHeading ? k - kHeadingKeys : k)));
  }
  wxWindow* GetDefaultItem() const override { return defaultItem_; }
  bool UsesHoverHighlight() const override { return kind_ == kContact; }
  wxString Label() const { return name_->GetLabel(); }
  bool SetBackgroundColour(const wxColour& colour) override {
    if (colour != GetBackgroundColour()) ++recoloured;
    return gui::ListItem::SetBackgroundColour(colour);
  }

  Key key = 0;
  // How often the row took another colour (each restyles every child).
  int recoloured = 0;
  std::map<Key, int>* calls = nullptr;

 protected:
  void DoSetSelected(bool) override {}
  void DoSetExpanded(bool expanded) override {
    details_->Show(expanded);
    list_.RowSizeChanged(*this);
  }

 private:
  gui::VirtualListWindow& list_;
  int kind_;
  wxStaticText* name_;
  wxBitmapButtonEx* button_ = nullptr;
  wxStaticText* details_;
};

struct ListFrame : gui::IVirtualListSource {
  wxFrame* frame = new wxFrame(nullptr, wxID_ANY, "Contacts", wxPoint(40, 40), wxSize(360, 420));
  wxPanel* panel = new wxPanel(frame);
  wxButton* before = new wxButton(panel, wxID_ANY, "Before");
  gui::VirtualListWindow* list = new gui::VirtualListWindow(panel, *this, wxID_ANY, wxDefaultPosition,
                                                            wxDefaultSize, 0, "contacts");
  wxButton* after = new wxButton(panel, wxID_ANY, "After");
  std::map<Key, int> calls;
  std::vector<Key> selections;
  int binds = 0;
  boost::signals2::scoped_connection selection;

  ListFrame() {
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(before, 0, wxALL, 4);
    sizer->Add(list, 1, wxEXPAND | wxALL, 4);
    sizer->Add(after, 0, wxALL, 4);
    panel->SetSizer(sizer);
    selection = list->ConnectSelectionChanged([this](Key k) { selections.push_back(k); });
  }

  gui::ListItem* CreateRow(gui::VirtualListWindow& l, int kind) override {
    auto* row = new TestRow(l, kind);
    row->calls = &calls;
    return row;
  }
  void BindRow(gui::ListItem& row, Key key) override {
    ++binds;
    static_cast<TestRow&>(row).Show(key);
  }

  // Contacts 0..n-1, a heading before every 100th.
  void Fill(std::size_t n, Key firstKey = 0) {
    std::vector<gui::VirtualListWindow::Row> rows;
    for (Key k = firstKey; k < firstKey + n; ++k) {
      if (k % 100 == 0) rows.push_back({kHeadingKeys + k, kHeading});
      rows.push_back({k, kContact});
    }
    list->SetRows(rows);
  }

  TestRow* Window(Key key) const { return static_cast<TestRow*>(list->GetRowWindow(key)); }

  // The labels of the rows the screen shows, top to bottom.
  std::vector<std::string> ShownLabels() const {
    std::vector<std::string> labels;
    int lastY = -1000000;
    for (gui::ListItem* row : list->GetVisibleRowWindows()) {
      EXPECT_TRUE(row->IsShown());
      EXPECT_GT(row->GetPosition().y, lastY) << "windows follow the display order";
      lastY = row->GetPosition().y;
      labels.push_back(static_cast<TestRow*>(row)->Label().ToStdString());
    }
    return labels;
  }

  // Whether the row's window lies wholly inside the list's visible part.
  bool OnScreen(Key key) const {
    TestRow* row = Window(key);
    if (!row || !row->IsShown()) return false;
    const wxRect r = row->GetRect();
    return r.GetTop() >= 0 && r.GetBottom() < list->GetClientSize().GetHeight();
  }
};

void Snapshot(wxFrame& frame, const char* name) {
  frame.Refresh();
  frame.Update();
  testsupport::gui::PumpFor(std::chrono::milliseconds(300));
  testsupport::gui::SaveScreenshot(frame, name);
}

void Press(int key, int times = 1) {
  for (int i = 0; i < times; ++i) {
    PressKey(key);
    PumpIdle();
  }
}

TEST(VirtualList, TenThousandRowsMakeWindowsOnlyForTheRowsInView) {
  testlook::TestLook look;
  ListFrame ui;
  ui.list->SetZebraMode(true);
  ui.Fill(10000);
  ASSERT_TRUE(testsupport::gui::ShowAndActivate(*ui.frame));
  ASSERT_EQ(ui.list->GetRowCount(), 10100u);
  const auto top = ui.ShownLabels();
  ASSERT_GE(top.size(), 5u);
  EXPECT_EQ(top[0], "Heading 0");
  EXPECT_EQ(top[1], "Contact 00000");
  EXPECT_EQ(top[2], "Contact 00001");
  // A screen of rows, a few more on each side, and one of each kind that
  // measured its kind.
  const std::size_t made = ui.list->GetWindowCount();
  EXPECT_LT(made, top.size() + 2 * gui::VirtualListWindow::kExtraRows + 4) << made << " windows";
  // Stripes follow the display position, the heading keeps its own colour.
  EXPECT_EQ(ui.Window(0)->GetBackgroundColour(), gui::GetPaletteLightGrey());
  EXPECT_EQ(ui.Window(1)->GetBackgroundColour(), gui::GetPaletteWhite());
  Snapshot(*ui.frame, "virtual-list-10000-top");

  // The far end: the last row in view, still only a screen of windows.
  ui.list->FocusRow(0);
  Press(WXK_END);
  ASSERT_TRUE(PumpUntil([&] { return ui.list->GetFocusedKey() == Key(9999); }));
  EXPECT_TRUE(ui.OnScreen(9999));
  EXPECT_EQ(ui.ShownLabels().back(), "Contact 09999");
  EXPECT_LE(ui.list->GetWindowCount(), made + 2) << "the windows were used again";
  EXPECT_TRUE(ui.Window(9999)->HasFocus() || ui.Window(9999)->ChildHasFocus());
  Snapshot(*ui.frame, "virtual-list-10000-end");

  // A page up, then back to the top.
  const std::int64_t end = ui.list->GetScrollOffset();
  Press(WXK_PAGEUP);
  ASSERT_TRUE(PumpUntil([&] { return ui.list->GetScrollOffset() < end; }));
  EXPECT_GT(ui.list->GetScrollOffset(), end - ui.list->GetClientSize().GetHeight() - 60);
  Press(WXK_HOME);
  ASSERT_TRUE(PumpUntil([&] { return ui.list->GetScrollOffset() == 0; }));
  EXPECT_EQ(ui.ShownLabels()[0], "Heading 0");
}

// Scrolled by steps of an odd number of rows, a page at a time: the stripes
// still follow the display position, and the pooled windows come back in
// the shade of their new rows instead of being recoloured at every step.
TEST(VirtualList, ScrollingKeepsTheStripesWithoutRecolouringThePooledWindows) {
  testlook::TestLook look;
  ListFrame ui;
  ui.list->SetZebraMode(true);
  ui.Fill(3000);
  ASSERT_TRUE(testsupport::gui::ShowAndActivate(*ui.frame));
  // Off the rows: the row under the pointer takes the hover look at each
  // step, which is no shade of a stripe.
  testsupport::gui::MovePointerTo(ui.before->GetScreenRect().GetPosition() + wxPoint(5, 5));
  const auto recoloured = [&] {
    int n = 0;
    for (gui::ListItem* row : ui.list->GetVisibleRowWindows()) n += static_cast<TestRow*>(row)->recoloured;
    return n;
  };
  const std::int64_t step = ui.list->GetClientSize().GetHeight() / 3 * 3 + gui::VirtualListWindow::kLineStep;
  const int first = recoloured();
  for (int i = 0; i < 30; ++i) {
    ui.list->ScrollToOffset(ui.list->GetScrollOffset() + step);
    PumpIdle();
    const auto shown = ui.list->GetVisibleRowWindows();
    for (std::size_t j = 1; j < shown.size(); ++j) {
      const auto* above = static_cast<TestRow*>(shown[j - 1]);
      const auto* below = static_cast<TestRow*>(shown[j]);
      if (above->key >= kHeadingKeys || below->key >= kHeadingKeys) continue;
      EXPECT_NE(above->GetBackgroundColour(), below->GetBackgroundColour())
          << above->Label() << " and " << below->Label() << " in the same stripe";
    }
  }
  // A window new to a shade now and then (the pool's split is not even,
  // headings are a kind of their own): less than one a step, where every
  // window of every step changed shade.
  EXPECT_LT(recoloured() - first, 30);
}

// The pointer rests on a row while the list scrolls under it: the window
// moved away shows its new row's shade at once and the one moved under the
// pointer the hover look, before the pointer's crossing events, which come
// later (a look at the rows in between found two of one stripe).
TEST(VirtualList, TheHoverLookFollowsThePointerAsTheRowsScrollUnderIt) {
  testlook::TestLook look;
  ListFrame ui;
  ui.list->SetZebraMode(true);
  ui.Fill(3000);
  ASSERT_TRUE(testsupport::gui::ShowAndActivate(*ui.frame));
  TestRow* under = ui.Window(5);
  ASSERT_NE(under, nullptr);
  testsupport::gui::MovePointerTo(under->GetScreenRect().GetPosition() + wxPoint(20, under->GetSize().GetHeight() / 2));
  ASSERT_TRUE(PumpUntil([&] { return under->IsHovered(); }));
  const wxPoint pointer = ui.list->ScreenToClient(wxGetMousePosition());
  // A row's height: every window moves one place up, another under the
  // pointer; no event is handled between the steps and the looks.
  const int step = under->GetSize().GetHeight();
  for (int i = 0; i < 5; ++i) {
    ui.list->ScrollToOffset(ui.list->GetScrollOffset() + step);
    for (gui::ListItem* row : ui.list->GetVisibleRowWindows()) {
      if (!row->UsesHoverHighlight()) continue;
      EXPECT_EQ(row->IsHovered(), row->GetRect().Contains(pointer)) << static_cast<TestRow*>(row)->Label();
    }
  }
}

TEST(VirtualList, SelectionAndExpansionFollowTheRowAcrossScrollingAndNewOrders) {
  testlook::TestLook look;
  ListFrame ui;
  ui.Fill(300);
  ASSERT_TRUE(testsupport::gui::ShowAndActivate(*ui.frame));
  TestRow* third = ui.Window(2);
  ASSERT_NE(third, nullptr);
  const int collapsed = third->GetSize().GetHeight();
  const int belowBefore = ui.Window(3)->GetPosition().y;
  ClickOn(*third);
  ASSERT_TRUE(PumpUntil([&] { return ui.list->GetSelectedKey() == Key(2); }));
  EXPECT_TRUE(third->IsSelected());
  EXPECT_TRUE(third->IsExpanded());
  EXPECT_GT(third->GetSize().GetHeight(), collapsed) << "the expanded row was measured again";
  EXPECT_EQ(ui.Window(3)->GetPosition().y, belowBefore + third->GetSize().GetHeight() - collapsed)
      << "the rows below moved down";
  EXPECT_EQ(ui.selections, std::vector<Key>{2});
  Snapshot(*ui.frame, "virtual-list-expanded");

  // Scrolled far away its window shows another row; back, the row is
  // selected and expanded again in whichever window shows it.
  ui.list->ScrollToOffset(5000);
  PumpIdle();
  EXPECT_FALSE(ui.OnScreen(2)) << "only the focus keeps its window, out of sight";
  for (gui::ListItem* row : ui.list->GetVisibleRowWindows()) {
    EXPECT_FALSE(row->IsSelected()) << static_cast<TestRow*>(row)->Label();
    EXPECT_FALSE(row->IsExpanded()) << static_cast<TestRow*>(row)->Label();
  }
  ui.list->ScrollToOffset(0);
  PumpIdle();
  ASSERT_NE(ui.Window(2), nullptr);
  EXPECT_TRUE(ui.Window(2)->IsSelected());
  EXPECT_TRUE(ui.Window(2)->IsExpanded());

  // Another row selected from far away: the first collapses although it has
  // no window then, and is of its collapsed height when seen again.
  ui.list->ScrollToOffset(3000);
  PumpIdle();
  const Key far = ui.Window(120) ? 120 : static_cast<TestRow*>(ui.list->GetVisibleRowWindows()[3])->key;
  ui.list->SelectRow(far);
  ui.list->ScrollToOffset(0);
  PumpIdle();
  EXPECT_FALSE(ui.Window(2)->IsExpanded());
  EXPECT_EQ(ui.Window(2)->GetSize().GetHeight(), collapsed);
  EXPECT_EQ(ui.Window(3)->GetPosition().y, belowBefore);

  // New rows on top while the user looks further down: what the user looks
  // at stays where it is; at the top, the new rows are seen.
  ui.list->ScrollToOffset(2000);
  PumpIdle();
  TestRow* looked = static_cast<TestRow*>(ui.list->GetVisibleRowWindows()[1]);
  const Key lookedKey = looked->key;
  const int lookedY = looked->GetPosition().y;
  std::vector<gui::VirtualListWindow::Row> rows = {{5000, kContact}, {5001, kContact}};
  for (std::size_t i = 0; i < ui.list->GetRowCount(); ++i) rows.push_back(ui.list->GetRows().At(i));
  ui.list->SetRows(rows);
  PumpIdle();
  ASSERT_NE(ui.Window(lookedKey), nullptr);
  EXPECT_EQ(ui.Window(lookedKey)->GetPosition().y, lookedY);
  EXPECT_EQ(ui.list->GetSelectedKey(), far) << "the selection stays with its row";
  ui.list->ScrollToOffset(0);
  PumpIdle();
  EXPECT_EQ(ui.ShownLabels()[0], "Contact 05000");
}

TEST(VirtualList, TheKeyboardCursorKeepsItsRowWhileScrolledAwayAndEnterClicksItsButton) {
  testlook::TestLook look;
  ListFrame ui;
  ui.Fill(500);
  ASSERT_TRUE(testsupport::gui::ShowAndActivate(*ui.frame));
  ui.list->FocusRow(0);
  ASSERT_TRUE(PumpUntil([&] { return ui.Window(0)->HasFocus(); }));
  Press(WXK_DOWN, 3);
  ASSERT_TRUE(PumpUntil([&] { return ui.list->GetFocusedKey() == Key(3); }));
  Press(WXK_RETURN);
  ASSERT_TRUE(PumpUntil([&] { return ui.calls[3] == 1; }));

  // The scroll bar takes the view away: the focused row keeps its window
  // (out of sight) and the focus, and Down goes on from it.
  ui.list->ScrollToOffset(4000);
  PumpIdle();
  ASSERT_NE(ui.Window(3), nullptr) << "the focused row's window is kept";
  EXPECT_FALSE(ui.OnScreen(3));
  EXPECT_TRUE(ui.Window(3)->HasFocus());
  Press(WXK_DOWN);
  ASSERT_TRUE(PumpUntil([&] { return ui.list->GetFocusedKey() == Key(4); }));
  EXPECT_TRUE(ui.OnScreen(4)) << "the cursor's row is brought back into view";
  Press(WXK_SPACE);
  ASSERT_TRUE(PumpUntil([&] { return ui.list->GetSelectedKey() == Key(4); }));

  // Tab leaves the list for the control after it.
  Press(WXK_TAB);
  ASSERT_TRUE(PumpUntil([&] { return ui.after->HasFocus(); }));
  // With the focus gone, the kept window goes back to the pool when its row
  // leaves the view.
  ui.list->ScrollToOffset(8000);
  PumpIdle();
  EXPECT_EQ(ui.Window(4), nullptr);
}

TEST(VirtualList, ThePlaceholderShowsWhileEmptyAndRowsOfAGoneKeyAreUnbound) {
  testlook::TestLook look;
  ListFrame ui;
  ui.list->SetEmptyText("You have no voice messages");
  ASSERT_TRUE(testsupport::gui::ShowAndActivate(*ui.frame));
  ASSERT_NE(ui.list->GetEmptyItem(), nullptr);
  EXPECT_TRUE(ui.list->GetEmptyItem()->IsShown());
  EXPECT_EQ(ui.list->GetEmptyItem()->GetText()->GetLabel(), "You have no voice messages");
  Snapshot(*ui.frame, "virtual-list-placeholder");
  ui.Fill(3, 1);
  EXPECT_EQ(ui.list->GetEmptyItem(), nullptr);
  ASSERT_NE(ui.Window(2), nullptr);
  ui.list->SetRows({{1, kContact}, {3, kContact}});
  PumpIdle();
  EXPECT_EQ(ui.Window(2), nullptr);
  EXPECT_EQ(ui.ShownLabels(), (std::vector<std::string>{"Contact 00001", "Contact 00003"}));
  // Content changed: the owner refreshes the row, the list binds it again.
  const int binds = ui.binds;
  ui.list->RefreshRow(3);
  ui.list->RefreshRow(77);
  EXPECT_EQ(ui.binds, binds + 1);
}

}  // namespace virtual_list_test
