/*
 * Shows the user's diversions, one phone number per activity, as a list beside a form that adds,
 * changes or deletes one of them. Requests go to the diversion manager and their answers come back
 * through its signals. A change is never sent directly: StartWrite() keeps it in pendingWrite_ and
 * fetches the table, the query handler passes it to FinishWrite(), which applies it to the fresh
 * table and sends the whole of it, and the set handler then resets the form. editedMapping_ holds
 * the stored mapping the form was opened with, and mappingToDelete_ the one a delete question is
 * about.
 */
#include "dialogs/call_diversion/call_diversion_dialog.h"

#include <exception>
#include <stdexcept>

#include <wx/artprov.h>
#include <wx/button.h>
#include <wx/choice.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/statline.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/wupdlock.h>

#include "brisolutils/log.h"
#include "brisolutils/text_conversions.h"
#include "dialogs/call_diversion/call_diversion_list_item.h"
#include "dialogs/call_diversion/call_diversion_list_window.h"
#include "engine/account/iuser_ticket_manager.h"
#include "engine/remote_settings/iremote_settings.h"
#include "ui/base/translate.h"
#include "ui/controls/accessibility.h"
#include "ui/controls/bitmap_button_ex.h"
#include "ui/controls/control_look.h"
#include "ui/controls/message_dialog.h"
#include "ui/server_forms/choice_data.h"
#include "ui/server_forms/server_list_area.h"

