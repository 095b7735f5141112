#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <string>

#include <boost/date_time/posix_time/ptime.hpp>
#include <boost/shared_ptr.hpp>
#include <boost/signals2/signal.hpp>
#include <wx/datetime.h>
#include <wx/dialog.h>

#include "brisolutils/signal.h"
#include "engine/diversion/idiversion_mapping_manager.h"
#include "ui/base/activity_menu_services.h"

class wxBoxSizer;
class wxChoice;
class wxDatePickerCtrl;
class wxPanel;
class wxStaticText;
class wxTextCtrl;
class wxTimePickerCtrlEx;

namespace mdl {
class IOneShotTimer;
class IRemoteSettings;
class ISettingsManager;
class ITimerSource;
class IUserTicketManager;
}  // namespace mdl

namespace gui {

class ICheckBox;

// What the custom activity dialog reads besides its opener's request.
// Pointers are not owned and outlive the dialog.
struct CustomActivityDialogServices {
  std::function<boost::shared_ptr<mdl::IRemoteSettings>()> remoteSettings;
  // "/server/address" of the mapping request.
  mdl::ISettingsManager* settings = nullptr;
  mdl::IUserTicketManager* tickets = nullptr;
  // The account's, used when the request brings none.
  mdl::diversion::IDiversionMappingManager* accountMappings = nullptr;
  // Null: the program's GLib timers.
  mdl::ITimerSource* timers = nullptr;
  // Local wall-clock time; empty: the system's.
  std::function<boost::posix_time::ptime()> now;
};

// The modeless "Custom activity" dialog: one of the configuration's
// activities, an availability of its own (with "availabilityOverride"), an
// end (a time, the next workday or none) and the diversion that goes with
// it (with "diversion", when the opener offers it). It sets nothing itself:
// OK reports the choice, Cancel and closing report the cancellation, and
// either ends it (it destroys itself). The activity's default diversion
// comes from the mapping manager's table, fetched 250 ms after opening when
// the table is empty. GUI thread.
class CustomActivityDialog : public wxDialog, public ICustomActivityDialog {
 public:
  static constexpr int kActivityChoiceId = 6999;
  static constexpr int kDiversionChoiceId = 7000;
  static constexpr int kNumberFieldId = 7001;
  static constexpr int kSetEndTimeId = 7002;
  static constexpr int kUntilNextWorkdayId = 7003;
  static constexpr unsigned kFetchDelayMs = 250;

  CustomActivityDialog(wxWindow* parent, const wxString& title, const CustomActivityRequest& request,
                       const CustomActivityDialogServices& services);
  ~CustomActivityDialog() override;

  boost::signals2::connection ConnectOnActivitySelected(
      const std::function<void(const CustomActivityAnswer&)>& slot) override {
    return selected_.connect(slot);
  }
  boost::signals2::connection ConnectOnCancelled(const std::function<void()>& slot) override {
    return cancelled_.connect(slot);
  }
  void ShowAndRaise() override {
    Show();
    Raise();
  }

  // Closes it without a report: its opener has gone.
  void Dismiss();

  // For tests: what the dialog shows.
  wxChoice* GetActivityChoice() const { return activityChoice_; }
  wxChoice* GetAvailabilityChoice() const { return availabilityChoice_; }
  wxChoice* GetDiversionChoice() const { return diversionChoice_; }
  wxTextCtrl* GetNumberField() const { return numberField_; }
  ICheckBox* GetSetEndTimeBox() const { return setEndTime_; }
  ICheckBox* GetUntilNextWorkdayBox() const { return untilNextWorkday_; }
  wxTimePickerCtrlEx* GetTimeField() const { return timeField_; }
  wxDatePickerCtrl* GetDateField() const { return dateField_; }
  bool IsInfoBarShown() const;
  wxString GetInfoText() const;

 private:
  void BuildInfoBar(wxBoxSizer* main);
  void FillActivities(const std::wstring& activityId);
  void PreselectAvailability(const std::wstring& activityId, int availability);
  void SelectDiversionMode();
  void UpdateDiversionControls(bool userAction);
  void HideNumberWhenIgnored();
  void FitToContent();
  void FetchMappings();
  void OnQueryDiversionRequestStatusChanged(mdl::diversion::RequestStatus status,
                                            const mdl::diversion::OperationResult& result);
  void ApplyDefaultNumber(const std::wstring& number);
  std::wstring MappedNumber(const std::wstring& activityId) const;
  std::wstring SelectedActivityId() const;
  std::wstring SelectedDiversionMode() const;
  void ShowInfo(const wxString& text);
  void ResetTimeField();
  void Finish(bool withAnswer, const CustomActivityAnswer& answer = {});

  void OnOK(wxCommandEvent& event);
  void OnCancel(wxCommandEvent& event);
  void OnClose(wxCloseEvent& event);
  void OnActivityChoice(wxCommandEvent& event);
  void OnDiversionChoice(wxCommandEvent& event);
  void OnDiversionNumberText(wxCommandEvent& event);
  void OnSetEndTimeCheck(wxCommandEvent& event);
  void OnUntilNextWorkdayCheck(wxCommandEvent& event);

  boost::signals2::signal<void(const CustomActivityAnswer&)> selected_;
  boost::signals2::signal<void()> cancelled_;
  CustomActivityDialogServices services_;
  boost::shared_ptr<mdl::diversion::IDiversionMappingManager> requestMappings_;
  mdl::diversion::IDiversionMappingManager* mappings_ = nullptr;
  bool availabilityOverride_ = false;
  bool finished_ = false;
  std::atomic<bool> userEdited_{false};
  wxDateTime initialEnd_;
  std::wstring defaultNumber_;
  std::wstring currentNumber_;
  std::wstring user_;
  std::wstring domain_;

  wxBoxSizer* infoSizer_ = nullptr;
  wxPanel* infoPanel_ = nullptr;
  wxStaticText* infoText_ = nullptr;
  wxPanel* mainPanel_ = nullptr;
  wxChoice* activityChoice_ = nullptr;
  wxChoice* availabilityChoice_ = nullptr;
  wxDatePickerCtrl* dateField_ = nullptr;
  wxTimePickerCtrlEx* timeField_ = nullptr;
  ICheckBox* untilNextWorkday_ = nullptr;
  ICheckBox* setEndTime_ = nullptr;
  wxChoice* diversionChoice_ = nullptr;
  wxTextCtrl* numberField_ = nullptr;

  std::unique_ptr<mdl::IOneShotTimer> fetchTimer_;
  mdl::diversion::IDiversionMappingManager::StatusSignal::Connection statusConnection_;

  wxDECLARE_EVENT_TABLE();
};

// Opens a dialog for the request and hands it out; the handle does not own
// the window (it destroys itself), but dropping the last handle closes a
// dialog still open, without a report.
std::shared_ptr<ICustomActivityDialog> OpenCustomActivityDialog(const wxString& title,
                                                                const CustomActivityRequest& request,
                                                                const CustomActivityDialogServices& services);

}  // namespace gui
