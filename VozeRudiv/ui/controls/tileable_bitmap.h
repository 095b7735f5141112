#pragma once

#include <wx/image.h>
#include <wx/window.h>

// A background strip: its background colour with one picture stretched
// across its whole width at the picture's height.
class wxTileableBitmap : public wxWindow {
 public:
  wxTileableBitmap(wxWindow* parent, wxWindowID id, const wxBitmap& bitmap);
  // A plain picture of one colour.
  wxTileableBitmap(wxWindow* parent, wxWindowID id, const wxColour& colour, int width, int height);

 private:
  void OnPaint(wxPaintEvent& event);
  void OnEraseBackground(wxEraseEvent&) {}

  wxImage image_;
  int width_;
  int height_;

  wxDECLARE_EVENT_TABLE();
};
