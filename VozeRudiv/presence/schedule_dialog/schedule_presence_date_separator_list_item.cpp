/*
 * Builds the heading row of one day out of small static texts and reads the same texts back as the
 * row's spoken name. The constructor creates the labels first and sets the accessible name last,
 * because GetShownText collects it from the child windows that exist by then.
 */
#include "presence/schedule_dialog/schedule_presence_date_separator_list_item.h"

#include <cstdio>

#include <wx/sizer.h>
#include <wx/stattext.h>

#include "ui/base/translate.h"
#include "ui/controls/accessibility.h"
#include "ui/lists/list_window.h"

namespace gui {

namespace {

const wxColour kBackground(235, 235, 235);
const wxColour kText(125, 125, 125);

}  // namespace

SchedulePresenceDateSeparatorListItem::SchedulePresenceDateSeparatorListItem(ListWindow* list,
                                                                             const boost::posix_time::ptime& day,
                                                                             bool today)
    : ContactListItemBase(list, list, wxVERTICAL, wxID_ANY, wxDefaultPosition,
                          wxDefaultSize, wxTAB_TRAVERSAL, "SchedulePresenceDateSeparatorListItem"),
      day_(day),
      today_(today) {
  SetBackgroundColour(kBackground);
  auto* outer = new wxBoxSizer(wxVERTICAL);
  outer->Add(0, 7);
  auto* row = new wxBoxSizer(wxHORIZONTAL);
  row->Add(7, 0);
  // Adds one label at the end of the row. Labels are read back in the order they are created here,
  // so the calls below must follow the reading order.
  const auto text = [this, row](const wxString& label) {
    auto* shown = new wxStaticText(this, wxID_ANY, label, wxDefaultPosition, wxDefaultSize, wxST_NO_AUTORESIZE,
                                   "staticText");
    shown->SetForegroundColour(kText);
    row->Add(shown, 0, wxALIGN_CENTER_VERTICAL);
  };
  if (today_) {
    text(Tr("TODAY"));
    text(" - ");
  }
  wchar_t day2[4];
  // Two digits and the terminator fit the four characters; the 7th is written "07".
  std::swprintf(day2, 4, L"%02d", static_cast<int>(day_.date().day()));
  text(GetWeekdayText() + L" " + day2 + L" " + GetMonthText());
  outer->Add(row, 1, wxEXPAND | wxALL, 5);
  outer->Add(0, 7);
  ReplaceRowSizer(outer);
  // A heading between the days' rows: heard as the day it stands for.
  SetAccessibleRole(*this, AccessibleRole::Label);
  SetAccessibleName(*this, GetShownText());
}

std::wstring SchedulePresenceDateSeparatorListItem::GetWeekdayText() const {
  static const char* const kDays[] = {"SUNDAY", "MONDAY", "TUESDAY", "WEDNESDAY", "THURSDAY", "FRIDAY", "SATURDAY"};
  // Boost counts weekdays from 0 for Sunday, which is why the table starts there.
  return Tr(kDays[day_.date().day_of_week().as_number()]);
}

std::wstring SchedulePresenceDateSeparatorListItem::GetMonthText() const {
  static const char* const kMonths[] = {"JANUARY", "FEBRUARY", "MARCH",     "APRIL",   "MAY",      "JUNE",
                                        "JULY",    "AUGUST",   "SEPTEMBER", "OCTOBER", "NOVEMBER", "DECEMBER"};
  const int month = day_.date().month();
  // Boost's months run from 1 to 12, the table from 0; the check keeps the index inside it.
  if (month < 1 || month > 12) return std::wstring();
  return Tr(kMonths[month - 1]);
}

std::wstring SchedulePresenceDateSeparatorListItem::GetShownText() const {
  std::wstring shown;
  for (wxWindow* child : GetChildren()) {
    // Joined without separators, so the blanks must be in the labels themselves: "TODAY", " - "
    // and "MONDAY 07 APRIL" read "TODAY - MONDAY 07 APRIL".
    if (auto* text = dynamic_cast<wxStaticText*>(child)) shown += text->GetLabel().ToStdWstring();
  }
  return shown;
}

}  // namespace gui
