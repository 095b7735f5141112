/*
 * Holds one month's rows in order and passes clicks on them to the dialog. SortKey alone defines
 * the order, so callers may add rows in any sequence. A separator is made with the first row of
 * its day and found again by its date. The list does not own the dialog it reports to.
 */
#include "presence/schedule_dialog/schedule_presence_list_window.h"

#include <tuple>

#include <wx/wupdlock.h>

#include "presence/schedule_dialog/schedule_presence_date_separator_list_item.h"
#include "presence/schedule_dialog/schedule_presence_dialog.h"
#include "presence/schedule_dialog/schedule_presence_list_item.h"

namespace gui {

namespace {

using boost::posix_time::ptime;

// Every item of the list belongs to one month: a day's separator sorts before
// its rows, rows by their start and then their end.
std::tuple<int, int, ptime, ptime> SortKey(ListItem* item) {
  if (auto* row = dynamic_cast<SchedulePresenceListItem*>(item)) {
    return {static_cast<int>(row->GetRowStart().date().day()), 1, row->GetRowStart(), row->GetRowEnd()};
  }
  if (auto* separator = dynamic_cast<SchedulePresenceDateSeparatorListItem*>(item)) {
    // The 0 here against the 1 of a row settles the order within a day, so these unset times are
    // never compared with a row's. For the 5th, the separator's (5, 0) sorts before each row's (5,
    // 1).
    return {static_cast<int>(separator->GetTime().date().day()), 0, ptime(), ptime()};
  }
  return {0, 0, ptime(), ptime()};
}

}  // namespace

SchedulePresenceListWindow::SchedulePresenceListWindow(SchedulePresenceDialog* dialog, wxWindow* parent, long style)
    : PlainListWindow(parent, kListId, wxDefaultPosition, wxDefaultSize, style | wxVSCROLL | wxHSCROLL,
                      "SchedulePresenceListWindow"),
      dialog_(dialog) {
  SetSortFunction([](ListItem* a, ListItem* b) { return SortKey(a) < SortKey(b); });
}

void SchedulePresenceListWindow::AddRowWithSeparator(SchedulePresenceListItem* row, bool today) {
  const auto day = row->GetRowStart().date();
  bool found = false;
  for (ListItem* item : GetItems()) {
    auto* separator = dynamic_cast<SchedulePresenceDateSeparatorListItem*>(item);
    if (separator && separator->GetTime().date() == day) found = true;
  }
  // The today flag matters only when the separator is made; for a day that already has one it is
  // ignored.
  if (!found) AddItem(new SchedulePresenceDateSeparatorListItem(this, ptime(day), today));
  AddItem(row);
}

void SchedulePresenceListWindow::RemoveEventRows(const std::wstring& eventId) {
  wxWindowUpdateLocker freeze(this);
  Items gone;
  // An event may have several rows, one for each day it touches. They are collected first so that
  // the list is not changed while it is being walked; separators are not collected.
  for (ListItem* item : GetItems()) {
    auto* row = dynamic_cast<SchedulePresenceListItem*>(item);
    if (row && row->GetEvent()->presenceId == eventId) gone.push_back(row);
  }
  RemoveItems(gone);
}

SchedulePresenceListItem* SchedulePresenceListWindow::GetSelectedRow() const {
  // Null when nothing is selected or the selected item is not a row.
  return dynamic_cast<SchedulePresenceListItem*>(GetSelectedItem());
}

void SchedulePresenceListWindow::OnListItemLClick(ListItem* item) {
  if (!item || !item->IsSelectable()) return;
  // The base class selects the row first, as SelectItem expects.
  ListWindow::OnListItemLClick(item);
  if (auto* row = dynamic_cast<SchedulePresenceListItem*>(item)) dialog_->SelectItem(row);
}

}  // namespace gui
