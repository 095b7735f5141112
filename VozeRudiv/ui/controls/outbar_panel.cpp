#include "ui/controls/outbar_panel.h"

wxOutbarPanel::wxOutbarPanel(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size)
    : wxPanel(parent, id, pos, size, wxTAB_TRAVERSAL | wxBORDER_NONE, "panel") {}
