#include <curl/curl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <list>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <boost/algorithm/string/case_conv.hpp>

#include "brisolutils/test/log_capture.h"
#include "brisolutils/thread_switcher.h"
#include "engine/http/curl_multi.h"
#include "http_test_support.h"
#include "support/inherited_descriptors.h"

namespace {

using httptest::Outcome;
using httptest::Wide;
using testsupport::FakeAnswer;

class HttpRequestTest : public ::testing::Test, protected httptest::HttpFixture {
 protected:
  testsupport::TempDir temp_;
  testsupport::FakeServer server_{temp_.Path()};
};

TEST_F(HttpRequestTest, AGetCompletesWithTheAnswerItsHeadersAndANotification) {
  server_.Script("GET", "/hello", FakeAnswer(200, "hi there").Header("X-Reply", "yes"));
  Outcome outcome;
  const mdl::HttpRequestPtr request = Request(server_.Url("/hello?t=secret&x=1"), outcome);
  request->AddHeader(L"Accept: text/plain");
  EXPECT_EQ(std::list<std::wstring>{L"Accept: text/plain"}, request->GetHeaders());
  request->Get();
  ASSERT_TRUE(Wait(outcome));

  EXPECT_EQ(1, outcome.successes);
  EXPECT_EQ(0, outcome.failures);
  EXPECT_EQ(200, outcome.responseCode);
  EXPECT_EQ("hi there", request->GetResponse());
  EXPECT_EQ(server_.Url("/hello?t=secret&x=1"), request->GetUrl());
  const std::list<std::wstring> headers = request->GetHeaders();
  ASSERT_FALSE(headers.empty());
  EXPECT_EQ(0u, headers.front().find(L"HTTP/1.1 200")) << brisol::WideToUtf8(headers.front());
  EXPECT_NE(headers.end(), std::find(headers.begin(), headers.end(), L"X-Reply: yes\r\n"));
  EXPECT_EQ(L"\r\n", headers.back());

  const std::vector<testsupport::RecordedRequest> received = server_.RequestsTo("/hello");
  ASSERT_EQ(1u, received.size());
  EXPECT_EQ("t=secret&x=1", received[0].query);
  EXPECT_EQ("VozeRudiv-test/1.0", received[0].Header("User-Agent"));
  EXPECT_EQ("text/plain", received[0].Header("Accept"));

  ASSERT_EQ(1u, completed_.Payloads().size());
  const auto& payload = completed_.Payloads()[0];
  EXPECT_EQ(headers, boost::any_cast<std::list<std::wstring>>(payload.at(L"headers")));
  EXPECT_EQ(200, boost::any_cast<long>(payload.at(L"responseCode")));
  EXPECT_EQ(CURLE_OK, boost::any_cast<CURLcode>(payload.at(L"curlCode")));
  EXPECT_EQ(server_.Url("/hello?t=secret&x=1"), boost::any_cast<std::string>(payload.at(L"url")));
}

// The URL sent is the one GetUrl and the notification report, in UTF-8
// (libcurl percent-encodes its path), and a header line leaves in UTF-8 too.
TEST_F(HttpRequestTest, TextBeyondAsciiLeavesAsUtf8) {
  server_.Script("GET", "/files/<name>", FakeAnswer(200, "found"));
  Outcome outcome;
  const std::string url = server_.Url("/files/grüße");
  const mdl::HttpRequestPtr request = Request(url, outcome);
  request->AddHeader(L"X-Name: Jürgen");
  EXPECT_EQ(std::list<std::wstring>{L"X-Name: Jürgen"}, request->GetHeaders());
  request->Get();
  ASSERT_TRUE(Wait(outcome));

  EXPECT_EQ(200, outcome.responseCode);
  EXPECT_EQ(url, request->GetUrl());
  ASSERT_EQ(1u, completed_.Payloads().size());
  EXPECT_EQ(url, boost::any_cast<std::string>(completed_.Payloads()[0].at(L"url")));
  const std::vector<testsupport::RecordedRequest> received = server_.Requests();
  ASSERT_EQ(1u, received.size());
  EXPECT_EQ("/files/gr%c3%bc%c3%9fe", boost::algorithm::to_lower_copy(received[0].path));
  // The server reads header bytes one character each, as HTTP has them.
  EXPECT_EQ(brisol::WideToUtf8(brisol::Widen("J\xc3\xbcrgen")), received[0].Header("X-Name"));
}

TEST_F(HttpRequestTest, LogLinesShowNeitherTheQueryNorTheBodies) {
  server_.Script("POST", "/login", FakeAnswer(200, "token=answer-secret"));
  // A URL's user information as the log shows it.
  const auto withUser = [](std::string url, const std::string& userInfo) {
    return url.insert(url.find("://") + 3, userInfo);
  };
  const struct {
    std::string url;
    std::string logged;
  } cases[] = {
      {server_.Url("/login?t=query-secret"), server_.Url("/login")},
      {withUser(server_.Url("/login?t=query-secret"), "anna:url-secret@"), withUser(server_.Url("/login"), "anna:***@")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    testsupport::LogCapture capture;
    Outcome outcome;
    mdl::HttpRequestPtr request =
        Watch(boost::make_shared<mdl::MemHttpRequest>(manager_, Wide(c.url), L"anna", L"password-secret",
                                                      outcome.OnSuccess(), outcome.OnFailure()),
              outcome);
    request->SetBody("pwd=body-secret");
    request->Post();
    ASSERT_TRUE(Wait(outcome));
    request.reset();

    const std::vector<std::string> lines = capture.Lines();
    EXPECT_THAT(lines, testing::Contains(testing::HasSubstr("Stripped Url = " + c.logged + ", response: 200")));
    for (const std::string& line : lines) {
      EXPECT_THAT(line, testing::Not(testing::HasSubstr("secret"))) << line;
    }
  }
}

TEST_F(HttpRequestTest, OnlyTheTwoHundredsAreSuccess) {
  struct Case {
    int status;
    bool success;
  };
  const std::vector<Case> cases = {{200, true}, {204, true}, {299, true}, {304, false}, {401, false}, {500, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.status);
    const std::string path = "/status/" + std::to_string(c.status);
    server_.Script("GET", path, FakeAnswer(c.status));
    Outcome outcome;
    const mdl::HttpRequestPtr request = Watch(
        boost::make_shared<mdl::MemHttpRequest>(manager_, Wide(server_.Url(path)), L"", L"", outcome.OnSuccess(),
                                                outcome.OnFailure()),
        outcome);
    request->Get();
    ASSERT_TRUE(Wait(outcome));
    EXPECT_EQ(c.success ? 1 : 0, outcome.successes);
    EXPECT_EQ(c.success ? 0 : 1, outcome.failures);
    EXPECT_EQ(1, outcome.callbacks);
    EXPECT_EQ(c.status, outcome.responseCode);
    if (!c.success) {
      EXPECT_EQ(CURLE_OK, outcome.curlCode);
    }
  }
}

TEST_F(HttpRequestTest, TransportErrorsFailWithoutAStatus) {
  struct Case {
    const char* what;
    std::function<void()> prepare;
    int timeoutS;
    int curlCode;
  };
  const std::vector<Case> cases = {
      {"refused", [this] { server_.SetListening(false); }, 10, CURLE_COULDNT_CONNECT},
      {"closed without an answer", [this] { server_.Script("GET", "/", FakeAnswer::Close()); }, 10, CURLE_GOT_NOTHING},
      {"timed out after the headers",
       [this] { server_.Script("GET", "/", FakeAnswer(200, std::string(10, 'x')).StallAfter(2)); }, 1,
       CURLE_OPERATION_TIMEDOUT},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.prepare();
    Outcome outcome;
    const mdl::HttpRequestPtr request = Request(server_.Url("/"), outcome);
    request->SetTimeout(c.timeoutS);
    request->Get();
    ASSERT_TRUE(Wait(outcome));
    EXPECT_EQ(1, outcome.failures);
    EXPECT_EQ(c.curlCode, outcome.curlCode);
    EXPECT_EQ(0, outcome.responseCode);
    server_.SetListening(true);
  }
}

TEST_F(HttpRequestTest, ARedirectedPostStaysAPostAndKeepsOnlyTheFinalHeaders) {
  server_.Script("POST", "/old", FakeAnswer::Redirect(302, "/new").Header("X-First", "1"));
  server_.Script("POST", "/new", FakeAnswer(201, "made").Header("X-Final", "1"));
  Outcome outcome;
  const mdl::HttpRequestPtr request = Request(server_.Url("/old"), outcome);
  request->SetBody("payload");
  // The server's "100 Continue" is one more response before the real ones.
  request->AddHeader(L"Expect: 100-continue");
  request->PostWithContentType(L"text/plain");
  ASSERT_TRUE(Wait(outcome));

  EXPECT_EQ(201, outcome.responseCode);
  const std::list<std::wstring> headers = request->GetHeaders();
  EXPECT_EQ(0u, headers.front().find(L"HTTP/1.1 201")) << brisol::WideToUtf8(headers.front());
  for (const std::wstring& line : headers) {
    EXPECT_EQ(std::wstring::npos, line.find(L"X-First")) << brisol::WideToUtf8(line);
    EXPECT_EQ(std::wstring::npos, line.find(L"Continue")) << brisol::WideToUtf8(line);
  }
  const std::vector<testsupport::RecordedRequest> moved = server_.RequestsTo("/new");
  ASSERT_EQ(1u, moved.size());
  EXPECT_EQ("POST", moved[0].method);
  EXPECT_EQ("payload", moved[0].body);
  EXPECT_EQ("text/plain", moved[0].Header("Content-Type"));
}

TEST_F(HttpRequestTest, EachVerbSendsItsMethodAndBody) {
  struct Case {
    const char* method;
    std::function<void(mdl::IHttpRequest&)> start;
    std::string body;
    std::optional<std::string> contentType;
  };
  const std::string bytes("a\0b\xff", 4);
  // libcurl's own choice for a body without a type of the caller's.
  const std::string kForm = "application/x-www-form-urlencoded";
  const std::vector<Case> cases = {
      {"GET", [](mdl::IHttpRequest& r) { r.Get(); }, "", std::nullopt},
      {"PUT", [](mdl::IHttpRequest& r) { r.Put(); }, bytes, kForm},
      {"PUT", [](mdl::IHttpRequest& r) { r.Put(); }, "", kForm},
      {"DELETE", [](mdl::IHttpRequest& r) { r.Delete(); }, "", std::nullopt},
      {"POST", [](mdl::IHttpRequest& r) { r.Post(); }, bytes, kForm},
      {"POST", [](mdl::IHttpRequest& r) { r.PostWithContentType(L"application/json"); }, "{}", "application/json"},
      {"SEARCH", [](mdl::IHttpRequest& r) { r.Search(L"text/xml"); }, "<q/>", "text/xml"},
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.method);
    const std::string path = "/verb/" + std::to_string(i);
    Outcome outcome;
    const mdl::HttpRequestPtr request = Request(server_.Url(path), outcome);
    if (c.method != std::string("GET") && c.method != std::string("DELETE")) request->SetBody(c.body);
    c.start(*request);
    ASSERT_TRUE(Wait(outcome));
    const std::vector<testsupport::RecordedRequest> received = server_.RequestsTo(path);
    ASSERT_EQ(1u, received.size());
    EXPECT_EQ(c.method, received[0].method);
    EXPECT_EQ(c.body, received[0].body);
    EXPECT_EQ(c.contentType, received[0].Header("Content-Type"));
  }
}

TEST_F(HttpRequestTest, CredentialsAnswerTheServersChallenge) {
  server_.Script("GET", "/private",
                 {FakeAnswer(401).Header("WWW-Authenticate", "Basic realm=\"pbx\""), FakeAnswer(200, "ok")});
  Outcome outcome;
  const mdl::HttpRequestPtr request =
      Watch(boost::make_shared<mdl::MemHttpRequest>(manager_, Wide(server_.Url("/private")), L"anna@example.org",
                                                    L"p\u00e4ss", outcome.OnSuccess(), outcome.OnFailure()),
            outcome);
  request->Get();
  ASSERT_TRUE(Wait(outcome));
  EXPECT_EQ(200, outcome.responseCode);
  const std::vector<testsupport::RecordedRequest> received = server_.RequestsTo("/private");
  ASSERT_EQ(2u, received.size());
  // base64 of the UTF-8 of "anna@example.org:päss"
  EXPECT_EQ("Basic YW5uYUBleGFtcGxlLm9yZzpww6Rzcw==", received[1].Header("Authorization"));
}

TEST_F(HttpRequestTest, DataSlotsTakeTheAnswerInsteadOfTheStore) {
  server_.Script("GET", "/stream", FakeAnswer(200, std::string(70000, 'z')));
  Outcome outcome;
  const mdl::HttpRequestPtr request = Request(server_.Url("/stream"), outcome);
  std::string streamed;
  const auto connection =
      request->ConnectOnData([&streamed](const std::vector<char>& bytes) { streamed.append(bytes.begin(), bytes.end()); });
  request->Get();
  ASSERT_TRUE(Wait(outcome));
  EXPECT_EQ(std::string(70000, 'z'), streamed);
  EXPECT_EQ("", request->GetResponse());
}

TEST_F(HttpRequestTest, AnAnswerLongerThanAnswersAreKeptFailsTheRequestOnce) {
  const std::size_t bound = mdl::kHttpMaxKeptAnswer;
  struct Case {
    const char* what;
    FakeAnswer answer;
    bool kept;
  };
  const std::vector<Case> cases = {
      {"as long as the bound", FakeAnswer(200, std::string(bound, 'k')), true},
      {"one byte longer", FakeAnswer(200, std::string(bound + 1, 'k')), false},
      // Stopped once past the bound, not at the end of the exchange.
      {"one that never ends", FakeAnswer(200, std::string(bound + 1000000, 'k')).StallAfter(bound + 100000), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = "/long/" + std::to_string(&c - cases.data());
    server_.Script("GET", path, c.answer);
    testsupport::LogCapture capture;
    Outcome outcome;
    const mdl::HttpRequestPtr request = Watch(
        boost::make_shared<mdl::MemHttpRequest>(manager_, Wide(server_.Url(path)), L"", L"", outcome.OnSuccess(),
                                                outcome.OnFailure()),
        outcome);
    const std::size_t completedBefore = completed_.Payloads().size();
    request->SetTimeout(60);
    request->Get();
    ASSERT_TRUE(testsupport::RunLoopUntil([&outcome] { return outcome.Done(); }, std::chrono::seconds(20)));
    testsupport::RunLoopFor(std::chrono::milliseconds(100));
    EXPECT_EQ(1, outcome.callbacks);
    EXPECT_EQ(1u, completed_.Payloads().size() - completedBefore);
    if (c.kept) {
      EXPECT_EQ(1, outcome.successes);
      EXPECT_EQ(bound, request->GetResponse().size());
    } else {
      EXPECT_EQ(1, outcome.failures);
      EXPECT_EQ(mdl::kHttpAnswerTooLong, outcome.curlCode);
      EXPECT_EQ(0, outcome.responseCode);
      EXPECT_LE(request->GetResponse().size(), bound);
      EXPECT_THAT(capture.Lines(),
                  testing::Contains(testing::HasSubstr("Url = " + server_.Url(path) + ", the answer is longer than " +
                                                       std::to_string(bound) + " bytes: the request fails")));
    }
  }
}

TEST_F(HttpRequestTest, DataSlotsTakeAnswersOfAnyLength) {
  const std::string answer(mdl::kHttpMaxKeptAnswer + 100000, 'z');
  server_.Script("GET", "/stream", FakeAnswer(200, answer));
  Outcome outcome;
  const mdl::HttpRequestPtr request = Request(server_.Url("/stream"), outcome);
  std::size_t streamed = 0;
  const auto connection = request->ConnectOnData([&streamed](const std::vector<char>& bytes) { streamed += bytes.size(); });
  request->Get();
  ASSERT_TRUE(testsupport::RunLoopUntil([&outcome] { return outcome.Done(); }, std::chrono::seconds(20)));
  EXPECT_EQ(1, outcome.successes);
  EXPECT_EQ(answer.size(), streamed);
}

// A thread switcher of the owner thread that counts what is posted to it.
class CountingSwitcher : public IThreadSwitcher {
 public:
  explicit CountingSwitcher(std::atomic<int>& posts) : posts_(posts) {}
  bool Post(const boost::function<void()>& function) override {
    ++posts_;
    return switcher_.Post(function);
  }
  void Close() override { switcher_.Close(); }

 private:
  ThreadSwitcher switcher_;
  std::atomic<int>& posts_;
};

// Each post wakes the GUI thread's loop: an answer that arrives in one read
// crosses over once, however many header lines it has, and the request
// still sees every line, then the body, then its completion.
TEST_F(HttpRequestTest, AnAnswerInOneReadReachesTheOwnerThreadInOnePost) {
  struct Case {
    int status;
    std::string body;
  };
  const std::vector<Case> cases = {{200, "the body"}, {204, ""}, {500, "went wrong"}};
  std::atomic<int> posts{0};
  manager_ = boost::make_shared<mdl::HttpManager>(nullptr, "ua", &mdl::CurlMulti::Create,
                                                  std::make_unique<CountingSwitcher>(posts));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.status);
    FakeAnswer answer(c.status, c.body);
    for (int i = 0; i < 10; ++i) answer.Header("X-Header-" + std::to_string(i), "value " + std::to_string(i));
    const std::string path = "/headers/" + std::to_string(c.status);
    server_.Script("GET", path, answer);
    Outcome outcome;
    const mdl::HttpRequestPtr request = Request(server_.Url(path), outcome);
    std::string body;
    std::vector<std::size_t> linesAtEachChunk;
    const auto data = request->ConnectOnData([&](const std::vector<char>& bytes) {
      EXPECT_FALSE(outcome.Done());
      linesAtEachChunk.push_back(request->GetHeaders().size());
      body.append(bytes.begin(), bytes.end());
    });
    posts = 0;
    request->Get();
    ASSERT_TRUE(Wait(outcome));

    EXPECT_EQ(1, posts.load());
    EXPECT_EQ(c.status, outcome.responseCode);
    // The status line, ten, Content-Length and the blank line.
    const std::list<std::wstring> headers = request->GetHeaders();
    ASSERT_EQ(13u, headers.size());
    EXPECT_EQ(0u, headers.front().find(L"HTTP/1.1 " + std::to_wstring(c.status)));
    EXPECT_EQ(L"X-Header-9: value 9\r\n", *std::next(headers.begin(), 10));
    EXPECT_EQ(c.body, body);
    for (const std::size_t lines : linesAtEachChunk) EXPECT_EQ(13u, lines);
  }
}

