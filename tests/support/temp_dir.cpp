/*
 * Creates a randomly named folder and removes it again, dropping any removal error.
 */
#include "support/temp_dir.h"

#include <boost/filesystem/operations.hpp>

namespace testsupport {

TempDir::TempDir()
    : path_(boost::filesystem::temp_directory_path() /
            boost::filesystem::unique_path("vozerudiv-test-%%%%-%%%%-%%%%")) {
  boost::filesystem::create_directories(path_);
}

TempDir::~TempDir() {
  // An exception leaving the destructor would end the test process.
  boost::system::error_code ignored;
  boost::filesystem::remove_all(path_, ignored);
}

}  // namespace testsupport
