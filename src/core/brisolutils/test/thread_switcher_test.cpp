/*
 * Checks that functions posted to a ThreadSwitcher from different threads run on the thread that
 * constructed it, and that closing or destroying it drops what has not run yet. The test thread is
 * usually the owner: workers post, then the test runs the GLib loop, which dispatches the posted
 * functions. Variables touched only by posted functions and the test body therefore need no lock,
 * while those written by workers are atomic or handed over through a future or join. Waits are
 * bounded by timeouts or a fallback timer, so a lost wake-up shows up as a failed check.
 */
#include "brisolutils/thread_switcher.h"

#include <glib.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <functional>
#include <future>
#include <latch>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "log_capture.h"
#include "support/glib_loop.h"

namespace {

using namespace std::chrono_literals;
using testing::ElementsAre;
using testing::HasSubstr;
using testsupport::RunLoopFor;
using testsupport::RunLoopUntil;

// Upper bound for waits on another thread's future, so a broken hand-over fails a check instead of
// blocking the run.
constexpr auto kSwitchTimeout = 5s;

// A zero wait makes this a poll. A deferred future would never count as ready, which is why the
// tests start their calls with std::launch::async.
template <typename T>
bool IsReady(const std::future<T>& future) {
  return future.wait_for(0s) == std::future_status::ready;
}

// Runs the owner's loop until `call`, made on another thread, has returned. The switcher is closed
// afterwards, so that a caller still waiting is let go and a failure ends the test instead of hanging it.
template <typename T>
bool LoopUntilReturned(ThreadSwitcher& switcher, const std::future<T>& call) {
  // The result is taken before Close, because closing may itself end the waiting call, and that
  // must not count as the function having run.
  const bool returned = RunLoopUntil([&] { return IsReady(call); });
  switcher.Close();
  return returned;
}

// Dispatches whatever is due right now, without waiting.
void DispatchPending() {
  // Stops at the first iteration that dispatched nothing. The cap of ten keeps a source that is
  // ready again after each dispatch from spinning here forever.
  for (int i = 0; i < 10 && g_main_context_iteration(nullptr, FALSE); ++i) {
  }
}

// Calls ExecuteAndWait on a thread of its own. A call still waiting at the end is left behind
// instead of hanging the whole test binary; all it touches then lives on the heap.
class WaitingCaller {
 public:
  // The thread gets its own copies of the function and of the pointer to the promise, so both stay
  // valid if the thread is detached and this object goes away. The switcher is only referenced.
  WaitingCaller(IThreadSwitcher& switcher, const boost::function<void()>& function)
      : result_(std::make_shared<std::promise<std::string>>()),
        returned_(result_->get_future()),
        thread_([&switcher, function, result = result_] {
          try {
            ExecuteAndWait(switcher, function);
            result->set_value("(returned)");
          } catch (const std::runtime_error& e) {
            result->set_value(e.what());
          }
        }) {}

  // A std::thread destroyed while joinable calls std::terminate, so it is either joined or
  // detached here. finished_ is tested first because get() leaves returned_ without a state, and
  // waiting on it then would be undefined.
  ~WaitingCaller() {
    if (finished_ || IsReady(returned_)) {
      thread_.join();
    } else {
      thread_.detach();
    }
  }

  // "(returned)", or the text of the std::runtime_error the call ended with.
  std::string Outcome() {
    // A timeout leaves the future untouched, so Outcome may be called again after "(still
    // waiting)". Once it has returned a result it must not be called again, as get() empties the
    // future.
    if (returned_.wait_for(kSwitchTimeout) != std::future_status::ready) {
      return "(still waiting)";
    }
    finished_ = true;
    return returned_.get();
  }

 private:
  std::shared_ptr<std::promise<std::string>> result_;
  std::future<std::string> returned_;
  bool finished_ = false;
  // Declared last since members are initialised in declaration order: the thread copies result_
  // and must not start before it exists.
  std::thread thread_;
};

// Forwards to a real switcher and tells when a post has been accepted.
class AcceptanceSignal : public IThreadSwitcher {
 public:
  // Keeps a reference only, so the inner switcher must outlive this object.
  explicit AcceptanceSignal(IThreadSwitcher& inner) : inner_(inner) {}

  // The signal is given after the inner Post has returned, so whoever waits for it knows that the
  // function was already accepted or refused. A promise takes one value, so each object serves a
  // single Post.
  bool Post(const boost::function<void()>& function) override {
    const bool accepted = inner_.Post(function);
    accepted_.set_value(accepted);
    return accepted;
  }
  void Close() override { inner_.Close(); }

