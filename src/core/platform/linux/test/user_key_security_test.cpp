/*
 * Seals and opens text with UserKeySecurity, whose key lives in a file, and checks what happens
 * when the data, the key file or the timing is bad. Most tests go through Sealed and Opened, which
 * wrap Encrypt and Decrypt and turn a refusal into a value that can be compared. The fixture
 * supplies a key path in a fresh folder where nothing exists yet, so the first Encrypt of a test
 * makes the key. Two tests run threads against one object or one key file, and the last checks
 * where CreateSecurity keeps its key.
 */
#include "platform/linux/user_key_security.h"

#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <latch>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <boost/filesystem.hpp>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "brisolutils/test/log_capture.h"
#include "support/files.h"
#include "support/temp_dir.h"

namespace {

namespace fs = boost::filesystem;
using mdl::UserKeySecurity;
using testing::HasSubstr;
using testing::Not;

// No test seals this text, so an output that still holds it was not written to.
const std::string kUntouched = "untouched";

// The mask keeps the permission, set-id and sticky bits and drops the file type: a regular file's
// 0100600 becomes 0600.
mode_t Mode(const fs::path& path) {
  struct stat status {};
  EXPECT_EQ(::stat(path.c_str(), &status), 0) << path;
  return status.st_mode & 07777;
}

void WriteKeyFile(const fs::path& path, const std::string& bytes, mode_t mode) {
  fs::create_directories(path.parent_path());
  std::ofstream(path.string(), std::ios::binary) << bytes;
  // chmod sets the exact mode; the mode the stream creates the file with depends on the umask.
  ASSERT_EQ(::chmod(path.c_str(), mode), 0);
}

std::string Sealed(UserKeySecurity& security, const std::wstring& text) {
  std::string sealed;
  EXPECT_EQ(security.Encrypt(text, sealed), 0);
  return sealed;
}

std::optional<std::string> Opened(UserKeySecurity& security, const std::string& sealed) {
  std::string text = kUntouched;
  if (security.Decrypt(sealed, text) != 0) {
    // Every refusal any test provokes through this helper also proves that the output was left
    // alone.
    EXPECT_EQ(text, kUntouched);
    return std::nullopt;
  }
  return text;
}

class UserKeySecurityTest : public testing::Test {
 protected:
  testsupport::TempDir dir_;
  // Initialised from dir_, so it has to stay declared after it.
  const fs::path keyFile_ = dir_.Path() / "config" / "VozeRudiv" / "protection.key";
};

TEST_F(UserKeySecurityTest, RoundTripGivesBackTheUtf8Bytes) {
  struct Case {
    std::wstring text;
    std::string utf8;
  };
  const std::vector<Case> cases = {
      {L"", ""},
      {L"secret", "secret"},
      {L"p\u00E4ss \u20AC \u65E5\u672C \U0001F511", "p\xC3\xA4ss \xE2\x82\xAC \xE6\x97\xA5\xE6\x9C\xAC \xF0\x9F\x94\x91"},
      {std::wstring(100000, L'x'), std::string(100000, 'x')},
  };
  UserKeySecurity security(keyFile_);
  for (const Case& c : cases) {
    const std::string sealed = Sealed(security, c.text);
    EXPECT_NE(sealed, c.utf8);
    // An empty text is found in any string, at position 0, so the search below would fail for it.
    if (!c.utf8.empty()) {
      EXPECT_EQ(sealed.find(c.utf8.substr(0, 6)), std::string::npos) << c.utf8.substr(0, 20);
    }
    EXPECT_EQ(Opened(security, sealed), c.utf8) << c.utf8.substr(0, 20);
  }
}

// One text under one key must give three different results; equal ones would let a reader of the
// stored data see which texts are the same.
TEST_F(UserKeySecurityTest, SameTextSealsDifferentlyEachTime) {
  UserKeySecurity security(keyFile_);
  std::vector<std::string> sealed;
  for (int i = 0; i < 3; ++i) {
    sealed.push_back(Sealed(security, L"password"));
    EXPECT_EQ(Opened(security, sealed.back()), "password");
  }
  EXPECT_NE(sealed[0], sealed[1]);
  EXPECT_NE(sealed[1], sealed[2]);
  EXPECT_NE(sealed[0], sealed[2]);
}

TEST_F(UserKeySecurityTest, LaterRunWithTheSameKeyFileReadsIt) {
  std::string sealed;
  {
    UserKeySecurity first(keyFile_);
    sealed = Sealed(first, L"kept for later");
  }
  // The key's bytes are compared before and after, so a later run that wrote a new key over the
  // old one would be caught.
  const std::string key = testsupport::ReadFile(keyFile_);
  UserKeySecurity later(keyFile_);
  EXPECT_EQ(Opened(later, sealed), "kept for later");
  EXPECT_EQ(testsupport::ReadFile(keyFile_), key);
}

TEST_F(UserKeySecurityTest, DataSealedUnderAnotherKeyIsRefused) {
  UserKeySecurity mine(keyFile_);
  UserKeySecurity other(dir_.Path() / "other" / "protection.key");
  const std::string sealed = Sealed(other, L"not yours");
  EXPECT_EQ(Opened(mine, sealed), std::nullopt);
  // The data itself was good: its own key opens it, so the refusal above came from the key alone.
  EXPECT_EQ(Opened(other, sealed), "not yours");
}

TEST_F(UserKeySecurityTest, DamagedDataIsRefusedAndOutputLeftAlone) {
  UserKeySecurity security(keyFile_);
  const std::string sealed = Sealed(security, L"tamper with me");
  // Besides junk, the list has the sealed data with one byte too many, and the plain text, which
  // must not be passed through as if it were sealed.
  std::vector<std::string> damaged = {"", "garbage", std::string(64, '\0'), sealed + "x", "tamper with me"};
  // Adds each proper prefix, from nothing up to all but the last byte.
  for (std::size_t size = 0; size < sealed.size(); ++size) {
    damaged.push_back(sealed.substr(0, size));
  }
  // Every byte matters: version, nonce, cipher text and tag.
  for (std::size_t at = 0; at < sealed.size(); ++at) {
    std::string flipped = sealed;
    // XOR with 1 turns over the lowest bit, so the byte is sure to differ whatever its value.
    flipped[at] = static_cast<char>(flipped[at] ^ 0x01);
    damaged.push_back(flipped);
  }
  for (const std::string& data : damaged) {
    EXPECT_EQ(Opened(security, data), std::nullopt) << "size " << data.size();
  }
  // The same object still opens the intact data, so none of the refusals left it in a broken
  // state.
  EXPECT_EQ(Opened(security, sealed), "tamper with me");
}

TEST_F(UserKeySecurityTest, KeyFileIsMadePrivatelyOnFirstUse) {
  UserKeySecurity security(keyFile_);
  // Constructing the object creates nothing, not even the outermost folder; the file appears with
  // the first Encrypt.
  EXPECT_FALSE(fs::exists(keyFile_.parent_path().parent_path()));
  Sealed(security, L"x");
  ASSERT_TRUE(fs::exists(keyFile_));
  EXPECT_EQ(fs::file_size(keyFile_), UserKeySecurity::kKeySize);
  EXPECT_EQ(Mode(keyFile_), 0600u);
  EXPECT_EQ(Mode(keyFile_.parent_path()), 0700u);
  EXPECT_EQ(Mode(keyFile_.parent_path().parent_path()), 0700u);
  // Only the key itself: no temporary file is left beside it.
  EXPECT_EQ(std::distance(fs::directory_iterator(keyFile_.parent_path()), fs::directory_iterator()), 1);
}

TEST_F(UserKeySecurityTest, UnsafeOrDamagedKeyFileIsRefusedAndKept) {
  struct Case {
    const char* what;
    std::string bytes;
    mode_t mode;
    const char* why;
  };
  const std::vector<Case> cases = {
      {"readable by all", std::string(32, 'K'), 0644, "mode must be 0600"},
      {"readable by the group", std::string(32, 'K'), 0640, "mode must be 0600"},
      {"writable by others", std::string(32, 'K'), 0602, "mode must be 0600"},
      {"too short", std::string(31, 'K'), 0600, "31 bytes instead of 32"},
      {"too long", std::string(33, 'K'), 0600, "33 bytes instead of 32"},
      {"empty", "", 0600, "0 bytes instead of 32"},
  };
  // Well-formed data sealed under a working key, so its refusal below can't be put down to
  // malformed input.
  std::string goodSealed;
  {
    UserKeySecurity good(dir_.Path() / "good" / "protection.key");
    goodSealed = Sealed(good, L"x");
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteKeyFile(keyFile_, c.bytes, c.mode);
    // Set up before the object under test and anew for each row, so the lines counted below belong
    // to this row only.
    testsupport::LogCapture capture;
    UserKeySecurity security(keyFile_);
    std::string sealed = kUntouched;
    EXPECT_EQ(security.Encrypt(L"x", sealed), -1);
    EXPECT_EQ(sealed, kUntouched);
    EXPECT_EQ(security.Encrypt(L"again", sealed), -1);
    EXPECT_EQ(Opened(security, goodSealed), std::nullopt);

    // The bad file is neither replaced nor repaired. A new key in its place would make everything
    // sealed under the old one unreadable.
    EXPECT_EQ(testsupport::ReadFile(keyFile_), c.bytes);
    EXPECT_EQ(Mode(keyFile_), c.mode);
    const std::vector<std::string> lines = capture.Lines();
    // Three calls were refused, yet one line is expected: an object reports the same trouble once,
    // not at each call.
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_THAT(lines[0], HasSubstr("|engine|"));
    EXPECT_THAT(lines[0], HasSubstr(keyFile_.string()));
    EXPECT_THAT(lines[0], HasSubstr(c.why));
    if (!c.bytes.empty()) {
      // The rows fill their keys with 'K', so a run of four in the log line would mean that key
      // bytes were written out.
      EXPECT_THAT(lines[0], Not(HasSubstr("KKKK")));
    }
  }
}

TEST_F(UserKeySecurityTest, RepairedKeyFileIsUsedWithoutRestart) {
  std::string sealed;
  {
    UserKeySecurity first(keyFile_);
    sealed = Sealed(first, L"still mine");
  }
  ASSERT_EQ(::chmod(keyFile_.c_str(), 0644), 0);
  // A new object, which meets the file only after its mode went wrong. The refusal must not stick:
  // once the mode is right again, this same object has to open the data.
  UserKeySecurity security(keyFile_);
  EXPECT_EQ(Opened(security, sealed), std::nullopt);
  ASSERT_EQ(::chmod(keyFile_.c_str(), 0600), 0);
  EXPECT_EQ(Opened(security, sealed), "still mine");
}

TEST_F(UserKeySecurityTest, ThreadsSealAndOpenAtOnce) {
  UserKeySecurity security(keyFile_);
  constexpr int kThreads = 8;
  // Holds the threads until all eight have arrived, so that their work overlaps instead of running
  // one after another.
  std::latch start(kThreads);
  // Each thread counts in its own element, so no lock is needed, and the main thread reads the
  // counts after the joins.
  std::vector<int> failures(kThreads, 0);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      start.arrive_and_wait();
      for (int i = 0; i < 200; ++i) {
        const std::wstring text = L"thread " + std::to_wstring(t) + L" text " + std::to_wstring(i);
        std::string sealed;
        std::string opened;
        // The text is plain ASCII, so narrowing it character by character gives the UTF-8 bytes
        // that Decrypt returns.
        if (security.Encrypt(text, sealed) != 0 || security.Decrypt(sealed, opened) != 0 ||
            opened != std::string(text.begin(), text.end())) {
          ++failures[t];
        }
      }
    });
  }
  for (std::thread& thread : threads) {
    thread.join();
  }
  EXPECT_EQ(failures, std::vector<int>(kThreads, 0));
}