// The final response's header lines reach the request whole and in order,
// and nothing of the responses before it stays, also when those came in the
// same read with a body of their own.
TEST_F(HttpRequestTest, TheFinalResponsesHeaderLinesArriveWholeAndInOrder) {
  struct Case {
    const char* name;
    std::vector<FakeAnswer> first;  // the answers before the final one, if any
    bool credentials;
  };
  FakeAnswer final(200, "final body");
  for (int i = 0; i < 10; ++i) final.Header("X-Header-" + std::to_string(i), "value " + std::to_string(i));
  const std::vector<Case> cases = {
      {"one response", {}, false},
      {"a redirect with a body", {FakeAnswer(302, "moved away").Header("X-Earlier", "1")}, false},
      {"a challenge with a body",
       {FakeAnswer(401, "who are you?").Header("WWW-Authenticate", "Basic realm=\"pbx\"").Header("X-Earlier", "1")},
       true},
  };
  for (std::size_t c = 0; c < cases.size(); ++c) {
    SCOPED_TRACE(cases[c].name);
    const std::string path = "/lines/" + std::to_string(c);
    std::vector<FakeAnswer> answers = cases[c].first;
    if (!answers.empty() && answers[0].status == 302) {
      answers[0].Header("Location", path + "/final");
      server_.Script("GET", path + "/final", final);
    } else {
      answers.push_back(final);
    }
    server_.Script("GET", path, answers);
    Outcome outcome;
    const std::wstring url = Wide(server_.Url(path));
    const mdl::HttpRequestPtr request =
        cases[c].credentials
            ? Watch(boost::make_shared<mdl::MemHttpRequest>(manager_, url, L"anna", L"secret",
                                                            mdl::HttpRequestBase::SuccessCallback(),
                                                            mdl::HttpRequestBase::FailureCallback()),
                    outcome)
            : Request(server_.Url(path), outcome);
    request->Get();
    ASSERT_TRUE(Wait(outcome));
    ASSERT_EQ(200, outcome.responseCode);
    EXPECT_EQ("final body", request->GetResponse());

    const std::list<std::wstring> headers = request->GetHeaders();
    ASSERT_FALSE(headers.empty());
    EXPECT_EQ(0u, headers.front().find(L"HTTP/1.1 200 ")) << brisol::WideToUtf8(headers.front());
    EXPECT_EQ(L"\r\n", headers.back());
    std::vector<std::wstring> numbered;
    for (const std::wstring& line : headers) {
      EXPECT_EQ(line == headers.front(), line.compare(0, 5, L"HTTP/") == 0) << brisol::WideToUtf8(line);
      EXPECT_EQ(std::wstring::npos, line.find(L"X-Earlier")) << brisol::WideToUtf8(line);
      EXPECT_EQ(line.size() - 2, line.find(L"\r\n")) << brisol::WideToUtf8(line);
      if (line.compare(0, 9, L"X-Header-") == 0) numbered.push_back(line);
    }
    ASSERT_EQ(10u, numbered.size());
    for (int i = 0; i < 10; ++i) {
      EXPECT_EQ(L"X-Header-" + std::to_wstring(i) + L": value " + std::to_wstring(i) + L"\r\n", numbered[i]);
    }
    ASSERT_EQ(c + 1, completed_.Payloads().size());
    EXPECT_EQ(headers, boost::any_cast<std::list<std::wstring>>(completed_.Payloads()[c].at(L"headers")));
  }
}

