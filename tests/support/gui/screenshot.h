#pragma once

#include <chrono>
#include <filesystem>
#include <string>

class wxColour;
class wxWindow;

namespace testsupport::gui {

// Where screenshots go: $VOZERUDIV_SCREENSHOT_DIR when set (the GUI test
// registration sets it to <build>/screenshots), else that folder as it was
// at build time.
std::filesystem::path ScreenshotFolder();

// Draws the window as it is on the screen (children, native controls and
// all) into <folder>/<name>.png, for a person to look at, and returns the
// file's path. The picture has the screen's own pixels: at a scale of 2
// (GDK_SCALE=2) it is twice the window's size in each direction, so a
// point of the window is at its position times ScreenScale(window), and
// the file is <name>@2x.png, beside the one a run at scale 1 wrote. The
// window is raised and the loop runs until it is painted first. Throws
// std::runtime_error when the window is not on the screen or the file
// cannot be written.
std::filesystem::path SaveScreenshot(wxWindow& window, const std::string& name);

// How many pixels of `colour` (within 15 in each channel) the screen shows
// on `control` and up to 3 logical pixels around it, in a screenshot of its
// window `top` saved as `name` (for a person to judge too): whether a
// control shows a mark of that colour, such as the focus frame.
int CountColourAround(wxWindow& top, wxWindow& control, const wxColour& colour, const std::string& name);

// How many of the screen's pixels one of the window's logical pixels takes
// in each direction (1 on an ordinary screen, 2 at GDK_SCALE=2).
double ScreenScale(const wxWindow& window);

// The same for an area of the screen, in the X server's pixels (what it
// tells other clients, whatever the scale of this process): for windows of
// another process (the program under test) found by other means. The area
// is cut to the screen.
std::filesystem::path SaveScreenArea(int x, int y, int width, int height, const std::string& name);

// Waits until the area's picture holds still: the same in `looks` looks,
// each `apart` after the one before, and painted (not of one colour
// throughout, as a window just mapped is). Another process's window paints
// a moment after what it logged, and a picture taken while it paints shows
// half of it. False when it still changed at `bound`.
bool WaitForStillScreenArea(int x, int y, int width, int height, int looks = 3,
                            std::chrono::milliseconds apart = std::chrono::milliseconds(100),
                            std::chrono::milliseconds bound = std::chrono::seconds(10));

// The same for a window of this process, whose painting needs the loop: it
// runs between the looks (a web page paints a moment after its title).
bool WaitForStillWindow(wxWindow& window, int looks = 3,
                        std::chrono::milliseconds apart = std::chrono::milliseconds(100),
                        std::chrono::milliseconds bound = std::chrono::seconds(10));

}  // namespace testsupport::gui
