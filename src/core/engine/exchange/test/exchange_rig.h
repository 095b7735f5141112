#pragma once
// An account signed in to nothing but the fake server, which stands in for
// an Exchange server: its calendars, its authentication, its answers.

#include <functional>
#include <optional>
#include <string>

#include <boost/date_time/posix_time/posix_time.hpp>
#include <boost/make_shared.hpp>

#include "brisolutils/text_conversions.h"
#include "engine/exchange/calendar_item.h"
#include "engine/exchange/exchange_callbacks.h"
#include "engine/http/http_manager.h"
#include "engine/http/test/fake_account.h"
#include "engine/media/test/memory_settings.h"
#include "engine/remote_settings/remote_settings.h"
#include "fixtures/fake_server/fake_server.h"
#include "support/glib_loop.h"
#include "support/manual_timer_source.h"
#include "support/temp_dir.h"

namespace exchangetest {

// bob has a meeting in every even hour of the UTC day; carol a busy half
// hour at 10:30Z and a tentative one at 15:00Z on 17 December 2026.
inline const char kCalendars[] = R"({"bob@example.org": {"everyOtherHour": {"subject": "Meeting"}},
  "carol@example.org": {"events": [
    {"start": "2026-12-17T10:30:00Z", "end": "2026-12-17T11:00:00Z", "busy": "Busy", "subject": "Review"},
    {"start": "2026-12-17T15:00:00Z", "end": "2026-12-17T15:30:00Z", "busy": "Tentative", "subject": "Lunch?",
     "private": true}]}})";

inline boost::posix_time::ptime At(const char* text) { return boost::posix_time::time_from_string(text); }

// "09:00-10:00 1 Meeting": an item's local times, busy type, subject (and
// "private" when it says so).
inline std::wstring Describe(const exchange::CalendarItem& item) {
  const auto clock = [](const boost::posix_time::ptime& t) {
    return t.is_special() ? std::wstring(L"?") : brisol::Utf8ToWide(boost::posix_time::to_simple_string(t).substr(12, 5));
  };
  std::wstring text = clock(item.start) + L"-" + clock(item.end) + L" " + std::to_wstring(item.busyType);
  if (!item.subject.empty()) text += L" " + item.subject;
  if (item.isPrivate) text += *item.isPrivate == 1 ? L" private" : L" public";
  return text;
}

inline std::vector<std::wstring> Describe(const exchange::CalendarItems& items) {
  std::vector<std::wstring> texts;
  for (const exchange::CalendarItem& item : items) texts.push_back(Describe(item));
  return texts;
}

inline std::map<std::wstring, std::vector<std::wstring>> Describe(const exchange::MailboxMap& users) {
  std::map<std::wstring, std::vector<std::wstring>> texts;
  for (const auto& [mailbox, items] : users) texts[mailbox] = Describe(items);
  return texts;
}

// The outcome the callbacks report.
struct Outcome {
  int completions = 0;
  int failures = 0;
  long status = -1;
  int transferCode = -1;

  exchange::CompletionCallback Completed() {
    return [this](long s) {
      ++completions;
      status = s;
    };
  }
  exchange::FailureCallback Failed() {
    return [this](int code, long s) {
      ++failures;
      transferCode = code;
      status = s;
    };
  }
  bool Told() const { return completions + failures > 0; }
};

class ExchangeRig {
 public:
  ExchangeRig() {
    server.SetState(std::string(R"({"exchange": {"auth": {"scheme": "none"}, "mailboxes": )") + kCalendars + "}}");
    Configure();
  }

  // The configuration's Exchange settings: the fake server, and the
  // polling's figures when given.
  void Configure(std::optional<int> period = std::nullopt, std::optional<int> threshold = std::nullopt,
                 bool calendarIntegration = false) {
    std::string exchange = "<url>" + server.Url("") + "</url>";
    if (period) exchange += "<period>" + std::to_string(*period) + "</period>";
    if (threshold) exchange += "<busy-threshold>" + std::to_string(*threshold) + "</busy-threshold>";
    account.remoteSettings = boost::make_shared<mdl::RemoteSettings>(
        "<user-info><user-settings>" +
        std::string(calendarIntegration ? "<features><feature><name>calendarIntegration</name><enabled>true</enabled>"
                                          "</feature></features>"
                                        : "") +
        "<exchange-settings>" + exchange + "</exchange-settings></user-settings></user-info>");
  }

  // The server's "exchange" state, merged over the calendars.
  void SetExchange(const std::string& members) {
    server.SetState(std::string(R"({"exchange": {"mailboxes": )") + kCalendars + ", " + members + "}}");
  }

  std::wstring Url() const { return brisol::Utf8ToWide(server.Url("")); }

  bool WaitFor(const Outcome& outcome) {
    return testsupport::RunLoopUntil([&outcome] { return outcome.Told(); });
  }

  testsupport::TempDir temp;
  testsupport::FakeServer server{temp.Path()};
  boost::shared_ptr<mdl::HttpManager> http = boost::make_shared<mdl::HttpManager>(nullptr, "VozeRudiv-test/1.0");
  httptest::FakeEngine engine{http};
  mediatest::MemorySettings settings;
  httptest::FakeAccount account{engine, settings};
  testsupport::ManualTimerSource timers;
};

}  // namespace exchangetest
