#include "ui/keys/edit_binding_dialog.h"

#include <wx/button.h>
#include <wx/intl.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "brisolutils/log.h"
#include "ui/controls/accessibility.h"
#include "ui/controls/control_look.h"
#include "ui/keys/accelerator_helper.h"
#include "ui/keys/key_names.h"

namespace gui {

namespace {

constexpr int kModifierMask = kKeyAlt | kKeyCtrl | kKeyShift | kKeyMeta;

int ModifierFlags(const wxKeyEvent& event) {
  int flags = 0;
  const int modifiers = event.GetModifiers();
  if (modifiers & wxMOD_ALT) flags |= kKeyAlt;
  if (modifiers & wxMOD_CONTROL) flags |= kKeyCtrl;
  if (modifiers & wxMOD_SHIFT) flags |= kKeyShift;
  if (modifiers & wxMOD_META) flags |= kKeyMeta;
  return flags & kModifierMask;
}

}  // namespace

EditBindingDialog::EditBindingDialog(wxWindow* parent, AcceleratorHelper& helper, const KeyBinding& binding)
    : wxDialog(parent, wxID_ANY, _("Edit key binding")), helper_(helper), edited_(binding), initial_(binding) {
  mainBox_ = new wxBoxSizer(wxVERTICAL);
  mainBox_->Add(new wxStaticText(this, wxID_ANY, _("Please enter key binding for:")));
  mainBox_->AddSpacer(10);
  mainBox_->Add(new wxStaticText(this, wxID_ANY, wxString(L"\"") + binding.description + L"\""));
  mainBox_->AddSpacer(15);
  field_ = new wxTextCtrl(this, wxID_ANY, wxEmptyString, wxDefaultPosition, wxSize(300, -1));
  // A screen reader hears the field as the key binding of what it is for.
  SetAccessibleName(*field_, wxString::Format(_("Key binding for %s"), binding.description));
  mainBox_->Add(field_);
  mainBox_->AddSpacer(8);

  warningRow_ = new wxBoxSizer(wxHORIZONTAL);
  warningRow_->Add(new wxStaticBitmap(this, wxID_ANY, ControlLook().GetBitmap(L"liveaid_exclamation.png")), 0,
                   wxALIGN_CENTER_VERTICAL);
  warningRow_->AddSpacer(5);
  warningText_ = new wxStaticText(this, wxID_ANY, _("The key binding already exists."));
  warningRow_->Add(warningText_, 0, wxALIGN_CENTER_VERTICAL);
  mainBox_->Add(warningRow_);
  mainBox_->Layout();
  // The placeholder keeps the row's height while the row is hidden, so the
  // dialog does not change size as the warning comes and goes.
  placeholder_ = new wxBoxSizer(wxVERTICAL);
  placeholder_->AddSpacer(warningRow_->GetSize().GetHeight() > 0 ? warningRow_->GetSize().GetHeight()
                                                                   : warningRow_->GetMinSize().GetHeight());
  mainBox_->Add(placeholder_);
  mainBox_->Hide(warningRow_);
  mainBox_->AddSpacer(8);

  wxStdDialogButtonSizer* buttons = new wxStdDialogButtonSizer();
  ok_ = new wxButton(this, wxID_OK);
  buttons->AddButton(ok_);
  buttons->AddButton(new wxButton(this, wxID_CANCEL));
  buttons->Realize();
  mainBox_->Add(buttons, 1, wxEXPAND | wxALL, 10);

  wxBoxSizer* outer = new wxBoxSizer(wxVERTICAL);
  outer->Add(mainBox_, 1, wxALL, 10);
  SetSizerAndFit(outer);

  ok_->Disable();
  ok_->SetDefault();
  SetDefaultItem(ok_);
  field_->SetFocus();
  Centre(wxBOTH);

  Bind(wxEVT_CHAR_HOOK, &EditBindingDialog::OnCharHook, this);
  field_->Bind(wxEVT_KEY_DOWN, &EditBindingDialog::OnKeyDown, this);
  field_->Bind(wxEVT_KEY_UP, &EditBindingDialog::OnKeyUp, this);
  field_->Bind(wxEVT_TEXT, &EditBindingDialog::OnText, this);
  ok_->Bind(wxEVT_BUTTON, &EditBindingDialog::OnOk, this);
}

EditBindingDialog::~EditBindingDialog() = default;

bool EditBindingDialog::IsWarningShown() const { return mainBox_->IsShown(warningRow_); }

wxString EditBindingDialog::GetWarningText() const { return warningText_->GetLabel(); }

void EditBindingDialog::OnCharHook(wxKeyEvent& event) {
  // Esc in the field is a key to capture, not the dialog's cancel. GTK
  // sends no key-down after a char hook for Esc, so it is captured here.
  if (event.GetKeyCode() == WXK_ESCAPE && FindFocus() == field_) {
    OnKeyDown(event);
    return;
  }
  event.Skip();
}

void EditBindingDialog::OnKeyDown(wxKeyEvent& event) {
  const int key = event.GetKeyCode();
  const int flags = ModifierFlags(event);
  if ((key == WXK_BACK || key == WXK_DELETE) && flags == 0) {
    edited_.keyCode = 0;
    edited_.modifierFlags = 0;
  } else if (key == WXK_TAB && (flags == 0 || (flags & kKeyShift))) {
    event.Skip();
    return;
  } else if (key == WXK_RETURN && flags == 0) {
    event.Skip();
    return;
  } else {
    edited_.modifierFlags = flags;
    edited_.keyCode = key;
  }
  UpdateDisplay();
}

void EditBindingDialog::OnKeyUp(wxKeyEvent& event) {
  if (!valid_) {
    edited_.modifierFlags = ModifierFlags(event);
    UpdateDisplay();
  }
}

void EditBindingDialog::OnText(wxCommandEvent&) {
  // Whatever was typed or pasted is undone: the field shows the capture.
  field_->ChangeValue(displayText_);
  field_->SetInsertionPointEnd();
}

void EditBindingDialog::OnOk(wxCommandEvent&) {
  BLOG_DEBUG(brisol::log_channel::userinteraction) << L"Clicked on Button " << L"OK";
  EndModal(wxID_OK);
}

void EditBindingDialog::UpdateDisplay() {
  std::wstring text;
  valid_ = FormatKeyCombination(edited_.keyCode, edited_.modifierFlags, text);
  // A combination a menu label cannot carry would be dropped when applied
  // and lost from the file at the next save: it is shown but not accepted.
  const bool usable = valid_ && AcceleratorHelper::CanBeAccelerator(edited_);
  ok_->Enable(usable);
  field_->ChangeValue(text);
  field_->SetInsertionPointEnd();
  displayText_ = text;

  if (edited_.SameCombination(initial_) && edited_.commandId == initial_.commandId) {
    HideWarning();
  } else if (valid_ && !usable) {
    ShowWarning(_("This key cannot be used as a shortcut."));
  } else if (helper_.IsBound(edited_)) {
    ok_->Disable();
    ShowWarning(_("The key binding already exists."));
  } else {
    HideWarning();
  }
  mainBox_->Layout();
}

void EditBindingDialog::ShowWarning(const wxString& text) {
  warningText_->SetLabel(text);
  mainBox_->Show(warningRow_);
  mainBox_->Hide(placeholder_);
  Layout();
}

void EditBindingDialog::HideWarning() {
  mainBox_->Hide(warningRow_);
  mainBox_->Show(placeholder_);
  Layout();
}

}  // namespace gui
