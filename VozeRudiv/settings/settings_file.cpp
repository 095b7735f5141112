/*
 * Reads the settings file whole and replaces it whole, so that a reader finds either the old
 * contents or the new. Replace writes a temporary file in the same folder, syncs and closes it,
 * renames it over the settings file and then syncs the folder; the order is what protects the old
 * contents. Errors up to the rename are thrown, later ones only logged. RemoveStaleTemporaries
 * clears what an interrupted Replace left, recognising it by the prefix both share.
 */
#include "settings/settings_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <utility>
#include <vector>

#include <boost/filesystem/operations.hpp>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "brisolutils/exceptions.h"
#include "brisolutils/log.h"
#include "brisolutils/text_conversions.h"

namespace mdl {

namespace {

// The error number is an argument because errno may change while the message is built or a caller
// cleans up.
[[noreturn]] void ThrowSystemError(const std::string& what, const boost::filesystem::path& path, int error) {
  MDL_THROW(SettingsFileError() << err_msg(what + " " + path.string() + ": " + std::strerror(error))
                                << err_code(error));
}

// Closes a descriptor that is still open when an error leaves the scope.
class FileDescriptor {
 public:
  // Takes over the descriptor; a negative one, from a failed open, is allowed and never closed.
  explicit FileDescriptor(int fd) : fd_(fd) {}
  ~FileDescriptor() {
    if (fd_ >= 0) {
      ::close(fd_);
    }
  }
  // Two copies would close the same number twice, and by then it may belong to another file.
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;

  int Get() const { return fd_; }
  // close() reports write-back errors of some file systems: they count.
  int Close() {
    const int result = ::close(fd_);
    // Given up even when close fails: Linux has released the number by then, and the destructor
    // must not close it again.
    fd_ = -1;
    return result;
  }

 private:
  int fd_;
};

// Makes the renamed name itself durable, which syncing the file does not do. It doesn't throw, as
// the new contents are already in place.
void SyncFolder(const boost::filesystem::path& folder) {
  FileDescriptor fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (fd.Get() < 0 || ::fsync(fd.Get()) != 0) {
    // The rename is done; only its durability across a power loss is less
    // certain.
    BLOG_WARNING(brisol::log_channel::general)
        << L"Can't sync settings folder " << brisol::Utf8ToWide(folder.string()) << L": "
        << brisol::Utf8ToWide(std::strerror(errno));
  }
}

}  // namespace

SettingsFile::SettingsFile(boost::filesystem::path path) : path_(std::move(path)) {}

// Returns false only when there is no file; an empty file gives true with empty contents.
bool SettingsFile::Read(std::string& contents) const {
  contents.clear();
  FileDescriptor fd(::open(path_.c_str(), O_RDONLY | O_CLOEXEC));
  if (fd.Get() < 0) {
    if (errno == ENOENT) {
      return false;
    }
    ThrowSystemError("Can't open", path_, errno);
  }
  char buffer[16384];
  for (;;) {
    // A read may return less than the buffer holds, so only 0 means the end: 20000 bytes take at
    // least two reads and a last one that returns 0.
    const ssize_t count = ::read(fd.Get(), buffer, sizeof(buffer));
    if (count < 0) {
      if (errno == EINTR) {
        continue;
      }
      const int error = errno;
      // The caller must not take the part read so far for the settings.
      contents.clear();
      ThrowSystemError("Can't read", path_, error);
    }
    if (count == 0) {
      return true;
    }
    contents.append(buffer, static_cast<std::size_t>(count));
  }
}

void SettingsFile::Replace(const std::string& contents) const {
  const boost::filesystem::path folder = path_.parent_path();
  if (!folder.empty()) {
    boost::system::error_code error;
    boost::filesystem::create_directories(folder, error);
    if (error) {
      ThrowSystemError("Can't create", folder, error.value());
    }
  }

  // A unique name: two instances of the program must not write into the
  // same temporary file. mkstemp gives it mode 0600, which the renamed file
  // keeps.
  std::string temporaryName = (folder / TemporaryPrefix()).string() + "XXXXXX";
  // mkostemp writes the name it chose over the X characters, so it needs a writable buffer that
  // ends in a null.
  std::vector<char> nameBuffer(temporaryName.begin(), temporaryName.end());
  nameBuffer.push_back('\0');
  FileDescriptor fd(::mkostemp(nameBuffer.data(), O_CLOEXEC));
  if (fd.Get() < 0) {
    ThrowSystemError("Can't create a temporary file for", path_, errno);
  }
  temporaryName = nameBuffer.data();

  // Keeps the first error. Once it is set, the later steps are skipped, except closing.
  int error = 0;
  const char* data = contents.data();
  std::size_t left = contents.size();
  while (left > 0 && error == 0) {
    const ssize_t written = ::write(fd.Get(), data, left);
    if (written < 0) {
      if (errno != EINTR) {
        error = errno;
      }
    } else {
      // write may take only part: of 10000 bytes with 4096 written, the next round starts at byte
      // 4096 with 5904 left.
      data += written;
      left -= static_cast<std::size_t>(written);
    }
  }
  // Must come before the rename, else a power loss could leave the new name on contents that never
  // reached the disk.
  if (error == 0 && ::fsync(fd.Get()) != 0) {
    error = errno;
  }
  // Close stands first in the condition so that it runs after an earlier error too.
  if (fd.Close() != 0 && error == 0) {
    error = errno;
  }
  if (error == 0 && ::rename(temporaryName.c_str(), path_.c_str()) != 0) {
    error = errno;
  }
  if (error != 0) {
    ::unlink(temporaryName.c_str());
    ThrowSystemError("Can't write", path_, error);
  }
  // A path without a folder lies in the current one, and open needs a name for it.
  SyncFolder(folder.empty() ? boost::filesystem::path(".") : folder);
}

// Call it while no Replace of the same file is under way: a temporary file still being written
// matches as well. A folder that can't be listed ends the loop and gives 0.
std::size_t SettingsFile::RemoveStaleTemporaries() const {
  const boost::filesystem::path folder = path_.parent_path().empty() ? "." : path_.parent_path();
  const std::string prefix = TemporaryPrefix();
  std::size_t removed = 0;
  boost::system::error_code error;
  for (boost::filesystem::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
    const std::string name = it->path().filename().string();
    // For "a.dat", "a.dat.tmp.Xy12Zw" matches, while "a.dat" and the bare prefix don't.
    if (name.size() > prefix.size() && name.compare(0, prefix.size(), prefix) == 0) {
      // Kept apart from error, so that one file that can't be removed doesn't end the loop.
      boost::system::error_code removeError;
      if (boost::filesystem::remove(it->path(), removeError)) {
        ++removed;
      }
    }
  }
  if (removed > 0) {
    BLOG_WARNING(brisol::log_channel::general)
        << L"Removed " << removed << L" unfinished settings file(s) beside "
        << brisol::Utf8ToWide(path_.string());
  }
  return removed;
}

// Replace and RemoveStaleTemporaries both build on this name; if they differed, leftovers would
// stay.
std::string SettingsFile::TemporaryPrefix() const { return path_.filename().string() + ".tmp."; }

}  // namespace mdl
