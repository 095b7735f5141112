/*
 * Shows the user's presence shortcuts in a list beside a form, and creates, changes and deletes
 * them through the shortcut manager. The fetch schedule asks for the list, and the answer rebuilds
 * the rows. Selecting a row copies its shortcut into the form, and BuildShortcut reads the form
 * back, both for saving and for finding out whether anything changed. shownShortcut_ is what the
 * form is compared with, while editing_ decides between update and create, so code that changes
 * one must consider the other. Requests are answered later through callbacks, whose connections
 * the dialog holds until it is destroyed.
 */
#include "presence/shortcut_dialog/presence_shortcut_dialog.h"

#include <algorithm>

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
#include "brisolutils/text_validators.h"
#include "engine/presence/shortcut.h"
#include "engine/remote_settings/feature_names.h"
#include "engine/remote_settings/iremote_settings.h"
#include "presence/shortcut_dialog/icon_list_item.h"
#include "presence/shortcut_dialog/icon_list_window.h"
#include "presence/shortcut_dialog/presence_shortcut_list_item.h"
#include "presence/shortcut_dialog/presence_shortcut_list_window.h"
#include "ui/base/translate.h"
#include "ui/controls/bitmap_button_ex.h"
#include "ui/controls/control_look.h"
#include "ui/controls/message_dialog.h"
#include "ui/controls/shortening_choice.h"
#include "ui/presence_look/shortcut_look.h"
#include "ui/server_forms/choice_data.h"
#include "ui/server_forms/server_list_area.h"

namespace gui {

// Handlers are tied to control ids, so a control must be created with the id listed here.
// Availability, duration and icon have no entry: they are read when the form is turned into a
// shortcut.
wxBEGIN_EVENT_TABLE(PresenceShortcutDialog, ServerFormDialog)
  EVT_ACTIVATE(PresenceShortcutDialog::OnActivate)
  EVT_BUTTON(PresenceShortcutDialog::kSaveButtonId, PresenceShortcutDialog::OnSaveButton)
  EVT_BUTTON(PresenceShortcutDialog::kCancelButtonId, PresenceShortcutDialog::OnCancelButton)
  EVT_BUTTON(PresenceShortcutDialog::kAddButtonId, PresenceShortcutDialog::OnAddButton)
  EVT_BUTTON(PresenceShortcutDialog::kDeleteButtonId, PresenceShortcutDialog::OnDeleteButton)
  EVT_CHOICE(PresenceShortcutDialog::kDiversionChoiceId, PresenceShortcutDialog::OnDiversionChoice)
  EVT_CHOICE(PresenceShortcutDialog::kActivityChoiceId, PresenceShortcutDialog::OnActivityChoice)
wxEND_EVENT_TABLE()

const wchar_t* const PresenceShortcutDialog::kImageIds[9] = {
    L"ic_shortcut_big_green", L"ic_shortcut_big_red", L"ic_shortcut_car",    L"ic_shortcut_coffee",
    L"ic_shortcut_home",      L"ic_shortcut_office",  L"ic_shortcut_pizza", L"ic_shortcut_plane",
    L"ic_shortcut_watch"};

namespace {

using mdl::presence::IShortcut;
using mdl::presence::Shortcuts;

const wxColour kListBackground(247, 247, 247);
// The keys of the diversion choice's entries.
const wchar_t kUseDefault[] = L"not";
const wchar_t kIgnoreDefault[] = L"clear";
const wchar_t kOverrideDefault[] = L"set";

// The availability a shortcut sets: 1 available, 2 do not disturb.
class AvailabilityChoiceData : public wxClientData {
 public:
  explicit AvailabilityChoiceData(int value) : value_(value) {}
  int GetValue() const { return value_; }

 private:
  int value_;
};

// The minutes count only for the type IShortcut::Minutes; entries of the other types carry 0.
class DurationChoiceData : public wxClientData {
 public:
  DurationChoiceData(int type, long minutes) : type_(type), minutes_(minutes) {}
  int GetType() const { return type_; }
  long GetMinutes() const { return minutes_; }

