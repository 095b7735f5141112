#include "ui/controls/outbar_panel.h"

#include <gtk/gtk.h>
#include <wx/sizer.h>

wxOutbarPanel::wxOutbarPanel(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size)
    : wxScrolled<wxPanel>(parent, id, pos, size, wxTAB_TRAVERSAL | wxBORDER_NONE | wxHSCROLL | wxVSCROLL, "panel") {
  SetScrollRate(FromDIP(10), FromDIP(10));
  // A page that scrolls shows its scroll bar: the toolkit's overlay bar
  // shows only under a moving pointer, and the page looked cut.
  if (GtkWidget* scrolled = GetHandle(); scrolled && GTK_IS_SCROLLED_WINDOW(scrolled))
    gtk_scrolled_window_set_overlay_scrolling(GTK_SCROLLED_WINDOW(scrolled), FALSE);
}

wxSize wxOutbarPanel::DoGetBestSize() const {
  if (wxSizer* sizer = GetSizer()) return sizer->CalcMin();
  return wxScrolled<wxPanel>::DoGetBestSize();
}
