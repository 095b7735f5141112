#include "program/help/help_manager.h"

#include <fstream>
#include <string>
#include <vector>

#include <boost/filesystem.hpp>
#include <gtest/gtest.h>

#include "support/temp_dir.h"

namespace {

namespace fs = boost::filesystem;

struct Installation {
  // The resources of an installation under a folder with a blank and a
  // non-ASCII letter, with the pages given.
  explicit Installation(const std::vector<std::string>& pages) {
    for (const std::string& page : pages) {
      fs::create_directories((resources / page).parent_path());
      std::ofstream((resources / page).string()) << "<html><body>Help</body></html>";
    }
  }
  gui::HelpManager Manager() {
    gui::HelpManager::Services services;
    services.resources = resources;
    services.language = [this] { return language; };
    services.open = [this](const std::wstring& uri, std::string* error) {
      opened.push_back(uri);
      if (!openFails) return true;
      *error = "no application handles text/html";
      return false;
    };
    return gui::HelpManager(services);
  }

  testsupport::TempDir temp;
  fs::path resources = temp.Path() / "Program Fil\xc3\xa9s" / "share";
  std::wstring language;
  bool openFails = false;
  std::vector<std::wstring> opened;
};

TEST(HelpManager, TheLanguageChoosesThePageWhichOpensAsAnEscapedFileUri) {
  struct Case {
    std::wstring language;
    std::vector<std::string> installed;
    std::wstring page;
  };
  const std::vector<std::string> both = {"help/lt/index.html", "help/en/GB/index.html"};
  const std::vector<Case> cases = {
      {L"lt", both, L"help/lt/index.html"},
      {L"sv", both, L"help/en/GB/index.html"},
      {L"", both, L"help/en/GB/index.html"},
      {L"LT", both, L"help/en/GB/index.html"},
      // Without Lithuanian pages the English ones open.
      {L"lt", {"help/en/GB/index.html"}, L"help/en/GB/index.html"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.language);
    Installation installation(c.installed);
    installation.language = c.language;
    EXPECT_TRUE(installation.Manager().HasPages());
    std::wstring problem;
    EXPECT_TRUE(installation.Manager().ShowHelp(&problem)) << problem;
    ASSERT_EQ(installation.opened.size(), 1u);
    const std::wstring& uri = installation.opened[0];
    EXPECT_EQ(uri.rfind(L"file://", 0), 0u) << uri;
    EXPECT_NE(uri.find(L"/Program%20Fil%C3%A9s/share/" + c.page), std::wstring::npos) << uri;
  }
}

TEST(HelpManager, AMissingPageOrHandlerIsToldNotHidden) {
  Installation missing({"help/lt/index.html"});
  std::wstring problem;
  EXPECT_FALSE(missing.Manager().HasPages());
  EXPECT_FALSE(missing.Manager().ShowHelp(&problem));
  EXPECT_TRUE(missing.opened.empty());
  EXPECT_NE(problem.find(L"not installed"), std::wstring::npos) << problem;

  Installation noHandler({"help/en/GB/index.html"});
  noHandler.openFails = true;
  EXPECT_FALSE(noHandler.Manager().ShowHelp(&problem));
  EXPECT_EQ(problem, L"The help page cannot be opened: no application handles text/html");
}

// The pages the program ships are where it looks for them.
TEST(HelpManager, TheProgramsOwnPagesAreInstalled) {
  gui::HelpManager::Services services;
  services.resources = VOZERUDIV_RESOURCES_SOURCE;
  services.language = [] { return std::wstring(L"en"); };
  const gui::HelpManager manager(services);
  EXPECT_TRUE(manager.HasPages());
  std::ifstream page(manager.StartPage(L"en").string());
  const std::string text((std::istreambuf_iterator<char>(page)), std::istreambuf_iterator<char>());
  EXPECT_NE(text.find("<title>VozeRudiv Help</title>"), std::string::npos);
}

}  // namespace