namespace gui {

wxBEGIN_EVENT_TABLE(CallDiversionDialog, ServerFormDialog)
  EVT_ACTIVATE(CallDiversionDialog::OnActivate)
  EVT_BUTTON(CallDiversionDialog::kSaveButtonId, CallDiversionDialog::OnSaveButton)
  EVT_BUTTON(CallDiversionDialog::kCancelButtonId, CallDiversionDialog::OnCancelButton)
  EVT_BUTTON(CallDiversionDialog::kAddButtonId, CallDiversionDialog::OnAddButton)
  EVT_BUTTON(CallDiversionDialog::kDeleteButtonId, CallDiversionDialog::OnDeleteButton)
  EVT_CHOICE(CallDiversionDialog::kActivityChoiceId, CallDiversionDialog::OnActivityChoice)
wxEND_EVENT_TABLE()

namespace {

using mdl::diversion::DiversionMapping;
using mdl::diversion::DiversionMappings;


void LogClick(const wchar_t* name) {
  BLOG_DEBUG(brisol::log_channel::userinteraction) << L"Clicked on Button " << name;
}

// Any 2xx code counts, so 204 is a success and 302 is not.
bool IsSuccess(int httpCode) { return httpCode >= 200 && httpCode <= 299; }

// "^[+]?([0-9*#]+)$": no blanks, no separators, nothing trimmed.
bool IsValidPhoneNumber(const std::wstring& text) {
  // Skips one leading plus, then wants at least one more character: "+49*21#" passes, while "" and
  // "+" stop at the size test and "030 12" fails at its blank. A plus further in is refused as
  // well.
  std::size_t i = !text.empty() && text[0] == L'+' ? 1 : 0;
  if (i == text.size()) return false;
  for (; i < text.size(); ++i) {
    const wchar_t c = text[i];
    if (!((c >= L'0' && c <= L'9') || c == L'*' || c == L'#')) return false;
  }
  return true;
}

}  // namespace

CallDiversionDialog::CallDiversionDialog(const wxString& title, const ServerDialogServices& services)
    : ServerFormDialog(nullptr, wxID_ANY, title, wxDefaultPosition, wxDefaultSize,
                       wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX, "dialog"),
      services_(services),
      manager_(services.diversionMappings) {
  // The callbacks capture this, so the connections are kept as members and dropped in the
  // destructor.
  queryConnection_ = manager_->ConnectOnQueryDiversionMappingsRequestStatusChanged(
      [this](mdl::diversion::RequestStatus s, const mdl::diversion::OperationResult& r) {
        OnQueryDiversionMappingsStatusChanged(s, r);
      });
  setConnection_ = manager_->ConnectOnSetDiversionMappingsRequestStatusChanged(
      [this](mdl::diversion::RequestStatus s, const mdl::diversion::OperationResult& r) {
        OnSetDiversionMappingsStatusChanged(s, r);
      });
  mappingsConnection_ =
      manager_->ConnectOnDiversionMappingsChanged([this](const DiversionMappings& m) { OnDiversionMappingsChanged(m); });
  // Centred at its own size, so that all of it is on the screen.
  info_ = BuildListAndFormFrame(
      this, wxSize(1000, 580), [this](wxBoxSizer* columns) { BuildLeftColumn(columns); },
      [this](wxBoxSizer* columns) { BuildRightColumn(columns); });
  // Opening state: the loading panel on the left, "no item" on the right, and a choice already
  // filled from the table the manager holds at this moment.
  HideInfo();
  SetListState(LIST_STATE_LOADING);
  ShowNoItemSelected();
  ResetEditArea();
  // Created after the controls, because FetchMappings() switches the list panels, and before
  // Show(), because OnActivate() uses fetch_ without a null check.
  fetch_ = std::make_unique<FetchSchedule>(services_.timers, services_.clockMs, [this] { FetchMappings(); });
  fetch_->Schedule();
  Relayout();
  Show();
}

CallDiversionDialog::~CallDiversionDialog() {
  // Listeners are told first, while the dialog's members are still whole. After that the schedule
  // and the connections go, since all of them call back into this object.
  closed_(this);
  fetch_.reset();
  deleteYesConnection_.disconnect();
  queryConnection_.reset();
  setConnection_.reset();
  mappingsConnection_.reset();
}

void CallDiversionDialog::BuildLeftColumn(wxBoxSizer* columns) {
  ServerListSide side(this, columns);
  addButton_ =
      MakeHeaderButton(side.header, kAddButtonId, L"plus", Tr("Add activity diversion"), side.background, true);
  side.row->Add(addButton_, 0, wxALIGN_CENTER_VERTICAL);
  side.row->Add(28, 0);
  titleText_ = new wxStaticText(side.header, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize, wxALIGN_CENTRE);
  wxFont font = titleText_->GetFont();
  // Title at 1.2 times the default size: 10 points become 12.
  font.SetFractionalPointSize(font.GetFractionalPointSize() * 1.2);
  titleText_->SetFont(font);
  side.row->Add(titleText_, 1, wxALIGN_CENTER_VERTICAL | wxTOP, 6);
  side.row->Add(28, 0);
  // The control look throws when it has no such picture, so the dialog can't be built on the
  // built-in fallback look.
  side.row->Add(new wxStaticBitmap(side.header, wxID_ANY, ControlLook().GetBitmap(L"empty-32x32.png")), 0,
                wxALIGN_CENTER_VERTICAL);
  deleteButton_ = MakeHeaderButton(side.header, kDeleteButtonId, L"delete_event", Tr("Remove activity diversion"),
                                   side.background);
  // Nothing is selected yet. OnListItemSelected() switches the button on, a confirmed deletion
  // switches it off again.
  deleteButton_->Disable();
  side.row->Add(deleteButton_, 0, wxALIGN_CENTER_VERTICAL);
  side.EndHeader();

  // Must exist before the list, which is a child of its listPanel, and before any call to
  // SetListState() or GetListState().
  panels_ = std::make_unique<ServerListPanels>(side.panel, side.sizer, Tr("You have no activity diversions."));
  list_ = new CallDiversionListWindow(this, panels_->listPanel, kListId, wxDefaultPosition, wxDefaultSize, 0,
                                      "CallDiversionListWindow");
  panels_->listPanel->GetSizer()->Add(list_, 1, wxEXPAND);
}

// Puts the "no item" panel and the form into the same column with the same stretch.
// ShowNoItemSelected() and ShowForm() show one and hide the other, so the visible one takes the
// whole column.
void CallDiversionDialog::BuildRightColumn(wxBoxSizer* columns) {
  auto* right = new wxBoxSizer(wxVERTICAL);
  noItemPanel_ = MakeNoItemPanel(this);
  right->Add(noItemPanel_, 1, wxEXPAND);

  formPanel_ = new wxPanel(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL, "panel");
  auto* formSizer = new wxBoxSizer(wxVERTICAL);
  auto* grid = new wxFlexGridSizer(3, 4, 10);
  grid->Add(new wxStaticText(formPanel_, wxID_ANY, Tr("Activity")), 0, wxALIGN_RIGHT | wxALIGN_CENTER_VERTICAL);
  activityChoice_ = new wxChoice(formPanel_, kActivityChoiceId, wxDefaultPosition, wxSize(220, -1), 0, nullptr, 0,
                                 wxDefaultValidator, "choice");
  grid->Add(activityChoice_, 0, wxEXPAND);
  // The grid has three columns: label, field and an empty cell. Without this filler the next label
  // would land in the third column instead of starting a new row.
  grid->AddSpacer(0);
  grid->Add(new wxStaticText(formPanel_, wxID_ANY, Tr("Activity Diversion")), 0,
            wxALIGN_RIGHT | wxALIGN_CENTER_VERTICAL);
  numberField_ = new wxTextCtrl(formPanel_, kNumberFieldId, wxEmptyString, wxDefaultPosition, wxSize(220, -1), 0,
                                wxDefaultValidator, "text");
  numberField_->SetMaxLength(200);
  grid->Add(numberField_, 0, wxEXPAND);
  grid->AddSpacer(0);
  // A screen reader hears each field by the label beside it (the toolkit
  // names a choice by the entry it shows, a field by nothing).
  SetAccessibleName(*activityChoice_, Tr("Activity"));
  SetAccessibleName(*numberField_, Tr("Activity Diversion"));
  formSizer->AddStretchSpacer(1);
  formSizer->Add(grid, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, 4);
  formSizer->AddStretchSpacer(1);
  auto* buttons = new wxBoxSizer(wxHORIZONTAL);
  buttons->Add(new wxButton(formPanel_, kCancelButtonId, Tr("&Cancel")), 0, wxALL, 5);
  saveButton_ = new wxButton(formPanel_, kSaveButtonId, Tr("&Save"));
  buttons->Add(saveButton_, 0, wxALL, 5);
  formSizer->Add(buttons, 0, wxALIGN_CENTER_HORIZONTAL);
  formSizer->AddStretchSpacer(1);
  formPanel_->SetSizer(formSizer);
  right->Add(formPanel_, 1, wxEXPAND);
  columns->Add(right, 1, wxEXPAND);
}

int CallDiversionDialog::GetListState() const { return panels_->GetState(); }
bool CallDiversionDialog::IsInfoBarShown() const { return info_->IsShown(); }
wxString CallDiversionDialog::GetInfoText() const { return info_->GetText(); }
bool CallDiversionDialog::IsFormShown() const { return formPanel_->IsShown(); }

// Needed after anything is shown or hidden: sizers give hidden windows no room, but only when the
// layout runs again.
void CallDiversionDialog::Relayout() {
  Layout();
  Refresh();
}

void CallDiversionDialog::ShowInfo(const wxString& text) {
  info_->Show(text);
  Relayout();
}

void CallDiversionDialog::HideInfo() {
  info_->Hide();
  Relayout();
}

void CallDiversionDialog::SetListState(int state) { panels_->SetState(state); }

void CallDiversionDialog::FetchMappings() {
  SetListState(LIST_STATE_LOADING);
  try {
    const ServerRequestValues v = ReadServerRequestValues(services_, L"", L"", mdl::TicketContact);
    // Only starts the request; OnQueryDiversionMappingsStatusChanged() takes the answer.
    manager_->QueryDiversionMappings(v.server, v.domain, v.userId, v.ticket);
  } catch (const std::exception& e) {
    BLOG_MESSAGE(brisol::log_channel::unknown)
        << L"Failed to fetch activity diversion: " << brisol::Utf8ToWide(e.what());
    // Goes through the same handler as an answer from the server, so that a write waiting for this
    // fetch is finished too and does not stay pending.
    OnQueryDiversionMappingsStatusChanged(mdl::diversion::RequestStatus::Completed, {});
  }
}

void CallDiversionDialog::SendMappings(const DiversionMappings& mappings) {
  // The server gets the complete table, not the one change. Nothing is caught here: an exception
  // goes to the handler in FinishWrite(), which tells the user.
  const ServerRequestValues v = ReadServerRequestValues(services_, L"", L"", mdl::TicketContact);
  manager_->SetDiversionMappings(v.server, v.domain, v.userId, v.ticket, mappings);
}

// The cached table may be minutes old and the server's may have changed
// since (another client, the web portal): the change goes onto a fresh copy.
void CallDiversionDialog::StartWrite(const PendingWrite& write) {
  saveButton_->Disable();
  // Must be set before the fetch: when the request throws, FetchMappings() calls the query handler
  // before it returns, and that handler looks for the pending write.
  pendingWrite_ = write;
  FetchMappings();
}

void CallDiversionDialog::FinishWrite(bool fetched) {
  // The caller has checked that a write is pending. It is copied and cleared before anything else,
  // so that the answer to a later fetch can't apply it a second time.
  const PendingWrite write = *pendingWrite_;
  pendingWrite_.reset();
  try {
    // Thrown to share the handler below, which restores the rows, shows the message and enables
    // Save again.
    if (!fetched) throw std::runtime_error("the table could not be read before the change");
    // A copy to work on. With A:1 and B:2 in the table, saving A:5 gives A:5, B:2; deleting B
    // gives A:1; saving C:3 gives A:1, B:2, C:3.
    DiversionMappings mappings = manager_->GetDiversionMappings();
    bool found = false;
    for (auto it = mappings.begin(); it != mappings.end(); ++it) {
      if (it->GetActivityId() != write.mapping.GetActivityId()) continue;
      found = true;
      if (write.erase) {
        // Erasing makes the iterator invalid; the break below leaves the loop before it is
        // advanced.
        mappings.erase(it);
      } else {
        it->SetPhoneNumber(write.mapping.GetPhoneNumber());
      }
      break;
    }
    if (write.erase && !found) {
      // Gone already: nothing to write, and the rows follow the server.
      OnDiversionMappingsChanged(manager_->GetDiversionMappings());
      ShowInfo(Tr("Failed to delete activity diversion."));
      saveButton_->Enable();
      return;
    }
    // This covers a new diversion, and also an edited one whose entry has meanwhile gone from the
    // server: it is added again with the number from the form.
    if (!write.erase && !found) mappings.push_back(write.mapping);
    SendMappings(mappings);
  } catch (const std::exception& e) {
    BLOG_MESSAGE(brisol::log_channel::unknown) << L"Failed to set activity diversion: " << brisol::Utf8ToWide(e.what());
    // Brings back a row that OnDeleteConfirmationYes() had already taken out of the list.
    OnDiversionMappingsChanged(manager_->GetDiversionMappings());
    ShowInfo(Tr("Failed to set activity diversion."));
    saveButton_->Enable();
  }
}

void CallDiversionDialog::OnQueryDiversionMappingsStatusChanged(mdl::diversion::RequestStatus status,
                                                                const mdl::diversion::OperationResult& result) {
  // Steps before completion carry no result to act on.
  if (status != mdl::diversion::RequestStatus::Completed) return;
  const bool ok = IsSuccess(result.httpResponseCode);
  if (!ok) {
    // With a write pending, FinishWrite() reports the failure in its own words, so a message here
    // would only be replaced.
    if (!pendingWrite_) ShowInfo(Tr("Failed to fetch activity diversion."));
    // Leaves the loading panel and shows the list with the rows it had.
    SetListState(LIST_STATE_LIST);
  } else {
    fetch_->Succeeded();
    if (manager_->GetDiversionMappings().empty()) {
      OnDiversionMappingsChanged(manager_->GetDiversionMappings());
      SetListState(LIST_STATE_EMPTY);
    } else {
      OnDiversionMappingsChanged(manager_->GetDiversionMappings());
      SetListState(LIST_STATE_LIST);
    }
  }
  // Runs after a failed fetch too, since the write has to end either way, and comes last so that
  // its message and rows are the ones that stay.
  if (pendingWrite_) FinishWrite(ok);
  Relayout();
}

void CallDiversionDialog::OnSetDiversionMappingsStatusChanged(mdl::diversion::RequestStatus status,
                                                              const mdl::diversion::OperationResult& result) {
  if (status != mdl::diversion::RequestStatus::Completed) return;
  if (!IsSuccess(result.httpResponseCode)) {
    // A refused delete must not leave its row away: show what the server keeps.
    OnDiversionMappingsChanged(manager_->GetDiversionMappings());
    ShowInfo(Tr("Failed to set activity diversion."));
    // editedMapping_ and the fields are left alone, so the user can correct the input or simply
    // save once more.
    saveButton_->Enable();
    return;
  }
  // The change is stored, so there is nothing left for IsUnchanged() to compare with.
  editedMapping_.reset();
  // Closing waits for the write: the dialog goes away only once the server has accepted it, while
  // a refusal returns above and keeps it open.
  if (IsClosing()) {
    Destroy();
    return;
  }
  ShowNoItemSelected();
  ResetEditArea();
  saveButton_->Enable();
  Relayout();
}

void CallDiversionDialog::OnDiversionMappingsChanged(const DiversionMappings& mappings) {
  // Holds back painting until the method returns, so the emptied list is not seen between removing
  // and adding.
  wxWindowUpdateLocker freeze(this);
  list_->RemoveItems(list_->GetItems());
  // The list is empty here, so a row can only be updated if the table names an activity twice; it
  // then has one row with the later number.
  for (const DiversionMapping& mapping : mappings) AddOrUpdateListItem(mapping);
  if (list_->GetItems().empty()) {
    if (GetListState() != LIST_STATE_EMPTY) SetListState(LIST_STATE_EMPTY);
  } else if (GetListState() != LIST_STATE_LIST) {
    SetListState(LIST_STATE_LIST);
  }
  Relayout();
}

// The activity id identifies a row. An existing row has its mapping overwritten in place and needs
// RefreshContent() to show it; otherwise a new row is added.
void CallDiversionDialog::AddOrUpdateListItem(const DiversionMapping& mapping) {
  for (ListItem* item : list_->GetItems()) {
    auto* row = dynamic_cast<CallDiversionListItem*>(item);
    if (row && row->GetDiversionMapping().GetActivityId() == mapping.GetActivityId()) {
      row->GetDiversionMapping() = mapping;
      row->RefreshContent();
      return;
    }
  }
  list_->AddItem(new CallDiversionListItem(list_, mapping, services_.remoteSettings, list_, wxID_ANY,
                                           wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL,
                                           "CallDiversionListItem"));
}

bool CallDiversionDialog::HasMappingForActivity(const std::wstring& activityId) const {
  // Asks the manager's table, not the rows: an activity whose row was just removed for a deletion
  // still counts as taken until that table changes.
  for (const DiversionMapping& mapping : manager_->GetDiversionMappings()) {
    if (mapping.GetActivityId() == activityId) return true;
  }
  return false;
}

// Prepares the form for a new diversion and decides whether one can be added at all. The choice
// offers just the activities without a diversion: with A, B and C known and B diverted, it lists A
// and C. When none is left, or there are no remote settings to ask, the choice stays empty and the
// Add button goes off.
void CallDiversionDialog::ResetEditArea() {
  // Undoes the lock that ShowMappingForEdit() puts on the choice.
  activityChoice_->Enable();
  activityChoice_->Clear();
  const boost::shared_ptr<mdl::IRemoteSettings> remote =
      services_.remoteSettings ? services_.remoteSettings() : nullptr;
  if (remote) {
    for (const auto& activity : remote->GetActivities()) {
      // The choice owns the data object attached to an entry and deletes it with the entry.
      if (!HasMappingForActivity(activity.id)) activityChoice_->Append(activity.text, new ChoiceData(activity.id));
    }
  }
  if (activityChoice_->GetCount() > 0) {
    activityChoice_->SetSelection(0);
    addButton_->Enable();
  } else {
    addButton_->Disable();
  }
  // ChangeValue() sets the text without sending a text event, unlike SetValue().
  numberField_->ChangeValue(wxEmptyString);
  saveButton_->Enable();
  Layout();
}

void CallDiversionDialog::ShowNoItemSelected() {
  noItemPanel_->Show();
  formPanel_->Hide();
  Relayout();
  KeepTheKeyboard();
}

void CallDiversionDialog::ShowForm() {
  noItemPanel_->Hide();
  formPanel_->Show();
  Relayout();
}

void CallDiversionDialog::ShowMappingForEdit(const DiversionMapping& mapping) {
  wxWindowUpdateLocker freeze(this);
  // Has to come first: it clears the number and fills the choice with activities that have no
  // diversion, so whatever is set for this mapping must follow it.
  ResetEditArea();
  editedMapping_ = mapping;
  numberField_->ChangeValue(mapping.GetPhoneNumber());
  // The activity of a stored diversion stays; only its number changes.
  activityChoice_->Clear();
  std::wstring text;
  mdl::IRemoteSettings::Activity activity;
  const boost::shared_ptr<mdl::IRemoteSettings> remote =
      services_.remoteSettings ? services_.remoteSettings() : nullptr;
  // If the activity is unknown, the entry has no text but still carries the id, so the diversion
  // can be saved or deleted all the same.
  if (remote && remote->FindActivity(mapping.GetActivityId(), activity)) text = activity.text;
  activityChoice_->Append(text, new ChoiceData(mapping.GetActivityId()));
  activityChoice_->SetSelection(0);
  activityChoice_->Disable();
  Relayout();
}

DiversionMapping CallDiversionDialog::GetMappingFromControls() const {
  // Stays empty when nothing is selected, which ValidateInput() turns into a request to select an
  // activity. The id comes from the entry's data, never from its visible text.
  std::wstring activityId;
  const int selection = activityChoice_->GetSelection();
  if (selection != wxNOT_FOUND) {
    if (auto* data = dynamic_cast<ChoiceData*>(activityChoice_->GetClientObject(selection))) {
      activityId = data->GetValue();
    }
  }
  return DiversionMapping(activityId, numberField_->GetValue().ToStdWstring());
}

// Compares the form with the stored mapping: with "123" stored, "1234" is a change and typing
// "123" again is none. A form for a new diversion has no stored mapping and counts as unchanged.
bool CallDiversionDialog::IsUnchanged() const { return !editedMapping_ || GetMappingFromControls() == *editedMapping_; }

void CallDiversionDialog::OnListItemSelected(CallDiversionListItem* row) {
  if (AskedToSaveChanges()) return;
  const DiversionMapping mapping = row->GetDiversionMapping();
  // The form already holds this activity, so it is not filled again.
  if (editedMapping_ && editedMapping_->GetActivityId() == mapping.GetActivityId()) return;
  editedMapping_.reset();
  deleteButton_->Enable();
  ShowMappingForEdit(mapping);
  ShowForm();
}

void CallDiversionDialog::OnAddButton(wxCommandEvent&) {
  LogClick(L"Add");
  if (AskedToSaveChanges()) return;
  // Marks the form as one for a new diversion. Saving doesn't depend on this: FinishWrite() looks
  // up the activity id to decide between changing and adding.
  editedMapping_.reset();
  ResetEditArea();
  // Every activity has its diversion already: there is nothing to add.
  if (activityChoice_->GetCount() == 0) {
    ShowNoItemSelected();
    return;
  }
  ShowForm();
}

// Shows only the first failure found, in the order activity, empty number, malformed number. The
// number is checked exactly as typed, so a blank before it is refused. Success also clears the
// message of an earlier attempt.
bool CallDiversionDialog::ValidateInput() {
  const std::wstring number = numberField_->GetValue().ToStdWstring();
  wxString failure;
  if (GetMappingFromControls().GetActivityId().empty()) {
    failure = Tr("Please select an activity.");
  } else if (number.empty()) {
    failure = Tr("Please enter a number.");
  } else if (!IsValidPhoneNumber(number)) {
    failure = Tr("Phone number is not a valid number");
  }
  if (!failure.empty()) {
    ShowInfo(failure);
    numberField_->SetFocus();
    return false;
  }
  HideInfo();
  return true;
}

void CallDiversionDialog::SaveEditedMapping() {
  // Reads the controls now: what is typed while the table is being fetched is not part of this
  // write.
  StartWrite(PendingWrite{false, GetMappingFromControls()});
}

void CallDiversionDialog::OnSaveButton(wxCommandEvent&) {
  LogClick(L"Save");
  OnApplyChanges();
}

// Also the path of the Save button. On return the write has at most been started; its outcome
// arrives in the set handler.
void CallDiversionDialog::OnApplyChanges() {
  LogClick(L"Apply");
  if (!ValidateInput()) return;
  SaveEditedMapping();
}

wxString CallDiversionDialog::SaveChangesQuestion() const {
  return Tr("You have made changes to the activity diversion. Do you want to save the changes?");
}

// Back to "No item selected", what the form held dropped.
void CallDiversionDialog::CloseForm() {
  editedMapping_.reset();
  ShowNoItemSelected();
  ResetEditArea();
  HideInfo();
}

void CallDiversionDialog::OnDeleteButton(wxCommandEvent&) {
  LogClick(L"Delete");
  CallDiversionListItem* row = list_->GetSelectedDiversionItem();
  // The button can be on while no row is selected, for instance after the rows were rebuilt; it is
  // switched off then.
  if (!row) {
    deleteButton_->Disable();
    return;
  }
  // Keeps the mapping and not the row: a fetch may rebuild the list while the question is open,
  // and the row would be gone.
  mappingToDelete_ = row->GetDiversionMapping();
  auto* question = new MessageDialog(
      this, Tr("Delete"),
      Tr("This activity diversion will be permanently deleted and cannot be recovered. Are you sure?"), wxYES_NO,
      wxART_QUESTION);
  // The question is shown without blocking, so the deletion goes on in this callback. Any other
  // answer changes nothing, and the next question overwrites the remembered mapping.
  deleteYesConnection_ = question->okSignal.connect([this] { OnDeleteConfirmationYes(); });
  question->Show();
}

void CallDiversionDialog::OnDeleteConfirmationYes() {
  LogClick(L"DeleteConfirmationYes");
  if (!mappingToDelete_) return;
  const DiversionMapping mapping = *mappingToDelete_;
  // Cleared at once, so that a repeated confirmation finds nothing to delete.
  mappingToDelete_.reset();
  // The row goes before the server has answered; if the write fails, the rows are rebuilt from the
  // manager's table.
  list_->RemoveItemsForActivity(mapping.GetActivityId());
  editedMapping_.reset();
  deleteButton_->Disable();
  ShowNoItemSelected();
  // Only the activity id matters for a deletion; FinishWrite() ignores the number.
  StartWrite(PendingWrite{true, mapping});
}

void CallDiversionDialog::OnActivityChoice(wxCommandEvent&) {
  const int selection = activityChoice_->GetSelection();
  if (selection == wxNOT_FOUND) return;
  auto* data = dynamic_cast<ChoiceData*>(activityChoice_->GetClientObject(selection));
  if (!data) return;
  // The choice was filled without diverted activities, but the table may have changed since. If
  // the chosen activity has a diversion by now, its stored number replaces the typed one;
  // otherwise the field is left alone.
  for (const DiversionMapping& mapping : manager_->GetDiversionMappings()) {
    if (mapping.GetActivityId() == data->GetValue()) numberField_->ChangeValue(mapping.GetPhoneNumber());
  }
}

void CallDiversionDialog::OnActivate(wxActivateEvent& event) {
  if (event.GetActive()) {
    fetch_->Activated();
  }
  // Lets the event go on to the base class's own activation handling.
  event.Skip();
}

}  // namespace gui
