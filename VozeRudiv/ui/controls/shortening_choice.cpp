#include "ui/controls/shortening_choice.h"

#include <algorithm>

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
  // The toolkit measures a combo box's height by the entry it shows: with
  // none chosen yet it is as tall as its arrow, whatever the text's size
  // (34 pixels, where an entry at twice the text needs 46), and that height
  // stays once measured. So it is measured with an entry shown.
  const int chosen = choice.GetSelection();
  if (chosen == wxNOT_FOUND && choice.GetCount() > 0) choice.SetSelection(0);
  choice.InvalidateBestSize();
  const wxSize best = choice.GetBestSize();
  if (chosen == wxNOT_FOUND && choice.GetCount() > 0) choice.SetSelection(wxNOT_FOUND);
  const wxSize least = choice.GetMinSize();
  choice.SetMinSize(wxSize(std::max(least.x, best.x), std::max(least.y, best.y)));
}

}  // namespace gui
