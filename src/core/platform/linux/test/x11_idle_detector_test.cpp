#include <X11/Xlib.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "brisolutils/test/log_capture.h"
#include "platform/idle_detector.h"
#include "platform/linux/x11_idle_clock.h"
#include "support/scoped_env.h"
#include "support/spawned_process.h"
#include "support/glib_loop.h"
#include "support/temp_dir.h"

namespace {

using std::chrono::milliseconds;
using testing::Contains;
using testing::ElementsAre;
using testing::HasSubstr;

bool Exists(const std::string& path) {
  struct stat status {};
  return ::stat(path.c_str(), &status) == 0;
}

bool DisplayNumberIsFree(int number) {
  const std::string n = std::to_string(number);
  return !Exists("/tmp/.X11-unix/X" + n) && !Exists("/tmp/.X" + n + "-lock");
}

// Display numbers no server uses now; spread by process so parallel tests
// rarely try the same one.
int FreeDisplayNumber(int after) {
  for (int number = after + 1;; ++number) {
    if (DisplayNumberIsFree(number)) return number;
  }
}

int FirstCandidate() { return 200 + static_cast<int>(getpid() % 2000) * 4; }

// A display's lock file, taken as an X server takes it (created exclusively,
// the pid in ten places) and removed once the server has ended. Xvfb given
// -displayfd neither takes nor honours one, and one of another network
// namespace given the same number (a suite's own network) unlinks this
// server's socket file and binds its own; the GUI tests' launcher and every
// X server started without -displayfd keep off a number that is locked.
class DisplayLock {
 public:
  // Nothing when the number is locked already.
  static std::shared_ptr<DisplayLock> Take(int number) {
    const std::string path = "/tmp/.X" + std::to_string(number) + "-lock";
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0444);
    if (fd < 0) return nullptr;
    char pid[16];
    const int length = std::snprintf(pid, sizeof pid, "%10d\n", static_cast<int>(::getpid()));
    const bool written = ::write(fd, pid, length) == length;
    ::close(fd);
    if (!written) {
      ::unlink(path.c_str());
      return nullptr;
    }
    return std::shared_ptr<DisplayLock>(new DisplayLock(path));
  }
  ~DisplayLock() { ::unlink(path_.c_str()); }
  DisplayLock(const DisplayLock&) = delete;
  DisplayLock& operator=(const DisplayLock&) = delete;

 private:
  explicit DisplayLock(std::string path) : path_(std::move(path)) {}
  std::string path_;
};

// An X server without a screen of its own, for one test.
class Xvfb {
 public:
  // Nothing when the server could not be started.
  static std::unique_ptr<Xvfb> Start(const std::vector<std::string>& options, const std::string& logFile) {
    for (int number = FreeDisplayNumber(FirstCandidate()), attempt = 0; attempt < 20;
         number = FreeDisplayNumber(number), ++attempt) {
      if (auto server = StartOn(number, options, logFile)) {
        return server;
      }
    }
    return nullptr;
  }

  // On the given display number, under its lock (taken here when none is
  // given); nothing when another server or lock has it.
  static std::unique_ptr<Xvfb> StartOn(int number, const std::vector<std::string>& options,
                                       const std::string& logFile, std::shared_ptr<DisplayLock> lock = nullptr) {
    if (!lock) lock = DisplayLock::Take(number);
    if (!lock) return nullptr;
    const std::string program = testsupport::SpawnedProcess::Find("Xvfb");
    std::vector<std::string> argv = {program,      ":" + std::to_string(number),
                                     "-nolisten",  "tcp",
                                     "-displayfd", std::to_string(testsupport::SpawnedProcess::kNotifyFd)};
    argv.insert(argv.end(), options.begin(), options.end());
    auto process = std::make_unique<testsupport::SpawnedProcess>(argv, logFile);
    // The server names its display once it accepts clients; a server that
    // lost the display to another one ends without a word.
    const std::optional<std::string> ready = process->ReadLine(milliseconds(10000));
    if (ready == std::to_string(number) && Exists("/tmp/.X11-unix/X" + *ready)) {
      return std::unique_ptr<Xvfb>(new Xvfb(std::move(lock), std::move(process), number));
    }
    return nullptr;
  }

