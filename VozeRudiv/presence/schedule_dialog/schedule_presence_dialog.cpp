/*
 * Shows one user's scheduled presences a month at a time and edits them in a form beside the list.
 * FetchMonth asks for the month in year_ and month_, OnFetchDone fills the rows, and SelectItem
 * puts an event into the form or shows a notice instead. Saving reads the controls back through
 * BuildPresence, and a finished save or removal fetches the month again, so the list follows the
 * server. edited_ is the event in the form, null for a new one. Events are kept in UTC and
 * converted on their way to and from the controls.
 */
#include "presence/schedule_dialog/schedule_presence_dialog.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <utility>

#include <boost/date_time/c_local_time_adjustor.hpp>
#include <boost/date_time/posix_time/posix_time.hpp>
#include <boost/format.hpp>
#include <boost/make_shared.hpp>
#include <wx/artprov.h>
#include <wx/button.h>
#include <wx/choice.h>
#include <wx/datectrl.h>
#include <wx/dateevt.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/statline.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/tglbtn.h>
#include <wx/wupdlock.h>

#include "brisolutils/log.h"
#include "engine/remote_settings/iremote_settings.h"
#include "engine/timezone/itime_zone.h"
#include "platform/platform_utils.h"
#include "presence/schedule_dialog/schedule_presence_list_item.h"
#include "presence/schedule_dialog/schedule_presence_list_window.h"
#include "ui/base/translate.h"
#include "ui/controls/accessibility.h"
#include "ui/controls/bitmap_button_ex.h"
#include "ui/controls/control_look.h"
#include "ui/controls/look_helpers.h"
#include "ui/controls/message_dialog.h"
#include "ui/controls/shortening_choice.h"
#include "ui/controls/time_picker_ctrl_ex.h"
#include "ui/server_forms/choice_data.h"
#include "ui/server_forms/server_list_area.h"

