/*
 * Lists the launcher's applications in a one-column grid and lets the user add, change or delete
 * them. The launcher holds the list; the grid only mirrors it, with row n standing for application
 * n. Each change fetches a copy from the launcher, alters it, sets it back, saves it and then
 * calls RefreshList so that the rows match again. Because changes are saved as they happen, Cancel
 * does not undo them. The frame is a dialog that hosts the panel.
 */
#include "dialogs/external_apps/external_application_frame.h"

#include <wx/button.h>
#include <wx/grid.h>
#include <wx/intl.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/wupdlock.h>

#include "brisolutils/log.h"
#include "calls/external_apps/iexternal_application_helper.h"
#include "dialogs/external_apps/application_configuration_dialog.h"
#include "ui/controls/accessibility.h"
#include "ui/controls/after_click.h"
#include "ui/controls/bitmap_button_ex.h"
#include "ui/controls/control_look.h"

namespace gui {
namespace {

// The base name serves twice: "plus" loads "plus_n.png" as the first picture, and the bare "plus"
// is given to the button as its bitmap name.
wxBitmapButtonEx* PictureButton(wxWindow* parent, const std::wstring& base, const wxString& tip, const char* name) {
  auto* button = new wxBitmapButtonEx(parent, wxID_ANY, ControlLook().GetBitmap(base + L"_n.png"), wxDefaultPosition,
                                      wxDefaultSize, wxBORDER_NONE, wxDefaultValidator, name);
  button->SetBitmapName(base);
  button->SetToolTip(tip);
  return button;
}

}  // namespace

// Builds the controls, binds the handlers and then fills the list. The launcher is kept by
// reference and must outlive the panel.
ExternalApplicationPanel::ExternalApplicationPanel(wxWindow* parent, mdl::IExternalApplicationHelper& launcher)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL, "external-applications"),
      launcher_(launcher) {
  auto* column = new wxBoxSizer(wxVERTICAL);
  column->Add(new wxStaticText(this, wxID_ANY, _("Configure external applications:")));
  column->AddSpacer(10);
  list_ = new wxGrid(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxWANTS_CHARS, "applications");
  list_->CreateGrid(1, 1, wxGrid::wxGridSelectRows);
  // Drops the row the grid was created with, leaving one column and no rows for RefreshList to
  // fill.
  list_->DeleteRows(0, 1);
  list_->SetDefaultCellBackgroundColour(ControlLook().GetStyleColour(L"externaldialoggrid-background", *wxWHITE));
  list_->HideRowLabels();
  list_->SetColLabelValue(0, _("Description"));
  list_->SetColLabelAlignment(wxALIGN_CENTRE, wxALIGN_CENTRE);
  list_->EnableEditing(false);
  // Tab goes on to the buttons: a list of one column has no cell to move
  // to (the grid kept Tab even when empty, and Add could not be reached by
  // keyboard). A screen reader hears the list by what it holds.
  list_->Bind(wxEVT_GRID_TABBING, [this](wxGridEvent& event) {
    list_->Navigate(event.ShiftDown() ? wxNavigationKeyEvent::IsBackward : wxNavigationKeyEvent::IsForward);
  });
  SetAccessibleName(*list_->GetGridWindow(), _("External applications"));
  column->Add(list_, 1, wxEXPAND);
  auto* row = new wxBoxSizer(wxHORIZONTAL);
  row->AddStretchSpacer();
  delete_ = PictureButton(this, L"remove_small", _("Delete"), "delete");
  add_ = PictureButton(this, L"plus", _("Add"), "add");
  row->Add(delete_, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 4);
  row->Add(add_, 0, wxALIGN_CENTER_VERTICAL);
  column->Add(row, 0, wxEXPAND | wxTOP, 4);
  column->AddSpacer(20);
  auto* buttons = new wxStdDialogButtonSizer();
  ok_ = new wxButton(this, wxID_OK);
  // As the default button, OK also answers the Enter key.
  ok_->SetDefault();
  buttons->AddButton(ok_);
  buttons->AddButton(new wxButton(this, wxID_CANCEL));
  buttons->Realize();
  column->Add(buttons, 0, wxEXPAND);
  auto* outer = new wxBoxSizer(wxVERTICAL);
  outer->Add(column, 1, wxEXPAND | wxALL, 10);
  SetSizerAndFit(outer);

  list_->Bind(wxEVT_GRID_CELL_LEFT_DCLICK, &ExternalApplicationPanel::OnCellDoubleClicked, this);
  list_->Bind(wxEVT_GRID_SELECT_CELL, &ExternalApplicationPanel::OnCellSelected, this);
  delete_->Bind(wxEVT_BUTTON, &ExternalApplicationPanel::OnDeleteClicked, this);
  add_->Bind(wxEVT_BUTTON, &ExternalApplicationPanel::OnAddClicked, this);
  ok_->Bind(wxEVT_BUTTON, &ExternalApplicationPanel::OnOkClicked, this);
  list_->Bind(wxEVT_SIZE, &ExternalApplicationPanel::OnSize, this);
  RefreshList();
  if (list_->GetNumberRows() > 0) list_->SelectRow(0);
  // Runs from the event loop once construction is over, so that OnSize can fit the column to the
  // final width.
  CallAfter([this] { SendSizeEvent(); });
}

