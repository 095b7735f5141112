// The receive thread against a machine whose normal threads are starved.

#include <gtest/gtest.h>

#include <netinet/in.h>
#include <pthread.h>
#include <sched.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

#include "sonvex/realtime.h"
#include "sonvex/socket_reactor.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

bool SetRoundRobin(int priority) {
  sched_param param{};
  param.sched_priority = priority;
  return pthread_setschedparam(pthread_self(), SCHED_RR, &param) == 0;
}

void SetNormal() {
  sched_param param{};
  pthread_setschedparam(pthread_self(), SCHED_OTHER, &param);
}

// A real-time thread under the media priority, busy on the one core the
// receive thread may use, holds every normal thread there; the datagrams
// sent meanwhile (by a thread over it) are read as they come, as the audio
// thread, real-time too, plays on. A receive thread of normal priority read
// them all at once when the busy thread let go. (It holds one core a
// quarter of a second, for the normal threads of the tests beside it too.)
TEST(SocketReactorTest, ReadsWhileARealTimeThreadUnderTheMediaPriorityIsBusy) {
  if (!SetRoundRobin(sonvex::kMediaThreadPriority + 2)) GTEST_SKIP() << "no right to real-time scheduling here";
  SetNormal();
  cpu_set_t before;
  ASSERT_EQ(0, sched_getaffinity(0, sizeof before, &before));
  cpu_set_t one;
  CPU_ZERO(&one);
  CPU_SET(sched_getcpu(), &one);
  // Threads started from here on inherit the one core: the reactor's below.
  ASSERT_EQ(0, sched_setaffinity(0, sizeof one, &one));

  const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK, 0);
  ASSERT_GE(fd, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(0, bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address));
  socklen_t length = sizeof address;
  ASSERT_EQ(0, getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length));

  std::mutex mutex;
  std::condition_variable read;
  std::vector<Clock::time_point> reads;
  const std::shared_ptr<sonvex::SocketReactor> reactor = sonvex::SocketReactor::Get();
  const int id = reactor->Add(fd, [&] {
    char byte;
    while (recv(fd, &byte, 1, 0) >= 0) {
      const std::lock_guard<std::mutex> lock(mutex);
      reads.push_back(Clock::now());
      read.notify_all();
    }
  });

  // The receive thread under way (it sets its priority as it starts, which
  // a busy thread would keep it from): a first datagram read.
  const auto sendOne = [&] {
    const char byte = 0;
    sendto(fd, &byte, 1, 0, reinterpret_cast<sockaddr*>(&address), sizeof address);
  };
  // Until `count` were read, at most `bound`.
  const auto awaitReads = [&](std::size_t count, std::chrono::milliseconds bound) {
    std::unique_lock<std::mutex> lock(mutex);
    read.wait_for(lock, bound, [&] { return reads.size() >= count; });
  };
  sendOne();
  awaitReads(1, 500ms);
  {
    const std::lock_guard<std::mutex> lock(mutex);
    ASSERT_EQ(reads.size(), 1u);
    reads.clear();
  }

  // The sender over the busy thread, 10 ms apart, as a peer's packets come;
  // over it from before the busy thread starts, which would hold it too.
  ASSERT_TRUE(SetRoundRobin(sonvex::kMediaThreadPriority + 2));
  constexpr auto kBusy = 250ms;
  // Whether the busy thread got its priority, once it is busy.
  std::promise<bool> started;
  std::future<bool> realTime = started.get_future();
  std::thread hog([&] {
    const bool raised = SetRoundRobin(sonvex::kMediaThreadPriority - 2);
    started.set_value(raised);
    const auto until = Clock::now() + kBusy;
    while (raised && Clock::now() < until) {
    }
  });
  if (!realTime.get()) {
    hog.join();
    SetNormal();
    ASSERT_EQ(0, sched_setaffinity(0, sizeof before, &before));
    reactor->Remove(id);
    close(fd);
    FAIL() << "the busy thread got no real-time priority";
  }
  const auto start = Clock::now();
  for (int i = 0; i < 20; ++i) {
    sendOne();
    std::this_thread::sleep_until(start + (i + 1) * 10ms);
  }
  SetNormal();
  hog.join();
  ASSERT_EQ(0, sched_setaffinity(0, sizeof before, &before));
  awaitReads(20, 1000ms);  // the last one read
  reactor->Remove(id);
  close(fd);

  const std::lock_guard<std::mutex> lock(mutex);
  ASSERT_EQ(reads.size(), 20u);
  Clock::duration longest = reads.front() - start;
  for (std::size_t i = 1; i < reads.size(); ++i) longest = std::max(longest, reads[i] - reads[i - 1]);
  EXPECT_LT(longest, 100ms) << "the longest wait for a read, in ms: "
                            << std::chrono::duration_cast<std::chrono::milliseconds>(longest).count();
}

}  // namespace
