#pragma once

#include <string>

#include <wx/dialog.h>

#include "ui/keys/key_binding.h"

class wxBoxSizer;
class wxButton;
class wxKeyEvent;
class wxSizer;
class wxStaticText;
class wxTextCtrl;

namespace gui {

class AcceleratorHelper;

// Captures one new key combination for a binding: every key pressed in its
// field (Esc and the modifiers included) becomes the combination, except
// Tab and Shift+Tab (focus), Return alone (the default button) and Backspace
// or Delete alone (clear). OK is enabled only for a combination that a menu
// can carry and that no other binding in force has.
class EditBindingDialog : public wxDialog {
 public:
  EditBindingDialog(wxWindow* parent, AcceleratorHelper& helper, const KeyBinding& binding);
  ~EditBindingDialog() override;

  KeyBinding GetBinding() const { return edited_; }

  // For tests: the field, the OK button and whether the warning shows.
  wxTextCtrl* GetField() const { return field_; }
  wxButton* GetOkButton() const { return ok_; }
  bool IsWarningShown() const;
  wxString GetWarningText() const;

 private:
  void OnCharHook(wxKeyEvent& event);
  void OnKeyDown(wxKeyEvent& event);
  void OnKeyUp(wxKeyEvent& event);
  void OnText(wxCommandEvent& event);
  void OnOk(wxCommandEvent& event);
  void UpdateDisplay();
  void ShowWarning(const wxString& text);
  void HideWarning();

  AcceleratorHelper& helper_;
  KeyBinding edited_;
  const KeyBinding initial_;
  std::wstring displayText_;
  bool valid_ = false;
  wxTextCtrl* field_ = nullptr;
  wxButton* ok_ = nullptr;
  wxBoxSizer* mainBox_ = nullptr;
  wxBoxSizer* warningRow_ = nullptr;
  wxStaticText* warningText_ = nullptr;
  wxBoxSizer* placeholder_ = nullptr;
};

}  // namespace gui
