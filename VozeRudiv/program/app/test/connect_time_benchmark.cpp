// How long a user waits for "Connected": alice's window signed in at a
// sandbox of its own, "tone" typed into the dial field, Return pressed
// (through XTEST, timed here) and the window's first repaint once its call
// list has the call connected (the window's damage, read on the X server),
// calling the sandbox's "tone" party, which answers at once. Beside it, in
// the same run and against the same party, baresip (registered as carol)
// told to dial through its control socket until it reports the call
// established. The program's log gives the steps between: the key reaching
// the dial field, the call made, its INVITE and its answer.
//
//   tests/support/gui/run_gui_test.sh --session-bus -- connect_time_benchmark
//
// with VOZERUDIV_CONNECT_CALLS calls (20 unless set).
// Prints every call's figures and the median and spread of each.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xdamage.h>
#include <X11/keysym.h>
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "baresip_peer.h"
#include "free_port.h"
#include "sandbox_program.h"

namespace {

using namespace callstest;
using Clock = std::chrono::steady_clock;

int Calls() {
  const char* calls = std::getenv("VOZERUDIV_CONNECT_CALLS");
  return calls != nullptr && std::atoi(calls) > 0 ? std::atoi(calls) : 20;
}

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// The program's log, read on from where the last look ended.
class LogTail {
 public:
  explicit LogTail(fs::path folder) : folder_(std::move(folder)) {}
  // What was written since the last call.
  std::string More() {
    std::string added;
    boost::system::error_code error;
    std::vector<fs::path> files;
    for (fs::directory_iterator it(folder_, error), end; !error && it != end; it.increment(error))
      files.push_back(it->path());
    std::sort(files.begin(), files.end());
    for (const fs::path& file : files) {
      std::ifstream in(file.string(), std::ios::binary);
      std::streamoff& at = read_[file.string()];
      in.seekg(0, std::ios::end);
      const std::streamoff size = in.tellg();
      if (size <= at) continue;
      in.seekg(at);
      std::string part(static_cast<std::size_t>(size - at), '\0');
      in.read(part.data(), static_cast<std::streamsize>(part.size()));
      // Only whole lines: the rest is read the next time.
      const std::size_t end = part.rfind('\n');
      if (end == std::string::npos) continue;
      part.resize(end + 1);
      at += static_cast<std::streamoff>(part.size());
      added += part;
    }
    return added;
  }

 private:
  fs::path folder_;
  std::map<std::string, std::streamoff> read_;
};

// A log line's time ("HH:MM:SS.mmm " at its start, the local time of day)
// on this process's steady clock.
class LogClock {
 public:
  LogClock() {
    const auto wall = std::chrono::system_clock::now();
    const auto steady = Clock::now();
    const std::time_t seconds = std::chrono::system_clock::to_time_t(wall);
    std::tm local{};
    localtime_r(&seconds, &local);
    const double sinceMidnight = (local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec) * 1000.0 +
                                 std::chrono::duration_cast<std::chrono::microseconds>(
                                     wall.time_since_epoch() % std::chrono::seconds(1)).count() / 1000.0;
    offsetMs_ = sinceMidnight - Ms(steady.time_since_epoch());
  }
  // A steady time as the log writes it.
  std::string LogMs(double steadyMs) const {
    const long long ms = static_cast<long long>(steadyMs + offsetMs_);
    char text[32];
    std::snprintf(text, sizeof text, "%02lld:%02lld:%02lld.%03lld", ms / 3600000 % 24, ms / 60000 % 60, ms / 1000 % 60,
                  ms % 1000);
    return text;
  }
  // Milliseconds on the steady clock; negative when the line has no time.
  double SteadyMs(const std::string& line) const {
    int h = 0, m = 0, s = 0, ms = 0;
    if (std::sscanf(line.c_str(), "%2d:%2d:%2d.%3d", &h, &m, &s, &ms) != 4) return -1;
    return (h * 3600 + m * 60 + s) * 1000.0 + ms - offsetMs_;
  }

