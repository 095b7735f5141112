#pragma once

#include <string>

#include "ui/lists/list_window.h"

namespace gui {

class CallDiversionDialog;
class CallDiversionListItem;

// The activity diversion dialog's rows, in the order they are added; a click
// opens the row in the dialog's form.
class CallDiversionListWindow : public PlainListWindow {
 public:
  CallDiversionListWindow(CallDiversionDialog* dialog, wxWindow* parent, wxWindowID id = wxID_ANY,
                          const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize, long style = 0,
                          const wxString& name = "CallDiversionListWindow");

  void OnListItemLClick(ListItem* item) override;
  CallDiversionListItem* GetSelectedDiversionItem() const;
  void RemoveItemsForActivity(const std::wstring& activityId);

 private:
  CallDiversionDialog* dialog_;
};

}  // namespace gui
