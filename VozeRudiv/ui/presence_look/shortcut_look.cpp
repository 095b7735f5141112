/*
 * Turns a presence shortcut's duration and icon id into the text and file name the user sees. A
 * duration type picks either a fixed phrase or the minute formatter, which keeps at most two
 * neighbouring units and cuts off the rest without rounding. The picture name is a stem from a
 * fixed table with a size suffix. Nothing is remembered between calls.
 */
#include "ui/presence_look/shortcut_look.h"

#include <utility>

#include <wx/intl.h>

namespace gui {

namespace {

std::wstring Text(const char* text) { return wxGetTranslation(text).ToStdWstring(); }

// The translated unit word or letter of a count: the singular below 2.
std::wstring Unit(long count, const char* one, const char* many, const char* letter, bool longForm) {
  if (!longForm) return std::to_wstring(count) + Text(letter);
  // Zero takes the singular word too, so 0 minutes in the long form reads "~0 minute".
  return std::to_wstring(count) + L" " + Text(count < 2 ? one : many);
}

}  // namespace

std::wstring FormatShortcutMinutes(long n, bool longForm) {
  if (n < 0) n = 0;
  std::wstring text = Text("~");
  const auto add = [&](long count, const char* one, const char* many, const char* letter) {
    text += Unit(count, one, many, letter, longForm);
  };
  const auto second = [&](long count, const char* one, const char* many, const char* letter) {
    // A zero second unit is dropped together with its space: 120 minutes give "~2h", not "~2h 0m".
    if (count == 0) return;
    text += L" ";
    add(count, one, many, letter);
  };
  if (n < 60) {
    add(n, "minute", "minutes", "m");
  } else if (n < 1440) {
    add(n / 60, "hour", "hours", "h");
    second(n % 60, "minute", "minutes", "m");
  } else if (n < 10080) {
    add(n / 1440, "day", "days", "d");
    // Minutes are lost from a day upwards: 1530 is 1 day and 90 minutes over, 90 / 60 is 1, so the
    // text is "~1d 1h".
    second((n % 1440) / 60, "hour", "hours", "h");
  } else {
    add(n / 10080, "week", "weeks", "w");
    second((n % 10080) / 1440, "day", "days", "d");
  }
  return text;
}

bool GetShortcutDurationText(int durationType, long minutes, std::wstring& text, bool longForm) {
  switch (durationType) {
    case 0:
      text = Text("No end time");
      return true;
    case 1:
      text = Text("Until next workday");
      return true;
    case 2:
      text = FormatShortcutMinutes(minutes, longForm);
      return true;
    default:
      return false;
  }
}

std::wstring GetShortcutImageFileName(const std::wstring& imageId, bool big) {
  static const std::pair<const wchar_t*, const wchar_t*> kStems[] = {
      {L"ic_shortcut_big_green", L"available_shortcut_"}, {L"ic_shortcut_big_red", L"busy_shortcut_"},
      {L"ic_shortcut_car", L"car_shortcut_"},             {L"ic_shortcut_coffee", L"coffee_shortcut_"},
      {L"ic_shortcut_home", L"home_shortcut_"},           {L"ic_shortcut_office", L"office_shortcut_"},
      {L"ic_shortcut_pizza", L"pizza_shortcut_"},         {L"ic_shortcut_plane", L"plane_shortcut_"},
      {L"ic_shortcut_watch", L"watch_shortcut_"}};
  std::wstring stem = L"ic_shortcut_unknown_";
  for (const auto& [id, name] : kStems) {
    // The comparison is exact. The "big" in some ids says nothing of the size asked for:
    // "ic_shortcut_big_red" with `big` false gives "busy_shortcut_small.png".
    if (imageId == id) {
      stem = name;
      break;
    }
  }
  return stem + (big ? L"big.png" : L"small.png");
}

}  // namespace gui
