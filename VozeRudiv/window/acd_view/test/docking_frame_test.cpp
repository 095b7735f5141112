// The docking frame under openbox: the strip at each edge, what the window
// manager keeps free of other windows, and the floating place coming back.
#include "window/acd_view/docking_frame.h"

#include <gtest/gtest.h>
#include <wx/display.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include "gui/input.h"
#include "gui/pump.h"
#include "gui/screenshot.h"
#include "view_parts.h"
#include "window/acd_view/docking_app_bar.h"
#include "x_properties.h"

namespace {

using testsupport::gui::PumpIdle;
using testsupport::gui::PumpUntil;

// The least a frame needs to be docked: one line of text, with the sizer's minimum giving the
// content a height of its own. The tests compare whole windows, so what the bar shows plays no
// part.
struct Bar : gui::wxDockingFrame {
  explicit Bar(gui::FrameServices services) : wxDockingFrame(std::move(services), wxHORIZONTAL, wxBOTH) {}
  void Construct() override {
    auto* text = new wxStaticText(GetContentPanel(), wxID_ANY, "The bar", wxDefaultPosition, wxDefaultSize, 0, "text");
    GetContentPanel()->GetBoxSizer()->Add(text, 1, wxALL, 20);
    GetSizer()->SetMinSize(400, 120);
  }
  std::wstring GetViewName() const override { return L"Bar"; }
  void FocusDialField() override {}
};

class DockingFrameTest : public ::testing::Test, protected viewtest::ViewParts {
 protected:
  void SetUp() override {
    // An ASSERT in the set-up ends it and the test's body is not run, so a desktop without struts
    // reports this one reason and not a row of timeouts.
    ASSERT_TRUE(gui::DockingAppBar::DesktopReservesEdges()) << "openbox keeps struts";
    bar_ = new Bar(Services());
    bar_->Construct();
    // A place away from the left edge and narrower than the screen cannot be taken for a docked
    // strip, so a later match with it proves that the bar really came back.
    bar_->SetSize(300, 50, 500, 240);
    bar_->Show();
    ASSERT_TRUE(PumpUntil([&] { return acdtest::FrameTop(*bar_) > 0; })) << "managed with a title bar";
    // The window manager places and sizes the window in its own time. Waiting until the server's
    // size equals wx's client size, and until the content lies below y 50 where the frame was
    // asked for (the title bar comes in between), keeps a half-made place out of floating_.
    ASSERT_TRUE(PumpUntil([&] {
      const acdtest::Area a = acdtest::ScreenArea(*bar_);
      return a.width == bar_->GetClientSize().x && a.height == bar_->GetClientSize().y && a.y > 50;
    })) << Where();
    floating_ = acdtest::ScreenArea(*bar_);
  }
  void TearDown() override {
    // Destroying a top level window only queues it for deletion; the pump that follows lets the
    // deletion happen before the next test builds its own bar.
    bar_->Destroy();
    PumpIdle();
  }
  // The strip the window manager keeps: the work area's edges.
  wxRect WorkArea() {
    // The property holds four numbers for each desktop: x, y, width and height. The first
    // desktop's are taken; an unset property gives an empty rectangle, which PumpUntil's callers
    // simply keep waiting on.
    const auto area = acdtest::RootCardinals("_NET_WORKAREA");
    return area.size() >= 4 ? wxRect(area[0], area[1], area[2], area[3]) : wxRect();
  }
  wxRect Screen() { return wxDisplay(0u).GetGeometry(); }
  // On the X server, where other programs see it.
  bool Settled(const wxRect& rect) {
    // Compares the content's area without the window manager's frame, so a docked bar can match a
    // strip exactly only once its title bar is gone or lies outside that area.
    const acdtest::Area wanted{rect.x, rect.y, rect.width, rect.height};
    return PumpUntil([&] { return acdtest::ScreenArea(*bar_) == wanted; });
  }
  std::string Where() {
    const acdtest::Area a = acdtest::ScreenArea(*bar_);
    return std::to_string(a.x) + "," + std::to_string(a.y) + " " + std::to_string(a.width) + "x" +
           std::to_string(a.height);
  }

