// Click-to-call against the fake server: the configured URL with the two
// addresses added, escaped, and one report of the latest request only.

#include "engine/mycalls/remote_call_manager.h"

#include <string>
#include <vector>

#include <boost/make_shared.hpp>
#include <gtest/gtest.h>

#include "../../http/test/fake_account.h"
#include "brisolutils/text_conversions.h"
#include "engine/account/iuser_ticket_manager.h"
#include "engine/http/http_manager.h"
#include "engine/remote_settings/remote_settings.h"
#include "fixtures/fake_server/fake_server.h"
#include "resip/name_addr.h"
#include "support/glib_loop.h"
#include "support/manual_timer_source.h"
#include "support/temp_dir.h"

namespace remote_call_manager_test {

using testsupport::FakeAnswer;

// Stands in for the ticket service so that a request needs no sign-in first: the same ticket
// answers for whatever id is asked, at once, and no fetch is ever running.
struct Tickets : mdl::IUserTicketManager {
  std::wstring GetTicket(std::int32_t) override { return L"T1"; }
  TicketsFetchedSignal::Connection ConnectTicketsFetched(const TicketsFetchedSignal::Slot& s) override {
    return fetched.Connect(s);
  }
  bool IsFetching() const override { return false; }
  void FetchTickets() override {}
  void SetAccountInfo(const std::wstring&, const std::wstring&, const std::wstring&) override {}
  void ForceStop() override {}
  // Slots can connect here, but FetchTickets does nothing, so code that waited for this signal
  // would wait in vain.
  TicketsFetchedSignal fetched;
};

// Holds the ticket manager by value and hands out its address, so that pointer is good for as long
// as the account lives.
struct Account : httptest::FakeAccount {
  using FakeAccount::FakeAccount;
  mdl::IUserTicketManager* GetUserTicketManager() override { return &tickets; }
  Tickets tickets;
};

class ClickToCallTest : public ::testing::Test {
 protected:
  ClickToCallTest() {
    // The settings are filled after the manager and the account were built on them, but before a
    // test sends its first request.
    settings_.values[L"/server/address"] = brisol::Utf8ToWide(server_.Url(""));
    settings_.values[L"/server/user-name"] = L"alice";
    settings_.values[L"/server/user-pwd"] = L"pw";
    done_ = manager_.ConnectOnRemoteCallSetupRequestDone([this](long result) { results_.push_back(result); });
  }
  // Replaces the account's remote settings as a whole, so it has to run before SetupRemoteCall.
  // The url goes into the XML as it stands: a caller writes "&" as "&amp;". An empty url leaves
  // the element out altogether instead of sending an empty one.
  void Configure(const std::string& url) {
    account_.remoteSettings = boost::make_shared<mdl::RemoteSettings>(
        "<user-info><user-settings><user-id>alice</user-id></user-settings><configuration-settings>" +
        (url.empty() ? std::string() : "<click-to-call-url>" + url + "</click-to-call-url>") +
        "</configuration-settings></user-info>");
  }
  static resip::NameAddr Address(const std::string& text) { return resip::NameAddr(resip::Data(text)); }

  // The order of the members matters: the server works in temp_, the engine takes http_, and
  // manager_ is given account_ and timers_, so it comes after them and is destroyed before them.
  testsupport::TempDir temp_;
  testsupport::FakeServer server_{temp_.Path()};
  testsupport::ManualTimerSource timers_;
  httptest::FakeSettings settings_;
  boost::shared_ptr<mdl::HttpManager> http_ = boost::make_shared<mdl::HttpManager>(nullptr, "VozeRudiv-test/1.0");
  httptest::FakeEngine engine_{http_};
  Account account_{engine_, settings_};
  // Without a dialog source: these tests send web requests and do not start the call list.
  mdl::RemoteCallManager manager_{account_, nullptr, timers_};
  std::vector<long> results_;
  mdl::RemoteCallManager::SetupDoneSignal::Connection done_;
};

TEST_F(ClickToCallTest, WithoutAUrlNothingIsSent) {
  Configure("");
  // A refusal is told by the return value alone; no result follows through the signal.
  EXPECT_FALSE(manager_.SetupRemoteCall(Address("<sip:desk@example.org>"), Address("<sip:bob@example.org>")));
  EXPECT_TRUE(server_.Requests().empty());
  EXPECT_TRUE(results_.empty());
}

// A parameter the configuration holds stays as configured; an address that
// holds "&" stays one parameter.
TEST_F(ClickToCallTest, AddsTheAddressesEscapedToTheConfiguredUrl) {
  server_.Script("GET", "/c2c", FakeAnswer(200));
  Configure(server_.Url("/c2c?called=fixed&amp;x=1"));
  ASSERT_TRUE(manager_.SetupRemoteCall(Address("<sip:desk&t=x@example.org>"), Address("<sip:bob@example.org>")));
  ASSERT_TRUE(testsupport::RunLoopUntil([&] { return !results_.empty(); }));
  EXPECT_EQ(results_, std::vector<long>{0});
  const auto requests = server_.RequestsTo("/c2c");
  ASSERT_EQ(requests.size(), 1u);
  // The "&amp;" of the document has become "&". The first address follows as phonenum, with ":",
  // "&", "=" and "@" escaped as %3A, %26, %3D and %40. Bob's address is absent, because the
  // configured "called=fixed" holds its place.
  EXPECT_EQ(requests[0].query, "called=fixed&x=1&phonenum=sip%3Adesk%26t%3Dx%40example.org");
}

TEST_F(ClickToCallTest, ReportsTheLatestRequestWithItsFailure) {
  // The first request's answer is slow, the second's a refusal; the second
  // abandons the first, and only it reports.
  server_.Script("GET", "/c2c", {FakeAnswer(200).Delay(3000), FakeAnswer(404)});
  Configure(server_.Url("/c2c"));
  ASSERT_TRUE(manager_.SetupRemoteCall(Address("<sip:desk@example.org>"), Address("<sip:bob@example.org>")));
  // The first request must have reached the server before the second is made, or the second could
  // be given the slow answer meant for the first.
  ASSERT_TRUE(testsupport::RunLoopUntil([&] { return server_.RequestsTo("/c2c").size() == 1; }));
  ASSERT_TRUE(manager_.SetupRemoteCall(Address("<sip:desk@example.org>"), Address("<sip:carol@example.org>")));
  ASSERT_TRUE(testsupport::RunLoopUntil([&] { return !results_.empty(); }));
  timers_.Advance(0);
  // Comparing the whole list also shows that the abandoned request added no entry. A refusal is
  // reported by its HTTP status, where the 200 above was reported as 0.
  EXPECT_EQ(results_, std::vector<long>{404});
  // A connection closed without an answer is the transfer's code (curl's
  // "got nothing", 52).
  server_.Script("GET", "/c2c", FakeAnswer::Close());
  ASSERT_TRUE(manager_.SetupRemoteCall(Address("<sip:desk@example.org>"), Address("<sip:bob@example.org>")));
  // The 404 is still in the list, so this request's report is the second entry.
  ASSERT_TRUE(testsupport::RunLoopUntil([&] { return results_.size() == 2; }));
  EXPECT_EQ(results_.back(), 52);
}

}  // namespace remote_call_manager_test
