#include "ui/controls/shortening_choice.h"

#include <gtk/gtk.h>
#include <wx/choice.h>

namespace gui {

void LetChoiceShorten(wxChoice& choice) {
  choice.SetMinSize(wxSize(choice.FromDIP(60), -1));
  // The toolkit's combo box is as wide as its widest entry unless its text
  // may be shortened.
  GtkWidget* widget = choice.GetHandle();
  if (widget == nullptr || !GTK_IS_CELL_LAYOUT(widget)) return;
  GList* cells = gtk_cell_layout_get_cells(GTK_CELL_LAYOUT(widget));
  for (GList* cell = cells; cell != nullptr; cell = cell->next) {
    if (GTK_IS_CELL_RENDERER_TEXT(cell->data)) g_object_set(cell->data, "ellipsize", PANGO_ELLIPSIZE_END, nullptr);
  }
  g_list_free(cells);
}

void WidenChoiceToItsEntries(wxChoice& choice) {
  choice.InvalidateBestSize();
  const wxSize best = choice.GetBestSize();
  const wxSize least = choice.GetMinSize();
  if (least.x < best.x) choice.SetMinSize(wxSize(best.x, least.y));
}

}  // namespace gui