namespace gui {

// The choices share one handler, which tells them apart by id. The weekday buttons are bound where
// they are made, and of the date pickers From alone has an entry.
wxBEGIN_EVENT_TABLE(SchedulePresenceDialog, ServerFormDialog)
  EVT_ACTIVATE(SchedulePresenceDialog::OnActivate)
  EVT_BUTTON(SchedulePresenceDialog::kSaveButtonId, SchedulePresenceDialog::OnSaveButton)
  EVT_BUTTON(SchedulePresenceDialog::kCancelButtonId, SchedulePresenceDialog::OnCancelButton)
  EVT_BUTTON(SchedulePresenceDialog::kAddButtonId, SchedulePresenceDialog::OnAddButton)
  EVT_BUTTON(SchedulePresenceDialog::kDeleteButtonId, SchedulePresenceDialog::OnDeleteButton)
  EVT_BUTTON(SchedulePresenceDialog::kTodayButtonId, SchedulePresenceDialog::OnTodayButton)
  EVT_BUTTON(SchedulePresenceDialog::kPreviousMonthButtonId, SchedulePresenceDialog::OnPreviousMonthButton)
  EVT_BUTTON(SchedulePresenceDialog::kNextMonthButtonId, SchedulePresenceDialog::OnNextMonthButton)
  EVT_BUTTON(SchedulePresenceDialog::kActivateButtonId, SchedulePresenceDialog::OnActivateButton)
  EVT_CHOICE(wxID_ANY, SchedulePresenceDialog::OnChoice)
  EVT_DATE_CHANGED(SchedulePresenceDialog::kFromDateId, SchedulePresenceDialog::OnFromDateChanged)
wxEND_EVENT_TABLE()

namespace {

using boost::posix_time::hours;
using boost::posix_time::microseconds;
using boost::posix_time::minutes;
using boost::posix_time::ptime;
using boost::posix_time::seconds;
using mdl::presence::Presence;
using mdl::presence::PresenceDocument;
using mdl::presence::Recurrence;
// Converts from UTC through the C library, with the offset that holds at the converted moment;
// LocalMinusUtc below takes the present one.
typedef boost::date_time::c_local_adjustor<ptime> LocalAdjustor;

// Marks the note entry as carrying data. It is compared with empty and not sent, so it needs no
// translation.
const wchar_t kSetNote[] = L"Set note";

void LogClick(const wchar_t* name) {
  BLOG_DEBUG(brisol::log_channel::userinteraction) << L"Clicked on Button " << name;
}

// A status of 0, which FetchMonth reports when the request could not be made, counts as a failure
// too.
bool IsSuccess(long code) { return code >= 200 && code <= 299; }

// wxWidgets counts months from 0 and Boost from 1. An invalid date becomes not_a_date_time, and
// milliseconds are dropped.
ptime ToPtime(const wxDateTime& t) {
  if (!t.IsValid()) return ptime();
  const boost::gregorian::date day(t.GetYear(), static_cast<unsigned short>(t.GetMonth() + 1), t.GetDay());
  return ptime(day, hours(t.GetHour()) + minutes(t.GetMinute()) + seconds(t.GetSecond()));
}

// The way back: a special value such as not_a_date_time becomes an invalid date, so callers check
// is_special before they give the result to a control.
wxDateTime ToWx(const ptime& t) {
  if (t.is_special()) return wxInvalidDateTime;
  const auto day = t.date();
  const auto of = t.time_of_day();
  return wxDateTime(static_cast<wxDateTime::wxDateTime_t>(day.day()),
                    static_cast<wxDateTime::Month>(static_cast<int>(day.month()) - 1), day.year(),
                    static_cast<wxDateTime::wxDateTime_t>(of.hours()),
                    static_cast<wxDateTime::wxDateTime_t>(of.minutes()),
                    static_cast<wxDateTime::wxDateTime_t>(of.seconds()));
}

// The difference of the local clock to UTC now, in whole seconds: a form's
// times are stored with the offset of the moment they are saved.
boost::posix_time::time_duration LocalMinusUtc() {
  return boost::posix_time::second_clock::local_time() - boost::posix_time::second_clock::universal_time();
}

// At UTC+2, 10:00 becomes 08:00. Special values pass unchanged, so a date that is not set stays
// that way.
ptime LocalToUtc(const ptime& local) { return local.is_special() ? local : local - LocalMinusUtc(); }

// A wall-clock moment of the computer's zone in UTC, with the offset of that
// moment, not of now: a month's bounds may lie across a summer-time change.
ptime LocalMomentToUtc(const ptime& local) {
  std::tm parts = boost::posix_time::to_tm(local);
  // -1 lets mktime find out whether summer time holds on that date; a fixed 0 or 1 would shift the
  // moments of the other half of the year by an hour.
  parts.tm_isdst = -1;
  return boost::posix_time::from_time_t(std::mktime(&parts));
}

// The first and last moment of a month as the computer's calendar has it,
// in UTC: east of UTC a month starts on the last day of UTC's month before,
// west of it it ends on the first day of UTC's next.
std::pair<ptime, ptime> LocalMonthInUtc(int year, int month) {
  // In a zone that goes from UTC+1 to UTC+2 on 31 March 2030, that March runs from 28 February
  // 23:00:00 to 31 March 21:59:59 UTC.
  const boost::gregorian::date first(static_cast<unsigned short>(year), static_cast<unsigned short>(month), 1);
  return {LocalMomentToUtc(ptime(first)),
          LocalMomentToUtc(ptime(first.end_of_month(), hours(23) + minutes(59) + seconds(59)))};
}

// An event's time as the user reads it: in its own zone's offset (in
// milliseconds) when the server gave one, else in the computer's.
ptime UtcToShown(const ptime& utc, const std::optional<long>& offsetMs) {
  if (utc.is_special()) return utc;
  // An offset of 7200000 turns 08:00 UTC into 10:00.
  if (offsetMs) return utc + boost::posix_time::milliseconds(*offsetMs);
  return LocalAdjustor::utc_to_local(utc);
}

// An entry's client data; a choice none of whose entries carry data has no
// objects to ask for (wx asserts), and an entry without data has none.
std::wstring ValueAt(const wxChoice* choice, unsigned index) {
  // The checks go from the cheapest to the one the toolkit insists on, and must all pass before
  // GetClientObject is called.
  if (!choice || index >= choice->GetCount() || !choice->HasClientObjectData()) return std::wstring();
  auto* data = dynamic_cast<ChoiceData*>(choice->GetClientObject(index));
  // Entries such as "Don't change" are appended without data and so read as empty, which the form
  // takes as "nothing chosen".
  return data ? data->GetValue() : std::wstring();
}

// Selects the first entry carrying that value; false when none does.
bool SelectValue(wxChoice* choice, const std::wstring& value) {
  // An empty value would match the first entry without data, so callers leave empty values out.
  // Without a match the selection stays as it was.
  for (unsigned i = 0; i < choice->GetCount(); ++i) {
    if (ValueAt(choice, i) == value) {
      choice->SetSelection(static_cast<int>(i));
      return true;
    }
  }
  return false;
}

wxDatePickerCtrl* MakeDatePicker(wxWindow* parent, int id, const wxDateTime& value) {
  return new wxDatePickerCtrl(parent, id, value, wxDefaultPosition, wxDefaultSize,
                              wxDP_DROPDOWN | wxDP_SHOWCENTURY, wxDefaultValidator, "datectrl");
}

}  // namespace

// The signed-in user's own schedule: contact_ stays empty, so TargetUser falls back to the
// account.
SchedulePresenceDialog::SchedulePresenceDialog(wxWindow* parent, const wxString& title,
                                               const ScheduleDialogServices& services)
    : ServerFormDialog(parent, wxID_ANY, title, wxDefaultPosition, wxDefaultSize,
                       wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX, "dialog"),
      services_(services) {
  Init();
}

// The mode is set before Init, which builds the picture and name just for a contact. SetContact
// then needs those controls to exist, so it comes last.
SchedulePresenceDialog::SchedulePresenceDialog(wxWindow* parent, const ScheduleDialogServices& services,
                                               const ScheduleContact& contact, const SchedulePresenceRights& rights)
    : ServerFormDialog(parent, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                       wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX, "dialog"),
      services_(services),
      contactMode_(true),
      rights_(rights),
      contact_(contact) {
  Init();
  SetContact(contact, rights);
}

SchedulePresenceDialog::~SchedulePresenceDialog() {
  // Listeners are told first, while the members are still there.
  closed_(this);
  // Its callback calls FetchMonth on this dialog, so it goes before the connections a fetch would
  // set again.
  fetch_.reset();
  // Answers still on their way reach no one.
  fetchConnection_.reset();
  saveConnection_.reset();
  deleteConnection_.reset();
  offsetConnection_.reset();
  zonesConnection_.reset();
}

void SchedulePresenceDialog::Init() {
  const wxDateTime now = Now();
  // month_ counts from 1, the toolkit's months from 0; code that crosses between them adds or
  // takes 1.
  year_ = now.GetYear();
  month_ = now.GetMonth() + 1;
  if (services_.timeZones) {
    // The zones may arrive while an event is open. Refilling the choice selects the user's own
    // zone, so the form is filled again to bring back the event's.
    zonesConnection_ = services_.timeZones->ConnectTimeZonesUpdated([this] {
      FillTimeZoneChoice();
      if (edited_) FillForm();
    });
  }
  info_ = BuildListAndFormFrame(
      this, wxSize(1050, 580), [this](wxBoxSizer* columns) { BuildListSide(columns); },
      [this](wxBoxSizer* columns) { BuildDetailsSide(columns); });

  ShowMessage(0);
  // Needs the controls of both sides, so it runs after the frame is built.
  ResetForm();
  UpdateRecurrenceControls();
  panels_->SetState(LIST_STATE_LOADING);
  ShowNoSelection();
  // Made once the list and form exist, because its callback FetchMonth works on the panels. The
  // first month is asked for through it like the later ones.
  fetch_ = std::make_unique<FetchSchedule>(services_.timers, services_.clockMs, [this] { FetchMonth(); });
  fetch_->Schedule();
  Relayout();
  Show();
}

// Asked anew at each use, so a newer configuration is picked up. Null covers both a function that
// was not given and one that has no document; callers handle it.
boost::shared_ptr<mdl::IRemoteSettings> SchedulePresenceDialog::Remote() const {
  return services_.remoteSettings ? services_.remoteSettings() : nullptr;
}

// The one source of the current time for this dialog, so a clock given in the services moves the
// month, the form's defaults and the validation together.
wxDateTime SchedulePresenceDialog::Now() const { return services_.now ? services_.now() : wxDateTime::Now(); }

ptime SchedulePresenceDialog::NowLocal() const { return ToPtime(Now()); }

bool SchedulePresenceDialog::IsCurrentMonthShown() const {
  const wxDateTime now = Now();
  return now.GetYear() == year_ && now.GetMonth() + 1 == month_;
}

// The owner of the schedule in requests: the contact if there is one, else the account's own user.
// Without a configuration it is "@", with both halves empty.
std::wstring SchedulePresenceDialog::TargetUser() const {
  if (!contact_.address.empty()) return contact_.address;
  const auto remote = Remote();
  if (!remote) return L"@";
  return remote->GetUserId(L"") + L"@" + remote->GetDomain(L"");
}

// ---- Building ----

void SchedulePresenceDialog::BuildListSide(wxBoxSizer* columns) {
  ServerListSide side(this, columns);
  wxPanel* header = side.header;
  wxBoxSizer* row = side.row;
  const wxColour& background = side.background;
  addButton_ = MakeHeaderButton(header, kAddButtonId, L"plus", Tr("Add scheduled event"), background, true);
  row->Add(addButton_, 0, wxALIGN_CENTER_VERTICAL);
  todayButton_ =
      MakeHeaderButton(header, kTodayButtonId, L"today", Tr("Go to today"), background, true);
  row->Add(todayButton_, 0, wxALIGN_CENTER_VERTICAL);
  row->Add(28, 0);
  previousButton_ = MakeHeaderButton(header, kPreviousMonthButtonId, L"arrow_left", Tr("Switch to previous month"),
                                     background);
  // The dialog opens on the current month, before which there is nothing to show; MoveToMonth
  // enables the button for a later one.
  previousButton_->Disable();
  row->Add(previousButton_, 0, wxALIGN_CENTER_VERTICAL);
  row->Add(6, 0);
  monthTitle_ = new wxStaticText(header, wxID_ANY, GetMonthTitle(), wxDefaultPosition, wxDefaultSize,
                                 wxALIGN_CENTRE_HORIZONTAL | wxST_NO_AUTORESIZE, "staticText");
  wxFont font = monthTitle_->GetFont();
  // Whole-number arithmetic: 10 points become 12, 9 become 10.
  font.SetPointSize(font.GetPointSize() * 12 / 10);
  monthTitle_->SetFont(font);
  row->Add(monthTitle_, 1, wxALIGN_CENTER_VERTICAL);
  nextButton_ = MakeHeaderButton(header, kNextMonthButtonId, L"arrow_right", Tr("Switch to next month"), background);
  row->Add(nextButton_, 0, wxALIGN_CENTER_VERTICAL);
  row->Add(28, 0);
  row->Add(new wxStaticBitmap(header, wxID_ANY, ControlLook().GetBitmap(L"empty-32x32.png"), wxDefaultPosition,
                              wxDefaultSize, 0, "staticBitmap"),
           0, wxALIGN_CENTER_VERTICAL);
  deleteButton_ = MakeHeaderButton(header, kDeleteButtonId, L"delete_event", Tr("Remove scheduled event"), background);
  // Stays off until SelectItem has a row to remove and the user may edit.
  deleteButton_->Disable();
  row->Add(deleteButton_, 0, wxALIGN_CENTER_VERTICAL);
  side.EndHeader();

  panels_ = std::make_unique<ServerListPanels>(side.panel, side.sizer, Tr("Nothing scheduled for this month."),
                                               L"ic_calendar_big.png");
  list_ = new SchedulePresenceListWindow(this, panels_->listPanel);
  panels_->listPanel->GetSizer()->Add(list_, 1, wxEXPAND);
}

// Seven toggles in the order Monday to Sunday. That order is fixed by the index arithmetic in
// GetWeekdayMask and FillForm, so a week starting on another day would need changes there as well.
wxPanel* SchedulePresenceDialog::BuildWeekdayButtons(wxWindow* parent) {
  auto* panel = new wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL, "panel");
  auto* row = new wxBoxSizer(wxHORIZONTAL);
  // Wide enough for GTK's button padding around two letters.
  // Where a language writes two weekdays alike, the short form tells them
  // apart no better than the one letter.
  const auto caption = [](const char* key, const char* shortForm) -> wxString {
    const std::wstring translated = Tr(key);
    // A text that comes back equal to its key gives way to the one-letter form: "Tu" is then shown
    // as "T". A real translation is shown as it is.
    return translated == std::wstring(key, key + std::char_traits<char>::length(key)) ? wxString(shortForm)
                                                                                       : wxString(translated);
  };
  const wxString captions[7] = {Tr("M"), caption("Tu", "T"), Tr("W"), caption("Th", "T"), Tr("F"),
                                caption("Sa", "S"), caption("Su", "S")};
  for (int i = 0; i < 7; ++i) {
    weekdays_[i] = new wxToggleButton(panel, kMondayButtonId + i, captions[i], wxDefaultPosition, wxSize(40, -1), 0,
                                      wxDefaultValidator, "check");
    // The toggles do not go through OnChoice, so they refresh Save on their own.
    weekdays_[i]->Bind(wxEVT_TOGGLEBUTTON, [this](wxCommandEvent&) { UpdateSaveButton(); });
    // One or two letters on the button: a screen reader hears the day.
    static const char* const kDays[7] = {"Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday",
                                         "Sunday"};
    SetAccessibleName(*weekdays_[i], Tr(kDays[i]));
    row->Add(weekdays_[i], 0, wxRIGHT, 2);
  }
  panel->SetSizer(row);
  return panel;
}

