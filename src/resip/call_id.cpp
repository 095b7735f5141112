/*
 * Splits a call identifier from its parameters and writes both back, refusing an empty identifier
 * or leftover text.
 */
#include "resip/call_id.h"

#include <ostream>

#include "resip/parse_buffer.h"

namespace resip {

void CallID::parse(ParseBuffer& pb) {
  pb.skipLWS();
  const char* from = pb.position();
  // In "a@b;to-tag=1" the identifier is "a@b"; the semicolon stays for params_.
  pb.skipToOneOf("; \t\r\n");
  value_ = pb.data(from);
  if (value_.empty()) pb.fail(__FILE__, __LINE__, "expected a call identifier");
  params_.parse(pb, ';', "; \t\r\n");
  pb.skipLWS();
  if (!pb.eof()) pb.fail(__FILE__, __LINE__, "unexpected text after the call identifier");
}

std::ostream& CallID::encodeParsed(std::ostream& out) const {
  out << value_;
  params_.encode(out, ';');
  return out;
}

}  // namespace resip
