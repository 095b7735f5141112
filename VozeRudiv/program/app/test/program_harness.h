#pragma once
// The program itself, started as a desktop starts it: its own folders, the
// test's X server and session bus; what it did is read from its log files
// and from the X server. Shared by the tests that run the real binary.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <mutex>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <boost/filesystem.hpp>
#include <boost/make_shared.hpp>
#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "brisolutils/text_conversions.h"
#include "engine/activation/activation_data.h"
#include "engine/settings/settings_batch.h"
#include "gui/screenshot.h"
#include "platform/linux/user_key_security.h"
#include "settings/settings_manager.h"
#include "support/free_port.h"
#include "support/growing_file.h"
#include "support/temp_dir.h"

extern char** environ;

namespace programtest {

namespace fs = boost::filesystem;
using namespace std::chrono_literals;

// Polls a condition on something outside this process; the deadline only
// guards against a hang.
template <typename Condition>
bool WaitFor(Condition condition, std::chrono::milliseconds timeout = 20s) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) {
      return false;
    }
    std::this_thread::sleep_for(20ms);
  }
  return true;
}

// The folders and environment one user's session gives the program.
class Session {
 public:
  // activated: the device was activated before (the program then signs in
  // without asking), else this is the program's first start.
  explicit Session(std::optional<std::string> busAddress, bool activated = true, bool collectDiagnostics = true)
      : busAddress_(std::move(busAddress)) {
    fs::create_directories(dir_.Path() / "run");
    fs::permissions(dir_.Path() / "run", fs::owner_all);
    if (activated) {
      // With the program's own key: the record is stored protected.
      const fs::path config = dir_.Path() / "config" / "VozeRudiv";
      mdl::SettingsManager settings(mdl::SettingsLocation{config / "config.dat", dir_.Path() / "data" / "VozeRudiv"},
                                    boost::make_shared<mdl::UserKeySecurity>(config / "protection.key"));
      mdl::SettingsBatch batch(settings, true);
      batch.SetString(L"/general/first-time", L"0");
      // A server that refuses every connection.
      batch.SetString(L"/server/device-activation-info",
                      mdl::SerializeActivationData({L"alice", L"ticket", L"https://127.0.0.1:9", L"example.org"}));
    }
    // SIP ports of its own (TCP and TLS on the next): from 5060 on, two
    // programs starting side by side could both find one port free, and one
    // of them then could not start its stack.
    Store({{L"/server/sip-port", std::to_wstring(testsupport::FreeTcpPorts(2))}});
    // The tests read what the program did from its log files, which it
    // writes only while diagnostics are collected.
    if (collectDiagnostics) Store({{L"/diagnostics/enable-debug-logs", L"1"}});
  }

  // Values stored before the program starts, as the program stores them
  // (user names sealed with its key).
  void Store(const std::vector<std::pair<std::wstring, std::wstring>>& values) const {
    const fs::path config = dir_.Path() / "config" / "VozeRudiv";
    mdl::SettingsManager settings(mdl::SettingsLocation{config / "config.dat", dir_.Path() / "data" / "VozeRudiv"},
                                  boost::make_shared<mdl::UserKeySecurity>(config / "protection.key"));
    mdl::SettingsBatch batch(settings, true);
    for (const auto& [key, value] : values) batch.SetString(key, value);
  }
  // alice's device activated at the configuration server of `serverUrl`
  // (plain http allowed), her first start behind her.
  void StoreAliceActivatedAt(const std::string& serverUrl) const {
    Store({{L"/debug/allow-http", L"1"},
           {L"/general/first-time", L"0"},
           {L"/server/device-activation-info",
            mdl::SerializeActivationData({L"alice", L"T-alice", brisol::Utf8ToWide(serverUrl), L"127.0.0.1"})}});
  }
  // A value the program stored (read after it ended); empty when none.
  std::wstring Stored(const std::wstring& key) const {
    const fs::path config = dir_.Path() / "config" / "VozeRudiv";
    mdl::SettingsManager settings(mdl::SettingsLocation{config / "config.dat", dir_.Path() / "data" / "VozeRudiv"},
                                  boost::make_shared<mdl::UserKeySecurity>(config / "protection.key"));
    return settings.GetString(key, std::wstring());
  }

