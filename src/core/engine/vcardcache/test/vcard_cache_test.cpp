#include "engine/vcardcache/vcard_cache.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <sstream>

#include <boost/filesystem.hpp>

#include "brisolutils/text_conversions.h"
#include "engine/http/test/fake_account.h"
#include "support/temp_dir.h"

namespace vcard_cache_test {

namespace fs = boost::filesystem;

struct Settings : httptest::FakeSettings {
  std::wstring folder;
  std::wstring GetDataDirectory(bool) const override { return folder; }
};

// The user's name becomes one folder name that cannot leave the cache.
TEST(VcardCacheTest, TheUsersFolderNameStaysInsideTheCache) {
  const std::pair<const wchar_t*, const wchar_t*> cases[] = {
      {L"alice", L"alice"},          {L"alice@example.org", L"alice@example.org"},
      {L"..", L"%2E."},              {L".hidden", L"%2Ehidden"},
      {L"a/../b", L"a%2F..%2Fb"},    {L"", L"_"},
      {L"Åsa Öberg", L"%C3%85sa%20%C3%96berg"},
  };
  for (const auto& [name, folder] : cases) EXPECT_EQ(mdl::VcardCache::FolderNameOf(name), folder) << name;
}

std::string Read(const std::wstring& path) {
  std::ifstream in(brisol::WideToUtf8(path), std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// Media files are the user's alone, whole, and gone with the cache.
TEST(VcardCacheTest, MediaFilesAreWrittenWholeForTheUserAloneAndGoWithTheCache) {
  testsupport::TempDir home;
  Settings settings;
  settings.folder = brisol::Utf8ToWide((home.Path() / "data").string());
  settings.values[L"/server/user-name"] = L"alice";
  std::wstring voicemail, fax;
  {
    mdl::VcardCache cache(settings);
    EXPECT_EQ(cache.GetCacheDirectory(), brisol::Utf8ToWide((home.Path() / "data" / "cache" / "alice").string()));
    EXPECT_FALSE(cache.HasVoicemail(12));
    ASSERT_TRUE(cache.WriteVoicemail(12, std::string("RIFF\0WAVE", 9)));
    ASSERT_TRUE(cache.WriteFax(12, "%PDF-1.4"));
    voicemail = cache.GetVoicemailPath(12);
    fax = cache.GetFaxPath(12);
    EXPECT_EQ(fs::path(voicemail).filename(), "12_voicemail.wav");
    EXPECT_EQ(fs::path(fax).filename(), "12_fax.pdf");
    EXPECT_TRUE(cache.HasVoicemail(12));
    EXPECT_TRUE(cache.HasFax(12));
    EXPECT_EQ(Read(voicemail), std::string("RIFF\0WAVE", 9));
    struct stat file{}, folder{};
    ASSERT_EQ(::stat(brisol::WideToUtf8(voicemail).c_str(), &file), 0);
    ASSERT_EQ(::stat(brisol::WideToUtf8(cache.GetCacheDirectory()).c_str(), &folder), 0);
    EXPECT_EQ(file.st_mode & 0777, 0600u);
    EXPECT_EQ(folder.st_mode & 0777, 0700u);
    EXPECT_EQ(std::distance(fs::directory_iterator(fs::path(voicemail).parent_path()), fs::directory_iterator()), 2)
        << "no temporary file stays";
  }
  EXPECT_FALSE(fs::exists(fs::path(voicemail)));
  EXPECT_FALSE(fs::exists(fs::path(fax)));

  // A folder that cannot be made: nothing written, nothing left.
  std::ofstream((home.Path() / "blocked").string()) << "a file";
  settings.folder = brisol::Utf8ToWide((home.Path() / "blocked").string());
  mdl::VcardCache blocked(settings);
  EXPECT_FALSE(blocked.WriteVoicemail(1, "x"));
  EXPECT_FALSE(blocked.HasVoicemail(1));
}

}  // namespace vcard_cache_test
