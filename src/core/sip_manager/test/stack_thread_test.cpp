/*
 * Exercises StackThread against a SIP stack: choosing ports for its four transports, running
 * queued tasks on its own thread, and shutting down. Sockets opened by PortBlocker force port
 * collisions, and LogCapture records the lines the thread logs. Transports are numbered 0 to 3 as
 * TCP and TLS over IPv4, then TCP and TLS over IPv6. Work posted to the thread finishes
 * asynchronously, so those tests wait for a condition, whereas destruction is expected to have
 * finished its work when it returns.
 */
#include "sip_manager/stack_thread.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <memory>

#include "../../brisolutils/test/log_capture.h"
#include "resip/dum/dialog_usage_manager.h"
#include "resip/stack/select_interruptor.h"
#include "resip/stack/sip_stack.h"
#include "resip/stack/sofia_agent.h"
#include "support/free_port.h"
#include "support/glib_loop.h"
#include "support/thread_wait.h"

namespace {

using ::testing::Contains;
using ::testing::HasSubstr;

// A listening socket that keeps a port taken for the test's length.
class PortBlocker {
 public:
  PortBlocker(int family, int port) : fd_(socket(family, SOCK_STREAM, 0)) {
    const int on = 1;
    // Lets the bind succeed over connections of an earlier run still in TIME_WAIT; it does not let
    // two sockets listen on one port.
    setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    if (family == AF_INET) {
      sockaddr_in a{};
      a.sin_family = AF_INET;
      a.sin_port = htons(static_cast<uint16_t>(port));
      a.sin_addr.s_addr = htonl(INADDR_ANY);
      bound_ = bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    } else {
      // Without this an IPv6 wildcard socket could claim the IPv4 port as well, and block both
      // families.
      setsockopt(fd_, IPPROTO_IPV6, IPV6_V6ONLY, &on, sizeof on);
      sockaddr_in6 a{};
      a.sin6_family = AF_INET6;
      a.sin6_port = htons(static_cast<uint16_t>(port));
      a.sin6_addr = in6addr_any;
      bound_ = bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    }
    // On Linux, sockets with SO_REUSEADDR may share a bound port until one listens, so the port
    // counts as taken only after listen succeeds.
    bound_ = bound_ && listen(fd_, 1) == 0;
  }
  ~PortBlocker() { close(fd_); }
  bool Bound() const { return bound_; }

