/*
 * Checks how links and mail addresses are handed to xdg-open, using a script of that name placed
 * first on PATH. The script writes a record, named after its process id, into a temporary folder.
 * Opened compares that folder before and after a call and turns the new record into a Launch,
 * whose arguments, standard input and descriptor state the tests compare. Other tests look in
 * /proc for children left unreaped, and check that refused texts and a missing xdg-open start
 * nothing.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <boost/filesystem.hpp>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "brisolutils/test/log_capture.h"
#include "brisolutils/text_conversions.h"
#include "platform/platform_utils.h"
#include "support/scoped_env.h"
#include "support/glib_loop.h"
#include "support/temp_dir.h"

namespace {

namespace fs = boost::filesystem;

// Stands in for xdg-open: writes down what it was given (its arguments NUL
// separated, so that any text survives) and whether it holds the watched
// descriptor, then ends.
const char kFakeXdgOpen[] = R"(#!/bin/sh
watched=closed
if [ -n "$FAKE_XDG_OPEN_WATCHED_FD" ] && [ -e "/proc/$$/fd/$FAKE_XDG_OPEN_WATCHED_FD" ]; then watched=open; fi
{
  printf '%s\n' "$watched"
  readlink "/proc/$$/fd/0"
  for argument in "$@"; do printf '%s\0' "$argument"; done
} > "$FAKE_XDG_OPEN_RECORDS/.$$" && mv "$FAKE_XDG_OPEN_RECORDS/.$$" "$FAKE_XDG_OPEN_RECORDS/$$"
)";

// One record as the script wrote it: a line for the watched descriptor, a line for standard input,
// then the arguments. The pid is the record's file name.
struct Launch {
  std::string pid;                // of the process that ran xdg-open
  std::string watchedDescriptor;  // "open" or "closed"
  std::string standardInput;
  std::vector<std::string> argv;  // without the program name
};

std::set<std::string> VisibleEntries(const fs::path& folder) {
  std::set<std::string> names;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    // The script writes to a name with a leading dot and renames the file when it is complete.
    // Skipping dotted names therefore means that a listed record can be read whole.
    if (name[0] != '.') {
      names.insert(name);
    }
  }
  return names;
}

// Reads in the order in which the script prints, so a change to one needs the same change in the
// other.
Launch ReadLaunch(const fs::path& file) {
  std::ifstream in(file.string(), std::ios::binary);
  Launch launch;
  launch.pid = file.filename().string();
  std::getline(in, launch.watchedDescriptor);
  std::getline(in, launch.standardInput);
  std::string argument;
  // Each argument ends with a NUL, so line breaks inside it survive and an empty argument would
  // still show up as an empty string. After the last NUL nothing is left and the loop ends without
  // an extra entry.
  while (std::getline(in, argument, '\0')) {
    launch.argv.push_back(argument);
  }
  return launch;
}

struct ProcessState {
  std::string state;  // "R", "S", "Z", ...
  std::string parent;
};

// Nothing when the process is gone.
std::optional<ProcessState> StateOf(const std::string& pid) {
  std::string stat;
  try {
    std::ifstream in("/proc/" + pid + "/stat");
    // If the file could not be opened this leaves the text empty, and the search for the bracket
    // below then reports the process as gone.
    stat.assign(std::istreambuf_iterator<char>(in), {});
  } catch (const std::ios_base::failure&) {
    // The process ended between the open and the read (the stream's read
    // fails with ESRCH): on a busy machine any of /proc's may.
    return std::nullopt;
  }
  // The second field is the program's name in brackets and may itself hold spaces or brackets, so
  // the last closing one counts. From "12 (a) b) S 7" the state is S and the parent 7.
  const std::size_t afterName = stat.rfind(')');
  if (afterName == std::string::npos) {
    return std::nullopt;
  }
  std::istringstream fields(stat.substr(afterName + 1));
  ProcessState process;
  fields >> process.state >> process.parent;
  return process;
}

// Children of this process that ended without being waited for.
int ZombieChildren() {
  int zombies = 0;
  // Kept as text because the parent is read from /proc as text.
  const std::string self = std::to_string(::getpid());
  for (const fs::directory_entry& entry : fs::directory_iterator("/proc")) {
    const std::string name = entry.path().filename().string();
    // Leaves out the entries of /proc that aren't processes, such as "meminfo" and "self".
    if (name.find_first_not_of("0123456789") != std::string::npos) {
      continue;
    }
    const std::optional<ProcessState> process = StateOf(name);
    // The whole && chain is the condition of the ?:, so a process that vanished meanwhile adds 0.
    zombies += process && process->parent == self && process->state == "Z" ? 1 : 0;
  }
  return zombies;
}

class ShellOpenTest : public testing::Test {
 protected:
  // The folder with the script goes in front of PATH so that it wins over an installed xdg-open.
  // The rest of PATH stays because the script itself runs readlink and mv.
  ShellOpenTest()
      : bin_(temp_.Path() / "bin"),
        records_(temp_.Path() / "records"),
        path_("PATH", bin_.string() + ":" + (std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin")),
        recordsVariable_("FAKE_XDG_OPEN_RECORDS", records_.string()) {
    fs::create_directories(bin_);
    fs::create_directories(records_);
    // The temporary stream is closed at the end of this statement. A script still open for writing
    // could not be run.
    std::ofstream((bin_ / "xdg-open").string()) << kFakeXdgOpen;
    // The owner's execute permission is what lets the file be started as a program; a newly
    // written file doesn't have it.
    fs::permissions(bin_ / "xdg-open", fs::owner_all | fs::group_read | fs::others_read);
  }

  // Runs `open`, which must start xdg-open once, and gives what xdg-open got.
  std::optional<Launch> Opened(const std::function<bool()>& open) {
    // Taken before the call, since earlier launches of the same test leave their records in the
    // folder.
    const std::set<std::string> before = VisibleEntries(records_);
    if (!open()) {
      ADD_FAILURE() << "reported as not started";
      return std::nullopt;
    }
    std::set<std::string> now;
    const bool recorded = testsupport::RunLoopUntil([&] {
      now = VisibleEntries(records_);
      return now.size() > before.size();
    });
    if (!recorded) {
      ADD_FAILURE() << "xdg-open didn't run";
      return std::nullopt;
    }
    for (const std::string& name : now) {
      if (before.count(name) == 0) {
        return ReadLaunch(records_ / name);
      }
    }
    return std::nullopt;
  }

  // Declared first because the members below are built from its path, in this order. It is
  // therefore destroyed last.
  testsupport::TempDir temp_;
  const fs::path bin_;
  const fs::path records_;
  testsupport::ScopedEnv path_;
  testsupport::ScopedEnv recordsVariable_;
};

TEST_F(ShellOpenTest, EveryTextArrivesAsOneLiteralArgument) {
  // The file that the touch commands in the texts would create. If a shell interpreted one of
  // them, it would exist at the end of the test.
  const std::string canary = (temp_.Path() / "ran").string();
  const std::vector<std::string> texts = {
      "https://example.com/a b?x=1&y=2|z>out",
      "; touch " + canary,
      "x; rm -rf \"$HOME\"/nothing-here; touch " + canary,
      "$(touch " + canary + ")",
      "`touch " + canary + "`",
      "/home/user/My Documents/report final.pdf",
      "'single' \"double\" \\backslash",
      "*",
      "line one\nline two",
      "\xC3\x9Cn\xC3\xAF\x63\xC3\xB6\x64\xC3\xA9 \xE2\x82\xAC",
  };
  struct Opener {
    const char* name;
    bool (*open)(const std::wstring&);
  };
  for (const Opener& opener : {Opener{"ShellOpen", &ShellOpen}, Opener{"ShellOpenNoActivate", &ShellOpenNoActivate}}) {
    for (const std::string& text : texts) {
      SCOPED_TRACE(std::string(opener.name) + ": " + text);
      const std::optional<Launch> launch = Opened([&] { return opener.open(brisol::Utf8ToWide(text)); });
      ASSERT_TRUE(launch);
      // Comparing with a list of one catches a text split at spaces as well as one changed by
      // quoting or by the conversion from wide characters and back.
      EXPECT_EQ(launch->argv, std::vector<std::string>{text});
    }
  }
  EXPECT_FALSE(fs::exists(canary));
}

TEST_F(ShellOpenTest, MailToIsPutInFrontUnlessTheTextBeginsWithIt) {
  struct Case {
    std::wstring text;
    std::string opened;
  };
  // The prefix counts in any case of letters, but just at the very start and with its colon. So
  // "mailto" alone becomes "mailto:mailto", and a mailto: further inside doesn't stop the prefix
  // from being added.
  const std::vector<Case> cases = {
      {L"someone@example.com", "mailto:someone@example.com"},
      {L"mailto:someone@example.com", "mailto:someone@example.com"},
      {L"MAILTO:someone@example.com", "MAILTO:someone@example.com"},
      {L"MailTo:someone@example.com?subject=Hi", "MailTo:someone@example.com?subject=Hi"},
      {L"https://example.com/?next=mailto:someone@example.com",
       "mailto:https://example.com/?next=mailto:someone@example.com"},
      {L"Someone <mailto:someone@example.com>", "mailto:Someone <mailto:someone@example.com>"},
      {L"mailto", "mailto:mailto"},
      {L"mailt:x", "mailto:mailt:x"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.opened);
    const std::optional<Launch> launch = Opened([&] { return OpenMailTo(c.text); });
    ASSERT_TRUE(launch);
    EXPECT_EQ(launch->argv, std::vector<std::string>{c.opened});
  }
}

TEST_F(ShellOpenTest, TheChildGetsNoDescriptorOfTheProgramAndIsReaped) {
  int pipeEnds[2];
  ASSERT_EQ(::pipe(pipeEnds), 0);
  // Far above what the shell running the script opens for itself.
  const int inheritable = ::fcntl(pipeEnds[1], F_DUPFD, 200);
  ASSERT_GE(inheritable, 200);
  // Makes sure that the duplicate would pass through exec by itself. Otherwise "closed" below
  // would prove nothing about the launcher.
  ASSERT_EQ(::fcntl(inheritable, F_GETFD) & FD_CLOEXEC, 0);
  const testsupport::ScopedEnv watched("FAKE_XDG_OPEN_WATCHED_FD", std::to_string(inheritable));

  const std::optional<Launch> launch = Opened([] { return ShellOpen(L"https://example.com/"); });
  ::close(inheritable);
  ::close(pipeEnds[0]);
  ::close(pipeEnds[1]);
  ASSERT_TRUE(launch);
  EXPECT_EQ(launch->watchedDescriptor, "closed");
  EXPECT_EQ(launch->standardInput, "/dev/null");
  // The record appears just before the script ends, so the end has to be awaited. Accepting a
  // zombie as ended lets an unreaped child reach the count below instead of running into the
  // wait's limit.
  ASSERT_TRUE(testsupport::RunLoopUntil([&] {
    const std::optional<ProcessState> process = StateOf(launch->pid);
    return !process || process->state == "Z";
  }));
  EXPECT_EQ(ZombieChildren(), 0);
}

TEST_F(ShellOpenTest, NothingIsStartedForAnEmptyTextOrOneWithANul) {
  EXPECT_FALSE(ShellOpen(L""));
  // The explicit length keeps the text from ending at the NUL: 21 characters, the NUL and 6 more
  // make 28. In the next call 13, the NUL and 1 make 15.
  EXPECT_FALSE(ShellOpenNoActivate(std::wstring(L"https://good.example/\0--evil", 28)));
  EXPECT_FALSE(OpenMailTo(std::wstring(L"a@example.com\0b", 15)));
  // A launch by any of the refused calls would leave a second record.
  const std::optional<Launch> launch = Opened([] { return ShellOpen(L"after"); });
  ASSERT_TRUE(launch);
  EXPECT_EQ(launch->argv, std::vector<std::string>{"after"});
  EXPECT_EQ(VisibleEntries(records_).size(), 1u);
}

TEST_F(ShellOpenTest, WithoutXdgOpenNothingOpensAndARecordSaysWhy) {
  const fs::path empty = temp_.Path() / "empty";
  fs::create_directory(empty);
  // Replaces the fixture's PATH for this test, so neither the script nor an installed xdg-open can
  // be found.
  const testsupport::ScopedEnv path("PATH", empty.string());
  testsupport::LogCapture capture;
  EXPECT_FALSE(ShellOpen(L"https://example.com/?t=secret-ticket"));
  EXPECT_FALSE(OpenMailTo(L"someone@example.com"));
  const std::vector<std::string> lines = capture.Lines();
  ASSERT_EQ(lines.size(), 2u);
  for (const std::string& line : lines) {
    EXPECT_THAT(line, testing::HasSubstr("Can't start xdg-open: "));
    // A link may carry a secret in its query, so the log has to give the reason without the text
    // that was to be opened.
    EXPECT_THAT(line, testing::Not(testing::HasSubstr("secret-ticket")));
  }
}

}  // namespace
