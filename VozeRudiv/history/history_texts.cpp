/*
 * Turns history entries, logged events and media positions into the strings and yes/no answers the
 * history windows draw with; the functions work from their arguments alone and keep nothing
 * between calls. Words for the user pass through the wxWidgets translation lookup. FirstRelated
 * lets an entry borrow the direction or duration of the call it belongs to. For searching,
 * MatchesWords splits the name with SplitWords and lowers both sides before comparing. Event times
 * are first brought to epoch seconds, whichever way the server wrote them, and then formatted in
 * local time.
 */
#include "history/history_texts.h"

#include <ctime>
#include <cwchar>

#include <boost/date_time/gregorian/gregorian.hpp>
#include <boost/date_time/posix_time/posix_time.hpp>
#include <unicode/unistr.h>
#include <wx/translation.h>

#include "brisolutils/text_conversions.h"
#include "engine/date_time_text.h"

namespace gui::history {

namespace {

std::wstring Tr(const wchar_t* text) { return wxGetTranslation(text).ToStdWstring(); }

// Fills the number in after translating, so a translation may put the placeholder where its
// grammar wants it. The first "%1%" is replaced: "%1%h" with 2 gives "2h". A translation without
// the placeholder comes back unchanged.
std::wstring Format(const wchar_t* format, long long value) {
  std::wstring text = Tr(format);
  const std::wstring place = L"%1%";
  const std::wstring::size_type at = text.find(place);
  if (at != std::wstring::npos) text.replace(at, place.size(), std::to_wstring(value));
  return text;
}

std::wstring TwoDigits(long value) {
  wchar_t buffer[8];
  std::swprintf(buffer, 8, L"%02ld", value);
  return buffer;
}

// Goes through ICU because its lowering covers Unicode and may change the length of the text,
// which a loop over single wide characters cannot do. The round trip uses UTF-8 on both sides.
std::wstring Lower(const std::wstring& text) {
  icu::UnicodeString unicode = icu::UnicodeString::fromUTF8(brisol::WideToUtf8(text));
  unicode.toLower();
  std::string utf8;
  unicode.toUTF8String(utf8);
  return brisol::Utf8ToWide(utf8);
}

// The related entries are held weakly, so the result is null both when there are none and when the
// first one is already gone. Callers must test it and keep the returned pointer while they read
// from it.
mdl::commhist::HistoryItemPtr FirstRelated(const mdl::commhist::HistoryItem& item) {
  return item.relatedItems.empty() ? nullptr : item.relatedItems.front().lock();
}

std::wstring LocalTimeText(std::int64_t seconds, const wchar_t* format) {
  const std::time_t t = static_cast<std::time_t>(seconds);
  std::tm local{};
  if (!localtime_r(&t, &local)) return std::wstring();
  wchar_t buffer[128];
  // wcsftime returns 0 when the result does not fit, and the buffer is then unspecified; building
  // the string from n gives an empty text in that case.
  const std::size_t n = std::wcsftime(buffer, 128, format, &local);
  return std::wstring(buffer, n);
}

}  // namespace

std::wstring RelativeDateText(const boost::posix_time::ptime& now, const boost::posix_time::ptime& time,
                              bool longForm) {
  if (time.is_special() || now.is_special()) return std::wstring();
  // Counts calendar days, not spans of 24 hours: 23:50 seen at 00:10 the next morning is 1 day
  // back, so "Yesterday". A time later than today gives a negative count.
  const long days = (now.date() - time.date()).days();
  const boost::posix_time::time_duration clock = time.time_of_day();
  const std::wstring timeOfDay =
      TwoDigits(clock.hours()) + L":" + TwoDigits(clock.minutes()) + L":" + TwoDigits(clock.seconds());
  std::wstring day;
  if (days == 0) {
    if (!longForm) return timeOfDay;
    day = Tr(L"Today");
  } else if (days == 1) {
    day = Tr(L"Yesterday");
  } else if (days < 2 || days >= 6) {
    // Takes the negative counts together with 6 and more, which leaves exactly 2 to 5 for the
    // weekday names below.
    day = mdl::FormatDate(time);
  } else {
    static const wchar_t* const kWeekdays[] = {L"Sunday",   L"Monday", L"Tuesday", L"Wednesday",
                                               L"Thursday", L"Friday", L"Saturday"};
    // Boost numbers the weekdays from Sunday as 0, so the table has to start with Sunday.
    day = Tr(kWeekdays[time.date().day_of_week().as_number()]);
  }
  return longForm ? day + L" " + timeOfDay : day;
}

// 3605 seconds split into h = 1, m = 0, s = 5 and give "1h 5s". Each part is translated by itself,
// and the blank belongs to the part before it, so none trails.
std::wstring DurationText(std::int32_t seconds) {
  const std::int32_t h = seconds / 3600;
  const std::int32_t m = (seconds % 3600) / 60;
  const std::int32_t s = seconds % 60;
  std::wstring text;
  if (h > 0) text += Format(L"%1%h", h) + L" ";
  if (m > 0) text += Format(L"%1%m", m) + L" ";
  return text + Format(L"%1%s", s);
}

std::int32_t ShownDuration(const mdl::commhist::HistoryItem& item) {
  using namespace mdl::commhist;
  if (item.itemType == VOICEMAIL || item.itemType == FAX || item.itemType == RECORDING || item.itemType == IM) {
    if (const HistoryItemPtr call = FirstRelated(item)) return call->duration;
  }
  return item.duration;
}

std::wstring TypeIconName(const mdl::commhist::HistoryItem& item) {
  using namespace mdl::commhist;
  switch (item.itemType) {
    case INCOMING_CALL:
      return L"incoming_call_small.png";
    case OUTGOING_CALL:
      return L"outgoing_call_small.png";
    case MISSED_CALL:
    case VOICEMAIL:
    case IM:
      return L"missed_call_small.png";
    case FAX:
      return L"fax_small.png";
    case RECORDING:
      // The recording's own picture remains for a call that is gone, and also for one that was
      // neither incoming nor outgoing, such as a missed call.
      if (const HistoryItemPtr call = FirstRelated(item)) {
        if (call->itemType == INCOMING_CALL) return L"incoming_call_small.png";
        if (call->itemType == OUTGOING_CALL) return L"outgoing_call_small.png";
      }
      return L"recording_small.png";
    default:
      return L".png";
  }
}

std::wstring TypeText(const mdl::commhist::HistoryItem& item) {
  using namespace mdl::commhist;
  const char* text = nullptr;
  switch (item.itemType) {
    case INCOMING_CALL: text = "Incoming call"; break;
    case OUTGOING_CALL: text = "Outgoing call"; break;
    case MISSED_CALL: text = "Missed call"; break;
    case VOICEMAIL: text = "Voicemail"; break;
    case FAX: text = "Fax"; break;
    case RECORDING: text = "Recording"; break;
    case IM: text = "Message"; break;
    default: return std::wstring();
  }
  return wxGetTranslation(text).ToStdWstring();
}

bool NameIsBold(const mdl::commhist::HistoryItem& item) {
  if (item.isSeen) return false;
  // Being played counts only for kinds with media: an unseen voicemail that was played loses its
  // bold, while isPlayed on a missed call changes nothing.
  return !(mdl::commhist::HasMedia(item.itemType) && item.isPlayed);
}

bool NameIsRed(const mdl::commhist::HistoryItem& item) {
  return item.itemType == mdl::commhist::MISSED_CALL || item.itemType == mdl::commhist::VOICEMAIL;
}

std::wstring MediaTimeText(std::int64_t ms) {
  // Whole seconds are cut, not rounded: 59999 ms shows as " 0:59".
  const std::int64_t seconds = ms < 0 ? 0 : ms / 1000;
  wchar_t buffer[32];
  std::swprintf(buffer, 32, L"%2i:%02i", static_cast<int>(seconds / 60), static_cast<int>(seconds % 60));
  return buffer;
}

std::wstring PlaceholderText(int filter) {
  switch (filter) {
    case 1:
      return Tr(L"Your log is empty");
    case 2:
      return Tr(L"You have no missed calls");
    case 3:
      return Tr(L"You have no inbox items");
    case 4:
      return Tr(L"You have no voice messages");
    default:
      return std::wstring();
  }
}

std::vector<std::wstring> SplitWords(const std::wstring& text) {
  std::vector<std::wstring> words;
  std::wstring word;
  for (wchar_t c : text) {
    if (c == L' ') {
      // The word is moved out, which leaves it in an unspecified state; clear() makes it a known
      // empty string before the next letter is added.
      if (!word.empty()) words.push_back(std::move(word));
      word.clear();
    } else {
      word += c;
    }
  }
  if (!word.empty()) words.push_back(std::move(word));
  return words;
}

// Each search word takes the first name word it begins. "smi an" matches "Anna Smith": "smi" uses
// up "smith", then "an" finds "anna". "an an" fails, because the second "an" finds just "smith"
// left.
bool MatchesWords(const std::wstring& name, const std::vector<std::wstring>& words) {
  if (words.empty()) return true;
  std::vector<std::wstring> left = SplitWords(Lower(name));
  for (const std::wstring& word : words) {
    if (left.empty()) return true;
    const std::wstring wanted = Lower(word);
    auto it = left.begin();
    for (; it != left.end(); ++it) {
      // compare() cuts the range at the end of a shorter name word, so such a word compares
      // unequal instead of reading past its end.
      if (it->compare(0, wanted.size(), wanted) == 0) break;
    }
    if (it == left.end()) return false;
    left.erase(it);
  }
  return true;
}

std::optional<std::int64_t> EventTime(const mdl::LogEvent& event) {
  if (event.time.empty()) return std::nullopt;
  boost::posix_time::ptime utc;
  if (mdl::ParseIsoDateTime(event.time, utc)) {
    return (utc - boost::posix_time::ptime(boost::gregorian::date(1970, 1, 1))).total_seconds();
  }
  if (event.date.empty()) return std::nullopt;
  std::tm local{};
  int day = 0, month = 0, year = 0, hour = 0, minute = 0;
  wchar_t rest = 0;
  // The trailing %lc catches leftovers: a clean date converts exactly 3 fields, while extra text
  // after the year makes it 4 and is refused. The time below works the same way with 2.
  if (std::swscanf(event.date.c_str(), L"%d/%d/%d%lc", &day, &month, &year, &rest) != 3) return std::nullopt;
  if (std::swscanf(event.time.c_str(), L"%d:%d%lc", &hour, &minute, &rest) != 2) return std::nullopt;
  // mktime would carry out-of-range fields over, turning hour 25 into 1 o'clock the next day, so
  // they are refused here first.
  if (day < 1 || day > 31 || month < 1 || month > 12 || hour < 0 || hour > 23 || minute < 0 || minute > 59) {
    return std::nullopt;
  }
  local.tm_mday = day;
  local.tm_mon = month - 1;
  local.tm_year = year - 1900;
  local.tm_hour = hour;
  local.tm_min = minute;
  // A negative value lets mktime work out whether daylight saving time applies on that date; 0
  // would claim standard time and shift summer events.
  local.tm_isdst = -1;
  const std::time_t t = std::mktime(&local);
  if (t == static_cast<std::time_t>(-1)) return std::nullopt;
  return static_cast<std::int64_t>(t);
}

std::wstring EventTimeText(const mdl::LogEvent& event) {
  std::wstring text = L"    ";
  if (const auto t = EventTime(event)) text += LocalTimeText(*t, L"%x %X");
  if (event.type == L"incoming" || event.type == L"outgoing") text += L"  |  " + event.duration;
  return text;
}

}  // namespace gui::history
