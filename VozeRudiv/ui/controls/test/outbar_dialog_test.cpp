// The outbar dialog shows exactly one page at a time, the one whose side-bar
// item is selected, under that page's headline.
#include "ui/controls/outbar_dialog.h"

#include <gtest/gtest.h>
#include <wx/button.h>

#include "gui/input.h"
#include "gui/pump.h"
#include "gui/screenshot.h"
#include "test_look.h"
#include "ui/controls/accessibility.h"
#include "ui/controls/outbar.h"
#include "ui/controls/outbar_item.h"
#include "ui/controls/outbar_panel.h"

namespace {

using testsupport::gui::ClickOn;
using testsupport::gui::PumpIdle;
using testsupport::gui::PumpUntil;

// The counters belong to the single page, so a test can tell which page a command reached as well
// as that it arrived.
struct HookPage : wxOutbarPanel {
  explicit HookPage(wxWindow* parent) : wxOutbarPanel(parent, wxID_ANY) {}
  void OnApply() override { ++applied; }
  void OnHelp() override { ++helped; }
  int applied = 0;
  int helped = 0;
};

class OutbarDialog : public ::testing::Test {
 protected:
  void SetUp() override {
    // Set before the dialog is created, with a value unlikely to be a default, so that finding it
    // on an item shows it came from the look.
    look_.colours[L"outbar-selected"] = wxColour(10, 200, 30);
    dialog_ = new wxOutbarDialog(nullptr, wxID_ANY, "Pages", wxDEFAULT_DIALOG_STYLE,
                                 wxOutbarDialog::kApplyButton | wxOutbarDialog::kHelpButton);
    const char* labels[] = {"Account", "Audio", "General", "Advanced"};
    for (int i = 0; i < 4; ++i) {
      pages_[i] = new HookPage(dialog_);
      // Page 2, "General", gets an empty headline to exercise the fallback to the label; the
      // others get, for example, "Account Settings". A fatal failure in SetUp keeps the test body
      // from running, so the tests can count on four pages.
      ASSERT_TRUE(dialog_->AddPage(look_.GetBitmap(L"icon.png"), labels[i], pages_[i],
                                   i == 2 ? wxString() : wxString(labels[i]) + " Settings"));
    }
  }
  void TearDown() override { dialog_->Destroy(); }

  // Item ids run on from kFirstItemId in page order, so Item(2) belongs to page 2. The result is
  // null when there is no such item and callers use it directly, so ask only for pages already
  // added.
  wxOutBarItem* Item(int index) {
    return dynamic_cast<wxOutBarItem*>(dialog_->GetOutBar()->FindWindow(wxOutbarDialog::kFirstItemId + index));
  }
  // IsShown() reports the page's own flag, not whether it is visible on screen, so this also works
  // in tests that never show the dialog.
  int ShownPages() {
    int shown = 0;
    for (auto* page : pages_) shown += page->IsShown();
    return shown;
  }

