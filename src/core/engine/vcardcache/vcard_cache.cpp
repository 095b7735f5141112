/*
 * Keeps contact cards and pictures in memory and mirrors them in a per-user folder, where faxes
 * and voicemails are stored too. Reads try the in-memory entry first, then the file, and a file's
 * data becomes an entry only if its first line is the requested URL key. Writes update the entry
 * at once and queue the same shared data; a repeating timer hands the queue to a single writer
 * thread. The maps and the queue have no lock and stay with the GUI thread, while the writer owns
 * its batch and shares just two atomic flags. Expiry, sign-out and changes of server or user trim
 * this state.
 */
#include "engine/vcardcache/vcard_cache.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cwchar>
#include <chrono>
#include <exception>

#include <boost/filesystem.hpp>
#include <boost/make_shared.hpp>
#include <boost/signals2/connection.hpp>

#include "brisolutils/log.h"
#include "brisolutils/text_conversions.h"
#include "brisolutils/timer_source.h"
#include "engine/account/iuser_account.h"
#include "engine/settings/isettings_manager.h"

namespace mdl {

namespace {

// Five minutes between hand-overs to the writer thread, and one hour between expiry runs below.
constexpr unsigned kWriteIntervalMs = 300000;
constexpr unsigned kFlushIntervalMs = 3600000;
// 1209600 seconds, compared with a file's last modification time, so rewriting a file starts its
// two weeks again.
constexpr std::time_t kExpirySeconds = 14 * 24 * 3600;
// Pictures the server hands out are far smaller; a file beyond this is not
// one of ours.
constexpr std::size_t kMaxImageBytes = 8 * 1024 * 1024;
constexpr std::size_t kMaxVcardFileBytes = 1024 * 1024 + 4096;
// A file name's room, with the longest suffix and a writer's temporary one.
constexpr std::size_t kMaxNameBytes = 200;

// One file descriptor, closed with the object.
class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }
  // Marks the descriptor as gone before closing it, so the destructor cannot close the same number
  // twice. Unlike the destructor it reports failure, which matters for files just written.
  bool Close() {
    const int fd = fd_;
    fd_ = -1;
    return ::close(fd) == 0;
  }

 private:
  int fd_;
};

// A write may take fewer bytes than asked, so the loop advances by what was taken: of 10 bytes
// with 4 written, the next call offers the remaining 6. An interrupted call is simply repeated.
bool WriteAll(int fd, const char* bytes, std::size_t size) {
  while (size > 0) {
    const ssize_t written = ::write(fd, bytes, size);
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes += written;
    size -= static_cast<std::size_t>(written);
  }
  return true;
}

// Writes the pieces to a file of the user's alone, under a temporary name
// first (`tag` tells the writers apart) and renamed over `path` once whole.
bool WriteFileAtomically(const std::string& path, const char* tag, const std::string& head,
                         const std::string& body) {
  // The temporary file sits in the same folder as its target, because rename cannot cross file
  // systems. The writer thread passes ".w" and the GUI thread ".g", so both can produce the same
  // "<id>.jpg" without sharing a temporary file.
  const std::string temporary = path + tag;
  Fd fd(::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600));
  if (fd.get() < 0) return false;
  // The mode given to open applies only to a newly created file; fchmod also covers a temporary
  // file left behind by an earlier run.
  const bool written = ::fchmod(fd.get(), 0600) == 0 && WriteAll(fd.get(), head.data(), head.size()) &&
                       WriteAll(fd.get(), body.data(), body.size());
  // Close comes first in the condition so that it runs even after a failed write, and because some
  // write errors show up only there. On any failure the file already at the target path keeps its
  // old content.
  if (!fd.Close() || !written || ::rename(temporary.c_str(), path.c_str()) != 0) {
    ::unlink(temporary.c_str());
    return false;
  }
  return true;
}

// Missing is an ordinary cache miss. Unusable covers links, oversized files and read errors, and
// makes the callers delete the file.
enum class ReadResult { Read, Missing, Unusable };

