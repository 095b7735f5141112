#pragma once

#include <boost/function.hpp>
#include <boost/noncopyable.hpp>
#include <boost/thread/condition_variable.hpp>
#include <boost/thread/mutex.hpp>

#include <deque>

// Hands work from any number of producer threads to one consumer thread, which
// either blocks in Run or calls Drain from its own loop. The queue has no thread
// of its own. Its owner stops it, joins the consumer and only then destroys it.
class JobQueue : private boost::noncopyable {
 public:
  typedef boost::function<void()> Job;

  JobQueue();
  ~JobQueue();

  // Allowed after Stop too; the job is then never run.
  void Push(const Job& job);

  // Runs jobs as they arrive until Stop.
  void Run();
  // Runs what is queued, including jobs pushed meanwhile, without ever waiting.
  void Drain();

  bool IsEmpty() const;
  // The job running now finishes; nothing queued behind it runs.
  void Stop();

 private:
  // Runs the front job with the lock released; returns with the lock held again.
  void RunFront(boost::unique_lock<boost::mutex>& lock);

  // Destruction in reverse order: queued jobs go before the primitives.
  mutable boost::mutex mutex_;
  boost::condition_variable condition_;
  std::deque<Job> jobs_;
  bool stopped_;
};
