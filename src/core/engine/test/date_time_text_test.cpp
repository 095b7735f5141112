#include "engine/date_time_text.h"

#include <stdexcept>
#include <string>
#include <vector>

#include <boost/date_time/posix_time/posix_time.hpp>
#include <gtest/gtest.h>

#include "brisolutils/text_conversions.h"
#include "support/scoped_tz.h"

namespace {

using boost::gregorian::date;
using boost::posix_time::hours;
using boost::posix_time::microseconds;
using boost::posix_time::milliseconds;
using boost::posix_time::minutes;
using boost::posix_time::ptime;
using boost::posix_time::seconds;

ptime At(int year, int month, int day, int hour, int minute, int second) {
  return ptime(date(year, month, day), hours(hour) + minutes(minute) + seconds(second));
}

std::string Show(const std::wstring& text) { return brisol::WideToUtf8(text); }

TEST(DateTimeTextTest, WritesOrdinaryTimes) {
  struct Case {
    ptime time;
    std::wstring date;
    std::wstring clock;
    std::wstring isoDateTime;
    std::wstring isoExtended;
  };
  const std::vector<Case> cases = {
      {At(2021, 3, 5, 10, 4, 9), L"2021-03-05", L"10:04:09", L"2021-03-05T10:04:09Z", L"2021-03-05T10:04:09"},
      {At(2021, 3, 5, 10, 4, 9) + milliseconds(250), L"2021-03-05", L"10:04:09", L"2021-03-05T10:04:09Z",
       L"2021-03-05T10:04:09.250000"},
      {At(2020, 12, 31, 23, 59, 59) + microseconds(999999), L"2020-12-31", L"23:59:59", L"2020-12-31T23:59:59Z",
       L"2020-12-31T23:59:59.999999"},
      {At(1400, 1, 1, 0, 0, 0), L"1400-01-01", L"00:00:00", L"1400-01-01T00:00:00Z", L"1400-01-01T00:00:00"},
      {At(9999, 12, 31, 1, 2, 3), L"9999-12-31", L"01:02:03", L"9999-12-31T01:02:03Z", L"9999-12-31T01:02:03"},
  };
  for (const Case& c : cases) {
    const std::string label = boost::posix_time::to_simple_string(c.time);
    EXPECT_EQ(mdl::FormatDate(c.time), c.date) << label;
    EXPECT_EQ(mdl::FormatTime(c.time), c.clock) << label;
    EXPECT_EQ(mdl::ToIsoDateTimeString(c.time), c.isoDateTime) << label;
    EXPECT_EQ(mdl::ToIsoExtendedString(c.time), c.isoExtended) << label;
    std::wstring out = L"previous";
    EXPECT_TRUE(mdl::ToIsoExtendedString(c.time, out)) << label;
    EXPECT_EQ(out, c.isoExtended) << label;
  }
}

TEST(DateTimeTextTest, SpecialValuesHaveAnIsoNameButNoCalendarFields) {
  const std::vector<std::pair<ptime, std::wstring>> cases = {
      {ptime(boost::posix_time::not_a_date_time), L"not-a-date-time"},
      {ptime(boost::posix_time::pos_infin), L"+infinity"},
      {ptime(boost::posix_time::neg_infin), L"-infinity"},
  };
  for (const auto& [time, name] : cases) {
    EXPECT_EQ(mdl::ToIsoExtendedString(time), name);
    EXPECT_THROW(mdl::FormatDate(time), std::out_of_range) << Show(name);
    EXPECT_THROW(mdl::FormatTime(time), std::out_of_range) << Show(name);
    EXPECT_THROW(mdl::ToIsoDateTimeString(time), std::out_of_range) << Show(name);
  }
}

TEST(ParseIsoDateTimeTest, ReadsTheTimeAsWritten) {
  const std::vector<std::pair<std::wstring, ptime>> cases = {
      {L"2021-03-05T10:04:09Z", At(2021, 3, 5, 10, 4, 9)},
      {L"2020-02-29T23:59:59Z", At(2020, 2, 29, 23, 59, 59)},
      {L"1969-12-31T23:59:59Z", At(1969, 12, 31, 23, 59, 59)},
      {L"1400-01-01T00:00:00Z", At(1400, 1, 1, 0, 0, 0)},
      {L"9999-12-31T00:00:00Z", At(9999, 12, 31, 0, 0, 0)},
  };
  for (const auto& [text, expected] : cases) {
    ptime out(boost::posix_time::not_a_date_time);
    EXPECT_TRUE(mdl::ParseIsoDateTime(text, out)) << Show(text);
    EXPECT_EQ(out, expected) << Show(text);
  }
}

TEST(ParseIsoDateTimeTest, ReadsBackWhatToIsoDateTimeStringWrote) {
  for (const ptime& time : {At(2021, 3, 5, 10, 4, 9) + milliseconds(250), At(1999, 12, 31, 23, 0, 1)}) {
    ptime out;
    ASSERT_TRUE(mdl::ParseIsoDateTime(mdl::ToIsoDateTimeString(time), out));
    EXPECT_EQ(out, ptime(time.date(), seconds(time.time_of_day().total_seconds())));
  }
}

// Texts that do not have exactly the form, or name no real moment; each
// must give false without touching out, from either parser.
const std::vector<std::wstring> kRejectedTexts = {
    L"",
    L"garbage",
    L"2021-03-05",
    L"2021-03-05T10:04:09",
    L"2021-03-05T10:04:09z",
    L"2021-03-05T10:04:09Zjunk",
    L"2021-03-05T10:04:09Z ",
    L" 2021-03-05T10:04:09Z",
    L"2021-03-05X10:04:09Z",
    L"2021-03-05 10:04:09Z",
    L"2021/03/05T10:04:09Z",
    L"2021-3-5T10:04:09Z",
    L"21-03-05T10:04:09Z",
    L"+2021-03-05T10:04:09Z",
    L"2021-03-05T10:04:09.5Z",
    L"2021-03-05T10:04:09+01:00",
    L"2021-02-29T10:04:09Z",
    L"2021-04-31T10:04:09Z",
    L"2021-13-01T10:04:09Z",
    L"2021-00-01T10:04:09Z",
    L"2021-03-00T10:04:09Z",
    L"2021-03-05T24:00:00Z",
    L"2021-03-05T10:60:09Z",
    L"2021-03-05T10:04:60Z",
    L"1399-12-31T23:59:59Z",
    // Characters whose low byte is a digit or a separator.
    L"\u0132021-03-05T10:04:09Z",
    L"2021-03-05T10:04:0\u0139Z",
    L"2021\u012d03-05T10:04:09Z",
    L"2021-03-05T10:04:09\u015a",
};

TEST(ParseIsoDateTimeTest, BothParsersRejectTextsNotOfTheExactForm) {
  const ptime before = At(2000, 1, 1, 12, 0, 0);
  for (const auto parse : {&mdl::ParseIsoDateTime, &mdl::ParseIsoDateTimeToLocal}) {
    for (const std::wstring& text : kRejectedTexts) {
      ptime out = before;
      EXPECT_FALSE(parse(text, out)) << Show(text);
      EXPECT_EQ(out, before) << Show(text);
    }
  }
}

TEST(ParseIsoDateTimeToLocalTest, ConvertsToTheLocalZone) {
  struct Case {
    const char* zone;
    std::wstring text;
    ptime local;
  };
  const std::vector<Case> cases = {
      {"UTC", L"2021-03-05T10:04:09Z", At(2021, 3, 5, 10, 4, 9)},
      {"UTC", L"1970-01-01T00:00:00Z", At(1970, 1, 1, 0, 0, 0)},
      {"UTC", L"2100-06-30T12:00:00Z", At(2100, 6, 30, 12, 0, 0)},
      {"Europe/Stockholm", L"2021-01-15T10:00:00Z", At(2021, 1, 15, 11, 0, 0)},
      {"Europe/Stockholm", L"2021-07-01T23:30:00Z", At(2021, 7, 2, 1, 30, 0)},
      {"Europe/Stockholm", L"2021-03-28T00:59:59Z", At(2021, 3, 28, 1, 59, 59)},
      {"Europe/Stockholm", L"2021-03-28T01:00:00Z", At(2021, 3, 28, 3, 0, 0)},
      {"Europe/Stockholm", L"1970-01-01T00:00:00Z", At(1970, 1, 1, 1, 0, 0)},
      {"America/New_York", L"2021-03-05T03:04:09Z", At(2021, 3, 4, 22, 4, 9)},
      {"Asia/Kolkata", L"2021-03-05T10:04:09Z", At(2021, 3, 5, 15, 34, 9)},
  };
  for (const Case& c : cases) {
    testsupport::ScopedTz zone(c.zone);
    ptime out;
    EXPECT_TRUE(mdl::ParseIsoDateTimeToLocal(c.text, out)) << c.zone << " " << Show(c.text);
    EXPECT_EQ(out, c.local) << c.zone << " " << Show(c.text);
  }
}

TEST(ParseIsoDateTimeToLocalTest, TimesBefore1970AreRejected) {
  const ptime before = At(2000, 1, 1, 12, 0, 0);
  for (const char* zoneId : {"UTC", "America/New_York"}) {
    testsupport::ScopedTz zone(zoneId);
    ptime out = before;
    EXPECT_FALSE(mdl::ParseIsoDateTimeToLocal(L"1969-12-31T23:59:59Z", out)) << zoneId;
    EXPECT_EQ(out, before) << zoneId;
  }
}

}  // namespace
