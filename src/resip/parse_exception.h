#pragma once

#include "resip/base_exception.h"

namespace resip {

// Text that is not what the grammar of a URI, header, start line or body
// allows. The message names what was expected and, where it is known, the
// place: the context (for example the header's name) and the offending text.
class ParseException : public BaseException {
 public:
  using BaseException::BaseException;
  const char* name() const noexcept override { return "ParseException"; }
};

}  // namespace resip
