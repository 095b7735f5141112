#include "gui/screenshot.h"

#include <wx/image.h>
#include <wx/toplevel.h>
#include <wx/window.h>

#include <cstdlib>
#include <functional>
#include <stdexcept>
#include <string>
#include <thread>

#include "gui/pump.h"

// After the toolkit's headers: Xlib's macros (None, Status, Bool) would
// change them.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace testsupport::gui {
namespace {

unsigned char Channel(unsigned long pixel, unsigned long mask) {
  return mask == 0 ? 0 : static_cast<unsigned char>((pixel & mask) >> __builtin_ctzl(mask));
}

// Straight from the X server: a wxScreenDC blit under GTK 3 gives the same
// picture as the process's first one on every later call. The area is in
// the server's pixels and is cut to its screen.
wxImage ReadScreen(wxRect area, const std::string& name) {
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) {
    throw std::runtime_error("screenshot: cannot open the display");
  }
  const int screen = DefaultScreen(display);
  area.Intersect(wxRect(0, 0, DisplayWidth(display, screen), DisplayHeight(display, screen)));
  if (area.IsEmpty()) {
    XCloseDisplay(display);
    throw std::runtime_error("screenshot " + name + ": the window lies outside the screen");
  }
  XImage* shot = XGetImage(display, DefaultRootWindow(display), area.x, area.y, unsigned(area.width),
                           unsigned(area.height), AllPlanes, ZPixmap);
  if (shot == nullptr) {
    XCloseDisplay(display);
    throw std::runtime_error("screenshot: the X server gave no image");
  }
  wxImage image(area.width, area.height, false);
  for (int y = 0; y < area.height; ++y) {
    for (int x = 0; x < area.width; ++x) {
      const unsigned long pixel = XGetPixel(shot, x, y);
      image.SetRGB(x, y, Channel(pixel, shot->red_mask), Channel(pixel, shot->green_mask),
                   Channel(pixel, shot->blue_mask));
    }
  }
  XDestroyImage(shot);
  XCloseDisplay(display);
  return image;
}

std::filesystem::path Write(const wxImage& image, const std::string& name) {
  if (wxImage::FindHandler(wxBITMAP_TYPE_PNG) == nullptr) {
    wxImage::AddHandler(new wxPNGHandler);
  }
  const std::filesystem::path folder = ScreenshotFolder();
  std::filesystem::create_directories(folder);
  const std::filesystem::path file = folder / (name + ".png");
  if (!image.SaveFile(wxString::FromUTF8(file.string()), wxBITMAP_TYPE_PNG)) {
    throw std::runtime_error("screenshot " + name + ": cannot write " + file.string());
  }
  return file;
}

}  // namespace

std::filesystem::path ScreenshotFolder() {
  if (const char* folder = std::getenv("VOZERUDIV_SCREENSHOT_DIR"); folder != nullptr && *folder != '\0') {
    return folder;
  }
  return VOZERUDIV_DEFAULT_SCREENSHOT_DIR;
}

std::filesystem::path SaveScreenshot(wxWindow& window, const std::string& name) {
  wxTopLevelWindow* top = wxDynamicCast(wxGetTopLevelParent(&window), wxTopLevelWindow);
  if (!window.IsShown() || top == nullptr || !top->IsShown()) {
    // Raising would show it, and a hidden window is no picture of anything.
    throw std::runtime_error("screenshot " + name + ": the window is hidden");
  }
  top->Raise();
  window.Refresh();
  window.Update();
  if (!PumpUntil([&] { return window.IsShownOnScreen(); })) {
    throw std::runtime_error("screenshot " + name + ": the window is not on the screen");
  }
  // GTK paints on its frame clock: give it a few frames after the last change.
  PumpFor(std::chrono::milliseconds(150));

  // The toolkit's places are logical pixels; at a scale of 2 (GDK_SCALE) the
  // X server holds four pixels for each, and the window's picture is twice
  // as wide and high as its size.
  const double scale = ScreenScale(window);
  const wxRect logical = window.GetScreenRect();
  const wxPoint from(int(logical.x * scale), int(logical.y * scale));
  const wxPoint to(int((logical.x + logical.width) * scale), int((logical.y + logical.height) * scale));
  // A test program run at both scales keeps both pictures, side by side.
  const std::string file = scale == 1 ? name : name + "@" + std::to_string(int(scale)) + "x";
  return SaveScreenArea(from.x, from.y, to.x - from.x, to.y - from.y, file);
}

