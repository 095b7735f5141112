#pragma once

#include <exception>
#include <string>

#include <boost/exception/exception.hpp>
#include <boost/exception/info.hpp>

#include "brisolutils/exceptions.h"

namespace wave {

// The path of the wave file that did not load (UTF-8, as the file system names it).
typedef boost::error_info<struct tag_err_source_filename, std::string> err_source_filename;

// Loading or playing a sound failed. Carries mdl::err_file, err_line, err_msg, in most cases err_code,
// and err_source_filename for files that do not load.
struct WaveException : virtual boost::exception, virtual std::exception {
  // The err_msg text, so that whoever shows what() says what failed.
  const char* what() const noexcept override;
};

}  // namespace wave
