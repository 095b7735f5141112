// The mail client's module put in place for the user and taken away, in
// folders of the test's own.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include <boost/filesystem/operations.hpp>

#include "engine/addressbook/evolution_module_link.h"
#include "support/temp_dir.h"

namespace {

namespace fs = boost::filesystem;
using mdl::addressbook::EvolutionModuleLink;

// Where a link points, empty for anything else.
std::string Target(const fs::path& path) {
  struct stat info {};
  if (lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return std::string();
  return fs::read_symlink(path).string();
}

void Write(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  std::ofstream(path.string()) << text;
}

class EvolutionModuleLinkTest : public ::testing::Test {
 protected:
  EvolutionModuleLinkTest() {
    Write(program / "lib" / "module-vozerudiv.so", "module");
    Write(program / "share" / "appsettings.dat", "[general]\n");
    Write(program / "bin" / "vozerudiv", "program");
    fs::create_directories(evolution);
  }

  EvolutionModuleLink Link(const std::string& module = std::string()) const {
    return EvolutionModuleLink({module.empty() ? (program / "lib" / "module-vozerudiv.so").string() : module,
                                (program / "share" / "appsettings.dat").string(),
                                (program / "bin" / "vozerudiv").string()},
                               evolution.string(), user.string());
  }
  fs::path Resolved(const fs::path& path) const { return fs::canonical(path); }

  testsupport::TempDir dir;
  const fs::path program = dir.Path() / "program";
  const fs::path evolution = dir.Path() / "usr" / "lib" / "evolution" / "modules";
  const fs::path user = dir.Path() / "data" / "evolution" / "modules" / "lib" / "evolution" / "modules";
};

TEST_F(EvolutionModuleLinkTest, LinksTheProgramsFilesAndTakesThemAwayAgain) {
  const EvolutionModuleLink link = Link();
  EXPECT_TRUE(link.CanLink());
  EXPECT_FALSE(link.IsLinked());
  EXPECT_FALSE(link.InPlace());
  for (int time = 0; time < 2; ++time) {
    SCOPED_TRACE(time);
    ASSERT_TRUE(link.Link(true));
    EXPECT_TRUE(link.IsLinked());
    EXPECT_EQ(Target(user / "module-vozerudiv.so"), Resolved(program / "lib" / "module-vozerudiv.so").string());
    EXPECT_EQ(Target(user / "appsettings.dat"), Resolved(program / "share" / "appsettings.dat").string());
    EXPECT_EQ(Target(user / "vozerudiv"), Resolved(program / "bin" / "vozerudiv").string());
    // The user's folders only: nobody else may put a module there.
    EXPECT_EQ(fs::status(user).permissions() & fs::others_all, fs::no_perms);
  }
  // Nothing of the link's name is left beside it.
  EXPECT_EQ(std::distance(fs::directory_iterator(user), fs::directory_iterator()), 3);

  for (int time = 0; time < 2; ++time) {
    SCOPED_TRACE(time);
    EXPECT_TRUE(link.Link(false));
    EXPECT_FALSE(link.IsLinked());
    EXPECT_TRUE(fs::is_empty(user));
  }
  // What the links pointed at stays.
  EXPECT_TRUE(fs::exists(program / "lib" / "module-vozerudiv.so"));
  EXPECT_TRUE(fs::exists(program / "bin" / "vozerudiv"));
}

TEST_F(EvolutionModuleLinkTest, WithoutEvolutionOrTheModuleNothingIsLinkedAndTheSwitchStillHolds) {
  const struct {
    const char* what;
    bool evolution;
    const char* module;  // empty: the program's
  } cases[] = {
      {"no Evolution", false, ""},
      {"no module", true, "/nonexistent/module-vozerudiv.so"},
      {"the module a folder", true, "lib"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    if (!c.evolution) fs::remove_all(evolution);
    const std::string module = std::string(c.module) == "lib" ? (program / "lib").string() : c.module;
    const EvolutionModuleLink link = Link(module);
    EXPECT_FALSE(link.CanLink());
    EXPECT_TRUE(link.InPlace());
    EXPECT_TRUE(link.Link(true));
    EXPECT_FALSE(fs::exists(user));
    EXPECT_TRUE(link.Link(false));
    fs::create_directories(evolution);
  }
}

TEST_F(EvolutionModuleLinkTest, ReplacesACopyOrAStaleLinkAndRemovesThemWithoutFollowing) {
  // A copy the install script made, and a link to a module that moved.
  Write(user / "module-vozerudiv.so", "an older copy");
  fs::create_symlink(dir.Path() / "gone" / "vozerudiv", user / "vozerudiv");
  const EvolutionModuleLink link = Link();
  EXPECT_TRUE(link.IsLinked());
  ASSERT_TRUE(link.Link(true));
  EXPECT_EQ(Target(user / "module-vozerudiv.so"), Resolved(program / "lib" / "module-vozerudiv.so").string());
  EXPECT_EQ(Target(user / "vozerudiv"), Resolved(program / "bin" / "vozerudiv").string());

  // A module given by a relative name is linked by its full one: the link
  // means the same from Evolution's folder.
  const fs::path here = fs::current_path();
  fs::current_path(program);
  const bool linked = Link("lib/module-vozerudiv.so").Link(true);
  fs::current_path(here);
  ASSERT_TRUE(linked);
  EXPECT_EQ(Target(user / "module-vozerudiv.so"), Resolved(program / "lib" / "module-vozerudiv.so").string());

  ASSERT_TRUE(link.Link(false));
  EXPECT_TRUE(fs::is_empty(user));
  EXPECT_TRUE(fs::exists(program / "lib" / "module-vozerudiv.so"));
}

TEST_F(EvolutionModuleLinkTest, AFolderInTheWayIsAFailureAndStays) {
  // The user's folder cannot be made: a file stands where it would go.
  {
    Write(dir.Path() / "data" / "evolution", "a file");
    EXPECT_FALSE(Link().Link(true));
    fs::remove(dir.Path() / "data" / "evolution");
  }
  // A folder under the module's name is not the module, and is not removed.
  fs::create_directories(user / "module-vozerudiv.so" / "inside");
  const EvolutionModuleLink link = Link();
  EXPECT_FALSE(link.IsLinked());
  EXPECT_FALSE(link.Link(true));
  EXPECT_TRUE(link.Link(false));
  EXPECT_TRUE(fs::exists(user / "module-vozerudiv.so" / "inside"));
}

}  // namespace
