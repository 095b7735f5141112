#include "brisolutils/local_time_zone.h"

#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <unicode/timezone.h>

#include "support/scoped_tz.h"

namespace {

// Makes a zone ICU's default and the C library's local zone while it
// exists; both are put back afterwards.
class ZoneOverride {
 public:
  explicit ZoneOverride(const char* zoneId) : tz_(zoneId), savedIcuZone_(icu::TimeZone::createDefault()) {
    icu::TimeZone::adoptDefault(icu::TimeZone::createTimeZone(zoneId));
  }
  ~ZoneOverride() { icu::TimeZone::adoptDefault(savedIcuZone_.release()); }
  ZoneOverride(const ZoneOverride&) = delete;
  ZoneOverride& operator=(const ZoneOverride&) = delete;

 private:
  testsupport::ScopedTz tz_;
  std::unique_ptr<icu::TimeZone> savedIcuZone_;
};

using Change = LocalTimeZone::TimeChange;

void ExpectChange(const Change& actual, const Change& expected, const char* what) {
  EXPECT_EQ(actual.bias, expected.bias) << what;
  EXPECT_EQ(actual.hour, expected.hour) << what;
  EXPECT_EQ(actual.minute, expected.minute) << what;
  EXPECT_EQ(actual.month, expected.month) << what;
  EXPECT_EQ(actual.dayOfWeek, expected.dayOfWeek) << what;
  EXPECT_EQ(actual.day, expected.day) << what;
}

TEST(GetLocalTimeZoneTest, DescribesTheDefaultZoneTheWindowsWay) {
  struct Case {
    const char* zone;
    int bias;
    Change standard;
    Change daylight;
  };
  // TimeChange: bias, hour, minute, month, day of week, occurrence (5 = last).
  const Change none{0, 0, 0, 0, 0, 0};
  const std::vector<Case> cases = {
      {"Europe/Stockholm", -60, {0, 3, 0, 10, 0, 5}, {-60, 2, 0, 3, 0, 5}},
      {"America/New_York", 300, {0, 2, 0, 11, 0, 1}, {-60, 2, 0, 3, 0, 2}},
      {"Australia/Sydney", -600, {0, 3, 0, 4, 0, 1}, {-60, 2, 0, 10, 0, 1}},
      {"Australia/Lord_Howe", -630, {0, 2, 0, 4, 0, 1}, {-30, 2, 0, 10, 0, 1}},
      {"Pacific/Chatham", -765, {0, 3, 45, 4, 0, 1}, {-60, 2, 45, 9, 0, 5}},
      {"Asia/Tokyo", -540, none, none},
      {"Asia/Kolkata", -330, none, none},
      {"America/Sao_Paulo", 180, none, none},
      {"UTC", 0, none, none},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.zone);
    ZoneOverride zone(c.zone);
    const LocalTimeZone result = GetLocalTimeZone();
    EXPECT_EQ(result.bias, c.bias);
    ExpectChange(result.standardChange, c.standard, "standard");
    ExpectChange(result.daylightChange, c.daylight, "daylight");
  }
}

TEST(GetLocalTimeZoneTest, TellsWhetherDaylightTimeIsInForceNow) {
  for (const char* zoneId : {"Europe/Stockholm", "America/New_York", "Australia/Sydney", "Asia/Tokyo", "UTC"}) {
    ZoneOverride zone(zoneId);
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    ASSERT_NE(localtime_r(&now, &local), nullptr);
    EXPECT_EQ(GetLocalTimeZone().daylightNow, local.tm_isdst > 0) << zoneId;
  }
}

}  // namespace
