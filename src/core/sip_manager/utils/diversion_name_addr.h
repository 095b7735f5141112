#pragma once

#include <cstdint>

#include "resip/name_addr.h"

namespace mdl {

// One value of a Diversion header (RFC 5806) with its parameters.
class DiversionNameAddr : public resip::NameAddr {
 public:
  explicit DiversionNameAddr(const resip::NameAddr& value) : NameAddr(value) {}

  // Each parameter as the stack holds it (unquoted), or empty.
  resip::Data GetReason() const;
  resip::Data GetPrivacy() const;
  resip::Data GetScreen() const;
  // The leading number of the parameter; 0 when it is absent or has none.
  std::int32_t GetCounter() const;
  std::int32_t GetLimit() const;
};

}  // namespace mdl
