#include "engine/vcardcache/vcard_cache.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include <boost/filesystem.hpp>

#include "brisolutils/log.h"
#include "brisolutils/text_conversions.h"
#include "engine/settings/isettings_manager.h"

namespace mdl {

namespace fs = boost::filesystem;

namespace {

bool Exists(const std::wstring& path) {
  if (path.empty()) return false;
  boost::system::error_code error;
  return fs::exists(fs::path(brisol::WideToUtf8(path)), error) && !error;
}

// Writes all of `data` to the descriptor; false on any short or failed write.
bool WriteAll(int fd, const std::string& data) {
  std::size_t done = 0;
  while (done < data.size()) {
    const ssize_t written = ::write(fd, data.data() + done, data.size() - done);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    done += static_cast<std::size_t>(written);
  }
  return true;
}

}  // namespace

VcardCache::VcardCache(ISettingsManager& settings) : settings_(settings) {}

VcardCache::~VcardCache() {
  for (const std::wstring& path : mediaFiles_) {
    boost::system::error_code ignored;
    fs::remove(fs::path(brisol::WideToUtf8(path)), ignored);
  }
}

std::wstring VcardCache::FolderNameOf(const std::wstring& userName) {
  if (userName.empty()) return L"_";
  std::wstring name;
  for (const wchar_t c : userName) {
    const bool safe = (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z') || (c >= L'0' && c <= L'9') ||
                      c == L'-' || c == L'_' || c == L'@' || c == L'+' || (c == L'.' && !name.empty());
    if (safe) {
      name += c;
    } else {
      for (const unsigned char byte : brisol::WideToUtf8(std::wstring(1, c))) {
        wchar_t hex[4];
        std::swprintf(hex, 4, L"%%%02X", byte);
        name += hex;
      }
    }
  }
  return name;
}

std::wstring VcardCache::GetCacheDirectory() const {
  const std::wstring data = settings_.GetDataDirectory(false);
  if (data.empty()) return std::wstring();
  return (fs::path(brisol::WideToUtf8(data)) / "cache" /
          brisol::WideToUtf8(FolderNameOf(settings_.GetString(L"/server/user-name", L""))))
      .wstring();
}

std::wstring VcardCache::GetVoicemailPath(std::int64_t itemId) const {
  const std::wstring folder = GetCacheDirectory();
  return folder.empty() ? folder : (fs::path(folder) / (std::to_wstring(itemId) + L"_voicemail.wav")).wstring();
}

std::wstring VcardCache::GetFaxPath(std::int64_t itemId) const {
  const std::wstring folder = GetCacheDirectory();
  return folder.empty() ? folder : (fs::path(folder) / (std::to_wstring(itemId) + L"_fax.pdf")).wstring();
}

bool VcardCache::HasVoicemail(std::int64_t itemId) const { return Exists(GetVoicemailPath(itemId)); }

bool VcardCache::HasFax(std::int64_t itemId) const { return Exists(GetFaxPath(itemId)); }

bool VcardCache::WriteVoicemail(std::int64_t itemId, const std::string& data) {
  return WriteMediaFile(GetVoicemailPath(itemId), data);
}

bool VcardCache::WriteFax(std::int64_t itemId, const std::string& data) {
  return WriteMediaFile(GetFaxPath(itemId), data);
}

bool VcardCache::WriteMediaFile(const std::wstring& path, const std::string& data) {
  if (path.empty()) {
    BLOG_WARNING(brisol::log_channel::engine) << L"VcardCache: no data folder to write media files into";
    return false;
  }
  const fs::path target(brisol::WideToUtf8(path));
  const fs::path folder = target.parent_path();
  boost::system::error_code error;
  // Each missing folder for the user alone.
  fs::path made;
  for (const fs::path& part : folder) {
    made /= part;
    if (!fs::exists(made, error)) ::mkdir(made.c_str(), 0700);
  }
  const std::string temporary = target.string() + ".part";
  const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) {
    BLOG_WARNING(brisol::log_channel::engine) << L"VcardCache: can't write " << path;
    return false;
  }
  const bool written = WriteAll(fd, data);
  const bool closed = ::close(fd) == 0;
  if (!written || !closed || ::rename(temporary.c_str(), target.c_str()) != 0) {
    ::unlink(temporary.c_str());
    BLOG_WARNING(brisol::log_channel::engine) << L"VcardCache: writing " << path << L" failed";
    return false;
  }
  mediaFiles_.insert(path);
  return true;
}

}  // namespace mdl