 private:
  int type_;
  long minutes_;
};

// Gives null when the control was not built, when nothing is selected, or when the entry holds
// data of another type, so callers need a single null test. The choice owns the object, so the
// pointer must not be kept.
template <class Data>
Data* Chosen(const wxChoice* choice) {
  if (!choice) return nullptr;
  const int selection = choice->GetSelection();
  if (selection == wxNOT_FOUND) return nullptr;
  return dynamic_cast<Data*>(choice->GetClientObject(static_cast<unsigned>(selection)));
}

void LogClick(const wchar_t* name) {
  BLOG_DEBUG(brisol::log_channel::userinteraction) << L"Clicked on Button " << name;
}

// Any 2xx code counts. 404 is a failure here, and OnDeleteShortcutDone makes its own exception for
// it.
bool IsSuccess(long code) { return code >= 200 && code <= 299; }

// Logs the centre of the window in screen coordinates: one starting at x 100 with a width of 40 is
// reported at x 120.
void LogSpot(const wxWindow& window, const wxString& what) {
  const wxRect area = window.GetScreenRect();
  BLOG_DEBUG(brisol::log_channel::gui) << L"Presence shortcuts " << what.ToStdWstring() << L" at "
                                       << area.x + area.width / 2 << L"," << area.y + area.height / 2;
}

}  // namespace

PresenceShortcutDialog::PresenceShortcutDialog(wxWindow* parent, const wxString& title,
                                               const ShortcutDialogServices& services)
    : ServerFormDialog(parent, wxID_ANY, title, wxDefaultPosition, wxDefaultSize,
                       wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX, "dialog"),
      services_(services),
      manager_(services.shortcuts) {
  // The two callbacks create the list, its panels and the form, which the calls below use at once.
  // Nothing that touches those controls may move above this.
  info_ = BuildListAndFormFrame(
      this, wxSize(1000, 580), [this](wxBoxSizer* columns) { BuildListSide(columns); },
      [this](wxBoxSizer* columns) { BuildDetailsSide(columns); });

  HideInfo();
  SetListState(LIST_STATE_LOADING);
  ShowNoSelection();
  ResetForm();
  // Measured with the form shown in the place of "No item selected"
  // (hidden, it counts for nothing; beside it, twice).
  noItemPanel_->Hide();
  formPanel_->Show();
  GrowListAndFormFrameToFit(this);
  formPanel_->Hide();
  noItemPanel_->Show();
  Layout();
  // Made only after the controls exist, because its callback runs GetShortcuts, which changes the
  // state of the list panels.
  fetch_ = std::make_unique<FetchSchedule>(services_.timers, services_.clockMs, [this] { GetShortcuts(); });
  fetch_->Schedule();
  Relayout();
  Show();
}

PresenceShortcutDialog::~PresenceShortcutDialog() {
  // Called first, while every member is still in place for whoever is told.
  closed_(this);
  // The schedule goes before the connections, so it cannot start another request after they have
  // been dropped.
  fetch_.reset();
  // The slot behind the delete question captures this dialog and must not run once it is gone.
  deleteYesConnection_.disconnect();
  // Answers still on their way reach no one.
  listConnection_.reset();
  setConnection_.reset();
  deleteConnection_.reset();
}

// Asked for anew on each use and possibly null, so every caller checks the result.
boost::shared_ptr<mdl::IRemoteSettings> PresenceShortcutDialog::Remote() const {
  return services_.remoteSettings ? services_.remoteSettings() : nullptr;
}

// Without remote settings every feature counts as off. Optional form controls are decided once,
// when the form is built; later code tests their pointers instead of asking again.
bool PresenceShortcutDialog::HasFeature(const wchar_t* name) const {
  const auto remote = Remote();
  return remote && remote->IsFeatureEnabled(name);
}

void PresenceShortcutDialog::BuildListSide(wxBoxSizer* columns) {
  ServerListSide side(this, columns);
  addButton_ = MakeHeaderButton(side.header, kAddButtonId, L"plus", Tr("Add presence shortcut"), side.background, true);
  side.row->Add(addButton_, 0, wxALIGN_CENTER_VERTICAL);
  auto* title =
      new wxStaticText(side.header, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize, wxALIGN_CENTRE);
  wxFont font = title->GetFont();
  // A fractional size keeps the ratio exact: 9 points become 10.8.
  font.SetFractionalPointSize(font.GetFractionalPointSize() * 1.2);
  title->SetFont(font);
  side.row->Add(title, 1, wxALIGN_CENTER_VERTICAL);
  side.row->Add(new wxStaticBitmap(side.header, wxID_ANY, ControlLook().GetBitmap(L"empty-32x32.png")), 0,
                wxALIGN_CENTER_VERTICAL);
  deleteButton_ = MakeHeaderButton(side.header, kDeleteButtonId, L"delete_event", Tr("Remove presence shortcut"),
                                   side.background);
  // Nothing is selected yet; SelectShortcutRow enables the button with the first row chosen.
  deleteButton_->Disable();
  side.row->Add(deleteButton_, 0, wxALIGN_CENTER_VERTICAL);
  side.EndHeader();

  panels_ = std::make_unique<ServerListPanels>(side.panel, side.sizer, Tr("You have no presence shortcuts."),
                                               L"ic_shortcut_big.png");
  list_ = new PresenceShortcutListWindow(this, panels_->listPanel, kListId, wxDefaultPosition, wxDefaultSize, 0,
                                         "PresenceShortcutListWindow");
  panels_->listPanel->GetSizer()->Add(list_, 1, wxEXPAND);
}

// The "No item selected" panel and the form sit in the same sizer, each taking all the height. A
// hidden window takes no room there, so showing one and hiding the other swaps them in place.
void PresenceShortcutDialog::BuildDetailsSide(wxBoxSizer* columns) {
  auto* side = new wxBoxSizer(wxVERTICAL);
  noItemPanel_ = MakeNoItemPanel(this);
  side->Add(noItemPanel_, 1, wxEXPAND);

  formPanel_ = new wxPanel(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL, "panel");
  auto* form = new wxBoxSizer(wxVERTICAL);
  // Three columns: label, control and an empty cell. The middle one takes the spare width.
  auto* grid = new wxFlexGridSizer(3, 4, 10);
  grid->AddGrowableCol(1, 1);
  const auto label = [&](const char* text) {
    grid->Add(new wxStaticText(formPanel_, wxID_ANY, Tr(text)), 0, wxALIGN_RIGHT | wxALIGN_CENTER_VERTICAL);
  };
  // The spacer fills the third cell. Without it the next label would land at the end of this row
  // and every later row would shift.
  const auto control = [&](wxWindow* window) {
    grid->Add(window, 1, wxEXPAND);
    grid->AddSpacer(0);
  };

  label("Name");
  nameField_ = new wxTextCtrl(formPanel_, kNameFieldId, wxEmptyString, wxDefaultPosition, wxSize(260, -1), 0,
                              wxDefaultValidator, "text");
  nameField_->SetMaxLength(IShortcut::kMaxText);
  control(nameField_);

  label("Activity");
  activityChoice_ = new wxChoice(formPanel_, kActivityChoiceId, wxDefaultPosition, wxDefaultSize, 0, nullptr, 0,
                                 wxDefaultValidator, "choice");
  // Without remote settings the choice stays empty, which is why ResetForm checks the count before
  // selecting.
  if (const auto remote = Remote()) {
    for (const auto& activity : remote->GetActivities()) {
      activityChoice_->Append(activity.text, new ChoiceData(activity.id));
    }
  }
  control(activityChoice_);

  // When the feature is off, neither label nor control is made and availabilityChoice_ stays null,
  // which the other methods take as "leave availability out".
  if (HasFeature(mdl::feature::kAvailabilityOverride)) {
    label("Availability");
    availabilityChoice_ = new wxChoice(formPanel_, kAvailabilityChoiceId, wxDefaultPosition, wxDefaultSize, 0,
                                       nullptr, 0, wxDefaultValidator, "choice");
    // The order matters: UpdateAvailabilityFromActivity selects these two by position, 0 for
    // available and 1 for do not disturb.
    availabilityChoice_->Append(Tr("Available"), new AvailabilityChoiceData(1));
    availabilityChoice_->Append(Tr("Do not disturb"), new AvailabilityChoiceData(2));
    control(availabilityChoice_);
  }

  label("Duration");
  durationChoice_ = new wxChoice(formPanel_, kDurationChoiceId, wxDefaultPosition, wxDefaultSize, 0, nullptr, 0,
                                 wxDefaultValidator, "choice");
  FillDurationChoice();
  control(durationChoice_);

  if (HasFeature(mdl::feature::kDiversion)) {
    label("Activity diversion");
    diversionChoice_ = new wxChoice(formPanel_, kDiversionChoiceId, wxDefaultPosition, wxDefaultSize, 0, nullptr, 0,
                                    wxDefaultValidator, "choice");
    diversionChoice_->Append(Tr("Use default diversion"), new ChoiceData(kUseDefault));
    diversionChoice_->Append(Tr("Ignore default diversion"), new ChoiceData(kIgnoreDefault));
    diversionChoice_->Append(Tr("Override default diversion"), new ChoiceData(kOverrideDefault));
    control(diversionChoice_);
    label("Diversion number");
    numberField_ = new wxTextCtrl(formPanel_, kDiversionNumberId, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                                  0, wxDefaultValidator, "text");
    numberField_->SetMaxLength(IShortcut::kMaxText);
    // The number belongs only to the override entry, so the field stays disabled until that one is
    // chosen.
    numberField_->Disable();
    control(numberField_);
  }

  label("Icon");
  icons_ = new IconListWindow(formPanel_, wxID_ANY, wxDefaultPosition, wxDefaultSize, 0,
                              "PresenceShortcutIconPickerListWindow");
  icons_->SetBackgroundColour(ControlLook().GetStyleColour(L"contactlistitem-bg", kListBackground));
  icons_->SetMinSize(wxSize(50, 200));
  for (const wchar_t* id : kImageIds) {
    icons_->AddItem(new IconListItem(id, icons_, icons_, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                     wxTAB_TRAVERSAL, "IconListItem"));
  }
  // Every icon in sight: the list does not scroll at the usual text.
  int iconsHeight = 0;
  for (ListItem* icon : icons_->GetItems()) iconsHeight += icon->GetBestSize().y;
  // The height is the sum of the rows plus 4, but at least 200: nine rows of 42 give 378 and so
  // 382, while nine rows of 20 give 180 and stay at 200.
  icons_->SetMinSize(wxSize(50, std::max(200, iconsHeight + 4)));
  control(icons_);
  // The choices as wide and tall as their entries: at twice the text
  // "Use default diversion" read "Use default", every entry cut at the
  // bottom.
  for (wxChoice* choice : {activityChoice_, availabilityChoice_, durationChoice_, diversionChoice_}) {
    // The availability and diversion choices are null when their features are off.
    if (choice != nullptr) WidenChoiceToItsEntries(*choice);
  }

  // This spacer and the one after the buttons share the spare height, which centres the form
  // vertically.
  form->AddStretchSpacer(1);
  form->Add(grid, 0, wxEXPAND | wxLEFT | wxRIGHT, 40);
  auto* buttons = new wxBoxSizer(wxHORIZONTAL);
  cancelButton_ = new wxButton(formPanel_, kCancelButtonId, Tr("&Cancel"));
  buttons->Add(cancelButton_, 0, wxALL, 5);
  saveButton_ = new wxButton(formPanel_, kSaveButtonId, Tr("&Save"));
  buttons->Add(saveButton_, 0, wxALL, 5);
  form->Add(buttons, 0, wxALIGN_CENTER_HORIZONTAL | wxTOP, 10);
  form->AddStretchSpacer(1);
  formPanel_->SetSizer(form);
  side->Add(formPanel_, 1, wxEXPAND);
  columns->Add(side, 1, wxEXPAND);
}

// A duration without a display text gets no entry, and one depends on a feature, so an entry's
// position does not tell its duration. Look entries up by their client data.
void PresenceShortcutDialog::FillDurationChoice() {
  const auto add = [this](int type, long minutes) {
    std::wstring text;
    if (GetShortcutDurationText(type, minutes, text, true)) {
      durationChoice_->Append(text, new DurationChoiceData(type, minutes));
    }
  };
  add(IShortcut::NoEndTime, 0);
  if (HasFeature(mdl::feature::kPresenceUntilNextWorkingDay)) add(IShortcut::UntilNextWorkingDay, 0);
  for (long minutes : {15L, 30L, 45L, 60L, 90L, 120L, 240L, 480L, 1440L}) add(IShortcut::Minutes, minutes);
}

int PresenceShortcutDialog::GetListState() const { return panels_->GetState(); }
bool PresenceShortcutDialog::IsInfoBarShown() const { return info_->IsShown(); }
wxString PresenceShortcutDialog::GetInfoText() const { return info_->GetText(); }
bool PresenceShortcutDialog::IsFormShown() const { return formPanel_->IsShown(); }

// The logging waits for a later turn of the event loop. wxWidgets drops such pending calls when
// the window is destroyed, so the lambda does not outlive the dialog.
void PresenceShortcutDialog::Relayout() {
  Layout();
  Refresh();
  // Once the window system has placed what the layout moved.
  CallAfter([this] { LogSpots(); });
}

// Where the header's buttons, the rows and the form's name field and Save
// button are on the screen, in the log kept for diagnostics: what drives the
// program from outside (its end-to-end tests) clicks them there.
void PresenceShortcutDialog::LogSpots() const {
  // The constructor already calls Relayout before the dialog is shown, when positions would mean
  // nothing.
  if (!IsShownOnScreen()) return;
  LogSpot(*addButton_, L"button \"Add\"");
  LogSpot(*deleteButton_, L"button \"Remove\"");
  for (ListItem* item : list_->GetItems()) {
    auto* row = dynamic_cast<PresenceShortcutListItem*>(item);
    if (row && row->IsShownOnScreen()) LogSpot(*row, L"row \"" + row->GetShortcut()->GetName() + L"\"");
  }
  if (formPanel_->IsShownOnScreen()) {
    LogSpot(*nameField_, L"field \"Name\"");
    LogSpot(*saveButton_, L"button \"Save\"");
  }
}

void PresenceShortcutDialog::ShowInfo(const wxString& text) {
  info_->Show(text);
  Relayout();
}

void PresenceShortcutDialog::HideInfo() {
  info_->Hide();
  Relayout();
}

void PresenceShortcutDialog::SetListState(int state) { panels_->SetState(state); }

void PresenceShortcutDialog::GetShortcuts() {
  BLOG_DEBUG(brisol::log_channel::userinteraction) << L"Request to get Shortcuts";
  if (GetListState() != LIST_STATE_LOADING) SetListState(LIST_STATE_LOADING);
  // Storing the new connection lets go of the one from an earlier request, as the destructor does
  // with reset.
  listConnection_ = manager_->GetShortcuts([this](long code, Shortcuts& shortcuts) { OnGetShortcutsDone(code, shortcuts); });
}

void PresenceShortcutDialog::OnGetShortcutsDone(long responseCode, Shortcuts& shortcuts) {
  BLOG_DEBUG(brisol::log_channel::userinteraction) << L"Handle Get Shortcuts Done. ResponseCode=" << responseCode;
  if (!IsSuccess(responseCode)) {
    // The rows of the last good answer stay.
    ShowInfo(Tr("Failed to fetch presence shortcut."));
    // The loading state was set when the request went out, so a failure must leave it too.
    if (GetListState() != LIST_STATE_LIST) SetListState(LIST_STATE_LIST);
  } else {
    // Reported for any successful answer, an empty list included; after a failure the schedule is
    // not told.
    fetch_->Succeeded();
    if (shortcuts.empty()) {
      list_->RemoveAllItems();
      if (GetListState() != LIST_STATE_EMPTY) SetListState(LIST_STATE_EMPTY);
    } else {
      FillList(shortcuts);
    }
  }
  Relayout();
}

void PresenceShortcutDialog::FillList(const Shortcuts& shortcuts) {
  {
    // The inner block ends the freeze before the state change and the layout below, so those act
    // on a window that paints again.
    wxWindowUpdateLocker freeze(this);
    list_->RemoveAllItems();
    for (const auto& shortcut : shortcuts) {
      if (shortcut) AddOrUpdateShortcutRow(shortcut);
    }
  }
  // The state follows the rows made, not the shortcuts received: if the only two shortcuts last
  // until the next working day and that feature is off, no row is added and the list reads as
  // empty.
  SetListState(list_->GetItems().empty() ? LIST_STATE_EMPTY : LIST_STATE_LIST);
  Relayout();
}

// Keeps one row per id. FillList clears the list first, so there a match means an id repeated
// within the answer: ids a, b, a give two rows.
void PresenceShortcutDialog::AddOrUpdateShortcutRow(const boost::shared_ptr<IShortcut>& shortcut) {
  for (ListItem* item : list_->GetItems()) {
    auto* row = dynamic_cast<PresenceShortcutListItem*>(item);
    if (row && row->GetShortcut()->GetId() == shortcut->GetId()) {
      row->Update();
      return;
    }
  }
  // Such a shortcut has no entry in the duration choice while the feature is off, so it gets no
  // row to open it from.
  if (shortcut->GetDurationType() == IShortcut::UntilNextWorkingDay &&
      !HasFeature(mdl::feature::kPresenceUntilNextWorkingDay)) {
    return;
  }
  list_->AddItem(new PresenceShortcutListItem(list_, shortcut, services_.remoteSettings, list_, wxID_ANY,
                                              wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL,
                                              "PresenceShortcutListItem"));
}

void PresenceShortcutDialog::OnActivate(wxActivateEvent& event) {
  BLOG_DEBUG(brisol::log_channel::userinteraction) << L"Handle Activated " << event.GetActive();
  // Only gaining activation matters to the schedule; losing it is just logged.
  if (event.GetActive()) fetch_->Activated();
  event.Skip();
}

// Unsaved changes come first: when the question was raised, the form keeps what it holds and the
// new row is not loaded.
void PresenceShortcutDialog::SelectShortcutRow(PresenceShortcutListItem* row) {
  if (AskedToSaveChanges()) return;
  // The comparison is by id because a fetch replaces the rows and their shortcut objects.
  // Selecting the same shortcut again therefore does not reload the form.
  if (shownShortcut_ && row && row->GetShortcut()->GetId() == shownShortcut_->GetId()) return;
  editing_ = true;
  shownShortcut_.reset();
  if (!row) {
    deleteButton_->Disable();
    return;
  }
  deleteButton_->Enable();
  SetSelectedShortcut(row->GetShortcut());
  ShowForm();
}

void PresenceShortcutDialog::SetSelectedShortcut(const boost::shared_ptr<IShortcut>& shortcut) {
  wxWindowUpdateLocker freeze(this);
  // Every field goes back to its default first, so nothing of the previously shown shortcut
  // remains. ResetForm also clears editing_, so the flag has to be set after it.
  ResetForm();
  editing_ = true;
  shownShortcut_ = shortcut;
  nameField_->ChangeValue(shortcut->GetName());
  ShowShortcut(*shortcut);
}

// Puts the form into the state for a new shortcut. It clears editing_ but leaves shownShortcut_ to
// the caller. ChangeValue is used because, unlike SetValue, it sends no text event.
void PresenceShortcutDialog::ResetForm() {
  editing_ = false;
  nameField_->ChangeValue(wxEmptyString);
  if (activityChoice_->GetCount() > 0) activityChoice_->SetSelection(0);
  if (availabilityChoice_) {
    availabilityChoice_->SetSelection(0);
    // Comes after the activity is selected, since the availability is taken from that activity.
    UpdateAvailabilityFromActivity();
  }
  if (durationChoice_->GetCount() > 0) durationChoice_->SetSelection(0);
  if (diversionChoice_) {
    diversionChoice_->SetSelection(0);
    numberField_->ChangeValue(wxEmptyString);
    numberField_->Disable();
  }
  // The first icon is preselected, so a new shortcut has a picture even when the user picks none.
  if (!icons_->GetItems().empty()) icons_->SelectItem(icons_->GetItems().front());
  saveButton_->Enable();
  Layout();
}

void PresenceShortcutDialog::ShowShortcut(const IShortcut& shortcut) {
  nameField_->ChangeValue(shortcut.GetName());
  for (unsigned i = 0; i < activityChoice_->GetCount(); ++i) {
    auto* data = dynamic_cast<ChoiceData*>(activityChoice_->GetClientObject(i));
    if (data && data->GetValue() == shortcut.GetActivityId()) {
      activityChoice_->SetSelection(static_cast<int>(i));
      break;
    }
  }
  if (availabilityChoice_) {
    const int wanted = shortcut.IsAvailable() ? 1 : 2;
    for (unsigned i = 0; i < availabilityChoice_->GetCount(); ++i) {
      auto* data = dynamic_cast<AvailabilityChoiceData*>(availabilityChoice_->GetClientObject(i));
      if (data && data->GetValue() == wanted) availabilityChoice_->SetSelection(static_cast<int>(i));
    }
  }
  for (unsigned i = 0; i < durationChoice_->GetCount(); ++i) {
    auto* data = dynamic_cast<DurationChoiceData*>(durationChoice_->GetClientObject(i));
    // Minutes are compared only for the Minutes type. A shortcut with no end time matches its
    // entry whatever number of minutes it carries.
    if (data && data->GetType() == shortcut.GetDurationType() &&
        (data->GetType() != IShortcut::Minutes || data->GetMinutes() == shortcut.GetDurationMinutes())) {
      durationChoice_->SetSelection(static_cast<int>(i));
      break;
    }
  }
  if (diversionChoice_) {
    const wchar_t* key = nullptr;
    // The reverse of ChosenDiversionMode; a key added to one must be added to the other. An
    // unknown mode leaves key null, and then both the choice and the number stay as they were.
    switch (shortcut.GetDiversionMode()) {
      case IShortcut::NoDiversion: key = kUseDefault; break;
      case IShortcut::DiversionNumber: key = kOverrideDefault; break;
      case IShortcut::DiversionWithoutNumber: key = kIgnoreDefault; break;
      default: break;
    }
    if (key) {
      for (unsigned i = 0; i < diversionChoice_->GetCount(); ++i) {
        auto* data = dynamic_cast<ChoiceData*>(diversionChoice_->GetClientObject(i));
        if (data && data->GetValue() == key) diversionChoice_->SetSelection(static_cast<int>(i));
      }
      numberField_->ChangeValue(shortcut.GetDiversionPhoneNumber());
    }
    // Selecting an entry from code sends no choice event, so OnDiversionChoice does not run and
    // the field has to be switched here.
    EnableNumberFieldForMode(ChosenDiversionMode());
  }
  icons_->SelectImage(shortcut.GetImageId());
  Layout();
  Relayout();
}

void PresenceShortcutDialog::ShowNoSelection() {
  noItemPanel_->Show();
  formPanel_->Hide();
  Relayout();
  // Done after the form is hidden, since the control that had the focus may have been hidden with
  // it.
  KeepTheKeyboard();
}

void PresenceShortcutDialog::ShowForm() {
  noItemPanel_->Hide();
  formPanel_->Show();
  Relayout();
}

// Back to "No item selected", what the form held dropped.
void PresenceShortcutDialog::CloseForm() {
  editing_ = false;
  shownShortcut_.reset();
  ShowNoSelection();
  HideInfo();
}

// Applies what the chosen activity says about availability: 1 selects the first entry, 0 the
// second, and any other value leaves the current choice alone. An activity the settings do not
// know changes nothing.
void PresenceShortcutDialog::UpdateAvailabilityFromActivity() {
  if (!availabilityChoice_) return;
  auto* data = Chosen<ChoiceData>(activityChoice_);
  const auto remote = Remote();
  mdl::IRemoteSettings::Activity activity;
  if (!data || !remote || !remote->FindActivity(data->GetValue(), activity)) return;
  if (activity.available == 1) availabilityChoice_->SetSelection(0);
  if (activity.available == 0) availabilityChoice_->SetSelection(1);
}

// No selection and "use default" both give NoDiversion. hasData tells them apart for IsUnchanged,
// which counts a missing selection as a change.
int PresenceShortcutDialog::ChosenDiversionMode(bool* hasData) const {
  auto* data = Chosen<ChoiceData>(diversionChoice_);
  if (hasData) *hasData = data != nullptr;
  if (!data) return IShortcut::NoDiversion;
  if (data->GetValue() == kOverrideDefault) return IShortcut::DiversionNumber;
  if (data->GetValue() == kIgnoreDefault) return IShortcut::DiversionWithoutNumber;
  return IShortcut::NoDiversion;
}

// Enabling also moves the focus to the field. Disabling keeps its text, but BuildShortcut reads
// the number only in the DiversionNumber mode.
void PresenceShortcutDialog::EnableNumberFieldForMode(int mode) {
  if (!numberField_) return;
  if (mode == IShortcut::DiversionNumber) {
    numberField_->Enable();
    numberField_->SetFocus();
  } else {
    numberField_->Disable();
  }
}

// Reads the form into a new object and never touches shownShortcut_, so the two can be compared.
// The result has no id from the form; Save adds it for an existing shortcut.
boost::shared_ptr<IShortcut> PresenceShortcutDialog::BuildShortcut() const {
  boost::shared_ptr<IShortcut> shortcut = mdl::presence::CreateShortcut();
  shortcut->SetName(nameField_->GetValue().ToStdWstring());
  if (auto* data = Chosen<ChoiceData>(activityChoice_)) shortcut->SetActivityId(data->GetValue());
  if (availabilityChoice_) {
    auto* data = Chosen<AvailabilityChoiceData>(availabilityChoice_);
    // With nothing selected the shortcut is set as not available.
    shortcut->SetAvailable(data && data->GetValue() == 1);
  }
  if (auto* data = Chosen<DurationChoiceData>(durationChoice_)) {
    shortcut->SetDurationType(data->GetType());
    shortcut->SetDurationMinutes(data->GetMinutes());
  }
  if (diversionChoice_) {
    const int mode = ChosenDiversionMode();
    shortcut->SetDiversionMode(mode);
    if (mode == IShortcut::DiversionNumber) shortcut->SetDiversionPhoneNumber(numberField_->GetValue().ToStdWstring());
  }
  if (IconListItem* icon = icons_->GetSelectedIconItem()) shortcut->SetImageId(icon->GetImageId());
  return shortcut;
}

// Without a shown shortcut there is nothing to compare with, so the answer is true, also while a
// new one is being filled in. Otherwise the form is read the same way as for saving. A new form
// field needs a line both here and in BuildShortcut, or changes to it go unnoticed.
bool PresenceShortcutDialog::IsUnchanged() const {
  if (!shownShortcut_) return true;
  const boost::shared_ptr<IShortcut> form = BuildShortcut();
  const IShortcut& shown = *shownShortcut_;
  if (form->GetName() != shown.GetName()) return false;
  if (form->GetActivityId() != shown.GetActivityId()) return false;
  // A control that was not built cannot have been changed by the user, so its value is left out.
  if (availabilityChoice_ && form->IsAvailable() != shown.IsAvailable()) return false;
  if (form->GetDurationType() != shown.GetDurationType()) return false;
  // For the other duration types the minutes have no meaning and must not count as a change.
  if (form->GetDurationType() == IShortcut::Minutes && form->GetDurationMinutes() != shown.GetDurationMinutes()) {
    return false;
  }
  if (diversionChoice_) {
    bool hasData = false;
    const int mode = ChosenDiversionMode(&hasData);
    if (!hasData || mode != shown.GetDiversionMode()) return false;
    if (form->GetDiversionPhoneNumber() != shown.GetDiversionPhoneNumber()) return false;
  }
  return form->GetImageId() == shown.GetImageId();
}

// The number is checked only when it will be used; in the other modes leftover text in the
// disabled field does not block saving.
bool PresenceShortcutDialog::ValidateDiversionNumber() {
  if (!numberField_ || ChosenDiversionMode() != IShortcut::DiversionNumber) return true;
  if (brisol::IsPhoneNumber(numberField_->GetValue().ToStdWstring())) return true;
  ShowInfo(Tr("Phone number is not a valid number"));
  numberField_->SetFocus();
  return false;
}

void PresenceShortcutDialog::Save() {
  const boost::shared_ptr<IShortcut> shortcut = BuildShortcut();
  // The built shortcut needs the id of the one shown so that the update reaches the right entry.
  if (shownShortcut_) shortcut->SetId(shownShortcut_->GetId());
  const auto done = [this](long code, const boost::shared_ptr<IShortcut>& s) { OnSetShortcutDone(code, s); };
  setConnection_ = editing_ ? manager_->UpdateShortcut(shortcut, done) : manager_->CreateShortcut(shortcut, done);
  // Disabled only when a request is really under way, which prevents a second one.
  // OnSetShortcutDone enables the button again on failure and before the list is reloaded.
  if (setConnection_) saveButton_->Disable();
}

void PresenceShortcutDialog::OnSaveButton(wxCommandEvent&) {
  LogClick(L"Save");
  if (!ValidateDiversionNumber()) return;
  // After the check, so that a message about the number stays; an older message goes before the
  // new attempt.
  HideInfo();
  Save();
}

// Goes the same way as the Save button: a refused number leaves the form open with its message,
// and nothing is sent.
void PresenceShortcutDialog::OnApplyChanges() {
  LogClick(L"Apply");
  if (!ValidateDiversionNumber()) return;
  HideInfo();
  Save();
}

void PresenceShortcutDialog::OnSetShortcutDone(long responseCode, const boost::shared_ptr<IShortcut>&) {
  BLOG_DEBUG(brisol::log_channel::userinteraction) << L"Handle Set Shortcuts Done. ResponseCode=" << responseCode;
  // On failure editing_, shownShortcut_ and the fields stay as they are, so pressing Save again
  // repeats the same create or update.
  if (!IsSuccess(responseCode)) {
    ShowInfo(Tr("Failed to set presence shortcut."));
    saveButton_->Enable();
    return;
  }
  shownShortcut_.reset();
  editing_ = false;
  // The dialog was waiting for this answer before closing. Destroy removes a top-level window
  // later, not at once, so the return is needed to keep the form and the list from being touched
  // again.
  if (IsClosing()) {
    Destroy();
    return;
  }
  ShowNoSelection();
  saveButton_->Enable();
  // The rows come from a new fetch; the shortcut passed with the answer is not used.
  GetShortcuts();
}

void PresenceShortcutDialog::OnAddButton(wxCommandEvent&) {
  LogClick(L"Add");
  // Has to come before the reset below, because the question names shownShortcut_ and the
  // comparison needs both it and the fields.
  if (AskedToSaveChanges()) return;
  // With this cleared here and editing_ cleared by ResetForm, the next Save creates a shortcut
  // without taking over an old id.
  shownShortcut_.reset();
  ResetForm();
  ShowForm();
}

void PresenceShortcutDialog::OnDeleteButton(wxCommandEvent&) {
  LogClick(L"Delete");
  PresenceShortcutListItem* row = list_->GetSelectedShortcutItem();
  if (!row) {
    deleteButton_->Disable();
    return;
  }
  // Remembered now because the question does not block: by the time Yes is pressed, a fetch may
  // have replaced the rows or another row may be selected.
  shortcutToDelete_ = row->GetShortcut();
  auto* question = new MessageDialog(
      this, Tr("Delete"),
      Tr("This presence shortcut will be permanently deleted and cannot be recovered. Are you sure?"), wxYES_NO,
      wxART_QUESTION);
  // The connection is kept so that the destructor can cut it if the dialog goes first.
  deleteYesConnection_ = question->okSignal.connect([this] { OnDeleteConfirmationYes(); });
  question->Show();
}

void PresenceShortcutDialog::OnDeleteConfirmationYes() {
  LogClick(L"DeleteConfirmationYes");
  if (!shortcutToDelete_) return;
  deleteConnection_ = manager_->DeleteShortcut(
      shortcutToDelete_->GetId(),
      [this](long code, const boost::shared_ptr<IShortcut>& s) { OnDeleteShortcutDone(code, s); });
}

void PresenceShortcutDialog::OnDeleteShortcutDone(long responseCode, const boost::shared_ptr<IShortcut>&) {
  BLOG_DEBUG(brisol::log_channel::userinteraction) << L"Handle Delete Shortcuts Done. ResponseCode=" << responseCode;
  // One the server no longer has is gone all the same.
  if (IsSuccess(responseCode) || responseCode == 404) {
    // Cleared only once the shortcut is gone; after a failure it stays set and the form stays open
    // with the message.
    shortcutToDelete_.reset();
    deleteButton_->Disable();
    CloseForm();
  } else {
    ShowInfo(Tr("Failed to delete presence shortcut."));
  }
  Relayout();
  // Fetched after a failure as well, so the rows show what the server has now.
  GetShortcuts();
}

// The name goes in after translation, so each language can place it where it fits. A shortcut
// called Lunch gives: You have made changes to "Lunch".
wxString PresenceShortcutDialog::SaveChangesQuestion() const {
  wxString text = Tr("You have made changes to \"%1%\". Do you want to save the changes?");
  text.Replace("%1%", shownShortcut_ ? wxString(shownShortcut_->GetName()) : wxString());
  return text;
}

void PresenceShortcutDialog::OnDiversionChoice(wxCommandEvent& event) {
  EnableNumberFieldForMode(ChosenDiversionMode());
  event.Skip();
}

// Runs only when the user picks an activity, since selecting from code sends no event.
// ShowShortcut can therefore show a stored availability that differs from the activity's own.
void PresenceShortcutDialog::OnActivityChoice(wxCommandEvent& event) {
  UpdateAvailabilityFromActivity();
  event.Skip();
}

}  // namespace gui
