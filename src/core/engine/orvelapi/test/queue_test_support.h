/*
 * Sets up what the queue's tests run on: a scripted local server, a ticket source and a clock
 * moved by hand, and one queue that uses both. Make turns a server path into a request on that
 * queue and attaches a slot that appends each outcome to the caller's vector. The Wait helpers run
 * the event loop until that vector or the server's log has reached a count.
 */
#pragma once

#include <string>
#include <vector>

#include <boost/make_shared.hpp>

#include "brisolutils/text_conversions.h"
#include "engine/account/iuser_ticket_manager.h"
#include "engine/http/http_manager.h"
#include "engine/orvelapi/api_request_queue.h"
#include "fixtures/fake_server/fake_server.h"
#include "support/glib_loop.h"
#include "support/manual_timer_source.h"
#include "support/temp_dir.h"

namespace queuetest {

// Tickets by hand: the test says what they are and when a fetch ends.
class FakeTicketSource : public mdl::IUserTicketManager {
 public:
  std::wstring ticket = L"ticket";
  std::vector<std::int32_t> asked;
  int fetches = 0;
  bool fetching = false;

  std::wstring GetTicket(std::int32_t type) override {
    asked.push_back(type);
    return ticket;
  }
  TicketsFetchedSignal::Connection ConnectTicketsFetched(const TicketsFetchedSignal::Slot& slot) override {
    return fetched_.Connect(slot);
  }
  bool IsFetching() const override { return fetching; }
  void FetchTickets() override {
    ++fetches;
    fetching = true;
  }
  void SetAccountInfo(const std::wstring&, const std::wstring&, const std::wstring&) override {}
  void ForceStop() override {}
  // The flag falls before the slots run, so a slot that asks IsFetching sees the fetch as ended.
  // The codes are passed on as given: the tests use (200, 0) for success and (0, 7) for a failure.
  void Fetched(long status, long transferCode) {
    fetching = false;
    fetched_(status, transferCode);
  }

 private:
  TicketsFetchedSignal fetched_;
};

// What a request reported.
struct Report {
  long responseCode;
  long transferCode;
  std::string body;
};

class QueueFixture {
 protected:
  QueueFixture()
      : manager_(boost::make_shared<mdl::HttpManager>(nullptr, "queue-test")),
        queue_(mdl::orvelapi::ApiRequestQueue::Create(manager_, &tickets_, timers_)) {}

  // A request of the queue whose reports are collected in `reports`.
  mdl::orvelapi::ApiRequestPtr Make(const std::string& pathAndQuery, std::vector<Report>& reports,
                                    std::int32_t ticketType = 0) {
    const std::wstring url = brisol::Utf8ToWide(server_.Url(pathAndQuery));
    // Ticket type 0 stands for no ticket and picks the overload without one.
    const mdl::orvelapi::ApiRequestPtr request =
        ticketType ? queue_->CreateRequest(url, ticketType) : queue_->CreateRequest(url);
    // The slot refers to the caller's vector, which must outlive the reports. It does not capture
    // the request, which would then keep itself alive and defeat the tests that release one.
    request->ConnectCompleted([&reports](const mdl::orvelapi::ApiRequestPtr&, long response, long transfer,
                                         const mdl::HttpRequestPtr& http) {
      reports.push_back(Report{response, transfer, http ? http->GetResponse() : std::string()});
    });
    return request;
  }

  std::size_t Received(const std::string& path) const { return server_.RequestsTo(path).size(); }
  // The count is a minimum; a test that needs the exact number checks Received afterwards.
  bool WaitReceived(const std::string& path, std::size_t count) const {
    return testsupport::RunLoopUntil([&] { return Received(path) >= count; });
  }
  static bool WaitReports(const std::vector<Report>& reports, std::size_t count) {
    return testsupport::RunLoopUntil([&] { return reports.size() >= count; });
  }

  // The order of these members matters: server_ is built from temp_, and queue_ from the tickets,
  // timers and manager. Destruction runs backwards, so the queue's pointer goes before what the
  // queue uses.
  testsupport::TempDir temp_;
  testsupport::FakeServer server_{temp_.Path()};
  FakeTicketSource tickets_;
  testsupport::ManualTimerSource timers_;
  boost::shared_ptr<mdl::HttpManager> manager_;
  boost::shared_ptr<mdl::orvelapi::IApiRequestQueue> queue_;
};

}  // namespace queuetest
