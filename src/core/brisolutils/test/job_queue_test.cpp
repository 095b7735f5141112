#include "brisolutils/job_queue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <latch>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <utility>
#include <vector>

namespace {

constexpr std::chrono::seconds kTimeout(10);

template <typename T>
bool Ready(std::future<T> future) {
  return future.wait_for(kTimeout) == std::future_status::ready;
}

// Runs the queue on a thread of its own, the way the engine's worker threads do.
class Consumer {
 public:
  explicit Consumer(JobQueue& queue)
      : queue_(queue),
        returned_(returned_promise_.get_future()),
        thread_([this] {
          queue_.Run();
          returned_promise_.set_value();
        }) {}

  ~Consumer() {
    queue_.Stop();
    WaitUntilReturned();
  }

  // A Run that never returns would hang the whole binary in join; end it instead.
  void WaitUntilReturned() {
    if (!thread_.joinable()) {
      return;
    }
    if (returned_.wait_for(kTimeout) != std::future_status::ready) {
      std::fprintf(stderr, "JobQueue::Run did not return after Stop\n");
      std::abort();
    }
    thread_.join();
  }

 private:
  JobQueue& queue_;
  std::promise<void> returned_promise_;
  std::future<void> returned_;
  std::thread thread_;
};

void PushFailingJobs(JobQueue& queue) {
  queue.Push([] { throw std::runtime_error("job failed"); });
  queue.Push([] { throw 42; });
  queue.Push(JobQueue::Job());
}

TEST(JobQueueTest, JobsFromSeveralProducersRunOnceEachInPushOrder) {
  constexpr int kProducers = 4;
  constexpr int kJobsEach = 500;
  JobQueue queue;
  std::mutex push_order_mutex;
  std::vector<std::pair<int, int>> pushed;
  std::vector<std::pair<int, int>> ran;  // consumer thread only, until `done`
  std::promise<void> done;
  {
    Consumer consumer(queue);
    std::latch start(kProducers);
    std::vector<std::thread> producers;
    for (int p = 0; p < kProducers; ++p) {
      producers.emplace_back([&, p] {
        start.arrive_and_wait();
        for (int i = 0; i < kJobsEach; ++i) {
          // Serialising the pushes makes their order observable; the consumer
          // still races with them.
          std::lock_guard<std::mutex> lock(push_order_mutex);
          pushed.emplace_back(p, i);
          queue.Push([&ran, p, i] { ran.emplace_back(p, i); });
        }
      });
    }
    for (std::thread& producer : producers) {
      producer.join();
    }
    queue.Push([&done] { done.set_value(); });
    ASSERT_TRUE(Ready(done.get_future()));
  }
  EXPECT_EQ(ran, pushed);
  EXPECT_TRUE(queue.IsEmpty());
}

TEST(JobQueueTest, IdleRunWakesForAPushAndRunsJobsPushedByJobs) {
  JobQueue queue;
  Consumer consumer(queue);
  std::promise<std::thread::id> second_ran;
  queue.Push([&] {
    queue.Push([&] { second_ran.set_value(std::this_thread::get_id()); });
  });
  std::future<std::thread::id> ran_on = second_ran.get_future();
  ASSERT_EQ(ran_on.wait_for(kTimeout), std::future_status::ready);
  EXPECT_NE(ran_on.get(), std::this_thread::get_id());
}

TEST(JobQueueTest, FailingAndEmptyJobsAreDiscardedByRunAndDrain) {
  {
    JobQueue queue;
    bool next_ran = false;
    PushFailingJobs(queue);
    queue.Push([&] { next_ran = true; });
    EXPECT_NO_THROW(queue.Drain());
    EXPECT_TRUE(next_ran);
    EXPECT_TRUE(queue.IsEmpty());
  }
  {
    JobQueue queue;
    Consumer consumer(queue);
    std::promise<void> next_ran;
    PushFailingJobs(queue);
    queue.Push([&] { next_ran.set_value(); });
    EXPECT_TRUE(Ready(next_ran.get_future()));
  }
}

TEST(JobQueueTest, StopWhileAJobRunsLetsItFinishAndRunsNothingBehindIt) {
  JobQueue queue;
  std::promise<void> started;
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  std::atomic<bool> first_finished(false);
  std::atomic<bool> second_ran(false);
  Consumer consumer(queue);
  queue.Push([&] {
    started.set_value();
    // Released only after Stop has returned, so this also shows Stop does not
    // wait for the running job.
    first_finished = released.wait_for(kTimeout) == std::future_status::ready;
  });
  queue.Push([&] { second_ran = true; });
  ASSERT_TRUE(Ready(started.get_future()));

  queue.Stop();
  release.set_value();
  consumer.WaitUntilReturned();

  EXPECT_TRUE(first_finished);
  EXPECT_FALSE(second_ran);
  EXPECT_FALSE(queue.IsEmpty());
}

TEST(JobQueueTest, StopFromWithinAJobEndsRunAndDrainAfterThatJob) {
  {
    JobQueue queue;
    bool second_ran = false;
    queue.Push([&] { queue.Stop(); });
    queue.Push([&] { second_ran = true; });
    queue.Drain();
    EXPECT_FALSE(second_ran);
  }
  {
    JobQueue queue;
    std::atomic<bool> second_ran(false);
    Consumer consumer(queue);
    queue.Push([&] { queue.Stop(); });
    queue.Push([&] { second_ran = true; });
    consumer.WaitUntilReturned();
    EXPECT_FALSE(second_ran);
  }
}

TEST(JobQueueTest, DrainRunsWhatIsQueuedIncludingJobsPushedMeanwhile) {
  JobQueue queue;
  queue.Drain();
  EXPECT_TRUE(queue.IsEmpty());

  std::vector<int> ran;
  queue.Push([&] {
    ran.push_back(1);
    queue.Push([&] { ran.push_back(3); });
  });
  queue.Push([&] { ran.push_back(2); });
  EXPECT_FALSE(queue.IsEmpty());
  queue.Drain();
  EXPECT_EQ(ran, (std::vector<int>{1, 2, 3}));
  EXPECT_TRUE(queue.IsEmpty());
}

// Jobs own what they bind (callbacks holding objects alive, typically), so a
// job that has run must let go of it, not keep it until the queue goes away.
TEST(JobQueueTest, AJobReleasesWhatItBoundOnceItHasRun) {
  {
    JobQueue queue;
    auto bound = std::make_shared<int>(0);
    std::weak_ptr<int> watch = bound;
    queue.Push([bound] {});
    bound.reset();
    queue.Drain();
    EXPECT_TRUE(watch.expired());
  }
  {
    JobQueue queue;
    Consumer consumer(queue);
    auto bound = std::make_shared<int>(0);
    std::weak_ptr<int> watch = bound;
    std::promise<bool> released_before_next;
    queue.Push([bound] {});
    bound.reset();
    queue.Push([&] { released_before_next.set_value(watch.expired()); });
    std::future<bool> released = released_before_next.get_future();
    ASSERT_EQ(released.wait_for(kTimeout), std::future_status::ready);
    EXPECT_TRUE(released.get());
  }
}

TEST(JobQueueTest, StoppedQueueKeepsLaterPushesUnrunAndReleasesThemAtDestruction) {
  auto bound = std::make_shared<int>(0);
  std::weak_ptr<int> watch = bound;
  bool ran = false;
  {
    JobQueue queue;
    queue.Stop();
    queue.Push([bound, &ran] { ran = true; });
    bound.reset();
    queue.Drain();
    EXPECT_FALSE(queue.IsEmpty());
    EXPECT_FALSE(watch.expired());
  }
  EXPECT_FALSE(ran);
  EXPECT_TRUE(watch.expired());
}

}  // namespace
