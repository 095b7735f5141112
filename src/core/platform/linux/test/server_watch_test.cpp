#include "platform/linux/audio/server_watch.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include <pulse/volume.h>

#include "pulse_daemon.h"
#include "support/free_port.h"
#include "support/glib_loop.h"

namespace {

using namespace std::chrono_literals;
using testsupport::RunLoopUntil;

std::uint32_t Read32(const std::uint8_t* bytes) {
  return (std::uint32_t{bytes[0]} << 24) | (std::uint32_t{bytes[1]} << 16) | (std::uint32_t{bytes[2]} << 8) | bytes[3];
}

// The sound server's TCP port as the watch reaches it, through a relay the
// test holds: once the server has announced a given change (a
// subscription event) and the client has asked for its report, whatever
// the server sends next is kept back until Release. So a test decides when
// an announced change's report arrives.
class HoldingRelay {
 public:
  explicit HoldingRelay(std::uint16_t serverPort) : serverPort_(serverPort) {
    listener_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (bind(listener_, reinterpret_cast<sockaddr*>(&address), length) != 0 || listen(listener_, 4) != 0 ||
        getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
      ADD_FAILURE() << "relay: " << std::strerror(errno);
    }
    port_ = ntohs(address.sin_port);
    if (pipe(wake_) != 0) ADD_FAILURE() << "relay: " << std::strerror(errno);
    thread_ = std::thread([this] { Run(); });
  }
  ~HoldingRelay() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stop_ = true;
    }
    Wake();
    thread_.join();
    for (int fd : {listener_, client_, server_, wake_[0], wake_[1]})
      if (fd >= 0) close(fd);
  }

  std::string Address() const { return "tcp:127.0.0.1:" + std::to_string(port_); }

  // Keeps back what follows the server's next subscription event of this
  // type (facility and kind, as pa_subscription_event_type_t has them).
  void HoldAfterEvent(std::uint32_t type) {
    std::lock_guard<std::mutex> lock(mutex_);
    holdAfter_ = type;
    armed_ = true;
    asked_ = false;
  }
  // The event went to the client and the client asked the server since: its report is held.
  bool Asked() {
    std::lock_guard<std::mutex> lock(mutex_);
    return asked_;
  }
  void Release() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      armed_ = false;
      holding_ = false;
      release_ = true;
    }
    Wake();
  }

 private:
  void Wake() {
    const char byte = 0;
    (void)!write(wake_[1], &byte, 1);
  }

  static bool SendAll(int fd, const std::uint8_t* data, std::size_t length) {
    while (length > 0) {
      const ssize_t sent = send(fd, data, length, MSG_NOSIGNAL);
      if (sent <= 0) return false;
      data += sent;
      length -= static_cast<std::size_t>(sent);
    }
    return true;
  }

  // Splits the server's stream into frames (a 20-byte descriptor, the first
  // word the payload's length) and passes them on or keeps them.
  void FromServer(const std::uint8_t* data, std::size_t length) {
    fromServer_.insert(fromServer_.end(), data, data + length);
    std::size_t at = 0;
    while (fromServer_.size() - at >= 20) {
      const std::size_t frame = 20 + Read32(fromServer_.data() + at);
      if (fromServer_.size() - at < frame) break;
      const std::uint8_t* bytes = fromServer_.data() + at;
      std::lock_guard<std::mutex> lock(mutex_);
      if (holding_) {
        held_.insert(held_.end(), bytes, bytes + frame);
      } else {
        SendAll(client_, bytes, frame);
        // A control frame (channel all ones) "L 66 L tag L type L index": a subscription event.
        const std::uint8_t* p = bytes + 20;
        if (armed_ && frame >= 20 + 20 && Read32(bytes + 4) == 0xFFFFFFFFu && p[0] == 'L' && Read32(p + 1) == 66 &&
            p[10] == 'L' && Read32(p + 11) == holdAfter_) {
          armed_ = false;
          holding_ = true;
          eventPassed_ = true;
        }
      }
      at += frame;
    }
    fromServer_.erase(fromServer_.begin(), fromServer_.begin() + static_cast<std::ptrdiff_t>(at));
  }

  void Run() {
    std::vector<std::uint8_t> buffer(65536);
    for (;;) {
      {
        std::lock_guard<std::mutex> lock(mutex_);
        if (stop_) return;
        if (release_) {
          release_ = false;
          eventPassed_ = false;
          if (client_ >= 0) SendAll(client_, held_.data(), held_.size());
          held_.clear();
        }
      }
      std::vector<pollfd> fds{{listener_, POLLIN, 0}, {wake_[0], POLLIN, 0}};
      if (client_ >= 0) fds.push_back({client_, POLLIN, 0});
      if (server_ >= 0) fds.push_back({server_, POLLIN, 0});
      if (poll(fds.data(), fds.size(), -1) < 0) continue;
      if (fds[1].revents) (void)!read(wake_[0], buffer.data(), buffer.size());
      if (fds[0].revents) {
        // A new connection of the client replaces the old one.
        const int accepted = accept(listener_, nullptr, nullptr);
        if (client_ >= 0) close(client_);
        if (server_ >= 0) close(server_);
        client_ = accepted;
        server_ = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(serverPort_);
        if (connect(server_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
          close(server_);
          close(client_);
          server_ = client_ = -1;
        }
        fromServer_.clear();
        continue;
      }
      for (std::size_t i = 2; i < fds.size(); ++i) {
        if (!fds[i].revents) continue;
        const ssize_t got = recv(fds[i].fd, buffer.data(), buffer.size(), 0);
        if (got <= 0) {
          close(client_);
          close(server_);
          client_ = server_ = -1;
          break;
        }
        if (fds[i].fd == client_) {
          SendAll(server_, buffer.data(), static_cast<std::size_t>(got));
          std::lock_guard<std::mutex> lock(mutex_);
          if (eventPassed_) asked_ = true;
        } else {
          FromServer(buffer.data(), static_cast<std::size_t>(got));
        }
      }
    }
  }

  const std::uint16_t serverPort_;
  std::uint16_t port_ = 0;
  int listener_ = -1;
  int client_ = -1;
  int server_ = -1;
  int wake_[2] = {-1, -1};
  std::vector<std::uint8_t> fromServer_;
  std::thread thread_;

  std::mutex mutex_;
  bool stop_ = false;
  bool armed_ = false;
  bool holding_ = false;
  bool eventPassed_ = false;
  bool asked_ = false;
  bool release_ = false;
  std::uint32_t holdAfter_ = 0;
  std::vector<std::uint8_t> held_;
};

