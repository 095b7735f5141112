#pragma once
// Peers that speak raw bytes over TCP on loopback, for input no SIP peer of
// the fixtures would send (a broken start line, an odd method). Nothing
// waits: each call sends and reads what it can, so tests drive them from
// inside testsupport::RunLoopUntil while the stack runs on the GLib loop.

#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace dumtest {

// One TCP connection: made to the stack, or taken by a RawRegistrar.
class RawClient {
 public:
  // Connects to `port` on 127.0.0.1, or on ::1 when `v6`.
  explicit RawClient(int port, bool v6 = false) : fd_(::socket(v6 ? AF_INET6 : AF_INET, SOCK_STREAM, 0)) {
    if (v6) {
      sockaddr_in6 address{};
      address.sin6_family = AF_INET6;
      address.sin6_port = htons(static_cast<std::uint16_t>(port));
      address.sin6_addr = in6addr_loopback;
      connected_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    } else {
      sockaddr_in address{};
      address.sin_family = AF_INET;
      address.sin_port = htons(static_cast<std::uint16_t>(port));
      address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      connected_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    }
    ::fcntl(fd_, F_SETFL, O_NONBLOCK);
  }
  // Takes a connected socket over.
  static std::unique_ptr<RawClient> Adopt(int fd) { return std::unique_ptr<RawClient>(new RawClient(Taken{fd})); }
  ~RawClient() { ::close(fd_); }
  RawClient(const RawClient&) = delete;
  RawClient& operator=(const RawClient&) = delete;

  bool Connected() const { return connected_; }
  void Send(const std::string& bytes) { pending_ += bytes; }
  // Sends what it can and reads what has come, without waiting.
  void Pump() {
    while (!pending_.empty()) {
      const ssize_t n = ::send(fd_, pending_.data(), pending_.size(), MSG_NOSIGNAL);
      if (n <= 0) {
        if (n < 0 && errno != EAGAIN) pending_.clear();
        break;
      }
      pending_.erase(0, static_cast<std::size_t>(n));
    }
    char buffer[4096];
    ssize_t n;
    while ((n = ::recv(fd_, buffer, sizeof buffer, 0)) > 0) received_.append(buffer, static_cast<std::size_t>(n));
    if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK)) closed_ = true;
  }
  // Pumps; true once everything is sent and `count` responses have come or
  // the other side closed.
  bool Exchange(std::size_t count) {
    Pump();
    return (pending_.empty() && Statuses().size() >= count) || closed_;
  }
  // The other side has closed the connection (or reset it).
  bool Closed() const { return closed_; }
  const std::string& Received() const { return received_; }
  // The status codes of the responses so far, in order.
  std::vector<int> Statuses() const {
    std::vector<int> codes;
    for (const std::string& m : Messages()) {
      if (m.compare(0, 8, "SIP/2.0 ") == 0) codes.push_back(std::atoi(m.c_str() + 8));
    }
    return codes;
  }
  // The complete messages received so far (framed by their Content-Length),
  // keep-alive line ends left out.
  std::vector<std::string> Messages() const {
    std::vector<std::string> out;
    std::size_t at = 0;
    while (at < received_.size()) {
      if (received_[at] == '\r' || received_[at] == '\n') {
        ++at;
        continue;
      }
      const std::size_t end = received_.find("\r\n\r\n", at);
      if (end == std::string::npos) break;
      const std::string head = received_.substr(at, end + 4 - at);
      const std::string length = Header(head, "Content-Length");
      const std::size_t next = end + 4 + (length.empty() ? 0 : std::stoul(length));
      if (next > received_.size()) break;
      out.push_back(received_.substr(at, next - at));
      at = next;
    }
    return out;
  }

  // The value of the first header `name` (full form, any case) in `message`.
  static std::string Header(const std::string& message, const std::string& name) {
    return Headers(message, name).empty() ? std::string() : Headers(message, name).front();
  }
  // Every line of header `name`, values only, in order.
  static std::vector<std::string> Headers(const std::string& message, const std::string& name) {
    std::vector<std::string> values;
    std::size_t at = message.find("\r\n");
    while (at != std::string::npos && at + 2 < message.size()) {
      const std::size_t from = at + 2;
      const std::size_t end = message.find("\r\n", from);
      if (end == std::string::npos || end == from) break;
      const std::string line = message.substr(from, end - from);
      const std::size_t colon = line.find(':');
      if (colon != std::string::npos && colon == name.size() &&
          std::equal(name.begin(), name.end(), line.begin(),
                     [](char a, char b) { return std::tolower(a) == std::tolower(b); })) {
        const std::size_t value = line.find_first_not_of(' ', colon + 1);
        values.push_back(value == std::string::npos ? std::string() : line.substr(value));
      }
      at = end;
    }
    return values;
  }

 private:
  struct Taken {
    int fd;
  };
  explicit RawClient(Taken taken) : fd_(taken.fd), connected_(true) { ::fcntl(fd_, F_SETFL, O_NONBLOCK); }

  int fd_;
  bool connected_ = false;
  bool closed_ = false;
  std::string pending_;
  std::string received_;
};

