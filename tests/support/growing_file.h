#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <string>

#include <boost/filesystem/path.hpp>

namespace testsupport {

// A file read as it grows, such as a log a test polls while it waits: each
// Text() reads only what was appended since the last one (a log of a few MB
// read whole every 20 ms kept a core busy). A file that shrank or was made
// anew (another inode, or other first bytes) is read from its start again;
// one that is not there reads as empty.
class GrowingFile {
 public:
  const std::string& Text(const boost::filesystem::path& path) {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
      text_.clear();
      return text_;
    }
    struct stat info {};
    char start[256];
    const std::size_t kept = std::min(text_.size(), sizeof start);
    if (fstat(fd, &info) != 0 || info.st_ino != inode_ || static_cast<std::size_t>(info.st_size) < text_.size() ||
        pread(fd, start, kept, 0) != static_cast<ssize_t>(kept) || text_.compare(0, kept, start, kept) != 0) {
      text_.clear();
    }
    inode_ = info.st_ino;
    char buffer[65536];
    for (ssize_t got; (got = pread(fd, buffer, sizeof buffer, static_cast<off_t>(text_.size()))) > 0;) {
      text_.append(buffer, static_cast<std::size_t>(got));
    }
    close(fd);
    return text_;
  }

 private:
  ino_t inode_ = 0;
  std::string text_;
};

}  // namespace testsupport
