// The web server's admission on real loopback sockets of this process,
// through the process's own accept(): this user's connections are taken, up
// to a share per peer address, and every other one is closed inside the
// call, which never waits for a connection that is not there.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <memory>
#include <vector>

#include "engine/webserver/loopback_admission.h"
#include "web_test_support.h"

namespace {

using webtest::Connection;
using webtest::FileDescriptor;

class LoopbackAdmissionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(bind(listener.fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(listen(listener.fd, 64), 0);
    socklen_t length = sizeof address;
    ASSERT_EQ(getsockname(listener.fd, reinterpret_cast<sockaddr*>(&address), &length), 0);
    port = ntohs(address.sin_port);
  }

  std::unique_ptr<Connection> Connect(const char* from) {
    auto client = std::make_unique<Connection>(port, from);
    EXPECT_TRUE(client->Connected()) << from;
    return client;
  }

  // The process's accept(), as civetweb calls it; the peer it names.
  std::unique_ptr<FileDescriptor> Accept(std::string* peer = nullptr) {
    sockaddr_in address{};
    socklen_t length = sizeof address;
    auto accepted =
        std::make_unique<FileDescriptor>(::accept(listener.fd, reinterpret_cast<sockaddr*>(&address), &length));
    if (peer && accepted->fd >= 0) {
      char text[INET_ADDRSTRLEN] = {};
      inet_ntop(AF_INET, &address.sin_addr, text, sizeof text);
      *peer = text;
    }
    return accepted;
  }

  // The server closed its end.
  static bool Refused(Connection& client) { return client.ReadToEnd(std::chrono::seconds(5)).closed; }

  FileDescriptor listener{socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)};
  std::uint16_t port = 0;
};

TEST_F(LoopbackAdmissionTest, TakesThisUsersConnectionsUpToAShareForEachAddress) {
  mdl::webserver::LoopbackAdmission admission(geteuid(), 2);
  admission.SetPort(port);
  struct Row {
    const char* from;
    bool taken;
  };
  const Row rows[] = {{"127.0.0.1", true}, {"127.0.0.1", true}, {"127.0.0.1", false}, {"127.0.0.2", true}};
  std::vector<std::unique_ptr<Connection>> clients;
  std::vector<std::unique_ptr<FileDescriptor>> taken;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.from);
    clients.push_back(Connect(row.from));
    std::string peer;
    std::unique_ptr<FileDescriptor> accepted = Accept(&peer);
    if (row.taken) {
      ASSERT_GE(accepted->fd, 0);
      EXPECT_EQ(peer, row.from) << "the caller is told the peer";
      taken.push_back(std::move(accepted));
    } else {
      EXPECT_EQ(accepted->fd, -1);
      EXPECT_EQ(errno, EAGAIN);
      EXPECT_TRUE(Refused(*clients.back()));
    }
  }
  EXPECT_EQ(admission.Refused(), 1u);
  // A connection the server closed gives its place back.
  taken.erase(taken.begin());
  clients.push_back(Connect("127.0.0.1"));
  EXPECT_GE(Accept()->fd, 0);
}

// All the connections waiting are refused in one call, which then returns
// at once although the listener blocks: the server's thread is not held.
TEST_F(LoopbackAdmissionTest, RefusesAnotherUsersConnectionsAllInOneCallAndNeverWaits) {
  mdl::webserver::LoopbackAdmission admission(geteuid() + 1, 2);
  admission.SetPort(port);
  std::vector<std::unique_ptr<Connection>> clients;
  for (const char* from : {"127.0.0.1", "127.0.0.1", "127.0.0.3"}) clients.push_back(Connect(from));
  const auto began = std::chrono::steady_clock::now();
  EXPECT_EQ(Accept()->fd, -1);
  EXPECT_EQ(errno, EAGAIN);
  EXPECT_EQ(admission.Refused(), 3u);
  for (const auto& client : clients) EXPECT_TRUE(Refused(*client));
  EXPECT_EQ(Accept()->fd, -1) << "nothing waits";
  EXPECT_LT(std::chrono::steady_clock::now() - began, std::chrono::seconds(5));
}

TEST_F(LoopbackAdmissionTest, GuardsOnlyTheLoopbackPortItIsGiven) {
  mdl::webserver::LoopbackAdmission admission(geteuid(), 2);
  EXPECT_FALSE(admission.Guards(listener.fd)) << "no port yet";
  admission.SetPort(port);
  EXPECT_TRUE(admission.Guards(listener.fd));
  admission.SetPort(static_cast<std::uint16_t>(port + 1));
  EXPECT_FALSE(admission.Guards(listener.fd));
  admission.SetPort(0);
  // Unguarded, the listener is the C library's again.
  const std::unique_ptr<Connection> client = Connect("127.0.0.1");
  EXPECT_GE(Accept()->fd, 0);
}

}  // namespace