TEST_F(UserKeySecurityTest, RacingFirstUsesAgreeOnOneKey) {
  constexpr int kRacers = 8;
  // The race exists only while there is no key file, so each round starts over in a folder of its
  // own.
  for (int round = 0; round < 10; ++round) {
    const fs::path keyFile = dir_.Path() / ("round" + std::to_string(round)) / "protection.key";
    std::vector<std::unique_ptr<UserKeySecurity>> racers;
    for (int r = 0; r < kRacers; ++r) {
      // Every racer has its own object, so the key file is the only thing through which they can
      // agree.
      racers.push_back(std::make_unique<UserKeySecurity>(keyFile));
    }
    std::vector<std::string> sealed(kRacers);
    std::latch start(kRacers);
    std::vector<std::thread> threads;
    for (int r = 0; r < kRacers; ++r) {
      threads.emplace_back([&, r] {
        start.arrive_and_wait();
        racers[r]->Encrypt(L"racer " + std::to_wstring(r), sealed[r]);
      });
    }
    for (std::thread& thread : threads) {
      thread.join();
    }
    for (int r = 0; r < kRacers; ++r) {
      // The racers' return codes are not looked at; a failed Encrypt shows here as an empty
      // string.
      ASSERT_FALSE(sealed[r].empty()) << "round " << round << " racer " << r;
      // Every object opens every racer's data, 64 pairs a round. Had two racers kept different
      // keys, some pair would fail.
      for (const auto& reader : racers) {
        EXPECT_EQ(Opened(*reader, sealed[r]), "racer " + std::to_string(r)) << "round " << round;
      }
    }
    EXPECT_EQ(std::distance(fs::directory_iterator(keyFile.parent_path()), fs::directory_iterator()), 1);
  }
}