// A burst of requests leaves its connections open for the next one, however
// few transfers still run as it ends: new connections cost a handshake each.
TEST_F(HttpRequestTest, ABurstOfRequestsKeepsItsConnectionsForTheNext) {
  // Slow enough that the requests of a burst overlap, one connection each.
  server_.Script("GET", "/burst", FakeAnswer(200, "ok").Delay(200));
  const std::size_t kBurst = 8;
  for (int round = 0; round < 2; ++round) {
    std::vector<Outcome> outcomes(kBurst);
    std::vector<mdl::HttpRequestPtr> requests;
    for (Outcome& outcome : outcomes) {
      requests.push_back(Request(server_.Url("/burst"), outcome));
      requests.back()->Get();
    }
    ASSERT_TRUE(testsupport::RunLoopUntil([&outcomes] {
      return std::all_of(outcomes.begin(), outcomes.end(), [](const Outcome& o) { return o.Done(); });
    }));
  }
  const std::vector<testsupport::RecordedRequest> received = server_.RequestsTo("/burst");
  ASSERT_EQ(2 * kBurst, received.size());
  std::set<std::uint16_t> first;
  std::set<std::uint16_t> second;
  for (std::size_t i = 0; i < received.size(); ++i) (i < kBurst ? first : second).insert(received[i].clientPort);
  EXPECT_EQ(kBurst, first.size());
  EXPECT_EQ(first, second);
}

