#pragma once

#include <wx/panel.h>

class wxBitmap;
class wxStaticBitmap;

namespace gui {

// The small panel that holds the picture beside a sign-in field or button
// (a check mark, a busy indicator), centred in it.
class wxPanelTabEx : public wxPanel {
 public:
  wxPanelTabEx(wxWindow* parent, const wxBitmap& bitmap);

  void SetBitmap(const wxBitmap& bitmap);
  wxStaticBitmap* GetStaticBitmap() const { return bitmap_; }
  // A picture only: never a stop of the Tab key.
  bool AcceptsFocus() const override { return false; }
  bool AcceptsFocusFromKeyboard() const override { return false; }

 private:
  wxStaticBitmap* bitmap_ = nullptr;
};

}  // namespace gui