// A regular file no longer than `limit`; a link is not followed.
ReadResult ReadFile(const std::string& path, std::size_t limit, std::string& out) {
  Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
  if (fd.get() < 0) return errno == ENOENT ? ReadResult::Missing : ReadResult::Unusable;
  struct stat status {};
  // The checks use the open descriptor, not the path, so they describe the very file that is read
  // next. The size is checked before it decides how much memory is taken.
  if (::fstat(fd.get(), &status) != 0 || !S_ISREG(status.st_mode) || static_cast<std::size_t>(status.st_size) > limit)
    return ReadResult::Unusable;
  out.resize(static_cast<std::size_t>(status.st_size));
  std::size_t done = 0;
  while (done < out.size()) {
    const ssize_t got = ::read(fd.get(), out.data() + done, out.size() - done);
    if (got < 0 && errno == EINTR) continue;
    // Zero means the file became shorter after its size was taken; a partial result is not passed
    // on.
    if (got <= 0) return ReadResult::Unusable;
    done += static_cast<std::size_t>(got);
  }
  return ReadResult::Read;
}

// Whether the file starts with the key line; `file` then holds what follows
// it. False for a file of another shape or of another key (`otherKey` tells).
bool TakeCacheFile(std::string& file, const std::string& key, bool& otherKey) {
  const std::string::size_type end = file.find('\n');
  otherKey = false;
  // A key line with nothing after it counts as another shape, so empty data does not survive a
  // round trip through a file.
  if (end == std::string::npos || end + 1 == file.size()) return false;
  // The whole first line must equal the key, not just begin with it. With key "/a", the file
  // "/a\nDATA" has its line end at 2, and erasing 3 characters leaves "DATA".
  if (file.compare(0, end, key) != 0) {
    otherKey = true;
    // Leaves only the stored key in the buffer, which the vCard reader logs.
    file.resize(end);
    return false;
  }
  file.erase(0, end + 1);
  return true;
}

// Creates one level only, so the parent must exist. A name already present counts as success and
// keeps the mode it has.
bool MakeDirectory(const std::string& path) { return ::mkdir(path.c_str(), 0700) == 0 || errno == EEXIST; }

// Runs on the writer thread and works only from its arguments, without reading the cache's maps or
// the settings.
void WriteBatch(const std::string& folder, const std::vector<VcardCache::PendingFile>& batch,
                const std::atomic<bool>& stop) {
  BLOG_DEBUG(brisol::log_channel::engine) << L"Starting writer thread";
  try {
    for (const VcardCache::PendingFile& file : batch) {
      // Checked between queue items, so a closing cache waits for at most the item in progress.
      if (stop) break;
      if (!file.data) continue;  // dropped since it was queued
      const std::string path = VcardCache::FilePath(folder, file.id);
      if (path.empty()) continue;
      const std::string key = brisol::WideToUtf8(file.key) + "\n";
      if (file.image) {
        BLOG_DEBUG(brisol::log_channel::engine) << L"Write Image for " << file.id;
        // The plain picture follows only after the keyed file is in place; if that later step
        // fails, ReadImageCacheFile makes the copy when the picture is next loaded from disk.
        if (WriteFileAtomically(path + "_image", ".w", key, *file.data)) {
          WriteFileAtomically(path + ".jpg", ".w", std::string(), *file.data);
        }
      } else {
        BLOG_DEBUG(brisol::log_channel::engine) << L"Write VCard for " << file.id;
        WriteFileAtomically(path + "_vcard", ".w", key, *file.data);
      }
    }
  } catch (const std::exception&) {
    // An exception leaving a thread's function would end the program. The rest of the batch is
    // given up here.
    BLOG_DEBUG(brisol::log_channel::engine) << L"Error while writing cache to files";
  }
  BLOG_DEBUG(brisol::log_channel::engine) << L"End of writer thread";
}

}  // namespace

VcardCache::VcardCache(IUserAccount& owner) : VcardCache(owner, GlibTimerSource()) {}

