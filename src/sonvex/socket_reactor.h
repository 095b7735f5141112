#pragma once

#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

namespace sonvex {

// The one receive thread of all transports of the process: it waits on
// their sockets and runs a socket's handler when it can be read.
class SocketReactor {
 public:
  // Shared by the transports alive; the thread ends with the last one.
  static std::shared_ptr<SocketReactor> Get();
  ~SocketReactor();

  int Add(int fd, std::function<void()> onReadable);
  // When it returns the handler is not running and will not run again
  // (unless called from the handler itself, which then finishes first).
  void Remove(int id);

 private:
  SocketReactor();
  void Run();
  void Wake();

  std::mutex mutex_;
  std::condition_variable idle_;
  struct Entry {
    int fd;
    std::function<void()> handler;
  };
  std::map<int, Entry> entries_;
  int nextId_ = 1;
  int running_ = 0;  // id of the handler running now
  bool stop_ = false;
  int wakeFd_ = -1;
  std::thread thread_;
};

}  // namespace sonvex
