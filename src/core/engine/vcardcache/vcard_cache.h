#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include <boost/noncopyable.hpp>
#include <boost/shared_ptr.hpp>

#include "engine/account/user_account_event.h"
#include "engine/vcardcache/ivcard_cache.h"

namespace boost {
namespace signals2 {
class scoped_connection;
}
}  // namespace boost

namespace mdl {

class IOneShotTimer;
class ITimerSource;
class IUserAccount;

// The vCard cache of one user, in the folder "cache/<user's folder name>" of the
// program's data folder: "<id>_vcard" and "<id>_image" (the URL key on the
// first line, then the data), "<id>.jpg" (the picture alone, for viewers),
// "<id>_fax.pdf" and "<id>_voicemail.wav". The folders are the user's alone
// (0700), the files too (0600), each written under another name and renamed
// into place, so a reader never sees half a file. A contact id that
// holds "/", ".." or NUL names no file: its card is kept in memory only.
//
// vCards and pictures are written in batches by a writer thread every five
// minutes, each contact once however often it changed; the thread is given
// the batch (shared, never changed data) and touches nothing else, so the
// GUI thread never waits for it. What no batch has written yet when the
// cache goes is lost; faxes and voicemails are deleted with the cache.
class VcardCache : public IVcardCache, private boost::noncopyable {
 public:
  // The write timer runs on `timers`, the flush timer once started too.
  VcardCache(IUserAccount& owner, ITimerSource& timers);
  explicit VcardCache(IUserAccount& owner);
  ~VcardCache() override;

  std::string ReadVcard(const std::wstring& contactId, const std::wstring& url) override;
  void WriteVcard(const std::wstring& contactId, const std::wstring& url, const std::string& data) override;
  std::string ReadImage(const std::wstring& contactId, const std::wstring& url) override;
  void WriteImage(const std::wstring& contactId, const std::wstring& url, const std::string& data) override;
  void DropVcard(const std::wstring& contactId) override;
  bool WriteVoicemail(std::int64_t id, const std::string& data) override;
  bool HasVoicemail(std::int64_t id) const override;
  std::wstring GetVoicemailPath(std::int64_t id) const override;
  bool WriteFax(std::int64_t id, const std::string& data) override;
  bool HasFax(std::int64_t id) const override;
  std::wstring GetFaxPath(std::int64_t id) const override;
  void FlushExpiredCache() override;
  void StartFlushTimer() override;

  // The data folder, "cache" and the folder of the "/server/user-name"
  // setting; empty without a data folder.
  std::wstring GetCacheDirectory() const;
  // The user name as one folder name that cannot leave the cache: every
  // character that could, or is unsafe in a name, percent-encoded (a
  // leading ".", "/", NUL).
  static std::wstring FolderNameOf(const std::wstring& userName);
  // What the write timer runs: hands the queued vCards and pictures to a
  // new writer thread unless one still writes. GUI thread.
  void WriteCachedFiles();
  // True while a writer thread writes.
  bool IsWriting() const { return writing_; }

  // The key a URL is cached under: its path and query when it is an
  // "http(s)://" URL of a lower-case host with a path, else the whole URL.
  static std::wstring UrlKey(const std::wstring& url);
  // Whether a text may name a file or folder of the cache.
  static bool IsSafeName(const std::wstring& name);
  // A file's path in `folder`, empty when the folder is or the name is not
  // safe to use. Any thread.
  static std::string FilePath(const std::string& folder, const std::wstring& name);

  // A card or picture no batch has written yet: the writer makes its path
  // and key line itself, so that handing a batch over costs nothing.
  struct PendingFile {
    std::wstring id;
    std::wstring key;
    boost::shared_ptr<const std::string> data;
    bool image = false;
  };

 private:
  struct Entry {
    std::wstring vcardUrl;
    boost::shared_ptr<const std::string> vcardData;
    std::wstring imageUrl;
    boost::shared_ptr<const std::string> imageData;
  };

  bool ReadVcardCacheFile(const std::wstring& contactId, const std::wstring& key);
  bool ReadImageCacheFile(const std::wstring& contactId, const std::wstring& key);
  // The cache folder as a path (UTF-8), empty when it has none.
  std::string CacheFolder() const;
  std::string FilePath(const std::wstring& name) const;
  bool WriteMedia(const std::wstring& path, const std::string& data);
  void CreateCacheDirectory(bool userFolder) const;
  void OnServerSettingChanged();
  void OnUserAccountEvent(const UserAccountEventPtr& event);
  void ArmWriteTimer();
  void ArmFlushTimer();
  void JoinWriter();

  IUserAccount& owner_;
  ITimerSource& timers_;
  std::unordered_map<std::wstring, Entry> entries_;
  std::set<std::wstring> mediaFiles_;
  boost::shared_ptr<boost::signals2::scoped_connection> serverConnection_;
  boost::shared_ptr<boost::signals2::scoped_connection> userConnection_;
  boost::shared_ptr<boost::signals2::scoped_connection> eventConnection_;
  std::unique_ptr<IOneShotTimer> flushTimer_;
  std::unique_ptr<IOneShotTimer> writeTimer_;
  // What no batch has taken yet, each card and picture once (its place in
  // the queue by contact id).
  void Queue(const std::wstring& id, const std::wstring& key, const boost::shared_ptr<const std::string>& data,
             bool image);
  std::vector<PendingFile> queue_;
  std::unordered_map<std::wstring, std::size_t> queuedVcards_;
  std::unordered_map<std::wstring, std::size_t> queuedImages_;
  std::thread writer_;
  std::atomic<bool> writing_{false};
  std::atomic<bool> stop_{false};
};

}  // namespace mdl
