/*
 * Asks an Exchange server for one mailbox's busy times today and prints them as clock ranges. The
 * request reports through two callbacks that only set local variables, while RunUntil waits for
 * one of them, an interruption or the time limit. The outcome is then sorted in order: no answer
 * in time, failure, unknown mailbox, free day or list of busy times.
 */
#include "calendar.h"

#include <cstdio>
#include <iostream>
#include <list>

#include <boost/date_time/posix_time/posix_time.hpp>

#include "brisolutils/text_conversions.h"
#include "engine/account/iuser_account.h"
#include "engine/exchange/exchange_free_busy_request.h"
#include "engine/exchange/exchange_settings.h"
#include "engine/remote_settings/iremote_settings.h"
#include "main_loop.h"
#include "platform/platform_utils.h"

namespace demo {

namespace {

// "09:00", or "24:00" for the midnight that ends the day.
std::string ClockText(const boost::posix_time::ptime& t, const boost::gregorian::date& day) {
  // Counts minutes from the day's midnight instead of reading the time of day, so the next
  // midnight gives 1440 minutes and prints as "24:00", not "00:00". 09:30 gives 570, which is 9
  // and 30.
  const long minutes = (t - boost::posix_time::ptime(day)).total_seconds() / 60;
  char text[32];
  std::snprintf(text, sizeof text, "%02ld:%02ld", minutes / 60, minutes % 60);
  return text;
}

}  // namespace

bool ShowFreeBusyToday(mdl::IUserAccount& account, const std::string& who, std::chrono::seconds limit,
                       const bool& interrupted) {
  std::wstring mailbox = brisol::Utf8ToWide(who);
  if (mailbox.find(L'@') == std::wstring::npos) {
    const auto remote = account.GetRemoteSettings();
    mailbox += L"@" + (remote ? remote->GetDomain(L"") : std::wstring());
  }
  std::wstring url, user, password;
  if (!exchange::GetExchangeSettings(account, url, user, password)) {
    std::cout << "Exchange calendars are not read here: the configuration names no Exchange server or keeps the "
                 "calendars itself, \"/server/exchange/enabled\" is off, or without the desktop login "
                 "\"/server/exchange/user-name\" and \"/server/exchange/user-pwd\" are not both set"
              << std::endl;
    return false;
  }
  const boost::gregorian::date today = boost::gregorian::day_clock::local_day();
  const boost::posix_time::ptime start(today);
  // The window runs from today's midnight to the next one, by the local date.
  const boost::posix_time::ptime end(today + boost::gregorian::days(1));
  int completed = 0;
  // -1 means no failure so far; any code from 0 up, 0 included, counts as one and ends the wait.
  int failedCode = -1;
  long failedStatus = 0;
  exchange::ExchangeFreeBusyRequest request(
      account, url, user, password, start, end, std::list<std::wstring>{mailbox}, 600,
      [&completed](long) { ++completed; },
      [&failedCode, &failedStatus](int code, long status) {
        failedCode = code;
        failedStatus = status;
      });
  const bool told = RunUntil([&] { return interrupted || completed > 0 || failedCode >= 0; },
                             std::chrono::steady_clock::now() + limit);
  const std::string name = brisol::WideToUtf8(mailbox);
  // An interruption also satisfies the wait's condition, so it is tested separately from the
  // result of RunUntil.
  if (!told || interrupted) {
    std::cout << "no free/busy of " << name << " within " << limit.count() << " s" << std::endl;
    return false;
  }
  if (failedCode >= 0) {
    std::cout << "could not read the free/busy of " << name << ": ";
    // A nonzero status is printed as the server's answer; with zero, the transfer error code is
    // shown instead.
    if (failedStatus) {
      std::cout << "the server answered " << failedStatus;
      if (failedStatus == 401 || failedStatus == 403) std::cout << " (the Exchange credentials were refused)";
    } else {
      std::cout << "no answer (transfer error " << failedCode << ")";
    }
    std::cout << std::endl;
    return false;
  }
  const exchange::MailboxMap users = request.GetUsers();
  const auto found = users.find(mailbox);
  std::cout << "free/busy of " << name << " on " << boost::gregorian::to_iso_extended_string(today) << " ("
            << brisol::WideToUtf8(GetCurrentTimeZoneId()) << "):" << std::endl;
  // A mailbox missing from the result still returns true, since the request itself completed. This
  // differs from a mailbox that is present with an empty list, which is free all day.
  if (found == users.end()) {
    std::cout << "  not known to the Exchange server" << std::endl;
    return true;
  }
  if (found->second.empty()) std::cout << "  free all day" << std::endl;
  for (const exchange::CalendarItem& item : found->second) {
    std::cout << "  " << ClockText(item.start, today) << "-" << ClockText(item.end, today) << " busy" << std::endl;
  }
  return true;
}

}  // namespace demo
