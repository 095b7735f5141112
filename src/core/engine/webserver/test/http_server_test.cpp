// The local web server against real clients on loopback: curl, raw sockets
// and the Python WebSocket client.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <civetweb.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "brisolutils/thread_switcher.h"
#include "engine/webserver/notification_channel.h"
#include "support/glib_loop.h"
#include "support/inherited_descriptors.h"
#include "support/spawned_process.h"
#include "support/thread_wait.h"
#include "web_test_support.h"

namespace {

using namespace webtest;
using mdl::webserver::ContentType;
using mdl::webserver::HttpServer;
using mdl::webserver::IHttpServer;

// Answers GET with a small document and POST with the body it read.
class EchoHandler : public mdl::webserver::IRequestHandler {
 public:
  explicit EchoHandler(IHttpServer& server) : server_(server) {}
  bool HandleGet(mg_connection* connection) override {
    server_.SendResponse(connection, 200, ContentType::ApplicationJson, "{\"ok\": \"true\"}");
    return true;
  }
  bool HandlePost(mg_connection* connection) override {
    const mdl::webserver::RequestBody body = mdl::webserver::ReadRequestBody(connection);
    if (body.status != 0) {
      server_.SendResponse(connection, body.status);
    } else {
      server_.SendResponse(connection, 200, ContentType::TextPlain, body.bytes);
    }
    return true;
  }

 private:
  IHttpServer& server_;
};

// Writes the replies whose bytes the tests compare.
class ReplyHandler : public mdl::webserver::IRequestHandler {
 public:
  explicit ReplyHandler(IHttpServer& server) : server_(server) {}
  bool HandleGet(mg_connection* connection) override {
    const std::string uri = mg_get_request_info(connection)->local_uri;
    if (uri == "/reply/503") server_.SendResponse(connection, 503, ContentType::ApplicationJson, "{}");
    if (uri == "/reply/none") server_.SendResponse(connection, 200, ContentType::None, "dropped");
    if (uri == "/reply/empty") server_.SendResponse(connection, 400);
    return true;
  }

 private:
  IHttpServer& server_;
};

// Waits for the GUI thread, as the handlers of queries do; tells when it
// has begun to.
class WaitingHandler : public mdl::webserver::IRequestHandler {
 public:
  explicit WaitingHandler(IHttpServer& server) : server_(server) {}
  bool HandlePost(mg_connection* connection) override {
    {
      std::lock_guard<std::mutex> lock(mutex);
      ++entered;
    }
    changed.notify_all();
    try {
      ExecuteAndWait(server_.GetThreadSwitcher(), [] {});
      server_.SendResponse(connection, 200);
    } catch (const std::exception&) {
      server_.SendResponse(connection, 503);
    }
    return true;
  }
  std::mutex mutex;
  std::condition_variable changed;
  int entered = 0;

 private:
  IHttpServer& server_;
};

std::string UpgradeRequest(std::uint16_t port) {
  return "GET /events HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) +
         "\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
         "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n\r\n";
}

std::size_t ThreadsOfTheProcess() {
  const std::filesystem::directory_iterator tasks("/proc/self/task");
  return static_cast<std::size_t>(std::distance(begin(tasks), end(tasks)));
}

// What each of civetweb's listening threads is blocked in
// (testsupport::ThreadSyscall), by thread.
std::vector<std::string> ListeningThreadWaits() {
  std::vector<std::string> waits;
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
    std::ifstream comm(task.path() / "comm");
    std::string name;
    std::getline(comm, name);
    if (name == "civetweb-master") waits.push_back(testsupport::ThreadSyscall(std::stoi(task.path().filename())));
  }
  return waits;
}

// Every listening thread of the process, `threads` of them, waits with no
// timeout.
bool ListenersWaitWithoutTimeout(std::size_t threads, std::vector<std::string>& seen) {
  return testsupport::Within(std::chrono::seconds(10), [&] {
    seen = ListeningThreadWaits();
    return seen.size() == threads && std::all_of(seen.begin(), seen.end(), testsupport::WaitsWithoutTimeout);
  });
}

std::string Joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += "[" + line + "] ";
  return text;
}

class HttpServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    server = StartedServer(LoopbackSettings());
    port = server->GetPort();
    ASSERT_NE(port, 0);
    echo = std::make_unique<EchoHandler>(*server);
    replies = std::make_unique<ReplyHandler>(*server);
    server->AddHandler(L"/echo", echo.get());
    server->AddHandler(L"/reply/*", replies.get());
  }

  std::string Url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port) + path; }

  // Every WebSocket client that the test expects is attached.
  bool Attached(std::size_t count) {
    return testsupport::RunLoopUntil([&] { return server->GetWebSocketCount() == count; }, std::chrono::seconds(30));
  }

  void BroadcastNumbered(int count, std::size_t padding = 0, int first = 0) {
    const std::string pad(padding, 'p');
    for (int n = first; n < first + count; ++n) {
      mdl::notifchannel::NotificationChannelManager::Instance()->Broadcast(
          "testEvent", "{\"eventType\": \"testEvent\", \"n\": \"" + std::to_string(n) + "\", \"pad\": \"" + pad + "\"}");
    }
  }

  boost::shared_ptr<HttpServer> server;
  std::uint16_t port = 0;
  std::unique_ptr<EchoHandler> echo;
  std::unique_ptr<ReplyHandler> replies;
};

TEST_F(HttpServerTest, RefusesOtherHostsAndOriginsBeforeAnyHandler) {
  const std::string own = "127.0.0.1:" + std::to_string(port);
  struct Row {
    const char* name;
    std::vector<std::string> arguments;
    int status;
  };
  const std::vector<Row> rows = {
      {"own host", {}, 200},
      {"localhost", {"-H", "Host: localhost:" + std::to_string(port)}, 200},
      {"a name that rebinds to loopback", {"-H", "Host: attacker.example:" + std::to_string(port)}, 403},
      {"own address on another port", {"-H", "Host: 127.0.0.1:1"}, 403},
      {"no Host", {"-H", "Host:"}, 403},
      {"own origin", {"-H", "Origin: http://" + own}, 200},
      {"configured origin", {"-H", "Origin: http://widgets.example:8443"}, 200},
      {"another site", {"-H", "Origin: http://attacker.example"}, 403},
      {"an opaque origin", {"-H", "Origin: null"}, 403},
      {"a POST from another site", {"-H", "Origin: http://attacker.example", "--data", "x"}, 403},
      {"a POST of a local program", {"--data", "x"}, 200},
  };
  for (const Row& row : rows) {
    std::vector<std::string> arguments = row.arguments;
    arguments.push_back(Url("/echo"));
    const Reply reply = Curl(arguments);
    EXPECT_EQ(reply.status, row.status) << row.name << "\n" << reply.head;
  }
}

TEST_F(HttpServerTest, RefusesOtherUsersOfTheMachine) {
  if (geteuid() != 0) GTEST_SKIP() << "needs to run a client as another user";
  const std::string command = "setpriv --reuid=65534 --regid=65534 --clear-groups curl -s -i --max-time 20 " +
                              Quote(Url("/echo"));
  // Closed unanswered, as soon as a worker takes it.
  EXPECT_EQ(ParseReply(OffTheLoop([&] { return Shell(command); })).status, 0);
  EXPECT_EQ(Curl({Url("/echo")}).status, 200);
}

TEST_F(HttpServerTest, ListensOnTheLoopbackAddressWhateverTheSettingsSay) {
  mdl::webserver::HttpServerSettings settings = LoopbackSettings();
  settings.address = L"0.0.0.0";
  const auto open = StartedServer(settings);
  ASSERT_NE(open->GetPort(), 0);
  const std::string listening = Shell("ss -Hltn 'sport = :" + std::to_string(open->GetPort()) + "'");
  EXPECT_NE(listening.find("127.0.0.1:" + std::to_string(open->GetPort())), std::string::npos) << listening;
  EXPECT_EQ(listening.find("0.0.0.0:" + std::to_string(open->GetPort())), std::string::npos) << listening;
  EXPECT_EQ(listening.find("*:" + std::to_string(open->GetPort())), std::string::npos) << listening;
}