// An ended request's libcurl handle serves the next: nothing of the first
// request (credentials, its own header lines, body, method, the server's
// cookies) may reach the second.
TEST_F(HttpRequestTest, AnEndedRequestsHandleCarriesNothingIntoTheNext) {
  const FakeAnswer challenge = FakeAnswer(401).Header("WWW-Authenticate", "Basic realm=\"pbx\"");
  // Rounds, so that handles come back to serve again and again.
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    const std::string firstPath = "/first/" + std::to_string(round);
    const std::string nextPath = "/next/" + std::to_string(round);
    server_.Script("POST", firstPath,
                   {challenge, FakeAnswer(200, "ok").Header("Set-Cookie", "session=s3cr3t; Path=/")});
    server_.Script("GET", nextPath, {challenge, FakeAnswer(200, "ok")});
    Outcome first;
    mdl::HttpRequestPtr request =
        Watch(boost::make_shared<mdl::MemHttpRequest>(manager_, Wide(server_.Url(firstPath)), L"anna", L"pw",
                                                      first.OnSuccess(), first.OnFailure()),
              first);
    request->AddHeader(L"X-Secret: 1");
    request->SetBody("body");
    request->Post();
    ASSERT_TRUE(Wait(first));
    ASSERT_EQ(200, first.responseCode);
    request.reset();

    Outcome next;
    request = Request(server_.Url(nextPath), next);
    request->Get();
    ASSERT_TRUE(Wait(next));
    // No credentials any more: the challenge is the answer.
    EXPECT_EQ(401, next.responseCode);
    const std::vector<testsupport::RecordedRequest> received = server_.RequestsTo(nextPath);
    ASSERT_EQ(1u, received.size());
    const testsupport::RecordedRequest& sent = received.back();
    EXPECT_EQ("GET", sent.method);
    EXPECT_EQ("", sent.body);
    for (const char* name : {"Authorization", "Cookie", "X-Secret", "Content-Type"}) {
      EXPECT_EQ(std::nullopt, sent.Header(name)) << name;
    }
  }
}

