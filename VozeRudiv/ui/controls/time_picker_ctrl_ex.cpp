#include "ui/controls/time_picker_ctrl_ex.h"

#include <algorithm>
#include <limits>

wxIMPLEMENT_DYNAMIC_CLASS(wxTimePickerChangeEvent, wxNotifyEvent);
wxIMPLEMENT_CLASS(wxTimePickerTextCtrl, wxTextCtrl);
wxIMPLEMENT_CLASS(wxTimePickerSpinButton, wxSpinButton);
wxIMPLEMENT_CLASS(wxTimePickerCtrlEx, wxControl);
wxDEFINE_EVENT(wxEVT_TIMEPICKER_CHANGE, wxTimePickerChangeEvent);

namespace {

using Key = gui::TimeFieldEditor::Key;

Key KeyOf(const wxKeyEvent& event, int& digit) {
  const int code = event.GetKeyCode();
  if (code >= '0' && code <= '9') {
    digit = code - '0';
    return Key::Digit;
  }
  if (code >= WXK_NUMPAD0 && code <= WXK_NUMPAD9) {
    digit = code - WXK_NUMPAD0;
    return Key::Digit;
  }
  // A key press names the key, not what Shift makes of it (":" is the key
  // of ";" on many keyboards): the character typed tells the separator.
  const wxChar typed = event.GetUnicodeKey();
  if (typed == ':' || typed == '.') {
    return Key::Separator;
  }
  switch (code) {
    case WXK_TAB: return event.ShiftDown() ? Key::ShiftTab : Key::Tab;
    case '.': case WXK_NUMPAD_DECIMAL: return Key::Separator;
    case 'A': case 'a': return Key::A;
    case 'P': case 'p': return Key::P;
    case WXK_LEFT: case WXK_NUMPAD_LEFT: return Key::Left;
    case WXK_RIGHT: case WXK_NUMPAD_RIGHT: return Key::Right;
    case WXK_UP: case WXK_NUMPAD_UP: return Key::Up;
    case WXK_DOWN: case WXK_NUMPAD_DOWN: return Key::Down;
    default: return Key::Other;
  }
}

}  // namespace

wxTimePickerTextCtrl::wxTimePickerTextCtrl(wxTimePickerCtrlEx* owner, wxWindow* parent, const wxString& value,
                                           bool twelveHour)
    : wxTextCtrl(parent, wxID_ANY, value, wxDefaultPosition, wxDefaultSize, wxTE_PROCESS_TAB, wxDefaultValidator,
                 "text"),
      owner_(owner),
      editor_(twelveHour) {
  SetMaxLength(gui::TimeFieldEditor::kMaxLength);
  Bind(wxEVT_KEY_DOWN, &wxTimePickerTextCtrl::OnKeyDown, this);
}

gui::TimeFieldText wxTimePickerTextCtrl::Current() const {
  gui::TimeFieldText text;
  text.value = GetValue().ToStdWstring();
  GetSelection(&text.selectionStart, &text.selectionEnd);
  return text;
}

void wxTimePickerTextCtrl::Apply(const gui::TimeFieldText& text, const gui::TimeFieldEditor::Outcome& outcome) {
  if (GetValue() != text.value) {
    ChangeValue(text.value);
  }
  SetSelection(text.selectionStart, text.selectionEnd);
  for (int i = 0; i < outcome.changeEvents; ++i) {
    wxTimePickerChangeEvent change(wxEVT_TIMEPICKER_CHANGE, owner_->GetId(), GetValue());
    change.SetEventObject(owner_);
    // A command event: it travels on to the picker's parent.
    GetEventHandler()->ProcessEvent(change);
  }
}

void wxTimePickerTextCtrl::OnKeyDown(wxKeyEvent& event) {
  int digit = 0;
  const Key key = KeyOf(event, digit);
  gui::TimeFieldText text = Current();
  const auto outcome = editor_.OnKey(text, key, digit);
  Apply(text, outcome);
  if (!outcome.consumed) {
    // Out of the first or last field: the focus moves on as Tab would.
    Navigate(key == Key::ShiftTab ? wxNavigationKeyEvent::IsBackward : wxNavigationKeyEvent::IsForward);
  }
}

