#pragma once

#include "resip/base_exception.h"

namespace resip {

// Thrown by a handle used after its usage is gone, or never set.
class HandleException : public BaseException {
 public:
  HandleException(const char* file, int line) : BaseException("Reference to unitialized handle.", file, line) {}
  const char* name() const noexcept override { return "HandleException"; }
};

}  // namespace resip
