// The paired text on a screen: its size, focus, selection and edit menu.
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/clipbrd.h>
#include <wx/dcclient.h>
#include <wx/frame.h>
#include <wx/menu.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/timer.h>
#include <wx/uiaction.h>

#include "gui/input.h"
#include "gui/pump.h"
#include "gui/screenshot.h"
#include "test_look.h"
#include "ui/controls/clickable_paired_text_ctrl.h"
#include "ui/controls/paired_text_ctrl.h"

namespace {

using testsupport::gui::PressKey;
using testsupport::gui::PumpIdle;
using testsupport::gui::PumpUntil;

// The order of the members matters. They are initialised as declared, so the look is installed
// before any control exists, and the panel has its frame. The creation order Before, text, After
// is also the tab order that the Tab test relies on.
struct PairedStage {
  testlook::TestLook look;
  wxFrame* frame = new wxFrame(nullptr, wxID_ANY, "paired text", wxPoint(40, 40), wxSize(360, 160));
  wxPanel* panel = new wxPanel(frame);
  wxButton* before = new wxButton(panel, wxID_ANY, "Before", wxPoint(10, 10));
  wxPairedTextCtrl* text = new wxPairedTextCtrl(panel, wxID_ANY, "Alice Example", wxPoint(10, 60));
  wxButton* after = new wxButton(panel, wxID_ANY, "After", wxPoint(10, 100));

