#pragma once
// What the web server's tests share: a server on a free loopback port, and
// real clients (curl, a raw socket, the Python WebSocket client) run off
// the GUI thread while the test turns its loop.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <poll.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <future>
#include <string>
#include <vector>

#include <boost/make_shared.hpp>

#include "engine/webserver/http_server.h"
#include "off_the_loop.h"
#include "support/free_port.h"

namespace webtest {

using rpctest::OffTheLoop;

inline std::string Quote(const std::string& text) {
  std::string quoted = "'";
  for (const char c : text) {
    if (c == '\'') {
      quoted += "'\\''";
    } else {
      quoted += c;
    }
  }
  return quoted + "'";
}

// The command's standard output (the command is run by the shell).
inline std::string Shell(const std::string& command) {
  std::string output;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return output;
  char buffer[4096];
  std::size_t n = 0;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, n);
  pclose(pipe);
  return output;
}

struct Reply {
  int status = 0;
  std::string head;
  std::string body;
};

inline Reply ParseReply(const std::string& raw) {
  Reply reply;
  const std::size_t end = raw.find("\r\n\r\n");
  reply.head = raw.substr(0, end);
  if (end != std::string::npos) reply.body = raw.substr(end + 4);
  if (raw.rfind("HTTP/1.1 ", 0) == 0) reply.status = std::atoi(raw.c_str() + 9);
  return reply;
}

// curl with these arguments (each quoted), its reply with the head.
inline Reply Curl(const std::vector<std::string>& arguments) {
  std::string command = "curl -s -i --max-time 20";
  for (const std::string& argument : arguments) command += " " + Quote(argument);
  return ParseReply(OffTheLoop([&] { return Shell(command); }));
}

// The bytes as sent, and everything the server wrote until it closed.
inline std::string RawExchange(std::uint16_t port, const std::string& request) {
  return OffTheLoop([&] {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    std::string answer;
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
      send(fd, request.data(), request.size(), MSG_NOSIGNAL);
      // All is sent: a server that waits for a body it was promised sees the end.
      shutdown(fd, SHUT_WR);
      char buffer[4096];
      ssize_t n = 0;
      while ((n = recv(fd, buffer, sizeof buffer, 0)) > 0) answer.append(buffer, static_cast<std::size_t>(n));
    }
    close(fd);
    return answer;
  });
}

// A descriptor closed with the object.
struct FileDescriptor {
  explicit FileDescriptor(int value) : fd(value) {}
  ~FileDescriptor() {
    if (fd >= 0) close(fd);
  }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  int fd;
};

// A TCP connection to the server from a loopback address of the test's
// choice, closed with the object.
class Connection {
 public:
  explicit Connection(std::uint16_t port, const char* from = "127.0.0.1") : fd_(socket(AF_INET, SOCK_STREAM, 0)) {
    sockaddr_in local{};
    local.sin_family = AF_INET;
    inet_pton(AF_INET, from, &local.sin_addr);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    connected_ = bind(fd_, reinterpret_cast<sockaddr*>(&local), sizeof local) == 0 &&
                 connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  }
  ~Connection() { close(fd_); }
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  bool Connected() const { return connected_; }
  void Send(const std::string& bytes) { send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL); }
  // What the server writes until it closes the connection; `closed` stays
  // false when it neither writes nor closes within `limit`.
  struct Received {
    std::string bytes;
    bool closed = false;
  };
  Received ReadToEnd(std::chrono::milliseconds limit) { return ReadUntil([](const std::string&) { return false; }, limit); }
  // The same, ending early once `done` holds for what came so far.
  Received ReadUntil(const std::function<bool(const std::string&)>& done, std::chrono::milliseconds limit) {
    Received received;
    const auto until = std::chrono::steady_clock::now() + limit;
    char buffer[4096];
    for (;;) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
      pollfd wanted{fd_, POLLIN, 0};
      if (left.count() <= 0 || poll(&wanted, 1, static_cast<int>(left.count())) <= 0) return received;
      const ssize_t n = recv(fd_, buffer, sizeof buffer, 0);
      if (n <= 0) {
        received.closed = true;
        return received;
      }
      received.bytes.append(buffer, static_cast<std::size_t>(n));
      if (done(received.bytes)) return received;
    }
  }

 private:
  int fd_;
  bool connected_ = false;
};

inline std::string WsClient(const std::vector<std::string>& arguments) {
  std::string command = std::string("/usr/bin/python3 ") + Quote(WS_CLIENT_SCRIPT);
  for (const std::string& argument : arguments) command += " " + Quote(argument);
  return Shell(command + " 2>&1");
}

inline mdl::webserver::HttpServerSettings LoopbackSettings() {
  mdl::webserver::HttpServerSettings settings;
  settings.port = testsupport::FreeTcpPort();
  settings.address = L"127.0.0.1";
  settings.allowedOrigins = {"http://widgets.example:8443"};
  settings.notificationFilter = {"all"};
  return settings;
}

// Started, without an announcement on a session bus.
inline boost::shared_ptr<mdl::webserver::HttpServer> StartedServer(const mdl::webserver::HttpServerSettings& settings) {
  auto server = boost::make_shared<mdl::webserver::HttpServer>(settings);
  server->SetDiscoveryFactory(nullptr);
  server->Start();
  return server;
}

}  // namespace webtest