// Keeps XDG_CONFIG_HOME pointing into a test's folder while it exists.
class ScopedConfigHome {
 public:
  explicit ScopedConfigHome(const fs::path& folder) {
    if (const char* value = std::getenv("XDG_CONFIG_HOME")) {
      // Copied at once, because the pointer from getenv may not outlive the setenv below.
      saved_ = value;
    }
    ::setenv("XDG_CONFIG_HOME", folder.c_str(), 1);
  }
  ~ScopedConfigHome() {
    // An unset variable is told apart from an empty one, so it is removed again instead of being
    // left empty.
    if (saved_) {
      ::setenv("XDG_CONFIG_HOME", saved_->c_str(), 1);
    } else {
      ::unsetenv("XDG_CONFIG_HOME");
    }
  }

 private:
  std::optional<std::string> saved_;
};

TEST(CreateSecurityTest, KeepsTheKeyInTheUsersConfigFolder) {
  testsupport::TempDir dir;
  const ScopedConfigHome configHome(dir.Path());
  std::string sealed;
  ASSERT_EQ(mdl::CreateSecurity()->Encrypt(L"saved password", sealed), 0);

  const fs::path keyFile = dir.Path() / "VozeRudiv" / "protection.key";
  ASSERT_TRUE(fs::exists(keyFile));
  EXPECT_EQ(Mode(keyFile), 0600u);
  std::string opened;
  // A second object that shares only the file with the first, so opening the data shows that the
  // key was stored and found again.
  EXPECT_EQ(mdl::CreateSecurity()->Decrypt(sealed, opened), 0);
  EXPECT_EQ(opened, "saved password");
}

}  // namespace
