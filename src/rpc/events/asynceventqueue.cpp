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

AsyncEventQueue::AsyncEventQueue(std::uint32_t id, std::size_t bound) : id_(id), bound_(bound) {}

AsyncEventQueue::~AsyncEventQueue() { stop(); }

void AsyncEventQueue::setOverflowHandler(OverflowHandler handler) {
  std::lock_guard<std::mutex> lock(mutex_);
  overflow_ = std::move(handler);
}

void AsyncEventQueue::push(Task task) {
  OverflowHandler overflow;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (stop_ || overflowed_) return;
    if (tasks_.size() >= bound_) {
      overflowed_ = true;
      tasks_.clear();
      overflow = std::move(overflow_);
      BLOG_ERROR(RpcLog()) << L"AsyncEventQueue[" << id_ << L"] holds " << bound_
                           << L" events the client has not taken: the client is dropped";
    } else {
      tasks_.push_back(std::move(task));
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
    std::lock_guard<std::mutex> lock(mutex_);
    stop_ = true;
    tasks_.clear();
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
}

bool AsyncEventQueue::overflowed() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return overflowed_;
}

std::size_t AsyncEventQueue::pending() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return tasks_.size();
}

void AsyncEventQueue::pump() {
  // Linux keeps 15 characters of a thread's name.
  const std::string name = "EventQueue[" + std::to_string(id_) + "]";
  pthread_setname_np(pthread_self(), name.substr(0, 15).c_str());
  std::unique_lock<std::mutex> lock(mutex_);
  while (!stop_) {
    // Woken by a push or a stop only: an idle client's thread sleeps until
    // there is work (push and stop change the state under the lock, so no
    // notice falls between the check and the wait).
    wake_.wait(lock, [this] { return stop_ || !tasks_.empty(); });
    while (!stop_ && !tasks_.empty()) {
      Task task = std::move(tasks_.front());
      tasks_.pop_front();
      lock.unlock();
      try {
        task();
      } catch (const std::exception& e) {
        BLOG_ERROR(RpcLog()) << L"Error in AsyncEventQueue[" << id_ << L"]::pump(): " << brisol::Utf8ToWide(e.what());
      } catch (...) {
        BLOG_ERROR(RpcLog()) << L"Unknow error in AsyncEventQueue[" << id_ << L"]::pump()";
      }
      task = nullptr;
      lock.lock();
    }
  }
  running_ = false;
}

}  // namespace api
