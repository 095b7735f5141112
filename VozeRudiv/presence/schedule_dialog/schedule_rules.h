#pragma once
// What the scheduled-presence dialog decides without a window: how an event
// falls into rows by day, what a row's time texts read, whether a form may be
// saved, and the order of rows and day headings. Times here are local
// wall-clock times.

#include <string>
#include <utility>
#include <vector>

#include <boost/date_time/posix_time/ptime.hpp>
#include <boost/shared_ptr.hpp>

namespace mdl::presence {
struct Presence;
}

namespace gui::schedule {

using boost::posix_time::ptime;

// The rows of an event from `start` to `end`: one per day it touches, cut at
// each midnight; a midnight equal to the end adds no empty row.
std::vector<std::pair<ptime, ptime>> SplitIntoDays(const ptime& start, const ptime& end);

// The three time texts of a row from `rowStart` to `rowEnd` of an event from
// `start` to `end` ("All day" is the caller's translation).
struct RowTimes {
  std::wstring first, second, third;
};
RowTimes TimeTexts(const ptime& rowStart, const ptime& rowEnd, const ptime& start, const ptime& end,
                   const std::wstring& allDay);
std::wstring DateText(const ptime& t);    // 2026-01-05
std::wstring TimeOfDayText(const ptime& t);  // 09:05

// Why a form may not be saved; None when it may.
enum class Refusal : int {
  None = 0,
  NothingToChange = 1,
  EndsInThePast = 2,
  ToNotAfterFrom = 3,
  EndNotAfterTo = 4,
  SpansDays = 6,
  SpansWeeks = 7,
  Overlaps = 8,
};

enum class Repeat { Never, Daily, Weekly, Monthly, Yearly };

struct Form {
  bool activity = false, role = false, note = false;  // each set (not "Don't change")
  bool existing = false;                               // an event opened from the list
  Repeat repeat = Repeat::Never;
  bool endsOnDate = false;
  ptime from, to, endDate, now;
  // Bit 0 Sunday .. bit 6 Saturday.
  unsigned weekdays = 0;
};
Refusal Validate(const Form& form);

// Whether a weekly event of `days` days that starts on weekday `first`
// (0 Sunday) runs into its own next occurrence on the days of `mask`.
bool WeeklyOccurrencesOverlap(int first, long days, unsigned mask);

// An event of ours the server keeps but does not apply: its priority given
// as 0. An absent priority (or any other) is active.
bool IsInactive(const mdl::presence::Presence& event);
// The event to store to make it active again: a repeating one's
// occurrence as its whole series (its times, without the occurrences), the
// priority set.
boost::shared_ptr<mdl::presence::Presence> Activated(const mdl::presence::Presence& event);

}  // namespace gui::schedule