// A program the process starts (the web engine's processes) must hold
// neither the listening port nor a client's connection.
TEST_F(HttpServerTest, AProgramStartedWhileAClientIsConnectedHoldsNoServerSocket) {
  const int client = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  ASSERT_GE(client, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(connect(client, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  // Half a request: a worker holds the connection meanwhile.
  const std::string head = "GET /echo HTTP/1.1\r\nHost: 127.0.0.1\r\n";
  ASSERT_EQ(send(client, head.data(), head.size(), 0), static_cast<ssize_t>(head.size()));
  std::set<std::string> ours;
  ASSERT_TRUE(testsupport::RunLoopUntil([&] {
    ours = testsupport::SocketsOnPorts({port}, testsupport::End::Local);
    return ours.size() >= 2;
  }, std::chrono::seconds(10)));
  EXPECT_EQ(testsupport::HeldByAChild(ours), std::vector<std::string>{});
  close(client);
}

TEST_F(HttpServerTest, WebSocketUpgradeOnlyFromAllowedOrigins) {
  const std::string own = "http://127.0.0.1:" + std::to_string(port);
  EXPECT_EQ(OffTheLoop([&] { return WsClient({"origin", std::to_string(port), own}); }), "open\n");
  EXPECT_EQ(OffTheLoop([&] { return WsClient({"origin", std::to_string(port), "http://widgets.example:8443"}); }),
            "open\n");
  EXPECT_EQ(OffTheLoop([&] { return WsClient({"origin", std::to_string(port), "http://attacker.example"}); }),
            "refused 403\n");
  EXPECT_EQ(server->GetWebSocketCount(), 0u);
}

TEST_F(HttpServerTest, RepliesCarryOnlyTheirStatusTypeAndLength) {
  const std::string host = "Host: 127.0.0.1:" + std::to_string(port) + "\r\n\r\n";
  EXPECT_EQ(RawExchange(port, "GET /reply/503 HTTP/1.1\r\n" + host),
            "HTTP/1.1 503 \r\nContent-Type: application/json\r\nContent-Length: 2\r\n\r\n{}");
  EXPECT_EQ(RawExchange(port, "GET /reply/none HTTP/1.1\r\n" + host), "HTTP/1.1 200 OK\r\n\r\n");
  EXPECT_EQ(RawExchange(port, "GET /reply/empty HTTP/1.1\r\n" + host), "HTTP/1.1 400 Bad Request\r\n\r\n");
}

TEST_F(HttpServerTest, RequestBodiesAreBounded) {
  const std::string host = "Host: 127.0.0.1:" + std::to_string(port) + "\r\n";
  struct Row {
    const char* name;
    std::string headers;
    std::string body;
    int status;
    std::string echoed;
  };
  const std::vector<Row> rows = {
      {"a small body", "Content-Length: 5\r\n", "hello", 200, "hello"},
      {"no length", "", "", 200, ""},
      {"a chunked body", "Transfer-Encoding: chunked\r\n", "5\r\nhello\r\n0\r\n\r\n", 200, "hello"},
      {"past the bound", "Content-Length: 1048577\r\n", "", 413, ""},
      {"a length too large to hold", "Content-Length: 99999999999999999999999\r\n", "", 413, ""},
      {"a negative length", "Content-Length: -5\r\n", "", 400, ""},
      {"a length that is no number", "Content-Length: 12abc\r\n", "", 400, ""},
  };
  for (const Row& row : rows) {
    const Reply reply = ParseReply(RawExchange(port, "POST /echo HTTP/1.1\r\n" + host + row.headers + "\r\n" + row.body));
    // civetweb refuses some lengths itself before the handler; either way
    // the worker lives and the request is refused.
    if (row.status == 400 && reply.status != 400) {
      EXPECT_GE(reply.status, 400) << row.name << "\n" << reply.head;
    } else {
      EXPECT_EQ(reply.status, row.status) << row.name << "\n" << reply.head;
    }
    if (row.status == 200) {
      EXPECT_EQ(reply.body, row.echoed) << row.name;
    }
  }
  // A body just past the bound, sent in full.
  const std::string big(mdl::webserver::kMaxRequestBody + 1, 'b');
  const Reply reply = ParseReply(
      RawExchange(port, "POST /echo HTTP/1.1\r\n" + host + "Transfer-Encoding: chunked\r\n\r\n" +
                            [&] {
                              char size[32];
                              std::snprintf(size, sizeof size, "%zx\r\n", big.size());
                              return std::string(size);
                            }() + big + "\r\n0\r\n\r\n"));
  EXPECT_EQ(reply.status, 413);
  EXPECT_EQ(Curl({Url("/echo")}).status, 200) << "the server still answers";
}

TEST_F(HttpServerTest, TakenPortMovesToTheNextAndAStartedServerKeepsItsPort) {
  // This server holds `port`: a second one starting there moves on.
  mdl::webserver::HttpServerSettings settings = LoopbackSettings();
  settings.port = port;
  const auto second = StartedServer(settings);
  EXPECT_GT(second->GetPort(), port);
  EXPECT_EQ(second->Start(), second->GetPort());
  settings.tryNextPort = false;
  const auto third = StartedServer(settings);
  EXPECT_EQ(third->GetPort(), 0);
  third->AddHandler(L"/echo", echo.get());  // does nothing while not running
  second->Stop();
  EXPECT_EQ(second->GetPort(), 0);
}

// An idle server's listening thread sleeps until a connection comes or the
// server stops (civetweb would poll its listener every 2 s to look at its
// stop flag); it still takes connections, stops at once, and waits so
// again once started again.
TEST_F(HttpServerTest, IdleListeningThreadWaitsForAConnectionOrTheStopOnly) {
  std::vector<std::string> seen;
  EXPECT_TRUE(ListenersWaitWithoutTimeout(1, seen)) << Joined(seen);
  EXPECT_EQ(Curl({Url("/echo")}).status, 200);
  EXPECT_TRUE(ListenersWaitWithoutTimeout(1, seen)) << "after a request: " << Joined(seen);
  const auto second = StartedServer(LoopbackSettings());
  ASSERT_NE(second->GetPort(), 0);
  EXPECT_TRUE(ListenersWaitWithoutTimeout(2, seen)) << "two servers: " << Joined(seen);
  // Each stop ends its own server's wait only (the test's time-out would
  // catch a stop that waited for ever).
  second->Stop();
  EXPECT_EQ(ListeningThreadWaits().size(), 1u);
  EXPECT_TRUE(ListenersWaitWithoutTimeout(1, seen)) << "the other stopped: " << Joined(seen);
  server->Stop();
  EXPECT_TRUE(ListeningThreadWaits().empty());
  ASSERT_NE(server->Start(), 0);
  server->AddHandler(L"/echo", echo.get());
  EXPECT_TRUE(ListenersWaitWithoutTimeout(1, seen)) << "started again: " << Joined(seen);
  EXPECT_EQ(Curl({"http://127.0.0.1:" + std::to_string(server->GetPort()) + "/echo"}).status, 200);
}

TEST_F(HttpServerTest, StoppingEndsARequestThatWaitsForTheGuiThread) {
  WaitingHandler waiting(*server);
  server->AddHandler(L"/wait", &waiting);
  auto reply = std::async(std::launch::async, [&] {
    return ParseReply(Shell("curl -s -i --max-time 20 --data x " + Quote(Url("/wait"))));
  });
  {
    // This thread does not turn its loop: the request waits for it.
    std::unique_lock<std::mutex> lock(waiting.mutex);
    ASSERT_TRUE(waiting.changed.wait_for(lock, std::chrono::seconds(20), [&] { return waiting.entered; }));
  }
  // Returns although the request waits for this thread; the request ends
  // (with 503, or closed when civetweb stops writing first).
  server->Stop();
  const int status = reply.get().status;
  EXPECT_TRUE(status == 503 || status == 0) << status;
  // Started again, it serves again.
  ASSERT_NE(server->Start(), 0);
  server->AddHandler(L"/echo", echo.get());
  EXPECT_EQ(Curl({"http://127.0.0.1:" + std::to_string(server->GetPort()) + "/echo"}).status, 200);
}

TEST_F(HttpServerTest, AnswersPingFramesAndJsonPings) {
  const std::string output = OffTheLoop([&] { return WsClient({"ping", std::to_string(port)}); });
  EXPECT_EQ(output,
            "pong abc\n"
            "reply {\"event\": \"pong\", \"seq\": \"7\"}\n"
            "reply {\"event\": \"pong\", \"seq\": \"8\"}\n");
}

TEST_F(HttpServerTest, MessagesPastTheBoundCloseTheConnection) {
  EXPECT_EQ(OffTheLoop([&] { return WsClient({"big", std::to_string(port), "1000"}); }), "open\n");
  EXPECT_EQ(OffTheLoop([&] { return WsClient({"big", std::to_string(port), "100000"}); }), "closed\n");
}

// A client's frame, masked as RFC 6455 asks of clients.
std::string ClientFrame(bool final, int opcode, const std::string& payload) {
  std::string frame(1, static_cast<char>((final ? 0x80 : 0) | opcode));
  const std::uint64_t n = payload.size();
  if (n < 126) {
    frame += static_cast<char>(0x80 | n);
  } else if (n < 65536) {
    frame += static_cast<char>(0x80 | 126);
    for (int shift = 8; shift >= 0; shift -= 8) frame += static_cast<char>((n >> shift) & 0xff);
  } else {
    frame += static_cast<char>(0x80 | 127);
    for (int shift = 56; shift >= 0; shift -= 8) frame += static_cast<char>((n >> shift) & 0xff);
  }
  const char mask[4] = {0x12, 0x34, 0x56, 0x78};
  frame.append(mask, 4);
  for (std::size_t i = 0; i < payload.size(); ++i) frame += static_cast<char>(payload[i] ^ mask[i % 4]);
  return frame;
}

// The server's frames after the upgrade's head, as "text <payload>" (its
// line ends and indentation left out) and "pong <payload>" lines; nothing
// past a frame that has not fully come.
std::vector<std::string> ServerFrames(const std::string& bytes) {
  std::vector<std::string> frames;
  std::size_t at = bytes.find("\r\n\r\n");
  if (at == std::string::npos) return frames;
  at += 4;
  while (at + 2 <= bytes.size()) {
    const int opcode = bytes[at] & 0x0f;
    std::uint64_t length = static_cast<unsigned char>(bytes[at + 1]) & 0x7f;
    std::size_t head = 2;
    if (length >= 126) {
      const std::size_t extra = length == 126 ? 2 : 8;
      if (at + 2 + extra > bytes.size()) break;
      length = 0;
      for (std::size_t i = 0; i < extra; ++i) length = (length << 8) | static_cast<unsigned char>(bytes[at + 2 + i]);
      head += extra;
    }
    if (at + head + length > bytes.size()) break;
    const std::string payload = bytes.substr(at + head, length);
    std::string compact;
    for (std::size_t i = 0; i < payload.size(); ++i) {
      if (payload[i] == '\n') {
        while (i + 1 < payload.size() && payload[i + 1] == ' ') ++i;
      } else {
        compact += payload[i];
      }
    }
    if (opcode == 1) frames.push_back("text " + compact);
    if (opcode == 0xA) frames.push_back("pong " + payload);
    at += head + length;
  }
  return frames;
}

// A message may come in fragments, with control frames between them: the
// server answers the message once it has ended, each message within the
// bound, and closes a connection whose frames break the rules (RFC 6455,
// 5.4) or whose message grows past the bound.
TEST_F(HttpServerTest, FragmentedMessagesAreJoinedWithinTheBound) {
  const std::string pong5 = "text {\"event\": \"pong\",\"seq\": \"5\"}";
  const std::string pong9 = "text {\"event\": \"pong\",\"seq\": \"9\"}";
  const std::string half(40 * 1024, ' ');
  struct Row {
    const char* name;
    std::vector<std::string> frames;
    std::vector<std::string> answers;
    bool closed;
  };
  const std::vector<Row> rows = {
      {"a ping in one frame", {ClientFrame(true, 1, R"({"event": "ping", "sequence": 5})")}, {pong5}, false},
      {"a ping in three frames",
       {ClientFrame(false, 1, R"({"event": "pi)"), ClientFrame(false, 0, R"(ng", "seq)"),
        ClientFrame(true, 0, R"(uence": 5})")},
       {pong5},
       false},
      {"a control frame between the fragments",
       {ClientFrame(false, 1, R"({"event": "ping", )"), ClientFrame(true, 9, "abc"),
        ClientFrame(true, 0, R"("sequence": 5})")},
       {"pong abc", pong5},
       false},
      {"fragments together past the bound, each within it",
       {ClientFrame(false, 1, "[" + half), ClientFrame(true, 0, half + "]")},
       {},
       true},
      {"a continuation with no message under way", {ClientFrame(true, 0, R"({"event": "ping"})")}, {}, true},
      {"a new message before the last one ended",
       {ClientFrame(false, 1, R"({"event": )"), ClientFrame(true, 1, R"({"event": "ping", "sequence": 5})")},
       {},
       true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Connection connection(port);
    ASSERT_TRUE(connection.Connected());
    connection.Send(UpgradeRequest(port));
    for (const std::string& frame : row.frames) connection.Send(frame);
    // A ping of one frame after them tells when all before it was answered.
    connection.Send(ClientFrame(true, 1, R"({"event": "ping", "sequence": 9})"));
    const Connection::Received received = connection.ReadUntil(
        [&](const std::string& bytes) {
          const std::vector<std::string> frames = ServerFrames(bytes);
          return !frames.empty() && frames.back() == pong9;
        },
        std::chrono::seconds(20));
    std::vector<std::string> expected = row.answers;
    if (!row.closed) expected.push_back(pong9);
    EXPECT_EQ(ServerFrames(received.bytes), expected);
    EXPECT_EQ(received.closed, row.closed);
  }
  EXPECT_EQ(Curl({Url("/echo")}).status, 200) << "the server still answers";
}

// Whatever a client sends, the server answers on and the process lives:
// text that is no JSON it reads, nested past the bound included, gets the
// error the API gives for unreadable input.
TEST_F(HttpServerTest, AnswersEveryMessageAndReadsNoneUnbounded) {
  const std::string error = "{\"errorCode\": \"1\", \"message\": \"The message is no JSON document\"}";
  struct Row {
    const char* name;
    std::string text;
    std::string answer;
  };
  const std::vector<Row> rows = {
      {"a ping", "{\"event\": \"ping\", \"sequence\": 5}", "{\"event\": \"pong\", \"seq\": \"5\"}"},
      {"a ping with text beyond ASCII", "{\"event\": \"ping\", \"sequence\": \"caf\xc3\xa9\"}",
       "{\"event\": \"pong\", \"seq\": \"caf\\u00e9\"}"},
      {"another event", "{\"event\": \"initClient\"}", "nothing"},
      {"no JSON", "not json", error},
      {"arrays at the bound", std::string(64, '[') + std::string(64, ']'), "nothing"},
      {"arrays past the bound", std::string(100, '[') + std::string(100, ']'), error},
      {"300 open arrays", std::string(300, '['), error},
      {"10 000 open arrays", std::string(10000, '['), error},
      {"objects past the bound", [] {
         std::string text;
         for (int n = 0; n < 1000; ++n) text += "{\"a\": ";
         return text;
       }(), error},
  };
  std::vector<std::string> arguments = {"answers", std::to_string(port)};
  std::string expected;
  for (const Row& row : rows) {
    arguments.push_back(row.text);
    expected += row.answer + "\n";
  }
  const std::string output = OffTheLoop([&] { return WsClient(arguments); });
  EXPECT_EQ(output, expected);
  EXPECT_EQ(Curl({Url("/echo")}).status, 200) << "the server still answers";
}

// Another user's program that holds 300 connections, or opens each one
// again as soon as the server shuts it, holds up no query of this user's:
// each of its connections is refused as it is accepted, before civetweb
// queues it for a worker, and a refusal costs a few system calls. A server
// that queued the flood gave each of its connections a worker until the
// connection's I/O time-out ended it, and the user's query came after them:
// every query is answered before a held connection could have been timed
// out. The figures are printed (web_server_benchmarks,
// BM_CallQueryBesideAnotherUser_Ours, has them beside the unflooded query).
TEST_F(HttpServerTest, AnotherUsersConnectionsHoldUpNoQuery) {
  if (geteuid() != 0) GTEST_SKIP() << "needs to run a client as another user";
  struct Row {
    const char* kind;
    bool reopen;
  };
  const Row rows[] = {{"idle", false},  {"header", false}, {"body", false}, {"websocket", false},
                      {"idle", true},   {"header", true},  {"body", true},  {"websocket", true}};
  // The program holds a few thousand descriptors (its connections, files,
  // pipes, the toolkit's): whatever looks at each of them per connection
  // shows here as it does there.
  std::vector<std::unique_ptr<FileDescriptor>> held;
  for (int n = 0; n < 2000; ++n) held.push_back(std::make_unique<FileDescriptor>(open("/dev/null", O_RDONLY | O_CLOEXEC)));
  const std::string query = "GET /echo HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) + "\r\n\r\n";
  for (const Row& row : rows) {
    const std::string name = std::string(row.kind) + (row.reopen ? ", reopened" : ", opened once");
    SCOPED_TRACE(name);
    std::vector<std::string> command = {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups",
                                        "/usr/bin/python3", HOLD_CONNECTIONS_SCRIPT, std::to_string(port), "300",
                                        row.kind};
    if (row.reopen) command.push_back("reopen");
    // What the holder says when it ends before it is ready goes with the failure.
    const std::string holderLog = ::testing::TempDir() + "hold_connections-" + std::to_string(getpid()) + ".log";
    testsupport::SpawnedProcess holder(command, holderLog);
    ASSERT_EQ(holder.ReadLine(std::chrono::seconds(60)).value_or("none"), "ready") << [&] {
      std::ifstream said(holderLog);
      return std::string(std::istreambuf_iterator<char>(said), std::istreambuf_iterator<char>());
    }();
    std::vector<std::chrono::microseconds> took;
    for (int n = 0; n < 30; ++n) {
      const auto began = std::chrono::steady_clock::now();
      Connection connection(port);
      ASSERT_TRUE(connection.Connected());
      connection.Send(query);
      const Connection::Received reply = connection.ReadToEnd(std::chrono::seconds(30));
      took.push_back(std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - began));
      EXPECT_EQ(ParseReply(reply.bytes).status, 200) << n;
    }
    holder.Stop();
    std::remove(holderLog.c_str());
    std::sort(took.begin(), took.end());
    std::printf("%-22s this user's queries: median %.1f ms, slowest %.1f ms\n", name.c_str(),
                took[took.size() / 2].count() / 1000.0, took.back().count() / 1000.0);
    EXPECT_LT(took.back(), std::chrono::milliseconds(HttpServer::kIoTimeoutMs))
        << "median " << took[took.size() / 2].count() << " us, slowest " << took.back().count() << " us";
  }
  EXPECT_EQ(server->GetWebSocketCount(), 0u) << "another user's upgrade was never taken";
}

// One peer address holds no more than its share of the workers: past it a
// connection is shut unanswered, while another address is still served,
// and a connection it gives back may be used again.
TEST_F(HttpServerTest, PeerPastItsShareOfConnectionsIsRefused) {
  WaitingHandler waiting(*server);
  server->AddHandler(L"/wait", &waiting);
  std::vector<std::unique_ptr<Connection>> held;
  for (std::size_t n = 0; n < HttpServer::kMaxWebSocketClients; ++n) {
    held.push_back(std::make_unique<Connection>(port));
    held.back()->Send(UpgradeRequest(port));
  }
  ASSERT_TRUE(Attached(HttpServer::kMaxWebSocketClients));
  {
    // Past the bound of clients the upgrade is refused, whoever asks.
    Connection another(port, "127.0.0.2");
    another.Send(UpgradeRequest(port));
    const Connection::Received reply = another.ReadToEnd(std::chrono::seconds(20));
    EXPECT_TRUE(reply.closed);
    EXPECT_EQ(reply.bytes.rfind("HTTP/1.1 101", 0), std::string::npos) << reply.bytes;
  }
  const std::string host = "Host: 127.0.0.1:" + std::to_string(port) + "\r\n";
  const std::size_t waiters = HttpServer::kMaxConnectionsPerPeer - HttpServer::kMaxWebSocketClients;
  for (std::size_t n = 0; n < waiters; ++n) {
    held.push_back(std::make_unique<Connection>(port));
    held.back()->Send("POST /wait HTTP/1.1\r\n" + host + "Content-Length: 1\r\n\r\nx");
  }
  {
    // This thread does not turn its loop: the requests wait for it.
    std::unique_lock<std::mutex> lock(waiting.mutex);
    ASSERT_TRUE(waiting.changed.wait_for(lock, std::chrono::seconds(20),
                                         [&] { return waiting.entered == static_cast<int>(waiters); }));
  }
  const std::string query = "GET /echo HTTP/1.1\r\n" + host + "\r\n";
  struct Row {
    const char* from;
    bool served;
  };
  for (const Row& row : {Row{"127.0.0.1", false}, Row{"127.0.0.2", true}}) {
    Connection connection(port, row.from);
    ASSERT_TRUE(connection.Connected()) << row.from;
    connection.Send(query);
    const Connection::Received reply = connection.ReadToEnd(std::chrono::seconds(20));
    EXPECT_TRUE(reply.closed) << row.from;
    EXPECT_EQ(ParseReply(reply.bytes).status, row.served ? 200 : 0) << row.from << "\n" << reply.bytes;
  }
  // The waiting requests end once the loop turns, and give their share back.
  for (std::size_t n = HttpServer::kMaxWebSocketClients; n < held.size(); ++n) {
    EXPECT_EQ(ParseReply(OffTheLoop([&] { return held[n]->ReadToEnd(std::chrono::seconds(20)); }).bytes).status, 200);
  }
  held.resize(HttpServer::kMaxWebSocketClients);
  EXPECT_EQ(Curl({Url("/echo")}).status, 200);
  held.clear();
  EXPECT_TRUE(Attached(0));
}

// A connection that keeps back the rest of its request is closed within a
// few seconds, not held for the long time-outs of a server on a network.
TEST_F(HttpServerTest, ConnectionThatKeepsBackItsRequestIsClosedSoon) {
  const std::string host = "Host: 127.0.0.1:" + std::to_string(port) + "\r\n";
  struct Row {
    const char* name;
    std::string sent;
    std::chrono::seconds closedWithin;
  };
  const std::vector<Row> rows = {
      {"headers never ended", "POST /echo HTTP/1.1\r\n" + host, std::chrono::seconds(4)},
      {"a body shorter than its length", "POST /echo HTTP/1.1\r\n" + host + "Content-Length: 10\r\n\r\nab",
       std::chrono::seconds(8)},
  };
  // All at once: each waits out the same time-out.
  std::vector<std::unique_ptr<Connection>> connections;
  for (const Row& row : rows) {
    connections.push_back(std::make_unique<Connection>(port));
    connections.back()->Send(row.sent);
  }
  const auto began = std::chrono::steady_clock::now();
  for (std::size_t n = 0; n < rows.size(); ++n) {
    EXPECT_TRUE(connections[n]->ReadToEnd(std::chrono::seconds(40)).closed) << rows[n].name;
    const auto took = std::chrono::steady_clock::now() - began;
    EXPECT_LT(took, rows[n].closedWithin)
        << rows[n].name << ": " << std::chrono::duration_cast<std::chrono::milliseconds>(took).count() << " ms";
  }
}

// The pool is sized for a local API, and every thread of a server ends
// with it.
TEST_F(HttpServerTest, ServerRunsAHandfulOfThreadsAndLeavesNone) {
  const std::size_t before = ThreadsOfTheProcess();
  const auto second = StartedServer(LoopbackSettings());
  ASSERT_NE(second->GetPort(), 0);
  const std::size_t running = ThreadsOfTheProcess();
  RecordProperty("server_threads", static_cast<int>(running - before));
  EXPECT_LE(running - before, 16u) << running - before << " threads";
  second->Stop();
  EXPECT_EQ(ThreadsOfTheProcess(), before);
}

TEST_F(HttpServerTest, EventsReachEveryClientInOrder) {
  for (const int clients : {1, static_cast<int>(HttpServer::kMaxWebSocketClients)}) {
    auto output = std::async(std::launch::async, [&] {
      return WsClient({"listen", std::to_string(port), std::to_string(clients), "50"});
    });
    ASSERT_TRUE(Attached(static_cast<std::size_t>(clients))) << clients;
    BroadcastNumbered(50);
    ASSERT_TRUE(testsupport::RunLoopUntil(
        [&] { return output.wait_for(std::chrono::seconds(0)) == std::future_status::ready; },
        std::chrono::seconds(60)));
    const std::string n = std::to_string(clients);
    EXPECT_EQ(output.get(), "ready\nin order " + n + " of " + n + "\n");
    ASSERT_TRUE(Attached(0));
  }
}

TEST_F(HttpServerTest, FilterChoosesTheEventsThatGoOut) {
  struct Row {
    std::unordered_set<std::string> filter;
    const char* type;
    bool accepted;
  };
  const std::vector<Row> rows = {
      {{}, "searchResult", true},          {{}, "httpResponse", false},
      {{"all"}, "httpResponse", true},     {{"httpResponse"}, "httpResponse", true},
      {{"httpResponse"}, "searchResult", false},
  };
  for (const Row& row : rows) {
    server->SetNotificationFilter(row.filter);
    EXPECT_EQ(server->Accepts(row.type), row.accepted) << row.type;
    EXPECT_EQ(server->GetNotificationFilter(), row.filter);
  }
}

// A client that stops reading: its queue fills while the sender never
// waits, it is dropped past the bound, and a client beside it gets every
// event.
TEST_F(HttpServerTest, ClientThatStopsReadingIsDroppedAndHoldsUpNobody) {
  const int stalled = socket(AF_INET, SOCK_STREAM, 0);
  const int small = 4096;
  setsockopt(stalled, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(connect(stalled, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  const std::string upgrade = UpgradeRequest(port);
  send(stalled, upgrade.data(), upgrade.size(), MSG_NOSIGNAL);
  ASSERT_TRUE(Attached(1));
  const int events = 1500;
  testsupport::SpawnedProcess listener(
      {"/usr/bin/python3", WS_CLIENT_SCRIPT, "follow", std::to_string(port), std::to_string(events)});
  ASSERT_EQ(listener.ReadLine(std::chrono::seconds(30)).value_or("none"), "ready");
  ASSERT_TRUE(Attached(2));
  // 16 KiB each, a hundred at a time as fast as the reading client takes
  // them: far past what the stalled client's queue and socket hold.
  for (int batch = 0; batch < events / 100; ++batch) {
    BroadcastNumbered(100, 16 * 1024, batch * 100);
    ASSERT_EQ(listener.ReadLine(std::chrono::seconds(30)).value_or("none"), "got " + std::to_string(batch * 100 + 100));
  }
  EXPECT_EQ(listener.ReadLine(std::chrono::seconds(30)).value_or("none"), "in order");
  EXPECT_TRUE(Attached(0)) << "the stalled client is dropped";
  close(stalled);
}

// The registry of channels, with channels of the test's own.
class RecordingWebChannel : public mdl::notifchannel::INotificationChannel {
 public:
  explicit RecordingWebChannel(std::string accepted) : accepted_(std::move(accepted)) {}
  bool Accepts(const std::string& type) override { return accepted_.empty() || type == accepted_; }
  void Notify(const std::string& message) override { messages.push_back(message); }
  std::vector<std::string> messages;

 private:
  std::string accepted_;
};

TEST(NotificationChannelManagerTest, DeliversToLiveAcceptingChannelsAsSent) {
  mdl::notifchannel::NotificationChannelManager manager;
  manager.Broadcast("x", "before any channel");
  auto all = boost::make_shared<RecordingWebChannel>("");
  auto some = boost::make_shared<RecordingWebChannel>("wanted");
  auto gone = boost::make_shared<RecordingWebChannel>("");
  manager.AddChannel(all);
  manager.AddChannel(some);
  manager.AddChannel(some);
  manager.AddChannel(gone);
  gone.reset();
  const std::string bytes = "{\"eventType\": \"wanted\", \"text\": \"\xc3\xa9\\u00e9\"}";
  manager.Broadcast("wanted", bytes);
  manager.Broadcast("other", "o");
  EXPECT_EQ(all->messages, (std::vector<std::string>{bytes, "o"}));
  EXPECT_EQ(some->messages, (std::vector<std::string>{bytes, bytes})) << "registered twice, told twice";
  manager.RemoveChannel(boost::weak_ptr<mdl::notifchannel::INotificationChannel>(some));
  manager.Broadcast("wanted", "after");
  EXPECT_EQ(some->messages.size(), 2u);
  EXPECT_EQ(all->messages.back(), "after");
}

}  // namespace
