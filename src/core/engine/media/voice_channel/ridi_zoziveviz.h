#pragma once

#include <exception>
#include <string>
#include <utility>

// A media-library call that failed: the text names the operation, the code
// is the library's last error code (0 when the library gave none).
class RidiZoziveviz : public std::exception {
 public:
  RidiZoziveviz(std::string message, int code) : message_(std::move(message)), code_(code) {}

  const char* what() const noexcept override { return message_.c_str(); }
  const std::string& Message() const { return message_; }
  int Code() const { return code_; }

 private:
  std::string message_;
  int code_;
};
