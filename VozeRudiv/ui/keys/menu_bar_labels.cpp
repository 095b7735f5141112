#include "ui/keys/menu_bar_labels.h"

#include <wx/frame.h>
#include <wx/menu.h>

namespace gui {

namespace {

wxMenuItem* FindItem(const wxFrame& frame, int commandId) {
  wxMenuBar* bar = frame.GetMenuBar();
  return bar ? bar->FindItem(commandId) : nullptr;
}

}  // namespace

std::optional<std::wstring> MenuBarLabels::GetLabel(int commandId) const {
  const wxMenuItem* item = FindItem(frame_, commandId);
  if (!item) {
    return std::nullopt;
  }
  return item->GetItemLabel().ToStdWstring();
}

void MenuBarLabels::SetLabel(int commandId, const std::wstring& label) {
  if (wxMenuItem* item = FindItem(frame_, commandId)) {
    item->SetItemLabel(label);
  }
}

}  // namespace gui
