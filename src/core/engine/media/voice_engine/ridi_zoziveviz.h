#pragma once

#include <exception>
#include <string>
#include <utility>

#include <boost/exception/exception.hpp>

// A call into the media library failed: the text names the step, the code is
// the library's last error (VoEBase::LastError) unless the thrower says
// otherwise.
class RidiZoziveviz : public virtual std::exception, public virtual boost::exception {
 public:
  RidiZoziveviz(std::string message, int code) : message_(std::move(message)), code_(code) {}

  const char* what() const noexcept override { return message_.c_str(); }
  const std::string& Message() const { return message_; }
  int Code() const { return code_; }

 private:
  std::string message_;
  int code_;
};