  Bar* bar_ = nullptr;
  // Taken once at the end of the set-up, before any docking, as the place that undocking is
  // measured against.
  acdtest::Area floating_;
};

TEST_F(DockingFrameTest, DockedTheBarSpansTheScreenAtItsEdgeWithoutTitleAndOtherWindowsKeepOut) {
  struct Case {
    int position;
    wxRect expected;  // filled from the screen
    const char* name;
  };
  const wxRect screen = Screen();
  bar_->Dock(gui::wxDockingFrame::DockTop);
  // The thickness is what the frame's content needs (its sizer's least).
  ASSERT_TRUE(PumpUntil([&] { return acdtest::ScreenArea(*bar_).y == 0 && acdtest::ScreenArea(*bar_).height > 0; }))
      << Where();
  // Measured on the server and not written as a number, because fonts and theme change what the
  // content needs. With a strip of 120 on a screen 1000 high the bottom case expects the bar at y
  // 880.
  const int height = acdtest::ScreenArea(*bar_).height;
  const Case cases[] = {
      {gui::wxDockingFrame::DockTop, wxRect(0, 0, screen.width, height), "top"},
      {gui::wxDockingFrame::DockBottom, wxRect(0, screen.height - height, screen.width, height), "bottom"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The first turn docks at the edge the bar already has, so it also checks that asking twice
    // leaves the strip as it was.
    bar_->Dock(c.position);
    // These two are expected at once, from the frame's own record; the geometry below has to wait
    // for the window manager.
    EXPECT_TRUE(bar_->IsDocked());
    EXPECT_EQ(bar_->GetDockPosition(), c.position);
    EXPECT_TRUE(Settled(c.expected)) << "at " << Where();
    EXPECT_TRUE(PumpUntil([&] { return acdtest::FrameTop(*bar_) == 0; })) << "no title bar";
    // The window manager's work area, where maximised windows go, leaves the
    // strip out.
    EXPECT_TRUE(PumpUntil([&] {
      // At the top the work area must begin where the strip ends; at the bottom it must end where
      // the strip begins. With 1000 and 120 that is y 120 in the first case and y plus height 880
      // in the second.
      const wxRect work = WorkArea();
      return c.position == gui::wxDockingFrame::DockTop ? work.y == height
                                                        : work.y + work.height == screen.height - height;
    })) << WorkArea().y << " " << WorkArea().height;
    testsupport::gui::SaveScreenArea(0, 0, screen.width, screen.height, std::string("docking-frame-") + c.name);
  }
}

TEST_F(DockingFrameTest, UndockingBringsBackTheFloatingPlaceAndFreesTheStrip) {
  // Each step once the window manager has made it, as a user's clicks come.
  const wxRect screen = Screen();
  bar_->Dock(gui::wxDockingFrame::DockTop);
  ASSERT_TRUE(PumpUntil([&] { return acdtest::ScreenArea(*bar_).y == 0 && acdtest::FrameTop(*bar_) == 0; }))
      << Where();
  // Going from edge to edge before undocking shows that the second docking does not save the top
  // strip as the floating place.
  bar_->Dock(gui::wxDockingFrame::DockBottom);
  ASSERT_TRUE(PumpUntil([&] {
    const acdtest::Area a = acdtest::ScreenArea(*bar_);
    return a.height > 0 && a.y + a.height == screen.height && acdtest::FrameTop(*bar_) == 0;
  })) << Where();
  bar_->Undock();
  EXPECT_FALSE(bar_->IsDocked());
  EXPECT_EQ(bar_->GetDockPosition(), gui::wxDockingFrame::DockNone);
  EXPECT_TRUE(PumpUntil([&] { return acdtest::FrameTop(*bar_) > 0; })) << "the title bar is back";
  EXPECT_TRUE(PumpUntil([&] { return acdtest::ScreenArea(*bar_) == floating_; }))
      << Where() << " floating " << floating_.width << "x" << floating_.height;
  // WindowCardinals gives an empty list for a property that is not set, which is how a strip given
  // back looks to other programs.
  EXPECT_TRUE(acdtest::WindowCardinals(*bar_, "_NET_WM_STRUT_PARTIAL").empty());
  EXPECT_TRUE(PumpUntil([&] { return WorkArea() == Screen(); })) << "nothing reserved";
}

TEST_F(DockingFrameTest, APositionOutsideTheEdgesIsOnlyRecordedAndUndockingAFloatingFrameChangesNothing) {
  // 7 stands for any number that is not an edge: the position is stored, yet the frame stays
  // afloat and does not count as docked.
  bar_->Dock(7);
  EXPECT_EQ(bar_->GetDockPosition(), 7);
  EXPECT_FALSE(bar_->IsDocked());
  bar_->Undock();
  EXPECT_EQ(bar_->GetDockPosition(), gui::wxDockingFrame::DockNone);
  // Compared without waiting, against the settled place from the set-up, since neither call should
  // have asked for a move.
  EXPECT_EQ(acdtest::ScreenArea(*bar_), floating_) << Where();
  EXPECT_GT(acdtest::FrameTop(*bar_), 0);
}

TEST_F(DockingFrameTest, TheHeightTheUserGivesTheBarIsKeptAtTheOtherEdge) {
  bar_->Dock(gui::wxDockingFrame::DockTop);
  const wxRect screen = Screen();
  // The bar's own idea of its strip must agree with the server before the resize, or a late answer
  // to the docking could overwrite the 230 set below.
  ASSERT_TRUE(PumpUntil([&] {
    const acdtest::Area a = acdtest::ScreenArea(*bar_);
    return a.y == 0 && a.width == screen.width && a.height == bar_->GetAppBar().GetRect().height;
  })) << Where() << ", the bar's strip " << bar_->GetAppBar().GetRect().height << " high, its thickness "
      << bar_->GetAppBar().GetHeight();
  // As the window manager resizes it when its lower border is dragged.
  gui::DockingAppBar::SetNativeRect(*bar_, wxRect(0, 0, screen.width, 230));
  ASSERT_TRUE(Settled(wxRect(0, 0, screen.width, 230))) << Where();
  // The server has the new size before the bar hears of it. Docking at the bottom before the bar
  // has taken 230 as its thickness would use the old one; afterwards a screen 1000 high puts the
  // strip at y 770.
  ASSERT_TRUE(PumpUntil([&] { return bar_->GetAppBar().GetHeight() == 230; })) << "the bar took the new height";
  bar_->Dock(gui::wxDockingFrame::DockBottom);
  EXPECT_TRUE(Settled(wxRect(0, screen.height - 230, screen.width, 230))) << Where();
}

}  // namespace
