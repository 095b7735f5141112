#include "dialogs/external_apps/ez_grid.h"

#include <wx/dcclient.h>

namespace gui {

EzGrid::EzGrid(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size, long style,
               const wxString& name)
    : wxGrid(parent, id, pos, size, style, name) {
  wxClientDC dc(this);
  dc.SetFont(GetLabelFont());
  const int height = dc.GetTextExtent("W").GetHeight();
  SetColLabelSize(height + 6);
  SetDefaultRowSize(height + 4, true);
  Bind(wxEVT_GRID_CELL_LEFT_CLICK, &EzGrid::OnCellLeftClick, this);
}

void EzGrid::OnCellLeftClick(wxGridEvent& event) {
  SelectRow(event.GetRow());
  // Releasing the button on the current cell then opens its editor.
  m_waitForSlowClick = true;
  SetGridCursor(event.GetRow(), event.GetCol());
  // Consumed: the grid's own click handling does not run.
}

}  // namespace gui
