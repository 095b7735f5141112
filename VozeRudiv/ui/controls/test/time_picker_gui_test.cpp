// The time picker on a screen, driven by keys and its spin button.
#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/frame.h>
#include <wx/panel.h>
#include <wx/uiaction.h>

#include "gui/input.h"
#include "gui/pump.h"
#include "gui/screenshot.h"
#include "ui/controls/time_picker_ctrl_ex.h"

namespace {

using testsupport::gui::PressKey;
using testsupport::gui::PumpIdle;
using testsupport::gui::PumpUntil;

// The stages build on each other, 08:30 becoming 15:30, 15:31 and then 15:32, so they can't be
// reordered. Waits with PumpUntil use ASSERT where later steps would be meaningless without the
// result.
TEST(TimePicker, KeysAndTheSpinButtonEditFieldByFieldAndReportEachEdit) {
  auto* frame = new wxFrame(nullptr, wxID_ANY, "time picker", wxPoint(40, 40), wxSize(320, 160));
  auto* panel = new wxPanel(frame);
  auto* picker = new wxTimePickerCtrlEx(panel, wxID_ANY, "", wxPoint(10, 10));
  auto* after = new wxButton(panel, wxID_ANY, "Next", wxPoint(200, 10));
  std::vector<wxString> reported;
  // Bound on the parent, so the test also shows that the event reaches the panel while still
  // naming the picker as its source.
  panel->Bind(wxEVT_TIMEPICKER_CHANGE, [&](wxTimePickerChangeEvent& event) {
    EXPECT_EQ(event.GetEventObject(), picker);
    reported.push_back(event.GetTimeText());
  });
  ASSERT_FALSE(picker->IsTwelveHour()) << "C.UTF-8 writes 24-hour times";
  picker->SetTime(wxDateTime(8, 30, 0));
  wxTimePickerTextCtrl& text = *picker->GetTextCtrl();
  EXPECT_EQ(text.GetValue(), "08:30");
  EXPECT_TRUE(reported.empty()) << "setting the time is no edit";
  EXPECT_FALSE(picker->IsThisEnabled()) << "the window under the field takes no input";
  EXPECT_EQ(text.GetRect().GetLeft(), picker->GetRect().GetLeft());
  EXPECT_EQ(picker->GetSpinButton()->GetRect().GetRight(), picker->GetRect().GetRight());

  ASSERT_TRUE(testsupport::gui::ShowAndActivate(*frame));
  text.SetFocus();
  text.SetInsertionPoint(0);
  // Simulated keys go to whichever window has the focus, so typing must wait until the field
  // really has it.
  ASSERT_TRUE(PumpUntil([&] { return wxWindow::FindFocus() == &text; }));
  PressKey('1');
  PressKey('5');
  ASSERT_TRUE(PumpUntil([&] { return text.GetValue() == "15:30"; }));
  // The first digit replaces the hour at once, 08 to 01, and the second completes it to 15. Both
  // steps count as edits.
  EXPECT_EQ(reported, (std::vector<wxString>{"01:30", "15:30"}));

  // Tab moves from the hours to the minutes inside the same field, so Up then turns 30 into 31.
  PressKey(WXK_TAB);
  PressKey(WXK_UP);
  ASSERT_TRUE(PumpUntil([&] { return text.GetValue() == "15:31"; }));
  PressKey('x');  // typed characters never enter
  PumpIdle();
  EXPECT_EQ(text.GetValue(), "15:31");

  // The spin button's "+" (its right half) steps the field at the insertion
  // point, the minutes.
  const wxRect spin = picker->GetSpinButton()->GetScreenRect();
  // Three quarters of the width is the middle of the right half: on a button 40 wide, 30 from its
  // left edge.
  testsupport::gui::MovePointerTo(wxPoint(spin.x + spin.width * 3 / 4, spin.y + spin.height / 2));
  wxUIActionSimulator().MouseClick();
  ASSERT_TRUE(PumpUntil([&] { return text.GetValue() == "15:32"; })) << text.GetValue();
  EXPECT_EQ(reported.back(), "15:32");
  EXPECT_EQ(picker->GetTimeString(), "15:32:00");
  wxDateTime parsed;
  EXPECT_TRUE(parsed.ParseTime(picker->GetTimeString()));
  EXPECT_EQ(parsed.GetHour(), 15);
  EXPECT_EQ(parsed.GetMinute(), 32);
  testsupport::gui::SaveScreenshot(*frame, "time-picker-15-32");

  // Tab in the last field lets the focus go on.
  text.SetFocus();
  // In "15:32" position 4 lies between the two minute digits, which makes the minutes the current
  // field.
  text.SetInsertionPoint(4);
  PumpIdle();
  PressKey(WXK_TAB);
  EXPECT_TRUE(PumpUntil([&] { return wxWindow::FindFocus() != &text; }));
  (void)after;
  // Destroy only schedules a top-level window for deletion. The idle run carries it out, and the
  // frame takes its child windows with it.
  frame->Destroy();
  PumpIdle();
}

}  // namespace
