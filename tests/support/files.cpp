#include "files.h"

#include <fstream>
#include <sstream>

#include "brisolutils/text_conversions.h"

namespace testsupport {

std::string ReadFile(const boost::filesystem::path& file) {
  std::ifstream in(file.string(), std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

std::wstring WidePath(const boost::filesystem::path& path) { return brisol::Utf8ToWide(path.string()); }

}  // namespace testsupport
