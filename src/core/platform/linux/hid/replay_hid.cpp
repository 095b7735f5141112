/*
 * Simulates HID hotplug and report traffic: a plugged device is a map entry, and opening it makes
 * a socket pair whose one end becomes an FdHidNode while the bus keeps the other. SendInput and
 * NextOutput use the bus's end, so reports travel through real descriptors that can be polled.
 * Plug and Unplug change the map and queue an event for each living enumerator, waking it through
 * its eventfd. One mutex in the shared State guards the map, the monitor list and the event
 * queues. Separate helpers parse hex text into bytes and throw HidError on bad input.
 */
#include "platform/hid/replay_hid.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>

#include "platform/linux/hid/fd_hid_node.h"

namespace hid {

// Held by shared_ptr from the bus and from its enumerators, so an enumerator stays usable after
// the bus object is gone.
struct ReplayHidBus::State {
  struct Plugged {
    HidNodeInfo info;
    std::vector<std::uint8_t> descriptor;
    std::string openError;
    UniqueFd busEnd;  // the bus's end of the node that is open, if one is
  };
  struct Monitor {
    UniqueFd wake;
    std::vector<HotplugEvent> queue;
  };

  mutable std::mutex mutex;
  std::map<std::string, Plugged> devices;
  // Weak, so that the list does not keep the monitor of a destroyed enumerator alive; Announce
  // drops expired entries as it meets them.
  std::vector<std::weak_ptr<Monitor>> monitors;

  // The caller holds the mutex: this walks the monitors and fills their queues without locking.
  void Announce(const HotplugEvent& ev) {
    for (auto it = monitors.begin(); it != monitors.end();) {
      auto m = it->lock();
      if (!m) { it = monitors.erase(it); continue; }
      m->queue.push_back(ev);
      const std::uint64_t one = 1;
      [[maybe_unused]] auto n = ::write(m->wake.Get(), &one, sizeof one);
      ++it;
    }
  }
};

namespace {

class ReplayEnumerator : public IHidEnumerator {
 public:
  explicit ReplayEnumerator(std::shared_ptr<ReplayHidBus::State> state)
      : state_(std::move(state)), monitor_(std::make_shared<ReplayHidBus::State::Monitor>()) {
    monitor_->wake.Reset(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC));
    if (!monitor_->wake.IsValid()) throw HidError("cannot make the replay monitor");
    std::lock_guard<std::mutex> lock(state_->mutex);
    // Devices plugged before this point bring no event and are found through Enumerate. One
    // plugged between this and Enumerate shows up in both.
    state_->monitors.push_back(monitor_);
  }

  std::vector<HidNodeInfo> Enumerate() override {
    std::lock_guard<std::mutex> lock(state_->mutex);
    std::vector<HidNodeInfo> out;
    for (const auto& [path, d] : state_->devices) out.push_back(d.info);
    return out;
  }

  int MonitorFd() const override { return monitor_->wake.Get(); }

  std::vector<HotplugEvent> ReadHotplug() override {
    std::uint64_t count = 0;
    // One read resets the counter however many events came: after three announcements count is 3.
    // It precedes taking the queue, so an event announced in between is still returned, and the
    // descriptor merely stays readable for one more call that may find nothing.
    [[maybe_unused]] auto n = ::read(monitor_->wake.Get(), &count, sizeof count);
    std::lock_guard<std::mutex> lock(state_->mutex);
    return std::exchange(monitor_->queue, {});
  }

  std::unique_ptr<IHidNode> Open(const HidNodeInfo& info) override {
    std::lock_guard<std::mutex> lock(state_->mutex);
    const auto it = state_->devices.find(info.path);
    if (it == state_->devices.end()) throw HidError("cannot open " + info.path + ": No such device");
    if (!it->second.openError.empty()) throw HidError("cannot open " + info.path + ": " + it->second.openError);
    int pair[2];
    // SOCK_SEQPACKET keeps message boundaries, so one send arrives as one report, and closing one
    // end shows as a hang-up on the other.
    if (::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, pair) < 0)
      throw HidError(std::string("cannot open ") + info.path + ": " + std::strerror(errno));
    UniqueFd nodeEnd(pair[0]);
    it->second.busEnd.Reset(pair[1]);  // a node opened again replaces the earlier one
    // Info and descriptor come from Plug's record; of the caller's info only the path counts.
    return std::make_unique<FdHidNode>(std::move(nodeEnd), it->second.info, it->second.descriptor);
  }

 private:
  std::shared_ptr<ReplayHidBus::State> state_;
  std::shared_ptr<ReplayHidBus::State::Monitor> monitor_;
};

}  // namespace

ReplayHidBus::ReplayHidBus() : state_(std::make_shared<State>()) {}
ReplayHidBus::~ReplayHidBus() = default;

void ReplayHidBus::Plug(const HidNodeInfo& info, std::vector<std::uint8_t> descriptor, std::string openError) {
  std::lock_guard<std::mutex> lock(state_->mutex);
  // A path already present gets a fresh, unopened record and a second arrival event, without a
  // removal event before it.
  state_->devices[info.path] = State::Plugged{info, std::move(descriptor), std::move(openError), UniqueFd()};
  state_->Announce({true, info});
}

