// The GUI test harness itself: simulated input reaches the windows, a
// screenshot shows what is on the screen, and a wx assertion fails a test.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/frame.h>
#include <wx/image.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/textctrl.h>

#include "gui/input.h"
#include "gui/pump.h"
#include "gui/screenshot.h"

namespace {

using testsupport::gui::PumpUntil;

struct TestFrame {
  wxFrame* frame = new wxFrame(nullptr, wxID_ANY, "harness", wxPoint(50, 50), wxSize(400, 300));
  wxPanel* colour = new wxPanel(frame, wxID_ANY, wxDefaultPosition, wxSize(400, 100));
  wxButton* button = new wxButton(frame, wxID_ANY, "Press");
  wxTextCtrl* first = new wxTextCtrl(frame, wxID_ANY);
  wxTextCtrl* second = new wxTextCtrl(frame, wxID_ANY);

  TestFrame() {
    colour->SetBackgroundColour(wxColour(0, 114, 188));
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    for (wxWindow* child : std::initializer_list<wxWindow*>{colour, button, first, second}) {
      sizer->Add(child, 0, wxEXPAND | wxALL, 4);
    }
    frame->SetSizer(sizer);
    frame->Layout();
  }
};

TEST(GuiHarness, simulatedClickReachesTheButton) {
  TestFrame ui;
  int presses = 0;
  ui.button->Bind(wxEVT_BUTTON, [&](wxCommandEvent&) { ++presses; });
  testsupport::gui::ShowAndActivate(*ui.frame);

  testsupport::gui::ClickOn(*ui.button);

  EXPECT_TRUE(PumpUntil([&] { return presses == 1; }));
}

TEST(GuiHarness, typedTextAndTabReachTheFocusedField) {
  TestFrame ui;
  ASSERT_TRUE(testsupport::gui::ShowAndActivate(*ui.frame));
  testsupport::gui::ClickOn(*ui.first);
  ASSERT_TRUE(PumpUntil([&] { return wxWindow::FindFocus() == ui.first; }));

  testsupport::gui::TypeText("+47 12");
  ASSERT_TRUE(PumpUntil([&] { return ui.first->GetValue() == "+47 12"; })) << ui.first->GetValue();
  testsupport::gui::PressKey(WXK_TAB);

  EXPECT_TRUE(PumpUntil([&] { return wxWindow::FindFocus() == ui.second; }));
}

TEST(GuiHarness, screenshotShowsTheWindowAsDrawn) {
  TestFrame ui;
  testsupport::gui::ShowAndActivate(*ui.frame);

  const auto file = testsupport::gui::SaveScreenshot(*ui.frame, "harness-frame");

  wxImage image;
  ASSERT_TRUE(image.LoadFile(wxString::FromUTF8(file.string()), wxBITMAP_TYPE_PNG));
  EXPECT_EQ(image.GetSize(), ui.frame->GetSize());
  const wxPoint inPanel = ui.colour->GetScreenPosition() - ui.frame->GetScreenPosition() + wxPoint(20, 20);
  EXPECT_EQ(wxColour(image.GetRed(inPanel.x, inPanel.y), image.GetGreen(inPanel.x, inPanel.y),
                     image.GetBlue(inPanel.x, inPanel.y)),
            wxColour(0, 114, 188));
}

TEST(GuiHarness, screenshotOfAHiddenWindowIsRefused) {
  TestFrame ui;
  EXPECT_THROW(testsupport::gui::SaveScreenshot(*ui.frame, "never-written"), std::runtime_error);
}

TEST(GuiHarness, wxAssertionFailsTheTest) {
  EXPECT_NONFATAL_FAILURE(wxFAIL_MSG("a broken invariant"), "a broken invariant");
}

TEST(GuiHarness, windowsLeftByAnEarlierTestAreGone) {
  // Every test above left its frame open; the harness closes them between tests.
  EXPECT_TRUE(wxTopLevelWindows.empty());
}

}  // namespace
