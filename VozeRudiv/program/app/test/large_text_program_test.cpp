// The real program with the desktop's text at the usual size, half as
// large again and twice as large (GDK_DPI_SCALE), signed in at a sandbox of
// the test's own: the main window's minimum, as the window manager is told
// it, grows with the text; at that minimum a call to echo shows its whole
// state badge, read from the screen. Screenshots
// "sandbox-large-text-call-echo<-text-scale>".
#include <algorithm>
#include <cstdlib>
#include <map>
#include <regex>
#include <string>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <gtest/gtest.h>

#include "sandbox_program.h"

namespace {

using namespace callstest;

struct Size {
  int x = 0;
  int y = 0;
};

// The smallest size the program allows its window, from its size hints.
Size MinimumOf(Window window) {
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) return {};
  XSizeHints hints{};
  long supplied = 0;
  Size least;
  if (XGetWMNormalHints(display, window, &hints, &supplied) != 0 && (hints.flags & PMinSize) != 0) {
    least = {hints.min_width, hints.min_height};
  }
  XCloseDisplay(display);
  return least;
}

// How far right in the window the green of the running call's state badge
// reaches (-1: none seen), read from the screen: a column of it at least as
// high as a line of small text, so that a lamp's or a mark's few pixels of
// a like green do not count.
int BadgeRightEnd(const XWindowAttributes& area) {
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) return -1;
  int right = -1;
  constexpr int kBadgeHeight = 10;
  if (XImage* image = XGetImage(display, DefaultRootWindow(display), area.x, area.y, area.width, area.height,
                                AllPlanes, ZPixmap)) {
    for (int x = 0; x < area.width; ++x) {
      int run = 0;
      for (int y = 0; y < area.height && run < kBadgeHeight; ++y) {
        const unsigned long pixel = XGetPixel(image, x, y);
        const int r = (pixel >> 16) & 0xff, g = (pixel >> 8) & 0xff, b = pixel & 0xff;
        // The connected state's green (93, 169, 46).
        run = std::abs(r - 93) < 8 && std::abs(g - 169) < 8 && std::abs(b - 46) < 8 ? run + 1 : 0;
      }
      if (run >= kBadgeHeight) right = x;
    }
    XDestroyImage(image);
  }
  XCloseDisplay(display);
  return right;
}

TEST(LargeTextThroughTheSandbox, TheSmallestWindowGrowsWithTheTextAndShowsTheCallsWholeBadge) {
  std::map<std::string, int> minimumWidth;
  for (const std::string scale : {"1", "1.5", "2"}) {
    SCOPED_TRACE("text scale " + scale);
    SandboxProgram r(false, std::string(), nullptr, false);
    r.session.extraEnvironment.push_back("GDK_DPI_SCALE=" + scale);
    r.program.emplace(r.session, std::vector<std::string>{});
    ASSERT_TRUE(r.SignedIn()) << r.session.Log();
    const Size least = MinimumOf(r.window.Id());
    ASSERT_GT(least.x, 0) << "no minimum size hint";
    minimumWidth[scale] = least.x;
    ASSERT_TRUE(Xdotool({"windowsize", "--sync", std::to_string(r.window.Id()), std::to_string(least.x),
                         std::to_string(least.y)}));
    ASSERT_TRUE(WaitFor([&] { return r.window.FindOf(r.program->Pid()) && r.window.Area().width == least.x; }))
        << r.window.Area().width << " wide, the minimum " << least.x;
    // "echo" from the dial field, as a user calls it.
    ASSERT_TRUE(Xdotool({"windowfocus", "--sync", std::to_string(r.window.Id())}));
    ASSERT_TRUE(Xdotool({"key", "ctrl+f"}));
    ASSERT_TRUE(Xdotool({"type", "--delay", "20", "echo"}));
    ASSERT_TRUE(Xdotool({"key", "Return"}));
    const std::regex connected("Handle Call State Changed: [0-9]+ Connected\\|");
    ASSERT_TRUE(WaitFor([&, scanned = std::size_t{0}]() mutable { return r.session.LoggedLine(connected, scanned); }, 30s)) << r.session.Log();
    ASSERT_TRUE(r.window.FindOf(r.program->Pid()));
    const XWindowAttributes area = r.window.Area();
    // The badge is drawn a moment after the state is logged, and drawn
    // again each second with the call's time: a read can meet the row in
    // the middle of that (its background drawn, the badge not yet, or a
    // part of it). Its right end counts once two reads in a row agree;
    // the one judged is read after the picture, as the picture shows it.
    int right = -1;
    const auto steady = [&] {
      right = -1;
      return WaitFor([&] {
        const int before = right;
        right = BadgeRightEnd(area);
        return right >= 0 && right == before;
      });
    };
    ASSERT_TRUE(steady()) << "no state badge on the screen";
    SaveStillPicture(area, "sandbox-large-text-call-echo" + (scale == "1" ? std::string() : "-text-" + scale));
    ASSERT_TRUE(steady()) << "no state badge on the screen";
    // The badge ends before the row's right margin (20 pixels, and the
    // list's frame beyond it); a badge cut by the list's edge would reach
    // to within a few pixels of the window's.
    EXPECT_GE(area.width - 1 - right, 20) << "the badge reaches to " << right << " of " << area.width;
    ASSERT_TRUE(Xdotool({"key", "ctrl+h"}));
    EXPECT_TRUE(WaitFor([&] { return r.session.Logged("Handle Local Call Terminated: "); })) << r.session.Log();
  }
  EXPECT_GE(minimumWidth["1.5"], minimumWidth["1"]);
  EXPECT_GT(minimumWidth["2"], minimumWidth["1"]) << "twice the text needs a wider window than the usual text";
}

}  // namespace