// Stacks three panels in one column: the empty hint, the notice and the form. ShowNoSelection,
// ShowCalendarNotice and ShowForm each leave one of them visible. The form's controls are children
// of formPanel_ and so appear and vanish with it.
void SchedulePresenceDialog::BuildDetailsSide(wxBoxSizer* columns) {
  auto* side = new wxBoxSizer(wxVERTICAL);
  noItemPanel_ = MakeNoItemPanel(this);
  side->Add(noItemPanel_, 1, wxEXPAND);

  noticePanel_ = new wxPanel(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL, "panel");
  auto* notice = new wxBoxSizer(wxVERTICAL);
  notice->AddStretchSpacer(1);
  syncedText_ = new wxStaticText(noticePanel_, wxID_ANY, Tr("This item is synced from exchange."), wxDefaultPosition,
                                 wxDefaultSize, wxALIGN_CENTRE, "staticText");
  notice->Add(syncedText_, 0, wxALIGN_CENTER_HORIZONTAL);
  // Shares the notice with the text above; ShowCalendarNotice shows one of the two.
  inactivePanel_ = new wxPanel(noticePanel_, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL, "panel");
  auto* inactive = new wxBoxSizer(wxVERTICAL);
  inactive->Add(new wxStaticText(inactivePanel_, wxID_ANY, Tr("This event is inactive. "), wxDefaultPosition,
                                 wxDefaultSize, wxALIGN_CENTRE, "staticText"),
                0, wxALIGN_CENTER_HORIZONTAL | wxTOP, 40);
  activateButton_ = new wxButton(inactivePanel_, kActivateButtonId, Tr("Activate"), wxDefaultPosition, wxDefaultSize,
                                 0, wxDefaultValidator, "button");
  inactive->Add(activateButton_, 0, wxALIGN_CENTER_HORIZONTAL | wxTOP, 10);
  inactivePanel_->SetSizer(inactive);
  notice->Add(inactivePanel_, 0, wxALIGN_CENTER_HORIZONTAL);
  notice->AddStretchSpacer(1);
  noticePanel_->SetSizer(notice);
  side->Add(noticePanel_, 1, wxEXPAND);

  formPanel_ = new wxPanel(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL, "panel");
  auto* form = new wxBoxSizer(wxVERTICAL);
  // Without a contact the picture and name are not created, so code that sets them checks for
  // null.
  if (contactMode_) {
    auto* head = new wxBoxSizer(wxHORIZONTAL);
    avatar_ = new wxStaticBitmap(formPanel_, wxID_ANY, ControlLook().GetBitmap(L"avatar_user.png"),
                                 wxDefaultPosition, wxSize(kAvatarSize, kAvatarSize), 0, "Avatar");
    head->Add(avatar_, 0, wxALIGN_CENTER_VERTICAL);
    head->Add(20, 0);
    contactName_ = new wxStaticText(formPanel_, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize, 0,
                                    "staticText");
    contactName_->SetFont(contactName_->GetFont().Bold());
    head->Add(contactName_, 0, wxALIGN_CENTER_VERTICAL);
    form->Add(head, 0, wxALL, 10);
  }
  // Three columns: label, field, extra control. A row with nothing in the third gets a spacer, or
  // the next label would slide into it.
  auto* grid = new wxFlexGridSizer(3, 4, 10);
  // Hands the label back because the time zone's and the end's are hidden together with their
  // controls.
  const auto label = [this, grid](const char* text, int flags = wxALIGN_CENTER_VERTICAL) {
    auto* shown = new wxStaticText(formPanel_, wxID_ANY, Tr(text), wxDefaultPosition, wxDefaultSize, 0, "staticText");
    grid->Add(shown, 0, flags);
    return shown;
  };
  const int right = wxALIGN_RIGHT | wxALIGN_CENTER_VERTICAL;
  label("Name", right);
  nameField_ = new wxTextCtrl(formPanel_, kNameFieldId, wxEmptyString, wxDefaultPosition, wxSize(200, -1), 0,
                              wxDefaultValidator, "text");
  nameField_->SetMaxLength(200);
  grid->Add(nameField_, 0, wxEXPAND);
  grid->AddSpacer(0);

  const auto remote = Remote();
  label("Activity", right);
  activityChoice_ = new wxChoice(formPanel_, kActivityChoiceId, wxDefaultPosition, wxSize(200, -1));
  // Must stay at index 0 and without data: ResetForm selects 0, and empty data means the activity
  // is left alone. Without a configuration it is the sole entry.
  activityChoice_->Append(Tr("Don't change"));
  if (remote) {
    for (const auto& activity : remote->GetActivities()) {
      activityChoice_->Append(activity.text, new ChoiceData(activity.id));
    }
  }
  WidenChoiceToItsEntries(*activityChoice_);
  grid->Add(activityChoice_, 0);
  grid->AddSpacer(0);
  label("Role", right);
  roleChoice_ = new wxChoice(formPanel_, kRoleChoiceId, wxDefaultPosition, wxSize(200, -1));
  roleChoice_->Append(Tr("Don't change"));
  if (remote) {
    for (const auto& role : remote->GetRoles()) roleChoice_->Append(role.text, new ChoiceData(role.id));
  }
  WidenChoiceToItsEntries(*roleChoice_);
  grid->Add(roleChoice_, 0);
  grid->AddSpacer(0);

  label("Note");
  noteChoice_ = new wxChoice(formPanel_, kNoteChoiceId);
  noteChoice_->Append(Tr("Don't change"));
  noteChoice_->Append(Tr("Set note"), new ChoiceData(kSetNote));
  WidenChoiceToItsEntries(*noteChoice_);
  grid->Add(noteChoice_, 0);
  grid->AddSpacer(0);
  // The second spacer fills the label column of the next row, which puts the note's text under its
  // choice.
  grid->AddSpacer(0);
  noteField_ = new wxTextCtrl(formPanel_, kNoteFieldId, wxEmptyString, wxDefaultPosition, wxSize(200, -1));
  noteField_->SetMaxLength(250);
  grid->Add(noteField_, 0, wxEXPAND);
  grid->AddSpacer(0);

  const wxDateTime now = Now();
  label("From");
  fromDate_ = MakeDatePicker(formPanel_, kFromDateId, now);
  grid->Add(fromDate_, 0);
  fromTime_ = new wxTimePickerCtrlEx(formPanel_, kFromTimeId, wxTimePickerCtrlEx::FormatTime(now));
  grid->Add(fromTime_, 0);
  label("To");
  toDate_ = MakeDatePicker(formPanel_, kToDateId, now);
  grid->Add(toDate_, 0);
  toTime_ = new wxTimePickerCtrlEx(formPanel_, kToTimeId, wxTimePickerCtrlEx::FormatTime(now + wxTimeSpan::Hour()));
  grid->Add(toTime_, 0);

  timeZoneLabel_ = label("Timezone");
  timeZoneChoice_ = new wxChoice(formPanel_, kTimeZoneChoiceId, wxDefaultPosition, wxSize(200, -1), 0, nullptr, 0,
                                 wxDefaultValidator, "choice");
  grid->Add(timeZoneChoice_, 0);
  grid->AddSpacer(0);

  label("Repeat");
  repeatChoice_ = new wxChoice(formPanel_, kRepeatChoiceId);
  // FillForm selects these by position, 0 to 4, while BuildPresence and ReadForm go by their data;
  // a new entry in between has to be followed in FillForm.
  repeatChoice_->Append(Tr("Never"));
  repeatChoice_->Append(Tr("Every day"), new ChoiceData(L"daily"));
  repeatChoice_->Append(Tr("Per week"), new ChoiceData(L"weekly"));
  repeatChoice_->Append(Tr("Every month"), new ChoiceData(L"monthly"));
  repeatChoice_->Append(Tr("Every year"), new ChoiceData(L"yearly"));
  WidenChoiceToItsEntries(*repeatChoice_);
  grid->Add(repeatChoice_, 0);
  weekdayPanel_ = BuildWeekdayButtons(formPanel_);
  grid->Add(weekdayPanel_, 0, wxALIGN_RIGHT);

  endLabel_ = label("End");
  endChoice_ = new wxChoice(formPanel_, kEndChoiceId);
  // Carries data, unlike "Never" above, but the code looks just for "ondate". FillForm counts on
  // index 0 for never and 1 for a date.
  endChoice_->Append(Tr("Never"), new ChoiceData(L"never"));
  endChoice_->Append(Tr("On date"), new ChoiceData(L"ondate"));
  WidenChoiceToItsEntries(*endChoice_);
  grid->Add(endChoice_, 0);
  endDate_ = MakeDatePicker(formPanel_, kEndDateId, now);
  // No end before today can be picked; ResetForm keeps to the same limit when it sets the date.
  endDate_->SetRange(now, wxInvalidDateTime);
  grid->Add(endDate_, 0);

  // A screen reader hears each field by the label beside it (the toolkit
  // names a choice by the entry it shows: three said "Don't change").
  const std::pair<wxWindow*, const char*> named[] = {
      {nameField_, "Name"},          {activityChoice_, "Activity"}, {roleChoice_, "Role"},
      {noteChoice_, "Note"},         {noteField_, "Note text"},     {fromDate_, "From date"},
      {fromTime_->GetTextCtrl(), "From time"}, {fromTime_->GetSpinButton(), "From time"},
      {toDate_, "To date"},          {toTime_->GetTextCtrl(), "To time"}, {toTime_->GetSpinButton(), "To time"},
      {timeZoneChoice_, "Timezone"}, {repeatChoice_, "Repeat"},     {endChoice_, "End"},
      {endDate_, "End date"}};
  for (const auto& [window, name] : named) SetAccessibleNameWithParts(*window, Tr(name));
  form->Add(grid, 0, contactMode_ ? (wxLEFT | wxRIGHT | wxBOTTOM) : (wxALL | wxALIGN_CENTER_HORIZONTAL),
            contactMode_ ? 10 : 4);
  auto* buttons = new wxBoxSizer(wxHORIZONTAL);
  buttons->Add(new wxButton(formPanel_, kCancelButtonId, Tr("&Cancel"), wxDefaultPosition, wxDefaultSize, 0,
                            wxDefaultValidator, "button"),
               0, wxALL, 5);
  saveButton_ = new wxButton(formPanel_, kSaveButtonId, Tr("&Save"), wxDefaultPosition, wxDefaultSize, 0,
                             wxDefaultValidator, "button");
  buttons->Add(saveButton_, 0, wxALL, 5);
  form->Add(buttons, 0, wxALIGN_CENTER_HORIZONTAL);
  formPanel_->SetSizer(form);
  side->Add(formPanel_, 1, wxEXPAND);
  columns->Add(side, 1, wxEXPAND);
  // The zones may have been loaded before the dialog opened, when no update would follow, so the
  // choice is filled here too.
  FillTimeZoneChoice();
}

