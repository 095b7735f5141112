#pragma once

#include <memory>
#include <optional>
#include <string>

#include <boost/date_time/posix_time/ptime.hpp>
#include <boost/shared_ptr.hpp>
#include <boost/signals2/connection.hpp>

#include "brisolutils/signal.h"
#include "engine/presence/ipresence_manager.h"
#include "engine/timezone/itime_zone_manager.h"
#include "presence/schedule_dialog/schedule_dialog_services.h"
#include "presence/schedule_dialog/schedule_rules.h"
#include "ui/server_forms/server_form_dialog.h"

class wxBitmapButtonEx;
class wxBoxSizer;
class wxButton;
class wxChoice;
class wxDatePickerCtrl;
class wxDateEvent;
class wxPanel;
class wxStaticBitmap;
class wxStaticText;
class wxTextCtrl;
class wxTimePickerCtrlEx;
class wxToggleButton;

namespace gui {

class FetchSchedule;
class SchedulePresenceListItem;
class SchedulePresenceListWindow;
struct ServerInfoBar;
class ServerListPanels;

// The modeless "Future presences" dialog: one month of the presences the
// server applies on a schedule (own or a contact's) as rows by day on the
// left, a form for one of them on the right, failures in a bar on top. A
// save or a removal goes to the server at once and the month is fetched
// again after it. Closing it destroys it; the destructor raises the closed
// signal. GUI thread.
class SchedulePresenceDialog : public ServerFormDialog {
 public:
  typedef Signal<void(SchedulePresenceDialog*)> ClosedSignal;

  enum : int {
    kActivityChoiceId = 6999,
    kNameFieldId = 7000,
    kRoleChoiceId = 7001,
    kNoteChoiceId = 7002,
    kNoteFieldId = 7003,
    kFromDateId = 7004,
    kFromTimeId = 7005,
    kToDateId = 7006,
    kToTimeId = 7007,
    kTimeZoneChoiceId = 7008,
    kRepeatChoiceId = 7009,
    kMondayButtonId = 7010,  // to 7016, Sunday
    kEndChoiceId = 7017,
    kEndDateId = 7018,
    kCancelButtonId = 7019,
    kSaveButtonId = 7020,
    kActivateButtonId = 7021,
    kAddButtonId = 7099,
    kTodayButtonId = 7100,
    kPreviousMonthButtonId = 7101,
    kNextMonthButtonId = 7102,
    kDeleteButtonId = 7103,
  };
  // The contact's picture in a contact's form.
  static constexpr int kAvatarSize = 50;

  // The user's own schedule.
  SchedulePresenceDialog(wxWindow* parent, const wxString& title, const ScheduleDialogServices& services);
  // A contact's.
  SchedulePresenceDialog(wxWindow* parent, const ScheduleDialogServices& services, const ScheduleContact& contact,
                         const SchedulePresenceRights& rights);
  ~SchedulePresenceDialog() override;

  ClosedSignal::Connection ConnectOnClosed(const ClosedSignal::Slot& slot) { return closed_.Connect(slot); }

  // Binds the dialog to another contact: its title, rights and month anew.
  void SetContact(const ScheduleContact& contact, const SchedulePresenceRights& rights);
  bool IsContactDialog() const { return contactMode_; }
  // The list's click, after it selected the row.
  void SelectItem(SchedulePresenceListItem* row);
  // Asks for the shown month now.
  void FetchMonth();
  wxString GetMonthTitle() const;

