// How an event falls into rows by day, what a row's times read, and which
// forms may be saved, with the message each refusal shows.
#include "presence/schedule_dialog/schedule_rules.h"

#include <optional>

#include <boost/date_time/posix_time/posix_time.hpp>
#include <gtest/gtest.h>

#include "engine/presence/presence_document.h"

namespace {

using boost::posix_time::time_from_string;
using gui::schedule::Form;
using gui::schedule::Refusal;
using gui::schedule::Repeat;
using gui::schedule::ptime;

// time_from_string throws on text it cannot parse, so a mistyped literal fails the test instead of
// comparing a wrong time.
ptime T(const char* text) { return time_from_string(text); }

// Joins all rows of an event into one string, so a single comparison checks their number, order
// and texts. The third text is added only when it is not empty, which keeps a stray space out of
// the expected strings.
std::wstring Rows(const char* start, const char* end) {
  std::wstring shown;
  for (const auto& [from, to] : gui::schedule::SplitIntoDays(T(start), T(end))) {
    // TimeTexts takes the row's own piece and also the whole event, because a row shows where the
    // event ends and not where the day does: the row of 2026-03-30 reads "2026-04-02 08:30" as its
    // end.
    const auto times = gui::schedule::TimeTexts(from, to, T(start), T(end), L"All day");
    if (!shown.empty()) shown += L" / ";
    shown += gui::schedule::DateText(from) + L": " + times.first + L" " + times.second +
             (times.third.empty() ? L"" : L" " + times.third);
  }
  return shown;
}

// Only a day covered from midnight to midnight reads "All day". In the last case 30 March begins
// at 12:00, 31 March and 1 April are whole days, and 2 April runs from 00:00 to 08:30. The end
// carries its date except in the row of the day it falls on.
TEST(ScheduleRowsTest, AnEventFallsIntoOneRowPerDayItTouches) {
  struct Case {
    const char *start, *end;
    const wchar_t* rows;
  } cases[] = {
      {"2026-03-02 09:00:00", "2026-03-02 10:00:00", L"2026-03-02: 09:00 10:00"},
      {"2026-03-02 22:00:00", "2026-03-03 02:00:00", L"2026-03-02: 22:00 2026-03-03 02:00 / 2026-03-03: 00:00 02:00"},
      // Ending at a midnight adds no empty day.
      {"2026-03-02 00:00:00", "2026-03-04 00:00:00",
       L"2026-03-02: All day 2026-03-04 00:00 / 2026-03-03: All day 2026-03-04 00:00"},
      {"2026-03-30 12:00:00", "2026-04-02 08:30:00",
       L"2026-03-30: 12:00 2026-04-02 08:30 / 2026-03-31: All day 2026-04-02 08:30 / "
       L"2026-04-01: All day 2026-04-02 08:30 / 2026-04-02: 00:00 08:30"},
  };
  for (const Case& c : cases) EXPECT_EQ(Rows(c.start, c.end), c.rows) << c.start;
}

// The current time is a fixed value in the form, so the outcomes do not depend on the day the test
// runs.
TEST(ScheduleValidationTest, EachRefusalHasItsRule) {
  const ptime now = T("2026-03-10 12:00:00");
  // The common starting point: an activity is set and the end date lies months after To. Each case
  // then departs from it only in what its rule looks at.
  const auto form = [&](Repeat repeat, const char* from, const char* to) {
    Form f;
    f.activity = true;
    f.repeat = repeat;
    f.from = T(from);
    f.to = T(to);
    f.now = now;
    f.endDate = T("2026-12-31 23:59:59");
    return f;
  };
  struct Case {
    const char* what;
    Form form;
    Refusal refusal;
  };
  Form nothing = form(Repeat::Never, "2026-03-11 09:00:00", "2026-03-11 10:00:00");
  nothing.activity = false;
  // Equal From and To are accepted here because only the note changes; the same equality with an
  // activity is refused as ToNotAfterFrom.
  Form noteOnlySameTimes = nothing;
  noteOnlySameTimes.note = true;
  noteOnlySameTimes.to = noteOnlySameTimes.from;
  // Both times lie nine days before now. The copy below differs only in being an existing event,
  // so that flag alone decides the outcome.
  Form pastNew = form(Repeat::Never, "2026-03-01 09:00:00", "2026-03-01 10:00:00");
  Form pastExisting = pastNew;
  pastExisting.existing = true;
  // The end date equals To to the second, the edge of the rule. A new daily event is refused there
  // and an existing one accepted, while weekly is refused even when existing.
  Form dailyEndsOnTo = form(Repeat::Daily, "2026-03-11 09:00:00", "2026-03-11 10:00:00");
  dailyEndsOnTo.endsOnDate = true;
  dailyEndsOnTo.endDate = T("2026-03-11 10:00:00");
  Form dailyEndsOnToExisting = dailyEndsOnTo;
  dailyEndsOnToExisting.existing = true;
  Form weeklyEndsOnToExisting = dailyEndsOnToExisting;
  weeklyEndsOnToExisting.repeat = Repeat::Weekly;
  Form monthlyEndsOnTo = dailyEndsOnTo;
  monthlyEndsOnTo.repeat = Repeat::Monthly;
  // 2026-03-09 is a Monday, 2026-03-13 a Friday. Bits: 0 Sunday .. 6 Saturday.
  const auto weekly = [&](const char* from, const char* to, unsigned days) {
    Form f = form(Repeat::Weekly, from, to);
    f.weekdays = days;
    return f;
  };
  // The length limits are tried on both sides: 1440 minutes is one day, 10080 is seven. For the
  // overlaps, Monday 09:00 to Wednesday 11:00 runs two hours into the occurrence starting on
  // Wednesday at 09:00. Friday with Sunday or Monday shows that the distance between weekdays
  // wraps past Saturday. Monday to Monday at 09:00 ends exactly when the next one starts, which is
  // no overlap.
  const Case cases[] = {
      {"nothing to change", nothing, Refusal::NothingToChange},
      {"a note alone needs no span", noteOnlySameTimes, Refusal::None},
      {"same From and To with an activity", form(Repeat::Never, "2026-03-11 09:00:00", "2026-03-11 09:00:00"),
       Refusal::ToNotAfterFrom},
      {"a new event may end in the past", pastNew, Refusal::None},
      {"an existing one may not", pastExisting, Refusal::EndsInThePast},
      {"daily of 1440 minutes", form(Repeat::Daily, "2026-03-11 09:00:00", "2026-03-12 09:00:00"), Refusal::None},
      {"daily of 1441 minutes", form(Repeat::Daily, "2026-03-11 09:00:00", "2026-03-12 09:01:00"),
       Refusal::SpansDays},
      {"weekly of 10080 minutes", form(Repeat::Weekly, "2026-03-11 09:00:00", "2026-03-18 09:00:00"), Refusal::None},
      {"weekly of 10081 minutes", form(Repeat::Weekly, "2026-03-11 09:00:00", "2026-03-18 09:01:00"),
       Refusal::SpansWeeks},
      {"daily ending on its To, new", dailyEndsOnTo, Refusal::EndNotAfterTo},
      {"daily ending on its To, existing", dailyEndsOnToExisting, Refusal::None},
      {"weekly ending on its To, existing", weeklyEndsOnToExisting, Refusal::EndNotAfterTo},
      {"monthly never checks its end", monthlyEndsOnTo, Refusal::None},
      {"Monday and Wednesday, three days from Monday",
       weekly("2026-03-09 09:00:00", "2026-03-11 11:00:00", (1u << 1) | (1u << 3)), Refusal::Overlaps},
      {"Friday and Sunday, three days from Friday",
       weekly("2026-03-13 09:00:00", "2026-03-15 11:00:00", (1u << 5) | (1u << 0)), Refusal::Overlaps},
      {"Friday and Monday, four days from Friday",
       weekly("2026-03-13 09:00:00", "2026-03-16 12:20:00", (1u << 5) | (1u << 1)), Refusal::Overlaps},
      {"one weekday, seven days", weekly("2026-03-09 09:00:00", "2026-03-16 09:00:00", 1u << 1), Refusal::None},
      {"Monday and Friday, one day each", weekly("2026-03-09 09:00:00", "2026-03-10 09:00:00", (1u << 1) | (1u << 5)),
       Refusal::None},
  };
  for (const Case& c : cases) EXPECT_EQ(gui::schedule::Validate(c.form), c.refusal) << c.what;
}

}  // namespace

namespace {

// Only an event of ours whose priority the server gave as 0 is inactive.
TEST(ScheduleRulesTest, AnEventIsInactiveOnlyWithItsPriorityGivenAsZero) {
  using mdl::presence::Presence;
  // An absent priority differs from 0, a negative one is not inactive either, and a calendar event
  // stays active even with 0.
  struct Case {
    std::optional<int> priority;
    int source;
    bool inactive;
  } cases[] = {
      {std::nullopt, Presence::Internal, false},
      {1, Presence::Internal, false},
      {0, Presence::Internal, true},
      {-3, Presence::Internal, false},
      {0, Presence::Calendar, false},
  };
  for (const Case& c : cases) {
    Presence event;
    event.priority = c.priority;
    event.source = c.source;
    // 99 marks an absent priority in the failure text; no case uses it as a real value.
    EXPECT_EQ(gui::schedule::IsInactive(event), c.inactive) << c.priority.value_or(99) << " " << c.source;
  }
}

}  // namespace
