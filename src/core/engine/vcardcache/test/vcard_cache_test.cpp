/*
 * Drives a real VcardCache against a temporary folder and checks both what it answers and which
 * bytes reach the disk. Cards and pictures are written into memory, then Flush moves the
 * hand-driven clock to the write timer and runs the loop until the writer is done, after which the
 * files are compared. Building a second cache over the same folder plays a cold start, since its
 * memory is empty and only the files can answer. The caches of one test share the folder, clock,
 * settings and account, so what one leaves behind the next one sees.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>

#include <ctime>
#include <fstream>
#include <set>
#include <string>

#include <boost/filesystem.hpp>

#include "brisolutils/text_conversions.h"
#include "engine/contact/test/contact_rig.h"
#include "engine/vcardcache/vcard_cache.h"
#include "support/glib_loop.h"
#include "support/manual_timer_source.h"
#include "support/temp_dir.h"

namespace {

namespace fs = boost::filesystem;

class VcardCacheTest : public ::testing::Test {
 protected:
  // Both settings must stand before a test builds its cache; Folder() spells out the path they
  // lead to, data/cache/alice.
  VcardCacheTest() {
    settings_.dataDirectory = brisol::Utf8ToWide((temp_.Path() / "data").string());
    settings_.values[L"/server/user-name"] = L"alice";
  }

  fs::path Folder() const { return temp_.Path() / "data" / "cache" / "alice"; }
  // A missing file reads as an empty string, so an expected non-empty content also proves that the
  // file exists.
  static std::string Read(const fs::path& path) {
    std::ifstream in(path.string(), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  // Creates the folders first, so a test can plant a file before any cache has made them. The
  // temporary stream closes at the end of the statement, so the bytes are in the file on return.
  static void Write(const fs::path& path, const std::string& bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream(path.string(), std::ios::binary) << bytes;
  }
  static unsigned Mode(const fs::path& path) {
    // Zeroed, so a failed stat yields mode 0 and cannot match the 0700 or 0600 the tests expect.
    struct stat status {};
    ::stat(path.string().c_str(), &status);
    return status.st_mode & 0777;
  }
  // Runs the write timer and waits for its writer.
  void Flush(mdl::VcardCache& cache) {
    // Five minutes in milliseconds. The ASSERT below leaves only this function when it fails; the
    // calling test goes on.
    timers_.Advance(300000);
    ASSERT_TRUE(testsupport::RunLoopUntil([&cache] { return !cache.IsWriting(); }));
  }
  std::set<std::string> Files() const {
    std::set<std::string> names;
    // Walks the whole temporary folder rather than Folder(), so a file that escaped is seen too:
    // "../escaped" would land in data/cache, beside alice.
    for (const fs::directory_entry& e : fs::recursive_directory_iterator(temp_.Path()))
      if (fs::is_regular_file(e.status())) names.insert(fs::relative(e.path(), temp_.Path()).string());
    return names;
  }

  // Declaration order matters: account_ is built from engine_ and settings_, so it has to come
  // after them.
  testsupport::TempDir temp_;
  testsupport::ManualTimerSource timers_;
  httptest::FakeEngine engine_{nullptr};
  contacttest::Settings settings_;
  contacttest::Account account_{engine_, settings_};
};

TEST_F(VcardCacheTest, CardsAreServedFromMemoryAndWrittenOncePerBatch) {
  mdl::VcardCache cache(account_, timers_);
  const std::wstring url = L"https://pbx.example.org/vozerudiv/getvcard?id=bob@example.org";
  for (const char* card : {"first", "second", "third"}) cache.WriteVcard(L"bob@example.org", url, card);
  // The length is given because the picture holds a zero byte; without it the string would end
  // after two bytes instead of four.
  cache.WriteImage(L"bob@example.org", L"http://pbx.example.org/photo/bob.jpg", std::string("\xFF\xD8\0x", 4));
  EXPECT_EQ(cache.ReadVcard(L"bob@example.org", url), "third");
  EXPECT_TRUE(Files().empty());

  Flush(cache);
  // The first line is the key, the URL without scheme and host but with its query; the data
  // follows the newline. Of the three writes only the last is in the file.
  EXPECT_EQ(Read(Folder() / "bob@example.org_vcard"), "/vozerudiv/getvcard?id=bob@example.org\nthird");
  // 14 characters of path, the newline and 4 bytes of picture make 19. The picture is stored
  // twice: here behind its key, and below as bare bytes.
  EXPECT_EQ(Read(Folder() / "bob@example.org_image"), std::string("/photo/bob.jpg\n\xFF\xD8\0x", 19));
  EXPECT_EQ(Read(Folder() / "bob@example.org.jpg"), std::string("\xFF\xD8\0x", 4));
  EXPECT_EQ(Files().size(), 3u);  // no temporary file left
  EXPECT_EQ(Mode(Folder()), 0700u);
  for (const char* name : {"bob@example.org_vcard", "bob@example.org_image", "bob@example.org.jpg"})
    EXPECT_EQ(Mode(Folder() / name), 0600u) << name;

  // A cache that starts cold finds them by the URL's path alone.
  mdl::VcardCache later(account_, timers_);
  struct Case {
    const wchar_t* url;
    const char* expected;
  };
  // Scheme, host and port may differ and the card is still found, while the added "&v=2" is part
  // of the key and misses.
  const Case cases[] = {
      {L"http://other.example.org:8080/vozerudiv/getvcard?id=bob@example.org", "third"},
      {L"https://pbx.example.org/vozerudiv/getvcard?id=bob@example.org&v=2", ""},
      // An upper-case host is no URL of the key's pattern: the whole URL is the key.
      {L"https://PBX.example.org/vozerudiv/getvcard?id=bob@example.org", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(later.ReadVcard(L"bob@example.org", c.url), c.expected) << c.url;
  EXPECT_EQ(later.ReadImage(L"bob@example.org", L"https://cdn.example/photo/bob.jpg"), std::string("\xFF\xD8\0x", 4));
  EXPECT_EQ(later.ReadVcard(L"carol@example.org", url), "");
}

TEST_F(VcardCacheTest, NamesThatCouldLeaveTheFolderNameNoFile) {
  {
    mdl::VcardCache cache(account_, timers_);
    // Separators, an embedded zero (again with its length given), the parent folder's name and an
    // empty id.
    const std::wstring ids[] = {L"../escaped", L"a/b", std::wstring(L"nul\0x", 5), L"..", L""};
    for (const std::wstring& id : ids) {
      cache.WriteVcard(id, L"http://h/v", "card");
      cache.WriteImage(id, L"http://h/p", "picture");
      // Kept in memory all the same.
      EXPECT_EQ(cache.ReadVcard(id, L"http://h/v"), "card");
    }
    Flush(cache);
    EXPECT_TRUE(Files().empty());
  }

  // A user name that could leave the cache is one folder inside it.
  settings_.values[L"/server/user-name"] = L"../../mallory";
  mdl::VcardCache cache(account_, timers_);
  cache.WriteVcard(L"bob", L"http://h/v", "card");
  Flush(cache);
  EXPECT_TRUE(cache.WriteFax(7, "fax"));
  // "../../mallory" becomes one name: the leading dot turns into %2E and both slashes into %2F,
  // while the other dots stay. The full listing also shows that nothing was written further up.
  EXPECT_EQ(Files(), (std::set<std::string>{"data/cache/%2E.%2F..%2Fmallory/bob_vcard",
                                            "data/cache/%2E.%2F..%2Fmallory/7_fax.pdf"}));
}

TEST(VcardCacheFolderTest, TheUsersFolderNameStaysInsideTheCache) {
  const std::pair<const wchar_t*, const wchar_t*> cases[] = {
      {L"alice", L"alice"},          {L"alice@example.org", L"alice@example.org"},
      {L"..", L"%2E."},              {L".hidden", L"%2Ehidden"},
      {L"a/../b", L"a%2F..%2Fb"},    {L"", L"_"},
      {L"\u00c5sa \u00d6berg", L"%C3%85sa%20%C3%96berg"},
  };
  for (const auto& [name, folder] : cases) EXPECT_EQ(mdl::VcardCache::FolderNameOf(name), folder) << name;
}

TEST_F(VcardCacheTest, FilesThatAreNotWholeCacheFilesAreDroppedAndMissed) {
  struct Case {
    const char* what;
    std::string file;
    bool dropped;
  };
  // The key sought is "/v". A file that is malformed or too long is deleted on reading, but a
  // well-formed one with another key is merely a miss and stays.
  const Case cases[] = {
      {"no key line", "just a card", true},
      {"a key and nothing after it", "/v\n", true},
      {"far too long", "/v\n" + std::string(2 * 1024 * 1024, 'x'), true},
      {"another card's key", "/other\ncard", false},
  };
  for (const Case& c : cases) {
    Write(Folder() / "bob_vcard", c.file);
    // A new cache for each case, so that nothing remembered from the case before can answer.
    mdl::VcardCache cache(account_, timers_);
    EXPECT_EQ(cache.ReadVcard(L"bob", L"http://h/v"), "") << c.what;
    EXPECT_EQ(fs::exists(Folder() / "bob_vcard"), !c.dropped) << c.what;
  }

  // A link planted in the folder is not followed.
  fs::remove(Folder() / "bob_vcard");
  // The target carries the matching key, so following the link would return "secret"; the empty
  // answer therefore shows that it was not followed.
  Write(temp_.Path() / "secret", "/v\nsecret");
  fs::create_symlink(temp_.Path() / "secret", Folder() / "bob_vcard");
  mdl::VcardCache cache(account_, timers_);
  EXPECT_EQ(cache.ReadVcard(L"bob", L"http://h/v"), "");
  EXPECT_EQ(Read(temp_.Path() / "secret"), "/v\nsecret");

  // A card that turned out unreadable goes with its file.
  Write(Folder() / "carol_vcard", "/v\n<broken");
  // The cache hands out the broken card as it is; it checks the key line, not the card. Finding it
  // unreadable is left to the caller, who then calls DropVcard.
  EXPECT_EQ(cache.ReadVcard(L"carol", L"http://h/v"), "<broken");
  cache.DropVcard(L"carol");
  EXPECT_FALSE(fs::exists(Folder() / "carol_vcard"));
  EXPECT_EQ(cache.ReadVcard(L"carol", L"http://h/v"), "");
}

TEST_F(VcardCacheTest, SigningOutWritesWhatIsQueuedAndForgetsTheMemory) {
  mdl::VcardCache cache(account_, timers_);
  cache.WriteVcard(L"bob", L"http://h/v", "card");
  // The clock is not advanced here, so the write comes from signing out and not from the timer.
  account_.Fire(mdl::UserAccountEvent::SignedOut);
  ASSERT_TRUE(testsupport::RunLoopUntil([&cache] { return !cache.IsWriting(); }));
  EXPECT_EQ(Read(Folder() / "bob_vcard"), "/v\ncard");
  // With the file gone only memory could still answer, so the miss below proves that it was
  // emptied.
  fs::remove(Folder() / "bob_vcard");
  EXPECT_EQ(cache.ReadVcard(L"bob", L"http://h/v"), "");

  // Another user: the memory goes, the other's card is not seen.
  cache.WriteVcard(L"carol", L"http://h/v", "card");
  settings_.Change(L"/server/user-name", L"bob");
  EXPECT_EQ(cache.ReadVcard(L"carol", L"http://h/v"), "");
}

TEST_F(VcardCacheTest, ACacheDestroyedWhileItsWriterWritesEndsAfterTheFileAtHand) {
  {
    mdl::VcardCache cache(account_, timers_);
    for (int i = 0; i < 3000; ++i) cache.WriteVcard(L"c" + std::to_wstring(i), L"http://h/v", std::string(2000, 'v'));
    cache.WriteCachedFiles();
    // A quick writer may be done before this check, so the first card's file is accepted in place
    // of a running writer.
    EXPECT_TRUE(cache.IsWriting() || fs::exists(Folder() / "c0_vcard"));
  }
  // How many files exist depends on timing, so their number is not checked; those present must be
  // complete and bear their final names.
  for (const std::string& name : Files()) {
    EXPECT_EQ(name.find(".w"), std::string::npos) << name;
    EXPECT_EQ(Read(temp_.Path() / name), "/v\n" + std::string(2000, 'v')) << name;
  }
}

TEST_F(VcardCacheTest, FaxesAndVoicemailsAreWrittenAtOnceAndGoWithTheCache) {
  // Declared outside the block because the paths are checked again once the cache is destroyed,
  // which deletes these documents, whereas card files stay for the next start.
  std::wstring fax, voicemail;
  {
    mdl::VcardCache cache(account_, timers_);
    EXPECT_FALSE(cache.HasFax(41));
    ASSERT_TRUE(cache.WriteFax(41, "%PDF-1.4"));
    ASSERT_TRUE(cache.WriteVoicemail(-2, "RIFF"));
    fax = cache.GetFaxPath(41);
    voicemail = cache.GetVoicemailPath(-2);
    EXPECT_EQ(fax, brisol::Utf8ToWide((Folder() / "41_fax.pdf").string()));
    EXPECT_EQ(voicemail, brisol::Utf8ToWide((Folder() / "-2_voicemail.wav").string()));
    EXPECT_TRUE(cache.HasFax(41));
    EXPECT_TRUE(cache.HasVoicemail(-2));
    EXPECT_EQ(Mode(brisol::WideToUtf8(fax)), 0600u);
    EXPECT_EQ(Read(brisol::WideToUtf8(fax)), "%PDF-1.4");
  }
  EXPECT_FALSE(fs::exists(brisol::WideToUtf8(fax)));
  EXPECT_FALSE(fs::exists(brisol::WideToUtf8(voicemail)));

  // A folder it cannot write into (a file stands in its place): false, and
  // nothing half written anywhere.
  mdl::VcardCache cache(account_, timers_);
  // The folder is replaced after the cache was built, so the failure is met by the write itself.
  fs::remove_all(Folder());
  Write(Folder(), "not a folder");
  EXPECT_FALSE(cache.WriteVoicemail(3, "RIFF"));
  EXPECT_FALSE(cache.HasVoicemail(3));
  EXPECT_EQ(Files(), (std::set<std::string>{"data/cache/alice"}));
}

TEST_F(VcardCacheTest, TheHourlyFlushDeletesCardsOlderThanTwoWeeks) {
  mdl::VcardCache cache(account_, timers_);
  cache.WriteVcard(L"old", L"http://h/v", "card");
  cache.WriteVcard(L"new", L"http://h/v", "card");
  ASSERT_TRUE(cache.WriteFax(9, "fax"));
  Flush(cache);
  // Old enough to be deleted, but its name is none of the cache's own, so the flush must leave it.
  Write(Folder() / "stranger.txt", "kept");
  Write(Folder() / "old_image", "/p\npicture");
  // Every file's time is set from the clock the cache reads: a clock moved
  // away from the file system's (libfaketime's) keeps the same ages.
  const std::time_t now = std::time(nullptr);
  const std::time_t fifteenDays = now - 15 * 24 * 3600;
  for (const char* name : {"old_vcard", "old_image", "stranger.txt", "9_fax.pdf", "new_vcard"}) {
    const std::time_t at = std::string(name) == "new_vcard" ? now : fifteenDays;
    const utimbuf times{at, at};
    ASSERT_EQ(::utime((Folder() / name).string().c_str(), &times), 0) << name;
  }

  cache.StartFlushTimer();
  cache.StartFlushTimer();
  // The hour counts from StartFlushTimer, not from the cache's creation. Flush had already used
  // 300000 ms, so the clock now shows 3600000 but only 55 minutes have passed since the start; the
  // next five complete the hour.
  timers_.Advance(3600000 - 300000);
  EXPECT_TRUE(fs::exists(Folder() / "old_vcard"));
  timers_.Advance(300000);
  // At fifteen days the card, the picture and the fax are past the limit of 14.
  EXPECT_EQ(Files(), (std::set<std::string>{"data/cache/alice/new_vcard", "data/cache/alice/stranger.txt"}));
  // Its card went from memory too.
  EXPECT_EQ(cache.ReadVcard(L"old", L"http://h/v"), "");
  EXPECT_EQ(cache.ReadVcard(L"new", L"http://h/v"), "card");
}

}  // namespace
