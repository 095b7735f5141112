#pragma once

#include <exception>
#include <string>
#include <utility>

#include <boost/exception/exception.hpp>

namespace mdl {

// A configuration document that cannot be read: not well-formed, or a value
// that must be a number is none. The text says what the reader met; no
// settings object results.
class SettingsException : public virtual boost::exception, public virtual std::exception {
 public:
  explicit SettingsException(std::string text) : text_(std::move(text)) {}

  const char* what() const noexcept override { return text_.c_str(); }

 private:
  std::string text_;
};

}  // namespace mdl
