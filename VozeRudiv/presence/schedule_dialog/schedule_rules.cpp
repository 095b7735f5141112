/*
 * Holds the date and time logic of the scheduled presences, free of any controls: splitting an
 * event into day rows, wording their times, judging a form before it is saved, and turning an
 * inactive event into an active one. The functions keep no state and work on the values passed in.
 * TimeTexts expects row bounds as SplitIntoDays cuts them, and Validate relies on
 * WeeklyOccurrencesOverlap for long weekly events.
 */
#include "presence/schedule_dialog/schedule_rules.h"

#include <cstdio>

#include <boost/date_time/posix_time/posix_time.hpp>
#include <boost/make_shared.hpp>

#include "engine/presence/presence_document.h"

namespace gui::schedule {

namespace {

using boost::posix_time::hours;
using boost::posix_time::time_duration;

// A time that is itself midnight gives the midnight one day later, not the same one.
ptime NextMidnight(const ptime& t) { return ptime(t.date()) + hours(24); }

long Minutes(const ptime& from, const ptime& to) { return static_cast<long>((to - from).total_seconds() / 60); }

bool Has(unsigned mask, int weekday) { return (mask >> weekday) & 1u; }

}  // namespace

std::vector<std::pair<ptime, ptime>> SplitIntoDays(const ptime& start, const ptime& end) {
  std::vector<std::pair<ptime, ptime>> rows;
  if (start.is_special() || end.is_special()) return rows;
  ptime midnight = NextMidnight(start);
  // An event ending exactly at midnight stays in the day before, so no empty row follows. From
  // 22:00 on the 3rd to 02:00 on the 5th gives three rows: 22:00 to midnight, the whole 4th, and
  // midnight to 02:00. Unset times give no rows.
  if (end <= midnight) {
    rows.emplace_back(start, end);
    return rows;
  }
  rows.emplace_back(start, midnight);
  for (ptime next = midnight + hours(24); next < end; next += hours(24)) {
    rows.emplace_back(midnight, next);
    midnight = next;
  }
  rows.emplace_back(midnight, end);
  return rows;
}

std::wstring DateText(const ptime& t) {
  if (t.is_special()) return std::wstring();
  wchar_t text[16];
  const auto d = t.date();
  std::swprintf(text, 16, L"%04d-%02d-%02d", static_cast<int>(d.year()), static_cast<int>(d.month()),
                static_cast<int>(d.day()));
  return text;
}

std::wstring TimeOfDayText(const ptime& t) {
  if (t.is_special()) return std::wstring();
  wchar_t text[8];
  const time_duration of = t.time_of_day();
  std::swprintf(text, 8, L"%02i:%02i", static_cast<int>(of.hours()), static_cast<int>(of.minutes()));
  return text;
}

RowTimes TimeTexts(const ptime& rowStart, const ptime& rowEnd, const ptime& start, const ptime& end,
                   const std::wstring& allDay) {
  // Only a row covering a full day is 24 hours long. For an event from 22:00 on the 3rd to 02:00
  // on the 4th, the first row ends at midnight, already another date, so it shows 22:00 with the
  // event's end date and 02:00; the second row shows 00:00 and 02:00.
  if (rowEnd - rowStart == hours(24)) return {allDay, DateText(end), TimeOfDayText(end)};
  if (rowStart == start && rowStart.date() == rowEnd.date()) return {TimeOfDayText(start), TimeOfDayText(end), {}};
  if (rowStart == start) return {TimeOfDayText(start), DateText(end), TimeOfDayText(end)};
  return {TimeOfDayText(rowStart), TimeOfDayText(rowEnd), {}};
}

bool WeeklyOccurrencesOverlap(int first, long days, unsigned mask) {
  if (days <= 0) return false;
  // Brings any number, negative ones included, into 0 to 6; -1 becomes 6.
  int w = ((first % 7) + 7) % 7;
  long used = 0;
  while (used < 7) {
    if (Has(mask, w)) {
      if (used + days > 7) return true;
      const int s = w;
      // Looks for another marked day among those the occurrence still covers. With two-day events,
      // marking days 1 and 2 overlaps at once, while marking 1 and 3 does not. The modulo carries
      // day 6 over to day 0.
      for (long i = 1; i < days; ++i) {
        if (Has(mask, static_cast<int>((s + i) % 7))) return true;
      }
      w = static_cast<int>((s + days - 1) % 7);
    }
    w = (w + 1) % 7;
    used += days;
  }
  return false;
}

Refusal Validate(const Form& form) {
  if (!form.activity && !form.role && !form.note) return Refusal::NothingToChange;
  if (form.to < form.now && form.repeat == Repeat::Never && form.existing) return Refusal::EndsInThePast;
  // Whole seconds: the pickers carry no finer parts.
  const auto seconds = [](const ptime& a, const ptime& b) { return (b - a).total_seconds(); };
  // A form that sets only a note skips this check, so the span computed next may be zero or
  // negative.
  if ((form.activity || form.role) && seconds(form.from, form.to) <= 0) return Refusal::ToNotAfterFrom;
  const long minutes = Minutes(form.from, form.to);
  const bool endNotAfterTo = form.endsOnDate && seconds(form.to, form.endDate) <= 0;
  switch (form.repeat) {
    case Repeat::Never: return Refusal::None;
    case Repeat::Daily:
      if (minutes > 1440) return Refusal::SpansDays;
      if (endNotAfterTo && !form.existing) return Refusal::EndNotAfterTo;
      return Refusal::None;
    case Repeat::Weekly: {
      if (minutes > 10080) return Refusal::SpansWeeks;
      if (form.weekdays != 0 && minutes >= 1440) {
        // A started day counts as a whole one: 1500 minutes make 2 days, 2880 also make 2.
        const long days = minutes / 1440 + (minutes % 1440 != 0 ? 1 : 0);
        // Boost numbers the weekdays from Sunday as 0, so bit 0 of the mask has to mean Sunday.
        if (WeeklyOccurrencesOverlap(form.from.date().day_of_week().as_number(), days, form.weekdays)) {
          return Refusal::Overlaps;
        }
      }
      if (endNotAfterTo) return Refusal::EndNotAfterTo;
      return Refusal::None;
    }
    case Repeat::Monthly:
    case Repeat::Yearly: return Refusal::None;
  }
  return Refusal::None;
}

bool IsInactive(const mdl::presence::Presence& event) {
  // An event without a priority is not inactive; it must be present and zero.
  return event.source == mdl::presence::Presence::Internal && event.priority && *event.priority == 0;
}

boost::shared_ptr<mdl::presence::Presence> Activated(const mdl::presence::Presence& event) {
  auto active = boost::make_shared<mdl::presence::Presence>(event);
  const bool repeats = event.recurrence && event.recurrence->frequency != mdl::presence::Recurrence::None;
  // For a repeating event the series bounds replace those of the single occurrence, provided both
  // are set. They are read from the untouched original, as the copy's series fields are cleared
  // next.
  if (repeats && !event.seriesStart.is_special() && !event.seriesEnd.is_special()) {
    active->start = event.seriesStart;
    active->end = event.seriesEnd;
  }
  active->seriesStart = active->seriesEnd = boost::posix_time::ptime();
  active->instanceId.reset();
  active->instances.clear();
  active->priority = 1;
  return active;
}

}  // namespace gui::schedule
