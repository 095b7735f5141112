#include "gui/input.h"

#include <wx/toplevel.h>
#include <wx/uiaction.h>
#include <wx/utils.h>
#include <wx/window.h>

#include "gui/pump.h"

namespace testsupport::gui {

bool ShowAndActivate(wxTopLevelWindow& window) {
  const wxPoint wanted = window.GetPosition();
  window.Show();
  window.Raise();
  if (!PumpUntil([&] { return window.IsShownOnScreen(); })) {
    return false;
  }
  // A window manager places new windows by its own rules; moved once it is
  // mapped, the window goes where the test created it, so tests can put
  // windows side by side and click on each.
  if (window.GetPosition() != wanted) {
    window.Move(wanted);
    PumpUntil([&] { return window.GetPosition() == wanted; }, std::chrono::milliseconds(2000));
  }
  // The pointer stays inside, so that a focus that follows it (no window
  // manager) stays here too.
  MovePointerTo(window.GetScreenRect().GetPosition() + wxPoint(window.GetSize().x / 2, window.GetSize().y / 2));
  return PumpUntil([&] { return window.IsActive(); }, std::chrono::milliseconds(3000));
}

void MovePointerTo(const wxPoint& screenPoint) {
  wxUIActionSimulator simulator;
  simulator.MouseMove(screenPoint);
  PumpUntil([&] { return wxGetMouseState().GetPosition() == screenPoint; }, std::chrono::milliseconds(2000));
  PumpIdle();
}

void ClickOn(wxWindow& window, wxMouseButton button) {
  const wxRect area = window.GetScreenRect();
  MovePointerTo(area.GetPosition() + wxPoint(area.GetWidth() / 2, area.GetHeight() / 2));
  wxUIActionSimulator simulator;
  simulator.MouseClick(button);
  PumpIdle();
}

void PressKey(int keyCode, int modifiers) {
  wxUIActionSimulator simulator;
  simulator.Char(keyCode, modifiers);
  PumpIdle();
}

void TypeText(const char* text) {
  wxUIActionSimulator simulator;
  simulator.Text(text);
  PumpIdle();
}

}  // namespace testsupport::gui
