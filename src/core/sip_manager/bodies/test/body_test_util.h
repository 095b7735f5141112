#pragma once
// Bodies as the SIP layer receives and sends them.

#include <memory>
#include <string>

#include "resip/contents.h"
#include "resip/header_field_value.h"

namespace bodytest {

// A body of type T made from received bytes, not parsed yet.
template <class T>
T Received(const std::string& bytes) {
  return T(resip::HeaderFieldValue(resip::Data(bytes)), T::getStaticType());
}

// The bytes the stack would send.
inline std::string Sent(const resip::Contents& body) { return body.getBodyData().str(); }

}  // namespace bodytest