// libcurl keeps a connection for the next request: a program the process
// starts (the web engine's processes) must not hold it, nor what it carries.
TEST_F(HttpRequestTest, AProgramStartedAfterARequestHoldsNoConnectionOfIt) {
  server_.Script("GET", "/kept", FakeAnswer(200, "ok"));
  Outcome outcome;
  const mdl::HttpRequestPtr request = Request(server_.Url("/kept"), outcome);
  request->Get();
  ASSERT_TRUE(Wait(outcome));
  ASSERT_EQ(1, outcome.successes);
  // The client ends of the connections to the server (the server's own
  // sockets in this process are the fake's, not the program's).
  const std::set<std::string> ours = testsupport::SocketsOnPorts({server_.Port()}, testsupport::End::Peer);
  ASSERT_FALSE(ours.empty()) << "the connection was not kept";
  EXPECT_EQ(testsupport::HeldByAChild(ours), std::vector<std::string>{});
}

TEST_F(HttpRequestTest, ARequestReleasedMidTransferReportsNothing) {
  server_.Script("GET", "/slow", FakeAnswer(200, std::string(100, 'x')).StallAfter(5));
  Outcome outcome;
  mdl::HttpRequestPtr request = Request(server_.Url("/slow"), outcome);
  request->Get();
  ASSERT_TRUE(testsupport::RunLoopUntil([&request] { return request->GetResponse() == "xxxxx"; }));
  request.reset();
  EXPECT_TRUE(testsupport::RunLoopUntil([this] { return server_.RequestsTo("/slow").at(0).aborted; }));
  testsupport::RunLoopFor(std::chrono::milliseconds(100));
  EXPECT_FALSE(outcome.Done());
  EXPECT_TRUE(completed_.Payloads().empty());
}

