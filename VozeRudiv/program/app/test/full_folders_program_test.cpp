// The program with its folders on small file systems that are full: the
// state folder (its logs, crash reports) from the start, the configuration
// folder (its settings) by the time the session ends. Signed in at the
// sandbox and calling echo, it is asked to end by SIGTERM, as a session's
// logout asks, and must end as it always does. The program writes no log
// here: what it did is read from the sandbox's logs.
#include <csignal>
#include <fstream>
#include <memory>
#include <string>

#include <boost/filesystem.hpp>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include "sandbox_program.h"

namespace {

using namespace callstest;

// One sandbox for every row, as each row's runs already share one: a row
// calls echo and ends its program, which leaves nothing on the server that
// the next row reads (it counts the sandbox's log from its own start).
[[maybe_unused]] const bool kFullFoldersShareASandbox = sandboxtest::SuiteShared::Share("StateFolders/FullFoldersProgram");
namespace fs = boost::filesystem;

// A small file system of its own over `folder` (what was in it copied
// over), unmounted with the object.
class SmallFolder {
 public:
  // `options`: tmpfs's, "size=1m" or with "nr_inodes=N" too.
  SmallFolder(const fs::path& folder, const std::string& options) : folder_(folder) {
    const fs::path aside = folder.string() + ".aside";
    fs::create_directories(folder);
    fs::rename(folder, aside);
    fs::create_directories(folder);
    mounted_ = ::mount("tmpfs", folder.c_str(), "tmpfs", 0, (options + ",mode=0700").c_str()) == 0;
    try {
      if (mounted_) CopyInto(aside, folder);
    } catch (...) {
      // No destructor runs for an object not made.
      if (mounted_) ::umount2(folder.c_str(), MNT_DETACH);
      throw;
    }
    fs::remove_all(aside);
  }
  ~SmallFolder() {
    if (mounted_) ::umount2(folder_.c_str(), MNT_DETACH);
  }
  SmallFolder(const SmallFolder&) = delete;
  SmallFolder& operator=(const SmallFolder&) = delete;

  bool Mounted() const { return mounted_; }
  // Written full: nothing more can be written into it.
  void Fill() {
    {
      std::ofstream out((folder_ / "filler").string(), std::ios::binary);
      const std::string block(64 * 1024, '\0');
      while (out.write(block.data(), static_cast<std::streamsize>(block.size()))) {
      }
    }
    // And every name it can hold, up to 100 000. Made as bare inodes in
    // the folder (one call each, no path to walk), and only past the names
    // an earlier fill made: nothing removes those, and a fill in each of
    // ten runs would otherwise open them all again.
    const int folder = ::open(folder_.c_str(), O_DIRECTORY | O_CLOEXEC);
    if (folder < 0) return;
    while (names_ < 100000 && ::mknodat(folder, ("name" + std::to_string(names_)).c_str(), S_IFREG | 0600, 0) == 0) {
      ++names_;
    }
    ::close(folder);
  }

 private:
  static void CopyInto(const fs::path& from, const fs::path& to) {
    for (fs::directory_iterator it(from), end; it != end; ++it) {
      const fs::path target = to / it->path().filename();
      if (fs::is_directory(it->status())) {
        fs::create_directories(target);
        CopyInto(it->path(), target);
      } else {
        // By hand: the kernel's copy between file systems may refuse.
        std::ifstream in(it->path().string(), std::ios::binary);
        std::ofstream(target.string(), std::ios::binary) << in.rdbuf();
        fs::permissions(target, fs::status(it->path()).permissions());
      }
    }
  }

