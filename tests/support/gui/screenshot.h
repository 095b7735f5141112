#pragma once

#include <filesystem>
#include <string>

class wxWindow;

namespace testsupport::gui {

// Where screenshots go: $VOZERUDIV_SCREENSHOT_DIR when set (the GUI test
// registration sets it to <build>/screenshots), else that folder as it was
// at build time.
std::filesystem::path ScreenshotFolder();

// Draws the window as it is on the screen (children, native controls and
// all) into <folder>/<name>.png, for a person to look at, and returns the
// file's path. The window is raised and the loop runs until it is painted
// first. Throws std::runtime_error when the window is not on the screen or
// the file cannot be written.
std::filesystem::path SaveScreenshot(wxWindow& window, const std::string& name);

// The same for an area of the screen, in screen pixels: for windows of
// another process (the program under test) found by other means.
std::filesystem::path SaveScreenArea(int x, int y, int width, int height, const std::string& name);

}  // namespace testsupport::gui