  const std::string& Display() const { return display_; }
  int Number() const { return number_; }
  // The display's lock, for a test that keeps the number while no server runs.
  std::shared_ptr<DisplayLock> Lock() const { return lock_; }

 private:
  Xvfb(std::shared_ptr<DisplayLock> lock, std::unique_ptr<testsupport::SpawnedProcess> process, int number)
      : lock_(std::move(lock)), process_(std::move(process)), number_(number), display_(":" + std::to_string(number)) {}

  // Declared first: released after the server has ended.
  std::shared_ptr<DisplayLock> lock_;
  std::unique_ptr<testsupport::SpawnedProcess> process_;
  int number_;
  std::string display_;
};

struct DisplayCloser {
  void operator()(Display* display) const { XCloseDisplay(display); }
};

std::vector<std::string> IdleDetectorLines(const testsupport::LogCapture& capture) {
  std::vector<std::string> lines;
  for (const std::string& line : capture.Lines()) {
    if (line.find("|idledetector|") != std::string::npos) lines.push_back(line);
  }
  return lines;
}

class X11IdleDetectorTest : public testing::Test {
 protected:
  void SetUp() override {
    if (testsupport::SpawnedProcess::Find("Xvfb").empty()) {
      GTEST_SKIP() << "Xvfb is not installed (Debian package xvfb); the X11 idle time is not exercised";
    }
  }

  std::unique_ptr<Xvfb> StartServer(const std::vector<std::string>& options = {}) {
    auto server = Xvfb::Start(options, (temp_.Path() / "xvfb.log").string());
    EXPECT_NE(server, nullptr) << "Xvfb did not start; see its log in " << temp_.Path();
    return server;
  }

  testsupport::TempDir temp_;
};

TEST_F(X11IdleDetectorTest, FollowsTheServersIdleTime) {
  const auto server = StartServer();
  ASSERT_NE(server, nullptr);
  const testsupport::ScopedEnv display("DISPLAY", server->Display());
  std::unique_ptr<Display, DisplayCloser> user(XOpenDisplay(server->Display().c_str()));
  ASSERT_NE(user, nullptr);

  std::vector<bool> changes;
  const auto detector = IdleDetector::Create(50, 300);
  const auto connection = detector->ConnectOnIdleStateChanged([&](bool idle) { changes.push_back(idle); });

  // Nobody touches a fresh Xvfb: idle once the threshold has passed.
  ASSERT_TRUE(testsupport::RunLoopUntil([&] { return !changes.empty(); }));
  EXPECT_THAT(changes, ElementsAre(true));
  EXPECT_TRUE(detector->IsIdle());

  // What the server counts as user activity.
  XForceScreenSaver(user.get(), ScreenSaverReset);
  XSync(user.get(), False);
  ASSERT_TRUE(testsupport::RunLoopUntil([&] { return changes.size() >= 2; }));
  EXPECT_THAT(changes, ElementsAre(true, false));
  EXPECT_FALSE(detector->IsIdle());

  ASSERT_TRUE(testsupport::RunLoopUntil([&] { return changes.size() >= 3; }));
  EXPECT_THAT(changes, ElementsAre(true, false, true));
}

TEST_F(X11IdleDetectorTest, ServerWithoutTheExtensionMeansNeverIdle) {
  const auto server = StartServer({"-extension", "MIT-SCREEN-SAVER"});
  ASSERT_NE(server, nullptr);
  testsupport::LogCapture capture;
  X11IdleClock clock(server->Display());
  EXPECT_FALSE(clock.IsAvailable());
  std::uint32_t lastInput = 0;
  EXPECT_FALSE(clock.LastInputTime(lastInput));
  const std::vector<std::string> lines = IdleDetectorLines(capture);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_THAT(lines[0], HasSubstr("has no MIT-SCREEN-SAVER extension; the user never counts as idle"));
  EXPECT_THAT(lines[0], HasSubstr(server->Display()));
}

