#include "ui/controls/popup_menu.h"

#include <wx/menu.h>
#include <wx/tooltip.h>
#include <wx/utils.h>
#include <wx/weakref.h>
#include <wx/window.h>

#include "ui/controls/control_look.h"

namespace gui {

std::unique_ptr<wxMenu> BuildPopupMenu(const std::vector<MenuContent>& entries, int firstId, bool literalAmpersands) {
  // Load every picture first: a missing one ends the click with no menu.
  std::vector<const wxBitmap*> pictures;
  pictures.reserve(entries.size());
  for (const auto& e : entries) {
    pictures.push_back(!e.separator && !e.bitmapName.empty() ? &ControlLook().GetBitmap(e.bitmapName) : nullptr);
  }
  auto menu = std::make_unique<wxMenu>();
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const MenuContent& e = entries[i];
    if (e.separator) {
      menu->AppendSeparator();
      continue;
    }
    wxString text(e.text);
    if (literalAmpersands) text.Replace("&", "&&");
    const bool check = e.bitmapName.empty() && e.checkable;
    const int id = firstId + static_cast<int>(i);
    auto* item = new wxMenuItem(menu.get(), id, text, text, check ? wxITEM_CHECK : wxITEM_NORMAL);
    if (pictures[i]) item->SetBitmap(*pictures[i]);
    menu->Append(item);
    if (check && e.checked) item->Check(true);
    item->Enable(e.enabled);
  }
  return menu;
}

void PopupMenuBelow(wxWindow& owner, wxMenu& menu) {
  // The chosen entry's handler may have destroyed the owner.
  const wxWeakRef<wxWindow> alive(&owner);
  // The owner's tip, shown as the pointer rested on it, stayed over the
  // menu's first entry while the menu was open: it goes meanwhile.
  const wxToolTip* shown = owner.GetToolTip();
  const wxString tip = shown ? shown->GetTip() : wxString();
  if (shown) owner.UnsetToolTip();
  owner.PopupMenu(&menu, 0, owner.GetSize().GetHeight());
  if (alive && !tip.empty() && owner.GetToolTipText().empty()) owner.SetToolTip(tip);
  if (alive && !owner.GetScreenRect().Contains(wxGetMousePosition())) {
    wxMouseEvent leave(wxEVT_LEAVE_WINDOW);
    leave.SetEventObject(&owner);
    owner.ProcessWindowEvent(leave);
  }
}

}  // namespace gui
