#pragma once

#include <string_view>

#include "resip/data.h"

namespace resip {

enum MethodTypes {
  UNKNOWN,
  ACK,
  BYE,
  CANCEL,
  INFO,
  INVITE,
  MESSAGE,
  NOTIFY,
  OPTIONS,
  PRACK,
  PUBLISH,
  REFER,
  REGISTER,
  SUBSCRIBE,
  UPDATE,
  MAX_METHODS
};

// The method of a name (case-sensitive, as RFC 3261 says); UNKNOWN for any
// other token.
MethodTypes getMethodType(std::string_view name);
const Data& getMethodName(MethodTypes method);

}  // namespace resip
