#pragma once

#include <wx/geometry.h>
#include <wx/panel.h>
#include <wx/pen.h>

class wxBoxSizer;

namespace gui {

// A label-less group frame: a thin light-grey rounded rectangle around a
// group of controls. GTK has no hook to paint a static box's frame, so this
// is a panel that draws the frame itself; put the framed controls into it
// (as children) and into GetContentSizer(), which keeps them 3 pixels inside.
class BorderBox : public wxPanel {
 public:
  static constexpr int kInset = 3;

  BorderBox(wxWindow* parent, wxWindowID id);

  wxBoxSizer* GetContentSizer() const { return content_; }
  void GetBordersForSizer(int* borderTop, int* borderOther) const {
    *borderTop = kInset;
    *borderOther = kInset;
  }

  // The frame of a box of that size: x, y, width, height.
  static wxRect2DDouble FrameRect(const wxSize& size);

 private:
  void OnPaint(wxPaintEvent& event);

  wxPen pen_;
  wxBoxSizer* content_;

  wxDECLARE_EVENT_TABLE();
};

}  // namespace gui
