#pragma once

#include <wx/dialog.h>
#include <wx/panel.h>

class wxButton;
class wxGrid;
class wxGridEvent;
class wxBitmapButtonEx;

namespace mdl {
class IExternalApplicationHelper;
}

namespace gui {

class ApplicationConfigurationDialog;

// The list of external applications with Add, Delete and a double click to
// change one. Every change is saved at once; OK saves the list as it is.
class ExternalApplicationPanel : public wxPanel {
 public:
  ExternalApplicationPanel(wxWindow* parent, mdl::IExternalApplicationHelper& launcher);

  // Opens the configuration dialog on that row's application, or on a new
  // one for -1; OK stores it and saves the list.
  void EditApplication(int row);
  void RefreshList();

  wxGrid* GetList() const { return list_; }
  wxBitmapButtonEx* GetAddButton() const { return add_; }
  wxBitmapButtonEx* GetDeleteButton() const { return delete_; }
  wxButton* GetOkButton() const { return ok_; }

 private:
  void OnAddClicked(wxCommandEvent& event);
  void OnDeleteClicked(wxCommandEvent& event);
  void OnOkClicked(wxCommandEvent& event);
  void OnCellDoubleClicked(wxGridEvent& event);
  void OnCellSelected(wxGridEvent& event);
  void OnSize(wxSizeEvent& event);

  mdl::IExternalApplicationHelper& launcher_;
  wxGrid* list_ = nullptr;
  wxBitmapButtonEx* delete_ = nullptr;
  wxBitmapButtonEx* add_ = nullptr;
  wxButton* ok_ = nullptr;
};

// "Edit external applications": the panel in a modal dialog of its own.
class ExternalApplicationFrame : public wxDialog {
 public:
  ExternalApplicationFrame(wxWindow* parent, mdl::IExternalApplicationHelper& launcher);

  ExternalApplicationPanel* GetPanel() const { return panel_; }

 private:
  ExternalApplicationPanel* panel_ = nullptr;
};

}  // namespace gui
