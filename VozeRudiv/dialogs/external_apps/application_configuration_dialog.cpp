/*
 * Shows one external application in editable controls and turns them back into an application when
 * OK is accepted. Each change to a field or grid cell runs through UpdateTestUri, which collects
 * the controls with ApplicationFromControls and lets the launcher build a preview. OnOk collects
 * them the same way, adds the two flags, and replaces application_ only once Storable agrees.
 * Until then application_ keeps what the dialog was opened with, so a cancelled dialog changes
 * nothing.
 */
#include "dialogs/external_apps/application_configuration_dialog.h"

#include <wx/button.h>
#include <wx/intl.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "brisolutils/log.h"
#include "calls/external_apps/iexternal_application_helper.h"
#include "dialogs/external_apps/ez_grid.h"
#include "ui/controls/accessibility.h"
#include "ui/controls/check_box.h"
#include "ui/controls/control_look.h"

namespace gui {
namespace {

// Grid columns in display order. The first three are read back into the application's variables;
// the test value serves the preview only and is not stored.
enum Column { kVariable = 0, kMatch = 1, kReplace = 2, kTestValue = 3 };

wxStaticText* BoldText(wxWindow* parent, const wxString& text) {
  auto* label = new wxStaticText(parent, wxID_ANY, text);
  wxFont font = parent->GetFont();
  font.SetWeight(wxFONTWEIGHT_BOLD);
  label->SetFont(font);
  return label;
}

}  // namespace

// Copies the given application, or a default one when there is none, and fills the controls from
// that copy. The launcher is kept by reference and must outlive the dialog.
ApplicationConfigurationDialog::ApplicationConfigurationDialog(
    wxWindow* parent, mdl::IExternalApplicationHelper& launcher,
    const std::optional<mdl::ExternalApplication>& application)
    : wxDialog(parent, wxID_ANY, _("Add/Edit configuration"), wxDefaultPosition, wxSize(800, 800),
               wxDEFAULT_DIALOG_STYLE, "application-configuration"),
      launcher_(launcher),
      application_(application.value_or(mdl::ExternalApplication())) {
  auto* column = new wxBoxSizer(wxVERTICAL);
  // Gives each window added through it the same left and right margin of 10; callers pass only
  // what differs.
  const auto add = [&](wxWindow* window, int proportion = 0, int flags = 0) {
    column->Add(window, proportion, flags | wxLEFT | wxRIGHT, 10);
  };
  add(new wxStaticText(this, wxID_ANY, _("Please enter information for the application:")));
  column->AddSpacer(10);
  add(BoldText(this, _("Enter a description:")));
  column->AddSpacer(10);
  description_ = new wxTextCtrl(this, wxID_ANY, application_.description, wxDefaultPosition, wxSize(300, -1), 0,
                                wxDefaultValidator, "description");
  // A screen reader hears each field by the text above it.
  SetAccessibleName(*description_, _("Description"));
  add(description_, 0, wxEXPAND);
  column->AddSpacer(10);
  auto* flags = new wxBoxSizer(wxHORIZONTAL);
  autoLaunch_ = CreateCheckBox(this, wxID_ANY, _("Auto-launch"));
  autoLaunch_->SetName("auto-launch");
  autoLaunch_->SetValue(application_.autoLaunch);
  showShortcut_ = CreateCheckBox(this, wxID_ANY, _("Show shortcut"));
  showShortcut_->SetName("show-shortcut");
  showShortcut_->SetValue(application_.showShortcut);
  flags->Add(autoLaunch_, 0, wxRIGHT, 10);
  flags->Add(showShortcut_);
  column->Add(flags, 0, wxLEFT | wxRIGHT, 10);
  column->AddSpacer(15);
  add(BoldText(this, _("Enter the launch URI:")));
  column->AddSpacer(10);
  uri_ = new wxTextCtrl(this, wxID_ANY, application_.launchUri, wxDefaultPosition, wxSize(300, -1), 0,
                        wxDefaultValidator, "launch-uri");
  SetAccessibleName(*uri_, _("Launch URI"));
  add(uri_, 0, wxEXPAND);
  column->AddSpacer(8);
  wxString help = _("You can use %1%, %2%, %3% and %4% and\nthese values will be exchanged to real values when receiving a call");
  // The markers are swapped after translation, so a translated text may order them freely but must
  // keep all four as written.
  help.Replace("%1%", mdl::kCallingNamePlaceholder);
  help.Replace("%2%", mdl::kCallingNumberPlaceholder);
  help.Replace("%3%", mdl::kMetaTextPlaceholder);
  help.Replace("%4%", mdl::kTransferredByPlaceholder);
  add(new wxStaticText(this, wxID_ANY, help));
  column->AddSpacer(15);
  add(BoldText(this, _("Regular Expressions:")));
  column->Add(new wxStaticText(this, wxID_ANY,
                               _("You can apply regular expressions to the variables below. Use the test value parameter to\ntest the URI. The result is shown in the result window below.")),
              0, wxALL, 10);

  grid_ = new EzGrid(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxWANTS_CHARS, "variables");
  grid_->CreateGrid(1, 4, wxGrid::wxGridSelectRows);
  // The grid is created with one row that is removed at once, leaving four columns and no rows;
  // the loop below then appends one row per variable.
  grid_->DeleteRows(0, 1);
  grid_->SetDefaultCellBackgroundColour(
      ControlLook().GetStyleColour(L"externaldialoggrid-background", *wxWHITE));
  grid_->SetCellHighlightPenWidth(0);
  grid_->HideRowLabels();
  grid_->SetColLabelAlignment(wxALIGN_CENTRE, wxALIGN_CENTRE);
  const wxString labels[] = {_("Variable"), _("Match expression"), _("Replace expression"), _("Test value")};
  for (int c = 0; c < 4; ++c) grid_->SetColLabelValue(c, labels[c]);
  for (const mdl::ExternalApplicationVariable& variable : application_.variables) {
    grid_->AppendRows(1);
    const int row = grid_->GetNumberRows() - 1;
    grid_->SetCellValue(row, kVariable, variable.name);
    // ApplicationFromControls reads the name back from this cell, so it is locked to keep each
    // expression tied to its variable.
    grid_->SetReadOnly(row, kVariable);
    grid_->SetCellValue(row, kMatch, variable.matchExpression);
    grid_->SetCellValue(row, kReplace, variable.replaceExpression);
    grid_->SetCellAlignment(row, kMatch, wxALIGN_CENTRE, wxALIGN_CENTRE);
    grid_->SetCellAlignment(row, kReplace, wxALIGN_CENTRE, wxALIGN_CENTRE);
  }
  // The grid takes the dialog's spare height through its proportion of 1; the minimum of 90 keeps
  // it visible when it has few rows or none.
  grid_->SetMinSize(wxSize(-1, 90));
  add(grid_, 1, wxEXPAND);
  column->AddSpacer(15);
  add(BoldText(this, _("Your URI based on the test values:")));
  column->AddSpacer(2);
  result_ = new wxTextCtrl(this, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize, wxTE_READONLY,
                           wxDefaultValidator, "result");
  SetAccessibleName(*result_, _("Your URI based on the test values"));
  add(result_, 0, wxEXPAND);
  wxStdDialogButtonSizer* buttons = CreateStdDialogButtonSizer(wxOK | wxCANCEL);
  // The button exists only after the sizer above was created. The cast can yield null, which is
  // why later uses of ok_ test it first.
  ok_ = dynamic_cast<wxButton*>(FindWindow(wxID_OK));
  column->Add(buttons, 0, wxEXPAND | wxTOP, 10);
  auto* outer = new wxBoxSizer(wxVERTICAL);
  outer->Add(column, 1, wxEXPAND | wxALL, 10);
  SetSizer(outer);

  // The handlers are bound further down, so the first button state and preview are set by hand
  // here.
  UpdateOk();
  UpdateTestUri();
  description_->SetFocus();
  // The preview follows both fields: a description typed after the URI
  // must enable OK too.
  description_->Bind(wxEVT_TEXT, &ApplicationConfigurationDialog::OnFieldChanged, this);
  uri_->Bind(wxEVT_TEXT, &ApplicationConfigurationDialog::OnFieldChanged, this);
  if (ok_) ok_->Bind(wxEVT_BUTTON, &ApplicationConfigurationDialog::OnOk, this);
  grid_->Bind(wxEVT_GRID_CELL_CHANGED, &ApplicationConfigurationDialog::OnCellChanged, this);
  grid_->Bind(wxEVT_SIZE, &ApplicationConfigurationDialog::OnSize, this);
  if (grid_->GetNumberRows() > 0) grid_->SelectRow(0);
  // Posted to run from the event loop, after construction, so that the layout and the grid's
  // column widths are worked out once more.
  CallAfter([this] { SendSizeEvent(); });
  Centre();
}

// Row order becomes variable order, so the grid's rows must stay in the order the constructor gave
// them. The flags are not read here; OnOk adds them itself.
mdl::ExternalApplication ApplicationConfigurationDialog::ApplicationFromControls() const {
  mdl::ExternalApplication application;
  application.description = description_->GetValue().ToStdWstring();
  application.launchUri = uri_->GetValue().ToStdWstring();
  application.variables.clear();
  for (int row = 0; row < grid_->GetNumberRows(); ++row) {
    application.variables.push_back({grid_->GetCellValue(row, kVariable).ToStdWstring(),
                                     grid_->GetCellValue(row, kMatch).ToStdWstring(),
                                     grid_->GetCellValue(row, kReplace).ToStdWstring()});
  }
  return application;
}

// Rebuilds the preview from the current controls, not from application_, so unsaved edits show at
// once. An empty URI clears the preview, and a URI the launcher cannot build shows a message in
// its place.
void ApplicationConfigurationDialog::UpdateTestUri() {
  if (uri_->GetValue().empty()) {
    result_->ChangeValue(wxEmptyString);
    return;
  }
  const auto test = [this](int row) {
    // A row the grid does not have gives an empty test value: with two variables, rows 2 and 3
    // both yield empty strings.
    return row < grid_->GetNumberRows() ? grid_->GetCellValue(row, kTestValue).ToStdWstring() : std::wstring();
  };
  std::wstring built;
  // The test values are not passed in row order: row 1 goes first, then row 0, then rows 2 and 3.
  if (launcher_.BuildLaunchUri(built, ApplicationFromControls(), test(1), test(0), test(2), test(3))) {
    result_->ChangeValue(built);
  } else {
    result_->ChangeValue(_("Invalid expression"));
  }
}

void ApplicationConfigurationDialog::UpdateOk() {
  // Both texts are needed: a description with an empty URI leaves OK disabled, and so does the
  // reverse. Grid cells have no say in it.
  if (ok_) ok_->Enable(!description_->GetValue().empty() && !uri_->GetValue().empty());
}

// An empty problem text means the application can be stored. Otherwise the problem is shown in the
// preview field, where it stays until the next edit rebuilds the preview.
bool ApplicationConfigurationDialog::Storable(const mdl::ExternalApplication& application) {
  const std::wstring problem = mdl::StoredFormProblem(application);
  if (problem.empty()) return true;
  result_->ChangeValue(problem);
  return false;
}

void ApplicationConfigurationDialog::OnOk(wxCommandEvent&) {
  BLOG_DEBUG(brisol::log_channel::userinteraction) << L"Clicked on Button OK";
  // Repeats the test behind UpdateOk, so the handler does not depend on the button's state.
  // Returning without Skip keeps the dialog open.
  if (description_->GetValue().empty() || uri_->GetValue().empty()) return;
  mdl::ExternalApplication edited = ApplicationFromControls();
  // ApplicationFromControls leaves the flags at their defaults; without these two lines OK would
  // lose what the user ticked.
  edited.autoLaunch = autoLaunch_->GetValue();
  edited.showShortcut = showShortcut_->GetValue();
  if (!Storable(edited)) return;
  // Assigned only after every check has passed, because GetApplication hands out this member.
  application_ = std::move(edited);
  EndModal(wxID_OK);
}

void ApplicationConfigurationDialog::OnFieldChanged(wxCommandEvent& event) {
  UpdateTestUri();
  UpdateOk();
  event.Skip();
}

// A change in any editable column can alter the preview. OK is left alone, since it depends only
// on the description and the URI.
void ApplicationConfigurationDialog::OnCellChanged(wxGridEvent& event) {
  UpdateTestUri();
  event.Skip();
}

void ApplicationConfigurationDialog::OnSize(wxSizeEvent& event) {
  const int width = grid_->GetClientSize().GetWidth();
  // Integer division shares the width among the four columns: 403 pixels give 100 each and leave 3
  // unused.
  for (int c = 0; c < grid_->GetNumberCols(); ++c) grid_->SetColSize(c, width / 4);
  // Skipping lets the grid do its own resize work as well.
  event.Skip();
}

}  // namespace gui
