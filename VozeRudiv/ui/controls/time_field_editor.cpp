/*
 * Turns keys and spin steps into edits of a time text. BeginEdit finds the field from the
 * selection start and copies it to fieldText_, the key or step changes that copy, CommitField
 * writes it back and counts a change, and SelectField then selects the field at position_. The
 * result is kept in left_, which the next BeginEdit compares with the caller's text to decide
 * whether digits typed earlier still count.
 */
#include "ui/controls/time_field_editor.h"

#include <algorithm>
#include <cwchar>
#include <cwctype>

namespace gui {

namespace {

// The whole text as a decimal number; anything else counts as 0.
int NumberOr0(const std::wstring& text) {
  // At most nine digits keep the number within int, so std::stoi cannot throw for being out of
  // range.
  if (text.empty() || text.size() > 9 || !std::all_of(text.begin(), text.end(), [](wchar_t c) {
        return c >= L'0' && c <= L'9';
      })) {
    return 0;
  }
  return std::stoi(text);
}

std::wstring TwoDigits(int value) {
  wchar_t buffer[16];
  std::swprintf(buffer, 16, L"%.2d", value);
  return buffer;
}

bool EqualsNoCase(const std::wstring& a, const wchar_t* b) {
  const std::wstring other(b);
  return a.size() == other.size() && std::equal(a.begin(), a.end(), other.begin(), [](wchar_t x, wchar_t y) {
           return std::towupper(x) == std::towupper(y);
         });
}

}  // namespace

// Sets the selection, and for hours and minutes the value range too; the marker field leaves the
// range as it was. position_ is not snapped to the field's start: 5 in "08:30" selects 3 to 5 and
// stays 5. Both ends are cut to the text's length, so a short text gives an empty selection, not a
// bad one.
void TimeFieldEditor::SelectField(TimeFieldText& text) {
  long from = 9;
  long to = 11;
  if (position_ <= 2) {
    from = 0;
    to = 2;
    minimum_ = 0;
    maximum_ = twelveHour_ ? 12 : 23;
  } else if (position_ <= 5) {
    from = 3;
    to = 5;
    minimum_ = 0;
    maximum_ = 59;
  } else if (position_ <= 8) {
    from = 6;
    to = 8;
  }
  const long length = static_cast<long>(text.value.size());
  text.selectionStart = std::min(from, length);
  text.selectionEnd = std::min(to, length);
}

void TimeFieldEditor::BeginEdit(TimeFieldText& text) {
  if (text.value != left_.value || text.selectionStart != left_.selectionStart ||
      text.selectionEnd != left_.selectionEnd) {
    typedDigits_ = 0;
    advancedByTyping_ = false;
  }
  position_ = static_cast<int>(text.selectionStart);
  SelectField(text);
  fieldText_ = text.value.substr(static_cast<std::size_t>(text.selectionStart),
                                 static_cast<std::size_t>(text.selectionEnd - text.selectionStart));
}

void TimeFieldEditor::StepField(int direction) {
  if (position_ < 6) {
    // A field wraps within itself and carries nothing over: minutes 59 step up to 00 with the hour
    // unchanged, and hour 00 steps down to 23, or to 12 in 12-hour form.
    int value = NumberOr0(fieldText_) + (direction == 1 ? 1 : -1);
    if (value < minimum_) {
      value = maximum_;
    } else if (value > maximum_) {
      value = minimum_;
    }
    fieldText_ = TwoDigits(value);
  } else {
    fieldText_ = EqualsNoCase(fieldText_, L"AM") ? L"PM" : L"AM";
  }
}

// Replaces the range SelectField chose, not the one at position_, so SelectField has to run first.
// A change is counted even when the text stays the same, as when Left or Tab only leaves a field.
void TimeFieldEditor::CommitField(TimeFieldText& text, Outcome& outcome) {
  const auto start = static_cast<std::size_t>(text.selectionStart);
  text.value.replace(start, static_cast<std::size_t>(text.selectionEnd - text.selectionStart), fieldText_);
  if (text.value.size() > kMaxLength) {
    text.value.resize(kMaxLength);
  }
  const long caret = std::min(static_cast<long>(start + fieldText_.size()), static_cast<long>(text.value.size()));
  text.selectionStart = text.selectionEnd = caret;
  ++outcome.changeEvents;
}

void TimeFieldEditor::AdvanceField() {
  // position_ may be anywhere in a field, so adding 3 lands at the same offset of the next one. In
  // the last field it stays put, and the next digit starts that field over.
  if (position_ + 3 <= LastFieldPosition()) {
    position_ += 3;
    advancedByTyping_ = true;
  }
  typedDigits_ = 0;
}

void TimeFieldEditor::TypeDigit(TimeFieldText& text, Outcome& outcome, int digit) {
  if (position_ >= 6) {
    return;
  }
  const wchar_t typed = static_cast<wchar_t>(L'0' + digit);
  // The first digit typed into a field replaces what it showed; the second
  // shifts in beside it while the two stay in range.
  const std::wstring shifted = (typedDigits_ == 0 ? std::wstring(L"0") : fieldText_) + typed;
  // Only the last two digits count. Hour "1" then "6" goes from "01" to "016", read as 16.
  const int value = NumberOr0(shifted.substr(shifted.size() >= 2 ? shifted.size() - 2 : 0));
  if (value >= minimum_ && value <= maximum_) {
    fieldText_ = TwoDigits(value);
    ++typedDigits_;
  } else {
    // The pair is out of range, so the new digit starts the field over: hour "2" then "7" gives
    // 27, which becomes "07".
    fieldText_ = std::wstring(L"0") + typed;
    typedDigits_ = 1;
  }
  const int shown = NumberOr0(fieldText_);
  advancedByTyping_ = false;
  CommitField(text, outcome);
  // With hours up to 23, "2" waits for a second digit as 20 still fits, while "3" moves on at once
  // as 30 does not.
  if (typedDigits_ >= 2 || shown * 10 > maximum_) {
    AdvanceField();
  }
}

TimeFieldEditor::Outcome TimeFieldEditor::OnKey(TimeFieldText& text, Key key, int digit) {
  Outcome outcome;
  BeginEdit(text);
  // Read after BeginEdit, which may have cleared them, and before the reset below: a key other
  // than a digit or separator ends the typing run.
  const int typedBefore = typedDigits_;
  const bool advancedBefore = advancedByTyping_;
  typedDigits_ = 0;
  advancedByTyping_ = false;
  switch (key) {
    case Key::Digit:
      typedDigits_ = typedBefore;
      TypeDigit(text, outcome, digit);
      break;
    case Key::Separator:
      // After a field's digits: on to the next one; right after typing
      // moved on by itself, the separator is the one already passed.
      if (advancedBefore) {
        advancedByTyping_ = true;
      } else if (typedBefore > 0) {
        AdvanceField();
      }
      break;
    case Key::Tab:
    case Key::ShiftTab:
      CommitField(text, outcome);
      position_ += key == Key::ShiftTab ? -3 : 3;
      // position_ may now lie outside the fields. SelectField still gives a valid selection, and
      // the next BeginEdit reads position_ from that again.
      outcome.consumed = position_ >= 0 && position_ <= LastFieldPosition();
      break;
    case Key::A:
    case Key::P:
      if (position_ > 5) {
        fieldText_ = key == Key::A ? L"AM" : L"PM";
      }
      CommitField(text, outcome);
      break;
    case Key::Left:
      CommitField(text, outcome);
      position_ = std::max(0, position_ - 3);
      break;
    case Key::Right:
      CommitField(text, outcome);
      position_ = std::min(position_ + 3, LastFieldPosition());
      break;
    case Key::Up:
    case Key::Down:
      StepField(key == Key::Up ? 1 : 2);
      CommitField(text, outcome);
      break;
    case Key::Other:
      break;
  }
  SelectField(text);
  // Taken after SelectField, so it matches what the caller is to show. A caller that puts back
  // another selection loses the count of typed digits.
  left_ = text;
  return outcome;
}

TimeFieldEditor::Outcome TimeFieldEditor::Spin(TimeFieldText& text, int direction) {
  Outcome outcome;
  BeginEdit(text);
  typedDigits_ = 0;
  advancedByTyping_ = false;
  StepField(direction);
  CommitField(text, outcome);
  SelectField(text);
  left_ = text;
  return outcome;
}

std::wstring TimeFieldEditor::FormatTime(int hour, int minute, bool twelveHour) {
  if (!twelveHour) {
    return TwoDigits(hour) + L":" + TwoDigits(minute);
  }
  const wchar_t* marker = hour >= 12 ? L"PM" : L"AM";
  // 13 becomes 01, while 0 and 12 stay, within the 0 to 12 that SelectField allows.
  const int shown = hour > 12 ? hour - 12 : hour;
  return TwoDigits(shown) + L":" + TwoDigits(minute) + L" " + marker;
}

std::wstring TimeFieldEditor::CompleteTimeString(const std::wstring& text) {
  // A text that already has seconds holds two colons and passes through unchanged.
  if (std::count(text.begin(), text.end(), L':') != 1) {
    return text;
  }
  const std::size_t blank = text.find(L' ');
  if (blank == std::wstring::npos) {
    return text + L":00";
  }
  return text.substr(0, blank) + L":00" + text.substr(blank + 1);
}

}  // namespace gui
