/*
 * Decides whether a contact's calendar can be read at all, and from where, then shows it in a
 * pop-up. Open asks ChooseSource first and gives up before touching a pop-up that is already open.
 * The opener and the closing callback share one pointer cell, so the opener learns of a closing
 * that it did not start itself.
 */
#include "contacts/calendar_popup/calendar_popup_opener.h"

#include "brisolutils/log.h"
#include "engine/exchange/exchange_settings.h"
#include "engine/remote_settings/feature_names.h"
#include "engine/remote_settings/iremote_settings.h"

namespace gui {

// The cell exists from the start and holds null, so the other methods read *current_ without first
// testing the shared pointer.
CalendarPopupOpener::CalendarPopupOpener(CalendarPopupServices services, const mdl::ISettingsManager* settings)
    : services_(std::move(services)), settings_(settings), current_(std::make_shared<CalendarPopup*>(nullptr)) {}

CalendarPopupOpener::~CalendarPopupOpener() {
  if (CalendarPopup* open = *current_) open->Destroy();
}

CalendarPopupOpener::Source CalendarPopupOpener::ChooseSource(const CalendarOwner& owner,
                                                              exchange::ExchangeSettings& found) const {
  const boost::shared_ptr<mdl::IRemoteSettings> remote =
      services_.remoteSettings ? services_.remoteSettings() : nullptr;
  if (!remote) return Source::None;
  if (remote->IsFeatureEnabled(mdl::feature::kCalendarIntegration)) {
    // With the feature on, a missing presence manager or address ends in None; Exchange is not
    // tried instead.
    return services_.presenceManager && !owner.address.empty() ? Source::Schedule : Source::None;
  }
  if (!settings_ || !services_.exchange || owner.mailbox.empty()) return Source::None;
  return exchange::GetExchangeSettings(remote.get(), *settings_, found) ? Source::Exchange : Source::None;
}

CalendarPopup* CalendarPopupOpener::Open(wxWindow& button, const CalendarOwner& owner) {
  exchange::ExchangeSettings found;
  const Source source = ChooseSource(owner, found);
  if (source == Source::None) {
    BLOG_DEBUG(brisol::log_channel::gui) << L"No calendar to show for " << owner.address;
    return nullptr;
  }
  if (CalendarPopup* old = *current_) old->Destroy();
  // The pop-up clears the pointer whenever it closes, only while it is
  // still the one this opener shows.
  std::weak_ptr<CalendarPopup*> current = current_;
  // The callback is a constructor argument, so it exists before the pop-up's address does; this
  // cell is filled once the constructor has returned.
  auto self = std::make_shared<CalendarPopup*>(nullptr);
  auto closed = [current, self] {
    if (auto shown = current.lock(); shown && *shown == *self) *shown = nullptr;
  };
  if (source == Source::Schedule) {
    *self = new CalendarPopup(&button, owner.address, owner.name, closed, services_);
  } else {
    exchange::CalendarQuery query;
    query.serverUrl = found.serverUrl;
    query.userName = found.userName;
    query.password = found.password;
    query.mailbox = owner.mailbox;
    query.calendarFolder = owner.calendarFolder.empty() ? L"calendar" : owner.calendarFolder;
    *self = new CalendarPopup(&button, query, owner.name, closed, services_);
  }
  *current_ = *self;
  return *self;
}

}  // namespace gui
