/*
 * Checks the lookups of the time zone, the module folder, the OS name and the wave device against
 * fixed inputs and expected results. Most tests walk a table of cases and name the current row
 * through SCOPED_TRACE. Where a lookup reads files or links, these are built in a temporary folder
 * and their paths passed in, so the machine's own settings don't decide the result. ICU's default
 * zone is shared by the whole process, so the test that changes it also puts it back.
 */
#include "platform/platform_utils.h"

#include <dlfcn.h>

#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <boost/filesystem.hpp>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unicode/timezone.h>

#include "brisolutils/test/log_capture.h"
#include "brisolutils/text_conversions.h"
#include "platform/linux/os_release.h"
#include "platform/linux/time_zone_id.h"
#include "support/temp_dir.h"

namespace {

namespace fs = boost::filesystem;

// The stream is a temporary that is destroyed at the end of the statement, so the content is
// flushed and the file closed before the caller goes on to read it. A failed write isn't reported
// here; it would show up as a wrong result in the test.
void WriteFile(const fs::path& path, const std::string& content) {
  std::ofstream(path.string(), std::ios::binary) << content;
}

TEST(TimeZoneIdTest, TakesTheFirstSourceThatNamesAKnownZone) {
  struct Case {
    const char* what;
    std::string icuDefault;
    // The text stored in the link, which may be relative or lead nowhere.
    std::optional<std::string> localtimeTarget;  // nullopt: no link
    std::optional<std::string> timezoneFile;     // nullopt: no file
    std::wstring expected;
  };
  // Sources are asked in the order ICU, link, file. The first row gives each a different zone to
  // show that ICU wins; later rows disable one source after another. Only the part after the zone
  // folder, without posix/ or right/, names the zone, and only the file's trimmed first line
  // counts: " Australia/Sydney \nmore\n" gives Australia/Sydney. When no source names a known zone
  // the result is empty.
  const std::vector<Case> cases = {
      {"ICU's default", "Europe/Stockholm", "/usr/share/zoneinfo/Asia/Tokyo", "Europe/Paris\n", L"Europe/Stockholm"},
      {"ICU without a zone", "Etc/Unknown", "/usr/share/zoneinfo/America/New_York", std::nullopt,
       L"America/New_York"},
      {"ICU with a made-up offset", "GMT+03:00", "/usr/share/zoneinfo/Europe/Oslo", std::nullopt, L"Europe/Oslo"},
      {"ICU with a zone it doesn't know", "Mars/Olympus", "../usr/share/zoneinfo/Asia/Tokyo", std::nullopt,
       L"Asia/Tokyo"},
      {"posix variant", "", "/usr/share/zoneinfo/posix/Europe/Berlin", std::nullopt, L"Europe/Berlin"},
      {"right variant", "", "/usr/share/zoneinfo/right/America/Sao_Paulo", std::nullopt, L"America/Sao_Paulo"},
      {"link to no zone", "", "/usr/share/zoneinfo/Not/AZone", "Europe/Paris\n", L"Europe/Paris"},
      {"link outside the zone folder", "", "/opt/localtime", " Australia/Sydney \nmore\n", L"Australia/Sydney"},
      {"no link", "", std::nullopt, "UTC\n", L"UTC"},
      {"nothing usable", "", "/nowhere", "not a zone\n", L""},
      {"nothing at all", "", std::nullopt, std::nullopt, L""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testsupport::TempDir temp;
    const fs::path link = temp.Path() / "localtime";
    const fs::path file = temp.Path() / "timezone";
    if (c.localtimeTarget) {
      // The target needn't exist. "../usr/share/zoneinfo/Asia/Tokyo" would be resolved from the
      // temporary folder and lead to no zone file, yet the row expects Asia/Tokyo, so the name has
      // to come from the link's text.
      fs::create_symlink(*c.localtimeTarget, link);
    }
    if (c.timezoneFile) {
      WriteFile(file, *c.timezoneFile);
    }
    EXPECT_EQ(platform::TimeZoneIdFrom(c.icuDefault, link, file), c.expected);
  }
}

TEST(TimeZoneIdTest, ALinkThroughAnotherLinkAndACopiedZoneFile) {
  testsupport::TempDir temp;
  const fs::path zone = "/usr/share/zoneinfo/Europe/Berlin";
  // The copy below needs a real zone file, unlike the dangling links of the table above.
  if (!fs::exists(zone)) {
    GTEST_SKIP() << "no zone database";
  }
  fs::create_symlink(zone, temp.Path() / "alternative");
  // The text of this link holds no zone folder; the name appears only once the second link is
  // followed too.
  fs::create_symlink(temp.Path() / "alternative", temp.Path() / "chained");
  EXPECT_EQ(platform::TimeZoneIdFrom("", temp.Path() / "chained", temp.Path() / "none"), L"Europe/Berlin");

  // A copy says nothing about its name; the timezone file is asked next.
  fs::copy_file(zone, temp.Path() / "copied");
  WriteFile(temp.Path() / "timezone", "Europe/Vienna\n");
  EXPECT_EQ(platform::TimeZoneIdFrom("", temp.Path() / "copied", temp.Path() / "timezone"), L"Europe/Vienna");
}

TEST(TimeZoneIdTest, TheSystemZoneComesFromIcusDefault) {
  // createDefault hands over a copy that the caller owns, so it stays valid while the default is
  // replaced below.
  const std::unique_ptr<icu::TimeZone> saved(icu::TimeZone::createDefault());
  for (const char* zone : {"Europe/Stockholm", "America/Sao_Paulo", "Asia/Kolkata"}) {
    icu::TimeZone::adoptDefault(icu::TimeZone::createTimeZone(zone));
    EXPECT_EQ(GetCurrentTimeZoneId(), brisol::Widen(zone));
  }
  // adoptDefault takes ownership of its argument. Passing saved.get() would have the zone deleted
  // twice, hence the clone.
  icu::TimeZone::adoptDefault(saved->clone());
}

// Lives in the test program itself.
int AFunctionOfTheProgram() { return 1; }

TEST(ModulePathTest, NamesTheFolderOfTheProgramOrOfASharedObject) {
  testsupport::TempDir temp;
  const fs::path realFolder = temp.Path() / "modules with spaces";
  fs::create_directory(realFolder);
  // The copy puts the probe in a folder the test chose, so the expected path is known and includes
  // spaces.
  fs::copy_file(MODULE_PATH_PROBE, realFolder / "probe.so");
  fs::create_directory_symlink(realFolder, temp.Path() / "linked");
  // Declared after temp, so the object is closed before its folder is removed, and it stays loaded
  // while the cases below use an address inside it. The deleter isn't called for a null handle.
  const std::unique_ptr<void, int (*)(void*)> module(
      dlopen((temp.Path() / "linked" / "probe.so").c_str(), RTLD_NOW | RTLD_LOCAL), &dlclose);
  ASSERT_TRUE(module) << dlerror();
  const void* probe = dlsym(module.get(), "vozerudiv_module_path_probe");
  ASSERT_NE(probe, nullptr);

  // Resolved to its canonical form, because the result is compared as text and the configured
  // folder may itself contain links.
  const std::wstring programFolder = brisol::Utf8ToWide(fs::canonical(PLATFORM_TESTS_FOLDER).string());
  struct Case {
    const char* what;
    // Null stands for the program; otherwise an address inside the module is enough, be it a
    // function or a symbol from dlsym.
    ModuleHandle module;
    std::wstring expected;
  };
  const std::vector<Case> cases = {
      {"the program", nullptr, programFolder},
      {"a function of the program", reinterpret_cast<const void*>(&AFunctionOfTheProgram), programFolder},
      {"a shared object reached through a link", probe, brisol::Utf8ToWide(fs::canonical(realFolder).string())},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Preset so that a call returning true without writing the path fails the comparison.
    std::wstring path = L"unchanged";
    EXPECT_TRUE(GetModulePath(path, c.module));
    EXPECT_EQ(path, c.expected);
  }
}

TEST(ModulePathTest, AnAddressOutsideEveryModuleFailsWithARecord) {
  // A heap address belongs to no loaded module, so the lookup has nothing to name. The caller's
  // string must then keep its old value.
  const auto heap = std::make_unique<int>(0);
  testsupport::LogCapture capture;
  std::wstring path = L"unchanged";
  EXPECT_FALSE(GetModulePath(path, heap.get()));
  EXPECT_EQ(path, L"unchanged");
  const std::vector<std::string> lines = capture.Lines();
  // Has to be an ASSERT, since the next check reads lines[0].
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_THAT(lines[0], testing::HasSubstr("Could not get module file name, error "));
}

TEST(OsNameTest, ReadsThePrettyNameOfTheFirstReadableOsRelease) {
  struct Case {
    const char* what;
    std::optional<std::string> first;  // nullopt: missing
    std::optional<std::string> second;
    std::wstring expected;
  };
  // The first file that can be read decides, even without the key: "first without the key" gives
  // Linux although the second file has a name. Linux is also the answer for an empty value or no
  // file. Backslash escapes are undone inside double quotes, so \$name becomes $name, but kept
  // inside single quotes, so It\s stays as it is.
  const std::vector<Case> cases = {
      {"double quotes", "NAME=\"Debian\"\nPRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\n", std::nullopt,
       L"Debian GNU/Linux 12 (bookworm)"},
      {"escapes", "PRETTY_NAME=\"A \\\"quoted\\\" \\$name\\\\\"\n", std::nullopt, L"A \"quoted\" $name\\"},
      {"single quotes", "PRETTY_NAME='It\\s literal'\n", std::nullopt, L"It\\s literal"},
      {"unquoted", "  PRETTY_NAME=Fedora  \n", std::nullopt, L"Fedora"},
      {"UTF-8", "PRETTY_NAME=\"Système 1\"\n", std::nullopt, L"Syst\u00e8me 1"},
      {"comments and look-alike keys", "# PRETTY_NAME=\"No\"\nPRETTY_NAME_EXTRA=\"No\"\nPRETTY_NAME=\"Yes\"\n",
       std::nullopt, L"Yes"},
      {"first missing", std::nullopt, "PRETTY_NAME=\"From usr/lib\"\n", L"From usr/lib"},
      {"first without the key", "NAME=Debian\n", "PRETTY_NAME=\"Not asked\"\n", L"Linux"},
      {"empty value", "PRETTY_NAME=\"\"\n", std::nullopt, L"Linux"},
      {"no file", std::nullopt, std::nullopt, L"Linux"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testsupport::TempDir temp;
    const fs::path first = temp.Path() / "etc-os-release";
    const fs::path second = temp.Path() / "usr-lib-os-release";
    if (c.first) {
      WriteFile(first, *c.first);
    }
    if (c.second) {
      WriteFile(second, *c.second);
    }
    EXPECT_EQ(platform::PrettyNameFrom({first, second}), c.expected);
  }
}

TEST(WaveDeviceIdTest, TheDefaultDeviceBecomesTheFirstOfTheList) {
  struct Case {
    std::map<int, std::wstring> devices;
    int id;
    int expected;
  };
  // The map sorts by key, so its first device is 3 although 5 is written first.
  const std::map<int, std::wstring> some = {{5, L"Headset"}, {3, L"Speakers"}};
  // Only -1 is replaced, by the lowest key or by 0 when the list is empty. Other ids pass through
  // unchecked: 7 stays 7 although no such device is listed.
  const std::vector<Case> cases = {
      {some, -1, 3},
      {{}, -1, 0},
      {some, 5, 5},
      {some, 7, 7},
      {{}, 4, 4},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ResolveWaveDeviceId(c.devices, c.id), c.expected) << "id " << c.id << ", " << c.devices.size();
  }
}

}  // namespace
