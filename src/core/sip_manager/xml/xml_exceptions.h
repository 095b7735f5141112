#pragma once
// Failures of the XML readers. A reader raises ParseException for a document
// that is not well-formed or holds a value it cannot take, and
// InternalException when the parser cannot be set up (the parse is then
// refused rather than run with unsafe settings).

#include <exception>
#include <string>

#include <boost/exception/exception.hpp>

namespace XMLSAX {

// A narrow message that what() returns.
class Exception : public virtual boost::exception, public virtual std::exception {
 public:
  explicit Exception(std::string message) : message_(std::move(message)) {}
  const char* what() const noexcept override { return message_.c_str(); }

 private:
  std::string message_;
};

class ParseException : public Exception {
 public:
  using Exception::Exception;
};

class InternalException : public Exception {
 public:
  using Exception::Exception;
};

}  // namespace XMLSAX
