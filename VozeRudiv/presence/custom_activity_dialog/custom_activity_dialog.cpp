/*
 * Builds and runs a modeless window in which the user picks an activity, an availability, an end
 * time and a diversion number. The constructor creates the fields that the enabled features allow;
 * a field left out has a null pointer. The diversion part rests on two numbers, defaultNumber_
 * from the activity's mapping and currentNumber_ from the request or the user, and their
 * comparison picks the mode. When no mappings are loaded, a timer fetches them, and the answer may
 * pick the mode anew unless the user has already changed the activity or the diversion. OK,
 * Cancel, the close box and Dismiss all end in Finish, which reports once through selected_ or
 * cancelled_.
 */
#include "presence/custom_activity_dialog/custom_activity_dialog.h"

#include <exception>
#include <functional>
#include <utility>

#include <boost/date_time/posix_time/posix_time.hpp>
#include <wx/button.h>
#include <wx/choice.h>
#include <wx/datectrl.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/statline.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/weakref.h>

#include "brisolutils/log.h"
#include "brisolutils/text_validators.h"
#include "brisolutils/timer_source.h"
#include "engine/account/iuser_ticket_manager.h"
#include "engine/date_time_text.h"
#include "engine/remote_settings/feature_names.h"
#include "engine/remote_settings/iremote_settings.h"
#include "engine/settings/isettings_manager.h"
#include "ui/base/translate.h"
#include "ui/controls/accessibility.h"
#include "ui/controls/check_box.h"
#include "ui/controls/control_look.h"
#include "ui/controls/time_picker_ctrl_ex.h"
#include "ui/server_forms/choice_data.h"

