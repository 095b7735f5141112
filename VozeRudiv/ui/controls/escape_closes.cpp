/*
 * Hooks Escape at window level, ahead of the focused control's key handling, and passes every
 * other key on.
 */
#include "ui/controls/escape_closes.h"

#include <wx/event.h>
#include <wx/toplevel.h>

namespace gui {

void CloseOnEscape(wxTopLevelWindow& window) {
  window.Bind(wxEVT_CHAR_HOOK, [&window](wxKeyEvent& event) {
    if (event.GetKeyCode() == WXK_ESCAPE && !event.HasAnyModifiers()) {
      window.Close();
      return;
    }
    event.Skip();
  });
}

}  // namespace gui
