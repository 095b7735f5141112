#include "engine/exchange/contact_list_calendar_poller.h"

#include <algorithm>
#include <list>

#include <boost/date_time/posix_time/posix_time_types.hpp>

#include "brisolutils/log.h"
#include "engine/account/iuser_account.h"
#include "engine/exchange/exchange_free_busy_request.h"
#include "engine/exchange/exchange_settings.h"
#include "engine/remote_settings/iremote_settings.h"

namespace mdl {

namespace {

// The wait after the n-th failure in a row: the period, then twice as long
// each time, at most an hour unless the period itself is longer.
unsigned RetryDelayMs(int period, int failures) {
  const long longest = std::max<long>(period, ContactListCalendarPoller::kLongestRetryS);
  long seconds = period;
  for (int i = 1; i < failures && seconds < longest; ++i) seconds *= 2;
  return static_cast<unsigned>(std::min(seconds, longest) * 1000);
}

}  // namespace

ContactListCalendarPoller::ContactListCalendarPoller(IUserAccount& account, Contacts contacts,
                                                     std::function<void(long)> credentialsError,
                                                     ITimerSource& timers, Clock localNow)
    : account_(account),
      contacts_(std::move(contacts)),
      credentialsError_(std::move(credentialsError)),
      timers_(timers),
      localNow_(std::move(localNow)) {}

ContactListCalendarPoller::~ContactListCalendarPoller() = default;

boost::posix_time::ptime ContactListCalendarPoller::LocalNow() const {
  return localNow_ ? localNow_() : boost::posix_time::microsec_clock::local_time();
}

void ContactListCalendarPoller::Arm(unsigned delayMs) {
  timer_ = timers_.StartOneShot(delayMs, [this] {
    ContactListCalendarPoller* self = this;
    self->timer_.reset();
    self->DoExchangeQuery();
  });
}

void ContactListCalendarPoller::OnPresenceListUpdated() { Arm(kFirstQueryDelayMs); }

void ContactListCalendarPoller::Stop() {
  timer_.reset();
  request_.reset();
}

void ContactListCalendarPoller::DoExchangeQuery() {
  BLOG_DEBUG(brisol::log_channel::contactlistmgr) << L"ContactListManager::DoExchangeQuery";
  std::wstring url, user, password;
  if (!exchange::GetExchangeSettings(account_, url, user, password)) return;
  const boost::shared_ptr<IRemoteSettings> remote = account_.GetRemoteSettings();
  const int period = remote->GetExchangePeriod(kDefaultPeriodS);
  const int threshold = remote->GetExchangeBusyThreshold();

  const boost::posix_time::ptime now = LocalNow();
  const boost::posix_time::time_duration clock = now.time_of_day();
  const boost::posix_time::ptime start =
      now - boost::posix_time::minutes(clock.minutes() % 10) - boost::posix_time::seconds(clock.seconds());
  const boost::posix_time::ptime end = start + boost::posix_time::seconds(threshold);

  std::list<std::wstring> mailboxes;
  for (const CalendarPolledContact& contact : contacts_()) {
    if (contact.mailbox) mailboxes.push_back(*contact.mailbox);
  }
  if (mailboxes.empty()) return;
  request_.reset();
  request_ = std::make_unique<exchange::ExchangeFreeBusyRequest>(
      account_, url, user, password, start, end, mailboxes, kSlotSeconds,
      [this, period](long) { OnExchangeSuccess(period); },
      [this, period](int transferCode, long status) { OnExchangeFailure(period, transferCode, status); }, timers_);
}

void ContactListCalendarPoller::OnExchangeSuccess(int period) {
  BLOG_DEBUG(brisol::log_channel::contactlistmgr) << L"ContactListManager::OnExchangeSuccess";
  failures_ = 0;
  credentialsRefused_ = false;
  const exchange::MailboxMap users = request_ ? request_->GetUsers() : exchange::MailboxMap();
  for (const CalendarPolledContact& contact : contacts_()) {
    if (!contact.mailbox) continue;
    const auto found = users.find(*contact.mailbox);
    if (found == users.end()) continue;
    int state = 0;
    if (!found->second.empty() && found->second.front().busyType != exchange::CalendarItem::Free) {
      state = found->second.front().start < LocalNow() ? 1 : 2;
    }
    contact.setCalendarState(state);
  }
  Arm(static_cast<unsigned>(period) * 1000);
}

void ContactListCalendarPoller::OnExchangeFailure(int period, int transferCode, long status) {
  BLOG_DEBUG(brisol::log_channel::contactlistmgr)
      << L"ContactListManager::OnExchangeFailure: curlCode=" << transferCode << L", respCode=" << status;
  for (const CalendarPolledContact& contact : contacts_()) contact.setCalendarState(0);
  ++failures_;
  // Polling goes on, more slowly each time, so a server that was away or
  // credentials that were mended are found again.
  Arm(RetryDelayMs(period, failures_));
  const bool refused = status == 401 || status == 403;
  const bool tell = refused && !credentialsRefused_;
  credentialsRefused_ = refused;
  if (tell && credentialsError_) credentialsError_(status);
}

}  // namespace mdl
