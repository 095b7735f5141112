// The watch of the program's end on a clock the test moves: the report names
// the part that holds the end, and the process is ended if it holds on.
#include "program/app/exit_watchdog.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

using gui::ExitWatchdog;
using namespace std::chrono_literals;

// The watchdog's waits, each held until the test lets it pass.
class HeldWaits {
 public:
  // The returned callable keeps a pointer to this object, so the object must outlive every call
  // made through it.
  ExitWatchdog::Wait Wait() {
    return [this](std::chrono::milliseconds time) {
      std::unique_lock<std::mutex> lock(mutex_);
      asked_.push_back(time);
      changed_.notify_all();
      // The count after the push is this wait's ticket: the second wait gets 2 and returns once
      // passed_ reaches 2. A pass given early is kept, so that wait would return at once.
      const std::size_t mine = asked_.size();
      changed_.wait(lock, [&] { return passed_ >= mine; });
    };
  }
  // Waits until the watchdog asked for its n-th wait.
  bool Asked(std::size_t n) {
    std::unique_lock<std::mutex> lock(mutex_);
    // Gives up after 10 real seconds and returns false, so a wait that is never asked for fails
    // the test instead of hanging it.
    return changed_.wait_for(lock, 10s, [&] { return asked_.size() >= n; });
  }
  void PassOne() {
    std::lock_guard<std::mutex> lock(mutex_);
    ++passed_;
    // Asked() and the held waits share this condition variable, so all are woken and each checks
    // its own predicate again.
    changed_.notify_all();
  }
  std::vector<std::chrono::milliseconds> AskedFor() {
    std::lock_guard<std::mutex> lock(mutex_);
    return asked_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::chrono::milliseconds> asked_;
  std::size_t passed_ = 0;
};

struct Heard {
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<std::wstring> reports;
  bool ended = false;
  bool WaitFor(std::size_t reportCount, bool end) {
    std::unique_lock<std::mutex> lock(mutex);
    // The flag must match exactly while the reports need only reach the count: WaitFor(1, false)
    // times out if the end has already come.
    return changed.wait_for(lock, 10s, [&] { return reports.size() >= reportCount && ended == end; });
  }
};

TEST(ExitWatchdogTest, NamesThePartThatHoldsTheEndAndThenEndsTheProcess) {
  auto heard = std::make_shared<Heard>();
  HeldWaits waits;
  ExitWatchdog::Hooks hooks;
  hooks.report = [heard](const std::wstring& text) {
    std::lock_guard<std::mutex> lock(heard->mutex);
    heard->reports.push_back(text);
    heard->changed.notify_all();
  };
  hooks.end = [heard] {
    std::lock_guard<std::mutex> lock(heard->mutex);
    heard->ended = true;
    heard->changed.notify_all();
  };
  ExitWatchdog watchdog(hooks, waits.Wait());
  EXPECT_FALSE(watchdog.Armed());
  watchdog.Arm(L"the account's stop");
  watchdog.Arm(L"a second start changes nothing");
  EXPECT_TRUE(watchdog.Armed());
  ASSERT_TRUE(waits.Asked(1));
  // Named while the first wait is still held, so the report that follows the pass must carry this
  // part and not the text given to Arm().
  watchdog.Part(L"the headset connectors");
  waits.PassOne();
  ASSERT_TRUE(heard->WaitFor(1, false));
  ASSERT_TRUE(waits.Asked(2));
  watchdog.Part(L"the RPC server");
  waits.PassOne();
  ASSERT_TRUE(heard->WaitFor(2, true));
  std::lock_guard<std::mutex> lock(heard->mutex);
  EXPECT_NE(heard->reports[0].find(L"the headset connectors holds it"), std::wstring::npos) << heard->reports[0];
  EXPECT_NE(heard->reports[1].find(L"the RPC server holds it"), std::wstring::npos) << heard->reports[1];
  EXPECT_NE(heard->reports[1].find(L"the process ends now"), std::wstring::npos) << heard->reports[1];
  // The second wait is only the remainder after the first, so the two add up to kEndMs. Exactly
  // two entries also shows that the second Arm() asked for no wait of its own.
  EXPECT_EQ(waits.AskedFor(), (std::vector<std::chrono::milliseconds>{ExitWatchdog::kReportMs,
                                                                       ExitWatchdog::kEndMs - ExitWatchdog::kReportMs}));
}

}  // namespace