void ReplayHidBus::Unplug(const std::string& path) {
  std::lock_guard<std::mutex> lock(state_->mutex);
  const auto it = state_->devices.find(path);
  if (it == state_->devices.end()) return;
  // Copied out first, since the erase destroys the record and the event still needs it.
  HidNodeInfo info = it->second.info;
  state_->devices.erase(it);  // closes the bus's end: the node reads its hang-up
  state_->Announce({false, info});
}

bool ReplayHidBus::SendInput(const std::string& path, const std::vector<std::uint8_t>& report) {
  std::lock_guard<std::mutex> lock(state_->mutex);
  const auto it = state_->devices.find(path);
  if (it == state_->devices.end() || !it->second.busEnd.IsValid()) return false;
  // MSG_NOSIGNAL turns a write to a closed node into an error, and so into false, where SIGPIPE
  // would end the process.
  return ::send(it->second.busEnd.Get(), report.data(), report.size(), MSG_NOSIGNAL) ==
         static_cast<ssize_t>(report.size());
}

std::optional<std::vector<std::uint8_t>> ReplayHidBus::NextOutput(const std::string& path, int timeoutMs) {
  int fd;
  {
    std::lock_guard<std::mutex> lock(state_->mutex);
    const auto it = state_->devices.find(path);
    if (it == state_->devices.end() || !it->second.busEnd.IsValid()) return std::nullopt;
    fd = ::fcntl(it->second.busEnd.Get(), F_DUPFD_CLOEXEC, 0);  // stays valid if the device is unplugged meanwhile
  }
  UniqueFd own(fd);
  // The wait runs after the mutex is released, so other threads can plug, unplug and send
  // meanwhile.
  pollfd p{own.Get(), POLLIN, 0};
  if (::poll(&p, 1, timeoutMs) <= 0 || !(p.revents & POLLIN)) return std::nullopt;
  std::vector<std::uint8_t> report(4096);
  const ssize_t n = ::recv(own.Get(), report.data(), report.size(), MSG_DONTWAIT);
  // A closed far end also makes the socket readable; recv then gives 0, which counts as no output.
  if (n <= 0) return std::nullopt;
  report.resize(static_cast<std::size_t>(n));
  return report;
}

bool ReplayHidBus::IsOpen(const std::string& path) const {
  std::lock_guard<std::mutex> lock(state_->mutex);
  const auto it = state_->devices.find(path);
  return it != state_->devices.end() && it->second.busEnd.IsValid();
}

std::unique_ptr<IHidEnumerator> ReplayHidBus::CreateEnumerator() { return std::make_unique<ReplayEnumerator>(state_); }

std::vector<std::uint8_t> ReadHexBytes(const std::string& text) {
  std::vector<std::uint8_t> out;
  std::istringstream lines(text);
  std::string line;
  int lineNo = 0;
  while (std::getline(lines, line)) {
    ++lineNo;
    // Without a '#', find gives npos and substr keeps the whole line.
    line = line.substr(0, line.find('#'));
    std::istringstream words(line);
    std::string w;
    while (words >> w) {
      if (w.size() != 2 || !std::isxdigit(static_cast<unsigned char>(w[0])) ||
          !std::isxdigit(static_cast<unsigned char>(w[1])))
        throw HidError("line " + std::to_string(lineNo) + ": \"" + w + "\" is not a hexadecimal byte");
      // Two checked hex digits fit a byte: "1f" becomes 31.
      out.push_back(static_cast<std::uint8_t>(std::stoul(w, nullptr, 16)));
    }
  }
  return out;
}

std::vector<std::uint8_t> ReadHexFile(const std::string& path) {
  std::ifstream in(path);
  if (!in) throw HidError("cannot read " + path);
  std::stringstream text;
  text << in.rdbuf();
  return ReadHexBytes(text.str());
}

}  // namespace hid

namespace hid {

// Each line is a label and its hex bytes: "lift 02 01" gives "lift" with {2, 1}. Blank and comment
// lines are skipped, a label alone gives an empty report, and repeated labels stay as separate
// entries in file order.
std::vector<std::pair<std::string, std::vector<std::uint8_t>>> ReadReportsFile(const std::string& path) {
  std::ifstream in(path);
  if (!in) throw HidError("cannot read " + path);
  std::vector<std::pair<std::string, std::vector<std::uint8_t>>> out;
  std::string line;
  int lineNo = 0;
  while (std::getline(in, line)) {
    ++lineNo;
    line = line.substr(0, line.find('#'));
    std::istringstream words(line);
    std::string label, rest;
    if (!(words >> label)) continue;
    std::getline(words, rest);
    try {
      out.emplace_back(label, ReadHexBytes(rest));
    } catch (const HidError& e) {
      throw HidError(path + ":" + std::to_string(lineNo) + ": " + label + ": " + e.what());
    }
  }
  return out;
}

}  // namespace hid
