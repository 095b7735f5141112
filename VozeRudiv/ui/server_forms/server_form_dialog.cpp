#include "ui/server_forms/server_form_dialog.h"

#include <wx/artprov.h>

#include "brisolutils/log.h"
#include "ui/controls/message_dialog.h"

namespace gui {

wxBEGIN_EVENT_TABLE(ServerFormDialog, wxDialog)
  EVT_CLOSE(ServerFormDialog::OnClose)
  EVT_BUTTON(wxID_CANCEL, ServerFormDialog::OnCancel)
  EVT_CHAR_HOOK(ServerFormDialog::OnCharHook)
wxEND_EVENT_TABLE()

namespace {

void LogFormClick(const wchar_t* name) {
  BLOG_DEBUG(brisol::log_channel::userinteraction) << L"Clicked on Button " << name;
}

// The first control of the window that the keyboard reaches, depth first.
wxWindow* FirstKeyboardControl(wxWindow& parent) {
  for (wxWindow* child : parent.GetChildren()) {
    if (child->IsTopLevel() || !child->IsShown() || !child->IsEnabled()) continue;
    if (child->CanAcceptFocusFromKeyboard()) return child;
    if (wxWindow* inner = FirstKeyboardControl(*child)) return inner;
  }
  return nullptr;
}

}  // namespace

bool ServerFormDialog::Show(bool show) {
  const bool changed = wxDialog::Show(show);
  // Opened from a pop-up menu, the dialog may get no control with the
  // keyboard, and then no key at all: not even Escape closes it.
  wxWindow* focus = FindFocus();
  if (show && (focus == nullptr || (focus != this && !IsDescendant(focus)))) {
    if (wxWindow* first = FirstKeyboardControl(*this)) first->SetFocus();
  }
  return changed;
}

void ServerFormDialog::KeepTheKeyboard() {
  wxWindow* focus = FindFocus();
  // The keyboard in another window stays there.
  if (focus != nullptr && focus != this && !IsDescendant(focus)) return;
  if (focus != nullptr && focus != this && focus->IsShownOnScreen()) return;
  if (wxWindow* first = FirstKeyboardControl(*this)) first->SetFocus();
}

bool ServerFormDialog::AskedToSaveChanges() {
  if (IsUnchanged()) return false;
  AskToSaveChanges();
  return true;
}

void ServerFormDialog::AskToSaveChanges() {
  auto* question = new MessageDialog(this, wxEmptyString, SaveChangesQuestion(), wxYES_NO, wxART_QUESTION);
  saveYesConnection_ = question->okSignal.connect([this] { OnApplyChanges(); });
  saveNoConnection_ = question->cancelSignal.connect([this] { OnApplyChangesCancel(); });
  question->Show();
}

void ServerFormDialog::OnApplyChangesCancel() {
  LogFormClick(L"Apply Cancel");
  if (closing_) {
    Destroy();
    return;
  }
  CloseForm();
}

void ServerFormDialog::OnCancelButton(wxCommandEvent&) {
  LogFormClick(L"Cancel");
  if (AskedToSaveChanges()) return;
  CloseForm();
}

void ServerFormDialog::OnCancel(wxCommandEvent&) {
  LogFormClick(L"Cancel");
  closing_ = true;
  if (IsUnchanged()) {
    Destroy();
  } else {
    AskToSaveChanges();
  }
}

void ServerFormDialog::OnCharHook(wxKeyEvent& event) {
  // Escape is the dialog's cancel, as its close box: the toolkit's own
  // Escape finds no Cancel button in these forms.
  if (event.GetKeyCode() == WXK_ESCAPE && !event.HasAnyModifiers()) {
    wxCommandEvent cancel(wxEVT_BUTTON, wxID_CANCEL);
    OnCancel(cancel);
    return;
  }
  event.Skip();
}

void ServerFormDialog::OnClose(wxCloseEvent& event) {
  if (!event.CanVeto()) {
    Destroy();
    return;
  }
  wxCommandEvent cancel(wxEVT_BUTTON, wxID_CANCEL);
  OnCancel(cancel);
}

}  // namespace gui
