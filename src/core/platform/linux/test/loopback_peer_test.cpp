// The sweep of a listening end's connections, on real loopback sockets of
// this process: it keeps those of the user it is given, up to a share per
// peer address, earlier ones first, and shuts the rest.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/loopback_peer.h"

namespace {

struct Fd {
  explicit Fd(int value) : fd(value) {}
  ~Fd() {
    if (fd >= 0) close(fd);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int fd;
};

// Both ends of one connection to the listener, the accepted one and the client's.
struct Link {
  std::unique_ptr<Fd> client;
  std::unique_ptr<Fd> accepted;
  // The server shut its end: the client reads the end of the stream.
  bool Shut() const {
    pollfd wanted{client->fd, POLLIN, 0};
    char byte = 0;
    return poll(&wanted, 1, 5000) == 1 && recv(client->fd, &byte, 1, MSG_DONTWAIT) == 0;
  }
  bool Open() const {
    char byte = 0;
    return recv(client->fd, &byte, 1, MSG_DONTWAIT) < 0;
  }
};

class LoopbackSweepTest : public ::testing::Test {
 protected:
  void SetUp() override {
    listener = std::make_unique<Fd>(socket(AF_INET, SOCK_STREAM, 0));
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(bind(listener->fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(listen(listener->fd, 16), 0);
    socklen_t length = sizeof address;
    ASSERT_EQ(getsockname(listener->fd, reinterpret_cast<sockaddr*>(&address), &length), 0);
    port = ntohs(address.sin_port);
  }

  Link Connect(const char* from) {
    Link link;
    link.client = std::make_unique<Fd>(socket(AF_INET, SOCK_STREAM, 0));
    sockaddr_in local{};
    local.sin_family = AF_INET;
    inet_pton(AF_INET, from, &local.sin_addr);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    EXPECT_EQ(bind(link.client->fd, reinterpret_cast<sockaddr*>(&local), sizeof local), 0);
    EXPECT_EQ(connect(link.client->fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    link.accepted = std::make_unique<Fd>(accept(listener->fd, nullptr, nullptr));
    return link;
  }

  std::size_t Sweep(uid_t user) { return platform::SweepLoopbackConnections("127.0.0.1", port, user, 2, kept); }

  std::unique_ptr<Fd> listener;
  int port = 0;
  std::set<std::uint64_t> kept;
};

TEST_F(LoopbackSweepTest, KeepsTheUsersConnectionsUpToAShareEachAddressEarlierOnesFirst) {
  std::vector<Link> first;
  first.push_back(Connect("127.0.0.1"));
  first.push_back(Connect("127.0.0.1"));
  EXPECT_EQ(Sweep(geteuid()), 0u);
  EXPECT_EQ(kept.size(), 2u);
  // A third of the same address is past its share, whatever order the
  // descriptors come in; another address has a share of its own.
  Link third = Connect("127.0.0.1");
  Link other = Connect("127.0.0.2");
  EXPECT_EQ(Sweep(geteuid()), 1u);
  EXPECT_TRUE(third.Shut());
  EXPECT_TRUE(other.Open());
  for (const Link& link : first) EXPECT_TRUE(link.Open());
  EXPECT_EQ(kept.size(), 3u);
  // A connection that ends gives its place back.
  first.pop_back();
  Link again = Connect("127.0.0.1");
  third.accepted.reset();
  EXPECT_EQ(Sweep(geteuid()), 0u);
  EXPECT_TRUE(again.Open());
}

TEST_F(LoopbackSweepTest, ShutsEveryConnectionOfAnotherUser) {
  // The connections are this user's: a sweep for anyone else keeps none.
  Link a = Connect("127.0.0.1");
  Link b = Connect("127.0.0.3");
  EXPECT_EQ(Sweep(geteuid() + 1), 2u);
  EXPECT_TRUE(kept.empty());
  EXPECT_TRUE(a.Shut());
  EXPECT_TRUE(b.Shut());
}

TEST_F(LoopbackSweepTest, AnEndThatIsNoAddressSweepsNothing) {
  Link a = Connect("127.0.0.1");
  EXPECT_EQ(platform::SweepLoopbackConnections("not an address", port, geteuid() + 1, 2, kept), 0u);
  EXPECT_EQ(platform::SweepLoopbackConnections("127.0.0.1", 0, geteuid() + 1, 2, kept), 0u);
  EXPECT_TRUE(a.Open());
}

}  // namespace