// Rebuilds all rows from the launcher's list. Call it after every change to that list, since
// editing and deleting use the row number as an index into it.
void ExternalApplicationPanel::RefreshList() {
  // Holds back repainting until the method returns, so the emptied list is not seen between
  // deleting and refilling.
  wxWindowUpdateLocker frozen(this);
  const mdl::ExternalApplications applications = launcher_.GetApplications();
  // The test skips the call when there are no rows to delete.
  if (list_->GetNumberRows() > 0) list_->DeleteRows(0, list_->GetNumberRows());
  for (const mdl::ExternalApplication& application : applications) {
    list_->AppendRows(1);
    list_->SetCellValue(list_->GetNumberRows() - 1, 0, application.description);
    list_->SetReadOnly(list_->GetNumberRows() - 1, 0);
  }
  // Follows the list and not the selection; OnDeleteClicked deals with the case of no selected
  // row.
  delete_->Enable(!applications.empty());
}

void ExternalApplicationPanel::EditApplication(int row) {
  const mdl::ExternalApplications before = launcher_.GetApplications();
  // -1 passes as the request for a new application. Any other row must exist: with three
  // applications, 0 to 2 are accepted and 3 is ignored.
  if (row < -1 || row >= static_cast<int>(before.size())) return;
  // Stays empty for a new application, which makes the dialog start from a default one.
  std::optional<mdl::ExternalApplication> edited;
  if (row >= 0) edited = before[static_cast<std::size_t>(row)];
  {
    ApplicationConfigurationDialog dialog(this, launcher_, edited);
    if (dialog.ShowModal() != wxID_OK) return;
    edited = dialog.GetApplication();
  }
  // Fetched again because the list may have changed while the dialog was open. If row 2 was being
  // edited and only two applications are left, the result is appended instead of written past the
  // end.
  mdl::ExternalApplications applications = launcher_.GetApplications();
  if (row == -1 || row >= static_cast<int>(applications.size())) {
    applications.push_back(*edited);
  } else {
    applications[static_cast<std::size_t>(row)] = *edited;
  }
  launcher_.SetApplications(applications);
  launcher_.SaveApplications();
  RefreshList();
  list_->SetFocus();
}

void ExternalApplicationPanel::OnAddClicked(wxCommandEvent&) {
  BLOG_DEBUG(brisol::log_channel::userinteraction) << L"Clicked on Button Add";
  OpenAfterClick(*this, [this] { EditApplication(-1); });
}

void ExternalApplicationPanel::OnCellDoubleClicked(wxGridEvent& event) { EditApplication(event.GetRow()); }

void ExternalApplicationPanel::OnCellSelected(wxGridEvent& event) {
  // Moving the cell cursor selects the whole row, which is what GetSelectedRows reports to
  // OnDeleteClicked.
  list_->SelectRow(event.GetRow());
  delete_->Enable();
  event.Skip();
}

void ExternalApplicationPanel::OnDeleteClicked(wxCommandEvent&) {
  BLOG_DEBUG(brisol::log_channel::userinteraction) << L"Clicked on Button Delete";
  const wxArrayInt selected = list_->GetSelectedRows();
  if (selected.empty()) return;
  mdl::ExternalApplications applications = launcher_.GetApplications();
  // The first selected row is the one deleted. It is checked against the launcher's current list
  // before erasing, as the grid is only a copy made at the last refresh.
  const int row = selected[0];
  if (row < 0 || row >= static_cast<int>(applications.size())) return;
  applications.erase(applications.begin() + row);
  launcher_.SetApplications(applications);
  launcher_.SaveApplications();
  RefreshList();
}

void ExternalApplicationPanel::OnOkClicked(wxCommandEvent&) {
  BLOG_DEBUG(brisol::log_channel::userinteraction) << L"Clicked on Button OK";
  // Edits and deletions were already stored when they were made; this sets the launcher's current
  // list again and saves it.
  launcher_.SetApplications(launcher_.GetApplications());
  launcher_.SaveApplications();
  if (wxWindow* frame = wxGetTopLevelParent(this)) {
    // The event is not skipped, so the dialog's own OK handling does not run and the window must
    // be ended here. A modal dialog needs EndModal to return wxID_OK to its caller; any other
    // top-level window is simply closed.
    if (auto* dialog = dynamic_cast<wxDialog*>(frame); dialog && dialog->IsModal()) {
      dialog->EndModal(wxID_OK);
    } else {
      frame->Close();
    }
  }
}

void ExternalApplicationPanel::OnSize(wxSizeEvent& event) {
  // The single column takes the full client width, so it follows the window as it is resized.
  list_->SetColSize(0, list_->GetClientSize().GetWidth());
  event.Skip();
}

ExternalApplicationFrame::ExternalApplicationFrame(wxWindow* parent, mdl::IExternalApplicationHelper& launcher)
    : wxDialog(parent, wxID_ANY, _("Edit external applications"), wxDefaultPosition, wxSize(450, 450),
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER, "external-applications-frame") {
  auto* column = new wxBoxSizer(wxVERTICAL);
  // The panel is a child window, so wxWidgets destroys it together with the dialog.
  panel_ = new ExternalApplicationPanel(this, launcher);
  column->Add(panel_, 1, wxEXPAND);
  column->AddSpacer(15);
  SetSizer(column);
  SetSize(wxSize(450, 450));
  Centre();
}

}  // namespace gui
