#include "resip/warning_category.h"

#include <ostream>

#include "resip/parse_buffer.h"

namespace resip {

void WarningCategory::parse(ParseBuffer& pb) {
  pb.skipLWS();
  const char* from = pb.position();
  const auto code = pb.uInt32();
  if (pb.position() - from != 3) pb.fail(__FILE__, __LINE__, "expected a three-digit warning code");
  code_ = static_cast<int>(code);
  pb.skipLWS();
  from = pb.position();
  pb.skipNonWhitespace();
  hostname_ = pb.data(from);
  if (hostname_.empty()) pb.fail(__FILE__, __LINE__, "expected a warning agent");
  pb.skipLWS();
  text_ = parseQuoted(pb);
  pb.skipLWS();
  if (!pb.eof()) pb.fail(__FILE__, __LINE__, "unexpected text after the warning text");
}

std::ostream& WarningCategory::encodeParsed(std::ostream& out) const {
  out << code_ << ' ' << hostname_ << ' ';
  encodeQuoted(out, text_);
  return out;
}

}  // namespace resip
