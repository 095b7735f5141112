#include "sonvex/socket_reactor.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <vector>

#include "sonvex/realtime.h"

namespace sonvex {

std::shared_ptr<SocketReactor> SocketReactor::Get() {
  static std::mutex mutex;
  static std::weak_ptr<SocketReactor> current;
  std::lock_guard<std::mutex> lock(mutex);
  auto reactor = current.lock();
  if (!reactor) {
    reactor = std::shared_ptr<SocketReactor>(new SocketReactor());
    current = reactor;
  }
  return reactor;
}

SocketReactor::SocketReactor() : wakeFd_(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {
  thread_ = std::thread([this] { Run(); });
}

SocketReactor::~SocketReactor() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stop_ = true;
  }
  Wake();
  if (thread_.joinable()) {
    if (thread_.get_id() == std::this_thread::get_id())
      thread_.detach();
    else
      thread_.join();
  }
  if (wakeFd_ >= 0) close(wakeFd_);
}

void SocketReactor::Wake() {
  std::uint64_t one = 1;
  [[maybe_unused]] ssize_t n = write(wakeFd_, &one, sizeof one);
}

int SocketReactor::Add(int fd, std::function<void()> onReadable) {
  int id;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    id = nextId_++;
    entries_[id] = {fd, std::move(onReadable)};
  }
  Wake();
  return id;
}

void SocketReactor::Remove(int id) {
  std::unique_lock<std::mutex> lock(mutex_);
  entries_.erase(id);
  if (std::this_thread::get_id() != thread_.get_id()) idle_.wait(lock, [&] { return running_ != id; });
  lock.unlock();
  Wake();
}

void SocketReactor::Run() {
  // At the audio thread's priority: the audio thread plays what this one
  // reads, and while this one waits out a busy machine the other plays the
  // packets that are in as silence. Under real-time load from other
  // programs below ours (sound servers and other voice engines run so, and
  // nothing caps them here), every normal thread waited half a second at a
  // time while the audio thread played on: the call had holes with all of
  // the peer's packets in the socket.
  RaiseThreadPriority(kMediaThreadPriority);
  std::vector<pollfd> fds;
  std::vector<int> ids;
  for (;;) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (stop_) return;
      fds.assign(1, pollfd{wakeFd_, POLLIN, 0});
      ids.assign(1, 0);
      for (auto& [id, e] : entries_) {
        fds.push_back(pollfd{e.fd, POLLIN, 0});
        ids.push_back(id);
      }
    }
    if (poll(fds.data(), fds.size(), -1) < 0) continue;
    if (fds[0].revents) {
      std::uint64_t v;
      [[maybe_unused]] ssize_t n = read(wakeFd_, &v, sizeof v);
    }
    for (std::size_t i = 1; i < fds.size(); ++i) {
      if (!(fds[i].revents & (POLLIN | POLLERR))) continue;
      std::function<void()> handler;
      {
        std::lock_guard<std::mutex> lock(mutex_);
        auto it = entries_.find(ids[i]);
        if (it == entries_.end()) continue;
        handler = it->second.handler;
        running_ = ids[i];
      }
      handler();
      {
        std::lock_guard<std::mutex> lock(mutex_);
        running_ = 0;
      }
      idle_.notify_all();
    }
  }
}

}  // namespace sonvex