  ~PairedStage() {
    frame->Destroy();
    // Runs the queued deletion of the frame now. The look member is destroyed after this body, so
    // the controls go while it is still installed.
    PumpIdle();
  }
  // Measures with the control's own font, so the expected sizes hold whatever font the desktop
  // uses.
  wxSize TextExtent(const wxString& s) const {
    wxClientDC dc(text);
    dc.SetFont(text->GetFont());
    wxCoord w = 0, h = 0;
    dc.GetMultiLineTextExtent(s, &w, &h);
    return wxSize(w, h);
  }
  // The item found is used without a check, so id must be one of the menu's entries.
  bool Enabled(int id) { return text->GetContextMenu().FindItem(id)->IsEnabled(); }
};

// wxClipboardLocker offers only operator!, hence the double negation. A clipboard that can't be
// opened and one without text both give an empty string, so a caller that polls simply tries
// again.
wxString ClipboardText() {
  wxClipboardLocker locker;
  wxTextDataObject data;
  return !!locker && wxTheClipboard->GetData(data) ? data.GetText() : wxString();
}

TEST(PairedText, IsAsLargeAsItsTextAndGrowsWithIt) {
  PairedStage stage;
  // The control adds a fixed 10 pixels to the width and 2 to the height: a text measuring 90 by 17
  // would make it 100 by 19.
  EXPECT_EQ(stage.text->GetSize(), stage.TextExtent("Alice Example") + wxSize(10, 2));
  stage.text->SetLabel("Alice Example, Accounting department");
  EXPECT_EQ(stage.text->GetSize(), stage.TextExtent("Alice Example, Accounting department") + wxSize(10, 2));
  EXPECT_EQ(stage.text->GetPosition(), wxPoint(10, 60)) << "resized in place";
  EXPECT_EQ(stage.text->GetBestSize(), stage.text->GetSize());
}

TEST(PairedText, TabGoesPastIt) {
  PairedStage stage;
  ASSERT_TRUE(testsupport::gui::ShowAndActivate(*stage.frame));
  stage.before->SetFocus();
  ASSERT_TRUE(PumpUntil([&] { return wxWindow::FindFocus() == stage.before; }));
  PressKey(WXK_TAB);
  EXPECT_TRUE(PumpUntil([&] { return wxWindow::FindFocus() == stage.after; }));
  testsupport::gui::ClickOn(*stage.text);
  // A click must not give it the focus either; it is no keyboard stop and takes no focus from the
  // pointer.
  EXPECT_NE(wxWindow::FindFocus(), stage.text);
}

TEST(PairedText, DraggingSelectsAndTheMenuCopies) {
  PairedStage stage;
  ASSERT_TRUE(testsupport::gui::ShowAndActivate(*stage.frame));
  wxMenu& menu = stage.text->GetContextMenu();
  EXPECT_EQ(&stage.text->GetContextMenu(), &menu) << "built once";
  EXPECT_EQ(menu.GetMenuItemCount(), 9u);
  // Copy is in this list because nothing is selected yet; it is checked again after the drag.
  for (int id : {wxID_UNDO, wxID_REDO, wxID_CUT, wxID_PASTE, wxID_CLEAR, wxID_COPY}) {
    EXPECT_FALSE(stage.Enabled(id)) << id;
  }
  EXPECT_TRUE(stage.Enabled(wxID_SELECTALL));

  // From the left edge to the end of "Alice".
  const wxPoint origin = stage.text->GetScreenPosition();
  const int middle = stage.text->GetSize().y / 2;
  wxUIActionSimulator simulator;
  // One pixel inside the left edge, so the press hits the control and falls before the first
  // letter.
  testsupport::gui::MovePointerTo(origin + wxPoint(1, middle));
  simulator.MouseDown();
  // Lets the control handle the press where it happened, before the pointer moves on.
  PumpIdle();
  // The distance is the bare width of "Alice", counted from the control's edge without its 10
  // extra pixels. The control has to settle on the letter boundary at the end of the word.
  testsupport::gui::MovePointerTo(origin + wxPoint(stage.TextExtent("Alice").x, middle));
  simulator.MouseUp();
  ASSERT_TRUE(PumpUntil([&] { return stage.text->GetSelectedText() == "Alice"; }))
      << stage.text->GetSelectedText();
  EXPECT_TRUE(stage.Enabled(wxID_COPY));
  testsupport::gui::SaveScreenshot(*stage.frame, "paired-text-selected");

  // The command is sent straight to the control without opening the menu, and is handled before
  // ProcessEvent() returns, so the clipboard can be read at once.
  wxCommandEvent copy(wxEVT_MENU, wxID_COPY);
  stage.text->GetEventHandler()->ProcessEvent(copy);
  EXPECT_EQ(ClipboardText(), "Alice");
}

// The edit menu as a user opens it: a right click at the pointer, the same
// menu the second time, Copy on only with a selection, and Copy chosen with
// the keyboard copies the selection.
TEST(PairedText, ARightClickOpensTheEditMenuAndItsCopyCopies) {
  PairedStage stage;
  ASSERT_TRUE(testsupport::gui::ShowAndActivate(*stage.frame));
  // The states are copied while the menu opens. Both openings share one menu object, so reading
  // its items afterwards would show only their latest state.
  struct Opening {
    wxMenu* menu;
    bool copy, selectAll, undo, paste;
  };
  std::vector<Opening> openings;
  // This look is a timer; the look that supplies the pictures is stage.look.
  wxTimer look;
  // The menu runs its own loop: it is looked at, then closed or used, from
  // there, once it has had time to draw itself.
  look.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
    const wxPoint at = wxGetMousePosition();
    testsupport::gui::SaveScreenArea(at.x - 20, at.y - 20, 240, 260,
                                     "paired-text-edit-menu-" + std::to_string(openings.size()));
    // The number of openings so far tells the two visits apart: at 1 the menu is closed with
    // Escape, at 2 Copy is chosen.
    if (openings.size() == 1) {
      testsupport::gui::PressKey(WXK_ESCAPE);
    } else {
      // The first entry that can act is Copy.
      testsupport::gui::PressKey(WXK_DOWN);
      testsupport::gui::PressKey(WXK_RETURN);
    }
  });
  stage.text->Bind(wxEVT_MENU_OPEN, [&](wxMenuEvent& event) {
    wxMenu* menu = event.GetMenu();
    openings.push_back({menu, menu->FindItem(wxID_COPY)->IsEnabled(), menu->FindItem(wxID_SELECTALL)->IsEnabled(),
                        menu->FindItem(wxID_UNDO)->IsEnabled(), menu->FindItem(wxID_PASTE)->IsEnabled()});
    // One shot, 300 milliseconds after opening. It has to be started from here, because the menu's
    // own loop is what runs until the timer closes it.
    look.StartOnce(300);
  });
  const wxPoint inside = stage.text->GetScreenPosition() + wxPoint(4, stage.text->GetSize().y / 2);
  testsupport::gui::MovePointerTo(inside);
  wxUIActionSimulator simulator;
  simulator.MouseClick(wxMOUSE_BTN_RIGHT);
  // The count alone would be true while the menu is still up. The one-shot timer stops running
  // when it fires, so both together mean that this opening has been dealt with.
  ASSERT_TRUE(PumpUntil([&] { return openings.size() == 1 && !look.IsRunning(); })) << "the menu opened";
  PumpIdle();
  EXPECT_FALSE(openings[0].copy) << "nothing selected";
  EXPECT_TRUE(openings[0].selectAll);
  EXPECT_FALSE(openings[0].undo);
  EXPECT_FALSE(openings[0].paste);

  // Select "Alice" by dragging, then open the menu again and choose Copy.
  const wxPoint origin = stage.text->GetScreenPosition();
  const int middle = stage.text->GetSize().y / 2;
  testsupport::gui::MovePointerTo(origin + wxPoint(1, middle));
  simulator.MouseDown();
  PumpIdle();
  testsupport::gui::MovePointerTo(origin + wxPoint(stage.TextExtent("Alice").x, middle));
  simulator.MouseUp();
  ASSERT_TRUE(PumpUntil([&] { return stage.text->GetSelectedText() == "Alice"; }));
  {
    // Emptying the clipboard keeps an "Alice" copied by an earlier test from passing the check
    // below. The braces close the clipboard again before the control needs to open it.
    wxClipboardLocker locker;
    wxTheClipboard->Clear();
  }
  // The same spot as the first time, which now lies within the selected word, so the right click
  // itself must not drop the selection.
  testsupport::gui::MovePointerTo(inside);
  simulator.MouseClick(wxMOUSE_BTN_RIGHT);
  ASSERT_TRUE(PumpUntil([&] { return openings.size() == 2 && !look.IsRunning(); })) << "the menu opened again";
  EXPECT_EQ(openings[0].menu, openings[1].menu) << "the first right click's menu, kept";
  EXPECT_TRUE(openings[1].copy) << "with a selection";
  EXPECT_TRUE(PumpUntil([&] { return ClipboardText() == "Alice"; })) << ClipboardText();
  EXPECT_EQ(stage.text->GetSelectedText(), "Alice") << "the selection stays";
}