  std::vector<std::string> Environment() const {
    // An extra entry takes the place of the test's own of that name (the
    // first of two is the one a program reads).
    const auto overridden = [this](const std::string& text) {
      for (const std::string& extra : extraEnvironment) {
        const std::size_t name = extra.find('=');
        if (name != std::string::npos && text.compare(0, name + 1, extra, 0, name + 1) == 0) return true;
      }
      return false;
    };
    std::vector<std::string> env;
    for (char** entry = environ; *entry != nullptr; ++entry) {
      const std::string text(*entry);
      if (text.rfind("XDG_", 0) != 0 && text.rfind("DBUS_SESSION_BUS_ADDRESS=", 0) != 0 &&
          text.rfind("DISPLAY=", 0) != 0 && !overridden(text)) {
        env.push_back(text);
      }
    }
    const std::string root = dir_.Path().string();
    env.push_back("XDG_CONFIG_HOME=" + root + "/config");
    env.push_back("XDG_DATA_HOME=" + root + "/data");
    env.push_back("XDG_STATE_HOME=" + root + "/state");
    env.push_back("XDG_RUNTIME_DIR=" + root + "/run");
    env.push_back("DBUS_SESSION_BUS_ADDRESS=" + busAddress_.value_or("unix:path=" + root + "/no-bus"));
    if (withDisplay && std::getenv("DISPLAY") != nullptr) {
      env.push_back(std::string("DISPLAY=") + std::getenv("DISPLAY"));
    }
    env.insert(env.end(), extraEnvironment.begin(), extraEnvironment.end());
    return env;
  }

  // Everything the program's runs have logged so far, file after file in
  // the order of their names (the date, then the run).
  std::string Log() const {
    std::lock_guard<std::mutex> lock(logsLock_);
    ListLogs();
    std::string all;
    for (auto& [path, file] : logs_) all += file.Text(path);
    return all;
  }

  bool Logged(const std::string& text) const {
    std::lock_guard<std::mutex> lock(logsLock_);
    ListLogs();
    return std::any_of(logs_.begin(), logs_.end(),
                       [&](auto& entry) { return entry.second.Text(entry.first).find(text) != std::string::npos; });
  }

  // Whether a line logged past `scanned` (a place in Log(); 0: from the
  // start) matches `pattern`; `scanned` moves past the whole lines read,
  // so a wait that calls it again reads only what came since.
  bool LoggedLine(const std::regex& pattern, std::size_t& scanned) const {
    const std::string all = Log();
    const std::size_t end = all.rfind('\n');
    if (end == std::string::npos || end < scanned) return false;
    const auto from = all.begin() + static_cast<std::ptrdiff_t>(scanned);
    const auto to = all.begin() + static_cast<std::ptrdiff_t>(end) + 1;
    scanned = end + 1;
    for (auto line = from; line != to;) {
      const auto next = std::find(line, to, '\n');
      if (std::regex_search(line, next, pattern)) return true;
      line = next == to ? to : next + 1;
    }
    return false;
  }

  // A run that failed under load is judged from what the program logged:
  // with VOZERUDIV_KEEP_PROGRAM_LOGS=<folder> each session's log and crash
  // reports are kept there, as the session's own folder goes with it.
  ~Session() {
    const char* keep = std::getenv("VOZERUDIV_KEEP_PROGRAM_LOGS");
    if (keep == nullptr || *keep == '\0') return;
    static int sessions = 0;
    const std::string stem = std::to_string(getpid()) + "-" + std::to_string(++sessions);
    boost::system::error_code error;
    fs::create_directories(keep, error);
    std::ofstream((fs::path(keep) / (stem + ".log")).string()) << Log();
    for (fs::directory_iterator it(dir_.Path() / "state" / "VozeRudiv" / "crashes", error), end; !error && it != end;
         it.increment(error)) {
      boost::system::error_code ignored;
      fs::copy_file(it->path(), fs::path(keep) / (stem + "-" + it->path().filename().string()), ignored);
    }
  }
  bool withDisplay = true;
  // "NAME=value" entries the program gets besides the session's.
  std::vector<std::string> extraEnvironment;
  // Where the program's log folder would be made.
  fs::path StateFolder() const { return dir_.Path() / "state"; }
  fs::path Scratch() const { return dir_.Path(); }

 private:
  // The log files there are now, each with what was read of it before: a
  // read goes on from where the last stopped (the tests poll the log every
  // 20 ms while they wait). A file that went is dropped.
  void ListLogs() const {
    std::map<fs::path, testsupport::GrowingFile> now;
    boost::system::error_code error;
    for (fs::directory_iterator it(dir_.Path() / "state" / "VozeRudiv" / "logs", error), end; !error && it != end;
         it.increment(error)) {
      boost::system::error_code kind;
      if (!fs::is_regular_file(it->status(kind))) continue;
      const auto known = logs_.find(it->path());
      now.emplace(it->path(), known != logs_.end() ? std::move(known->second) : testsupport::GrowingFile());
    }
    logs_ = std::move(now);
  }

