#pragma once

#include <string>

#include <wx/frame.h>

class wxCommandEvent;

namespace gui {

// A small borderless frame with one line of text and a close button, kept
// above the main window until the user closes it (the button or Escape);
// several may be open at once, the newest with the keyboard.
// Semi-transparent where the desktop composes windows. GUI thread.
class NotificationWindow : public wxFrame {
 public:
  static constexpr int kTransparency = 190;

  // Built hidden; ShowNotfication shows it.
  NotificationWindow(wxWindow* parent, int id, const std::wstring& text, const wxPoint& position);

  void ShowNotfication(wxShowEffect effect);

 private:
  void OnCloseBtn(wxCommandEvent& event);

  wxShowEffect effect_ = wxSHOW_EFFECT_NONE;
  wxWindow* close_ = nullptr;
};

// Shows `text` over the main window: 40 pixels below its top edge and
// centred on it, as wide as the text plus 30 pixels. The window owns it.
NotificationWindow* ShowNotificationMessage(wxWindow& mainWindow, const std::wstring& text);

}  // namespace gui
