#pragma once

#include "resip/name_addr.h"
#include "resip/string_category.h"

namespace mdl {

// An extension header's value read as a name-address when first asked for
// ("Brisol-ACD-Support", for one).
class NameAddrHeaderValue {
 public:
  explicit NameAddrHeaderValue(const resip::StringCategory& raw) : raw_(raw) {}

  // Reads the text on the first call that succeeds; throws
  // resip::ParseException on every call when it is not a name-address.
  const resip::NameAddr& GetNameAddr();

 private:
  resip::NameAddr nameAddr_;
  bool read_ = false;
  resip::StringCategory raw_;
};

}  // namespace mdl