  std::future<bool> Accepted() { return accepted_.get_future(); }

 private:
  IThreadSwitcher& inner_;
  std::promise<bool> accepted_;
};

// A type of its own lets a test tell whether the original exception arrives or merely a
// std::runtime_error with the same text.
struct LineBusy : std::runtime_error {
  using std::runtime_error::runtime_error;
};

TEST(ThreadSwitcherTest, ThreadIdIsTheConstructingThread) {
  const ThreadId here;
  EXPECT_EQ(here.GetThreadId(), std::this_thread::get_id());
  EXPECT_TRUE(here.IsCurrentThread());

  // One check asks the object made on the test thread, the other makes a new ThreadId on the
  // worker. Together they show that the id is fixed at construction, not looked up on each call.
  const auto there = std::async(std::launch::async, [&here] {
                       return std::make_pair(here.IsCurrentThread(), ThreadId().GetThreadId());
                     }).get();
  EXPECT_FALSE(there.first);
  EXPECT_NE(there.second, here.GetThreadId());
}

TEST(ThreadSwitcherTest, PostOnTheOwnerThreadRunsLaterFromTheLoopNeverInline) {
  ThreadSwitcher switcher;
  std::vector<std::string> events;
  std::thread::id ranOn;
  ASSERT_TRUE(switcher.Post([&] {
    ranOn = std::this_thread::get_id();
    // Posting from inside a running function must queue as well, so "first done" is recorded
    // before the inner function gets its turn.
    switcher.Post([&] { events.push_back("posted from inside"); });
    events.push_back("first done");
  }));
  // The loop has not been iterated yet, so any entry here would mean that Post ran the function
  // inline.
  EXPECT_TRUE(events.empty());

  ASSERT_TRUE(RunLoopUntil([&] { return events.size() == 2; }));
  EXPECT_THAT(events, ElementsAre("first done", "posted from inside"));
  EXPECT_EQ(ranOn, std::this_thread::get_id());
}

TEST(ThreadSwitcherTest, FunctionsRunOnTheOwnerThreadInTheOrderEachThreadPostedThem) {
  constexpr int kWorkers = 4;
  constexpr int kProducers = kWorkers + 1;  // the owner thread posts too
  constexpr int kEach = 500;
  ThreadSwitcher switcher;
  // Touched by the posted functions only, hence on the owner thread only.
  std::vector<std::vector<int>> ran(kProducers);
  int total = 0;
  bool offTheOwnerThread = false;
  std::atomic<int> refused{0};

  const auto produce = [&](int producer) {
    for (int i = 0; i < kEach; ++i) {
      // producer and i are copied because the function runs after the loop has moved on. The rest
      // is captured by reference and outlives the loop run below.
      const bool accepted = switcher.Post([&, producer, i] {
        offTheOwnerThread = offTheOwnerThread || !switcher.IsCurrentThread();
        ran[producer].push_back(i);
        ++total;
      });
      refused += accepted ? 0 : 1;
    }
  };
  // Holds all five producers, the owner included, until each is ready, so that their posts overlap
  // instead of running one thread after another.
  std::latch start(kProducers);
  std::vector<std::thread> workers;
  for (int w = 0; w < kWorkers; ++w) {
    workers.emplace_back([&, w] {
      start.arrive_and_wait();
      produce(w);
    });
  }
  start.arrive_and_wait();
  produce(kWorkers);
  // Five producers with 500 posts each make 2500 functions. The count is read between dispatches
  // on the thread that changes it, so it needs no atomic.
  const bool allRan = RunLoopUntil([&] { return total == kProducers * kEach; });
  // Joined before any ASSERT, since an early return with joinable threads would terminate the
  // program.
  for (std::thread& worker : workers) {
    worker.join();
  }

  ASSERT_TRUE(allRan) << total << " of " << kProducers * kEach;
  EXPECT_EQ(refused, 0);
  EXPECT_FALSE(offTheOwnerThread);
  std::vector<int> expected(kEach);
  for (int i = 0; i < kEach; ++i) {
    expected[i] = i;
  }
  for (int p = 0; p < kProducers; ++p) {
    // Comparing with 0 to 499 catches lost, repeated and reordered functions of one producer. How
    // different producers interleave is left open.
    EXPECT_EQ(ran[p], expected) << "producer " << p;
  }
}

// A five-second timer on the thread's default context, so that a loop waiting for a wake-up that
// never comes ends.
class GiveUp {
 public:
  GiveUp() : source_(g_timeout_source_new_seconds(5)) {
    // GLib keeps the address of fired_ as callback data, which is why the object can't be copied.
    g_source_set_callback(
        source_,
        [](gpointer flag) -> gboolean {
          *static_cast<bool*>(flag) = true;
          // Removes the source from its context after one firing. The destructor may still destroy
          // it, because destroying a source twice is harmless while a reference is held.
          return G_SOURCE_REMOVE;
        },
        &fired_, nullptr);
    g_source_attach(source_, nullptr);
  }
  // Destroying detaches the source, so it can't write to fired_ after this object is gone. The
  // unref then gives back the reference received at creation.
  ~GiveUp() {
    g_source_destroy(source_);
    g_source_unref(source_);
  }
  GiveUp(const GiveUp&) = delete;
  GiveUp& operator=(const GiveUp&) = delete;