// A registrar on loopback that answers every REGISTER 200 with the
// bindings it asked for, on whichever connection it came.
class RawRegistrar {
 public:
  RawRegistrar() {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    ::bind(listener_, reinterpret_cast<sockaddr*>(&address), size);
    ::listen(listener_, 8);
    ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &size);
    port_ = ntohs(address.sin_port);
  }
  ~RawRegistrar() { ::close(listener_); }

  int Port() const { return port_; }
  // Takes new connections, answers the REGISTERs that have come.
  void Pump() {
    for (int fd; (fd = ::accept4(listener_, nullptr, nullptr, SOCK_NONBLOCK)) >= 0;) {
      connections_.push_back(RawClient::Adopt(fd));
      answered_.push_back(0);
    }
    for (std::size_t i = 0; i < connections_.size(); ++i) {
      RawClient& c = *connections_[i];
      c.Pump();
      const std::vector<std::string> messages = c.Messages();
      for (; answered_[i] < messages.size(); ++answered_[i]) {
        const std::string& m = messages[answered_[i]];
        if (m.compare(0, 9, "REGISTER ") == 0) c.Send(Ok(m)), ++registers_;
      }
      c.Pump();
    }
  }
  // The connections taken so far, in order.
  RawClient& Connection(std::size_t i) { return *connections_.at(i); }
  std::size_t Connections() const { return connections_.size(); }
  int Registers() const { return registers_; }

 private:
  static std::string Ok(const std::string& request) {
    std::string out = "SIP/2.0 200 OK\r\n";
    for (const std::string& via : RawClient::Headers(request, "Via")) out += "Via: " + via + "\r\n";
    out += "From: " + RawClient::Header(request, "From") + "\r\n";
    std::string to = RawClient::Header(request, "To");
    if (to.find(";tag=") == std::string::npos) to += ";tag=registrar";
    out += "To: " + to + "\r\n";
    out += "Call-ID: " + RawClient::Header(request, "Call-ID") + "\r\n";
    out += "CSeq: " + RawClient::Header(request, "CSeq") + "\r\n";
    const std::string expires = RawClient::Header(request, "Expires");
    const std::string contact = RawClient::Header(request, "Contact");
    if (!contact.empty() && expires != "0" && contact.find("expires=0") == std::string::npos) {
      out += "Contact: " + contact + (contact.find("expires=") == std::string::npos ? ";expires=3600" : "") + "\r\n";
    }
    return out + "Content-Length: 0\r\n\r\n";
  }

  int listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
  int port_ = 0;
  std::vector<std::unique_ptr<RawClient>> connections_;
  std::vector<std::size_t> answered_;
  int registers_ = 0;
};

}  // namespace dumtest
