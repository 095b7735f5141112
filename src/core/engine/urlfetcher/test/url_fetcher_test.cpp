// The address fetcher against the fake server: the document's address, the
// server's errors, a server that never answers, and a fetch given up.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "engine/urlfetcher/url_fetcher.h"
#include "fake_account.h"
#include "http_test_support.h"
#include "support/free_port.h"
#include "support/glib_loop.h"
#include "support/manual_timer_source.h"

namespace {

using httptest::Wide;
using testsupport::FakeAnswer;

class URLFetcherTest : public ::testing::Test, protected httptest::HttpFixture {
 protected:
  URLFetcherTest() : engine_(manager_), account_(engine_, settings_) { settings_.values[L"/server/user-name"] = L"bo"; }

  std::unique_ptr<mdl::URLFetcher> Start(const std::string& path) {
    auto fetcher = std::make_unique<mdl::URLFetcher>(account_, Wide(server_.Url(path)), timers_, 5000);
    connection_ = fetcher->ConnectOnURLGetFinished([this](long code, const std::wstring& url) {
      ++results_;
      result_ = std::make_pair(code, url);
    });
    fetcher->Fetch();
    return fetcher;
  }

  testsupport::TempDir temp_;
  testsupport::FakeServer server_{temp_.Path()};
  httptest::FakeSettings settings_;
  httptest::FakeEngine engine_;
  httptest::FakeAccount account_;
  testsupport::ManualTimerSource timers_;
  boost::signals2::scoped_connection connection_;
  int results_ = 0;
  std::optional<std::pair<long, std::wstring>> result_;
};

TEST_F(URLFetcherTest, TheAnswerCarriesTheDocumentsAddressOrNothing) {
  const struct {
    const char* name;
    FakeAnswer answer;
    long code;
    std::wstring url;
  } rows[] = {
      {"an address", FakeAnswer().Json(R"({"value": "https://pbx.example.org/portal?t=x"})"), 200,
       L"https://pbx.example.org/portal?t=x"},
      {"a non-ASCII address", FakeAnswer().Json("{\"value\": \"https://pbx.example.org/caf\xc3\xa9\"}"), 200,
       L"https://pbx.example.org/caf\u00e9"},
      {"an empty value", FakeAnswer().Json(R"({"value": ""})"), 200, L""},
      {"no value", FakeAnswer().Json(R"({"url": "https://pbx.example.org/"})"), 200, L""},
      {"an object as value", FakeAnswer().Json(R"({"value": {"a": "b"}})"), 200, L""},
      {"no JSON", FakeAnswer(200, "<html>portal</html>"), 200, L""},
      {"not found", FakeAnswer(404).Json(R"({"value": "https://ignored.example.org/"})"), 404, L""},
      {"a server error", FakeAnswer(500), 500, L""},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    server_.Script("GET", "/api/url", row.answer);
    results_ = 0;
    auto fetcher = Start("/api/url");
    ASSERT_TRUE(testsupport::RunLoopUntil([&] { return results_ > 0; }));
    EXPECT_EQ(row.code, result_->first);
    EXPECT_EQ(row.url, result_->second);
    EXPECT_FALSE(fetcher->IsRunning());
    timers_.Advance(10000);
    EXPECT_EQ(1, results_) << "one result per fetch";
  }
  const auto received = server_.RequestsTo("/api/url");
  ASSERT_FALSE(received.empty());
  EXPECT_EQ("application/json", received[0].Header("Accept"));
}

TEST_F(URLFetcherTest, NoAnswerIsAResultWithoutStatus) {
  const std::string closed = "http://127.0.0.1:" + std::to_string(testsupport::FreeTcpPort()) + "/api/url";
  auto refused = std::make_unique<mdl::URLFetcher>(account_, Wide(closed), timers_, 5000);
  connection_ = refused->ConnectOnURLGetFinished([this](long code, const std::wstring& url) {
    ++results_;
    result_ = std::make_pair(code, url);
  });
  refused->Fetch();
  ASSERT_TRUE(testsupport::RunLoopUntil([&] { return results_ > 0; }));
  EXPECT_EQ(std::make_pair(0L, std::wstring()), *result_);

  // A server that takes the request and never answers: given up on at the
  // time-out, and a late answer is not told.
  results_ = 0;
  server_.Script("GET", "/silent", FakeAnswer().Json(R"({"value": "https://late.example.org/"})").Delay(600000));
  auto silent = Start("/silent");
  ASSERT_TRUE(testsupport::RunLoopUntil([&] { return !server_.RequestsTo("/silent").empty(); }));
  timers_.Advance(4999);
  EXPECT_EQ(0, results_);
  timers_.Advance(1);
  EXPECT_EQ(1, results_);
  EXPECT_EQ(std::make_pair(0L, std::wstring()), *result_);
  EXPECT_FALSE(silent->IsRunning());
}

TEST_F(URLFetcherTest, WithoutCredentialsTheFetchFailsAtOnce) {
  settings_.values.clear();
  auto fetcher = std::make_unique<mdl::URLFetcher>(account_, Wide(server_.Url("/api/url")), timers_);
  connection_ = fetcher->ConnectOnURLGetFinished([this](long code, const std::wstring& url) {
    ++results_;
    result_ = std::make_pair(code, url);
  });
  fetcher->Fetch();
  EXPECT_EQ(1, results_);
  EXPECT_EQ(std::make_pair(0L, std::wstring()), *result_);
  EXPECT_TRUE(server_.RequestsTo("/api/url").empty());
}

TEST_F(URLFetcherTest, ACancelledOrDestroyedFetchTellsNothing) {
  server_.Script("GET", "/slow", FakeAnswer().Json(R"({"value": "https://late.example.org/"})").Delay(500));
  auto cancelled = Start("/slow");
  cancelled->Cancel();
  EXPECT_FALSE(cancelled->IsRunning());
  {
    auto destroyed = Start("/slow");
  }
  // The listener destroys the fetcher while it handles the result, which
  // comes after the answers to the two withdrawn requests would have.
  server_.Script("GET", "/after", FakeAnswer().Json(R"({"value": "https://pbx.example.org/"})").Delay(1000));
  std::unique_ptr<mdl::URLFetcher> owned = std::make_unique<mdl::URLFetcher>(account_, Wide(server_.Url("/after")), timers_);
  std::wstring got;
  boost::signals2::scoped_connection c = owned->ConnectOnURLGetFinished([&](long, const std::wstring& url) {
    got = url;
    owned.reset();
  });
  owned->Fetch();
  ASSERT_TRUE(testsupport::RunLoopUntil([&] { return !owned; }));
  EXPECT_EQ(L"https://pbx.example.org/", got);
  EXPECT_EQ(0, results_);
  timers_.Advance(60000);
  EXPECT_EQ(0, results_);
}

}  // namespace
