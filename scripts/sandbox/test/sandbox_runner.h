#pragma once
// The sandbox as its script runs it, in a state folder of the test's own on
// free ports; shared by the tests of the script and the calls through it.

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <thread>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <boost/filesystem.hpp>
#include <gtest/gtest.h>

#include "support/free_port.h"
#include "support/growing_file.h"
#include "support/shell.h"
#include "support/temp_dir.h"

namespace sandboxtest {

namespace fs = boost::filesystem;

struct Outcome {
  int status = -1;
  std::string output;
};

// Runs a shell command to its end, stdout and stderr together.
inline Outcome Shell(const std::string& command) {
  testsupport::ShellRun done = testsupport::RunShell(command);
  return Outcome{done.status, std::move(done.output)};
}

inline std::string Quoted(const std::string& text) { return "'" + text + "'"; }

inline std::string ReadFile(const fs::path& path) {
  std::ifstream in(path.string());
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The process groups of the processes the sandbox recorded.
inline std::set<int> RecordedGroups(const fs::path& runFolder) {
  std::set<int> groups;
  if (!fs::exists(runFolder)) return groups;
  for (const fs::directory_entry& entry : fs::directory_iterator(runFolder)) {
    std::istringstream record(ReadFile(entry.path()));
    int pid = 0;
    if (record >> pid) groups.insert(pid);
  }
  return groups;
}

// The live processes whose group is one of `groups`.
inline std::vector<int> Members(const std::set<int>& groups) {
  std::vector<int> members;
  for (const fs::directory_entry& entry : fs::directory_iterator("/proc")) {
    const std::string name = entry.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    const std::string stat = ReadFile(entry.path() / "stat");
    const std::string::size_type close = stat.rfind(')');
    if (close == std::string::npos) continue;
    std::istringstream fields(stat.substr(close + 1));
    std::string state;
    int parent = 0, group = 0;
    if (fields >> state >> parent >> group && state != "Z" && groups.count(group)) members.push_back(std::stoi(name));
  }
  return members;
}

// A sandbox in the test's own state folder, on ports nobody else uses.
class Sandbox {
 public:
  Sandbox() : state_(dir_.Path() / "state") {}
  ~Sandbox() {
    Script("stop");
    // Its ports are another test's once it has stopped for good.
    if (port_ != 0) testsupport::ReleasePorts(port_, kPorts);
  }

  // Starts it; a port another test took meanwhile makes the first start
  // try elsewhere. Once it has run it starts again on its own ports only,
  // as a server comes back at its address: the programs signed in to it
  // name those ports, and a sandbox that moved would be a server gone for
  // good to them. What a failed try said leads the outcome. The ports lie
  // below the kernel's ephemeral range: in it, any test's short connection
  // could leave a client end in TIME_WAIT on one of the ports the sandbox
  // leaves to UDP (its RTP ports), and a second start found it "taken"
  // for a minute. `environment`: settings of the script's own (NAME=value ...).
  Outcome Start(const std::string& environment = std::string()) {
    Outcome run;
    std::string failed;
    for (int attempt = 0; attempt < 3; ++attempt) {
      if (!started_ && (attempt > 0 || port_ == 0)) {
        if (port_ != 0) testsupport::ReleasePorts(port_, kPorts);
        port_ = testsupport::FreeStablePorts(kPorts);
      }
      run = Script("start", environment);
      if (run.status == 0) break;
      failed += "start on port " + std::to_string(port_) + " failed:\n" + run.output + "\n";
    }
    if (run.status == 0) started_ = true;
    run.output = failed + run.output;
    return run;
  }

  bool Started() const { return started_; }

  // The first of its ports, for a test that holds some before the start.
  int Port() {
    if (port_ == 0) port_ = testsupport::FreeStablePorts(kPorts);
    return port_;
  }

  // The sandbox is the test process's (VOZERUDIV_SANDBOX_OWNER): killed
  // before its destructor ran, it does not leave the servers behind.
  Outcome Script(const std::string& command, const std::string& environment = std::string()) const {
    return Shell("XDG_STATE_HOME=" + Quoted(state_.string()) + " VOZERUDIV_SANDBOX_PORT=" + std::to_string(port_) +
                 " VOZERUDIV_SANDBOX_OWNER=" + std::to_string(getpid()) + " " + environment + " " +
                 Quoted(VOZERUDIV_SANDBOX_SCRIPT) + " " + command);
  }

  fs::path Root() const { return state_ / "VozeRudiv" / "sandbox"; }

  // The values the run command reads, from sandbox.env.
  std::map<std::string, std::string> Env() const {
    std::map<std::string, std::string> values;
    std::istringstream lines(ReadFile(Root() / "sandbox.env"));
    for (std::string line; std::getline(lines, line);) {
      const std::string::size_type equals = line.find('=');
      if (equals == std::string::npos) continue;
      std::string value = line.substr(equals + 1);
      if (value.size() >= 2 && value.front() == '\'') value = value.substr(1, value.size() - 2);
      values[line.substr(0, equals)] = value;
    }
    return values;
  }

  // The demonstration signing in as `user`, trusting what `trust` names.
  // `extra`: more of the demonstration's options, already quoted.
  Outcome SignIn(const std::string& user, const std::string& password, const std::string& trust, int seconds,
                 const std::string& extra = "") const {
    return Shell(SignInCommand(user, password, trust, seconds, extra));
  }
  // The shell command of that sign-in, for a test that runs it itself.
  std::string SignInCommand(const std::string& user, const std::string& password, const std::string& trust,
                            int seconds, const std::string& extra = "") const {
    const fs::path home = dir_.Path() / ("demo-" + std::to_string(++demos_));
    return "XDG_STATE_HOME=" + Quoted((home / "state").string()) + " SSL_CERT_FILE=" + Quoted(trust) + " " +
           Quoted(VOZERUDIV_DEMO) + " --sign-in " + Env()["VOZERUDIV_SANDBOX_SERVER"] + " --user " + user +
           " --password " + Quoted(password) + " --config " + Quoted((home / "settings").string()) +
           " --sip-port " + std::to_string(testsupport::FreeTcpPorts(6)) + " --seconds " + std::to_string(seconds) +
           (extra.empty() ? "" : " " + extra);
  }

  // The demonstration's command line for `user`, to run in the background.
  std::vector<std::string> DemoCommand(const std::string& user, const std::string& trust, int seconds,
                                       const std::vector<std::string>& extra) const {
    const fs::path home = dir_.Path() / ("demo-" + std::to_string(++demos_));
    std::vector<std::string> argv = {"/usr/bin/env", "XDG_STATE_HOME=" + (home / "state").string(),
                                     "SSL_CERT_FILE=" + trust, VOZERUDIV_DEMO, "--sign-in",
                                     Env()["VOZERUDIV_SANDBOX_SERVER"], "--user", user, "--password", Password(user),
                                     "--config", (home / "settings").string(), "--sip-port",
                                     std::to_string(testsupport::FreeTcpPorts(6)), "--seconds",
                                     std::to_string(seconds)};
    argv.insert(argv.end(), extra.begin(), extra.end());
    return argv;
  }

  // A user's secret of users.json ("password", "rest-ticket").
  std::string Secret(const std::string& user, const std::string& name) const {
    const std::string users = ReadFile(Root() / "users.json");
    const std::string::size_type at = users.find("\"" + user + "\"");
    const std::string::size_type from = users.find("\"" + name + "\": \"", at) + name.size() + 5;
    return users.substr(from, users.find('"', from) - from);
  }

  std::string Password(const std::string& user) const {
    // users.json: "<user>": {"password": "..."; the demonstration needs it as typed.
    const std::string users = ReadFile(Root() / "users.json");
    const std::string::size_type at = users.find("\"" + user + "\"");
    const std::string::size_type from = users.find("\"password\": \"", at) + 13;
    return users.substr(from, users.find('"', from) - from);
  }

  // Every service's log, from its start or from where ViewLogsFromHere
  // last marked it. Tests poll it while they wait: each file is read on
  // from where the last call stopped (kamailio's grows to megabytes), and
  // from its start again once it was made anew.
  std::string Logs() const {
    std::lock_guard<std::mutex> lock(logsLock_);
    std::string all;
    for (const char* name : kLogs) {
      const std::string& text = logs_[name].Text(Root() / "logs" / (std::string(name) + ".log"));
      const std::size_t from = shownFrom_[name] <= text.size() ? shownFrom_[name] : 0;
      all += std::string("---- ") + name + "\n";
      all.append(text, from, std::string::npos);
    }
    return all;
  }

  // Logs() shows only what the logs gain from now on: a case of a suite
  // that shares the sandbox sees its own part, not the cases' before it.
  void ViewLogsFromHere() const {
    std::lock_guard<std::mutex> lock(logsLock_);
    for (const char* name : kLogs) {
      shownFrom_[name] = logs_[name].Text(Root() / "logs" / (std::string(name) + ".log")).size();
    }
  }

 private:
  // The script's PORT_SPAN: every port it takes lies in these.
  static constexpr int kPorts = 45;
  testsupport::TempDir dir_;
  fs::path state_;
  mutable std::mutex logsLock_;
  static constexpr const char* kLogs[] = {"kamailio", "configuration", "echo",     "tone", "desk",
                                          "chat",     "voicemail",     "presence", "watch"};
  mutable std::map<std::string, testsupport::GrowingFile> logs_;
  mutable std::map<std::string, std::size_t> shownFrom_;
  int port_ = 0;
  bool started_ = false;
  mutable int demos_ = 0;
};

// What the cases of one GoogleTest suite share where the suite asked for
// it (a sandbox per environment string, a sound server): made at a case's
// first use, ended when the suite ends, when a case of it failed (what the
// failure left on the servers must not fail the next case too) and at the
// process's exit. A case's own program, folders and view of the logs stay
// its own. A suite asks only where its cases leave nothing on the servers
// that another case reads: a sandbox costs some 1.7 s of CPU to start and
// stop, the suite's cases run one after another in one process.
class SuiteShared {
 public:
  // Said once at namespace scope of the suite's file: `suite` as GoogleTest
  // names it ("Name", or "Prefix/Name" for a parameterised one; "Name"
  // stands for every prefix).
  static bool Share(const std::string& suite) {
    Self& self = TheSelf();
    std::lock_guard<std::mutex> lock(self.lock);
    if (self.suites.empty()) testing::UnitTest::GetInstance()->listeners().Append(new EndsWithTheSuite);
    self.suites.insert(suite);
    return true;
  }

  // Whether the running case's suite shares. VOZERUDIV_TESTS_SHARE=0 has
  // every case start its own, as before the suites shared (to compare what
  // sharing saves, or to rule it out when a case fails).
  static bool Sharing() {
    const char* wanted = std::getenv("VOZERUDIV_TESTS_SHARE");
    if (wanted != nullptr && std::string(wanted) == "0") return false;
    const testing::TestInfo* running = testing::UnitTest::GetInstance()->current_test_info();
    if (running == nullptr) return false;
    const std::string suite = running->test_suite_name();
    const std::string::size_type slash = suite.find('/');
    Self& self = TheSelf();
    std::lock_guard<std::mutex> lock(self.lock);
    return self.suites.count(suite) > 0 || (slash != std::string::npos && self.suites.count(suite.substr(slash + 1)));
  }

  // The suite's `T` under `key`, made by `make` at its first use.
  template <class T>
  static std::shared_ptr<T> Get(const std::string& key, const std::function<std::shared_ptr<T>()>& make) {
    Self& self = TheSelf();
    {
      std::lock_guard<std::mutex> lock(self.lock);
      for (const auto& [name, held] : self.held) {
        if (name == key) return std::static_pointer_cast<T>(held);
      }
    }
    std::shared_ptr<T> fresh = make();
    std::lock_guard<std::mutex> lock(self.lock);
    self.held.emplace_back(key, fresh);
    return fresh;
  }

  // Ends what the suite shares, the last made first.
  static void End() {
    std::vector<std::pair<std::string, std::shared_ptr<void>>> held;
    {
      Self& self = TheSelf();
      std::lock_guard<std::mutex> lock(self.lock);
      held.swap(self.held);
    }
    while (!held.empty()) held.pop_back();
  }

  // The suite no longer shares what the keys that begin with `prefix` name
  // (a sandbox that did not start, or one of other settings than the case
  // wants): each ends with the last case that holds it.
  static void Drop(const std::string& prefix) {
    std::vector<std::shared_ptr<void>> gone;
    Self& self = TheSelf();
    std::unique_lock<std::mutex> lock(self.lock);
    for (auto it = self.held.begin(); it != self.held.end();) {
      if (it->first.compare(0, prefix.size(), prefix) == 0) {
        gone.push_back(std::move(it->second));
        it = self.held.erase(it);
      } else {
        ++it;
      }
    }
    lock.unlock();
  }

 private:
  struct Self {
    std::mutex lock;
    std::set<std::string> suites;
    std::vector<std::pair<std::string, std::shared_ptr<void>>> held;
    ~Self() {
      while (!held.empty()) held.pop_back();
    }
  };
  struct EndsWithTheSuite : testing::EmptyTestEventListener {
    void OnTestSuiteEnd(const testing::TestSuite&) override { End(); }
    void OnTestProgramEnd(const testing::UnitTest&) override { End(); }
  };
  static Self& TheSelf() {
    static Self self;
    return self;
  }
};

// The running suite's sandbox for `environment` where the suite shares
// one (started by an earlier case, or not yet), else a new one of the
// case's own. The suite keeps one sandbox at a time: a case that wants
// other settings ends the one before (an idle sandbox costs about 0.3 s of
// CPU a minute, and the suites that share put the cases of one setting
// together).
inline std::shared_ptr<Sandbox> SandboxOfTheCase(const std::string& environment = std::string()) {
  if (!SuiteShared::Sharing()) return std::make_shared<Sandbox>();
  return SuiteShared::Get<Sandbox>("sandbox\n" + environment, [] {
    SuiteShared::Drop("sandbox\n");
    return std::make_shared<Sandbox>();
  });
}

// Starts the case's sandbox unless an earlier case of its suite did. A
// shared one whose start failed is the suite's no longer: the next case
// tries again.
inline Outcome StartForTheCase(Sandbox& sandbox, const std::string& environment = std::string()) {
  if (sandbox.Started()) return Outcome{0, std::string()};
  Outcome started = sandbox.Start(environment);
  if (started.status != 0 && SuiteShared::Sharing()) SuiteShared::Drop("sandbox\n" + environment);
  return started;
}

// Polls `done` until it holds or `limit` has passed.
inline bool Within(std::chrono::seconds limit, const std::function<bool()>& done) {
  const auto until = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return true;
}

}  // namespace sandboxtest
