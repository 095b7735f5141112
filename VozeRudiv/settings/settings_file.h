#pragma once

#include <cstddef>
#include <exception>
#include <string>

#include <boost/exception/exception.hpp>
#include <boost/filesystem/path.hpp>

namespace mdl {

// Reading or replacing a settings file failed; carries err_msg and, from
// the system, err_code (errno).
struct SettingsFileError : virtual boost::exception, virtual std::exception {};

// One settings file, read whole and replaced whole. A replacement is written
// to a temporary file beside it ("<name>.tmp.XXXXXX"), synced and renamed over
// it, then the folder is synced: a crash at any moment leaves either the old
// file or the new one, never a mix.
class SettingsFile {
 public:
  explicit SettingsFile(boost::filesystem::path path);

  const boost::filesystem::path& Path() const { return path_; }

  // The file's bytes; false, with contents emptied, when there is no file.
  // Throws SettingsFileError when it exists but cannot be read.
  bool Read(std::string& contents) const;

  // Creates the folder when needed. Throws SettingsFileError; the file is
  // then as it was and no temporary file is left.
  void Replace(const std::string& contents) const;

  // Removes the temporary files that interrupted replacements left behind;
  // returns how many. They are never read: the file itself is complete.
  std::size_t RemoveStaleTemporaries() const;

 private:
  std::string TemporaryPrefix() const;

  boost::filesystem::path path_;
};

}  // namespace mdl