// Rebuilds the zones and selects the user's own. The label and choice stay hidden until zones are
// loaded; BuildPresence then leaves the zone out.
void SchedulePresenceDialog::FillTimeZoneChoice() {
  timeZoneChoice_->Clear();
  // The old index means nothing once the list is cleared; -1 says there is no own entry to select.
  ownZoneEntry_ = -1;
  const bool loaded = services_.timeZones && services_.timeZones->IsTimeZonesLoaded();
  if (loaded) {
    const std::wstring mine = GetCurrentTimeZoneId();
    const auto zones = services_.timeZones->GetTimeZones();
    const bool offered =
        std::any_of(zones.begin(), zones.end(), [&mine](const auto& zone) { return zone->GetTzId() == mine; });
    if (!offered) {
      // The computer's own zone, which the server does not offer, is still
      // the user's: an entry without a zone, whose times are the computer's.
      ownZoneEntry_ = timeZoneChoice_->Append(mine.empty() ? Tr("Local time") : wxString(mine));
    }
    for (const auto& zone : zones) {
      // Shown as "country, city" if both are known, else as "region, city", for instance "Europe,
      // Berlin", else by the id.
      std::wstring text = zone->GetTzId();
      if (!zone->GetCity().empty() && !zone->GetCountry().empty()) {
        text = zone->GetCountry() + L", " + zone->GetCity();
      } else if (!zone->GetCity().empty() && !zone->GetRegion().empty()) {
        text = zone->GetRegion() + L", " + zone->GetCity();
      }
      // The data keeps the id, which is what gets saved and compared; the visible text is for
      // reading.
      const int at = timeZoneChoice_->Append(text, new ChoiceData(zone->GetTzId()));
      if (zone->GetTzId() == mine) ownZoneEntry_ = at;
    }
    if (ownZoneEntry_ >= 0) timeZoneChoice_->SetSelection(ownZoneEntry_);
  }
  timeZoneLabel_->Show(loaded);
  timeZoneChoice_->Show(loaded);
  Relayout();
}

// ---- Rights, visibility, messages ----

void SchedulePresenceDialog::ApplyRights() {
  const auto disable = [](std::initializer_list<wxWindow*> windows) {
    for (wxWindow* window : windows) window->Disable();
  };
  // These depend on the right to edit alone; the name is not tied to the activity, role or note.
  if (!rights_.mayEdit) disable({nameField_, todayButton_, deleteButton_, saveButton_, addButton_});
  // Times, zone and repetition go with the activity: a user who may change just the role or the
  // note cannot move the event.
  if (!rights_.mayEdit || !rights_.mayChangeActivity) {
    disable({activityChoice_, fromDate_, toDate_, endDate_, fromTime_, toTime_, timeZoneChoice_, repeatChoice_,
             endChoice_});
    for (wxToggleButton* day : weekdays_) day->Disable();
  }
  if (!rights_.mayEdit || !rights_.mayChangeRole) roleChoice_->Disable();
  if (!rights_.mayEdit || !rights_.mayChangeNote) disable({noteChoice_, noteField_});
}

void SchedulePresenceDialog::UpdateSaveButton() {
  // At least one of the three must be set, since a name and times alone would schedule nothing.
  const bool chosen = !ChosenData(activityChoice_).empty() || !ChosenData(roleChoice_).empty() ||
                      !ChosenData(noteChoice_).empty();
  // A set saveConnection_ means a save is still running. A handler of its answer therefore has to
  // reset it before calling this, or Save stays off.
  saveButton_->Enable(rights_.mayEdit && chosen && !saveConnection_);
  if (!rights_.mayEdit) addButton_->Disable();
}

// Shows the controls that depend on other choices. Setting a selection from code sends no event,
// so ResetForm and FillForm call this themselves when they are done.
void SchedulePresenceDialog::UpdateRecurrenceControls() {
  noteField_->Show(noteChoice_->GetSelection() > 0);
  const std::wstring repeat = ChosenData(repeatChoice_);
  const bool repeats = !repeat.empty();
  weekdayPanel_->Show(repeat == L"weekly");
  endLabel_->Show(repeats);
  endChoice_->Show(repeats);
  // Needs both: an end left on "On date" does not keep the picker visible once Repeat is back to
  // "Never".
  endDate_->Show(repeats && ChosenData(endChoice_) == L"ondate");
  UpdateSaveButton();
  Relayout();
}

void SchedulePresenceDialog::ShowMessage(int code) {
  // The index is the message code. Validate passes the numeric value of schedule::Refusal, and the
  // server's outcomes use 5, 9, 10 and 11, so entries must not be moved. Code 0 hides the bar, and
  // a code outside the table leaves it as it is.
  static const char* const kTexts[] = {nullptr,
                                       "Please select 'Activity', 'Role', or 'Note'.",
                                       "Event ends in the past.",
                                       "'To' date must be later than 'From' date.",
                                       "'End' date must be later than 'To' date.",
                                       "Failed to set future presence event.",
                                       "Duration can not span days.",
                                       "Duration can not span weeks.",
                                       "Duration and recurrence must not overlap",
                                       "Failed to fetch future presence list.",
                                       "Failed to delete future presence event.",
                                       "External events unavailable."};
  if (code == 0) {
    info_->Hide();
  } else if (code > 0 && code <= 11) {
    info_->Show(Tr(kTexts[code]));
  }
  Relayout();
}

void SchedulePresenceDialog::ShowMessageWithDate(int code, const ptime& local) {
  // Code 12 is the one text with a date in it. The time is expected in the computer's zone
  // already.
  if (code != 12) {
    ShowMessage(code);
    return;
  }
  const std::wstring when = schedule::DateText(local) + L" " +
                            (boost::wformat(L"%02d:%02d:%02d") % local.time_of_day().hours() %
                             local.time_of_day().minutes() % local.time_of_day().seconds())
                                .str();
  info_->Show((boost::wformat(Tr("External events unavailable after %1%")) % when).str());
  Relayout();
}

void SchedulePresenceDialog::ShowNoSelection() {
  noItemPanel_->Show();
  noticePanel_->Hide();
  formPanel_->Hide();
  Relayout();
  KeepTheKeyboard();
}

void SchedulePresenceDialog::ShowForm() {
  noItemPanel_->Hide();
  noticePanel_->Hide();
  formPanel_->Show();
  Relayout();
}

void SchedulePresenceDialog::ShowCalendarNotice(bool inactive) {
  noItemPanel_->Hide();
  syncedText_->Show(!inactive);
  // The text and the inactive part exclude each other, so the notice shows one reason at a time.
  inactivePanel_->Show(inactive);
  // Set on each showing, since OnActivateButton switches the button off while its request runs.
  activateButton_->Enable(inactive && rights_.mayEdit);
  // One of the two parts has just been hidden or shown, so the panel is arranged itself before the
  // dialog is.
  noticePanel_->GetSizer()->Layout();
  noticePanel_->Show();
  formPanel_->Hide();
  Relayout();
  KeepTheKeyboard();
}

