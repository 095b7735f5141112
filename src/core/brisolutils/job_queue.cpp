#include "brisolutils/job_queue.h"

#include <utility>

JobQueue::JobQueue() : stopped_(false) {}

JobQueue::~JobQueue() = default;

void JobQueue::Push(const Job& job) {
  Job copy(job);  // copying may allocate; keep that outside the lock
  {
    boost::lock_guard<boost::mutex> lock(mutex_);
    jobs_.push_back(std::move(copy));
  }
  condition_.notify_one();
}

void JobQueue::Run() {
  boost::unique_lock<boost::mutex> lock(mutex_);
  while (!stopped_) {
    while (jobs_.empty() && !stopped_) {
      condition_.wait(lock);
    }
    if (stopped_) {
      break;
    }
    RunFront(lock);
  }
}

void JobQueue::Drain() {
  boost::unique_lock<boost::mutex> lock(mutex_);
  while (!jobs_.empty() && !stopped_) {
    RunFront(lock);
  }
}

bool JobQueue::IsEmpty() const {
  boost::lock_guard<boost::mutex> lock(mutex_);
  return jobs_.empty();
}

void JobQueue::Stop() {
  {
    boost::lock_guard<boost::mutex> lock(mutex_);
    stopped_ = true;
  }
  condition_.notify_all();
}

void JobQueue::RunFront(boost::unique_lock<boost::mutex>& lock) {
  Job job(std::move(jobs_.front()));
  jobs_.pop_front();
  lock.unlock();
  try {
    job();
  } catch (...) {
    // Producers that care about failures catch them inside their job; one bad
    // job (an empty one included) must not take the consumer thread down.
  }
  lock.lock();
  // The job, and what it bound, is released here with the lock held, so what a
  // job binds must not push to this queue from its destructor.
}
