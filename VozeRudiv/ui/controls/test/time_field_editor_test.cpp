// The time picker's field editing, without a display.
#include "ui/controls/time_field_editor.h"

#include <cwchar>

#include <gtest/gtest.h>

namespace {

using gui::TimeFieldEditor;
using Key = TimeFieldEditor::Key;

struct Step {
  Key key;
  int digit = 0;
};

struct EditCase {
  const char* name;
  bool twelveHour;
  const wchar_t* start;
  long caret;  // the insertion point before the first key
  std::vector<Step> keys;
  const wchar_t* result;
  // A value of 9 lies past the end of either form and means that the key left the picker; the
  // check below cuts it to the length of the text.
  long selectionStart;  // the field selected afterwards
  // Summed over all the keys of the row, not taken from the last one.
  int changeEvents;
  // Looks at the last key only. False means the editor hands the key back, as Tab in the last
  // field does so that the focus can move on.
  bool lastConsumed = true;
};

TEST(TimeFieldEditor, KeysEditTheFieldAtTheInsertionPoint) {
  // A first digit d is written as 0d and the field stays selected if a second digit could follow.
  // So 1 then 5 gives 01, then 15, and moves to the minutes at 3. In 24-hour form 9 can't begin a
  // two-digit hour, so it moves on at once. In 12-hour form 1 then 3 would make 13, so the 3
  // starts the hours again as 03.
  const EditCase cases[] = {
      {"1 then 5 in the hours, then on to the minutes", false, L"08:30", 0, {{Key::Digit, 1}, {Key::Digit, 5}},
       L"15:30", 3, 2},
      {"one digit stays in its field", false, L"08:30", 0, {{Key::Digit, 1}}, L"01:30", 0, 1},
      {"a digit no second one can follow fills its field", false, L"08:30", 0, {{Key::Digit, 9}, {Key::Digit, 9}},
       L"09:09", 3, 2},
      {"12-hour hours stop at 12: 1 then 3 give 01 then 03", true, L"09:30 AM", 0, {{Key::Digit, 1}, {Key::Digit, 3}},
       L"03:30 AM", 3, 2},
      {"minutes take up to 59", false, L"08:30", 4, {{Key::Digit, 5}, {Key::Digit, 9}}, L"08:59", 3, 2},
      {"a separator after a digit moves on", false, L"08:30", 0, {{Key::Digit, 7}, {Key::Separator}}, L"07:30", 3,
       1},
      {"a separator before any digit stays", false, L"08:30", 0, {{Key::Separator}}, L"08:30", 0, 0},
      {"up on 59 minutes wraps to 00", false, L"08:59", 3, {{Key::Up}}, L"08:00", 3, 1},
      {"down on hour 00 wraps to 23", false, L"00:10", 0, {{Key::Down}}, L"23:10", 0, 1},
      {"down on hour 00 wraps to 12 in 12-hour form", true, L"00:10 AM", 1, {{Key::Down}}, L"12:10 AM", 0, 1},
      {"up or down on the marker toggles it", true, L"08:30 AM", 6, {{Key::Up}, {Key::Down}, {Key::Up}},
       L"08:30 PM", 6, 3},
      {"P on the marker", true, L"08:30 AM", 7, {{Key::P}}, L"08:30 PM", 6, 1},
      {"A in the hours changes nothing but is committed", true, L"08:30 PM", 0, {{Key::A}, {Key::A}},
       L"08:30 PM", 0, 2},
      {"digits on the marker are ignored", true, L"08:30 PM", 6, {{Key::Digit, 4}}, L"08:30 PM", 6, 0},
      {"Tab moves to the minutes", false, L"08:30", 0, {{Key::Tab}}, L"08:30", 3, 1},
      {"Tab in the last field of the 24-hour form leaves", false, L"08:30", 3, {{Key::Tab}}, L"08:30", 9, 1,
       false},
      {"Tab in the minutes of the 12-hour form goes to the marker", true, L"08:30 PM", 3, {{Key::Tab}},
       L"08:30 PM", 6, 1},
      {"Tab in the marker leaves the 12-hour form", true, L"08:30 PM", 6, {{Key::Tab}}, L"08:30 PM", 9, 1, false},
      {"Shift+Tab in the hours leaves", false, L"08:30", 1, {{Key::ShiftTab}}, L"08:30", 0, 1, false},
      {"Left stops at the hours", false, L"08:30", 4, {{Key::Left}, {Key::Left}}, L"08:30", 0, 2},
      {"Right stops at the minutes in 24-hour form", false, L"08:30", 0, {{Key::Right}, {Key::Right}}, L"08:30", 3,
       2},
      {"Right reaches the marker in 12-hour form", true, L"08:30 AM", 0, {{Key::Right}, {Key::Right}}, L"08:30 AM",
       6, 2},
      {"other keys only select", false, L"08:30", 4, {{Key::Other}}, L"08:30", 3, 0},
      {"a field that is no number counts as 0", false, L"xx:30", 0, {{Key::Up}}, L"01:30", 0, 1},
  };
  for (const EditCase& c : cases) {
    // A new editor for each row, because one that had seen an earlier digit could join it to the
    // row's first.
    TimeFieldEditor editor(c.twelveHour);
    // Both ends of the selection are the caret, so a row starts with an insertion point and
    // nothing selected.
    gui::TimeFieldText text{c.start, c.caret, c.caret};
    int events = 0;
    bool consumed = true;
    for (const Step& step : c.keys) {
      const auto outcome = editor.OnKey(text, step.key, step.digit);
      events += outcome.changeEvents;
      consumed = outcome.consumed;
    }
    EXPECT_EQ(text.value, c.result) << c.name;
    // Clamps the 9 of the rows that leave: to 5 for "08:30" and to 8 for "08:30 PM".
    EXPECT_EQ(text.selectionStart, std::min<long>(c.selectionStart, text.value.size())) << c.name;
    EXPECT_EQ(events, c.changeEvents) << c.name;
    EXPECT_EQ(consumed, c.lastConsumed) << c.name;
  }
}

// What a user types over the picker's whole text selected (as GTK selects
// it when the field gets the focus), key by key as the picker hands them
// on: the time written, as it is written.
TEST(TimeFieldEditor, ATimeTypedOverTheWholeTextReadsAsTyped) {
  struct Typed {
    bool twelveHour;
    const wchar_t* start;
    const char* typed;
    const wchar_t* result;
  };
  // In "9:05" the 9 fills the hours and moves on by itself, so the colon finds no digit typed in
  // the minutes and must not move again. In "24:00" the 2 gives 02; 24 is too large, so the 4
  // starts again as 04 and moves on, and the zeros fill the minutes: 04:00. A lone "2" changes the
  // hours and leaves the old minutes, 02:49.
  const Typed cases[] = {
      {false, L"15:49", "16:49", L"16:49"},
      {false, L"15:49", "1649", L"16:49"},
      {false, L"15:49", "9:05", L"09:05"},
      {false, L"15:49", "905", L"09:05"},
      {false, L"15:49", "00:00", L"00:00"},
      {false, L"15:49", "23:59", L"23:59"},
      {false, L"15:49", "7:5", L"07:05"},
      {false, L"15:49", "07.30", L"07:30"},
      {false, L"15:49", "2", L"02:49"},
      {false, L"15:49", "12:", L"12:49"},
      // Out of range, a digit starts its field anew, as the picker always did.
      {false, L"15:49", "24:00", L"04:00"},
      {true, L"03:49 PM", "11:15p", L"11:15 PM"},
      {true, L"03:49 PM", "0930a", L"09:30 AM"},
      {true, L"03:49 PM", "4:05", L"04:05 PM"},
  };
  for (const Typed& c : cases) {
    TimeFieldEditor editor(c.twelveHour);
    // Selects the whole text, from 0 to its length, yet the first key has to edit only the hours.
    gui::TimeFieldText text{c.start, 0, static_cast<long>(std::wcslen(c.start))};
    for (const char* key = c.typed; *key != 0; ++key) {
      const char k = *key;
      // Colon and full stop are the same key to the editor. Only small a and p are mapped, which
      // is how the cases above write the marker.
      const Key which = k >= '0' && k <= '9' ? Key::Digit
                        : k == ':' || k == '.' ? Key::Separator
                        : k == 'a'             ? Key::A
                        : k == 'p'             ? Key::P
                                               : Key::Other;
      editor.OnKey(text, which, k >= '0' && k <= '9' ? k - '0' : 0);
    }
    EXPECT_EQ(text.value, c.result) << "typed \"" << c.typed << "\" over " << testing::PrintToString(c.start);
  }
}

// A click elsewhere between two digits starts the field afresh: the next
// digit is the first one typed there.
TEST(TimeFieldEditor, ASelectionMovedBetweenDigitsStartsAfresh) {
  TimeFieldEditor editor(false);
  gui::TimeFieldText text{L"15:49", 0, 5};
  editor.OnKey(text, Key::Digit, 1);
  EXPECT_EQ(text.value, L"01:49");
  // Moves the selection behind the editor's back, as a click does; no key tells it that the field
  // has changed.
  text.selectionStart = text.selectionEnd = 4;  // clicked into the minutes
  editor.OnKey(text, Key::Digit, 2);
  EXPECT_EQ(text.value, L"01:02");
  text.selectionStart = text.selectionEnd = 1;  // back into the hours
  // The 1 typed here earlier must be forgotten. Joined to it, the 3 would give 13, a valid 24-hour
  // hour, so 03 shows that the field began afresh. No second digit can follow a 3, so the
  // selection moves on to the minutes.
  editor.OnKey(text, Key::Digit, 3);
  EXPECT_EQ(text.value, L"03:02") << "3 typed first into the hours";
  EXPECT_EQ(text.selectionStart, 3);
}

TEST(TimeFieldEditor, SpinStepsTheFieldAtTheInsertionPoint) {
  TimeFieldEditor editor(false);
  // The caret at 4 is in the minutes. Stepping 59 up gives 00 with no carry, so the hours stay at
  // 23; the next step, with the caret at 0, wraps 23 to 00 and leaves the minutes alone.
  gui::TimeFieldText text{L"23:59", 4, 4};
  EXPECT_EQ(editor.Spin(text, 1).changeEvents, 1);
  EXPECT_EQ(text.value, L"23:00");
  text.selectionStart = text.selectionEnd = 0;
  editor.Spin(text, 1);
  EXPECT_EQ(text.value, L"00:00");
  EXPECT_EQ(text.selectionStart, 0);
  // After a step the whole field is selected, here the hours from 0 to 2, wherever the caret stood
  // in it.
  EXPECT_EQ(text.selectionEnd, 2);

  TimeFieldEditor twelve(true);
  gui::TimeFieldText marker{L"08:30 AM", 7, 7};
  // A step of 2 still toggles once; taken as two toggles it would end at AM again.
  twelve.Spin(marker, 2);
  EXPECT_EQ(marker.value, L"08:30 PM") << "either direction toggles the marker";
}

TEST(TimeFieldEditor, FormatAndCompleteTimeTexts) {
  struct FormatCase {
    int hour, minute;
    bool twelve;
    const wchar_t* text;
  };
  // In 12-hour form hour 0 stays 00 and is not written as 12, noon is 12 PM, and from 13 on 12 is
  // taken off: 13:01 gives 01:01 PM. The pair 11:59 and 23:59 differs only in the marker.
  for (const FormatCase& c : {FormatCase{0, 5, true, L"00:05 AM"}, FormatCase{12, 0, true, L"12:00 PM"},
                              FormatCase{23, 59, true, L"11:59 PM"}, FormatCase{11, 59, true, L"11:59 AM"},
                              FormatCase{13, 1, true, L"01:01 PM"}, FormatCase{7, 3, false, L"07:03"},
                              FormatCase{23, 59, false, L"23:59"}}) {
    EXPECT_EQ(TimeFieldEditor::FormatTime(c.hour, c.minute, c.twelve), c.text) << c.hour << ":" << c.minute;
  }
  // Seconds are added as :00 and the marker follows them without the space. A text that already
  // has seconds, or has no colon at all, comes back unchanged.
  EXPECT_EQ(TimeFieldEditor::CompleteTimeString(L"08:30 PM"), L"08:30:00PM");
  EXPECT_EQ(TimeFieldEditor::CompleteTimeString(L"08:30"), L"08:30:00");
  EXPECT_EQ(TimeFieldEditor::CompleteTimeString(L"08:30:15"), L"08:30:15");
  EXPECT_EQ(TimeFieldEditor::CompleteTimeString(L"0830"), L"0830");
}

}  // namespace
