#include "sip_manager/utils/name_addr_header_value.h"

#include "resip/parse_buffer.h"

namespace mdl {

const resip::NameAddr& NameAddrHeaderValue::GetNameAddr() {
  if (!read_) {
    // Marked read only once it has read, so that every call on a text that is
    // not a name-address throws, not just the first.
    resip::ParseBuffer pb(raw_.value());
    pb.skipWhitespace();
    const char* start = pb.position();
    pb.skipToEnd();
    nameAddr_ = resip::NameAddr(pb.data(start));
    read_ = true;
  }
  return nameAddr_;
}

}  // namespace mdl