namespace gui {

// The OK and Cancel handlers do not skip their events, so wxDialog's own handling of these buttons
// does not run and Finish alone takes the window down. The two check boxes are bound in the
// constructor instead.
wxBEGIN_EVENT_TABLE(CustomActivityDialog, wxDialog)
  EVT_BUTTON(wxID_OK, CustomActivityDialog::OnOK)
  EVT_BUTTON(wxID_CANCEL, CustomActivityDialog::OnCancel)
  EVT_CLOSE(CustomActivityDialog::OnClose)
  EVT_CHOICE(CustomActivityDialog::kActivityChoiceId, CustomActivityDialog::OnActivityChoice)
  EVT_CHOICE(CustomActivityDialog::kDiversionChoiceId, CustomActivityDialog::OnDiversionChoice)
  EVT_TEXT(CustomActivityDialog::kNumberFieldId, CustomActivityDialog::OnDiversionNumberText)
wxEND_EVENT_TABLE()

namespace {

namespace pt = boost::posix_time;

// The diversion choice's modes, in the choice's order.
const wchar_t kUseDefault[] = L"not";
const wchar_t kIgnoreDefault[] = L"clear";
const wchar_t kOverrideDefault[] = L"set";

void LogClick(const wchar_t* name) {
  BLOG_DEBUG(brisol::log_channel::userinteraction) << L"Clicked on Button " << name;
}

// "^[+]?[0-9*#]+$".
bool IsValidPhoneNumber(const std::wstring& text) { return brisol::IsPlainDialString(text); }

// Reads the local calendar fields and drops fractions of a second. wxDateTime counts months from 0
// and Boost from 1, so December goes from 11 to 12. The time must be valid; OnOK checks that
// first.
pt::ptime ToPtime(const wxDateTime& time) {
  const wxDateTime::Tm tm = time.GetTm();
  return pt::ptime(boost::gregorian::date(static_cast<unsigned short>(tm.year),
                                          static_cast<unsigned short>(tm.mon + 1), tm.mday),
                   pt::hours(tm.hour) + pt::minutes(tm.min) + pt::seconds(tm.sec));
}

// The way back: Boost's month 12 becomes wxDateTime's 11. A special value such as not_a_date_time
// has no calendar fields, so the constructor tests is_special() before it calls this.
wxDateTime ToWx(const pt::ptime& time) {
  const auto date = time.date();
  const auto clock = time.time_of_day();
  return wxDateTime(static_cast<wxDateTime::wxDateTime_t>(date.day()),
                    static_cast<wxDateTime::Month>(date.month() - 1), date.year(),
                    static_cast<wxDateTime::wxDateTime_t>(clock.hours()),
                    static_cast<wxDateTime::wxDateTime_t>(clock.minutes()),
                    static_cast<wxDateTime::wxDateTime_t>(clock.seconds()));
}

}  // namespace

// The request's own mappings win over the account's. mappings_ is a plain pointer, so
// requestMappings_ keeps the request's object alive beside it, while the account's mappings must
// outlive the dialog.
CustomActivityDialog::CustomActivityDialog(wxWindow* parent, const wxString& title,
                                           const CustomActivityRequest& request,
                                           const CustomActivityDialogServices& services)
    : wxDialog(parent, wxID_ANY, title, wxDefaultPosition, wxDefaultSize, wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX,
               "dialog"),
      services_(services),
      requestMappings_(request.mappings),
      mappings_(request.mappings ? request.mappings.get() : services.accountMappings),
      currentNumber_(request.diversionNumber),
      user_(request.userId),
      domain_(request.domain) {
  // The fallback clock gives local time because OnOK compares it with the end time as typed,
  // before any conversion to UTC.
  if (!services_.now) services_.now = [] { return pt::second_clock::local_time(); };
  // The remote settings may be missing; every feature then counts as off and the fields that
  // depend on one are left out.
  const boost::shared_ptr<mdl::IRemoteSettings> remote = services_.remoteSettings ? services_.remoteSettings() : nullptr;
  const auto feature = [&](const wchar_t* name) { return remote && remote->IsFeatureEnabled(name); };
  availabilityOverride_ = feature(mdl::feature::kAvailabilityOverride);
  const bool untilNextWorkday = feature(mdl::feature::kPresenceUntilNextWorkingDay);
  const bool diversion = request.offerActivityDiversion && feature(mdl::feature::kDiversion);
  // A request without a real end time starts the fields at the present moment, so they hold a
  // valid date even while they are disabled.
  initialEnd_ = request.endTime.is_special() ? wxDateTime::Now() : ToWx(request.endTime);

  auto* main = new wxBoxSizer(wxVERTICAL);
  BuildInfoBar(main);
  mainPanel_ = new wxPanel(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxBORDER_STATIC,
                           "panel");
  mainPanel_->SetBackgroundColour(ControlLook().GetStyleColour(L"dateselectdlg-background", *wxWHITE));
  auto* panelSizer = new wxBoxSizer(wxVERTICAL);
  auto* grid = new wxFlexGridSizer(2, 0, 0);
  // Fills the left column. The grid places its items in the order they are added, two to a row, so
  // each label must be followed by exactly one item for the right column.
  const auto label = [&](const char* text) {
    grid->Add(new wxStaticText(mainPanel_, wxID_ANY, Tr(text)), 0, wxALIGN_RIGHT | wxALIGN_CENTER_VERTICAL | wxALL,
              10);
  };

  label("Activity");
  activityChoice_ = new wxChoice(mainPanel_, kActivityChoiceId, wxDefaultPosition, wxDefaultSize, 0, nullptr, 0,
                                 wxDefaultValidator, "choice");
  grid->Add(activityChoice_, 0, wxEXPAND | wxALL, 10);
  FillActivities(request.currentActivity);

  if (availabilityOverride_) {
    label("Availability");
    availabilityChoice_ = new wxChoice(mainPanel_, wxID_ANY, wxDefaultPosition, wxDefaultSize, 0, nullptr, 0,
                                       wxDefaultValidator, "choice");
    availabilityChoice_->Append(Tr("Available"));
    availabilityChoice_->Append(Tr("Do not disturb"));
    grid->Add(availabilityChoice_, 0, wxEXPAND | wxALL, 10);
    // A stated availability wins; otherwise the available flag counts as 1, and 0 leaves the
    // choice to the activity's own setting. With availability 0 and available true, 1 is passed
    // and "Available" is selected.
    PreselectAvailability(request.currentActivity, request.availability != 0 ? request.availability
                                                   : request.available    ? 1
                                                                          : 0);
  }

  label("End time");
  auto* end = new wxBoxSizer(wxVERTICAL);
  setEndTime_ = CreateCheckBox(mainPanel_, kSetEndTimeId, Tr("Set end time"));
  setEndTime_->SetValue(request.endTimeSet);
  end->Add(setEndTime_, 0);
  auto* timeRow = new wxBoxSizer(wxHORIZONTAL);
  timeField_ = new wxTimePickerCtrlEx(mainPanel_, wxID_ANY, wxTimePickerCtrlEx::FormatTime(initialEnd_));
  timeRow->Add(timeField_, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 5);
  dateField_ = new wxDatePickerCtrl(mainPanel_, wxID_ANY, initialEnd_, wxDefaultPosition, wxDefaultSize,
                                    wxDP_DROPDOWN | wxDP_SHOWCENTURY);
  // The range starts at midnight today and has no upper end, so an earlier day cannot be picked.
  // An earlier hour of today still can, which is why OnOK compares the full time.
  dateField_->SetRange(ToWx(pt::ptime(services_.now().date())), wxDefaultDateTime);
  timeRow->Add(dateField_, 0, wxALIGN_CENTER_VERTICAL);
  end->Add(timeRow, 0, wxTOP, 10);
  timeField_->Enable(request.endTimeSet);
  dateField_->Enable(request.endTimeSet);
  if (untilNextWorkday) {
    untilNextWorkday_ = CreateCheckBox(mainPanel_, kUntilNextWorkdayId, Tr("Until next workday"));
    untilNextWorkday_->SetValue(false);
    end->Add(untilNextWorkday_, 0, wxTOP, 10);
  }
  grid->Add(end, 0, wxALL, 10);
  Bind(wxEVT_CHECKBOX, &CustomActivityDialog::OnSetEndTimeCheck, this, kSetEndTimeId);
  // Bound even when the feature is off. No control then sends this id, so the handler, which uses
  // untilNextWorkday_ without a null check, is not reached.
  Bind(wxEVT_CHECKBOX, &CustomActivityDialog::OnUntilNextWorkdayCheck, this, kUntilNextWorkdayId);

  if (diversion) {
    label("Activity diversion");
    auto* column = new wxBoxSizer(wxVERTICAL);
    diversionChoice_ = new wxChoice(mainPanel_, kDiversionChoiceId, wxDefaultPosition, wxDefaultSize, 0, nullptr, 0,
                                    wxDefaultValidator, "choice");
    // The mode travels as client data, which the choice owns and deletes. SelectDiversionMode
    // picks entries by position, so the order default, ignore, override must stay in step with its
    // indexes 0, 1 and 2.
    diversionChoice_->Append(Tr("Use default diversion"), new ChoiceData(kUseDefault));
    diversionChoice_->Append(Tr("Ignore default diversion"), new ChoiceData(kIgnoreDefault));
    diversionChoice_->Append(Tr("Override default diversion"), new ChoiceData(kOverrideDefault));
    column->Add(diversionChoice_, 0, wxEXPAND);
    numberField_ = new wxTextCtrl(mainPanel_, kNumberFieldId, wxEmptyString, wxDefaultPosition, wxSize(200, -1), 0,
                                  wxDefaultValidator, "text");
    numberField_->SetMaxLength(64);
    column->Add(numberField_, 0, wxEXPAND | wxTOP, 10);
    grid->Add(column, 0, wxALL, 10);
    // Must come before SelectDiversionMode, which compares this number with the request's to find
    // the mode.
    if (mappings_) defaultNumber_ = MappedNumber(request.currentActivity);
    SelectDiversionMode();
    // Only an empty list is fetched. The connection is made before the timer starts, so the answer
    // cannot come before there is a listener. Both callbacks capture this, so both must be dropped
    // before the window goes.
    if (mappings_ && mappings_->GetDiversionMappings().empty()) {
      statusConnection_ = mappings_->ConnectOnQueryDiversionMappingsRequestStatusChanged(
          [this](mdl::diversion::RequestStatus s, const mdl::diversion::OperationResult& r) {
            OnQueryDiversionRequestStatusChanged(s, r);
          });
      mdl::ITimerSource& timers = services_.timers ? *services_.timers : mdl::GlibTimerSource();
      fetchTimer_ = timers.StartOneShot(kFetchDelayMs, [this] { FetchMappings(); });
    }
  }

  // A screen reader hears each field by the label beside it (the toolkit
  // names a choice by the entry it shows, a field by nothing).
  const std::pair<wxWindow*, const char*> named[] = {{activityChoice_, "Activity"},
                                                     {availabilityChoice_, "Availability"},
                                                     {timeField_ ? timeField_->GetTextCtrl() : nullptr, "End time"},
                                                     {timeField_ ? timeField_->GetSpinButton() : nullptr, "End time"},
                                                     {dateField_, "End date"},
                                                     {diversionChoice_, "Activity diversion"},
                                                     {numberField_, "Diversion number"}};
  // Fields that were not created are null here and are passed over.
  for (const auto& [window, name] : named)
    if (window) SetAccessibleNameWithParts(*window, Tr(name));

  panelSizer->Add(grid, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, 10);
  auto* buttons = new wxStdDialogButtonSizer();
  buttons->AddButton(new wxButton(mainPanel_, wxID_OK, Tr("&OK"), wxDefaultPosition, wxDefaultSize, 0,
                                  wxDefaultValidator, "button"));
  buttons->AddButton(new wxButton(mainPanel_, wxID_CANCEL, Tr("&Cancel"), wxDefaultPosition, wxDefaultSize, 0,
                                  wxDefaultValidator, "button"));
  // Realize() puts the added buttons into the platform's order, so it must follow the last
  // AddButton.
  buttons->Realize();
  panelSizer->Add(buttons, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, 10);
  mainPanel_->SetSizer(panelSizer);
  main->Add(mainPanel_, 1, wxEXPAND);
  SetSizer(main);
  // Hidden before Layout and Fit, so that the first size leaves no gap for the message bar.
  main->Hide(infoSizer_, true);
  Layout();
  Fit();
  CentreOnScreen();
  Show();
  // SelectDiversionMode ran above as a program action, which only disables the number field in the
  // ignore mode; this hides it as well.
  HideNumberWhenIgnored();
  // Once on the screen the toolkit measures its fields anew.
  CallAfter([this] { FitToContent(); });
}

// As large as what it holds now: at twice the text the time and date fields
// measured taller once shown than at the first fit, and OK and Cancel were
// squeezed to slivers below them; a field shown or hidden since changes it
// too.
void CustomActivityDialog::FitToContent() {
  wxSizer* sizer = GetSizer();
  // The constructor gets here through SelectDiversionMode before it has set a sizer; there is
  // nothing to measure yet, and it fits the window itself later.
  if (!sizer) return;
  // Best sizes are cached in each window, so the whole tree has to forget them, not just the
  // dialog. A std::function is used because the lambda calls itself by name.
  const std::function<void(wxWindow&)> forget = [&forget](wxWindow& window) {
    window.InvalidateBestSize();
    for (wxWindow* child : window.GetChildren()) forget(*child);
  };
  forget(*this);
  const wxSize fitting = sizer->ComputeFittingWindowSize(this);
  // The minimum is set before the size: when a field has been hidden, the older, larger minimum
  // would otherwise keep the window from shrinking.
  SetMinSize(fitting);
  // Only a size that changes is asked of the window manager: its answer
  // comes later, and the centred fields would move under the pointer.
  if (GetSize() != fitting) SetSize(fitting);
  // Needed even when the size stays the same, since a field may have been shown or hidden within
  // it.
  Layout();
  Refresh();
}

// Finish normally drops both already. Doing it here too covers a window that is destroyed without
// passing through Finish.
CustomActivityDialog::~CustomActivityDialog() {
  statusConnection_.reset();
  fetchTimer_.reset();
}

// Panel and separator line share infoSizer_, so showing or hiding that one sizer moves both
// together. It is added to the main sizer first and so sits above the fields.
void CustomActivityDialog::BuildInfoBar(wxBoxSizer* main) {
  infoSizer_ = new wxBoxSizer(wxVERTICAL);
  infoPanel_ = new wxPanel(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxBORDER_NONE, "panel");
  infoPanel_->SetBackgroundColour(ControlLook().GetStyleColour(L"info-background-fail", wxColour(255, 204, 204)));
  auto* row = new wxBoxSizer(wxHORIZONTAL);
  row->Add(new wxStaticBitmap(infoPanel_, wxID_ANY, ControlLook().GetBitmap(L"sms_fail.png")), 0,
           wxALIGN_CENTER_VERTICAL | wxLEFT | wxTOP | wxBOTTOM, 5);
  infoText_ = new wxStaticText(infoPanel_, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize, 0, "staticText");
  infoText_->SetForegroundColour(ControlLook().GetStyleColour(L"info-foreground-fail", wxColour(204, 31, 3)));
  row->Add(infoText_, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
  infoPanel_->SetSizer(row);
  infoSizer_->Add(infoPanel_, 0, wxEXPAND);
  infoSizer_->Add(new wxStaticLine(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxLI_HORIZONTAL, "staticLine"),
                  0, wxEXPAND);
  main->Add(infoSizer_, 0, wxEXPAND);
}

// Tells the panel's own shown flag, which the sizer sets, and not whether the dialog itself is on
// the screen.
bool CustomActivityDialog::IsInfoBarShown() const { return infoPanel_->IsShown(); }
wxString CustomActivityDialog::GetInfoText() const { return infoText_->GetLabel(); }

// The bar is shown and its text set before the window is fitted, so that the new size has room for
// both. Nothing here hides it again; a later message replaces the text.
void CustomActivityDialog::ShowInfo(const wxString& text) {
  GetSizer()->Show(infoSizer_, true, true);
  infoText_->SetLabel(text);
  FitToContent();
}

// Without remote settings the list stays empty, and for an unknown id nothing is selected. OK then
// ends as a cancel unless the user picks an entry.
void CustomActivityDialog::FillActivities(const std::wstring& activityId) {
  const auto remote = services_.remoteSettings ? services_.remoteSettings() : nullptr;
  if (!remote) return;
  wxString selectedName;
  bool found = false;
  for (const auto& activity : remote->GetActivities()) {
    activityChoice_->Append(activity.text, new ChoiceData(activity.id));
    if (!found && activity.id == activityId) {
      selectedName = activity.text;
      found = true;
    }
  }
  if (!found) return;
  // By name, without regard to case: of two alike the first.
  for (unsigned i = 0; i < activityChoice_->GetCount(); ++i) {
    if (activityChoice_->GetString(i).IsSameAs(selectedName, false)) {
      activityChoice_->SetSelection(static_cast<int>(i));
      return;
    }
  }
}

// Takes 1 as available, any other number but 0 as do not disturb, and 0 as not stated. In the last
// case the activity decides: only its available value 0 selects "Do not disturb", while an unknown
// activity or missing settings select "Available".
void CustomActivityDialog::PreselectAvailability(const std::wstring& activityId, int availability) {
  if (!availabilityChoice_) return;
  if (availability == 1) {
    availabilityChoice_->SetSelection(0);
    return;
  }
  if (availability != 0) {
    availabilityChoice_->SetSelection(1);
    return;
  }
  const auto remote = services_.remoteSettings ? services_.remoteSettings() : nullptr;
  int selection = 0;
  if (remote) {
    for (const auto& activity : remote->GetActivities()) {
      if (activity.id == activityId) {
        selection = activity.available == 0 ? 1 : 0;
        break;
      }
    }
  }
  availabilityChoice_->SetSelection(selection);
}

// The first mapping for the activity counts. An empty result means either that there is no mapping
// or that its number is empty; callers treat the two alike.
std::wstring CustomActivityDialog::MappedNumber(const std::wstring& activityId) const {
  if (!mappings_) return std::wstring();
  for (const auto& mapping : mappings_->GetDiversionMappings()) {
    if (mapping.GetActivityId() == activityId) return mapping.GetPhoneNumber();
  }
  return std::wstring();
}

// Reads the id from the entry's client data, since the visible text is only a name. Empty when
// nothing is selected.
std::wstring CustomActivityDialog::SelectedActivityId() const {
  const int selection = activityChoice_->GetSelection();
  if (selection == wxNOT_FOUND) return std::wstring();
  auto* data = dynamic_cast<ChoiceData*>(activityChoice_->GetClientObject(static_cast<unsigned>(selection)));
  return data ? data->GetValue() : std::wstring();
}

std::wstring CustomActivityDialog::SelectedDiversionMode() const {
  if (!diversionChoice_) return std::wstring();
  const int selection = diversionChoice_->GetSelection();
  if (selection == wxNOT_FOUND) return std::wstring();
  auto* data = dynamic_cast<ChoiceData*>(diversionChoice_->GetClientObject(static_cast<unsigned>(selection)));
  return data ? data->GetValue() : std::wstring();
}

// Derives the mode from the two numbers. With default "200", a current "200" selects the default
// mode, "300" selects override, and an empty one selects ignore. Two empty numbers are equal and
// so also mean the default mode.
void CustomActivityDialog::SelectDiversionMode() {
  if (!diversionChoice_) return;
  if (defaultNumber_ == currentNumber_) {
    diversionChoice_->SetSelection(0);
    // ChangeValue, unlike SetValue, sends no text event. With SetValue the program's own change
    // would set userEdited_, and a later fetch would be disregarded.
    numberField_->ChangeValue(defaultNumber_);
  } else if (!currentNumber_.empty()) {
    diversionChoice_->SetSelection(2);
    numberField_->ChangeValue(currentNumber_);
  } else {
    diversionChoice_->SetSelection(1);
  }
  UpdateDiversionControls(false);
}

void CustomActivityDialog::UpdateDiversionControls(bool userAction) {
  if (!diversionChoice_) return;
  const std::wstring typed = numberField_->GetValue().ToStdWstring();
  // Saves the user's number before the field is overwritten. With default "200" and "123" typed
  // under override, switching to the default mode stores "123" and shows "200"; switching back
  // finds "200", equal to the default, leaves "123" stored and shows it again.
  if (typed != defaultNumber_) currentNumber_ = typed;
  const std::wstring mode = SelectedDiversionMode();
  if (mode == kUseDefault) {
    numberField_->ChangeValue(defaultNumber_);
    numberField_->Show();
    numberField_->Disable();
  } else if (mode == kOverrideDefault) {
    numberField_->ChangeValue(currentNumber_);
    numberField_->Show();
    numberField_->Enable();
    // Focus moves only when the user changed the mode; a mode set by the program must not pull the
    // cursor out of another field.
    if (userAction) numberField_->SetFocus();
  } else if (mode == kIgnoreDefault) {
    // Hidden only on a user's action. For a mode set by the program, HideNumberWhenIgnored does it
    // as a separate step.
    if (userAction) numberField_->Hide();
    numberField_->Disable();
  }
  FitToContent();
}

void CustomActivityDialog::HideNumberWhenIgnored() {
  if (diversionChoice_ && SelectedDiversionMode() == kIgnoreDefault) {
    numberField_->Hide();
    FitToContent();
  }
}

void CustomActivityDialog::FetchMappings() {
  if (!mappings_) return;
  try {
    // A missing settings or ticket service gives an empty string, and the query is still made.
    const std::wstring server = services_.settings ? services_.settings->GetString(L"/server/address") : L"";
    const std::wstring ticket = services_.tickets ? services_.tickets->GetTicket(mdl::TicketContact) : L"";
    mappings_->QueryDiversionMappings(server, domain_, user_, ticket);
  } catch (const std::exception& e) {
    BLOG_MESSAGE(brisol::log_channel::unknown) << L"Failed to fetch activity diversion: " << e.what();
    // An exception is passed on as a completed query with a default-made result, so it takes the
    // same path as a server's answer.
    OnQueryDiversionRequestStatusChanged(mdl::diversion::RequestStatus::Completed, {});
  }
}

void CustomActivityDialog::OnQueryDiversionRequestStatusChanged(mdl::diversion::RequestStatus status,
                                                                const mdl::diversion::OperationResult& result) {
  // Intermediate states are ignored; only a completed query is judged. Any code from 200 to 299
  // counts as success.
  if (status != mdl::diversion::RequestStatus::Completed) return;
  if (result.httpResponseCode < 200 || result.httpResponseCode > 299) {
    ShowInfo(Tr("Failed to fetch activity diversion."));
    return;
  }
  // Checked after the error case, so a failure is shown even when the user has already changed
  // something. A successful answer must not override the user's choice, and without a selected
  // activity there is no number to look up.
  if (userEdited_ || activityChoice_->GetSelection() == wxNOT_FOUND) return;
  const std::wstring number = MappedNumber(SelectedActivityId());
  // After the manager's notification has returned.
  CallAfter([this, number] { ApplyDefaultNumber(number); });
}

// Picks the mode afresh against the fetched number. With a request number of "200" and no
// mappings, the dialog opens on override; when the fetch brings "200" as the default, the two
// match and it changes to the default mode.
void CustomActivityDialog::ApplyDefaultNumber(const std::wstring& number) {
  defaultNumber_ = number;
  SelectDiversionMode();
  HideNumberWhenIgnored();
}

void CustomActivityDialog::OnActivityChoice(wxCommandEvent&) {
  // From here on a late fetch answer no longer changes the mode or the number.
  userEdited_.exchange(true);
  if (!availabilityChoice_) return;
  const std::wstring id = SelectedActivityId();
  const auto remote = services_.remoteSettings ? services_.remoteSettings() : nullptr;
  if (remote) {
    for (const auto& activity : remote->GetActivities()) {
      if (activity.id != id) continue;
      // Only the values 1 and 0 move the availability; with any other value the present selection
      // stays.
      if (activity.available == 1) availabilityChoice_->SetSelection(0);
      if (activity.available == 0) availabilityChoice_->SetSelection(1);
      break;
    }
  }
  if (diversionChoice_ && mappings_ && !mappings_->GetDiversionMappings().empty()) {
    const std::wstring number = MappedNumber(id);
    if (number != defaultNumber_) {
      defaultNumber_ = number;
      UpdateDiversionControls(false);
    }
  }
}

void CustomActivityDialog::OnDiversionChoice(wxCommandEvent& event) {
  userEdited_.exchange(true);
  UpdateDiversionControls(true);
  event.Skip();
}

// Reached by the user's typing, since the code here writes the field through ChangeValue.
void CustomActivityDialog::OnDiversionNumberText(wxCommandEvent&) { userEdited_.exchange(true); }

// Puts back the clock time the dialog opened with, so a time typed since is lost. The date field
// keeps its value.
void CustomActivityDialog::ResetTimeField() { timeField_->SetTime(initialEnd_); }

void CustomActivityDialog::OnSetEndTimeCheck(wxCommandEvent& event) {
  if (setEndTime_->GetValue()) {
    dateField_->Enable();
    timeField_->Enable();
    ResetTimeField();
    // An end time and "until next workday" exclude each other: ticking either one clears the
    // other, while both may be clear. The box is absent when its feature is off.
    if (untilNextWorkday_) untilNextWorkday_->SetValue(false);
    setEndTime_->SetValue(true);
  } else {
    timeField_->Disable();
    dateField_->Disable();
    setEndTime_->SetValue(false);
  }
  Layout();
  event.Skip();
}

void CustomActivityDialog::OnUntilNextWorkdayCheck(wxCommandEvent& event) {
  if (untilNextWorkday_->GetValue()) {
    // The disabled fields keep their values, and OnOK still reads them, whichever box is ticked.
    dateField_->Disable();
    timeField_->Disable();
    setEndTime_->SetValue(false);
    untilNextWorkday_->SetValue(true);
  } else {
    ResetTimeField();
    timeField_->Enable();
    dateField_->Enable();
    untilNextWorkday_->SetValue(false);
  }
  Layout();
  event.Skip();
}

// Refuses in two ways: a bad phone number shows a message and leaves the dialog open, while a
// missing activity, an unreadable end time or one in the past closes it as cancelled.
void CustomActivityDialog::OnOK(wxCommandEvent&) {
  LogClick(L"OK");
  CustomActivityAnswer answer;
  const std::wstring mode = SelectedDiversionMode();
  if (mode == kOverrideDefault) {
    const std::wstring number = numberField_->GetValue().ToStdWstring();
    // An empty number is allowed under override; the answer then carries setDiversion with no
    // number, as in the ignore mode. The default mode leaves both members untouched.
    if (!number.empty() && !IsValidPhoneNumber(number)) {
      ShowInfo(Tr("Phone number is not a valid number"));
      numberField_->SetFocus();
      return;
    }
    answer.diversionNumber = number;
    answer.setDiversion = true;
  } else if (mode == kIgnoreDefault) {
    answer.setDiversion = true;
  }
  // The activity must be one of the list: no selection reports nothing.
  answer.activityIndex = activityChoice_->GetSelection();
  if (answer.activityIndex == wxNOT_FOUND) {
    Finish(false);
    return;
  }
  wxDateTime end = dateField_->GetValue();
  wxDateTime clock;
  const wxString timeText = timeField_->GetTimeString();
  wxString::const_iterator parsedTo;
  // ParseTime fills in only a clock time of use here; its hour, minute and second are moved onto
  // the picked day. The 24th with "14:30" gives 14:30:00 on the 24th.
  if (end.IsValid() && clock.ParseTime(timeText, &parsedTo)) {
    end.SetHour(clock.GetHour()).SetMinute(clock.GetMinute()).SetSecond(clock.GetSecond());
  } else {
    end = wxDateTime();
  }
  // Uses the numbers PreselectAvailability understands: 0 when the choice was not offered, 1 for
  // "Available", 2 for anything else.
  answer.availability = !availabilityChoice_ ? 0 : availabilityChoice_->GetSelection() == 0 ? 1 : 2;
  answer.untilNextWorkday = untilNextWorkday_ && untilNextWorkday_->GetValue();
  answer.endTimeSet = setEndTime_->GetValue();
  if (!end.IsValid()) {
    Finish(false);
    return;
  }
  const pt::ptime localEnd = ToPtime(end);
  // Both sides are local time, and an end equal to the present second passes. Without a set end
  // time the fields may lie in the past, so the test is left out.
  if (answer.endTimeSet && localEnd < services_.now()) {
    Finish(false);
    return;
  }
  // Filled in whether or not an end time was set, so a receiver has to look at endTimeSet before
  // using it.
  answer.endTime = mdl::LocalToUtc(localEnd);
  Finish(true, answer);
}

void CustomActivityDialog::OnCancel(wxCommandEvent&) {
  LogClick(L"Cancel");
  Finish(false);
}

void CustomActivityDialog::OnClose(wxCloseEvent&) { Finish(false); }

// Exactly one report, then the window goes.
void CustomActivityDialog::Finish(bool withAnswer, const CustomActivityAnswer& answer) {
  // A second call can come from a further event before the window is deleted, or from Dismiss when
  // a listener lets go of the dialog during the report below.
  if (finished_) return;
  finished_ = true;
  // Stops the fetch and its answer first, so neither calls back into a window that is on its way
  // out.
  statusConnection_.reset();
  fetchTimer_.reset();
  Hide();
  // For a top-level window Destroy only queues the deletion for idle time, so the signals used
  // below still exist.
  Destroy();
  if (withAnswer) {
    selected_(answer);
  } else {
    cancelled_();
  }
}

void CustomActivityDialog::Dismiss() {
  // Listeners are dropped before Finish, so its cancelled_ signal reaches nobody.
  selected_.disconnect_all_slots();
  cancelled_.disconnect_all_slots();
  Finish(false);
}

std::shared_ptr<ICustomActivityDialog> OpenCustomActivityDialog(const wxString& title,
                                                                const CustomActivityRequest& request,
                                                                const CustomActivityDialogServices& services) {
  auto* dialog = new CustomActivityDialog(nullptr, title, request, services);
  // The toolkit deletes the window, not the shared pointer. The weak reference turns null when
  // that happens, so letting go of the pointer after the dialog has closed does nothing.
  wxWeakRef<CustomActivityDialog> window(dialog);
  // The caller must hold the returned pointer as long as the dialog is wanted, since releasing the
  // last copy dismisses it. Holding it does not keep a closed window alive, so it must not be used
  // once the dialog has reported.
  return std::shared_ptr<ICustomActivityDialog>(dialog, [window](ICustomActivityDialog*) mutable {
    // The opener may be half destroyed: no report reaches it.
    if (window) window->Dismiss();
  });
}

}  // namespace gui
