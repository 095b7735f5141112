/*
 * Checks the add-in's settings and texts against real ini files in a temporary folder. The tests
 * write a file, open it through Settings or App and compare what comes back, or look at the file
 * itself after a write. App takes two files: the branding, which supplies the application name,
 * and the user's settings, which hold replaced texts under [stringresources]. A value that is
 * absent or empty counts as not set, and a default takes its place.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "core/app.h"
#include "core/text.h"
#include "support/temp_dir.h"

namespace {

using pellwick::App;
using pellwick::Settings;

// Gives an empty string for a file that cannot be opened, so a search in the result then finds
// nothing.
std::string Read(const std::filesystem::path& file) {
  std::ifstream in(file);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

class AddinSettings : public ::testing::Test {
 protected:
  std::filesystem::path File(const std::string& name) const { return std::filesystem::path(dir.Path().string()) / name; }
  void Write(const std::string& name, const std::string& text) const { std::ofstream(File(name)) << text; }
  testsupport::TempDir dir;
};

TEST_F(AddinSettings, ReadsWhatIsThereAndTheDefaultForTheRest) {
  // The odd values are the edges of number reading: 12a has a letter after its digits, 99999999999
  // is beyond a 32-bit int, and + is a sign without digits. These count as not found, while +7
  // reads as 7.
  Write("a.ini", "[s]\nempty=\ntext=hello\nnumber=-5\nletters=12a\nhuge=99999999999\nsign=+\nplus=+7\n");
  const Settings settings(File("a.ini"));
  struct Case {
    const char* key;
    bool found;
    std::wstring text;
  };
  for (const Case& c : {Case{"text", true, L"hello"}, Case{"empty", false, L"default"}, Case{"missing", false, L"default"}}) {
    std::wstring out;
    EXPECT_EQ(settings.GetString("s", c.key, L"default", out), c.found) << c.key;
    EXPECT_EQ(out, c.text) << c.key;
  }
  struct IntCase {
    const char* key;
    bool found;
    int value;
  };
  for (const IntCase& c : {IntCase{"number", true, -5}, IntCase{"plus", true, 7}, IntCase{"letters", false, 3},
                           IntCase{"huge", false, 3}, IntCase{"empty", false, 3}, IntCase{"sign", false, 3},
                           IntCase{"text", false, 3}, IntCase{"missing", false, 3}}) {
    // Starts at 0 rather than 3, so a GetInt that returns false without storing the default is
    // caught.
    int out = 0;
    EXPECT_EQ(settings.GetInt("s", c.key, 3, out), c.found) << c.key;
    EXPECT_EQ(out, c.value) << c.key;
  }
  std::wstring out;
  EXPECT_FALSE(Settings(File("none.ini")).GetString("s", "text", L"d", out));
  EXPECT_EQ(out, L"d");
}

TEST_F(AddinSettings, WhatIsWrittenReadsBackUnchanged) {
  Settings settings(File("sub/user.ini"));  // the folder is made
  const std::vector<std::wstring> values = {L"Zoë Ørsted – 電話", L"    using ", L"two\nlines", L"a;b\\c=d", L"%1%"};
  for (std::size_t i = 0; i < values.size(); ++i) settings.SetString("t", std::to_string(i), values[i]);
  settings.SetInt("t", "n", -42);
  for (std::size_t i = 0; i < values.size(); ++i) {
    std::wstring out;
    EXPECT_TRUE(settings.GetString("t", std::to_string(i), L"", out));
    EXPECT_EQ(out, values[i]) << i;
  }
  int n = 0;
  EXPECT_TRUE(settings.GetInt("t", "n", n));
  EXPECT_EQ(n, -42);
  // The file is UTF-8 text a person can read.
  EXPECT_NE(Read(File("sub/user.ini")).find("Zoë"), std::string::npos);
}

TEST_F(AddinSettings, AFailedWriteIsAnError) {
  // A plain file takes the name that the settings folder needs, so the folder cannot be made and
  // the write has to throw instead of losing the value silently.
  Write("blocker", "a file where a folder must be");
  Settings settings(File("blocker/user.ini"));
  EXPECT_THROW(settings.SetString("s", "k", L"v"), pellwick::PellwickException);
}

TEST_F(AddinSettings, TheApplicationNameComesFromTheBranding) {
  Write("appsettings.dat", "[general]\napplicationname=VozeRudiv\nasciiappname=VozeRudiv\n");
  Write("empty.dat", "[general]\napplicationname=\n");
  EXPECT_EQ(App(File("appsettings.dat"), File("u.ini")).GetApplicationName(), L"VozeRudiv");
  EXPECT_EQ(App(File("empty.dat"), File("u.ini")).GetApplicationName(), L"Halvex Developer Build");
  EXPECT_EQ(App(File("missing.dat"), File("u.ini")).GetApplicationName(), L"Halvex Developer Build");
}

TEST_F(AddinSettings, TextsAreBuiltInUnlessTheUserOrTheProgramReplacedThem) {
  Write("u.ini", "[stringresources]\n102=Pick a contact\n107=\n");
  App app(File("missing.dat"), File("u.ini"));
  EXPECT_EQ(app.GetText(100), L"Click to launch %1%");
  EXPECT_EQ(app.GetText(101), L"Call: \"%1%\"");
  EXPECT_EQ(app.GetText(102), L"Pick a contact");
  EXPECT_EQ(app.GetText(107), L"Call");  // present but empty: the built-in
  EXPECT_EQ(app.GetText(108), L"    using ");
  // The known ids run from 100 to 109; 99 and 110 lie just outside and give a placeholder text,
  // not an exception.
  EXPECT_EQ(app.GetText(99), L"<Unknown string>");
  EXPECT_EQ(app.GetText(110), L"<Unknown string>");
  EXPECT_EQ(pellwick::FormatText(app.GetText(106), app.GetApplicationName()),
            L"Halvex Developer Build is not running. Please start Halvex Developer Build and try again");
}

TEST_F(AddinSettings, TextsFromTheProgramAreStoredOnlyWhenTheyChangeSomething) {
  App app(File("missing.dat"), File("u.ini"));
  // Both texts equal the built-in ones, so there is nothing to store and the user's file is not
  // even created.
  EXPECT_FALSE(app.SetTexts({{100, L"Click to launch %1%"}, {107, L"Call"}}));
  EXPECT_FALSE(std::filesystem::exists(File("u.ini")));

  // One differing text is enough for the whole set to be stored, and it takes effect at once in
  // this App too.
  EXPECT_TRUE(app.SetTexts({{107, L"Ring"}}));
  EXPECT_EQ(app.GetText(107), L"Ring");
  // All ten are stored, and a new start reads them back.
  const App again(File("missing.dat"), File("u.ini"));
  for (int id = 100; id <= 109; ++id) EXPECT_EQ(again.GetText(id), app.GetText(id)) << id;
  const std::string file = Read(File("u.ini"));
  for (int id = 100; id <= 109; ++id) EXPECT_NE(file.find(std::to_string(id) + "="), std::string::npos) << id;
}

}  // namespace
