#pragma once

#include "resip/base_exception.h"

namespace resip {

// The base of the dialog usages (sessions, subscriptions, publications);
// the stack side defines its members. Its exception is what a usage throws
// when an operation is not allowed in its present state (an offer while an
// offer/answer exchange is open).
class DialogUsage {
 public:
  class Exception : public BaseException {
   public:
    using BaseException::BaseException;
    const char* name() const noexcept override { return "DialogUsage::Exception"; }
  };
};

}  // namespace resip
