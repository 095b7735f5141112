// The look-up of a received message's connection (flows::KeyOf) while the
// process holds N connections the stack has already named: the receive
// path makes it for every message.
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <vector>

#include "resip/stack/connection_flows.h"

namespace {

// N loopback connections, each end kept open, and their accepted ends
// named once as the stack names them.
struct Connections {
  explicit Connections(int count) {
    listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address);
    listen(listener, count);
    getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
    for (int i = 0; i < count; ++i) {
      const int client = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
      connect(client, reinterpret_cast<sockaddr*>(&address), sizeof address);
      sockaddr_in peer{};
      socklen_t peerLength = sizeof peer;
      const int accepted = accept4(listener, reinterpret_cast<sockaddr*>(&peer), &peerLength, SOCK_CLOEXEC);
      fds.push_back(client);
      fds.push_back(accepted);
      peers.push_back(peer);
      resip::flows::KeyOf(reinterpret_cast<const sockaddr*>(&peer), peerLength);
    }
  }
  ~Connections() {
    for (const int fd : fds) close(fd);
    close(listener);
  }
  int listener = -1;
  std::vector<int> fds;
  std::vector<sockaddr_in> peers;
};

void BM_KeyOfAmongKnownConnections(benchmark::State& state) {
  const Connections connections(static_cast<int>(state.range(0)));
  std::size_t next = 0;
  for (auto _ : state) {
    const sockaddr_in& peer = connections.peers[next];
    benchmark::DoNotOptimize(resip::flows::KeyOf(reinterpret_cast<const sockaddr*>(&peer), sizeof peer));
    next = (next + 1) % connections.peers.size();
  }
}
BENCHMARK(BM_KeyOfAmongKnownConnections)->Arg(1)->Arg(16)->Arg(256);

}  // namespace