void SchedulePresenceDialog::Relayout() {
  Layout();
  Refresh();
  // Once the window system has placed what the layout moved.
  CallAfter([this] { LogSpots(); });
}

namespace {

void LogSpot(const wxWindow& window, const wxString& what) {
  const wxRect area = window.GetScreenRect();
  // The middle of the window in screen coordinates: 100 wide at x 300 gives 350.
  BLOG_DEBUG(brisol::log_channel::gui) << L"Future presences " << what.ToStdWstring() << L" at "
                                       << area.x + area.width / 2 << L"," << area.y + area.height / 2;
}

}  // namespace

// Where the header's buttons, the rows and the form's fields are on the
// screen, in the log kept for diagnostics: what drives the program from
// outside (its end-to-end tests) clicks them there.
void SchedulePresenceDialog::LogSpots() const {
  // Relayout also runs before the dialog is on the screen, when positions would say nothing.
  if (!IsShownOnScreen()) return;
  LogSpot(*addButton_, L"button \"Add\"");
  LogSpot(*deleteButton_, L"button \"Delete\"");
  for (auto* item : list_->GetItems()) {
    // The list also holds the days' headings; the cast leaves them out.
    auto* row = dynamic_cast<SchedulePresenceListItem*>(item);
    if (row && row->IsShownOnScreen()) {
      LogSpot(*row->GetTitleText(), L"row \"" + row->GetTitleText()->GetLabel() + L"\"");
    }
  }
  if (inactivePanel_->IsShownOnScreen()) LogSpot(*activateButton_, L"button \"Activate\"");
  if (formPanel_->IsShownOnScreen()) {
    LogSpot(*nameField_, L"field \"Name\"");
    LogSpot(*activityChoice_, L"choice \"Activity\"");
    LogSpot(*fromTime_->GetTextCtrl(), L"field \"From\"");
    LogSpot(*toTime_->GetTextCtrl(), L"field \"To\"");
    if (timeZoneChoice_->IsShown()) LogSpot(*timeZoneChoice_, L"choice \"Timezone\"");
    LogSpot(*saveButton_, L"button \"Save\"");
  }
}

// ---- The form ----

std::wstring SchedulePresenceDialog::ChosenData(const wxChoice* choice) const {
  if (!choice) return std::wstring();
  // No selection and an entry without data both give an empty string, so callers have one test for
  // "nothing chosen".
  const int selection = choice->GetSelection();
  if (selection == wxNOT_FOUND) return std::wstring();
  return ValueAt(choice, static_cast<unsigned>(selection));
}

// Puts the controls at the defaults for a new event. edited_ is left alone: callers clear it or
// set it to the event they are about to load.
void SchedulePresenceDialog::ResetForm() {
  existing_ = false;
  // ChangeValue sends no text event, which SetValue would.
  nameField_->ChangeValue(wxEmptyString);
  noteField_->ChangeValue(wxEmptyString);
  const wxDateTime now = Now();
  wxDateTime day = now;
  // With another month shown, a new event starts on its first day, so that it lands in the month
  // the user is looking at.
  if (!IsCurrentMonthShown()) day = wxDateTime(1, static_cast<wxDateTime::Month>(month_ - 1), year_);
  fromDate_->SetValue(day);
  toDate_->SetValue(day);
  fromTime_->SetTime(now);
  toTime_->SetTime(now);
  activityChoice_->SetSelection(0);
  roleChoice_->SetSelection(0);
  noteChoice_->SetSelection(0);
  endChoice_->SetSelection(0);
  // Takes the later of the two, as the picker accepts nothing before today.
  endDate_->SetValue(day.IsLaterThan(now) ? day : now);
  if (ownZoneEntry_ >= 0) timeZoneChoice_->SetSelection(ownZoneEntry_);
  repeatChoice_->SetSelection(0);
  for (wxToggleButton* button : weekdays_) button->SetValue(false);
  // Last, because what it shows depends on the selections made above.
  UpdateRecurrenceControls();
}

// Shows the name at once. An event with a zone gets the rest when the zone's offset has arrived,
// since its times cannot be shown before; one without a zone is filled in directly.
void SchedulePresenceDialog::LoadEvent(const boost::shared_ptr<Presence>& event) {
  wxWindowUpdateLocker freeze(this);
  ResetForm();
  existing_ = true;
  edited_ = event;
  // An offset left from the event shown before would shift this one's times.
  editedOffsetMs_.reset();
  nameField_->ChangeValue(event->name);
  if (event->tzid && services_.timeZones) {
    // Asked for the event's own start, because a zone's offset differs between summer and winter.
    offsetConnection_ = services_.timeZones->GetOffsetWhen(event->start, *event->tzid, [this](long status, long offset) {
      // The form may have been closed or saved while the offset was on its way.
      if (status != 200 || !edited_) return;
      editedOffsetMs_ = offset;
      FillForm();
    });
    return;
  }
  FillForm();
}

// Copies edited_ into the controls, and may do so again for the same event when the zones are
// updated. It sets what the event has and relies on ResetForm for the rest.
void SchedulePresenceDialog::FillForm() {
  if (!edited_) return;
  const Presence& event = *edited_;
  // An activity that the configuration does not list leaves the choice at "Don't change".
  if (!event.activity.empty()) SelectValue(activityChoice_, event.activity);
  if (!event.role.empty()) SelectValue(roleChoice_, event.role);
  if (event.note) {
    noteChoice_->SetSelection(1);
    noteField_->ChangeValue(*event.note);
  }
  const bool repeats = event.recurrence && event.recurrence->frequency != Recurrence::None;
  const ptime start = UtcToShown(event.start, editedOffsetMs_);
  const ptime end = UtcToShown(event.end, editedOffsetMs_);
  // For a series the dates are those of the whole series while the times are those of the event
  // itself. IsUnchanged repeats this pairing and must be kept in step.
  const ptime firstDay =
      repeats && !event.seriesStart.is_special() ? UtcToShown(event.seriesStart, editedOffsetMs_) : start;
  const ptime lastDay = repeats && !event.seriesEnd.is_special() ? UtcToShown(event.seriesEnd, editedOffsetMs_) : end;
  if (!firstDay.is_special()) fromDate_->SetValue(ToWx(firstDay));
  if (!lastDay.is_special()) toDate_->SetValue(ToWx(lastDay));
  if (!start.is_special()) fromTime_->SetTime(ToWx(start));
  if (!end.is_special()) toTime_->SetTime(ToWx(end));
  if (services_.timeZones && services_.timeZones->IsTimeZonesLoaded()) {
    if (!event.tzid) {
      // Its times are the computer's: so is the zone it is shown in.
      if (ownZoneEntry_ >= 0) timeZoneChoice_->SetSelection(ownZoneEntry_);
    } else if (!SelectValue(timeZoneChoice_, *event.tzid)) {
      // A zone the server no longer lists stays the event's.
      timeZoneChoice_->SetSelection(timeZoneChoice_->Append(*event.tzid, new ChoiceData(*event.tzid)));
    }
  }
  if (event.recurrence) {
    // The numbers are the positions of the entries appended in BuildDetailsSide.
    switch (event.recurrence->frequency) {
      case Recurrence::None: repeatChoice_->SetSelection(0); break;
      case Recurrence::Daily: repeatChoice_->SetSelection(1); break;
      case Recurrence::Weekly: repeatChoice_->SetSelection(2); break;
      case Recurrence::Monthly: repeatChoice_->SetSelection(3); break;
      case Recurrence::Yearly: repeatChoice_->SetSelection(4); break;
      default: break;
    }
    if (event.recurrence->frequency == Recurrence::Weekly && event.recurrence->byDay) {
      // The buttons run Monday to Sunday; the set's bit 0 is Sunday.
      for (int i = 0; i < 7; ++i) weekdays_[i]->SetValue(((*event.recurrence->byDay >> ((i + 1) % 7)) & 1u) != 0);
    }
    if (event.recurrence->until.is_special()) {
      endChoice_->SetSelection(0);
    } else {
      // Converted with the same offset as the times, so that the end falls on the day the zone's
      // calendar has.
      endDate_->SetValue(ToWx(UtcToShown(event.recurrence->until, editedOffsetMs_)));
      endChoice_->SetSelection(1);
    }
  }
  // After the values, so that the contact's rights have the last word on what can be changed.
  if (contactMode_) ApplyRights();
  Layout();
  UpdateRecurrenceControls();
  BLOG_DEBUG(brisol::log_channel::userinteraction)
      << L"Future presence shown: " << event.name << L", " << fromTime_->GetTimeString().ToStdWstring() << L" to "
      << toTime_->GetTimeString().ToStdWstring() << L", " << timeZoneChoice_->GetStringSelection().ToStdWstring();
}

