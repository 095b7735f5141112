#pragma once

#include <string>

#include <boost/date_time/posix_time/ptime.hpp>

#include "ui/lists/contact_list_item_base.h"

class wxStaticText;

namespace gui {

// The heading of one day in the schedule list: its weekday, day and month in
// capitals, "TODAY - " in front on the day it was built. Never selected.
class SchedulePresenceDateSeparatorListItem : public ContactListItemBase {
 public:
  SchedulePresenceDateSeparatorListItem(ListWindow* list, const boost::posix_time::ptime& day, bool today);

  const boost::posix_time::ptime& GetTime() const { return day_; }
  std::wstring GetWeekdayText() const;
  std::wstring GetMonthText() const;
  // What the row reads, as one text.
  std::wstring GetShownText() const;

  int GetRowKind() const override { return kSeparatorKind; }
  std::wstring GetRowText() const override { return std::wstring(); }
  bool IsSelectable() const override { return false; }
  bool AcceptsFocus() const override { return false; }
  bool IsExpandable() const override { return false; }

 private:
  void DoSetSelected(bool) override {}
  void DoSetExpanded(bool) override {}

  boost::posix_time::ptime day_;
  bool today_;
};

}  // namespace gui
