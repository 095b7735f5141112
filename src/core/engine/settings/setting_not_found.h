#pragma once

#include <exception>
#include <string>
#include <utility>

#include <boost/exception/exception.hpp>

namespace mdl {

// A setting that a caller requires is missing, or a stored record does not
// match what the caller looks for. The text names what was looked up.
class SettingNotFound : public virtual boost::exception, public virtual std::exception {
 public:
  explicit SettingNotFound(std::string text) : text_(std::move(text)) {}

  const char* what() const noexcept override { return text_.c_str(); }

 private:
  std::string text_;
};

}  // namespace mdl