 private:
  double offsetMs_ = 0;
};

// The steps of one call in the program's log, in the order they come.
struct Step {
  const char* name;
  std::regex pattern;
};
const std::vector<Step>& Steps() {
  static const std::vector<Step> steps = {
      {"key at the dial field", std::regex(R"(\|Dial$)")},
      {"call made", std::regex("Handle Local Call Created: ")},
      {"INVITE sent", std::regex("(INVITE sip:tone@|Sending INVITE|send INVITE)")},
      {"200 received", std::regex("(SIP/2.0 200|Received 200|Connected event)")},
      {"Connected in the call list", std::regex(R"(Handle Call State Changed: [0-9]+ Connected\|)")},
  };
  return steps;
}

// The X server's damage of the window: when each repaint arrived here.
class WindowDamage {
 public:
  explicit WindowDamage(Window window) : display_(XOpenDisplay(nullptr)) {
    int error = 0;
    if (display_ == nullptr || !XDamageQueryExtension(display_, &event_, &error)) return;
    damage_ = XDamageCreate(display_, window, XDamageReportRawRectangles);
    XSync(display_, False);
  }
  ~WindowDamage() {
    if (damage_ != 0) XDamageDestroy(display_, damage_);
    if (display_ != nullptr) XCloseDisplay(display_);
  }
  bool Ok() const { return damage_ != 0; }
  // Forgets what came so far.
  void Clear() {
    Pump(std::chrono::milliseconds(0));
    arrivals_.clear();
  }
  // Waits up to `bound` for events, noting when each damage came.
  void Pump(std::chrono::milliseconds bound) {
    pollfd fd{ConnectionNumber(display_), POLLIN, 0};
    if (XPending(display_) == 0) poll(&fd, 1, static_cast<int>(bound.count()));
    const Clock::time_point now = Clock::now();
    while (XPending(display_) > 0) {
      XEvent event;
      XNextEvent(display_, &event);
      if (event.type == event_ + XDamageNotify) arrivals_.push_back(Ms(now.time_since_epoch()));
    }
  }
  // The first repaint at or after `ms` (steady), or a negative number.
  double FirstAfter(double ms) const {
    for (double at : arrivals_)
      if (at >= ms) return at;
    return -1;
  }
  // Return pressed and let go; the steady time of the press.
  double PressReturn() {
    const KeyCode code = XKeysymToKeycode(display_, XK_Return);
    const double at = Ms(Clock::now().time_since_epoch());
    XTestFakeKeyEvent(display_, code, True, CurrentTime);
    XTestFakeKeyEvent(display_, code, False, CurrentTime);
    XFlush(display_);
    return at;
  }

 private:
  Display* display_;
  int event_ = 0;
  Damage damage_ = 0;
  std::vector<double> arrivals_;
};

// baresip's control socket (ctrl_tcp: JSON in netstrings).
class Control {
 public:
  explicit Control(int port) : fd_(socket(AF_INET, SOCK_STREAM, 0)) {
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(static_cast<std::uint16_t>(port));
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const int one = 1;
    setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    ok_ = connect(fd_, reinterpret_cast<const sockaddr*>(&to), sizeof to) == 0;
  }
  ~Control() { close(fd_); }
  bool Ok() const { return ok_; }
  bool Send(const std::string& command, const std::string& params) {
    const std::string json = R"({"command":")" + command + R"(","params":")" + params + R"(","token":"b"})";
    const std::string framed = std::to_string(json.size()) + ":" + json + ",";
    return write(fd_, framed.data(), framed.size()) == static_cast<ssize_t>(framed.size());
  }
  // Waits up to `bound` for an event of `type`; true once it came.
  bool WaitForEvent(const std::string& type, std::chrono::milliseconds bound) {
    const Clock::time_point deadline = Clock::now() + bound;
    for (;;) {
      const std::size_t at = received_.find("\"type\":\"" + type + "\"");
      if (at != std::string::npos) {
        received_.erase(0, at + type.size());
        return true;
      }
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
      if (left.count() <= 0) return false;
      pollfd fd{fd_, POLLIN, 0};
      if (poll(&fd, 1, static_cast<int>(left.count())) <= 0) continue;
      char buffer[4096];
      const ssize_t n = read(fd_, buffer, sizeof buffer);
      if (n <= 0) return false;
      received_.append(buffer, static_cast<std::size_t>(n));
    }
  }