TEST_F(HttpRequestTest, ResetTransfersFailsTheTransfersUnderWay) {
  EXPECT_TRUE(manager_->WasReset());
  manager_->ClearWasReset();
  EXPECT_FALSE(manager_->WasReset());

  server_.Script("GET", "/slow", FakeAnswer(200, std::string(100, 'x')).StallAfter(5));
  Outcome outcome;
  const mdl::HttpRequestPtr request = Request(server_.Url("/slow"), outcome);
  request->Get();
  ASSERT_TRUE(testsupport::RunLoopUntil([&request] { return !request->GetResponse().empty(); }));
  manager_->ResetTransfers();
  EXPECT_TRUE(manager_->WasReset());
  ASSERT_TRUE(Wait(outcome));
  EXPECT_EQ(CURLE_ABORTED_BY_CALLBACK, outcome.curlCode);
  EXPECT_EQ(0, outcome.responseCode);

  // The new multi handle carries on.
  Outcome next;
  const mdl::HttpRequestPtr again = Request(server_.Url("/nothing"), next);
  again->Get();
  ASSERT_TRUE(Wait(next));
  EXPECT_EQ(404, next.responseCode);
}

TEST_F(HttpRequestTest, WithoutAMultiHandleEveryRequestFails) {
  manager_ = boost::make_shared<mdl::HttpManager>(nullptr, "ua", [] { return std::unique_ptr<mdl::CurlMulti>(); });
  Outcome outcome;
  const mdl::HttpRequestPtr request = Request(server_.Url("/"), outcome);
  request->Get();
  ASSERT_TRUE(Wait(outcome));
  EXPECT_EQ(CURLE_FAILED_INIT, outcome.curlCode);
  EXPECT_TRUE(server_.Requests().empty());
}

