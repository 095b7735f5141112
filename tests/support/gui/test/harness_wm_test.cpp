// With a window manager the active window changes as a user clicks, so
// code that reacts to losing activation can be driven.
#include <gtest/gtest.h>
#include <wx/frame.h>

#include "gui/input.h"
#include "gui/pump.h"

namespace {

using testsupport::gui::PumpUntil;

TEST(GuiHarnessWithWindowManager, clickingAnotherFrameTakesTheActivation) {
  auto* first = new wxFrame(nullptr, wxID_ANY, "first", wxPoint(40, 40), wxSize(300, 200));
  auto* second = new wxFrame(nullptr, wxID_ANY, "second", wxPoint(500, 40), wxSize(300, 200));
  int secondDeactivated = 0;
  second->Bind(wxEVT_ACTIVATE, [&](wxActivateEvent& event) {
    secondDeactivated += event.GetActive() ? 0 : 1;
    event.Skip();
  });
  ASSERT_TRUE(testsupport::gui::ShowAndActivate(*first));
  ASSERT_TRUE(testsupport::gui::ShowAndActivate(*second));
  ASSERT_FALSE(first->IsActive());

  testsupport::gui::ClickOn(*first);

  EXPECT_TRUE(PumpUntil([&] { return first->IsActive() && secondDeactivated > 0; }));
  EXPECT_FALSE(second->IsActive());
}

}  // namespace
