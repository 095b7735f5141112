#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include <boost/noncopyable.hpp>

namespace api {

// Where a client's queue writes its bytes: the client's event connection.
class IEventWriter {
 public:
  virtual ~IEventWriter() = default;
  // Writes what the connection takes at once, never waiting for the client;
  // returns how many bytes went (0 when it has no room now or has failed: the
  // rest is then written by `write`, which reports the failure).
  virtual std::size_t tryWrite(const std::uint8_t* data, std::size_t size) noexcept = 0;
  // Writes all of it, waiting for the client as long as the connection lets
  // it. Throws the transport's error.
  virtual void write(const std::uint8_t* data, std::size_t size) = 0;
};

// The events of one RPC client, already encoded, sent in order. The thread
// that raises an event (the GUI thread) never waits for the client: while
// nothing is queued it writes what the connection takes at once itself, and
// whatever does not go at once (and everything behind it) is written by a
// thread of the queue's own, which takes the whole backlog in one write. A
// client that stops reading blocks only its own queue; once the backlog
// reaches its bound the client is given up (see push).
class AsyncEventQueue : private boost::noncopyable {
 public:
  // What the queue calls, once and on the pushing thread, when the backlog
  // reaches its bound: the owner drops the client.
  using OverflowHandler = std::function<void()>;

  // About a minute of a busy call's events, and a few megabytes at most.
  static constexpr std::size_t kDefaultBound = 4096;

  // The writer outlives the queue.
  AsyncEventQueue(std::uint32_t id, std::size_t bound, IEventWriter& writer);
  // Stops the pump after the write it does, if any; events not yet written are dropped.
  ~AsyncEventQueue();

  void setOverflowHandler(OverflowHandler handler);
  // Sends one encoded event after those pushed before it. Past the bound the
  // event is dropped, the queue is emptied and the overflow handler runs;
  // from then on every push is dropped.
  void push(std::string event);
  // Stops the pump, waits for a write on a pushing thread to end and discards
  // the events not yet written; pushes are dropped afterwards.
  void stop();
  bool overflowed() const;
  // Events waiting for the pump.
  std::size_t pending() const;

 private:
  void startPump();
  void pump();

  const std::uint32_t id_;
  const std::size_t bound_;
  IEventWriter& writer_;
  bool stop_ = false;
  bool running_ = false;
  bool overflowed_ = false;
  // A write is under way, on the pump or on a pushing thread: no other starts.
  bool writing_ = false;
  std::thread thread_;
  mutable std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable written_;
  std::deque<std::string> events_;
  OverflowHandler overflow_;
};

}  // namespace api
