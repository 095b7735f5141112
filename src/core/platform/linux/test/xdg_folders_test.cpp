/*
 * Checks where the config, data and state folders lie for different values of their XDG variables
 * and of HOME. Both tests walk the same table, which pairs each variable with its fallback under
 * the home folder and the function asked, and set the environment before each call.
 */
#include "platform/user_folders.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/scoped_env.h"

namespace {

namespace fs = boost::filesystem;

using testsupport::ScopedEnv;

struct Folder {
  const char* variable;
  const char* underHome;
  std::function<fs::path()> get;
};

const std::vector<Folder> kFolders = {
    {"XDG_CONFIG_HOME", ".config", &platform::ConfigFolder},
    {"XDG_DATA_HOME", ".local/share", &platform::DataFolder},
    {"XDG_STATE_HOME", ".local/state", &platform::StateFolder},
};

TEST(XdgFoldersTest, VariableWhenAbsoluteOtherwiseUnderHome) {
  struct Case {
    std::optional<std::string> value;
    bool usesVariable;
  };
  // Only an absolute path counts. A "~" is not expanded, since that is a shell's work, so "~/xdg"
  // is as relative as "./xdg". The trailing slash of "/srv/xdg/" must not double the separator.
  const std::vector<Case> cases = {
      {"/srv/xdg", true},
      {"/srv/xdg/", true},
      {std::nullopt, false},
      {"", false},
      {"relative/xdg", false},
      {"./xdg", false},
      {"~/xdg", false},
  };
  const ScopedEnv home("HOME", "/home/tester");
  for (const Folder& folder : kFolders) {
    for (const Case& c : cases) {
      const ScopedEnv variable(folder.variable, c.value);
      const fs::path base = c.usesVariable ? fs::path(*c.value) : fs::path("/home/tester") / folder.underHome;
      EXPECT_EQ(folder.get(), base / "VozeRudiv") << folder.variable << "=" << c.value.value_or("(unset)");
    }
  }
}

TEST(XdgFoldersTest, WithoutHomeThePasswordEntryIsUsed) {
  const passwd* entry = ::getpwuid(::getuid());
  if (entry == nullptr || entry->pw_dir == nullptr || *entry->pw_dir == '\0') {
    GTEST_SKIP() << "this user has no password entry";
  }
  // Copied into a path at once, because getpwuid returns storage that later calls may overwrite.
  const fs::path home = entry->pw_dir;
  // HOME unset and HOME empty must both lead to the password entry.
  for (const std::optional<std::string>& homeValue : {std::optional<std::string>(), std::optional<std::string>("")}) {
    const ScopedEnv homeVariable("HOME", homeValue);
    for (const Folder& folder : kFolders) {
      const ScopedEnv unset(folder.variable, std::nullopt);
      EXPECT_EQ(folder.get(), home / folder.underHome / "VozeRudiv") << folder.variable;
      const ScopedEnv set(folder.variable, "/srv/xdg");
      EXPECT_EQ(folder.get(), fs::path("/srv/xdg/VozeRudiv")) << folder.variable;
    }
  }
}

}  // namespace
