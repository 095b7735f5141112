#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <boost/date_time/posix_time/ptime.hpp>
#include <boost/shared_ptr.hpp>
#include <wx/bitmap.h>
#include <wx/frame.h>

#include "contacts/calendar_popup/calendar_rows.h"
#include "engine/exchange/iexchange_calendars.h"

class wxBoxSizer;
class wxFlexGridSizer;
class wxStaticText;

namespace boost::signals2 {
class scoped_connection;
}

namespace mdl {
class IOneShotTimer;
class IRemoteSettings;
class ITimerSource;
namespace presence {
class IPresenceManager;
struct PresenceDocument;
}  // namespace presence
}  // namespace mdl

namespace gui {

class wxThrobberControl;

// What a calendar pop-up reads.
struct CalendarPopupServices {
  // The server's schedule (the schedule source).
  mdl::presence::IPresenceManager* presenceManager = nullptr;
  // The Exchange client (the Exchange source).
  exchange::IExchangeCalendars* exchange = nullptr;
  std::function<boost::shared_ptr<mdl::IRemoteSettings>()> remoteSettings;
  // The 7 s self-close; null: the program's timers.
  mdl::ITimerSource* timers = nullptr;
  // UTC now, whole seconds; empty: the system's clock.
  std::function<boost::posix_time::ptime()> now;
};

// A contact's appointments of about the next 24 hours, from the server's
// schedule or from the contact's Exchange mailbox, in a small frame without
// caption below the opener's button. It closes when it loses the
// activation, on a click in it, on Escape and 7 s after the calendar shows;
// a closed pop-up's query is withdrawn. GUI thread.
class CalendarPopup : public wxFrame {
 public:
  static constexpr unsigned kCloseAfterMs = 7000;
  static constexpr int kExchangeSlotSeconds = 600;

  // The schedule source. `address`: the contact's address on the server;
  // `ownerName`: what the title calls the calendar's owner. `onDestroyed`
  // runs at every Destroy.
  CalendarPopup(wxWindow* parent, const std::wstring& address, const std::wstring& ownerName,
                std::function<void()> onDestroyed, CalendarPopupServices services);
  // The Exchange source: the query's server, credentials, mailbox and
  // folder; the pop-up sets its window and slot length.
  CalendarPopup(wxWindow* parent, const exchange::CalendarQuery& query, const std::wstring& ownerName,
                std::function<void()> onDestroyed, CalendarPopupServices services);
  ~CalendarPopup() override;

  bool Destroy() override;

  // The answer of the schedule.
  void OnGetPresencesDone(long status, boost::shared_ptr<mdl::presence::PresenceDocument> document);
  // The answers of Exchange.
  void OnCalendarSuccess(long status);
  void OnCalendarFailure(int transferCode, long responseCode);

  wxString GetStatusText() const;
  // The texts of the grid, row by row, cells joined by "|".
  std::vector<std::wstring> GetRowTexts() const;
  // The picture of each row's presence, by its file name.
  const std::vector<std::wstring>& GetRowIcons() const { return rowIcons_; }

 private:
  // What both sources do first: the frame, its controls, its place.
  CalendarPopup(wxWindow* parent, const std::wstring& ownerName, std::function<void()> onDestroyed,
                CalendarPopupServices services);
  void CreateControls();
  void Place();
  // The window to its sizer's size, and its parts laid out again.
  void FitToContent();
  // A left-button release over the child closes the pop-up as one over the
  // pop-up does.
  void CloseOnRelease(wxWindow* child);
  void RemoveThrobber();
  // The throbber goes and the Exchange query is withdrawn.
  void StopFetching();
  void HandleCalendarRequestSuccess(const std::vector<CalendarItemModel>& items);
  void HandleCalendarRequestFailed(int transferCode, long responseCode);
  void ShowCalendar(const std::vector<CalendarItemModel>& items);
  void AddCalendarRow(const CalendarItemModel& item, wxFlexGridSizer* grid, const wxBitmap& bitmap);
  boost::posix_time::ptime Now() const;

  void OnActivate(wxActivateEvent& event);
  void OnMouseEvent(wxMouseEvent& event);
  void OnMouseCaptureLost(wxMouseCaptureLostEvent& event);
  void OnChar(wxKeyEvent& event);

  CalendarPopupServices services_;
  std::wstring ownerName_;
  std::function<void()> onDestroyed_;
  boost::shared_ptr<boost::signals2::scoped_connection> request_;
  std::unique_ptr<exchange::IExchangeCalendarRequest> exchangeRequest_;
  // Cleared by the destructor: an answer that comes later finds no pop-up.
  std::shared_ptr<CalendarPopup*> self_;
  wxBoxSizer* mainSizer_ = nullptr;
  wxBoxSizer* statusRow_ = nullptr;
  wxStaticText* statusText_ = nullptr;
  wxThrobberControl* throbber_ = nullptr;
  wxFlexGridSizer* grid_ = nullptr;
  std::vector<std::wstring> rowIcons_;
  std::unique_ptr<mdl::IOneShotTimer> closeTimer_;
  std::map<std::wstring, wxBitmap> icons_;

  wxDECLARE_EVENT_TABLE();
};

}  // namespace gui
