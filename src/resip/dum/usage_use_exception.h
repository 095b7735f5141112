#pragma once

#include "resip/base_exception.h"

namespace resip {

// A usage asked for something it cannot do now (an INFO on a session that
// is not connected).
class UsageUseException : public BaseException {
 public:
  using BaseException::BaseException;
  const char* name() const noexcept override { return "UsageUseException"; }
};

}  // namespace resip