  bool Fired() const { return fired_; }

 private:
  GSource* const source_;
  bool fired_ = false;
};

TEST(ThreadSwitcherTest, APostFromAnotherThreadWakesTheSleepingLoop) {
  ThreadSwitcher switcher;
  bool ran = false;
  // The only other source: without a wake-up the loop would sleep in poll until it fires.
  const GiveUp gaveUp;

  // The worker posts only once the owner has reached its loop. Whether the loop is already asleep
  // by then is left to timing, and the post must be noticed either way.
  std::latch iterating(2);
  std::thread worker([&] {
    iterating.arrive_and_wait();
    switcher.Post([&] { ran = true; });
  });
  iterating.arrive_and_wait();
  while (!ran && !gaveUp.Fired()) {
    // TRUE lets the iteration block until a source is ready. Both loop conditions change only in
    // callbacks dispatched by this call.
    g_main_context_iteration(nullptr, TRUE);
  }
  worker.join();

  EXPECT_TRUE(ran);
  EXPECT_FALSE(gaveUp.Fired());
}

// Counts the polls of the thread's default context that found a descriptor ready, for as long as it lives.
class ReadyPolls {
 public:
  // The count and the static function pointer are set before Poll is installed, because Poll uses
  // both. They are shared by the class, so only one object may live at a time.
  ReadyPolls() : original_(g_main_context_get_poll_func(nullptr)) {
    ready_ = 0;
    original__ = original_;
    g_main_context_set_poll_func(nullptr, &ReadyPolls::Poll);
  }
  ~ReadyPolls() { g_main_context_set_poll_func(nullptr, original_); }
  ReadyPolls(const ReadyPolls&) = delete;
  ReadyPolls& operator=(const ReadyPolls&) = delete;

  int Count() const { return ready_; }

 private:
  // A GPollFunc gets no user data, hence the static members. A poll that ended by its timeout
  // returns 0 and isn't counted, so the GiveUp timer alone adds nothing.
  static gint Poll(GPollFD* fds, guint count, gint timeout) {
    const gint result = original__(fds, count, timeout);
    if (result > 0) {
      ++ready_;
    }
    return result;
  }