namespace {

// A picker's date with the hour and minute of a time picker's text.
ptime Combine(const wxDatePickerCtrl* date, const wxTimePickerCtrlEx* time) {
  // Invalid dates give not_a_date_time. A time that cannot be read counts as 00:00, and seconds
  // are not taken over: 2 May with "14:30" is 2 May 14:30:00.
  const wxDateTime day = date->GetValue();
  wxDateTime clock;
  const wxString text = time->GetTimeString();
  wxString::const_iterator end;
  int hour = 0, minute = 0;
  if (clock.ParseTime(text, &end)) {
    hour = clock.GetHour();
    minute = clock.GetMinute();
  }
  if (!day.IsValid()) return ptime();
  return ptime(boost::gregorian::date(day.GetYear(), static_cast<unsigned short>(day.GetMonth() + 1), day.GetDay()),
               hours(hour) + minutes(minute));
}

}  // namespace

ptime SchedulePresenceDialog::FormFrom() const { return Combine(fromDate_, fromTime_); }

ptime SchedulePresenceDialog::FormTo() const { return Combine(toDate_, toTime_); }

// The last millisecond of the chosen day, so a recurrence on that day still lies before the end.
ptime SchedulePresenceDialog::FormEndDate() const {
  const wxDateTime day = endDate_->GetValue();
  if (!day.IsValid()) return ptime();
  return ptime(boost::gregorian::date(day.GetYear(), static_cast<unsigned short>(day.GetMonth() + 1), day.GetDay()),
               hours(23) + minutes(59) + seconds(59) + boost::posix_time::milliseconds(999));
}

// Bit 0 is Sunday, but the first button is Monday: Monday (i = 0) sets bit 1 and Sunday (i = 6)
// wraps to bit 0. Monday and Friday together give 2 + 32 = 34.
unsigned SchedulePresenceDialog::GetWeekdayMask() const {
  unsigned mask = 0;
  for (int i = 0; i < 7; ++i) {
    if (weekdays_[i]->GetValue()) mask |= 1u << ((i + 1) % 7);
  }
  return mask;
}

// Makes a new event from the controls and leaves edited_ untouched. It has no id yet; ApplyChanges
// adds one when an existing event is saved, and IsUnchanged uses the result just for comparing.
boost::shared_ptr<Presence> SchedulePresenceDialog::BuildPresence() const {
  auto presence = boost::make_shared<Presence>();
  presence->start = LocalToUtc(FormFrom());
  presence->end = LocalToUtc(FormTo());
  presence->source = Presence::Internal;
  presence->name = nameField_->GetValue().ToStdWstring();
  presence->activity = ChosenData(activityChoice_);
  presence->role = ChosenData(roleChoice_);
  // "Don't change" leaves the note unset, whereas "Set note" with an empty field gives a note that
  // is empty. The two are different to IsUnchanged as well.
  if (!ChosenData(noteChoice_).empty()) presence->note = noteField_->GetValue().ToStdWstring();
  if (services_.timeZones && services_.timeZones->IsTimeZonesLoaded()) {
    const std::wstring zone = ChosenData(timeZoneChoice_);
    // The entry for the computer's own zone may have no data; the event then goes without a zone.
    if (!zone.empty()) presence->tzid = zone;
  }
  const std::wstring repeat = ChosenData(repeatChoice_);
  // Relies on a new Presence already holding a recurrence. "Never" matches none of these and
  // leaves it as it was made.
  if (repeat == L"daily") presence->recurrence->frequency = Recurrence::Daily;
  if (repeat == L"weekly") {
    presence->recurrence->frequency = Recurrence::Weekly;
    // With no day pressed the set stays unset and is not written as 0, so it still equals an event
    // that has none.
    if (const unsigned mask = GetWeekdayMask()) presence->recurrence->byDay = mask;
  }
  if (repeat == L"monthly") presence->recurrence->frequency = Recurrence::Monthly;
  if (repeat == L"yearly") presence->recurrence->frequency = Recurrence::Yearly;
  if (!repeat.empty() && ChosenData(endChoice_) == L"ondate") presence->recurrence->until = LocalToUtc(FormEndDate());
  return presence;
}

bool SchedulePresenceDialog::IsUnchanged() const {
  // Without a loaded event there is nothing to compare with, so a new one counts as unchanged.
  if (!existing_ || !edited_) return true;
  const boost::shared_ptr<Presence> form = BuildPresence();
  const Presence& shown = *edited_;
  if (form->name != shown.name || form->activity != shown.activity || form->role != shown.role) return false;
  if (form->note != shown.note) return false;
  if (services_.timeZones && services_.timeZones->IsTimeZonesLoaded()) {
    // An event without a zone is shown in the user's own, which may be one
    // the server offers.
    const bool sameZone =
        shown.tzid ? form->tzid == shown.tzid : timeZoneChoice_->GetSelection() == ownZoneEntry_;
    if (!sameZone) return false;
  }
  const Recurrence& a = *form->recurrence;
  // An event without a recurrence is compared as one with the default values.
  const Recurrence b = shown.recurrence ? *shown.recurrence : Recurrence();
  if (a.frequency != b.frequency || a.count != b.count || a.byDay != b.byDay) return false;
  const std::wstring end = ChosenData(endChoice_);
  if (end == L"ondate") {
    if (b.until.is_special()) return false;
    const ptime until = UtcToShown(b.until, editedOffsetMs_);
    // Days are compared and not moments: the form's end is always 23:59:59.999, which the stored
    // one need not be.
    if (ptime(until.date()) != ptime(FormEndDate().date())) return false;
  } else if (!b.until.is_special()) {
    return false;
  }
  // The form's times against the event's, as the form shows them: the day of
  // the series (or the event) with the time of the event, to the minute.
  const bool repeats = b.frequency != Recurrence::None;
  // Mirrors FillForm and Combine. For a series starting on 1 March whose event is on 8 March at
  // 10:30:20 it gives 1 March 10:30, as the pickers do; with the seconds kept, an untouched form
  // would look changed.
  const auto shownAt = [&](const ptime& day, const ptime& time) {
    const ptime d = UtcToShown(repeats && !day.is_special() ? day : time, editedOffsetMs_);
    const ptime t = UtcToShown(time, editedOffsetMs_);
    if (d.is_special() || t.is_special()) return ptime();
    return ptime(d.date(), hours(t.time_of_day().hours()) + minutes(t.time_of_day().minutes()));
  };
  return FormFrom() == shownAt(shown.seriesStart, shown.start) && FormTo() == shownAt(shown.seriesEnd, shown.end);
}

wxString SchedulePresenceDialog::SaveChangesQuestion() const {
  return (boost::wformat(Tr("You have made changes to \"%1%\". Do you want to save the changes?")) %
          (edited_ ? edited_->name : std::wstring()))
      .str();
}

// Turns the controls into plain values, so the rules in schedule::Validate can work without
// windows.
schedule::Form SchedulePresenceDialog::ReadForm() const {
  schedule::Form form;
  form.activity = !ChosenData(activityChoice_).empty();
  form.role = !ChosenData(roleChoice_).empty();
  form.note = !ChosenData(noteChoice_).empty();
  form.existing = existing_;
  const std::wstring repeat = ChosenData(repeatChoice_);
  form.repeat = repeat == L"daily"     ? schedule::Repeat::Daily
                : repeat == L"weekly"  ? schedule::Repeat::Weekly
                : repeat == L"monthly" ? schedule::Repeat::Monthly
                : repeat == L"yearly"  ? schedule::Repeat::Yearly
                                       : schedule::Repeat::Never;
  form.endsOnDate = ChosenData(endChoice_) == L"ondate";
  form.from = FormFrom();
  form.to = FormTo();
  form.endDate = FormEndDate();
  // Now on the form's own clock: an event opened in its zone shows that
  // zone's wall clock, and "ends in the past" compared it with the
  // computer's, so an event in a zone west of the computer's was refused
  // while it still ran.
  form.now = editedOffsetMs_ ? UtcToShown(LocalToUtc(NowLocal()), editedOffsetMs_) : NowLocal();
  form.weekdays = GetWeekdayMask();
  return form;
}

// The refusal's number is used as the message code, which ties the order of schedule::Refusal to
// the table in ShowMessage.
bool SchedulePresenceDialog::Validate() {
  const schedule::Refusal refusal = schedule::Validate(ReadForm());
  if (refusal == schedule::Refusal::None) return true;
  ShowMessage(static_cast<int>(refusal));
  return false;
}

void SchedulePresenceDialog::OnChoice(wxCommandEvent& event) {
  switch (event.GetId()) {
    case kActivityChoiceId:
    case kRoleChoiceId: UpdateSaveButton(); break;
    case kNoteChoiceId:
      // Before the focus is moved, because this is what makes the note's field visible.
      UpdateRecurrenceControls();
      if (noteChoice_->GetSelection() > 0) noteField_->SetFocus();
      break;
    case kRepeatChoiceId:
    case kEndChoiceId: UpdateRecurrenceControls(); break;
    // The time zone choice ends up here; nothing else in the form depends on it.
    default: event.Skip(); break;
  }
}

