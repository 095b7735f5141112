#pragma once

#include "ui/lists/list_window.h"

namespace gui {

class CallerIdDialog;

// The caller-id dialog's rows; a click sends the row's line to the dialog.
class CallerIdListWindow : public PlainListWindow {
 public:
  CallerIdListWindow(CallerIdDialog* dialog, wxWindow* parent, wxWindowID id = wxID_ANY,
                     const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize, long style = 0,
                     const wxString& name = "CallerIdListWindow");

  void OnListItemLClick(ListItem* item) override;

 private:
  CallerIdDialog* dialog_;
};

}  // namespace gui