  testsupport::TempDir dir_;
  std::optional<std::string> busAddress_;
  mutable std::mutex logsLock_;
  mutable std::map<fs::path, testsupport::GrowingFile> logs_;
};

// One run of the program; ended (SIGKILL) with the object if still running.
class Program {
 public:
  // The program's stderr goes to the file when one is given; `user` (uid,
  // gid): it runs as that user (the test runs as root; the session's
  // folders must be the user's).
  Program(const Session& session, const std::vector<std::string>& arguments, const std::string& stderrFile = "",
          std::optional<std::pair<uid_t, gid_t>> user = std::nullopt, const std::string& stdoutFile = "") {
    std::vector<std::string> argv{VOZERUDIV_PROGRAM};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    const std::vector<std::string> env = session.Environment();
    pid_ = fork();
    if (pid_ == 0) {
      if (!stderrFile.empty()) {
        const int fd = open(stderrFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(fd, 2);
      }
      if (!stdoutFile.empty()) {
        const int fd = open(stdoutFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(fd, 1);
      }
      if (user && (setgroups(0, nullptr) != 0 || setresgid(user->second, user->second, user->second) != 0 ||
                   setresuid(user->first, user->first, user->first) != 0)) {
        _exit(126);
      }
      std::vector<char*> args;
      for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
      args.push_back(nullptr);
      std::vector<char*> envp;
      for (const std::string& e : env) envp.push_back(const_cast<char*>(e.c_str()));
      envp.push_back(nullptr);
      execve(args[0], args.data(), envp.data());
      _exit(127);
    }
  }

  ~Program() {
    if (!exitCode_ && pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }

  pid_t Pid() const { return pid_; }

  // Sends the signal while the program runs, nothing once it has ended:
  // reaped (by ExitCode), its number is free, and on a busy machine another
  // process has it within a minute.
  bool Signal(int signal) { return !ExitCode() && ::kill(pid_, signal) == 0; }

  // The exit code once it ended (-signal when killed); nothing while it
  // runs. The ended program is reaped here, as a desktop reaps what it
  // started: a zombie would still be the running instance to the next
  // start's single-instance check (its lock file names its pid).
  std::optional<int> ExitCode() {
    if (!exitCode_) {
      int status = 0;
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        exitCode_ = WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
      }
    }
    return exitCode_;
  }

  std::optional<int> WaitForExit(std::chrono::milliseconds timeout = 30s) {
    WaitFor([&] { return ExitCode().has_value(); }, timeout);
    return ExitCode();
  }

 private:
  pid_t pid_ = -1;
  std::optional<int> exitCode_;
};

// What a program that did not come up in time is doing: how it ended, or
// the stacks of its threads (gdb, bounded, on the real clock), so a start
// that waits on something is a finding rather than a time-out.
inline std::string WhatTheProgramDoes(Program& program) {
  if (const std::optional<int> code = program.ExitCode()) {
    return "the program ended (exit " + std::to_string(*code) + ")\n";
  }
  const std::string pid = std::to_string(program.Pid());
  std::string said = "the program (pid " + pid + ") still runs; its threads:\n";
  const std::string command = "env -u LD_PRELOAD timeout 60 gdb -batch -nx -iex 'set debuginfod enabled off' "
                              "-iex 'set auto-load off' -p " + pid +
                              " -ex 'set pagination off' -ex 'thread apply all bt 30' 2>&1";
  if (std::FILE* gdb = popen(command.c_str(), "r")) {
    char chunk[4096];
    while (const std::size_t n = std::fread(chunk, 1, sizeof chunk, gdb)) said.append(chunk, n);
    pclose(gdb);
  }
  return said;
}

// The program's shown top-level window on the test's X server.
class X11Window {
 public:
  X11Window() : display_(XOpenDisplay(nullptr)) {}
  ~X11Window() {
    if (display_ != nullptr) XCloseDisplay(display_);
  }

  // except: a window of the program not wanted (its main window, when the
  // test looks for another); title: the one wanted, when not empty.
  bool FindOf(pid_t pid, Window except = 0, const std::string& title = "") {
    if (display_ == nullptr) return false;
    window_ = 0;
    for (const auto& [window, attributes] : ViewableTopLevelsOf(pid)) {
      if (window != except && (title.empty() || TitleOf(window) == title)) {
        window_ = window;
        area_ = attributes;
        break;
      }
    }
    // Under a window manager the program's window is a frame's child: the
    // manager lists it.
    if (window_ == 0) FindManagedOf(pid, XInternAtom(display_, "_NET_WM_PID", False));
    return window_ != 0;
  }

  // The program's shown top-level windows, bottom to top: its windows, and
  // each open menu (a popup of its own, the newest on top), so a test can
  // wait for a submenu and click in it.
  std::vector<XWindowAttributes> ShownOf(pid_t pid) {
    std::vector<XWindowAttributes> shown;
    for (const auto& entry : ViewableTopLevelsOf(pid)) shown.push_back(entry.second);
    return shown;
  }

  // Whether the window asks for the user's attention (the urgency hint).
  bool Urgent() const {
    bool urgent = false;
    if (XWMHints* hints = display_ != nullptr && window_ != 0 ? XGetWMHints(display_, window_) : nullptr) {
      urgent = (hints->flags & XUrgencyHint) != 0;
      XFree(hints);
    }
    return urgent;
  }

  // The width of the first icon the window gives the desktop (0: none).
  unsigned long IconWidth() const {
    if (display_ == nullptr || window_ == 0) return 0;
    Atom type = 0;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* data = nullptr;
    unsigned long width = 0;
    if (XGetWindowProperty(display_, window_, XInternAtom(display_, "_NET_WM_ICON", False), 0, 1, False,
                           XA_CARDINAL, &type, &format, &items, &after, &data) == Success &&
        data != nullptr) {
      if (items == 1) width = *reinterpret_cast<unsigned long*>(data);
      XFree(data);
    }
    return width;
  }

  const XWindowAttributes& Area() const { return area_; }
  Window Id() const { return window_; }

  std::string TitleOf(Window window) const {
    char* name = nullptr;
    std::string title;
    if (XFetchName(display_, window, &name) != 0 && name != nullptr) {
      title = name;
      XFree(name);
    }
    return title;
  }

  // What a window manager sends when the user clicks the close box.
  void Close() {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window_;
    event.xclient.message_type = XInternAtom(display_, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display_, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(display_, window_, False, NoEventMask, &event);
    XFlush(display_);
  }

 private:
  // The root's viewable children that name `pid` as theirs (_NET_WM_PID),
  // bottom to top, with their attributes.
  std::vector<std::pair<Window, XWindowAttributes>> ViewableTopLevelsOf(pid_t pid) {
    std::vector<std::pair<Window, XWindowAttributes>> found;
    if (display_ == nullptr) return found;
    const Atom pidAtom = XInternAtom(display_, "_NET_WM_PID", False);
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    if (XQueryTree(display_, DefaultRootWindow(display_), &root, &parent, &children, &count) == 0) return found;
    const bool managed = WindowManagerRuns();
    for (unsigned i = 0; i < count; ++i) {
      XWindowAttributes attributes;
      if (XGetWindowAttributes(display_, children[i], &attributes) == 0 || attributes.map_state != IsViewable) {
        continue;
      }
      // Under a window manager a window of the program's own on the root
      // is a menu or a tip (override-redirect); any other is one the
      // manager has yet to take into its frame, which unmaps it and maps it
      // again elsewhere: found then, it was gone a moment later (a
      // screenshot's "not found") or pictured where it no longer was.
      if (managed && !attributes.override_redirect) continue;
      Atom type = 0;
      int format = 0;
      unsigned long items = 0, after = 0;
      unsigned char* data = nullptr;
      if (XGetWindowProperty(display_, children[i], pidAtom, 0, 1, False, XA_CARDINAL, &type, &format, &items,
                             &after, &data) == Success &&
          data != nullptr) {
        if (items == 1 && static_cast<pid_t>(*reinterpret_cast<unsigned long*>(data)) == pid)
          found.emplace_back(children[i], attributes);
        XFree(data);
      }
    }
    if (children != nullptr) XFree(children);
    return found;
  }

  // Whether a window manager runs on the display (it names its window on
  // the root).
  bool WindowManagerRuns() const {
    Atom type = 0;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* data = nullptr;
    const bool runs = XGetWindowProperty(display_, DefaultRootWindow(display_),
                                         XInternAtom(display_, "_NET_SUPPORTING_WM_CHECK", False), 0, 1, False,
                                         XA_WINDOW, &type, &format, &items, &after, &data) == Success &&
                      data != nullptr && items == 1;
    if (data != nullptr) XFree(data);
    return runs;
  }

  static unsigned long Cardinal(Display* display, Window window, Atom property) {
    Atom type = 0;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* data = nullptr;
    unsigned long value = 0;
    if (XGetWindowProperty(display, window, property, 0, 1, False, XA_CARDINAL, &type, &format, &items, &after,
                           &data) == Success &&
        data != nullptr) {
      if (items == 1) value = *reinterpret_cast<unsigned long*>(data);
      XFree(data);
    }
    return value;
  }

  void FindManagedOf(pid_t pid, Atom pidAtom) {
    Atom type = 0;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* data = nullptr;
    const Atom list = XInternAtom(display_, "_NET_CLIENT_LIST", False);
    if (XGetWindowProperty(display_, DefaultRootWindow(display_), list, 0, 1024, False, XA_WINDOW, &type, &format,
                           &items, &after, &data) != Success ||
        data == nullptr) {
      return;
    }
    const auto* clients = reinterpret_cast<const Window*>(data);
    for (unsigned long i = 0; i < items && window_ == 0; ++i) {
      XWindowAttributes attributes;
      if (static_cast<pid_t>(Cardinal(display_, clients[i], pidAtom)) == pid &&
          XGetWindowAttributes(display_, clients[i], &attributes) != 0 && attributes.map_state == IsViewable) {
        window_ = clients[i];
        // The area on the screen, not within the manager's frame.
        Window child = 0;
        XTranslateCoordinates(display_, clients[i], DefaultRootWindow(display_), 0, 0, &attributes.x, &attributes.y,
                              &child);
        area_ = attributes;
      }
    }
    XFree(data);
  }

  Display* display_;
  Window window_ = 0;
  XWindowAttributes area_{};
};

// Some of the area lies on its screen.
inline bool OnScreen(const XWindowAttributes& area) {
  return area.screen != nullptr && area.width > 0 && area.height > 0 && area.x + area.width > 0 &&
         area.y + area.height > 0 && area.x < WidthOfScreen(area.screen) && area.y < HeightOfScreen(area.screen);
}

// Waits until the window's picture holds still: the program paints a
// moment after what it logged.
inline bool WaitForStillPicture(const XWindowAttributes& area) {
  return testsupport::gui::WaitForStillScreenArea(area.x, area.y, area.width, area.height);
}

// The window's picture once it holds still, in the screenshot folder as
// <name>.png.
inline void SaveStillPicture(const XWindowAttributes& area, const std::string& name) {
  WaitForStillPicture(area);
  testsupport::gui::SaveScreenArea(area.x, area.y, area.width, area.height, name);
}

// The crash reports the program's runs left (its handler writes them into
// the state folder's "crashes").
inline std::vector<std::string> CrashReports(const Session& session) {
  std::vector<std::string> reports;
  boost::system::error_code error;
  for (fs::directory_iterator it(session.StateFolder() / "VozeRudiv" / "crashes", error), end; !error && it != end;
       it.increment(error)) {
    reports.push_back(it->path().filename().string());
  }
  return reports;
}

inline std::optional<std::string> TheTestsBus() {
  const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  return address != nullptr ? std::optional<std::string>(address) : std::nullopt;
}

// Keys and text as the user gives them, through xdotool on the test's X
// server. Bounded: xdotool's --sync waits for ever for what never comes (a
// focus the window does not keep), which left a whole suite hanging with
// nothing said; a command cut off says so and counts as failed.
inline bool Xdotool(const std::vector<std::string>& arguments, std::chrono::seconds bound = 30s) {
  std::string shown = "xdotool";
  for (const std::string& argument : arguments) shown += " '" + argument + "'";
  // A focus set while the program moves it itself (a window of its own
  // mapped or put away at that moment) is lost: it is set again.
  const bool focus = arguments.size() >= 2 && arguments[0] == "windowfocus" && arguments[1] == "--sync";
  const std::chrono::seconds each = focus ? std::min(bound, std::chrono::seconds(5)) : bound;
  const auto deadline = std::chrono::steady_clock::now() + bound;
  for (;;) {
    const int status = std::system(("timeout -k 5 " + std::to_string(each.count()) + " " + shown).c_str());
    if (status == 0) return true;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 124) return false;
    if (!focus || std::chrono::steady_clock::now() + each > deadline) {
      std::fprintf(stderr, "%s: no end in %lld s, cut off\n", shown.c_str(), static_cast<long long>(bound.count()));
      return false;
    }
  }
}

}  // namespace programtest
