// The HTTP proxy of the local web server: curl posts the page's request,
// the fake server is where it goes, and a channel of the test's own hears
// the "httpResponse" events.
#include <gtest/gtest.h>

#include <boost/property_tree/json_parser.hpp>
#include <boost/property_tree/ptree.hpp>

#include "engine/http/http_manager.h"
#include "engine/webserver/notification_channel.h"
#include "engine/webserver/proxy_handler.h"
#include "fixtures/fake_server/fake_server.h"
#include "support/glib_loop.h"
#include "support/temp_dir.h"
#include "web_test_support.h"

namespace {

using namespace webtest;

// Holds the parsed events in arrival order, so a test can check both how many answers came and in
// which order.
class ResponseLog : public mdl::notifchannel::INotificationChannel {
 public:
  bool Accepts(const std::string& type) override { return type == "httpResponse"; }
  void Notify(const std::string& message) override {
    boost::property_tree::ptree event;
    std::istringstream in(message);
    // The parser keeps JSON values as text and throws on a malformed message, which is why the
    // tests compare codes as strings such as "200".
    boost::property_tree::read_json(in, event);
    events.push_back(event);
  }
  std::vector<boost::property_tree::ptree> events;
};

class ProxyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    mdl::webserver::HttpServerSettings settings = LoopbackSettings();
    const std::string target = "127.0.0.1:" + std::to_string(fake.Port());
    // "vm" is this machine in the test host's /etc/hosts.
    settings.proxyHosts = {target, "vm:" + std::to_string(fake.Port())};
    server = StartedServer(settings);
    ASSERT_NE(server->GetPort(), 0);
    proxy = std::make_unique<sdk::rest::ApiRequestProxyHandler>(
        http, mdl::webserver::ProxyTargetPolicy(settings.proxyHosts));
    // The handler goes in by plain pointer; the fixture's unique_ptr keeps ownership.
    server->AddHandler(L"/api/httpproxy/request", proxy.get());
    mdl::notifchannel::NotificationChannelManager::Instance()->AddChannel(log);
  }

  // The reply is only the proxy's own verdict on the request, with an id when it is taken. What
  // the target answered arrives later in the log, once the loop has turned.
  Reply Post(const std::string& body, const std::string& type = "application/json") {
    return Curl({"-H", "Content-Type: " + type, "--data-binary", body,
                 "http://127.0.0.1:" + std::to_string(server->GetPort()) + "/api/httpproxy/request"});
  }

  // Both values are pasted in unescaped, so a quote or backslash in either would change the JSON.
  std::string Document(const std::string& url, const std::string& method) {
    return "{\"url\": \"" + url + "\", \"method\": \"" + method + "\"}";
  }

  testsupport::TempDir temp;
  // Built on temp's directory, so it must stay declared after temp: it is then constructed later
  // and destroyed earlier.
  testsupport::FakeServer fake{temp.Path()};
  boost::shared_ptr<mdl::HttpManager> http = boost::make_shared<mdl::HttpManager>(nullptr, "ua");
  boost::shared_ptr<mdl::webserver::HttpServer> server;
  std::unique_ptr<sdk::rest::ApiRequestProxyHandler> proxy;
  boost::shared_ptr<ResponseLog> log = boost::make_shared<ResponseLog>();
};

