/*
 * Moves whole files between disk and strings through binary streams, so that no line-ending
 * translation alters a byte.
 */
#include "files.h"

#include <fstream>
#include <sstream>

#include <boost/filesystem/operations.hpp>
#include <gtest/gtest.h>

#include "brisolutils/text_conversions.h"

namespace testsupport {

std::string ReadFile(const boost::filesystem::path& file) {
  std::ifstream in(file.string(), std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

void WriteFile(const boost::filesystem::path& file, const std::string& bytes) {
  boost::filesystem::create_directories(file.parent_path());
  std::ofstream out(file.string(), std::ios::binary);
  out << bytes;
  // Closing flushes the buffered bytes before the check below, so a write that fails only then, as
  // on a full disk, is still reported.
  out.close();
  if (!out) ADD_FAILURE() << "could not write " << file.string();
}

std::wstring WidePath(const boost::filesystem::path& path) { return brisol::Utf8ToWide(path.string()); }

}  // namespace testsupport
