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

#include <tuple>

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

// A point of the frame in its screenshot, which has the screen's pixels
// (twice as many each way at a scale of 2).
wxPoint InShot(const TestFrame& ui, wxWindow& child, const wxPoint& offset) {
  const double scale = testsupport::gui::ScreenScale(*ui.frame);
  const wxPoint logical = child.GetScreenPosition() - ui.frame->GetScreenPosition() + offset;
  return wxPoint(int(logical.x * scale), int(logical.y * scale));
}

// Every pixel of the frame, its far corner too: the whole window, not the
// part of it a logical size would cover on a scaled screen.
TEST(GuiHarness, screenshotShowsTheWindowAsDrawn) {
  TestFrame ui;
  testsupport::gui::ShowAndActivate(*ui.frame);
  // A mark in the last corner of the frame.
  auto* corner = new wxPanel(ui.frame, wxID_ANY, wxPoint(ui.frame->GetClientSize().x - 12,
                                                          ui.frame->GetClientSize().y - 12), wxSize(12, 12));
  corner->SetBackgroundColour(wxColour(200, 30, 40));

  const auto file = testsupport::gui::SaveScreenshot(*ui.frame, "harness-frame");

  wxImage image;
  ASSERT_TRUE(image.LoadFile(wxString::FromUTF8(file.string()), wxBITMAP_TYPE_PNG));
  const double scale = testsupport::gui::ScreenScale(*ui.frame);
  EXPECT_EQ(image.GetSize(), wxSize(int(ui.frame->GetSize().x * scale), int(ui.frame->GetSize().y * scale)));
  for (auto [child, offset, colour] : {std::tuple{static_cast<wxWindow*>(ui.colour), wxPoint(20, 20),
                                                  wxColour(0, 114, 188)},
                                       std::tuple{static_cast<wxWindow*>(corner), wxPoint(6, 6),
                                                  wxColour(200, 30, 40)}}) {
    const wxPoint at = InShot(ui, *child, offset);
    ASSERT_TRUE(wxRect(image.GetSize()).Contains(at)) << at.x << "," << at.y;
    EXPECT_EQ(wxColour(image.GetRed(at.x, at.y), image.GetGreen(at.x, at.y), image.GetBlue(at.x, at.y)), colour)
        << at.x << "," << at.y;
  }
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

namespace {

wxColour PixelAt(const std::filesystem::path& file, const wxPoint& at) {
  wxImage image;
  if (!image.LoadFile(wxString::FromUTF8(file.string()), wxBITMAP_TYPE_PNG)) {
    return wxNullColour;
  }
  return wxColour(image.GetRed(at.x, at.y), image.GetGreen(at.x, at.y), image.GetBlue(at.x, at.y));
}

TEST(GuiHarness, everyScreenshotShowsTheScreenAsItIsThen) {
  TestFrame ui;
  testsupport::gui::ShowAndActivate(*ui.frame);
  const wxPoint inPanel = InShot(ui, *ui.colour, wxPoint(20, 20));
  const auto before = testsupport::gui::SaveScreenshot(*ui.frame, "harness-before-change");

  ui.colour->SetBackgroundColour(wxColour(200, 30, 40));
  ui.colour->Refresh();
  const auto after = testsupport::gui::SaveScreenshot(*ui.frame, "harness-after-change");

  EXPECT_EQ(PixelAt(before, inPanel), wxColour(0, 114, 188));
  EXPECT_EQ(PixelAt(after, inPanel), wxColour(200, 30, 40));
}

}  // namespace