VcardCache::VcardCache(IUserAccount& owner, ITimerSource& timers) : owner_(owner), timers_(timers) {
  // Without a settings manager the cache still works in memory: GetCacheDirectory then returns an
  // empty path, and the file functions treat that as having no folder.
  if (ISettingsManager* settings = owner_.GetSettingsManager()) {
    serverConnection_ = settings->ConnectOnChanged(L"/server/address", [this] { OnServerSettingChanged(); });
    userConnection_ = settings->ConnectOnChanged(L"/server/user-name", [this] { OnServerSettingChanged(); });
  }
  eventConnection_ = owner_.ConnectOnEvent([this](const UserAccountEventPtr& event) { OnUserAccountEvent(event); });
  // The first hand-over comes one full interval after construction.
  ArmWriteTimer();
}

VcardCache::~VcardCache() {
  if (writer_.joinable()) {
    // The flag is set before the join so the writer stops early. The join must precede the
    // members' destruction, since the thread still uses both flags and destroying a joinable
    // std::thread ends the program.
    stop_ = true;
    BLOG_DEBUG(brisol::log_channel::engine) << L"Waiting for writer thread";
    writer_.join();
  }
  flushTimer_.reset();
  writeTimer_.reset();
  boost::system::error_code ignored;
  // The set holds full paths, so media written under an earlier user name is removed as well.
  for (const std::wstring& path : mediaFiles_) boost::filesystem::remove(boost::filesystem::path(path), ignored);
}

std::wstring VcardCache::UrlKey(const std::wstring& url) {
  // brisol::SplitHttpUrl's pattern, by hand: every read asks for a key, and
  // a regular expression cost more than the file's read.
  std::size_t at = url.rfind(L"http://", 0) == 0 ? 7 : url.rfind(L"https://", 0) == 0 ? 8 : 0;
  // `at` is now the length of the matched scheme, 7 or 8, or 0 when there is none. For https with
  // host "h", port 8443 and path "/a?x=1", it moves from 8 to 9 past the host and to 14 past the
  // port, which leaves "/a?x=1" as the key.
  if (at == 0) return url;
  const std::size_t host = at;
  const auto hostCharacter = [](wchar_t c) {
    return (c >= L'a' && c <= L'z') || (c >= L'0' && c <= L'9') || c == L'-' || c == L'_' || c == L'.' ||
           c == L'(' || c == L')' || c == L'|';
  };
  while (at < url.size() && hostCharacter(url[at])) ++at;
  if (at == host) return url;
  if (at < url.size() && url[at] == L':') ++at;
  while (at < url.size() && url[at] >= L'0' && url[at] <= L'9') ++at;
  // With nothing after host and port, the whole URL is the key, so the key is not empty for a URL
  // that isn't.
  return at < url.size() ? url.substr(at) : url;
}

namespace {

// The name's UTF-8, or empty when it may not name a file or folder.
std::string SafeName(const std::wstring& name) {
  // ".." is refused anywhere in the name, so "a..b" fails too. The length limit below counts UTF-8
  // bytes, not characters.
  if (name.empty() || name.find(L'/') != std::wstring::npos || name.find(L'\0') != std::wstring::npos ||
      name.find(L"..") != std::wstring::npos)
    return std::string();
  std::string utf8 = brisol::WideToUtf8(name);
  return utf8.size() <= kMaxNameBytes ? utf8 : std::string();
}

}  // namespace

bool VcardCache::IsSafeName(const std::wstring& name) { return !SafeName(name).empty(); }

