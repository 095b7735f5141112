/*
 * Translates ICU's default time zone into Windows' terms. The current offset gives a first bias
 * and the daylight flag; if the zone can supply yearly rules, these then replace the bias and fill
 * in both changes. Every early return hands back what is known so far, so a zone without such
 * rules keeps month 0 in both changes.
 */
#include "brisolutils/local_time_zone.h"

#include <memory>

#include <unicode/basictz.h>
#include <unicode/calendar.h>
#include <unicode/dtrule.h>
#include <unicode/timezone.h>
#include <unicode/tzrule.h>

namespace {

constexpr int kMillisPerMinute = 60 * 1000;

// ICU offsets are added to UTC; a Windows bias is subtracted from local time.
int ToBias(int32_t offsetMillis) { return -offsetMillis / kMillisPerMinute; }

// ICU hands out these rules as "n-th weekday of the month at wall time", the
// same form Windows uses; only the numbering differs.
LocalTimeZone::TimeChange ToTimeChange(const icu::AnnualTimeZoneRule& rule) {
  // Example: a rule for the last Sunday of March at 7,200,000 ms gives minute 120 of the day, so
  // 2:00. ICU counts months from 0 and weekdays from Sunday = 1, so March (2) becomes 3 and Sunday
  // becomes 0.
  const icu::DateTimeRule& date = *rule.getRule();
  const int minuteOfDay = date.getRuleMillisInDay() / kMillisPerMinute;
  const int week = date.getRuleWeekInMonth();
  LocalTimeZone::TimeChange change;
  // One hour of savings gives -60, the standard period's zero savings give 0.
  change.bias = ToBias(rule.getDSTSavings());
  change.hour = minuteOfDay / 60;
  change.minute = minuteOfDay % 60;
  change.month = date.getRuleMonth() + 1;
  change.dayOfWeek = date.getRuleDayOfWeek() - UCAL_SUNDAY;
  // ICU counts from the month's end with negative numbers; -1, the last week, becomes 5.
  change.day = week < 0 ? 5 : week;
  return change;
}

}  // namespace

LocalTimeZone GetLocalTimeZone() {
  const std::unique_ptr<icu::TimeZone> zone(icu::TimeZone::createDefault());
  const UDate now = icu::Calendar::getNow();
  LocalTimeZone result;
  UErrorCode status = U_ZERO_ERROR;
  int32_t rawOffset = 0;
  int32_t dstOffset = 0;
  zone->getOffset(now, false, rawOffset, dstOffset, status);
  if (U_FAILURE(status)) {
    return result;
  }
  // The raw offset leaves daylight time out: UTC+1 gives -60 in summer as in winter.
  result.bias = ToBias(rawOffset);
  result.daylightNow = dstOffset != 0;

  const auto* basicZone = dynamic_cast<const icu::BasicTimeZone*>(zone.get());
  if (basicZone == nullptr) {
    return result;
  }
  icu::InitialTimeZoneRule* initialRule = nullptr;
  icu::AnnualTimeZoneRule* standardRule = nullptr;
  icu::AnnualTimeZoneRule* daylightRule = nullptr;
  basicZone->getSimpleRulesNear(now, initialRule, standardRule, daylightRule, status);
  // The caller owns all three rules, so they are wrapped before the status is tested; the initial
  // rule is not used, only freed.
  const std::unique_ptr<icu::InitialTimeZoneRule> ownedInitial(initialRule);
  const std::unique_ptr<icu::AnnualTimeZoneRule> ownedStandard(standardRule);
  const std::unique_ptr<icu::AnnualTimeZoneRule> ownedDaylight(daylightRule);
  if (U_SUCCESS(status) && standardRule != nullptr && daylightRule != nullptr) {
    result.bias = ToBias(standardRule->getRawOffset());
    result.standardChange = ToTimeChange(*standardRule);
    result.daylightChange = ToTimeChange(*daylightRule);
  }
  return result;
}
