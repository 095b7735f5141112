#include "platform/platform_utils.h"

#include <dlfcn.h>
#include <link.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>

#include <boost/algorithm/string/trim.hpp>

#include "brisolutils/log.h"
#include "brisolutils/text_conversions.h"
#include "platform/linux/os_release.h"

namespace {

struct MallocFree {
  void operator()(char* memory) const { std::free(memory); }
};

bool ProgramFile(std::string& file, std::string& error) {
  std::string buffer(PATH_MAX, '\0');
  const ssize_t length = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
  if (length < 0 || static_cast<std::size_t>(length) >= buffer.size()) {
    error = length < 0 ? std::strerror(errno) : "the program's path is too long";
    return false;
  }
  file.assign(buffer.data(), static_cast<std::size_t>(length));
  return true;
}

bool ModuleFile(ModuleHandle module, std::string& file, std::string& error) {
  if (module == nullptr) {
    return ProgramFile(file, error);
  }
  Dl_info info{};
  link_map* map = nullptr;
  if (dladdr1(module, &info, reinterpret_cast<void**>(&map), RTLD_DL_LINKMAP) == 0 || map == nullptr) {
    error = "no module holds that address";
    return false;
  }
  // The program's own entry has no name; dladdr would offer argv[0], which
  // need not be a path at all.
  if (map->l_name == nullptr || *map->l_name == '\0') {
    return ProgramFile(file, error);
  }
  if (std::strchr(map->l_name, '/') == nullptr) {
    error = std::string("the module has no file: ") + map->l_name;
    return false;
  }
  file = map->l_name;
  return true;
}

// One value of an os-release text, unquoted the way its shell-like syntax
// asks; false when the key isn't there.
bool OsReleaseValue(const std::string& content, const std::string& key, std::string& value) {
  std::istringstream lines(content);
  std::string line;
  while (std::getline(lines, line)) {
    boost::algorithm::trim_left(line);
    if (line.compare(0, key.size() + 1, key + "=") != 0) {
      continue;
    }
    const std::string raw = line.substr(key.size() + 1);
    value.clear();
    if (!raw.empty() && (raw[0] == '"' || raw[0] == '\'')) {
      const char quote = raw[0];
      for (std::size_t i = 1; i < raw.size() && raw[i] != quote; ++i) {
        if (quote == '"' && raw[i] == '\\' && i + 1 < raw.size()) {
          ++i;
        }
        value += raw[i];
      }
    } else {
      value = boost::algorithm::trim_right_copy(raw);
    }
    return true;
  }
  return false;
}

}  // namespace

namespace platform {

std::wstring PrettyNameFrom(const std::vector<boost::filesystem::path>& osReleaseFiles) {
  for (const boost::filesystem::path& file : osReleaseFiles) {
    std::ifstream in(file.string(), std::ios::binary);
    if (!in) {
      continue;
    }
    const std::string content{std::istreambuf_iterator<char>(in), {}};
    std::string name;
    if (OsReleaseValue(content, "PRETTY_NAME", name) && !name.empty()) {
      return brisol::Utf8ToWide(name);
    }
    break;
  }
  return L"Linux";
}

}  // namespace platform

bool GetModulePath(std::wstring& path, ModuleHandle module) {
  std::string file;
  std::string error;
  if (!ModuleFile(module, file, error)) {
    BLOG_ERROR(brisol::log_channel::engine) << L"Could not get module file name, error " << brisol::Utf8ToWide(error);
    return false;
  }
  if (const std::unique_ptr<char, MallocFree> resolved{::realpath(file.c_str(), nullptr)}) {
    file = resolved.get();
  }
  const std::size_t slash = file.rfind('/');
  path = brisol::Utf8ToWide(slash == 0 ? std::string("/") : file.substr(0, slash));
  BLOG_TRACE(brisol::log_channel::engine) << L"Module Path is: " << path;
  return true;
}

std::wstring GetWindowsVersionName() { return platform::PrettyNameFrom({"/etc/os-release", "/usr/lib/os-release"}); }

int ResolveWaveDeviceId(const std::map<int, std::wstring>& devices, int deviceId) {
  if (deviceId != -1) {
    return deviceId;
  }
  return devices.empty() ? 0 : devices.begin()->first;
}
