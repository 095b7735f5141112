/*
 * Reads and writes a number with an optional comment in parentheses and parameters, refusing text
 * left after them.
 */
#include "resip/uint32_category.h"

#include <ostream>

#include "resip/parse_buffer.h"

namespace resip {

void UInt32Category::parse(ParseBuffer& pb) {
  pb.skipLWS();
  value_ = pb.uInt32();
  pb.skipLWS();
  if (!pb.eof() && *pb.position() == '(') {
    const char* from = pb.position();
    pb.skipToChar(')');
    pb.skipChar(')');
    // The parentheses stay in the comment: "120 (moving)" gives "(moving)", so encodeParsed adds
    // only a blank.
    comment_ = pb.data(from);
  }
  params_.parse(pb, ';', "; \t\r\n");
  pb.skipLWS();
  if (!pb.eof()) pb.fail(__FILE__, __LINE__, "unexpected text after the number");
}

std::ostream& UInt32Category::encodeParsed(std::ostream& out) const {
  out << value_;
  if (!comment_.empty()) out << ' ' << comment_;
  params_.encode(out, ';');
  return out;
}

}  // namespace resip
