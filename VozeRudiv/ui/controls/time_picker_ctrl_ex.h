#pragma once

#include <wx/control.h>
#include <wx/datetime.h>
#include <wx/event.h>
#include <wx/spinbutt.h>
#include <wx/textctrl.h>

#include "ui/controls/time_field_editor.h"

class wxTimePickerCtrlEx;

// Sent by the picker's text field (and on to its parent) after each edit,
// with the whole time text.
class wxTimePickerChangeEvent : public wxNotifyEvent {
 public:
  wxTimePickerChangeEvent() = default;
  wxTimePickerChangeEvent(wxEventType type, int id, const wxString& timeText)
      : wxNotifyEvent(type, id), timeText_(timeText) {}
  wxTimePickerChangeEvent(const wxTimePickerChangeEvent&) = default;
  wxEvent* Clone() const override { return new wxTimePickerChangeEvent(*this); }

  const wxString& GetTimeText() const { return timeText_; }

 private:
  wxString timeText_;
  wxDECLARE_DYNAMIC_CLASS_NO_ASSIGN(wxTimePickerChangeEvent);
};

wxDECLARE_EVENT(wxEVT_TIMEPICKER_CHANGE, wxTimePickerChangeEvent);

// The picker's text field: keys edit it field by field; it never inserts
// typed characters itself.
class wxTimePickerTextCtrl : public wxTextCtrl {
 public:
  wxTimePickerTextCtrl(wxTimePickerCtrlEx* owner, wxWindow* parent, const wxString& value, bool twelveHour);

  // One step of the field at the insertion point (1 up, 2 down).
  void Spin(int direction);

 private:
  void OnKeyDown(wxKeyEvent& event);
  void Apply(const gui::TimeFieldText& text, const gui::TimeFieldEditor::Outcome& outcome);
  gui::TimeFieldText Current() const;

  wxTimePickerCtrlEx* owner_;
  gui::TimeFieldEditor editor_;
  wxDECLARE_CLASS(wxTimePickerTextCtrl);
};

class wxTimePickerSpinButton : public wxSpinButton {
 public:
  wxTimePickerSpinButton(wxTimePickerCtrlEx* owner, wxWindow* parent, wxTimePickerTextCtrl* text);

 private:
  void StepText(int direction);

  wxTimePickerCtrlEx* owner_;
  wxTimePickerTextCtrl* text_;
  wxDECLARE_CLASS(wxTimePickerSpinButton);
};

// A time of day as hours and minutes (with AM/PM where the locale writes
// 12-hour times): a text field edited field by field and a spin button beside
// it, both siblings of this window, which lies under them.
class wxTimePickerCtrlEx : public wxControl {
 public:
  wxTimePickerCtrlEx(wxWindow* parent, wxWindowID id, const wxString& text, const wxPoint& position = wxDefaultPosition,
                     const wxSize& size = wxDefaultSize);
  ~wxTimePickerCtrlEx() override;

  bool Show(bool show = true) override;
  bool Enable(bool enable = true) override;
  void SetTime(const wxDateTime& time);
  // The field's text completed with seconds, for wxDateTime::ParseTime.
  wxString GetTimeString() const;
  // The local time of the moment as the picker writes it.
  static wxString FormatTime(const wxDateTime& time);
  // Whether the locale's time of the moment carries "AM" or "PM".
  static bool IsTwelveHourLocale();

  wxTimePickerTextCtrl* GetTextCtrl() const { return text_; }
  wxTimePickerSpinButton* GetSpinButton() const { return spin_; }
  bool IsTwelveHour() const { return twelveHour_; }

 protected:
  wxSize DoGetBestSize() const override;
  void DoMoveWindow(int x, int y, int width, int height) override;

 private:
  wxTimePickerTextCtrl* text_ = nullptr;
  wxTimePickerSpinButton* spin_ = nullptr;
  bool twelveHour_ = false;
  wxDECLARE_CLASS(wxTimePickerCtrlEx);
};
