#include "sip_manager/utils/name_addr_header_value.h"

#include "resip/parse_buffer.h"

namespace mdl {

const resip::NameAddr& NameAddrHeaderValue::GetNameAddr() {
  if (!read_) {
    read_ = true;
    resip::ParseBuffer pb(raw_.value());
    pb.skipWhitespace();
    const char* start = pb.position();
    pb.skipToEnd();
    nameAddr_ = resip::NameAddr(pb.data(start));
  }
  return nameAddr_;
}

}  // namespace mdl
