#include "ui/controls/bitmap_gauge.h"

#include <algorithm>

#include <wx/dcbuffer.h>
#include <wx/dcclient.h>

#include "brisolutils/log.h"
#include "brisolutils/log_channels.h"

wxBEGIN_EVENT_TABLE(wxBitmapGauge, wxWindow)
  EVT_PAINT(wxBitmapGauge::OnPaint)
wxEND_EVENT_TABLE()

wxBitmapGauge::wxBitmapGauge(wxWindow* parent, wxWindowID id, int range, const wxBitmap& bar,
                             const wxBitmap& background, const wxPoint& pos, const wxSize& size, long style,
                             const wxString& name)
    : wxWindow(parent, id, pos, size, style, name), bar_(bar), background_(background), range_(range) {
  SetBackgroundStyle(wxBG_STYLE_PAINT);
  if (bar_.IsOk()) SetSize(BarSize());
}

// In the window's units: a picture for a high-DPI screen has more pixels
// than the place it takes.
wxSize wxBitmapGauge::BarSize() const {
  return wxSize(static_cast<int>(bar_.GetLogicalWidth()), static_cast<int>(bar_.GetLogicalHeight()));
}

int wxBitmapGauge::FillWidth(int value, int range, int barWidth) {
  if (range == 0 || value <= 0) return 0;
  const int fill = static_cast<int>(static_cast<double>(value) / range * barWidth);
  return std::clamp(fill, 0, barWidth);
}

void wxBitmapGauge::SetValue(int value) {
  BLOG_DEBUG(brisol::log_channel::gui) << L"Set value for gauge(" << GetLabel().ToStdWstring() << L"): " << value;
  value_ = value;
  Refresh(false);
}

wxSize wxBitmapGauge::DoGetBestSize() const {
  return bar_.IsOk() ? BarSize() : wxSize(1, 1);
}

void wxBitmapGauge::OnPaint(wxPaintEvent&) {
  wxAutoBufferedPaintDC dc(this);
  DrawGauge(dc);
}

void wxBitmapGauge::DrawGauge(wxDC& dc) {
  dc.SetBackground(wxBrush(GetParent()->GetBackgroundColour()));
  dc.Clear();
  if (background_.IsOk()) dc.DrawBitmap(background_, 0, 0, false);
  if (!IsEnabled() || !bar_.IsOk()) return;
  const wxSize bar = BarSize();
  const int fill = FillWidth(value_, range_, bar.GetWidth());
  if (fill <= 0) return;
  // The bar's left part, drawn as the bitmap itself so a picture with more
  // pixels than its place keeps them.
  wxDCClipper clip(dc, wxRect(0, 0, fill, bar.GetHeight()));
  dc.DrawBitmap(bar_, 0, 0, true);
}
