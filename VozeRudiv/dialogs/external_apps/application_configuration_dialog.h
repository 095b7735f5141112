#pragma once

#include <optional>

#include <wx/dialog.h>

#include "calls/external_apps/external_application.h"

class wxButton;
class wxGridEvent;
class wxTextCtrl;

namespace mdl {
class IExternalApplicationHelper;
}

namespace gui {

class EzGrid;
class ICheckBox;

// Adds or changes one external application: its description, launch URI,
// the two flags, a regular expression per placeholder, and the URI the test
// values would open. Modal; GetApplication holds the result after OK.
class ApplicationConfigurationDialog : public wxDialog {
 public:
  // `application` none: a new one. The launcher builds the preview.
  ApplicationConfigurationDialog(wxWindow* parent, mdl::IExternalApplicationHelper& launcher,
                                 const std::optional<mdl::ExternalApplication>& application);

  mdl::ExternalApplication GetApplication() const { return application_; }

  // The preview of the test values; and what the controls hold now (flags
  // left at their defaults).
  void UpdateTestUri();
  mdl::ExternalApplication ApplicationFromControls() const;

  wxTextCtrl* GetDescriptionField() const { return description_; }
  wxTextCtrl* GetUriField() const { return uri_; }
  wxTextCtrl* GetResultField() const { return result_; }
  ICheckBox* GetAutoLaunchBox() const { return autoLaunch_; }
  ICheckBox* GetShortcutBox() const { return showShortcut_; }
  EzGrid* GetVariablesGrid() const { return grid_; }
  wxButton* GetOkButton() const { return ok_; }

 private:
  void OnOk(wxCommandEvent& event);
  void OnFieldChanged(wxCommandEvent& event);
  void OnCellChanged(wxGridEvent& event);
  void OnSize(wxSizeEvent& event);
  void UpdateOk();
  // The stored form cannot carry some texts: refused here, not lost later.
  bool Storable(const mdl::ExternalApplication& application);

  mdl::IExternalApplicationHelper& launcher_;
  mdl::ExternalApplication application_;
  wxTextCtrl* description_ = nullptr;
  ICheckBox* autoLaunch_ = nullptr;
  ICheckBox* showShortcut_ = nullptr;
  wxTextCtrl* uri_ = nullptr;
  wxTextCtrl* result_ = nullptr;
  wxButton* ok_ = nullptr;
  EzGrid* grid_ = nullptr;
};

}  // namespace gui