  const fs::path folder_;
  bool mounted_ = false;
  int names_ = 0;
};

// How often the sandbox's logs hold `text`. Polled every 20 ms through the
// runs, while kamailio's log grows to megabytes: a regular expression over
// all of it each time kept a core busy.
std::size_t SandboxLogged(const SandboxProgram& r, const std::string& text) {
  const std::string logs = r.sandbox.Logs();
  std::size_t count = 0;
  for (std::size_t at = logs.find(text); at != std::string::npos; at = logs.find(text, at + text.size())) ++count;
  return count;
}

// When the session ends the program: signed in and in the call, while the
// call is being set up (the INVITE is out, echo has not answered), or
// while it is still signing in (its window is up, no INVITE yet).
enum class Moment { InCall, CallSetUp, SigningIn };

struct FullRow {
  const char* name;
  // tmpfs options of the state folder; full from the start unless `stateRoom`.
  const char* state;
  bool stateRoom;
  // The configuration folder: full from the start, else filled during the
  // call (or, when `configRoom`, never).
  bool configFullAtStart;
  bool configRoom;
  Moment moment;
  // Runs in the same folders, as a user's sessions follow each other:
  // whatever one run's failed writes leave behind, the next one starts
  // with. The crash this stands against came once in three runs.
  int runs;
};

class FullFoldersProgram : public ::testing::TestWithParam<FullRow> {};

TEST_P(FullFoldersProgram, EndsAtSigtermAfterACallWithItsFoldersFull) {
  if (geteuid() != 0) GTEST_SKIP() << "mounts small file systems of its own";
  const FullRow& row = GetParam();
  std::unique_ptr<SmallFolder> config;
  std::unique_ptr<SmallFolder> state;
  SandboxProgram r(
      true, std::string(),
      [&](const Session& session) {
        config = std::make_unique<SmallFolder>(session.Scratch() / "config", "size=4m");
        state = std::make_unique<SmallFolder>(session.StateFolder(), row.state);
        if (!row.stateRoom) state->Fill();
        if (row.configFullAtStart) config->Fill();
      },
      false);
  ASSERT_TRUE(config->Mounted() && state->Mounted());
  // A failure ends the runs, not the test: the mounts go before the
  // session's folders.
  [&] {
    for (int run = 1; run <= row.runs; ++run) {
      SCOPED_TRACE("run " + std::to_string(run));
      const std::size_t calls = SandboxLogged(r, "REQ INVITE sip:echo@");
      const std::size_t answered = SandboxLogged(r, "Call established: sip:alice@");
      // Started with a call link: it calls echo once signed in.
      r.program.emplace(r.session, std::vector<std::string>{"sip:echo@127.0.0.1"});
      ASSERT_TRUE(WaitFor([&] { return r.window.FindOf(r.program->Pid()) || r.program->ExitCode(); }, 30s));
      ASSERT_FALSE(r.program->ExitCode()) << *r.program->ExitCode();
      if (row.moment != Moment::SigningIn) {
        EXPECT_TRUE(WaitFor([&] { return SandboxLogged(r, "REQ INVITE sip:echo@") > calls; }, 60s))
            << r.sandbox.Logs();
      }
      if (row.moment == Moment::InCall) {
        // Answered (echo says so): the call is on as the session ends.
        EXPECT_TRUE(WaitFor([&] { return SandboxLogged(r, "Call established: sip:alice@") > answered; }, 30s))
            << r.sandbox.Logs();
        if (!row.configFullAtStart && !row.configRoom) config->Fill();
      }
      r.program->Signal(SIGTERM);
      EXPECT_EQ(r.program->WaitForExit(60s), 0);
      r.program.reset();
    }
  }();
  if (r.program) r.program.reset();
  config.reset();
  state.reset();
}

// The state folder out of space (the log file is made, nothing written to
// it), or out of names too (not even the log folder can be made); and the
// neighbours: one folder full only, the configuration folder full from
// the start, the end during the call's set-up and during the sign-in.
INSTANTIATE_TEST_SUITE_P(
    StateFolders, FullFoldersProgram,
    ::testing::Values(FullRow{"StateOutOfSpace", "size=1m", false, false, false, Moment::InCall, 10},
                      FullRow{"StateOutOfNames", "size=1m,nr_inodes=64", false, false, false, Moment::InCall, 10},
                      FullRow{"StateOnly", "size=1m", false, false, true, Moment::InCall, 3},
                      FullRow{"ConfigurationOnlyFromTheStart", "size=64m", true, true, false, Moment::InCall, 3},
                      FullRow{"BothFromTheStart", "size=1m", false, true, false, Moment::InCall, 3},
                      FullRow{"DuringTheCallsSetUp", "size=1m", false, true, false, Moment::CallSetUp, 3},
                      FullRow{"DuringTheSignIn", "size=1m", false, true, false, Moment::SigningIn, 3}),
    [](const ::testing::TestParamInfo<FullRow>& info) { return std::string(info.param.name); });

}  // namespace
