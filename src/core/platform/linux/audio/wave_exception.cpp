#include "platform/wave_exception.h"

#include <boost/exception/get_error_info.hpp>

namespace wave {

const char* WaveException::what() const noexcept {
  const std::string* message = boost::get_error_info<mdl::err_msg>(*this);
  return message ? message->c_str() : "wave::WaveException";
}

}  // namespace wave
