#pragma once

#include <boost/filesystem/path.hpp>

namespace testsupport {

// A fresh folder under the system's temporary folder, removed with all its
// contents when the object goes away. Each test gets its own, so CTest can
// run tests in parallel.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const boost::filesystem::path& Path() const { return path_; }

 private:
  boost::filesystem::path path_;
};

}  // namespace testsupport