TEST(PairedText, OnlyTheFirstLineIsShownAndSelected) {
  PairedStage stage;
  stage.text->SetLabel("first line\nsecond line");
  wxCommandEvent selectAll(wxEVT_MENU, wxID_SELECTALL);
  stage.text->GetEventHandler()->ProcessEvent(selectAll);
  // Select All takes in only what is shown: of the two lines in the label, the text up to the line
  // break.
  EXPECT_EQ(stage.text->GetSelectedText(), "first line");
  stage.text->highlightSignal();
  // HasOwnColours() is false while the pill is lit and true again after normalSignal. The
  // screenshot is taken between the two signals so that it shows the pill.
  EXPECT_FALSE(stage.text->HasOwnColours());
  ASSERT_TRUE(testsupport::gui::ShowAndActivate(*stage.frame));
  testsupport::gui::SaveScreenshot(*stage.frame, "paired-text-pill");
  stage.text->normalSignal();
  EXPECT_TRUE(stage.text->HasOwnColours());
}

// The clickable variant under the pointer: hovering lights the pill, a
// press reports one click and puts the pill out without starting a
// selection; with clicks off it is a plain paired text.
struct ClickRow {
  const char* name;
  bool clickEnabled;
  bool pillWhileHovered;
  // The exact number of clicks that one press and release may report.
  int clicks;
};

