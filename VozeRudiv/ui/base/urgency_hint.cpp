#include "ui/base/urgency_hint.h"

#include <dlfcn.h>
#include <wx/window.h>

namespace gui {

// GTK is loaded by the toolkit; its development files are not needed for one
// call (as for the menu pictures).
void SetUrgencyHint(wxWindow& window, bool urgent) {
  using SetHint = void (*)(void*, int);
  static const auto setHint = reinterpret_cast<SetHint>(dlsym(RTLD_DEFAULT, "gtk_window_set_urgency_hint"));
  if (setHint && window.GetHandle()) setHint(window.GetHandle(), urgent ? 1 : 0);
}

}  // namespace gui