  // For tests: what the dialog shows.
  int GetListState() const;
  SchedulePresenceListWindow* GetList() const { return list_; }
  bool IsInfoBarShown() const;
  wxString GetInfoText() const;
  bool IsFormShown() const;
  bool IsCalendarNoticeShown() const;
  // The event the server holds but does not apply, with "Activate".
  bool IsInactiveNoticeShown() const;
  wxButton* GetActivateButton() const { return activateButton_; }
  // Whether the contact's own picture shows in the form's head.
  bool IsContactPictureShown() const { return avatarShown_; }
  int GetShownYear() const { return year_; }
  int GetShownMonth() const { return month_; }
  wxTextCtrl* GetNameField() const { return nameField_; }
  wxChoice* GetActivityChoice() const { return activityChoice_; }
  wxChoice* GetRoleChoice() const { return roleChoice_; }
  wxChoice* GetNoteChoice() const { return noteChoice_; }
  wxTextCtrl* GetNoteField() const { return noteField_; }
  wxChoice* GetRepeatChoice() const { return repeatChoice_; }
  wxChoice* GetEndChoice() const { return endChoice_; }
  wxChoice* GetTimeZoneChoice() const { return timeZoneChoice_; }
  wxToggleButton* GetWeekdayButton(int mondayFirst) const { return weekdays_[mondayFirst]; }
  wxDatePickerCtrl* GetFromDate() const { return fromDate_; }
  wxDatePickerCtrl* GetToDate() const { return toDate_; }
  wxDatePickerCtrl* GetEndDate() const { return endDate_; }
  wxTimePickerCtrlEx* GetFromTime() const { return fromTime_; }
  wxTimePickerCtrlEx* GetToTime() const { return toTime_; }
  wxButton* GetSaveButton() const { return saveButton_; }
  wxBitmapButtonEx* GetAddButton() const { return addButton_; }
  wxBitmapButtonEx* GetDeleteButton() const { return deleteButton_; }
  wxBitmapButtonEx* GetTodayButton() const { return todayButton_; }
  wxBitmapButtonEx* GetPreviousMonthButton() const { return previousButton_; }
  wxBitmapButtonEx* GetNextMonthButton() const { return nextButton_; }
  // The presence the form would save.
  boost::shared_ptr<mdl::presence::Presence> BuildPresence() const;

 protected:
  bool IsUnchanged() const override;
  void OnApplyChanges() override;
  void CloseForm() override;
  wxString SaveChangesQuestion() const override;

 private:
  void Init();
  boost::shared_ptr<mdl::IRemoteSettings> Remote() const;
  wxDateTime Now() const;
  boost::posix_time::ptime NowLocal() const;
  std::wstring TargetUser() const;
  bool IsCurrentMonthShown() const;

  void BuildListSide(wxBoxSizer* columns);
  void BuildDetailsSide(wxBoxSizer* columns);
  wxPanel* BuildWeekdayButtons(wxWindow* parent);
  void LogSpots() const;
  void FillTimeZoneChoice();
  void ApplyRights();
  void UpdateSaveButton();
  void UpdateRecurrenceControls();
  void ShowMessage(int code);
  void ShowMessageWithDate(int code, const boost::posix_time::ptime& local);
  void ShowNoSelection();
  void ShowForm();
  // The synced-from-calendar text, or (inactive) the inactive event's notice.
  void ShowCalendarNotice(bool inactive);
  void Relayout();

  void ResetForm();
  void LoadEvent(const boost::shared_ptr<mdl::presence::Presence>& event);
  void FillForm();
  boost::posix_time::ptime FormFrom() const;
  boost::posix_time::ptime FormTo() const;
  boost::posix_time::ptime FormEndDate() const;
  unsigned GetWeekdayMask() const;
  std::wstring ChosenData(const wxChoice* choice) const;
  // The entry of the user's own zone in the time-zone choice, -1 while no
  // zones are offered.
  int ownZoneEntry_ = -1;
  schedule::Form ReadForm() const;
  bool Validate();
  void ApplyChanges();
  void AskSaveAsNewEvent();

  void OnSaveButton(wxCommandEvent& event);
  void OnAddButton(wxCommandEvent& event);
  void OnDeleteButton(wxCommandEvent& event);
  void OnDeleteConfirmationYes();
  void OnChoice(wxCommandEvent& event);
  void OnFromDateChanged(wxDateEvent& event);
  void OnPreviousMonthButton(wxCommandEvent& event);
  void OnNextMonthButton(wxCommandEvent& event);
  void OnTodayButton(wxCommandEvent& event);
  void OnActivateButton(wxCommandEvent& event);
  void OnActivate(wxActivateEvent& event);
  void MoveToMonth(int year, int month);