TEST_F(X11IdleDetectorTest, OutlivesItsXServerAndConnectsAgainOnceOneIsBack) {
  auto server = StartServer();
  ASSERT_NE(server, nullptr);
  const int number = server->Number();
  // The number stays this test's while no server has it.
  const std::shared_ptr<DisplayLock> lock = server->Lock();
  testsupport::LogCapture capture;
  X11IdleClock eager(server->Display(), milliseconds(0));
  X11IdleClock patient(server->Display());
  std::uint32_t lastInput = 0;
  ASSERT_TRUE(eager.LastInputTime(lastInput));
  ASSERT_TRUE(patient.LastInputTime(lastInput));

  // The server goes from under the clocks, as a crashing Xwayland does; Xlib would end the process.
  server.reset();
  for (int reading = 0; reading < 3; ++reading) {
    EXPECT_FALSE(eager.LastInputTime(lastInput)) << reading;
    EXPECT_FALSE(patient.LastInputTime(lastInput)) << reading;
  }
  EXPECT_FALSE(eager.IsAvailable());
  EXPECT_FALSE(patient.IsAvailable());
  const auto lost = [&] {
    std::vector<std::string> lines;
    for (const std::string& line : IdleDetectorLines(capture)) {
      if (line.find("Lost the connection to the X display \"" + std::string(":") + std::to_string(number)) !=
          std::string::npos)
        lines.push_back(line);
    }
    return lines;
  };
  ASSERT_EQ(lost().size(), 2u) << "once per clock";
  EXPECT_THAT(lost()[0], HasSubstr("the user's idle time is unknown until it comes back"));

  server = Xvfb::StartOn(number, {}, (temp_.Path() / "xvfb-again.log").string(), lock);
  ASSERT_NE(server, nullptr) << "display " << number << " was taken meanwhile";
  // The eager clock tries at every reading; the other waits out its retry interval first.
  EXPECT_TRUE(eager.LastInputTime(lastInput));
  EXPECT_FALSE(patient.LastInputTime(lastInput));
  EXPECT_TRUE(eager.IsAvailable());
  EXPECT_FALSE(patient.IsAvailable());
  EXPECT_EQ(lost().size(), 2u);
  EXPECT_THAT(IdleDetectorLines(capture), Contains(HasSubstr("answers again; the user's idle time is known again")));
}

// Needs no server, so it runs without Xvfb too.
TEST(X11IdleDetectorWithoutDisplayTest, NeverIdleAndSaysWhyOnce) {
  const std::string missing = ":" + std::to_string(FreeDisplayNumber(FirstCandidate()));
  const std::optional<std::string> displays[] = {missing, std::nullopt, std::string("")};
  for (const auto& value : displays) {
    SCOPED_TRACE(value ? "DISPLAY=\"" + *value + "\"" : std::string("no DISPLAY"));
    const testsupport::ScopedEnv display("DISPLAY", value);
    testsupport::LogCapture capture;
    std::vector<bool> changes;
    const auto detector = IdleDetector::Create(0, 0);
    const auto connection = detector->ConnectOnIdleStateChanged([&](bool idle) { changes.push_back(idle); });
    testsupport::RunLoopFor(milliseconds(180));  // a few polls
    EXPECT_FALSE(detector->IsIdle());
    EXPECT_TRUE(changes.empty());
    const std::vector<std::string> lines = IdleDetectorLines(capture);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_THAT(
        lines[0],
        HasSubstr(value.value_or("").empty()
                      ? std::string("No X display to read the user's idle time from ($DISPLAY is not set)")
                      : "No X display \"" + *value + "\" to read the user's idle time from"));
    EXPECT_THAT(lines[0], HasSubstr("the user never counts as idle"));
  }
}

}  // namespace