  static inline int ready_ = 0;
  static inline GPollFunc original__ = nullptr;
  const GPollFunc original_;
};

// Every wake-up is a turn of the GUI thread's loop: a post from a worker wakes it once, work the
// owner posts meanwhile rides on that turn, and a dispatch leaves no wake-up behind.
TEST(ThreadSwitcherTest, APostWakesTheLoopOnceAndLeavesNoStrayWakeUp) {
  struct Case {
    const char* name;
    // Posted again from the owner thread by the first function, that many times.
    int ownerPosts;
  };
  for (const Case& c : {Case{"a worker's post", 0}, Case{"a worker's post, then the owner's own", 3}}) {
    SCOPED_TRACE(c.name);
    ThreadSwitcher switcher;
    // Uses up wake-ups left from setting up, before ReadyPolls starts counting.
    DispatchPending();
    int ran = 0;
    std::function<void()> chain;
    // With ownerPosts 3, the calls that find ran at 0, 1 and 2 post again and the one that finds 3
    // stops, so ran ends at 4. A std::function is used because a lambda can't name itself.
    chain = [&] {
      if (ran++ < c.ownerPosts) {
        switcher.Post([&] { chain(); });
      }
    };
    const GiveUp gaveUp;
    ReadyPolls polls;

    std::thread worker([&] { switcher.Post([&] { chain(); }); });
    while (ran <= c.ownerPosts && !gaveUp.Fired()) {
      g_main_context_iteration(nullptr, TRUE);
    }
    worker.join();
    // Runs while polls still counts: a wake-up left behind by the last dispatch would be found
    // ready here and raise the count to 2.
    DispatchPending();

    EXPECT_EQ(ran, c.ownerPosts + 1);
    EXPECT_EQ(polls.Count(), 1);
  }
}

TEST(ThreadSwitcherTest, DestroyingDropsPendingFunctionsUnrun) {
  const auto token = std::make_shared<int>(0);
  int ran = 0;
  {
    ThreadSwitcher switcher;
    for (int i = 0; i < 3; ++i) {
      ASSERT_TRUE(switcher.Post([&ran, token] { ++ran; }));
    }
    // One reference is held here and one by each of the three queued functions.
    EXPECT_EQ(token.use_count(), 4);
  }
  EXPECT_EQ(token.use_count(), 1) << "the dropped functions must be released with the switcher";
  // Gives a source that outlived the switcher the chance to fire and be noticed.
  RunLoopFor(20ms);
  EXPECT_EQ(ran, 0);
}

TEST(ThreadSwitcherTest, AfterCloseNothingRunsAndEveryPostIsRefused) {
  ThreadSwitcher switcher;
  int ran = 0;
  ASSERT_TRUE(switcher.Post([&] { ++ran; }));
  switcher.Close();

  const auto token = std::make_shared<int>(0);
  EXPECT_FALSE(switcher.Post([&ran, token] { ++ran; }));
  // A refused function must not be kept, so its copy of the token is already gone.
  EXPECT_EQ(token.use_count(), 1);
  // Refusal must hold for other threads too. get() waits for the worker before the loop runs.
  EXPECT_FALSE(std::async(std::launch::async, [&] { return switcher.Post([&] { ++ran; }); }).get());
  RunLoopFor(20ms);
  EXPECT_EQ(ran, 0);
}

TEST(ThreadSwitcherTest, APostedFunctionMayDestroyTheSwitcherThatRunsIt) {
  auto switcher = std::make_unique<ThreadSwitcher>();
  const auto token = std::make_shared<std::string>("still here");
  std::string seenAfterDestruction;
  bool laterRan = false;
  ASSERT_TRUE(switcher->Post([&, token] {
    // The switcher is destroyed while its own dispatch is still on the stack. Reading the captured
    // token afterwards works only if the running function is kept apart from the destroyed queue.
    switcher.reset();
    seenAfterDestruction = *token;  // the running function itself must survive
  }));
  // Queued behind the function that destroys the switcher, so it must be released without running.
  ASSERT_TRUE(switcher->Post([&laterRan, token] { laterRan = true; }));

  ASSERT_TRUE(RunLoopUntil([&] { return switcher == nullptr; }));
  RunLoopFor(20ms);
  EXPECT_EQ(seenAfterDestruction, "still here");
  EXPECT_FALSE(laterRan);
  EXPECT_EQ(token.use_count(), 1);
}

TEST(ThreadSwitcherTest, ClosingOneSwitcherLeavesAnotherOnTheSameThreadRunning) {
  ThreadSwitcher first;
  auto second = std::make_unique<ThreadSwitcher>();
  std::vector<std::string> ran;
  first.Post([&] { ran.push_back("first 1"); });
  second->Post([&] { ran.push_back("second"); });
  first.Post([&] { ran.push_back("first 2"); });
  // Drops "second" while functions of the other switcher are queued around it on the same context.
  second.reset();

  ASSERT_TRUE(RunLoopUntil([&] { return ran.size() == 2; }));
  RunLoopFor(20ms);
  EXPECT_THAT(ran, ElementsAre("first 1", "first 2"));
}

TEST(ThreadSwitcherTest, RunsFromTheThreadDefaultContextOfTheThreadThatCreatedIt) {
  std::promise<ThreadSwitcher*> created;
  std::promise<void> postReturned;
  std::atomic<bool> ran{false};
  std::thread::id ranOn;
  std::thread owner([&] {
    GMainContext* context = g_main_context_new();
    // The context must be the thread's default before the switcher is built. The inner block
    // destroys the switcher before the context is popped and released.
    g_main_context_push_thread_default(context);
    {
      ThreadSwitcher switcher;
      created.set_value(&switcher);
      RunLoopUntil([&] { return ran.load(); });  // iterates `context`
      // The function may run before Post has returned on the other thread, so the switcher is kept
      // alive until that thread reports back.
      postReturned.get_future().wait_for(kSwitchTimeout);
    }
    g_main_context_pop_thread_default(context);
    g_main_context_unref(context);
  });
  std::future<ThreadSwitcher*> switcher = created.get_future();
  bool accepted = false;
  if (switcher.wait_for(kSwitchTimeout) == std::future_status::ready) {
    accepted = switcher.get()->Post([&] {
      // Written before the atomic ran is set and read after the join, so ranOn itself needs no
      // atomic.
      ranOn = std::this_thread::get_id();
      ran = true;
    });
  }
  postReturned.set_value();
  // Had it bound to the default context, this loop would be the one to run it.
  RunLoopUntil([&] { return ran.load(); });
  // Taken before join, after which get_id gives the id of no thread.
  const std::thread::id ownerId = owner.get_id();
  owner.join();

  EXPECT_TRUE(accepted);
  ASSERT_TRUE(ran);
  EXPECT_EQ(ranOn, ownerId);
}

TEST(ThreadSwitcherTest, AThrowingFunctionIsLoggedAndTheNextOneRuns) {
  testsupport::LogCapture capture;
  ThreadSwitcher switcher;
  bool nextRan = false;
  switcher.Post([] { throw LineBusy("line busy"); });
  // Not derived from std::exception, so a handler for that type alone would miss it.
  switcher.Post([] { throw 42; });
  // Calling an empty boost::function throws boost::bad_function_call, which makes the third logged
  // line.
  switcher.Post(boost::function<void()>());
  switcher.Post([&] { nextRan = true; });

  ASSERT_TRUE(RunLoopUntil([&] { return nextRan; }));
  std::vector<std::string> logged;
  for (const std::string& line : capture.Lines()) {
    // Other log lines are skipped, so that the count covers only caught exceptions.
    if (line.find("A CATCH_ALL exception occurred: ") != std::string::npos) {
      logged.push_back(line);
    }
  }
  ASSERT_EQ(logged.size(), 3u);
  EXPECT_THAT(logged[0], HasSubstr("|engine|"));
  EXPECT_THAT(logged[0], HasSubstr("line busy"));
  EXPECT_THAT(logged[1], HasSubstr("No diagnostic information available."));
}

TEST(ThreadSwitcherTest, ALoopNestedInAPostedFunctionRunsWorkPostedMeanwhile) {
  ThreadSwitcher switcher;
  std::vector<std::string> events;
  bool nestedLoopSawIt = false;
  switcher.Post([&] {
    // get() makes sure the post has been made before the nested loop starts, while the outer
    // function is still running.
    std::async(std::launch::async, [&] { switcher.Post([&] { events.push_back("from a worker"); }); }).get();
    // If the nested loop could not dispatch, it would give up after two seconds and "outer done"
    // would come first.
    nestedLoopSawIt = RunLoopUntil([&] { return !events.empty(); }, 2s);
    events.push_back("outer done");
  });

  ASSERT_TRUE(RunLoopUntil([&] { return events.size() == 2; }));
  EXPECT_TRUE(nestedLoopSawIt);
  EXPECT_THAT(events, ElementsAre("from a worker", "outer done"));
}

TEST(ThreadSwitcherTest, ExecuteAndWaitReturnsOnceTheFunctionRanOnTheOwnerThread) {
  ThreadSwitcher switcher;
  std::thread::id ranOn;
  int value = 0;
  auto call = std::async(std::launch::async, [&] {
    ExecuteAndWait(switcher, [&] {
      ranOn = std::this_thread::get_id();
      value = 42;
    });
    // value is a plain int, so this read relies on ExecuteAndWait ordering the function's write
    // before its own return.
    return value;  // read back on the caller's thread
  });

  ASSERT_TRUE(LoopUntilReturned(switcher, call));
  EXPECT_EQ(call.get(), 42);
  EXPECT_EQ(ranOn, std::this_thread::get_id());
}

TEST(ThreadSwitcherTest, ExecuteAndWaitRethrowsTheFunctionsExceptionOnTheCallingThread) {
  testsupport::LogCapture capture;
  ThreadSwitcher switcher;
  auto call = std::async(std::launch::async, [&] {
    try {
      // Caught below by its exact type, so an exception rewrapped as std::runtime_error would
      // escape and fail call.get().
      ExecuteAndWait(switcher, [] { throw LineBusy("line busy"); });
    } catch (const LineBusy& e) {
      return std::string(e.what());
    }
    return std::string("(nothing caught)");
  });

  ASSERT_TRUE(LoopUntilReturned(switcher, call));
  EXPECT_EQ(call.get(), "line busy");
  for (const std::string& line : capture.Lines()) {
    EXPECT_THAT(line, testing::Not(HasSubstr("CATCH_ALL"))) << "the caller handles it, not the loop";
  }
}

TEST(ThreadSwitcherTest, ExecuteAndWaitThrowsInsteadOfWaitingOnAClosedSwitcher) {
  {
    ThreadSwitcher switcher;
    switcher.Close();
    // Here the post itself is refused, so the call must throw at once rather than wait for a
    // function that was not queued.
    WaitingCaller caller(switcher, [] {});
    EXPECT_EQ(caller.Outcome(), "ThreadSwitcher, Can't post");
  }
  {
    // Accepted, then dropped unrun by Close.
    ThreadSwitcher switcher;
    AcceptanceSignal signal(switcher);
    std::future<bool> accepted = signal.Accepted();
    const auto ran = std::make_shared<std::atomic<bool>>(false);
    WaitingCaller caller(signal, [ran] { *ran = true; });
    // Waiting for acceptance makes Close meet a queued function. Without it, Close could come
    // first and this would repeat the refusal case above.
    ASSERT_EQ(accepted.wait_for(kSwitchTimeout), std::future_status::ready);
    ASSERT_TRUE(accepted.get());
    switcher.Close();
    const std::string outcome = caller.Outcome();
    // The text of the error is left open here; it only has to be neither a timeout nor a normal
    // return. No loop runs in this block, so the function can't have run.
    EXPECT_NE(outcome, "(still waiting)");
    EXPECT_NE(outcome, "(returned)");
    EXPECT_FALSE(*ran);
  }
}

TEST(ThreadSwitcherTest, ClosingWhileAWorkerKeepsPostingIsClean) {
  for (int round = 0; round < 300; ++round) {
    SCOPED_TRACE(round);
    const auto token = std::make_shared<int>(0);
    int ran = 0;  // owner thread only
    {
      ThreadSwitcher switcher;
      std::atomic<int> accepted{0};
      auto worker = std::async(std::launch::async, [&] {
        // Posts as fast as it can until one is refused, so Close meets a Post at a different point
        // from round to round.
        while (switcher.Post([&ran, token] { ++ran; })) {
          ++accepted;
        }
      });
      // Closed before anything ran, between two dispatches, or by a posted function with the
      // worker's posts queued behind it.
      if (round % 3 == 1) {
        RunLoopUntil([&] { return ran > 0; });
      } else if (round % 3 == 2) {
        bool closedInside = false;
        switcher.Post([&] {
          // Close is called from inside a dispatch, and again below, so it must stand being
          // repeated.
          switcher.Close();
          closedInside = true;
        });
        RunLoopUntil([&] { return closedInside; });
      }
      switcher.Close();
      // Read on the owner thread after Close, so any later increase means that a function ran on a
      // closed switcher.
      const int ranAtClose = ran;
      ASSERT_EQ(worker.wait_for(kSwitchTimeout), std::future_status::ready) << "a refused post ends the worker";
      DispatchPending();
      EXPECT_EQ(ran, ranAtClose);
      // Accepted functions may be dropped by Close, so fewer may have run than were accepted, but
      // never more.
      EXPECT_LE(ran, accepted);
    }
    EXPECT_EQ(token.use_count(), 1) << "nothing queued may outlive the switcher";
  }
}

TEST(ThreadSwitcherDeathTest, UseFromTheWrongThreadIsAnAssertionFailure) {
  // The alarm turns a deadlock into a failure instead of a hang.
  EXPECT_EXIT(
      {
        alarm(10);
        ThreadSwitcher switcher;
        ExecuteAndWait(switcher, [] {});
      },
      testing::KilledBySignal(SIGABRT), "");
  EXPECT_EXIT(
      {
        ThreadSwitcher switcher;
        std::thread([&] { switcher.Close(); }).join();
      },
      testing::KilledBySignal(SIGABRT), "");
}

}  // namespace