std::wstring VcardCache::FolderNameOf(const std::wstring& userName) {
  // An empty name would make the path end at "cache/" and mix this user's files with the other
  // users' folders.
  if (userName.empty()) return L"_";
  std::wstring name;
  for (const wchar_t c : userName) {
    // "%" is not in the list, so it is encoded itself and an encoded name cannot be confused with
    // a literal one: "a/b" gives "a%2Fb", while "a%2Fb" gives "a%252Fb". A dot is kept except at
    // the start, so ".x" gives "%2Ex".
    const bool safe = (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z') || (c >= L'0' && c <= L'9') ||
                      c == L'-' || c == L'_' || c == L'@' || c == L'+' || (c == L'.' && !name.empty());
    if (safe) {
      name += c;
    } else {
      for (const unsigned char byte : brisol::WideToUtf8(std::wstring(1, c))) {
        // Room for "%", two hex digits and the terminator. A character of several UTF-8 bytes adds
        // one such group per byte.
        wchar_t hex[4];
        std::swprintf(hex, 4, L"%%%02X", byte);
        name += hex;
      }
    }
  }
  return name;
}

// Built from the settings on each call, so a changed user name takes effect at once and paths
// obtained earlier may belong to another folder.
std::wstring VcardCache::GetCacheDirectory() const {
  ISettingsManager* settings = owner_.GetSettingsManager();
  if (!settings) return std::wstring();
  const std::wstring data = settings->GetDataDirectory(false);
  if (data.empty()) return std::wstring();
  const std::wstring folder = FolderNameOf(settings->GetString(L"/server/user-name", L""));
  // A name too long for the file system names no folder.
  if (brisol::WideToUtf8(folder).size() > kMaxNameBytes) return std::wstring();
  return data + L"/cache/" + folder;
}

std::string VcardCache::CacheFolder() const { return brisol::WideToUtf8(GetCacheDirectory()); }

std::string VcardCache::FilePath(const std::string& folder, const std::wstring& name) {
  if (folder.empty()) return std::string();
  const std::string safe = SafeName(name);
  return safe.empty() ? std::string() : folder + "/" + safe;
}

std::string VcardCache::FilePath(const std::wstring& name) const { return FilePath(CacheFolder(), name); }

void VcardCache::CreateCacheDirectory(bool userFolder) const {
  ISettingsManager* settings = owner_.GetSettingsManager();
  if (!settings) return;
  const std::string data = brisol::WideToUtf8(settings->GetDataDirectory(false));
  if (data.empty()) return;
  boost::system::error_code ignored;
  boost::filesystem::create_directories(data, ignored);
  // The order matters: the data folder, then "cache", then the user's folder, each needing the one
  // before it.
  if (!MakeDirectory(data + "/cache") || !userFolder) return;
  const std::wstring folder = GetCacheDirectory();
  if (!folder.empty()) MakeDirectory(brisol::WideToUtf8(folder));
}

std::string VcardCache::ReadVcard(const std::wstring& contactId, const std::wstring& url) {
  const std::wstring key = UrlKey(url);
  auto found = entries_.find(contactId);
  // An entry may hold a picture but no card, or a card for an older URL; both cases go to the
  // file.
  if (found == entries_.end() || found->second.vcardUrl != key || !found->second.vcardData) {
    if (!ReadVcardCacheFile(contactId, key)) return std::string();
    // Looked up again because loading may have inserted the entry. A successful load guarantees
    // that its data is set, so no further check is needed.
    found = entries_.find(contactId);
  }
  return *found->second.vcardData;
}

std::string VcardCache::ReadImage(const std::wstring& contactId, const std::wstring& url) {
  const std::wstring key = UrlKey(url);
  auto found = entries_.find(contactId);
  if (found == entries_.end() || found->second.imageUrl != key || !found->second.imageData) {
    if (!ReadImageCacheFile(contactId, key)) return std::string();
    found = entries_.find(contactId);
  }
  return *found->second.imageData;
}

void VcardCache::WriteVcard(const std::wstring& contactId, const std::wstring& url, const std::string& data) {
  // Oversized data is ignored entirely, and an earlier card stays in memory and in the queue.
  if (data.size() > kMaxVcardFileBytes) return;
  Entry& entry = entries_[contactId];
  entry.vcardUrl = UrlKey(url);
  // Entry and queue share this one immutable string. A later write puts a new string in the entry,
  // and a batch already handed over keeps the old one alive.
  entry.vcardData = boost::make_shared<const std::string>(data);
  Queue(contactId, entry.vcardUrl, entry.vcardData, false);
}

void VcardCache::WriteImage(const std::wstring& contactId, const std::wstring& url, const std::string& data) {
  if (data.size() > kMaxImageBytes) return;
  Entry& entry = entries_[contactId];
  entry.imageUrl = UrlKey(url);
  entry.imageData = boost::make_shared<const std::string>(data);
  Queue(contactId, entry.imageUrl, entry.imageData, true);
}

void VcardCache::Queue(const std::wstring& id, const std::wstring& key,
                       const boost::shared_ptr<const std::string>& data, bool image) {
  auto& queued = image ? queuedImages_ : queuedVcards_;
  // The size before the insertion is the index the new item will get: with two items queued, a new
  // id maps to 2 and lands in queue_[2]. For an id already queued, emplace changes nothing and
  // returns its existing place.
  const auto [place, added] = queued.emplace(id, queue_.size());
  if (added) {
    queue_.push_back(PendingFile{id, key, data, image});
  } else {
    // Written once per batch, with the latest data.
    queue_[place->second].key = key;
    queue_[place->second].data = data;
  }
}

void VcardCache::DropVcard(const std::wstring& contactId) {
  const auto found = entries_.find(contactId);
  if (found != entries_.end()) {
    found->second.vcardUrl.clear();
    found->second.vcardData.reset();
  }
  const auto queued = queuedVcards_.find(contactId);
  // The item is emptied but not removed, since removal would shift the indexes held for later
  // items. WriteBatch skips it, and a new WriteVcard for the contact fills the same place again.
  if (queued != queuedVcards_.end()) queue_[queued->second].data.reset();
  const std::string path = FilePath(contactId + L"_vcard");
  if (!path.empty()) ::unlink(path.c_str());
}

bool VcardCache::ReadVcardCacheFile(const std::wstring& contactId, const std::wstring& key) {
  const std::string path = FilePath(contactId + L"_vcard");
  std::string file;
  const ReadResult result = path.empty() ? ReadResult::Missing : ReadFile(path, kMaxVcardFileBytes, file);
  if (result == ReadResult::Missing) {
    BLOG_TRACE(brisol::log_channel::engine) << L"Did not find cached vCard for " << contactId;
    return false;
  }
  bool otherKey = false;
  if (result == ReadResult::Read && TakeCacheFile(file, brisol::WideToUtf8(key), otherKey)) {
    BLOG_TRACE(brisol::log_channel::engine) << L"Found matching vCard for " << contactId << L" with URL " << key;
    Entry& entry = entries_[contactId];
    entry.vcardUrl = key;
    entry.vcardData = boost::make_shared<const std::string>(std::move(file));
    return true;
  }
  // A well-formed file for another URL is kept; the next batch that writes this contact's card
  // replaces it.
  if (otherKey) {
    BLOG_TRACE(brisol::log_channel::engine) << L"Did not find matching vCard for " << contactId << L" with URL "
                                            << key << L". Cached url is " << brisol::Utf8ToWide(file);
    return false;
  }
  // Not a file this cache wrote whole: gone, so that the card is fetched and
  // written again.
  BLOG_WARNING(brisol::log_channel::engine) << L"Dropping unreadable cached vCard for " << contactId;
  ::unlink(path.c_str());
  return false;
}

bool VcardCache::ReadImageCacheFile(const std::wstring& contactId, const std::wstring& key) {
  const std::string folder = CacheFolder();
  const std::string path = FilePath(folder, contactId + L"_image");
  std::string file;
  // The allowance above the picture limit leaves room for the key line.
  const ReadResult result = path.empty() ? ReadResult::Missing : ReadFile(path, kMaxImageBytes + 4096, file);
  if (result == ReadResult::Missing) return false;
  bool otherKey = false;
  if (result != ReadResult::Read || !TakeCacheFile(file, brisol::WideToUtf8(key), otherKey)) {
    // Only a damaged or unreadable file is deleted; one that holds another URL's picture stays.
    if (!otherKey) ::unlink(path.c_str());
    return false;
  }
  Entry& entry = entries_[contactId];
  entry.imageUrl = key;
  entry.imageData = boost::make_shared<const std::string>(std::move(file));
  const std::string copy = FilePath(folder, contactId + L".jpg");
  // Restores the viewers' copy if it has gone missing. This runs on the reading thread, hence the
  // ".g" tag.
  if (::access(copy.c_str(), F_OK) != 0) WriteFileAtomically(copy, ".g", std::string(), *entry.imageData);
  return true;
}

// Writes at once on the caller's thread instead of through the queue. Only a file that was written
// in full is listed for later deletion.
bool VcardCache::WriteMedia(const std::wstring& path, const std::string& data) {
  if (path.empty()) return false;
  CreateCacheDirectory(true);
  if (!WriteFileAtomically(brisol::WideToUtf8(path), ".g", std::string(), data)) return false;
  mediaFiles_.insert(path);
  return true;
}

bool VcardCache::WriteVoicemail(std::int64_t id, const std::string& data) { return WriteMedia(GetVoicemailPath(id), data); }

bool VcardCache::WriteFax(std::int64_t id, const std::string& data) { return WriteMedia(GetFaxPath(id), data); }

namespace {

// Asks the disk and not mediaFiles_, so files from an earlier run count too.
bool Exists(const std::wstring& path) {
  struct stat status {};
  return !path.empty() && ::stat(brisol::WideToUtf8(path).c_str(), &status) == 0;
}

}  // namespace

bool VcardCache::HasVoicemail(std::int64_t id) const { return Exists(GetVoicemailPath(id)); }

bool VcardCache::HasFax(std::int64_t id) const { return Exists(GetFaxPath(id)); }

std::wstring VcardCache::GetVoicemailPath(std::int64_t id) const {
  const std::wstring folder = GetCacheDirectory();
  return folder.empty() ? std::wstring() : folder + L"/" + std::to_wstring(id) + L"_voicemail.wav";
}

std::wstring VcardCache::GetFaxPath(std::int64_t id) const {
  const std::wstring folder = GetCacheDirectory();
  return folder.empty() ? std::wstring() : folder + L"/" + std::to_wstring(id) + L"_fax.pdf";
}

void VcardCache::ArmWriteTimer() {
  // The timer fires once and is set again after the hand-over, so two runs cannot overlap.
  writeTimer_ = timers_.StartOneShot(kWriteIntervalMs, [this] {
    WriteCachedFiles();
    ArmWriteTimer();
  });
}

void VcardCache::WriteCachedFiles() {
  BLOG_DEBUG(brisol::log_channel::engine) << L"Check if we should write Vcard or Images to cache file";
  if (queue_.empty()) return;
  BLOG_DEBUG(brisol::log_channel::engine) << L"Need to write files: check if we can start the writer thread";
  if (writing_) {
    BLOG_DEBUG(brisol::log_channel::engine) << L"Writer Thread is still running. Don't need to do anything";
    // The queue stays as it is and keeps collecting until a later call finds the writer finished.
    return;
  }
  // A finished thread stays joinable until joined, and assigning a new one over it would end the
  // program.
  JoinWriter();

  CreateCacheDirectory(true);
  // Fixed here on the GUI thread, so a user change during the write cannot send this batch to
  // another folder.
  std::string folder = CacheFolder();
  std::vector<PendingFile> batch;
  batch.swap(queue_);
  // Both indexes point into the queue just emptied, so they must be cleared together with it.
  // Without a cache folder the batch is then dropped, and its data lives on only in the entries.
  queuedVcards_.clear();
  queuedImages_.clear();
  if (folder.empty()) return;

  BLOG_DEBUG(brisol::log_channel::engine) << L"Start the writer thread";
  // Set before the thread starts, so the thread's own reset to false cannot be overwritten by this
  // line.
  writing_ = true;
  writer_ = std::thread([this, folder = std::move(folder), batch = std::move(batch)] {
    WriteBatch(folder, batch, stop_);
    writing_ = false;
  });
}

void VcardCache::JoinWriter() {
  // A finished writer's join returns at once.
  if (writer_.joinable()) writer_.join();
}

void VcardCache::StartFlushTimer() {
  // Repeated calls leave the running countdown alone.
  if (flushTimer_) return;
  ArmFlushTimer();
}

void VcardCache::ArmFlushTimer() {
  flushTimer_ = timers_.StartOneShot(kFlushIntervalMs, [this] {
    try {
      FlushExpiredCache();
    } catch (const std::exception& e) {
      BLOG_ERROR(brisol::log_channel::engine) << L"A CATCH_ALL exception occurred: " << brisol::Utf8ToWide(e.what());
    }
    // Set again even after an exception, so one failed run does not end the cleaning.
    ArmFlushTimer();
  });
}

void VcardCache::FlushExpiredCache() {
  const std::size_t entriesBefore = entries_.size();
  const std::size_t mediaBefore = mediaFiles_.size();
  const std::wstring folder = GetCacheDirectory();
  if (folder.empty()) return;
  const std::time_t limit = std::time(nullptr) - kExpirySeconds;
  // Throws when the folder cannot be listed; the next run tries again.
  std::vector<boost::filesystem::path> expired;
  for (const boost::filesystem::directory_entry& file :
       boost::filesystem::directory_iterator(boost::filesystem::path(folder))) {
    boost::system::error_code error;
    // Looks at the item itself rather than a link's target, so links and subfolders are left
    // alone.
    if (!boost::filesystem::is_regular_file(file.symlink_status(error)) || error) continue;
    const std::time_t written = boost::filesystem::last_write_time(file.path(), error);
    // Paths are collected first and deleted afterwards, so the folder does not change while it is
    // being listed.
    if (!error && written < limit) expired.push_back(file.path());
  }
  for (const boost::filesystem::path& path : expired) {
    const std::wstring name = brisol::Utf8ToWide(path.filename().string());
    std::wstring::size_type at = std::wstring::npos;
    for (const wchar_t* suffix : {L"_vcard", L"_image", L".jpg"}) {
      // The suffix may stand anywhere in the name, so a leftover "42_vcard.w" is recognised along
      // with "42_vcard"; both give position 2 and contact "42".
      at = name.rfind(suffix);
      if (at != std::wstring::npos) break;
    }
    boost::system::error_code ignored;
    const std::wstring full = brisol::Utf8ToWide(path.string());
    if (at != std::wstring::npos && at > 0) {
      // Drops card and picture from memory even if only one file expired; the younger one is read
      // from its file when next asked for.
      entries_.erase(name.substr(0, at));
      boost::filesystem::remove(path, ignored);
    } else if (mediaFiles_.erase(full)) {
      // Other old files are deleted only if this object wrote them, as listed in mediaFiles_.
      boost::filesystem::remove(path, ignored);
    }
  }
  BLOG_TRACE(brisol::log_channel::engine)
      << L"Cleaning old cache. Contacts before: " << entriesBefore << L", after: " << entries_.size()
      << L". Media cache before: " << mediaBefore << L", after: " << mediaFiles_.size();
}

void VcardCache::OnServerSettingChanged() {
  // Another server or user: its cards are another folder's. The faxes and
  // voicemails written so far stay listed, so that they still go with the
  // cache.
  entries_.clear();
  // Items still queued belong to the previous folder and would otherwise be written into the new
  // user's. A batch already with the writer keeps its own folder and finishes there.
  queue_.clear();
  queuedVcards_.clear();
  queuedImages_.clear();
  CreateCacheDirectory(false);
}

void VcardCache::OnUserAccountEvent(const UserAccountEventPtr& event) {
  if (!event) return;
  if (event->kind == UserAccountEvent::ConfigurationReceived) {
    CreateCacheDirectory(true);
  } else if (event->kind == UserAccountEvent::SignedOut) {
    // What no batch took yet goes to its files first: the batch holds the
    // data, the memory can go.
    WriteCachedFiles();
    // If a writer was still busy, the queue was not taken, but it holds its own references to the
    // data, so clearing the entries loses nothing that waits to be written.
    entries_.clear();
  }
}

}  // namespace mdl
