#pragma once

#include <string>

#include "ui/lists/list_window.h"

namespace gui {

class SchedulePresenceDialog;
class SchedulePresenceListItem;

// The month's rows, each day headed by its date separator, in the order of
// their start and end. A click on a row opens it in the dialog's form.
class SchedulePresenceListWindow : public PlainListWindow {
 public:
  static constexpr int kListId = 7104;

  SchedulePresenceListWindow(SchedulePresenceDialog* dialog, wxWindow* parent, long style = 0);

  // Adds the row, after the separator of its day (made when there is none).
  void AddRowWithSeparator(SchedulePresenceListItem* row, bool today);
  void RemoveEventRows(const std::wstring& eventId);
  SchedulePresenceListItem* GetSelectedRow() const;

  void OnListItemLClick(ListItem* item) override;

 private:
  SchedulePresenceDialog* dialog_;
};

}  // namespace gui
