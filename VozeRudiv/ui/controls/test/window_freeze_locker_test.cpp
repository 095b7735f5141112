// The freeze guard on a shown window: the toolkit's freeze count after each
// way a batch can end, and that the window paints again only when the
// outermost freeze ends.
#include "ui/controls/window_freeze_locker.h"

#include <optional>

#include <gtest/gtest.h>
#include <wx/frame.h>
#include <wx/panel.h>
#include <wx/sizer.h>

#include "gui/pump.h"

namespace {

using gui::WindowFreezeLocker;
using testsupport::gui::PumpIdle;
using testsupport::gui::PumpUntil;

// Thaws the window until it is no longer frozen; how many thaws that took
// (the toolkit's freeze count).
unsigned ThawAll(wxWindow& window) {
  unsigned count = 0;
  for (; window.IsFrozen(); ++count) window.Thaw();
  return count;
}

struct Painted {
  wxFrame* frame = new wxFrame(nullptr, wxID_ANY, "freeze", wxPoint(40, 40), wxSize(240, 160));
  wxPanel* panel = new wxPanel(frame, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL, "FrozenPanel");
  int paints = 0;

  Painted() {
    panel->Bind(wxEVT_PAINT, [this](wxPaintEvent& event) {
      ++paints;
      event.Skip();
    });
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(panel, 1, wxEXPAND);
    frame->SetSizer(sizer);
    frame->Show();
    PumpUntil([&] { return panel->IsShownOnScreen() && paints > 0; });
  }
  ~Painted() {
    frame->Destroy();
    PumpIdle();
  }
  // Asks for a repaint and lets the loop run; true when one came.
  bool RepaintsNow() {
    paints = 0;
    panel->Refresh();
    panel->Update();
    PumpIdle();
    return paints > 0;
  }
};

// What the code inside the guard did to the window, and the count left.
TEST(WindowFreezeLocker, EndsWithTheCountItsScopeShouldLeave) {
  struct Case {
    const char* what;
    bool thawCompletely;
    int frozenBefore;  // by an outer scope
    int frozenInside;  // and left so
    int thawedInside;  // beyond what was frozen inside
    unsigned left;
  };
  const Case cases[] = {
      {"a balanced batch", false, 0, 0, 0, 0},
      {"inside another freeze", false, 1, 0, 0, 1},
      {"a plain guard does not hide a freeze left inside", false, 0, 1, 0, 1},
      {"thawing completely takes back two freezes left inside", true, 0, 2, 0, 0},
      {"thawing completely inside an outer freeze keeps it", true, 1, 0, 0, 1},
      // Thawing once more would wrap the count round and freeze it for good.
      {"thawed by someone else, plain", false, 0, 0, 1, 0},
      {"thawed by someone else, completely", true, 0, 0, 1, 0},
      {"an outer freeze thawed inside as well", true, 1, 0, 2, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Painted stage;
    for (int i = 0; i < c.frozenBefore; ++i) stage.panel->Freeze();
    {
      WindowFreezeLocker freeze(stage.panel, c.thawCompletely);
      EXPECT_TRUE(stage.panel->IsFrozen());
      for (int i = 0; i < c.frozenInside; ++i) stage.panel->Freeze();
      for (int i = 0; i < c.thawedInside; ++i) stage.panel->Thaw();
    }
    EXPECT_EQ(ThawAll(*stage.panel), c.left);
    EXPECT_TRUE(stage.RepaintsNow()) << "the window paints again once nobody holds it";
  }
}

// Nested guards: nothing is painted until the outermost one ends.
TEST(WindowFreezeLocker, NestedGuardsRepaintOnlyWhenTheOutermostEnds) {
  Painted stage;
  std::optional<WindowFreezeLocker> outer;
  outer.emplace(stage.panel);
  {
    WindowFreezeLocker inner(stage.panel, true);
    EXPECT_FALSE(stage.RepaintsNow());
  }
  EXPECT_TRUE(stage.panel->IsFrozen());
  EXPECT_FALSE(stage.RepaintsNow()) << "the inner guard's end leaves the outer freeze";
  stage.paints = 0;
  stage.panel->Refresh();
  outer.reset();
  EXPECT_TRUE(PumpUntil([&] { return stage.paints > 0; })) << "the outer guard's end repaints";
}

// A row destroyed inside its own batch: the guard's end touches nothing.
TEST(WindowFreezeLocker, AWindowDestroyedInsideTheScopeIsLeftAlone) {
  Painted stage;
  auto* row = new wxPanel(stage.panel);
  {
    WindowFreezeLocker freeze(row, true);
    delete row;
  }
  EXPECT_FALSE(stage.panel->IsFrozen());
  EXPECT_TRUE(stage.RepaintsNow());
}

}  // namespace
