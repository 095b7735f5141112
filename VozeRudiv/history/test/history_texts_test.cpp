// What the history's rows show, without a window.
#include "history/history_texts.h"

#include <clocale>
#include <string>
#include <vector>

#include <boost/date_time/posix_time/posix_time.hpp>
#include <gtest/gtest.h>

#include "history_doubles.h"
#include "support/scoped_tz.h"

namespace {

namespace ch = mdl::commhist;
namespace pt = boost::posix_time;
using namespace gui::history;

// Takes "2024-05-02 15:00:00": year, month and day, a blank, then the time.
pt::ptime At(const char* text) { return pt::time_from_string(text); }

TEST(HistoryTexts, TheDayOfAnEntryTodayYesterdayOnAWeekdayOrAsADate) {
  // Thursday, 2 May 2024.
  const pt::ptime now = At("2024-05-02 15:00:00");
  struct Case {
    const char* time;
    const wchar_t* shortForm;
    const wchar_t* longForm;
  };
  // Days are counted by the calendar and not in spans of 24 hours: 23:59:59 on 1 May is only about
  // fifteen hours before now, yet it is "Yesterday". Saturday 27 April, five days back, is the
  // furthest that still gets a weekday.
  const Case cases[] = {
      {"2024-05-02 09:05:07", L"09:05:07", L"Today 09:05:07"},
      {"2024-05-01 23:59:59", L"Yesterday", L"Yesterday 23:59:59"},
      {"2024-04-30 08:00:00", L"Tuesday", L"Tuesday 08:00:00"},
      {"2024-04-27 08:00:00", L"Saturday", L"Saturday 08:00:00"},
      // Six days back or more: the date.
      {"2024-04-26 08:00:00", L"2024-04-26", L"2024-04-26 08:00:00"},
      // A clock ahead of the server's: a later day is no weekday.
      {"2024-05-03 08:00:00", L"2024-05-03", L"2024-05-03 08:00:00"},
  };
  for (const Case& c : cases) {
    // The last argument picks the long form, which adds the time of day. The short form has the
    // time only for today.
    EXPECT_EQ(RelativeDateText(now, At(c.time), false), c.shortForm) << c.time;
    EXPECT_EQ(RelativeDateText(now, At(c.time), true), c.longForm) << c.time;
  }
  // A default ptime is not_a_date_time, and it must give an empty text rather than a formatted
  // one.
  EXPECT_EQ(RelativeDateText(now, pt::ptime(), true), L"") << "the server gave no time";
}

TEST(HistoryTexts, DurationsMediaTimesAndTheSecondsARowShows) {
  // 3723 is 3600 + 2 * 60 + 3. A zero minute part is dropped, as in 3605, but the seconds stay
  // even when they are zero, as in 60.
  EXPECT_EQ(DurationText(3723), L"1h 2m 3s");
  EXPECT_EQ(DurationText(3605), L"1h 5s");
  EXPECT_EQ(DurationText(45), L"45s");
  EXPECT_EQ(DurationText(60), L"1m 0s");
  // The argument is in milliseconds: 65000 is 65 seconds, so 1:05, with a blank keeping the
  // minutes two places wide.
  EXPECT_EQ(MediaTimeText(65000), L" 1:05");
  EXPECT_EQ(MediaTimeText(0), L" 0:00");
  EXPECT_EQ(MediaTimeText(-1), L" 0:00") << "not the current entry";
  // Part seconds are cut off; rounding 600999 would give 10:01.
  EXPECT_EQ(MediaTimeText(600999), L"10:00");

  // A voicemail shows its call's duration while the call is held.
  auto call = historytest::Entry(10, ch::MISSED_CALL);
  call->duration = 0;
  auto voicemail = historytest::Entry(11, ch::VOICEMAIL);
  voicemail->duration = 42;
  voicemail->relatedItems.push_back(call);
  // The held call's duration wins even when it is zero, so the voicemail's own 42 is not used as a
  // fallback for a zero.
  EXPECT_EQ(ShownDuration(*voicemail), 0);
  // This drops the only owning pointer. The voicemail's link must not keep the call alive, or the
  // next check would still see 0.
  call.reset();
  EXPECT_EQ(ShownDuration(*voicemail), 42) << "the call is gone";
  auto incoming = historytest::Entry(12, ch::INCOMING_CALL);
  incoming->duration = 17;
  EXPECT_EQ(ShownDuration(*incoming), 17);
}

TEST(HistoryTexts, KindPicturesAndTheNamesWeightAndColour) {
  struct Case {
    ch::ItemType type;
    const wchar_t* icon;
    bool red;
  };
  // The picture does not decide the colour: an IM shares the missed call's picture but is not red.
  // An unset type has no name to put before the suffix, which leaves ".png".
  const Case cases[] = {
      {ch::INCOMING_CALL, L"incoming_call_small.png", false},
      {ch::OUTGOING_CALL, L"outgoing_call_small.png", false},
      {ch::MISSED_CALL, L"missed_call_small.png", true},
      {ch::VOICEMAIL, L"missed_call_small.png", true},
      {ch::FAX, L"fax_small.png", false},
      {ch::RECORDING, L"recording_small.png", false},
      {ch::IM, L"missed_call_small.png", false},
      {ch::ITEM_TYPE_UNSET, L".png", false},
  };
  for (const Case& c : cases) {
    const auto item = historytest::Entry(1, c.type);
    EXPECT_EQ(TypeIconName(*item), c.icon) << c.type;
    EXPECT_EQ(NameIsRed(*item), c.red) << c.type;
  }
  // A recording takes its call's direction while the call is held.
  auto call = historytest::Entry(20, ch::OUTGOING_CALL);
  auto recording = historytest::Entry(21, ch::RECORDING);
  recording->relatedItems.push_back(call);
  EXPECT_EQ(TypeIconName(*recording), L"outgoing_call_small.png");
  // Changed on the call itself, so the recording has to read the direction each time and may not
  // remember it.
  call->itemType = ch::INCOMING_CALL;
  EXPECT_EQ(TypeIconName(*recording), L"incoming_call_small.png");
  call.reset();
  EXPECT_EQ(TypeIconName(*recording), L"recording_small.png");

  struct Weight {
    ch::ItemType type;
    bool seen;
    bool played;
    bool bold;
  };
  // Different flags count for different kinds: a missed call stays bold until it is seen, even if
  // played, while a voicemail loses its weight once played, though still unseen.
  const Weight weights[] = {
      {ch::MISSED_CALL, false, false, true},   {ch::MISSED_CALL, true, false, false},
      {ch::MISSED_CALL, false, true, true},    {ch::VOICEMAIL, false, true, false},
      {ch::VOICEMAIL, false, false, true},     {ch::FAX, false, true, false},
      {ch::RECORDING, true, false, false},
  };
  for (const Weight& w : weights) {
    auto item = historytest::Entry(1, w.type);
    item->isSeen = w.seen;
    item->isPlayed = w.played;
    EXPECT_EQ(NameIsBold(*item), w.bold) << w.type << " seen " << w.seen << " played " << w.played;
  }
}

TEST(HistoryTexts, SearchWordsAndHowANameMatchesThem) {
  EXPECT_EQ(SplitWords(L"  anna   smith "), (std::vector<std::wstring>{L"anna", L"smith"}));
  EXPECT_TRUE(SplitWords(L"   ").empty());
  struct Case {
    const wchar_t* name;
    const wchar_t* search;
    bool match;
  };
  // The order of the words is free, and each has to begin a name word: "mar" takes Maria and "an"
  // takes Anna. With "an an" the first takes Anna, and neither Maria nor Smith begins with the
  // second.
  const Case cases[] = {
      {L"Anna Maria Smith", L"mar an", true},
      // Each name word serves one search word only.
      {L"Anna Maria Smith", L"an an", false},
      {L"Anna Smith", L"ann smi", true},
      {L"Anna Berg", L"ann smi", false},
      {L"Anna Smith", L"SMITH", true},
      {L"Ärla Öberg", L"är öb", true},
      // Once the name's words are used up, the words left match too.
      {L"Anna", L"anna xyz", true},
      {L"Anna", L"", true},
      {L"Anna", L"bob", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MatchesWords(c.name, SplitWords(c.search)), c.match) << c.name << " / " << c.search;
  }
}

TEST(HistoryTexts, AnEventsTimeFromTheServersDateAndTimeOrAnIsoTime) {
  // Fixes the local zone, so the expected seconds do not depend on the machine the test runs on.
  testsupport::ScopedTz zone("Europe/Oslo");
  // The C locale writes the date as month/day/year, which the texts below expect.
  std::setlocale(LC_TIME, "C");
  mdl::LogEvent event;
  event.type = L"incoming";
  event.duration = L"00:01:05";
  // The server's date has the day first, so this is 2 May, while the text shown has the month
  // first, 05/02/24.
  event.date = L"02/05/2024";
  event.time = L"10:30";
  ASSERT_TRUE(EventTime(event));
  // Local time: 10:30 in Oslo in May is 08:30 UTC.
  EXPECT_EQ(*EventTime(event), 1714638600);
  EXPECT_EQ(EventTimeText(event), L"    05/02/24 10:30:00  |  00:01:05");
  // An ISO time brings its own date and zone. 08:30 UTC is the same moment as 10:30 in Oslo, so
  // the seconds stay equal.
  event.time = L"2024-05-02T08:30:00Z";
  EXPECT_EQ(*EventTime(event), 1714638600) << "an ISO time is UTC";
  event.type = L"missed";
  EXPECT_EQ(EventTimeText(event), L"    05/02/24 10:30:00") << "a missed call has no duration";
  // No half may be missing or out of range: with the day first, 2/13/2024 asks for month 13, and
  // 25:00 is no hour.
  for (const auto& [date, time] : std::vector<std::pair<std::wstring, std::wstring>>{
           {L"", L"10:30"}, {L"02/05/2024", L""}, {L"2/13/2024", L"10:30"}, {L"02/05/2024", L"25:00"}, {L"x", L"y"}}) {
    event.date = date;
    event.time = time;
    EXPECT_FALSE(EventTime(event)) << date << " " << time;
  }
  event.type = L"outgoing";
  EXPECT_EQ(EventTimeText(event), L"      |  00:01:05") << "no time: only the blanks and the duration";
}

}  // namespace