 private:
  int fd_;
  bool bound_ = false;
};

bool AnyLineHas(const std::vector<std::string>& lines, const std::string& text) {
  return std::any_of(lines.begin(), lines.end(),
                     [&](const std::string& l) { return l.find(text) != std::string::npos; });
}

// Member order matters: the stack is given the interruptor's address and the manager is built on
// the stack, so they are built in this order and destroyed in reverse.
struct StackParts {
  resip::SelectInterruptor interruptor;
  resip::SipStack stack{nullptr, {}, &interruptor};
  resip::DialogUsageManager dum{stack};
};

class StackThreadTest : public ::testing::Test {
 protected:
  std::unique_ptr<StackParts> parts_ = std::make_unique<StackParts>();
  // Declared after parts_ so that it is destroyed first, while the stack, manager and interruptor
  // it was built from still exist.
  std::unique_ptr<StackThread> thread_ =
      std::make_unique<StackThread>(parts_->stack, parts_->dum, parts_->interruptor);
};

TEST_F(StackThreadTest, TransportsStepByTwoPastATakenPortWhileTheOthersKeepTheirs) {
  const int base = testsupport::FreeTcpPorts(6);
  PortBlocker blocker(AF_INET, base);
  ASSERT_TRUE(blocker.Bound());
  testsupport::LogCapture capture;

  thread_->EnableRequiredTransports(base);

  EXPECT_EQ(thread_->Port(0), base + 2);  // TCP over IPv4 moved past the taken port
  EXPECT_EQ(thread_->Port(1), base + 1);  // TLS over IPv4 kept its first port
  EXPECT_EQ(thread_->Port(2), base + 2);  // TCP over IPv6 shares TCP's port
  EXPECT_EQ(thread_->Port(3), base + 1);
  const auto lines = capture.Lines();
  EXPECT_TRUE(AnyLineHas(lines, "StackThread::EnableRequiredTransportsImpl. Added TCP transport (IPv4), port=" +
                                    std::to_string(base + 2)));
  EXPECT_TRUE(AnyLineHas(lines, "StackThread::EnableRequiredTransportsImpl. Added TLS transport (IPv4), port=" +
                                    std::to_string(base + 1)));

  // Enabling again adds nothing.
  thread_->EnableRequiredTransports(base);
  EXPECT_EQ(thread_->Port(0), base + 2);
}

TEST_F(StackThreadTest, ATransportWhosePortIsTakenAsTheStackStartsReportsThePortItMovedTo) {
  const int base = testsupport::FreeTcpPorts(2);
  thread_->EnableRequiredTransports(base);
  ASSERT_EQ(thread_->Port(0), base);
  // Another program takes TCP's port between the check and sofia's bind.
  std::unique_ptr<PortBlocker> taken;
  // The null check takes base only once, however often the hook runs, and holding the socket
  // outside the hook keeps the port taken during the retry.
  parts_->stack.agent().setBeforeBind([&] {
    if (!taken) taken = std::make_unique<PortBlocker>(AF_INET, base);
  });

  parts_->dum.process();  // starts sofia's user agent

  ASSERT_TRUE(parts_->stack.agent().started());
  ASSERT_TRUE(taken->Bound());
  const int moved = thread_->Port(0);
  // Only base and base + 1 were asked for as free, so base + 2 may be in use too; the test can
  // require just an even step upward.
  EXPECT_GT(moved, base);
  EXPECT_EQ((moved - base) % 2, 0);
  EXPECT_EQ(thread_->Port(2), moved);  // both families of TCP moved together
  EXPECT_EQ(thread_->Port(1), base + 1);
  EXPECT_EQ(thread_->Port(3), base + 1);
  EXPECT_EQ(parts_->stack.agent().contactPort(false), moved);
}

TEST_F(StackThreadTest, ASearchEndsBelowTheLastPortWithoutWrapping) {
  PortBlocker blocker(AF_INET, 65534);
  if (!blocker.Bound()) GTEST_SKIP() << "port 65534 is in use";
  testsupport::LogCapture capture;

  thread_->EnableRequiredTransports(65534);

  EXPECT_EQ(thread_->Port(0), 0);  // 65534 taken, 65536 is never tried
  EXPECT_EQ(thread_->Port(1), 0);  // TLS would start at 65535: no port left below it
  // The blocker holds only the IPv4 port, so TCP over IPv6 still gets 65534 although IPv4 found
  // none.
  EXPECT_EQ(thread_->Port(2), 65534);
  const auto lines = capture.Lines();
  EXPECT_TRUE(AnyLineHas(lines, "StackThread::EnableRequiredTransportsImpl. Failed to add TCP transport (IPv4)!"));
  EXPECT_TRUE(AnyLineHas(lines, "StackThread::EnableRequiredTransportsImpl. Failed to add TLS transport (IPv4)!"));
}

TEST_F(StackThreadTest, QueuedMaintenanceRunsOnTheStackThread) {
  thread_->EnableRequiredTransports(testsupport::FreeTcpPorts(2));
  thread_->run();
  // Read before the connections are closed, or the increase awaited below could already be counted
  // in.
  const unsigned epoch = parts_->stack.agent().connectionEpoch();

  thread_->CloseConnections();
  thread_->InitDnsResolver();
  thread_->InitDnsResolver();

  EXPECT_TRUE(testsupport::RunLoopUntil([&] { return parts_->stack.getDnsStub().reloadCount() == 2; }));
  EXPECT_TRUE(testsupport::RunLoopUntil([&] { return parts_->stack.agent().connectionEpoch() > epoch; }));
}

TEST_F(StackThreadTest, ATaskThatThrowsDoesNotStopTheLoop) {
  thread_->run();
  thread_->Post([] { throw std::runtime_error("task failed"); });
  // Calling an empty std::function would throw std::bad_function_call; the reload queued after it
  // shows the loop still running.
  thread_->Post(std::function<void()>());
  thread_->InitDnsResolver();
  EXPECT_TRUE(testsupport::RunLoopUntil([&] { return parts_->stack.getDnsStub().reloadCount() == 1; }));
}

// With nothing due (sofia's own thread keeps the stack's timers) the thread
// sleeps until a task or its stop pokes it, instead of waking every 10 s.
TEST_F(StackThreadTest, AnIdleThreadSleepsUntilATaskComes) {
  thread_->run();
  std::atomic<pid_t> tid{0};
  std::atomic<int> tasks{0};
  thread_->Post([&] {
    // Stored before the count goes up, so once tasks reads 1 the thread id is set.
    tid = static_cast<pid_t>(syscall(SYS_gettid));
    ++tasks;
  });
  ASSERT_TRUE(testsupport::Within(std::chrono::seconds(10), [&] { return tasks == 1; }));
  std::string seen;
  // The thread may still be on its way back to sleep after the task, so its system call is sampled
  // repeatedly.
  EXPECT_TRUE(testsupport::Within(std::chrono::seconds(10), [&] {
    seen = testsupport::ThreadSyscall(tid);
    return testsupport::WaitsWithoutTimeout(seen);
  })) << seen;
  thread_->Post([&] { ++tasks; });
  EXPECT_TRUE(testsupport::Within(std::chrono::seconds(10), [&] { return tasks == 2; }));
}

TEST_F(StackThreadTest, DestroyingShutsTheRunningStackDownBeforeReturning) {
  thread_->EnableRequiredTransports(testsupport::FreeTcpPorts(2));
  thread_->run();
  parts_->dum.process();  // starts sofia's user agent
  ASSERT_TRUE(parts_->stack.agent().started());
  testsupport::LogCapture capture;

  thread_.reset();

  EXPECT_FALSE(parts_->stack.agent().started());
  EXPECT_TRUE(parts_->stack.isShutdown());
  EXPECT_TRUE(AnyLineHas(capture.Lines(), "Shutting down stack thread"));
  EXPECT_FALSE(parts_->dum.process());
}

// Without run() there is no loop to end, so the stack is left without a shutdown.
TEST_F(StackThreadTest, DestroyingAThreadThatNeverRanReturnsAtOnce) {
  thread_.reset();
  EXPECT_FALSE(parts_->stack.isShutdown());
}

}  // namespace