 private:
  int fd_;
  bool ok_ = false;
  std::string received_;
};

struct Figures {
  std::map<std::string, std::vector<double>> byName;
  void Add(const std::string& name, double ms) { byName[name].push_back(ms); }
  static std::string Spread(std::vector<double> values) {
    if (values.empty()) return "none";
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    const double median = n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
    char text[128];
    std::snprintf(text, sizeof text, "median %.1f ms (%.1f-%.1f, p90 %.1f) of %zu", median, values.front(),
                  values.back(), values[std::min(n - 1, n * 9 / 10)], n);
    return text;
  }
};

std::string SipSecret(const sandboxtest::Sandbox& sandbox) {
  const std::string users = sandboxtest::ReadFile(sandbox.Root() / "users.json");
  const std::string key = "\"sip-secret\": \"";
  const std::size_t from = users.find(key) + key.size();
  return users.substr(from, users.find('"', from) - from);
}

TEST(ConnectTime, ReturnToConnectedBesideBaresip) {
  SandboxProgram r(true);
  ASSERT_TRUE(r.SignedIn()) << r.session.Log() << r.sandbox.Logs();
  ASSERT_TRUE(r.window.FindOf(r.program->Pid()));
  const int controlPort = testsupport::FreeTcpPorts(1);
  sipfixture::BaresipPeer::Options options;
  options.controlPort = controlPort;
  options.throughRegistrar = true;
  sipfixture::BaresipPeer carol(r.sandbox.Port(), SipSecret(r.sandbox), options);
  Control control(controlPort);
  ASSERT_TRUE(control.Ok()) << carol.Log();

  WindowDamage damage(r.window.Id());
  ASSERT_TRUE(damage.Ok());
  LogTail tail(r.session.StateFolder() / "VozeRudiv" / "logs");
  const LogClock logClock;
  const std::string window = std::to_string(r.window.Id());
  const std::regex connected(R"(Handle Call State Changed: [0-9]+ Connected\|)");
  Figures figures;
  tail.More();
  for (int call = 0, calls = Calls(); call < calls; ++call) {
    ASSERT_TRUE(Xdotool({"windowfocus", "--sync", window}));
    ASSERT_TRUE(Xdotool({"key", "ctrl+f"}));
    ASSERT_TRUE(Xdotool({"type", "--delay", "20", "tone"}));
    std::string before;
    ASSERT_TRUE(WaitFor([&] { return (before += tail.More()).find("Searching: tone") != std::string::npos; }, 30s));
    ASSERT_TRUE(WaitForStillPicture(r.window.Area()));
    tail.More();
    damage.Clear();

    const double pressed = damage.PressReturn();
    std::string log;
    const Clock::time_point bound = Clock::now() + 30s;
    while (!std::regex_search(log, connected) && Clock::now() < bound) {
      damage.Pump(5ms);
      log += tail.More();
    }
    ASSERT_TRUE(std::regex_search(log, connected)) << log;
    // The repaint that follows the call list's change.
    const Clock::time_point painted = Clock::now() + 500ms;
    while (Clock::now() < painted) damage.Pump(10ms);

    // With VOZERUDIV_CONNECT_LOG set, each call's log goes there, the press's
    // time first: the timeline to read where the time went.
    if (const char* keep = std::getenv("VOZERUDIV_CONNECT_LOG")) {
      std::ofstream(keep, std::ios::app) << "---- call " << call + 1 << ", Return at steady " << pressed
                                         << " ms, log clock " << logClock.LogMs(pressed) << "\n"
                                         << log;
    }
    std::istringstream lines(log);
    std::map<std::string, double> steps;
    for (std::string line; std::getline(lines, line);) {
      for (const Step& step : Steps()) {
        if (!steps.count(step.name) && std::regex_search(line, step.pattern)) steps[step.name] = logClock.SteadyMs(line);
      }
    }
    std::printf("call %2d:", call + 1);
    for (const Step& step : Steps()) {
      if (!steps.count(step.name)) continue;
      figures.Add(step.name, steps[step.name] - pressed);
      std::printf(" %s %.0f,", step.name, steps[step.name] - pressed);
    }
    const double shown = damage.FirstAfter(steps["Connected in the call list"]);
    ASSERT_GE(shown, 0) << "no repaint after the call connected";
    figures.Add("\"Connected\" on screen", shown - pressed);
    std::printf(" on screen %.1f ms", shown - pressed);

    // What the user saw, once: the call connected in its row.
    if (call == 0) r.Screenshot("connect-time-connected");
    ASSERT_TRUE(Xdotool({"key", "ctrl+h"}));
    std::string after;
    ASSERT_TRUE(WaitFor([&] { return (after += tail.More()).find("LocalCallListItem  destroyed: ") != std::string::npos; },
                        30s))
        << after;

    // The peer: dial, established, hung up.
    const Clock::time_point dialled = Clock::now();
    ASSERT_TRUE(control.Send("dial", "sip:tone@127.0.0.1"));
    ASSERT_TRUE(control.WaitForEvent("CALL_ESTABLISHED", 30s)) << carol.Log();
    const double peer = Ms(Clock::now() - dialled);
    figures.Add("baresip: dial to established", peer);
    std::printf("; baresip %.1f ms\n", peer);
    std::fflush(stdout);
    ASSERT_TRUE(control.Send("hangup", ""));
    ASSERT_TRUE(control.WaitForEvent("CALL_CLOSED", 30s)) << carol.Log();
  }
  for (const Step& step : Steps()) {
    if (figures.byName.count(step.name))
      std::printf("Return to %s: %s\n", step.name, Figures::Spread(figures.byName[step.name]).c_str());
  }
  std::printf("Return to \"Connected\" on screen: %s\n", Figures::Spread(figures.byName["\"Connected\" on screen"]).c_str());
  std::printf("baresip, dial to established: %s\n", Figures::Spread(figures.byName["baresip: dial to established"]).c_str());
}

}  // namespace
