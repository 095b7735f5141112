#include "rpc/events/asynceventqueue.h"

#include <pthread.h>

#include <exception>
#include <string>

#include "brisolutils/text_conversions.h"
#include "rpc/events/rpc_log.h"

namespace api {

const brisol::LogChannel& RpcLog() {
  static brisol::LogChannel channel(L"rpc");
  return channel;
}

const brisol::LogChannel& ThriftLog() {
  static brisol::LogChannel channel(L"thrift");
  return channel;
}

AsyncEventQueue::AsyncEventQueue(std::uint32_t id, std::size_t bound, IEventWriter& writer)
    : id_(id), bound_(bound), writer_(writer) {}

AsyncEventQueue::~AsyncEventQueue() { stop(); }

void AsyncEventQueue::setOverflowHandler(OverflowHandler handler) {
  std::lock_guard<std::mutex> lock(mutex_);
  overflow_ = std::move(handler);
}

void AsyncEventQueue::push(std::string event) {
  OverflowHandler overflow;
  {
    std::unique_lock<std::mutex> lock(mutex_);
    if (stop_ || overflowed_) return;
    if (events_.empty() && !writing_) {
      // Nothing ahead of it: the connection takes it now, or its rest waits
      // for the pump. Waking the pump for every event cost as much as the
      // whole rest of the way to the client.
      writing_ = true;
      lock.unlock();
      const std::size_t sent = writer_.tryWrite(reinterpret_cast<const std::uint8_t*>(event.data()), event.size());
      lock.lock();
      writing_ = false;
      if (sent < event.size()) {
        // Pushed meanwhile went behind it; this one is still the oldest.
        event.erase(0, sent);
        events_.push_front(std::move(event));
      }
      if (events_.empty() || stop_) {
        written_.notify_all();
        return;
      }
      if (!running_) startPump();
      lock.unlock();
      written_.notify_all();
      wake_.notify_all();
      return;
    }
    if (events_.size() >= bound_) {
      overflowed_ = true;
      events_.clear();
      overflow = std::move(overflow_);
      BLOG_ERROR(RpcLog()) << L"AsyncEventQueue[" << id_ << L"] holds " << bound_
                           << L" events the client has not taken: the client is dropped";
    } else {
      events_.push_back(std::move(event));
      if (!running_) startPump();
    }
  }
  if (overflow) {
    overflow();
    return;
  }
  wake_.notify_all();
}

void AsyncEventQueue::startPump() {
  // A thread that cannot be started leaves running_ false: the next push tries again.
  thread_ = std::thread([this] { pump(); });
  running_ = true;
}

void AsyncEventQueue::stop() {
  std::thread thread;
  {
    std::unique_lock<std::mutex> lock(mutex_);
    stop_ = true;
    events_.clear();
    thread = std::move(thread_);
  }
  wake_.notify_all();
  if (thread.joinable()) {
    if (thread.get_id() == std::this_thread::get_id()) {
      thread.detach();
    } else {
      thread.join();
    }
  }
  // A pushing thread's write never waits for the client, so this wait is short;
  // the connection may go once it returns.
  std::unique_lock<std::mutex> lock(mutex_);
  written_.wait(lock, [this] { return !writing_; });
}

bool AsyncEventQueue::overflowed() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return overflowed_;
}

std::size_t AsyncEventQueue::pending() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return events_.size();
}

void AsyncEventQueue::pump() {
  // Linux keeps 15 characters of a thread's name.
  const std::string name = "EventQueue[" + std::to_string(id_) + "]";
  pthread_setname_np(pthread_self(), name.substr(0, 15).c_str());
  std::unique_lock<std::mutex> lock(mutex_);
  std::string batch;
  while (!stop_) {
    // Woken by a push or a stop only: an idle client's thread sleeps until
    // there is work (push and stop change the state under the lock, so no
    // notice falls between the check and the wait).
    wake_.wait(lock, [this] { return stop_ || (!events_.empty() && !writing_); });
    if (stop_) break;
    // The whole backlog in one write: one wake-up of the client for all of it.
    batch.clear();
    while (!events_.empty()) {
      batch += events_.front();
      events_.pop_front();
    }
    writing_ = true;
    lock.unlock();
    try {
      writer_.write(reinterpret_cast<const std::uint8_t*>(batch.data()), batch.size());
    } catch (const std::exception& e) {
      BLOG_ERROR(RpcLog()) << L"Error in AsyncEventQueue[" << id_ << L"]::pump(): " << brisol::Utf8ToWide(e.what());
    } catch (...) {
      BLOG_ERROR(RpcLog()) << L"Unknow error in AsyncEventQueue[" << id_ << L"]::pump()";
    }
    lock.lock();
    writing_ = false;
    written_.notify_all();
  }
  running_ = false;
}

}  // namespace api
