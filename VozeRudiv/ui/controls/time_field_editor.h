#pragma once

#include <string>

namespace gui {

// The text of a time picker with its selection, as the picker's text field
// holds it.
struct TimeFieldText {
  std::wstring value;
  long selectionStart = 0;
  long selectionEnd = 0;
};

// How the time picker edits its text field by field ("08:30" or
// "08:30 PM": hours at 0 to 2, minutes at 3 to 5, the marker at 6 to 8),
// without a window: a key or a spin step selects the field at the insertion
// point, changes it and writes it back. Each write-back is one change event.
// Digits shift into a field from the right; once a field has taken two of
// them, or one after which no second digit could stay in range ("3" of an
// hour), typing goes on in the next field, and a separator typed after a
// field's digits moves there too: "16:49" and "1649" typed over any time
// both give 16:49, as a time is written.
class TimeFieldEditor {
 public:
  static constexpr std::size_t kMaxLength = 11;

  // Separator: ":" or "." between the fields.
  enum class Key { Digit, Separator, Tab, ShiftTab, A, P, Left, Right, Up, Down, Other };

  struct Outcome {
    // False: the key goes on (Tab out of the last or first field).
    bool consumed = true;
    int changeEvents = 0;
  };

  explicit TimeFieldEditor(bool twelveHour) : twelveHour_(twelveHour) {}

  // `digit` 0 to 9 for Key::Digit.
  Outcome OnKey(TimeFieldText& text, Key key, int digit = 0);
  // Direction 1 up, 2 down; one change event.
  Outcome Spin(TimeFieldText& text, int direction);

  // The hour and minute as the picker shows them: "%.2d:%.2d", in 12-hour
  // form with " AM" or " PM" (midnight is 00 AM, noon 12 PM).
  static std::wstring FormatTime(int hour, int minute, bool twelveHour);
  // The text completed with seconds for a time parser: "08:30" gives
  // "08:30:00", "08:30 PM" gives "08:30:00PM"; anything without exactly one
  // ":" is returned unchanged.
  static std::wstring CompleteTimeString(const std::wstring& text);

 private:
  void BeginEdit(TimeFieldText& text);
  void SelectField(TimeFieldText& text);
  void StepField(int direction);
  void CommitField(TimeFieldText& text, Outcome& outcome);
  void TypeDigit(TimeFieldText& text, Outcome& outcome, int digit);
  // To the next field, if there is one, with nothing typed into it yet.
  void AdvanceField();
  int LastFieldPosition() const { return twelveHour_ ? 8 : 5; }

  bool twelveHour_;
  std::wstring fieldText_;
  int position_ = 0;
  int minimum_ = 0;
  int maximum_ = 23;
  // What typing left behind: the text and selection it wrote, how many
  // digits went into the selected field, and whether the last digit moved
  // on to it by itself (a separator typed then is the one already passed).
  // A text or selection changed in between (a click, the program's own
  // time) starts afresh.
  TimeFieldText left_;
  int typedDigits_ = 0;
  bool advancedByTyping_ = false;
};

}  // namespace gui