void SchedulePresenceDialog::OnFromDateChanged(wxDateEvent&) {
  // Moves the To date along: From on 5 May with To on 3 May sets To to 5 May. The times are not
  // touched, so To can still be the earlier one on that day.
  if (FormTo() < FormFrom()) toDate_->SetValue(fromDate_->GetValue());
  Refresh();
}

// ---- Saving and removing ----

void SchedulePresenceDialog::OnSaveButton(wxCommandEvent&) {
  LogClick(L"Save");
  // Checked before the question, so nobody confirms a change that is then refused.
  if (!Validate()) return;
  ShowMessage(0);
  // Asked just for an event that exists and is to repeat. A new series, or a change to no
  // repetition, is saved directly.
  if (!ChosenData(repeatChoice_).empty() && edited_) {
    auto* question = new MessageDialog(this, Tr("Save"), Tr("All recurrences of this event will be changed. Are you sure?"),
                                       wxYES_NO, wxART_QUESTION);
    // The question is shown without waiting, so the save goes on from its signal and this handler
    // returns at once.
    questionConnection_ = question->okSignal.connect([this] { ApplyChanges(); });
    question->Show();
    return;
  }
  ApplyChanges();
}

void SchedulePresenceDialog::OnApplyChanges() { ApplyChanges(); }

// Sends the form as a document with one event. edited_ decides between the two kinds of saving:
// with it the event keeps its id, without it the event is new.
void SchedulePresenceDialog::ApplyChanges() {
  if (!services_.presences) return;
  auto document = boost::make_shared<PresenceDocument>();
  const boost::shared_ptr<Presence> presence = BuildPresence();
  if (edited_) presence->presenceId = edited_->presenceId;
  document->presences.push_back(presence);
  saveConnection_ = services_.presences->SavePresence(
      TargetUser(), document,
      [this](long status, const boost::shared_ptr<PresenceDocument>& answer) { OnSaveDone(status, answer); });
  // Off until the answer. UpdateSaveButton holds to that while saveConnection_ is set, even if the
  // user changes a choice meanwhile.
  saveButton_->Disable();
}

void SchedulePresenceDialog::OnSaveDone(long status, const boost::shared_ptr<PresenceDocument>& answer) {
  BLOG_DEBUG(brisol::log_channel::userinteraction) << L"Future presence saved: " << status;
  // First of all, as UpdateSaveButton below takes a set connection for a running save.
  saveConnection_.reset();
  // The event is gone on the server. The form is kept as it is, so its content can still be saved
  // as a new event.
  if (status == 404) {
    UpdateSaveButton();
    AskSaveAsNewEvent();
    return;
  }
  if (!IsSuccess(status)) {
    // The form stays open with what was entered, and Save becomes available again for another try.
    ShowMessage(5);
    UpdateRecurrenceControls();
    return;
  }
  // Cleared before the month is fetched, so nothing still counts as being edited.
  edited_.reset();
  existing_ = false;
  // The save was part of closing the dialog, which can go now; there is no point in fetching a
  // month for it.
  if (IsClosing()) {
    Destroy();
    return;
  }
  ShowNoSelection();
  list_->RemoveAllItems();
  FetchMonth();
  (void)answer;
  UpdateSaveButton();
}

void SchedulePresenceDialog::AskSaveAsNewEvent() {
  auto* question = new MessageDialog(
      this, wxEmptyString,
      (boost::wformat(Tr("The event %1% has been removed elsewhere. Do you want to save as a new event?")) %
       (edited_ ? edited_->name : std::wstring()))
          .str(),
      wxYES_NO, wxART_QUESTION);
  questionConnection_ = question->okSignal.connect([this] {
    // Without edited_ ApplyChanges sets no id, and that is what makes this a new event.
    edited_.reset();
    ApplyChanges();
  });
  question->cancelSignal.connect([this] {
    OnApplyChangesCancel();
    // The removed event is still in the list; fetching the month takes it out.
    FetchMonth();
  });
  question->Show();
}

void SchedulePresenceDialog::OnDeleteButton(wxCommandEvent&) {
  LogClick(L"Delete");
  SchedulePresenceListItem* row = list_->GetSelectedRow();
  if (!row) {
    deleteButton_->Disable();
    return;
  }
  // Kept apart from the selection, which may change while the question is open.
  pendingDelete_ = row->GetEvent();
  // Removing goes by the event and not by the day clicked, so a series needs the stronger warning.
  const bool repeats = pendingDelete_->recurrence && pendingDelete_->recurrence->frequency != Recurrence::None;
  const wxString text =
      repeats ? Tr("All recurrences of this event will be permanently deleted and cannot be recovered. Are you sure?")
              : Tr("This event will be permanently deleted and cannot be recovered. Are you sure?");
  auto* question = new MessageDialog(this, Tr("Delete"), text, wxYES_NO, wxART_QUESTION);
  questionConnection_ = question->okSignal.connect([this] { OnDeleteConfirmationYes(); });
  question->Show();
}

void SchedulePresenceDialog::OnDeleteConfirmationYes() {
  if (!pendingDelete_ || !services_.presences) return;
  deleteConnection_ = services_.presences->DeletePresence(
      TargetUser(), pendingDelete_,
      [this](long status, const boost::shared_ptr<PresenceDocument>&) { OnDeleteDone(status); });
  // The rows disappear before the server has answered. OnDeleteDone fetches the month in either
  // case, so after a failure they come back.
  list_->RemoveEventRows(pendingDelete_->presenceId);
}

void SchedulePresenceDialog::OnDeleteDone(long status) {
  deleteConnection_.reset();
  // Removed elsewhere first: gone all the same.
  if (IsSuccess(status) || status == 404) {
    edited_.reset();
    existing_ = false;
    pendingDelete_.reset();
    ShowMessage(0);
    ShowNoSelection();
  } else {
    ShowMessage(10);
    UpdateRecurrenceControls();
  }
  FetchMonth();
}

// ---- The month ----

wxString SchedulePresenceDialog::GetMonthTitle() const {
  static const char* const kMonths[] = {"January", "February", "March",     "April",   "May",      "June",
                                        "July",    "August",   "September", "October", "November", "December"};
  if (month_ < 1 || month_ > 12) return wxEmptyString;
  return (boost::wformat(L"%1% %2%") % Tr(kMonths[month_ - 1]) % year_).str();
}

// Asks for the month in year_ and month_, whose values are read at the time of the call. Each way
// out that made a request, or failed to, ends in OnFetchDone.
void SchedulePresenceDialog::FetchMonth() {
  if (!services_.presences) return;
  if (panels_->GetState() != LIST_STATE_LOADING) panels_->SetState(LIST_STATE_LOADING);
  const auto done = [this](long status, const boost::shared_ptr<PresenceDocument>& document) {
    OnFetchDone(status, document);
  };
  // Thrown errors are treated as a failed fetch, with status 0, so the list does not stay in its
  // loading state.
  try {
    // The month the dialog shows is the computer's: asked for by its bounds
    // in UTC, not by UTC's month of that number.
    const auto [first, last] = LocalMonthInUtc(year_, month_);
    if (IsCurrentMonthShown()) {
      // The current month is asked for from this moment on, which leaves out what is already over;
      // a later month is asked for in full.
      fetchConnection_ = services_.presences->GetPresences(TargetUser(), LocalMomentToUtc(NowLocal()),
                                                           last - microseconds(1), done, 0);
    } else {
      fetchConnection_ = services_.presences->GetPresences(TargetUser(), first, last, done, 0);
    }
  } catch (const std::exception& e) {
    BLOG_ERROR(brisol::log_channel::userinteraction) << L"Future presences not asked for: " << e.what();
    OnFetchDone(0, nullptr);
  }
}

void SchedulePresenceDialog::OnFetchDone(long status, const boost::shared_ptr<PresenceDocument>& document) {
  fetchConnection_.reset();
  // A good status without a document has nothing to show and is handled as a failure.
  if (!IsSuccess(status) || !document) {
    ShowMessage(9);
    // Back to the list with the rows it still has, so the loading state does not stay.
    if (panels_->GetState() != LIST_STATE_LIST) panels_->SetState(LIST_STATE_LIST);
    UpdateRecurrenceControls();
    return;
  }
  fetch_->Succeeded();
  // This is about events from the external calendar. It gives a message, but the events that did
  // arrive are shown all the same.
  if (document->calendarSyncStatus == PresenceDocument::Failed) {
    ShowMessage(11);
  } else if (document->calendarSyncStatus == PresenceDocument::CachedEventsOnly) {
    // The date comes in UTC and is put in the computer's zone, as the message's time is taken as
    // it stands.
    ShowMessageWithDate(12, LocalAdjustor::utc_to_local(document->calendarSyncEndDate));
  } else {
    ShowMessage(0);
  }
  if (!document->presences.empty()) {
    FillList(*document);
  } else {
    list_->RemoveAllItems();
    if (panels_->GetState() != LIST_STATE_EMPTY) panels_->SetState(LIST_STATE_EMPTY);
  }
  Relayout();
}

