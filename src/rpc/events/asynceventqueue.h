#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

#include <boost/noncopyable.hpp>

namespace api {

// The events of one RPC client, sent in order on a thread of the queue's own,
// so that the thread that raises them (the GUI thread) never waits for the
// client. A client that stops reading blocks only its own queue; once the
// backlog reaches its bound the client is given up (see push).
class AsyncEventQueue : private boost::noncopyable {
 public:
  using Task = std::function<void()>;
  // What the queue calls, once and on the pushing thread, when the backlog
  // reaches its bound: the owner drops the client.
  using OverflowHandler = std::function<void()>;

  // About a minute of a busy call's events, and a few megabytes at most.
  static constexpr std::size_t kDefaultBound = 4096;

  explicit AsyncEventQueue(std::uint32_t id, std::size_t bound = kDefaultBound);
  // Stops the pump after the task it runs, if any; tasks not yet run are dropped.
  ~AsyncEventQueue();

  void setOverflowHandler(OverflowHandler handler);
  // Appends the task and wakes the pump (started by the first push). Past the
  // bound the task is dropped, the queue is emptied and the overflow handler
  // runs; from then on every push is dropped.
  void push(Task task);
  // Stops the pump and discards the tasks not yet run; pushes are dropped afterwards.
  void stop();
  bool overflowed() const;
  std::size_t pending() const;

 private:
  void startPump();
  void pump();

  const std::uint32_t id_;
  const std::size_t bound_;
  bool stop_ = false;
  bool running_ = false;
  bool overflowed_ = false;
  std::thread thread_;
  mutable std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<Task> tasks_;
  OverflowHandler overflow_;
};

}  // namespace api
