/*
 * Marks a focused control with a thin frame in one shared colour, either painted into a copy of
 * its picture or drawn onto a device context.
 */
#include "controls/focus_look.h"

#include <wx/bitmap.h>
#include <wx/brush.h>
#include <wx/dc.h>
#include <wx/image.h>
#include <wx/pen.h>
#include <wx/window.h>

#include "controls/control_look.h"

namespace gui {

wxColour GetFocusFrameColour() { return ControlLook().GetStyleColour(L"listitem-focus", wxColour(255, 127, 0)); }

wxBitmap WithFocusFrame(const wxBitmap& picture) {
  if (!picture.IsOk()) return picture;
  wxImage image = picture.ConvertToImage();
  // SetAlpha needs an alpha channel, and the frame must be opaque even where the picture's edge is
  // transparent.
  if (!image.HasAlpha()) image.InitAlpha();
  const int w = image.GetWidth();
  const int h = image.GetHeight();
  const wxColour colour = GetFocusFrameColour();
  const auto mark = [&](int x, int y) {
    image.SetRGB(x, y, colour.Red(), colour.Green(), colour.Blue());
    image.SetAlpha(x, y, wxALPHA_OPAQUE);
  };
  for (int x = 0; x < w; ++x) {
    mark(x, 0);
    mark(x, h - 1);
  }
  for (int y = 0; y < h; ++y) {
    mark(0, y);
    mark(w - 1, y);
  }
  // The scale factor is carried over: a 64-pixel picture at factor 2 still measures 32 logical
  // units.
  wxBitmap framed(image, -1, picture.GetScaleFactor());
  return framed;
}

void DrawFocusFrame(wxWindow& window, wxDC& dc, const wxRect& area) {
  dc.SetPen(wxPen(GetFocusFrameColour(), window.FromDIP(1)));
  dc.SetBrush(*wxTRANSPARENT_BRUSH);
  dc.DrawRectangle(area);
  // Takes this frame's pen and brush out of the device context, so later drawing sets its own.
  dc.SetPen(wxNullPen);
  dc.SetBrush(wxNullBrush);
}

}  // namespace gui
