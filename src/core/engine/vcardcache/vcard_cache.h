#pragma once

#include <set>
#include <string>

#include <boost/noncopyable.hpp>

#include "engine/vcardcache/ivcard_cache.h"

namespace mdl {

class ISettingsManager;

// The account's cache folder: the program's data folder, "cache", and a
// folder for the signed-in user ("/server/user-name", with every character
// that could leave the folder or is unsafe in a name percent-encoded).
// Folders are made for the user alone (0700), files readable by the user
// alone (0600). Voicemail and fax files are written at once, through a
// temporary file renamed into place, and deleted when the cache goes:
// they do not outlive the session. GUI thread.
class VcardCache : public IVcardCache, private boost::noncopyable {
 public:
  explicit VcardCache(ISettingsManager& settings);
  ~VcardCache() override;

  bool WriteVoicemail(std::int64_t itemId, const std::string& data) override;
  bool HasVoicemail(std::int64_t itemId) const override;
  std::wstring GetVoicemailPath(std::int64_t itemId) const override;
  bool WriteFax(std::int64_t itemId, const std::string& data) override;
  bool HasFax(std::int64_t itemId) const override;
  std::wstring GetFaxPath(std::int64_t itemId) const override;

  // Computed anew at each use; empty without a data folder.
  std::wstring GetCacheDirectory() const;
  // The user name as one safe folder name.
  static std::wstring FolderNameOf(const std::wstring& userName);

 private:
  bool WriteMediaFile(const std::wstring& path, const std::string& data);

  ISettingsManager& settings_;
  std::set<std::wstring> mediaFiles_;
};

}  // namespace mdl