  void OnFetchDone(long status, const boost::shared_ptr<mdl::presence::PresenceDocument>& document);
  void OnSaveDone(long status, const boost::shared_ptr<mdl::presence::PresenceDocument>& document);
  void OnDeleteDone(long status);
  void FillList(const mdl::presence::PresenceDocument& document);
  void AddEventRows(const boost::shared_ptr<mdl::presence::Presence>& event);

  ScheduleDialogServices services_;
  bool contactMode_ = false;
  SchedulePresenceRights rights_;
  ScheduleContact contact_;
  int year_ = 0;
  int month_ = 0;

  // The event the form shows, with the offset of its time zone when the
  // server gave one; none for a new event.
  boost::shared_ptr<mdl::presence::Presence> edited_;
  std::optional<long> editedOffsetMs_;
  bool existing_ = false;
  boost::shared_ptr<mdl::presence::Presence> pendingDelete_;

  std::unique_ptr<ServerInfoBar> info_;
  std::unique_ptr<ServerListPanels> panels_;
  std::unique_ptr<FetchSchedule> fetch_;
  SchedulePresenceListWindow* list_ = nullptr;
  wxBitmapButtonEx* addButton_ = nullptr;
  wxBitmapButtonEx* todayButton_ = nullptr;
  wxBitmapButtonEx* previousButton_ = nullptr;
  wxBitmapButtonEx* nextButton_ = nullptr;
  wxBitmapButtonEx* deleteButton_ = nullptr;
  wxStaticText* monthTitle_ = nullptr;
  wxPanel* noItemPanel_ = nullptr;
  wxPanel* noticePanel_ = nullptr;
  wxStaticText* syncedText_ = nullptr;
  wxPanel* inactivePanel_ = nullptr;
  wxButton* activateButton_ = nullptr;
  // The inactive event the notice offers to activate.
  boost::shared_ptr<mdl::presence::Presence> activating_;
  wxPanel* formPanel_ = nullptr;
  wxStaticText* contactName_ = nullptr;
  wxStaticBitmap* avatar_ = nullptr;
  // The contact's own picture shows (else the default one).
  bool avatarShown_ = false;
  wxTextCtrl* nameField_ = nullptr;
  wxChoice* activityChoice_ = nullptr;
  wxChoice* roleChoice_ = nullptr;
  wxChoice* noteChoice_ = nullptr;
  wxTextCtrl* noteField_ = nullptr;
  wxDatePickerCtrl* fromDate_ = nullptr;
  wxTimePickerCtrlEx* fromTime_ = nullptr;
  wxDatePickerCtrl* toDate_ = nullptr;
  wxTimePickerCtrlEx* toTime_ = nullptr;
  wxStaticText* timeZoneLabel_ = nullptr;
  wxChoice* timeZoneChoice_ = nullptr;
  wxChoice* repeatChoice_ = nullptr;
  wxPanel* weekdayPanel_ = nullptr;
  wxToggleButton* weekdays_[7] = {};
  wxStaticText* endLabel_ = nullptr;
  wxChoice* endChoice_ = nullptr;
  wxDatePickerCtrl* endDate_ = nullptr;
  wxButton* saveButton_ = nullptr;

  ClosedSignal closed_;
  mdl::presence::IPresenceManager::ResultSignal::Connection fetchConnection_;
  mdl::presence::IPresenceManager::ResultSignal::Connection saveConnection_;
  mdl::presence::IPresenceManager::ResultSignal::Connection deleteConnection_;
  mdl::timezone::ITimeZoneManager::OffsetSignal::Connection offsetConnection_;
  mdl::timezone::ITimeZoneManager::UpdatedSignal::Connection zonesConnection_;
  boost::signals2::scoped_connection questionConnection_;

  wxDECLARE_EVENT_TABLE();
};

}  // namespace gui
