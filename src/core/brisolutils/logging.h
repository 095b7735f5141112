#pragma once

#include <string>

#include <boost/shared_ptr.hpp>

namespace brisol {

struct LoggingImpl;

// The process-wide logging facility. Records go to rotating files in one
// folder while file output is on and are discarded otherwise. The
// application holds the object for its whole run; when the last holder lets
// go the object closes, and the next Instance() makes a new one.
class Logging {
 public:
  static boost::shared_ptr<Logging> Instance();

  ~Logging();
  Logging(const Logging&) = delete;
  Logging& operator=(const Logging&) = delete;

  // Sizes in MiB for the next EnableFileOutput; 0 leaves a size unchanged.
  // The total is what all closed files of the prefix may take together.
  void SetFileSizes(unsigned totalMiB, unsigned fileMiB);

  // Writes to <folder>/<prefix>_<date>-<counter>.log; an empty prefix is
  // "app". The header, when not empty, is the first line of every file.
  // The counter continues after the highest one already in the folder.
  // Failures of the files never reach the caller: like a file that cannot
  // be written, a folder that cannot be made fails each record in the
  // logging core, which hands that to its exception handler (the
  // application's); switching file output off and on again tries anew.
  void EnableFileOutput(const std::wstring& folder, const std::wstring& prefix, const std::string& header);
  void DisableFileOutput();
  void FlushLogFiles();

  // Deletes the prefix's log files and diagnostic mail files (.eml) from
  // the folder; false when any of them could not be deleted.
  bool RemoveLogFiles(const std::wstring& folder, const std::wstring& prefix);

  void Close();

 private:
  Logging();

  bool open_ = true;
  bool fileOutput_ = false;
  unsigned fileSizeMiB_ = 50;
  unsigned totalSizeMiB_ = 250;
  std::string header_;
  boost::shared_ptr<LoggingImpl> impl_;
};

}  // namespace brisol
