#pragma once

#include "ui/lists/list_window.h"

namespace gui {

class PresenceShortcutDialog;
class PresenceShortcutListItem;

// The shortcut dialog's rows, in the server's order; a click selects the
// row and then opens it in the dialog's form.
class PresenceShortcutListWindow : public PlainListWindow {
 public:
  PresenceShortcutListWindow(PresenceShortcutDialog* dialog, wxWindow* parent, wxWindowID id = wxID_ANY,
                             const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize,
                             long style = 0, const wxString& name = "PresenceShortcutListWindow");

  void OnListItemLClick(ListItem* item) override;
  PresenceShortcutListItem* GetSelectedShortcutItem() const;

 private:
  PresenceShortcutDialog* dialog_;
};

}  // namespace gui