// A server volume is the given percentage, as pactl rounds it.
bool IsPercent(std::uint32_t volume, int percent) {
  const double expected = PA_VOLUME_NORM * percent / 100.0;
  return volume + 1.0 >= expected && volume <= expected + 1.0;
}

constexpr std::uint32_t kSinkChanged = 0x0010;  // PA_SUBSCRIPTION_EVENT_SINK | PA_SUBSCRIPTION_EVENT_CHANGE

// The left and right volume of the speakers as the server has them, in %.
std::pair<int, int> Balance(const testsupport::PulseDaemon& daemon) {
  const std::string text = daemon.Pactl({"get-sink-volume", "speakers"});
  std::vector<int> percents;
  for (std::size_t at = text.find('%'); at != std::string::npos && percents.size() < 2; at = text.find('%', at + 1)) {
    std::size_t start = at;
    while (start > 0 && std::isdigit(static_cast<unsigned char>(text[start - 1]))) --start;
    percents.push_back(std::stoi(text.substr(start, at - start)));
  }
  return percents.size() == 2 ? std::make_pair(percents[0], percents[1]) : std::make_pair(-1, -1);
}

class ServerWatchTest : public ::testing::Test {
 protected:
  ServerWatchTest()
      : tcpPort_(testsupport::FreeTcpPort()),
        daemon_({"module-null-sink sink_name=speakers sink_properties=device.description=Speakers channels=2",
                 "module-null-source source_name=microphone description=Microphone",
                 "module-native-protocol-tcp listen=127.0.0.1 auth-anonymous=1 port=" + std::to_string(tcpPort_)}),
        relay_(tcpPort_) {}

  // A watch through the relay, once it has the lists.
  std::unique_ptr<audio::ServerWatch> Watch(std::chrono::milliseconds announcedReport) {
    audio::ServerWatch::Timing timing;
    timing.announcedReport = announcedReport;
    auto watch = std::make_unique<audio::ServerWatch>(relay_.Address(), timing);
    EXPECT_TRUE(RunLoopUntil([&] { return watch->List(true).listed && watch->List(false).listed; }, 10s));
    return watch;
  }

