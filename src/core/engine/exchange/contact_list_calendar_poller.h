#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <boost/date_time/posix_time/ptime.hpp>
#include <boost/optional.hpp>

#include "brisolutils/timer_source.h"

namespace exchange {
class ExchangeFreeBusyRequest;
}

namespace mdl {

class IUserAccount;

// A remote contact of the contact list, as its calendar polling sees it.
struct CalendarPolledContact {
  // The Exchange mailbox the contact's presence names (its "exchange" text
  // before the first "{"); none when the presence names none.
  boost::optional<std::wstring> mailbox;
  // 0: no busy period known (or the last query failed), 1: busy now, 2:
  // busy soon.
  std::function<void(int)> setCalendarState;
};

// The contact list's calendar states: every remote contact whose presence
// names an Exchange mailbox gets its state from one merged free/busy
// request for all of them, 1.5 s after a presence-list update and then
// every "period" of the configuration's Exchange settings, over a window
// from the current ten-minute slot to "busy-threshold" seconds on. A query
// that fails sets every state to 0 and is tried again later, each further
// failure waiting twice as long (at most an hour, and never less than the
// period); refused credentials (401, 403) are told once per run of such
// failures. GUI thread.
class ContactListCalendarPoller {
 public:
  static constexpr unsigned kFirstQueryDelayMs = 1500;
  static constexpr int kSlotSeconds = 600;
  static constexpr int kDefaultPeriodS = 300;
  static constexpr int kLongestRetryS = 3600;

  // The remote contacts in the order of their URIs.
  typedef std::function<std::vector<CalendarPolledContact>()> Contacts;
  // The machine's local time now, to the microsecond.
  typedef std::function<boost::posix_time::ptime()> Clock;

  // `credentialsError` gets the status of a refused query (401 or 403).
  ContactListCalendarPoller(IUserAccount& account, Contacts contacts, std::function<void(long)> credentialsError,
                            ITimerSource& timers = GlibTimerSource(), Clock localNow = Clock());
  ~ContactListCalendarPoller();
  ContactListCalendarPoller(const ContactListCalendarPoller&) = delete;
  ContactListCalendarPoller& operator=(const ContactListCalendarPoller&) = delete;

  // The list's presence changed: the next query in 1.5 s (replacing a
  // later one).
  void OnPresenceListUpdated();
  // The list ended, or its manager stops: no timer, no request.
  void Stop();

  // The timer's query.
  void DoExchangeQuery();
  // The request's outcomes; `period`: the seconds to the next query.
  void OnExchangeSuccess(int period);
  void OnExchangeFailure(int period, int transferCode, long status);

  // A request exists: under way, or answered and kept until the next.
  bool HasRequest() const { return request_ != nullptr; }
  bool IsArmed() const { return timer_ != nullptr; }

 private:
  void Arm(unsigned delayMs);
  boost::posix_time::ptime LocalNow() const;

  IUserAccount& account_;
  const Contacts contacts_;
  const std::function<void(long)> credentialsError_;
  ITimerSource& timers_;
  const Clock localNow_;
  std::unique_ptr<exchange::ExchangeFreeBusyRequest> request_;
  std::unique_ptr<IOneShotTimer> timer_;
  // Queries failed in a row; whether the last failure was refused credentials.
  int failures_ = 0;
  bool credentialsRefused_ = false;
};

}  // namespace mdl
