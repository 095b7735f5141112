/*
 * Draws a strip by filling the client area with the background colour and stretching one picture
 * over its top. Both constructors reduce their source to image_ and its size, so OnPaint has a
 * single path.
 */
#include "ui/controls/tileable_bitmap.h"

#include <memory>

#include <wx/dcclient.h>
#include <wx/graphics.h>

wxBEGIN_EVENT_TABLE(wxTileableBitmap, wxWindow)
  EVT_PAINT(wxTileableBitmap::OnPaint)
  EVT_ERASE_BACKGROUND(wxTileableBitmap::OnEraseBackground)
wxEND_EVENT_TABLE()

wxTileableBitmap::wxTileableBitmap(wxWindow* parent, wxWindowID id, const wxBitmap& bitmap)
    : wxWindow(parent, id, wxDefaultPosition, wxDefaultSize, 0, "panel"),
      image_(bitmap.ConvertToImage()),
      width_(bitmap.GetWidth()),
      height_(bitmap.GetHeight()) {
  // The -1 leaves the width free; only the height is held to the picture's.
  SetMinSize(wxSize(-1, height_));
}

wxTileableBitmap::wxTileableBitmap(wxWindow* parent, wxWindowID id, const wxColour& colour, int width, int height)
    : wxWindow(parent, id, wxDefaultPosition, wxDefaultSize, 0, "panel"),
      image_(width, height),
      width_(width),
      height_(height) {
  image_.SetRGB(wxRect(0, 0, width, height), colour.Red(), colour.Green(), colour.Blue());
  SetMinSize(wxSize(-1, height_));
}

void wxTileableBitmap::OnPaint(wxPaintEvent&) {
  // Created before the early return below, since a paint handler has to make a paint DC even when
  // it draws nothing.
  wxPaintDC dc(this);
  const wxSize size = GetClientSize();
  std::unique_ptr<wxGraphicsContext> gc(wxGraphicsContext::Create(dc));
  if (!gc) return;
  gc->SetPen(*wxTRANSPARENT_PEN);
  gc->SetBrush(wxBrush(GetBackgroundColour()));
  gc->DrawRectangle(0, 0, size.GetWidth(), size.GetHeight());
  if (image_.IsOk()) gc->DrawBitmap(wxBitmap(image_), 0, 0, size.GetWidth(), height_);
}