  // The desktop changes the speakers (pactl runs on a connection of its own), and the watch has
  // been told, but the report of the change is held.
  void DesktopChanges(const std::vector<std::string>& pactl) {
    relay_.HoldAfterEvent(kSinkChanged);
    daemon_.Pactl(pactl);
    ASSERT_TRUE(RunLoopUntil([&] { return relay_.Asked(); }, 10s));
  }

  std::uint16_t tcpPort_;
  testsupport::PulseDaemon daemon_;
  HoldingRelay relay_;
};

// Right after the desktop changed a device, the watch answers from the
// server's report of that change, never from the state before it: a read
// waits for the report it was told is coming, and so does a change, which
// then keeps the balance the desktop set.
TEST_F(ServerWatchTest, AnAnnouncedChangeIsReadBeforeItIsAnsweredOrChanged) {
  SKIP_WITHOUT_PULSE(daemon_);
  struct Row {
    const char* what;
    std::vector<std::string> desktop;
    std::function<void(audio::ServerWatch&)> ours;  // on a thread of its own, as the GUI's
    std::function<void(audio::ServerWatch&)> check;
  };
  const Row rows[] = {
      {"the volume is read",
       {"set-sink-volume", "speakers", "30%"},
       nullptr,
       [](audio::ServerWatch& watch) { EXPECT_TRUE(IsPercent(watch.Find(true, "speakers")->volume, 30)); }},
      {"the mute state is read",
       {"set-sink-mute", "speakers", "1"},
       nullptr,
       [](audio::ServerWatch& watch) { EXPECT_TRUE(watch.Find(true, "speakers")->muted); }},
      {"a volume is set with the desktop's balance",
       {"set-sink-volume", "speakers", "100%", "50%"},
       [](audio::ServerWatch& watch) { watch.SetVolume(true, "speakers", PA_VOLUME_NORM * 60 / 100); },
       nullptr},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    daemon_.Pactl({"set-sink-volume", "speakers", "80%"});
    daemon_.Pactl({"set-sink-mute", "speakers", "0"});
    auto watch = Watch(10s);
    ASSERT_TRUE(RunLoopUntil([&] { return IsPercent(watch->Find(true, "speakers")->volume, 80); }));
    ASSERT_NO_FATAL_FAILURE(DesktopChanges(row.desktop));
    auto ours = std::async(std::launch::async, [&] {
      if (row.ours) row.ours(*watch);
      if (row.check) row.check(*watch);
    });
    // Whatever answers before the report is in answers from the old state; the report comes a
    // moment later.
    ours.wait_for(200ms);
    relay_.Release();
    ours.get();
    if (row.ours) {
      ASSERT_TRUE(RunLoopUntil([&] { return Balance(daemon_).first == 60; }, 10s)) << daemon_.Pactl({"list", "sinks"});
      EXPECT_EQ(Balance(daemon_).second, 30);
    }
  }
}

// A server that announces a change and then hangs holds a read up no
// longer than the watch allows: it answers from its copy.
TEST_F(ServerWatchTest, AReportThatNeverComesIsWaitedForOnlySoLong) {
  SKIP_WITHOUT_PULSE(daemon_);
  auto watch = Watch(300ms);
  const auto before = watch->Find(true, "speakers")->volume;
  ASSERT_NO_FATAL_FAILURE(DesktopChanges({"set-sink-volume", "speakers", "40%"}));
  const auto started = std::chrono::steady_clock::now();
  EXPECT_EQ(watch->Find(true, "speakers")->volume, before);
  EXPECT_LT(std::chrono::steady_clock::now() - started, 5s);
  // A second read does not wait again for the same report.
  const auto again = std::chrono::steady_clock::now();
  EXPECT_EQ(watch->Find(true, "speakers")->volume, before);
  EXPECT_LT(std::chrono::steady_clock::now() - again, 200ms);
  relay_.Release();
  EXPECT_TRUE(RunLoopUntil([&] { return IsPercent(watch->Find(true, "speakers")->volume, 40); }, 10s));
}

}  // namespace
