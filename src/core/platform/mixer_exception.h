#pragma once
// The error types of the audio layer: device lists, line controls, the voice
// environment and the mixer all throw these. The text that says what failed
// is in mdl::err_msg; callers log boost::diagnostic_information.

#include <cstdint>
#include <exception>
#include <string>
#include <utility>

#include <boost/exception/exception.hpp>
#include <boost/exception/info.hpp>

#include "brisolutils/exceptions.h"

namespace mdl {

// A mixer line's component type or a control type.
typedef boost::error_info<struct tag_err_control_type, std::uint32_t> err_control_type;
// A mixer line's source index.
typedef boost::error_info<struct tag_err_source, std::uint32_t> err_source;

}  // namespace mdl

class MixerException : public virtual std::exception, public virtual boost::exception {
 public:
  MixerException() = default;
  MixerException(std::string message, std::int32_t code) : message_(std::move(message)), code_(code) {}
  MixerException(const MixerException&) = default;

  const char* what() const noexcept override { return message_.c_str(); }
  const std::string& Message() const { return message_; }
  std::int32_t Code() const { return code_; }

 private:
  std::string message_;
  std::int32_t code_ = 0;
};

// No suitable mixer line or control exists.
class MixerControlTypeException : public MixerException {
 public:
  MixerControlTypeException() = default;
  MixerControlTypeException(std::string message, std::int32_t code)
      : MixerException(std::move(message), code) {}
  MixerControlTypeException(const MixerControlTypeException&) = default;
};