TEST_F(HttpRequestTest, ARequestStartsOnceAndOnlyWhileItsManagerExists) {
  Outcome outcome;
  const mdl::HttpRequestPtr request = Request(server_.Url("/"), outcome);
  request->Get();
  EXPECT_THROW(request->Get(), mdl::HttpRequestException);
  EXPECT_THROW(request->Post(), mdl::HttpRequestException);
  EXPECT_THROW(request->AddHeader(L"X: y"), mdl::HttpRequestException);
  EXPECT_THROW(request->SetBody("late"), mdl::HttpRequestException);
  EXPECT_THROW(request->SetTimeout(5), mdl::HttpRequestException);
  ASSERT_TRUE(Wait(outcome));

  const boost::weak_ptr<mdl::HttpManager> gone = boost::make_shared<mdl::HttpManager>(nullptr, "ua");
  EXPECT_THROW(mdl::MemHttpRequest(gone, L"http://127.0.0.1/"), mdl::HttpRequestException);
}

TEST_F(HttpRequestTest, DestroyingTheManagerEndsTransfersUntold) {
  server_.Script("GET", "/slow", FakeAnswer(200, std::string(100, 'x')).StallAfter(5));
  Outcome outcome;
  const mdl::HttpRequestPtr request = Request(server_.Url("/slow"), outcome);
  request->Get();
  ASSERT_TRUE(testsupport::RunLoopUntil([&request] { return !request->GetResponse().empty(); }));
  manager_.reset();
  EXPECT_TRUE(testsupport::RunLoopUntil([this] { return server_.RequestsTo("/slow").at(0).aborted; }));
  testsupport::RunLoopFor(std::chrono::milliseconds(50));
  EXPECT_FALSE(outcome.Done());
}

}  // namespace