void wxTimePickerTextCtrl::Spin(int direction) {
  gui::TimeFieldText text = Current();
  Apply(text, editor_.Spin(text, direction));
}

wxTimePickerSpinButton::wxTimePickerSpinButton(wxTimePickerCtrlEx* owner, wxWindow* parent,
                                               wxTimePickerTextCtrl* text)
    // GTK's vertical spin button needs two full-size buttons stacked, far
    // taller than a text row: the horizontal one ("-" then "+") fits it.
    : wxSpinButton(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxSP_HORIZONTAL | wxSP_ARROW_KEYS,
                   "wxSpinButton"),
      owner_(owner),
      text_(text) {
  SetRange(std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
  SetValue(0);
  Bind(wxEVT_SPIN_UP, [this](wxSpinEvent&) { StepText(1); });
  Bind(wxEVT_SPIN_DOWN, [this](wxSpinEvent&) { StepText(2); });
}

void wxTimePickerSpinButton::StepText(int direction) {
  // GTK selects a whole entry that gets the focus: the field to step is the
  // one that was selected before.
  long from = 0;
  long to = 0;
  text_->GetSelection(&from, &to);
  text_->SetFocus();
  text_->SetSelection(from, to);
  text_->Spin(direction);
}

wxTimePickerCtrlEx::wxTimePickerCtrlEx(wxWindow* parent, wxWindowID id, const wxString& text,
                                       const wxPoint& position, const wxSize& size)
    : wxControl(parent, id, position, size, wxBORDER_NONE, wxDefaultValidator, "control"),
      twelveHour_(IsTwelveHourLocale()) {
  text_ = new wxTimePickerTextCtrl(this, parent, text, twelveHour_);
  spin_ = new wxTimePickerSpinButton(this, parent, text_);
  const wxPoint at = position == wxDefaultPosition ? wxPoint(0, 0) : position;
  SetSize(wxRect(at, DoGetBestSize()));
  // The window under the two takes no input of its own.
  wxControl::Enable(false);
  wxControl::Show(true);
  text_->Show();
  spin_->Show();
}

wxTimePickerCtrlEx::~wxTimePickerCtrlEx() {
  // Siblings, not children: the parent would destroy them only later.
  delete spin_;
  delete text_;
}

bool wxTimePickerCtrlEx::Show(bool show) {
  wxControl::Show(show);
  text_->Show(show);
  spin_->Show(show);
  return true;
}

bool wxTimePickerCtrlEx::Enable(bool enable) {
  wxControl::Enable(enable);
  text_->Enable(enable);
  spin_->Enable(enable);
  return true;
}

// The field at its best width with the spin button beside it. (A GTK spin
// button is several times as wide as a Windows up-down control: taking its
// width from the field's left the field no room.)
wxSize wxTimePickerCtrlEx::DoGetBestSize() const {
  const wxSize textBest = text_->GetBestSize();
  const wxSize spinBest = spin_->GetBestSize();
  return wxSize(textBest.x + spinBest.x, std::max(textBest.y, spinBest.y));
}

void wxTimePickerCtrlEx::DoMoveWindow(int x, int y, int width, int height) {
  wxControl::DoMoveWindow(x, y, width, height);
  if (!text_ || !spin_) {
    return;
  }
  const int spinWidth = spin_->GetBestSize().x;
  text_->SetSize(x, y, width - spinWidth, height, wxSIZE_AUTO);
  spin_->SetSize(x + width - spinWidth, y, -1, height, wxSIZE_AUTO);
}

void wxTimePickerCtrlEx::SetTime(const wxDateTime& time) { text_->SetValue(FormatTime(time)); }

wxString wxTimePickerCtrlEx::GetTimeString() const {
  return gui::TimeFieldEditor::CompleteTimeString(text_->GetValue().ToStdWstring());
}

wxString wxTimePickerCtrlEx::FormatTime(const wxDateTime& time) {
  const wxDateTime::Tm local = time.GetTm(wxDateTime::Local);
  return gui::TimeFieldEditor::FormatTime(local.hour, local.min, IsTwelveHourLocale());
}

bool wxTimePickerCtrlEx::IsTwelveHourLocale() {
  return wxDateTime::Now().FormatTime().Contains("AM") || wxDateTime::Now().FormatTime().Contains("PM");
}
