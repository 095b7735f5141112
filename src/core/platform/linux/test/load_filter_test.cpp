#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "platform/library_load_filter.h"

namespace {

TEST(ExcludedLibraries, TheListIsTrimmedLowerCasedAndQuotedItemsKeepTheirCommas) {
  struct Case {
    std::wstring setting;
    std::set<std::string> names;
  };
  const std::vector<Case> cases = {
      {L"", {}},
      {L" , ,", {}},
      {L" Foo.DLL , bar.dll ", {"foo.dll", "bar.dll"}},
      {L"a.so,A.SO", {"a.so"}},
      {L"\"odd,name.so\", b.so", {"odd,name.so", "b.so"}},
      {L"/usr/lib/evil.so, ok.so", {"ok.so"}},
      // An unfinished quote runs to the end of the text.
      {L"x.so, \"unfinished, y.so", {"unfinished, y.so", "x.so"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(localmachine::ParseExcludedLibraries(c.setting), c.names) << std::string(c.setting.begin(), c.setting.end());
  }
}

std::string Probe(const std::string& setting, const std::vector<std::string>& libraries) {
  std::string command = std::string(LOAD_FILTER_PROBE) + " '" + setting + "'";
  for (const std::string& library : libraries) command += " '" + library + "'";
  std::string output;
  FILE* pipe = popen((command + " 2>&1").c_str(), "r");
  char buffer[512];
  while (pipe && fgets(buffer, sizeof buffer, pipe)) output += buffer;
  if (pipe) pclose(pipe);
  return output;
}

const std::string kFolder = LOAD_FILTER_LIBRARIES;

// Listed libraries are refused by path and by name, and a library that
// needs one cannot load; others, and the programs started, are untouched.
TEST(LibraryLoadFilter, RefusesListedLibrariesWhateverTheFolderOrCase) {
  const std::string output =
      Probe(" LibVrFilter_Foo.SO , libvrfilter_bar.so",
            {kFolder + "/libvrfilter_foo.so", "libvrfilter_foo.so", kFolder + "/libvrfilter_bar.so",
             kFolder + "/libvrfilter_barx.so", kFolder + "/libvrfilter_needs_foo.so"});
  EXPECT_EQ(output, "active 1\nLD_AUDIT unset\n" + kFolder + "/libvrfilter_foo.so refused\nlibvrfilter_foo.so refused\n" +
                        kFolder + "/libvrfilter_bar.so refused\n" + kFolder + "/libvrfilter_barx.so loaded\n" + kFolder +
                        "/libvrfilter_needs_foo.so refused\nchild clean\n");
}

TEST(LibraryLoadFilter, AnEmptyListStartsNothingAndLoadsEverything) {
  EXPECT_EQ(Probe("", {kFolder + "/libvrfilter_foo.so"}),
            "active 0\nLD_AUDIT unset\n" + kFolder + "/libvrfilter_foo.so loaded\nchild clean\n");
}

// A library the program itself needs would keep it from starting at all.
TEST(LibraryLoadFilter, ALibraryTheProgramHasLoadedIsDroppedFromTheList) {
  EXPECT_EQ(Probe("libc.so.6, libvrfilter_foo.so", {kFolder + "/libvrfilter_foo.so"}),
            "active 1\ndropped libc.so.6\nLD_AUDIT unset\n" + kFolder + "/libvrfilter_foo.so refused\nchild clean\n");
  EXPECT_EQ(Probe("LIBC.so.6", {kFolder + "/libvrfilter_foo.so"}),
            "active 0\ndropped libc.so.6\nLD_AUDIT unset\n" + kFolder + "/libvrfilter_foo.so loaded\nchild clean\n");
}

}  // namespace