  testlook::TestLook look_;
  wxOutbarDialog* dialog_ = nullptr;
  HookPage* pages_[4] = {};
};

TEST_F(OutbarDialog, selectingByLabelShowsThatPageAloneUnderItsHeadline) {
  EXPECT_EQ(3, dialog_->GetCurrentPage()) << "the page added last is the current one";
  dialog_->SelectPageByLabel("Account");
  EXPECT_EQ(0, dialog_->GetCurrentPage());
  EXPECT_TRUE(pages_[0]->IsShown());
  EXPECT_EQ(1, ShownPages());
  EXPECT_EQ("Account Settings", dialog_->GetHeadline());
  EXPECT_TRUE(Item(0)->IsSelected());
  EXPECT_EQ(wxColour(10, 200, 30), Item(0)->GetBackgroundColour());
  for (int i = 1; i < 4; ++i) EXPECT_FALSE(Item(i)->IsSelected()) << i;

  // A label that no page has must leave the selection alone, so page 0 stays current.
  dialog_->SelectPageByLabel("Nothing");
  EXPECT_EQ(0, dialog_->GetCurrentPage());

  dialog_->SelectPage(2);
  EXPECT_EQ("General", dialog_->GetHeadline()) << "no headline given: the label";
  EXPECT_TRUE(Item(2)->IsSelected()) << "the side bar follows";
  EXPECT_FALSE(Item(0)->IsSelected());
}

TEST_F(OutbarDialog, clicksOnTheSideBarChangePagesAndTheSelectedItemIgnoresThem) {
  dialog_->SelectPageByLabel("Account");
  dialog_->Show();
  // The click goes to a place on the screen, so the item has to be visible and laid out there
  // first.
  PumpUntil([&] { return Item(1)->IsShownOnScreen(); });
  PumpIdle();
  ClickOn(*Item(1));
  ASSERT_TRUE(PumpUntil([&] { return dialog_->GetCurrentPage() == 1; }));
  EXPECT_TRUE(Item(1)->IsSelected());
  EXPECT_FALSE(Item(0)->IsSelected());
  EXPECT_EQ("Audio Settings", dialog_->GetHeadline());
  EXPECT_EQ(1, ShownPages());
  testsupport::gui::SaveScreenshot(*dialog_, "outbar-dialog-audio-selected");

  int choices = 0;
  // Bound only after the first click, so the count covers the second one alone. Skip() passes the
  // event on, so that watching it doesn't keep other handlers from seeing it.
  dialog_->Bind(wxEVT_CHOICE, [&](wxCommandEvent& event) {
    ++choices;
    event.Skip();
  });
  ClickOn(*Item(1));
  // There is no condition to wait for when nothing should happen; the queue is drained instead, so
  // that an unwanted choice would have been counted by now.
  PumpIdle();
  EXPECT_EQ(0, choices) << "a press on the selected item sends nothing";
  EXPECT_EQ(1, dialog_->GetCurrentPage());
}

// The side bar is one keyboard stop that Up and Down move through, as a
// tab strip: every page is reached without the pointer, and a screen
// reader hears the pages as page tabs it can click.
TEST_F(OutbarDialog, theKeyboardReachesEveryPageFromTheSideBar) {
  // The key steps below are counted from page 0, whereas the fixture leaves page 3 current.
  dialog_->SelectPageByLabel("Account");
  ASSERT_TRUE(testsupport::gui::ShowAndActivate(*dialog_));
  wxOutBar* bar = dialog_->GetOutBar();
  EXPECT_TRUE(bar->AcceptsFocusFromKeyboard());
  for (int i = 0; i < 4; ++i) EXPECT_FALSE(Item(i)->AcceptsFocusFromKeyboard()) << "one stop, not one per page";
  bar->SetFocus();
  ASSERT_TRUE(PumpUntil([&] { return wxWindow::FindFocus() == bar; }));
  struct Step {
    int key;
    int page;
  };
  // Each step starts from the page the one before it left. From page 0, Down gives 1, 2, 3 and
  // then stays at 3; Up gives 2, Home 0, Up stays at 0, and End jumps to 3. The ends therefore
  // hold and don't wrap around.
  for (const Step& step : {Step{WXK_DOWN, 1}, Step{WXK_DOWN, 2}, Step{WXK_DOWN, 3}, Step{WXK_DOWN, 3},
                           Step{WXK_UP, 2}, Step{WXK_HOME, 0}, Step{WXK_UP, 0}, Step{WXK_END, 3}}) {
    testsupport::gui::PressKey(step.key);
    // Fatal on purpose: once one key lands on the wrong page, the pages expected of the later keys
    // mean nothing.
    ASSERT_TRUE(PumpUntil([&] { return dialog_->GetCurrentPage() == step.page; }))
        << "key " << step.key << " shows page " << dialog_->GetCurrentPage() << ", not " << step.page;
    EXPECT_TRUE(Item(step.page)->IsSelected());
    EXPECT_EQ(1, ShownPages());
    EXPECT_EQ(wxWindow::FindFocus(), bar) << "the keyboard stays on the bar";
  }
  testsupport::gui::SaveScreenshot(*dialog_, "outbar-dialog-keyboard-advanced");
  // The bar is named after the dialog's title and an item after its label. End left page 3
  // current, so item 3 has the Selected state and item 1 doesn't.
  EXPECT_EQ("Pages", gui::GetAccessibleName(*bar));
  EXPECT_EQ("Audio", gui::GetAccessibleName(*Item(1)));
  EXPECT_TRUE(gui::HasAccessibleState(*Item(3), gui::AccessibleState::Selected));
  EXPECT_FALSE(gui::HasAccessibleState(*Item(1), gui::AccessibleState::Selected));
  const auto actions = gui::GetAccessibleActions(*Item(1));
  // The size is asserted first because front() on an empty vector is undefined.
  ASSERT_EQ(actions.size(), 1u);
  EXPECT_EQ(actions.front(), "click");
}

TEST_F(OutbarDialog, applyAndHelpGoToThePageShownAndASeventeenthPageIsRefused) {
  // Page 1 is neither the first page nor the one added last, so a command sent to a fixed page
  // would show up in the wrong counter. ProcessEvent() runs the handlers before it returns, so no
  // pumping is needed.
  dialog_->SelectPage(1);
  wxCommandEvent apply(wxEVT_BUTTON, wxID_APPLY);
  dialog_->GetEventHandler()->ProcessEvent(apply);
  wxCommandEvent help(wxEVT_BUTTON, wxID_HELP);
  dialog_->GetEventHandler()->ProcessEvent(help);
  EXPECT_EQ(1, pages_[1]->applied);
  EXPECT_EQ(1, pages_[1]->helped);
  EXPECT_EQ(0, pages_[0]->applied + pages_[2]->applied + pages_[3]->applied);

  // The fixture has added 4 pages already, so starting at 4 fills the dialog to exactly kMaxPages.
  for (int i = 4; i < wxOutbarDialog::kMaxPages; ++i)
    ASSERT_TRUE(dialog_->AddPage(wxBitmap(), "More", new wxOutbarPanel(dialog_, wxID_ANY)));
  // The refused page is a child of the dialog, which deletes its children when it is destroyed, so
  // the test doesn't delete it.
  auto* extra = new wxOutbarPanel(dialog_, wxID_ANY);
  EXPECT_FALSE(dialog_->AddPage(wxBitmap(), "Too many", extra));
  // Dialog and bar are both counted, since a refusal that left an item behind would put item ids
  // and page indexes out of step.
  EXPECT_EQ(wxOutbarDialog::kMaxPages, dialog_->GetPageCount());
  EXPECT_EQ(wxOutbarDialog::kMaxPages, dialog_->GetOutBar()->GetItemCount());
  // Every item can be scrolled to.
  int itemsHeight = 0;
  // The virtual height is what the bar can scroll over. If it were less than the sum of the items'
  // best heights, the last items would be out of reach.
  for (int i = 0; i < wxOutbarDialog::kMaxPages; ++i) itemsHeight += Item(i)->GetBestSize().GetHeight();
  EXPECT_GE(dialog_->GetOutBar()->GetVirtualSize().GetHeight(), itemsHeight);
  dialog_->Fit();
  const wxSize page = dialog_->GetPage(dialog_->GetCurrentPage())->GetSize();
  EXPECT_GE(page.GetWidth(), wxOutbarDialog::kMinPageWidth);
  EXPECT_GE(page.GetHeight(), wxOutbarDialog::kMinPageHeight);
}

}  // namespace
