// Where the program's resources are found, asked for as the program's start
// asks: before any application object exists (no display either).
#include <cstdlib>
#include <string>
#include <vector>

#include <boost/filesystem/operations.hpp>
#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/debug.h>

#include "ui/base/resource_loader.h"

namespace {

std::vector<std::string> asserts;

void Record(const wxString& file, int line, const wxString& function, const wxString& condition, const wxString& msg) {
  asserts.push_back((file + ":" + std::to_string(line) + " " + function + " " + condition + " " + msg).utf8_string());
}

TEST(ResourceFolder, IsFoundBeforeTheApplicationExistsWithoutAToolkitAssertion) {
  ASSERT_EQ(wxTheApp, nullptr);
  unsetenv("VOZERUDIV_RESOURCES");
  const wxAssertHandler_t before = wxSetAssertHandler(Record);
  const boost::filesystem::path folder = gui::ResourceLoader::DefaultFolder();
  wxSetAssertHandler(before);
  EXPECT_TRUE(asserts.empty()) << ::testing::PrintToString(asserts);
  EXPECT_TRUE(boost::filesystem::is_directory(folder / "images")) << folder;
}

}  // namespace
