#include "platform/linux/audio/device_id_map.h"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <climits>
#include <cstring>
#include <fstream>
#include <set>
#include <utility>
#include <vector>

#include <boost/filesystem/operations.hpp>

#include "brisolutils/log.h"
#include "brisolutils/text_conversions.h"
#include "platform/linux/audio/audio_log.h"
#include "platform/user_folders.h"

namespace wave {

namespace {

namespace fs = boost::filesystem;

const char* const kDirectionWord[2] = {"in", "out"};
const char kHeader[] =
    "# Wave device ids of the sound server's devices: direction, id, name. An id is never reused.";

// Device names are the server's; any byte may turn up. The ones that would break a line, and the
// escape character itself, are written as %XX.
std::string Escape(const std::string& name) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string escaped;
  for (const unsigned char c : name) {
    if (c < 0x20 || c == 0x7f || c == '%') {
      escaped += '%';
      escaped += kHex[c >> 4];
      escaped += kHex[c & 0xf];
    } else {
      escaped += static_cast<char>(c);
    }
  }
  return escaped;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

bool Unescape(const std::string& text, std::string& name) {
  name.clear();
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      name += text[i];
      continue;
    }
    const int high = i + 2 < text.size() ? HexDigit(text[i + 1]) : -1;
    const int low = high >= 0 ? HexDigit(text[i + 2]) : -1;
    if (low < 0) {
      return false;
    }
    name += static_cast<char>(high * 16 + low);
    i += 2;
  }
  return !name.empty();
}

struct DescriptorCloser {
  explicit DescriptorCloser(int fd) : fd(fd) {}
  ~DescriptorCloser() {
    if (fd >= 0) ::close(fd);
  }
  DescriptorCloser(const DescriptorCloser&) = delete;
  DescriptorCloser& operator=(const DescriptorCloser&) = delete;
  int fd;
};

bool WriteAll(int fd, const std::string& bytes) {
  std::size_t written = 0;
  while (written < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    written += static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace

DeviceIdMap::DeviceIdMap(fs::path file) : file_(std::move(file)) {}

fs::path DeviceIdMap::DefaultFile() { return platform::DataFolder() / "audio-device-ids"; }

int DeviceIdMap::Id(bool isOutput, const std::string& name) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!loaded_) {
    Load();
    loaded_ = true;
  }
  Direction& direction = directions_[isOutput ? 1 : 0];
  const auto known = direction.ids.find(name);
  if (known != direction.ids.end()) {
    return known->second;
  }
  const int id = direction.next;
  direction.ids.emplace(name, id);
  // INT_MAX names are more than any machine will see; the guard only keeps the count defined.
  if (direction.next < INT_MAX) {
    ++direction.next;
  }
  BLOG_INFO(::wave::log_channel::audio) << L"Sound device " << brisol::Utf8ToWide(name) << L" is wave device "
                                        << (isOutput ? L"out " : L"in ") << id;
  Save();
  return id;
}

std::optional<std::string> DeviceIdMap::Name(bool isOutput, int id) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!loaded_) {
    Load();
    loaded_ = true;
  }
  for (const auto& [name, known] : directions_[isOutput ? 1 : 0].ids) {
    if (known == id) {
      return name;
    }
  }
  return std::nullopt;
}

void DeviceIdMap::Load() {
  boost::system::error_code error;
  const fs::file_status status = fs::status(file_, error);
  if (status.type() == fs::file_not_found) {
    return;
  }
  std::ifstream in(file_.string(), std::ios::binary);
  if (error || status.type() != fs::regular_file || !in) {
    writable_ = false;
    BLOG_WARNING(::wave::log_channel::audio) << L"Can't read the wave device ids in " << file_.wstring();
    return;
  }
  std::set<int> taken[2];
  std::string line;
  int lineNumber = 0;
  while (std::getline(in, line)) {
    ++lineNumber;
    if (line.empty() || line[0] == '#') {
      continue;
    }
    const std::size_t first = line.find(' ');
    const std::size_t second = first == std::string::npos ? std::string::npos : line.find(' ', first + 1);
    const std::string word = line.substr(0, first);
    const int d = word == kDirectionWord[0] ? 0 : word == kDirectionWord[1] ? 1 : -1;
    int id = -1;
    if (second != std::string::npos) {
      const char* begin = line.data() + first + 1;
      const char* end = line.data() + second;
      const auto parsed = std::from_chars(begin, end, id);
      if (parsed.ec != std::errc() || parsed.ptr != end || begin == end) {
        id = -1;
      }
    }
    if (d < 0 || id < 0) {
      BLOG_WARNING(::wave::log_channel::audio)
          << L"Skipping line " << lineNumber << L" of " << file_.wstring();
      continue;
    }
    Direction& direction = directions_[d];
    // An id seen in the file is spent, whether or not its line can be used.
    if (id >= direction.next) {
      direction.next = id < INT_MAX ? id + 1 : INT_MAX;
    }
    std::string name;
    if (!Unescape(line.substr(second + 1), name) || taken[d].count(id) || direction.ids.count(name)) {
      BLOG_WARNING(::wave::log_channel::audio)
          << L"Skipping line " << lineNumber << L" of " << file_.wstring();
      continue;
    }
    taken[d].insert(id);
    direction.ids.emplace(std::move(name), id);
  }
  if (in.bad()) {
    writable_ = false;
    BLOG_WARNING(::wave::log_channel::audio) << L"Can't read the wave device ids in " << file_.wstring();
  }
}

void DeviceIdMap::Save() {
  if (!writable_) {
    return;
  }
  std::string text = std::string(kHeader) + "\n";
  for (int d = 0; d < 2; ++d) {
    std::vector<std::pair<int, const std::string*>> byId;
    for (const auto& entry : directions_[d].ids) {
      byId.emplace_back(entry.second, &entry.first);
    }
    std::sort(byId.begin(), byId.end());
    for (const auto& entry : byId) {
      text += std::string(kDirectionWord[d]) + " " + std::to_string(entry.first) + " " +
              Escape(*entry.second) + "\n";
    }
  }

  boost::system::error_code error;
  fs::create_directories(file_.parent_path(), error);
  std::string temporary = file_.string() + ".XXXXXX";
  const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
  if (fd < 0) {
    BLOG_WARNING(::wave::log_channel::audio) << L"Can't store the wave device ids in " << file_.wstring()
                                             << L": " << brisol::Utf8ToWide(std::strerror(errno));
    return;
  }
  bool stored = false;
  {
    DescriptorCloser closer(fd);
    stored = WriteAll(fd, text) && ::fsync(fd) == 0;
  }
  // The new file replaces the old one whole or not at all, so a crash never leaves half a map.
  if (stored && ::rename(temporary.c_str(), file_.c_str()) == 0) {
    DescriptorCloser folder(::open(file_.parent_path().empty() ? "." : file_.parent_path().c_str(),
                                   O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder.fd >= 0) {
      ::fsync(folder.fd);
    }
    return;
  }
  const int why = errno;
  ::unlink(temporary.c_str());
  BLOG_WARNING(::wave::log_channel::audio) << L"Can't store the wave device ids in " << file_.wstring()
                                           << L": " << brisol::Utf8ToWide(std::strerror(why));
}

}  // namespace wave
