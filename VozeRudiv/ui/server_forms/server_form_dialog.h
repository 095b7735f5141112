#pragma once

#include <boost/signals2/connection.hpp>
#include <wx/dialog.h>

namespace gui {

// A server dialog with its rows on one side and a form for one of them on the
// other: how it leaves the form and closes while the form holds changes. The
// form's cancel button (its id is the dialog's own) goes to OnCancelButton;
// the dialog's cancel and its close box close it, after asking whether to
// save what the form holds. GUI thread.
class ServerFormDialog : public wxDialog {
 public:
  using wxDialog::wxDialog;

  // Shown with the keyboard on its first control.
  bool Show(bool show = true) override;

 protected:
  // The form holds nothing it did not show.
  virtual bool IsUnchanged() const = 0;
  // Saves the form; on success the dialog goes on to close when it is closing.
  virtual void OnApplyChanges() = 0;
  // Back to no row chosen, what the form held dropped.
  virtual void CloseForm() = 0;
  // The question AskToSaveChanges puts.
  virtual wxString SaveChangesQuestion() const = 0;

  // True when the form holds changes: the user is asked about them instead.
  bool AskedToSaveChanges();
  void AskToSaveChanges();
  // The user asked to close the dialog.
  bool IsClosing() const { return closing_; }
  // After a part of the dialog was hidden (the form, once saved or left):
  // the keyboard goes to the first control it reaches when what had it
  // went with that part. Else no key reaches the dialog, not even Escape.
  void KeepTheKeyboard();

  void OnCancelButton(wxCommandEvent& event);
  void OnCancel(wxCommandEvent& event);
  void OnClose(wxCloseEvent& event);
  void OnCharHook(wxKeyEvent& event);
  void OnApplyChangesCancel();

 private:
  bool closing_ = false;
  boost::signals2::scoped_connection saveYesConnection_;
  boost::signals2::scoped_connection saveNoConnection_;

  wxDECLARE_EVENT_TABLE();
};

}  // namespace gui