void SchedulePresenceDialog::FillList(const PresenceDocument& document) {
  {
    // Holds back painting while the rows are replaced; the inner block ends it before the panels
    // switch.
    wxWindowUpdateLocker freeze(this);
    list_->RemoveAllItems();
    for (const auto& event : document.GetAllOccurrences()) {
      // The deleted mark is optional; an event without it counts as present.
      if (event && !(event->deleted && *event->deleted)) AddEventRows(event);
    }
  }
  // Goes by the rows made and not by the document: events that are all deleted or outside the
  // month leave an empty list.
  panels_->SetState(list_->GetItems().empty() ? LIST_STATE_EMPTY : LIST_STATE_LIST);
  Relayout();
}

void SchedulePresenceDialog::AddEventRows(const boost::shared_ptr<Presence>& event) {
  // The list is in the computer's zone for every event, because its days and its month are the
  // computer's. The form may show the same event in the event's own zone.
  const ptime start = UtcToShown(event->start, std::nullopt);
  const ptime end = UtcToShown(event->end, std::nullopt);
  const auto today = NowLocal().date();
  const auto remote = Remote();
  for (const auto& [rowStart, rowEnd] : schedule::SplitIntoDays(start, end)) {
    // An event from 30 April into 2 May, with May shown, keeps the pieces that start in May.
    if (rowStart.date().year() != year_ || rowStart.date().month() != month_) continue;
    // Each row gets the whole event's start and end besides its own piece. The second argument
    // tells whether the row's day is today.
    list_->AddRowWithSeparator(new SchedulePresenceListItem(list_, event, rowStart, rowEnd, start, end, remote),
                               rowStart.date() == today);
  }
}

void SchedulePresenceDialog::MoveToMonth(int year, int month) {
  if (panels_->GetState() != LIST_STATE_LOADING) panels_->SetState(LIST_STATE_LOADING);
  // Set before the fetch is scheduled, since FetchMonth reads them when it is called back.
  year_ = year;
  month_ = month;
  monthTitle_->SetLabel(GetMonthTitle());
  deleteButton_->Disable();
  const wxDateTime now = Now();
  // Months as one running number, so years need no case of their own: December 2029 is 24360 and
  // January 2030 is 24361.
  const bool later = year_ * 12 + month_ > now.GetYear() * 12 + now.GetMonth() + 1;
  previousButton_->Enable(later);
  // On the current month there is nowhere to go back to, so this button and the previous one are
  // off.
  todayButton_->Enable(later && rights_.mayEdit);
  Relayout();
  fetch_->Schedule();
}

void SchedulePresenceDialog::OnPreviousMonthButton(wxCommandEvent&) {
  LogClick(L"Previous month");
  list_->RemoveAllItems();
  // January wraps to December of the year before: 1/2030 gives 12/2029.
  MoveToMonth(month_ == 1 ? year_ - 1 : year_, month_ == 1 ? 12 : month_ - 1);
}

void SchedulePresenceDialog::OnNextMonthButton(wxCommandEvent&) {
  LogClick(L"Next month");
  list_->RemoveAllItems();
  // The other wrap: 12/2029 gives 1/2030.
  MoveToMonth(month_ == 12 ? year_ + 1 : year_, month_ == 12 ? 1 : month_ + 1);
}

void SchedulePresenceDialog::OnTodayButton(wxCommandEvent&) {
  LogClick(L"Today");
  const wxDateTime now = Now();
  MoveToMonth(now.GetYear(), now.GetMonth() + 1);
}

void SchedulePresenceDialog::OnActivate(wxActivateEvent& event) {
  // The window system may activate the dialog while Init is still building it, before fetch_
  // exists.
  if (event.GetActive() && fetch_) {
    const wxDateTime now = Now();
    // Left open into a new month: the past one has nothing left to plan.
    if (now.GetYear() * 12 + now.GetMonth() + 1 > year_ * 12 + month_) {
      deleteButton_->Disable();
      // Moves forward to the present month just when the shown one has passed; a later month the
      // user has turned to is left alone.
      year_ = now.GetYear();
      month_ = now.GetMonth() + 1;
      previousButton_->Disable();
      monthTitle_->SetLabel(GetMonthTitle());
      Relayout();
    }
    // After the month is settled, so that a fetch it brings about asks for the right one.
    fetch_->Activated();
  }
  // Passed on, so the toolkit's own handling of activation still runs.
  event.Skip();
}

// ---- Rows and the form ----

void SchedulePresenceDialog::SelectItem(SchedulePresenceListItem* row) {
  // A form with unsaved changes comes first: while the user is being asked, the new row is not
  // loaded.
  if (AskedToSaveChanges()) return;
  if (!row) {
    deleteButton_->Disable();
    return;
  }
  // An event over several days has a row for each; another row of the same event leaves the form
  // as it is.
  if (edited_ && row->GetEvent() == edited_) return;
  existing_ = true;
  // Stays empty for the notices below, so that an event which is not in the form is not compared
  // or saved as if it were.
  edited_.reset();
  if (rights_.mayEdit) deleteButton_->Enable();
  if (row->GetEvent()->source == Presence::Calendar) {
    ShowCalendarNotice(false);
    return;
  }
  if (schedule::IsInactive(*row->GetEvent())) {
    // Remembered apart from edited_, for the Activate button alone.
    activating_ = row->GetEvent();
    ShowCalendarNotice(true);
    return;
  }
  LoadEvent(row->GetEvent());
  ShowForm();
}

void SchedulePresenceDialog::OnActivateButton(wxCommandEvent&) {
  LogClick(L"Activate");
  // The button is off without the right to edit; it is checked here again before anything is sent.
  if (!activating_ || !rights_.mayEdit || !services_.presences) return;
  auto document = boost::make_shared<PresenceDocument>();
  document->presences.push_back(schedule::Activated(*activating_));
  // Off until the answer, so the same event is not activated twice.
  activateButton_->Disable();
  saveConnection_ = services_.presences->SavePresence(
      TargetUser(), document, [this](long status, const boost::shared_ptr<PresenceDocument>&) {
        BLOG_DEBUG(brisol::log_channel::userinteraction) << L"Future presence activated: " << status;
        saveConnection_.reset();
        // Gone elsewhere (404) or refused: the month as the server has it.
        if (IsSuccess(status)) {
          activating_.reset();
          ShowMessage(0);
          ShowNoSelection();
        } else {
          ShowMessage(5);
          // After a 404 there is no event left to activate, so a second try is not offered.
          activateButton_->Enable(status != 404);
        }
        list_->RemoveAllItems();
        FetchMonth();
      });
}

void SchedulePresenceDialog::OnAddButton(wxCommandEvent&) {
  LogClick(L"Add");
  if (AskedToSaveChanges()) return;
  // Cleared so that saving creates an event and does not overwrite the one shown before.
  edited_.reset();
  ResetForm();
  ShowForm();
}

// Leaves the form without saving. The event is dropped first, so no change is seen in it later.
void SchedulePresenceDialog::CloseForm() {
  existing_ = false;
  edited_.reset();
  ShowNoSelection();
  ShowMessage(0);
}

// Also used to turn an open dialog to another contact, so it clears the form, the message and the
// rows of the one before.
void SchedulePresenceDialog::SetContact(const ScheduleContact& contact, const SchedulePresenceRights& rights) {
  contact_ = contact;
  rights_ = rights;
  SetTitle((boost::wformat(Tr("Future presences for %1%")) % contact.displayName).str());
  if (contactName_) contactName_->SetLabel(contact.displayName);
  if (avatar_) {
    const wxImage picture = ImageFromBytes(contact.picture);
    // Missing or unreadable picture bytes lead to the default picture.
    avatarShown_ = picture.IsOk();
    avatar_->SetBitmap(avatarShown_ ? MakeSquareBitmap(picture, kAvatarSize, kAvatarSize)
                                    : ControlLook().GetBitmap(L"avatar_user.png"));
  }
  edited_.reset();
  ResetForm();
  ShowMessage(0);
  ShowNoSelection();
  // After ResetForm, which refreshes the controls and could otherwise undo part of it.
  ApplyRights();
  list_->RemoveAllItems();
  // Asked directly and not through fetch_, since contact_ must already be the new one when the
  // target is named.
  FetchMonth();
}

// ---- For tests ----

int SchedulePresenceDialog::GetListState() const { return panels_->GetState(); }

bool SchedulePresenceDialog::IsInfoBarShown() const { return info_->IsShown(); }

wxString SchedulePresenceDialog::GetInfoText() const { return info_->GetText(); }

bool SchedulePresenceDialog::IsFormShown() const { return formPanel_->IsShown(); }

// The two notices share a panel, and IsShown tells a window's own state without its parents', so
// both have to be asked.
bool SchedulePresenceDialog::IsCalendarNoticeShown() const {
  return noticePanel_->IsShown() && syncedText_->IsShown();
}

bool SchedulePresenceDialog::IsInactiveNoticeShown() const {
  return noticePanel_->IsShown() && inactivePanel_->IsShown();
}

}  // namespace gui
