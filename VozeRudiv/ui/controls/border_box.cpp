/*
 * Draws a rounded frame on a borderless panel and keeps child controls clear of it through nested
 * sizers. Controls go into the inner sizer, whose margin inside the outer one is wider than the
 * stroke.
 */
#include "ui/controls/border_box.h"

#include <memory>

#include <wx/dcclient.h>
#include <wx/graphics.h>
#include <wx/sizer.h>

namespace gui {

wxBEGIN_EVENT_TABLE(BorderBox, wxPanel)
  EVT_PAINT(BorderBox::OnPaint)
wxEND_EVENT_TABLE()

BorderBox::BorderBox(wxWindow* parent, wxWindowID id)
    : wxPanel(parent, id, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxBORDER_NONE, "groupBox"),
      pen_(wxColour(220, 220, 220), 2, wxPENSTYLE_SOLID) {
  auto* outer = new wxBoxSizer(wxVERTICAL);
  content_ = new wxBoxSizer(wxVERTICAL);
  outer->Add(content_, 1, wxEXPAND | wxALL, kInset);
  // The panel now owns outer, and outer owns content_, so content_ is never deleted here.
  SetSizer(outer);
}

wxRect2DDouble BorderBox::FrameRect(const wxSize& size) {
  // Right and bottom edges are the last pixels inside.
  const double width = size.GetWidth();
  const double height = size.GetHeight();
  // The 2-pixel pen is centred on this rectangle: for 100 by 50 it spans 1 to 99 and 1 to 49, so
  // the stroke covers 0 to 100 and 0 to 50 without being clipped.
  return wxRect2DDouble(1, 1, width - 2, height - 2);
}

void BorderBox::OnPaint(wxPaintEvent&) {
  wxPaintDC dc(this);
  std::unique_ptr<wxGraphicsContext> gc(wxGraphicsContext::Create(dc));
  if (!gc) return;
  gc->SetPen(pen_);
  const wxRect2DDouble r = FrameRect(GetClientSize());
  gc->DrawRoundedRectangle(r.m_x, r.m_y, r.m_width, r.m_height, 3.0);
}

}  // namespace gui
