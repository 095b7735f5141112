#pragma once

#include <exception>
#include <string>

namespace resip {

// Root of the SIP layer's exceptions: a message and the place that threw.
class BaseException : public std::exception {
 public:
  BaseException(std::string msg, std::string file, int line)
      : message_(std::move(msg)), file_(std::move(file)), line_(line) {}

  const char* what() const noexcept override { return message_.c_str(); }
  // The exception's type, for log lines.
  virtual const char* name() const noexcept = 0;

  const std::string& getMessage() const noexcept { return message_; }
  const std::string& getFile() const noexcept { return file_; }
  int getLine() const noexcept { return line_; }

 private:
  std::string message_;
  std::string file_;
  int line_;
};

}  // namespace resip
