#pragma once

#include <memory>
#include <string>

#include "contacts/calendar_popup/calendar_popup.h"

class wxWindow;

namespace exchange {
struct ExchangeSettings;
}

namespace mdl {
class ISettingsManager;
}

namespace gui {

// The contact whose calendar a row offers.
struct CalendarOwner {
  // The contact's address on the server: the schedule's key.
  std::wstring address;
  // What the title calls the calendar's owner.
  std::wstring name;
  // The Exchange mailbox the contact's presence names; empty: none.
  std::wstring mailbox;
  // Empty: "calendar".
  std::wstring calendarFolder;
};

// A contact row's calendar button: opens at most one pop-up at a time
// below the button, from the server's schedule when the configuration keeps
// calendars (feature "calendarIntegration"), else from the contact's
// Exchange mailbox when Exchange may be asked. A newer opening closes the
// older pop-up, as does the opener's end. GUI thread.
class CalendarPopupOpener {
 public:
  enum class Source { None, Schedule, Exchange };

  // `settings`: the local settings ("/server/exchange/..."), may be null.
  CalendarPopupOpener(CalendarPopupServices services, const mdl::ISettingsManager* settings);
  ~CalendarPopupOpener();
  CalendarPopupOpener(const CalendarPopupOpener&) = delete;
  CalendarPopupOpener& operator=(const CalendarPopupOpener&) = delete;

  // Where the owner's calendar would come from; None when it cannot be read
  // (the button should not be offered). `found` gets the Exchange server
  // and credentials for the Exchange source.
  Source ChooseSource(const CalendarOwner& owner, exchange::ExchangeSettings& found) const;
  // Opens the owner's calendar below `button`, which becomes the pop-up's
  // parent; returns null when there is no source (nothing opens, an open
  // pop-up stays).
  CalendarPopup* Open(wxWindow& button, const CalendarOwner& owner);
  // The open pop-up; null once it closed.
  CalendarPopup* GetPopup() const { return *current_; }

 private:
  CalendarPopupServices services_;
  const mdl::ISettingsManager* settings_;
  // Shared with the pop-up's closing callback, which may run after the
  // opener has gone.
  std::shared_ptr<CalendarPopup*> current_;
};

}  // namespace gui