TEST_F(ProxyTest, RequestsGoOutInOrderAndComeBackAsEvents) {
  // The delay makes the order check count: if both requests ran at once, the fast answer would
  // overtake and id 2 would be logged first.
  fake.Script("GET", "/slow", testsupport::FakeAnswer(200, "first").Delay(300));
  fake.Script("POST", "/fast", testsupport::FakeAnswer(201, "second \xc3\xa9"));
  const Reply first = Post(Document(fake.Url("/slow"), "GET"));
  EXPECT_EQ(first.status, 200);
  // Compared byte for byte, so the indentation, the final newline and the quotes around the id are
  // all part of what is checked.
  EXPECT_EQ(first.body, "{\n    \"requestId\": \"1\"\n}\n");
  const Reply second = Post("{\"url\": \"" + fake.Url("/fast") +
                            "\", \"method\": \"POST\", \"body\": \"{}\", \"contentType\": \"application/json\", "
                            "\"accepts\": \"text/plain\"}");
  EXPECT_EQ(second.body, "{\n    \"requestId\": \"2\"\n}\n");
  // An assertion, because the indexing below is valid only once both events are there.
  ASSERT_TRUE(testsupport::RunLoopUntil([&] { return log->events.size() == 2; }));
  EXPECT_EQ(log->events[0].get<std::string>("requestId"), "1");
  EXPECT_EQ(log->events[0].get<std::string>("responseCode"), "200");
  EXPECT_EQ(log->events[0].get<std::string>("curlCode"), "0");
  EXPECT_EQ(log->events[0].get<std::string>("contents"), "first");
  EXPECT_EQ(log->events[1].get<std::string>("requestId"), "2");
  EXPECT_EQ(log->events[1].get<std::string>("responseCode"), "201");
  // The two escaped bytes are one UTF-8 character, which must survive the trip through the event's
  // JSON.
  EXPECT_EQ(log->events[1].get<std::string>("contents"), "second \xc3\xa9");
  const auto posted = fake.RequestsTo("/fast");
  ASSERT_EQ(posted.size(), 1u);
  EXPECT_EQ(posted[0].body, "{}");
  EXPECT_EQ(posted[0].Header("Accept").value_or(""), "text/plain");
  EXPECT_EQ(posted[0].Header("Content-Type").value_or(""), "application/json");
  // Nothing of the user rides along.
  EXPECT_FALSE(posted[0].Header("Authorization"));
  EXPECT_FALSE(posted[0].Header("Cookie"));
  EXPECT_EQ(posted[0].query, "");
  EXPECT_EQ(proxy->PendingCount(), 0u);
}

TEST_F(ProxyTest, RefusesWhatItMustNotSend) {
  const std::string port = std::to_string(fake.Port());
  struct Row {
    const char* name;
    std::string body;
    std::string type;
    int status;
  };
  const std::vector<Row> rows = {
      {"no method", "{\"url\": \"" + fake.Url("/") + "\"}", "application/json", 400},
      {"a method in lower case", Document(fake.Url("/"), "get"), "application/json", 400},
      {"no JSON", "url=x", "application/json", 400},
      {"no body", "", "application/json", 503},
      {"a body of another type", Document(fake.Url("/"), "GET"), "text/plain", 415},
      {"a local file", Document("file:///etc/passwd", "GET"), "application/json", 403},
      {"a host not listed", Document("http://127.0.0.1:1/", "GET"), "application/json", 403},
      {"a listed host on another port", Document("http://vm:1/", "GET"), "application/json", 403},
      {"a listed name that is this machine", Document("http://vm:" + port + "/", "GET"), "application/json", 403},
      {"user information before another host",
       Document("http://127.0.0.1:" + port + "@attacker.example/", "GET"), "application/json", 403},
      {"the link's metadata service", Document("http://169.254.169.254/latest/meta-data/", "GET"),
       "application/json", 403},
      {"a header line in a value",
       "{\"url\": \"" + fake.Url("/") + "\", \"method\": \"GET\", \"accepts\": \"a\\r\\nCookie: x\"}",
       "application/json", 400},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(Post(row.body, row.type).status, row.status) << row.name;
  }
  // Has to come before the last post, which is accepted and may reach the fake server.
  EXPECT_TRUE(fake.Requests().empty());
  // None took an id.
  EXPECT_EQ(Post(Document(fake.Url("/"), "GET")).body, "{\n    \"requestId\": \"1\"\n}\n");
}

TEST_F(ProxyTest, RedirectsAreNotFollowed) {
  // The redirect leads back to the fake server, whose address is listed, so the target list alone
  // would not explain a missing second request.
  fake.Script("GET", "/moved", testsupport::FakeAnswer::Redirect(302, fake.Url("/inside")));
  // 200 says the proxy took the request; the 302 shows up only in the event.
  EXPECT_EQ(Post(Document(fake.Url("/moved"), "GET")).status, 200);
  ASSERT_TRUE(testsupport::RunLoopUntil([&] { return log->events.size() == 1; }));
  EXPECT_EQ(log->events[0].get<std::string>("responseCode"), "302");
  // Means something only after the event has come, since before that a followed redirect could
  // still be under way.
  EXPECT_TRUE(fake.RequestsTo("/inside").empty());
}

}  // namespace