class ClickablePairedText : public ::testing::TestWithParam<ClickRow> {};

TEST_P(ClickablePairedText, FollowsThePointer) {
  const ClickRow& row = GetParam();
  testlook::TestLook look;
  wxFrame* frame = new wxFrame(nullptr, wxID_ANY, "clickable paired text", wxPoint(40, 40), wxSize(360, 160));
  auto* panel = new wxPanel(frame);
  panel->SetBackgroundColour(*wxWHITE);
  auto* text = new wxClickablePairedTextCtrl(panel, wxID_ANY, "Open the meeting notes", wxPoint(20, 40));
  auto* button = new wxButton(panel, wxID_ANY, "Notes", wxPoint(20, 90));
  text->EnableClick(row.clickEnabled);
  int clicks = 0;
  bool pillAtClick = false;
  // The slot refers to local variables, and a failed ASSERT can leave the test while the control
  // still exists. The scoped connection is declared after those variables, so it disconnects
  // before they go.
  boost::signals2::scoped_connection clicked = text->clickedSignal.connect([&] {
    ++clicks;
    // Noted inside the slot, because the pill is already out by the time the test could look.
    pillAtClick = !text->HasOwnColours();
  });
  ASSERT_TRUE(testsupport::gui::ShowAndActivate(*frame));
  // The button holds the focus throughout, which makes it visible if a press on the text takes it
  // away.
  button->SetFocus();
  ASSERT_TRUE(PumpUntil([&] { return wxWindow::FindFocus() == button; }));
  // Parks the pointer on bare panel first, since it may still rest where an earlier test left it
  // and light the pill too soon.
  testsupport::gui::MovePointerTo(panel->GetScreenPosition() + wxPoint(300, 120));
  ASSERT_TRUE(PumpUntil([&] { return text->HasOwnColours(); }));

  testsupport::gui::MovePointerTo(text->GetScreenPosition() + wxPoint(4, text->GetSize().y / 2));
  if (row.pillWhileHovered) {
    EXPECT_TRUE(PumpUntil([&] { return !text->HasOwnColours(); }));
  }
  testsupport::gui::SaveScreenshot(*frame, std::string("clickable-paired-text-hovered-") + row.name);

  wxUIActionSimulator simulator;
  simulator.MouseDown();
  // With clicks off the press starts a selection: the pointer's events have
  // reached the control, its entry among them.
  EXPECT_TRUE(PumpUntil([&] { return row.clicks > 0 ? clicks > 0 : text->HasCapture(); }));
  // The button is still down here, so a click is reported on the press and the pill goes out
  // without waiting for the release.
  EXPECT_EQ(text->HasOwnColours(), true);
  simulator.MouseUp();
  EXPECT_TRUE(PumpUntil([&] { return !text->HasCapture(); }));
  PumpIdle();
  EXPECT_EQ(clicks, row.clicks);
  EXPECT_EQ(pillAtClick, row.clicks > 0) << "the pill is on when the click is told";
  EXPECT_TRUE(text->HasOwnColours()) << "the press puts the pill out";
  EXPECT_FALSE(text->HasCapture());
  EXPECT_EQ(wxWindow::FindFocus(), button) << "the focus stays where it was";

  testsupport::gui::MovePointerTo(panel->GetScreenPosition() + wxPoint(300, 120));
  PumpIdle();
  EXPECT_TRUE(PumpUntil([&] { return text->HasOwnColours(); }));
  EXPECT_EQ(clicks, row.clicks);
  frame->Destroy();
  PumpIdle();
}

INSTANTIATE_TEST_SUITE_P(Table, ClickablePairedText,
                         ::testing::Values(ClickRow{"Enabled", true, true, 1}, ClickRow{"Disabled", false, false, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
