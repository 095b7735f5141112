#include "gui/screenshot.h"

#include <wx/bitmap.h>
#include <wx/dcmemory.h>
#include <wx/dcscreen.h>
#include <wx/image.h>
#include <wx/toplevel.h>
#include <wx/window.h>

#include <cstdlib>
#include <stdexcept>

#include "gui/pump.h"

namespace testsupport::gui {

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

  const wxRect area = window.GetScreenRect();
  return SaveScreenArea(area.x, area.y, area.width, area.height, name);
}

std::filesystem::path SaveScreenArea(int x, int y, int width, int height, const std::string& name) {
  wxRect area(x, y, width, height);
  area.Intersect(wxRect(wxPoint(0, 0), wxGetDisplaySize()));
  if (area.IsEmpty()) {
    throw std::runtime_error("screenshot " + name + ": the window lies outside the screen");
  }
  wxBitmap bitmap(area.GetWidth(), area.GetHeight(), 24);
  {
    wxScreenDC screen;
    wxMemoryDC memory(bitmap);
    memory.Blit(0, 0, area.GetWidth(), area.GetHeight(), &screen, area.GetX(), area.GetY());
  }
  if (wxImage::FindHandler(wxBITMAP_TYPE_PNG) == nullptr) {
    wxImage::AddHandler(new wxPNGHandler);
  }
  const std::filesystem::path folder = ScreenshotFolder();
  std::filesystem::create_directories(folder);
  const std::filesystem::path file = folder / (name + ".png");
  if (!bitmap.ConvertToImage().SaveFile(wxString::FromUTF8(file.string()), wxBITMAP_TYPE_PNG)) {
    throw std::runtime_error("screenshot " + name + ": cannot write " + file.string());
  }
  return file;
}

}  // namespace testsupport::gui
