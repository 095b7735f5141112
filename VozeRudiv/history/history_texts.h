#pragma once
// What the history windows show, worked out without a window: the time and
// duration texts, the entry kind's picture, the name's weight, the media
// times, the event log's time text and its word search.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <boost/date_time/posix_time/ptime.hpp>

#include "engine/commhistory/history_item.h"
#include "engine/eventlog/log_event.h"

namespace gui::history {

// The day of `time` seen at `now` (both local): nothing for today in the
// short form and "Today" in the long one, "Yesterday", the weekday from 2 to
// 5 days back, else (further back, or ahead) "%Y-%m-%d". The short form is
// the day alone, or the time of day ("%H:%M:%S") for today; the long form is
// the day, a blank and the time of day. Empty for a time that is not one.
std::wstring RelativeDateText(const boost::posix_time::ptime& now, const boost::posix_time::ptime& time,
                              bool longForm);

// "1h 2m 3s", "1h 5s", "45s": hours and minutes only when not 0, seconds always.
std::wstring DurationText(std::int32_t seconds);

// The seconds a row shows: a voicemail's, fax's, recording's or message's
// call when it is still held (its first related entry), else the entry's own.
std::int32_t ShownDuration(const mdl::commhist::HistoryItem& item);

// The picture of the entry's kind ("incoming_call_small.png" ...); a
// recording takes the direction of its call while that is held.
std::wstring TypeIconName(const mdl::commhist::HistoryItem& item);
// The entry's kind in words, as a screen reader tells the row ("Missed
// call"); empty for a kind the program does not know.
std::wstring TypeText(const mdl::commhist::HistoryItem& item);

// Bold until seen; a voicemail, fax or recording also not once played.
bool NameIsBold(const mdl::commhist::HistoryItem& item);
// Missed calls and voicemail show their party in dark red.
bool NameIsRed(const mdl::commhist::HistoryItem& item);

// The media strip's times: "%2i:%02i" of whole minutes and seconds
// (" 1:05", " 0:00"); negative milliseconds show as zero.
std::wstring MediaTimeText(std::int64_t ms);

// The placeholder of an empty list under the filter (translated); empty for
// a filter without one.
std::wstring PlaceholderText(int filter);

// Words of a search text, split at blanks; runs of blanks give no empty
// words.
std::vector<std::wstring> SplitWords(const std::wstring& text);

// Whether a party name matches the search words: every word must begin one
// word of the name (case does not matter, each name word serves once); an
// empty list matches, and once the name's words are used up the words left
// match too.
bool MatchesWords(const std::wstring& name, const std::vector<std::wstring>& words);

// An event's time in seconds since the epoch: "time" as an ISO 8601 UTC
// time, else "date" ("%d/%m/%Y") and "time" ("%H:%M") in local time;
// nothing when neither reads.
std::optional<std::int64_t> EventTime(const mdl::LogEvent& event);
// Four blanks, the local date ("%x") and time ("%X") of the event (nothing
// for a time that does not read), and for incoming and outgoing calls
// "  |  " and the duration as the server wrote it.
std::wstring EventTimeText(const mdl::LogEvent& event);

}  // namespace gui::history