double ScreenScale(const wxWindow& window) { return window.GetContentScaleFactor(); }

std::filesystem::path SaveScreenArea(int x, int y, int width, int height, const std::string& name) {
  if (width <= 0 || height <= 0) {
    throw std::runtime_error("screenshot " + name + ": the area is empty");
  }
  return Write(ReadScreen(wxRect(x, y, width, height), name), name);
}

namespace {

// The area's picture the same in `looks` looks, each after `wait`, and painted.
bool WaitForStill(const wxRect& area, int looks, std::chrono::milliseconds bound,
                  const std::function<void()>& wait) {
  const auto deadline = std::chrono::steady_clock::now() + bound;
  const auto pixels = [&] {
    const wxImage image = ReadScreen(area, "still");
    return std::string(reinterpret_cast<const char*>(image.GetData()),
                       static_cast<std::size_t>(image.GetWidth()) * image.GetHeight() * 3);
  };
  // A window mapped but not painted yet is of one colour throughout.
  const auto painted = [](const std::string& rgb) {
    for (std::size_t i = 3; i + 2 < rgb.size(); i += 3) {
      if (rgb.compare(i, 3, rgb, 0, 3) != 0) return true;
    }
    return false;
  };
  std::string last = pixels();
  int same = 1;
  while (same < looks || !painted(last)) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    wait();
    std::string now = pixels();
    same = now == last ? same + 1 : 1;
    last = std::move(now);
  }
  return true;
}

}  // namespace

bool WaitForStillScreenArea(int x, int y, int width, int height, int looks, std::chrono::milliseconds apart,
                            std::chrono::milliseconds bound) {
  return WaitForStill(wxRect(x, y, width, height), looks, bound, [apart] { std::this_thread::sleep_for(apart); });
}

bool WaitForStillWindow(wxWindow& window, int looks, std::chrono::milliseconds apart,
                        std::chrono::milliseconds bound) {
  const double scale = ScreenScale(window);
  const wxRect logical = window.GetScreenRect();
  const wxRect area(int(logical.x * scale), int(logical.y * scale), int(logical.width * scale),
                    int(logical.height * scale));
  return WaitForStill(area, looks, bound, [apart] { PumpFor(apart); });
}

int CountColourAround(wxWindow& top, wxWindow& control, const wxColour& colour, const std::string& name) {
  const wxImage image(SaveScreenshot(top, name).string(), wxBITMAP_TYPE_PNG);
  const double scale = ScreenScale(top);
  wxRect area = control.GetScreenRect().Inflate(3);
  area.Offset(-top.GetScreenPosition());
  area = wxRect(int(area.x * scale), int(area.y * scale), int(area.width * scale), int(area.height * scale))
             .Intersect(wxRect(image.GetSize()));
  const auto near = [](int a, int b) { return std::abs(a - b) < 16; };
  int count = 0;
  for (int y = area.GetTop(); y <= area.GetBottom(); ++y) {
    for (int x = area.GetLeft(); x <= area.GetRight(); ++x) {
      if (near(image.GetRed(x, y), colour.Red()) && near(image.GetGreen(x, y), colour.Green()) &&
          near(image.GetBlue(x, y), colour.Blue()))
        ++count;
    }
  }
  return count;
}

}  // namespace testsupport::gui
