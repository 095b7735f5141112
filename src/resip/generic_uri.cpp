/*
 * Reads and writes a URI in angle brackets with its parameters after it; the text between the
 * brackets is copied as it stands.
 */
#include "resip/generic_uri.h"

#include <ostream>

#include "resip/parse_buffer.h"

namespace resip {

void GenericUri::parse(ParseBuffer& pb) {
  pb.skipLWS();
  pb.skipChar('<');
  const char* from = pb.position();
  pb.skipToChar('>');
  uri_ = pb.data(from);
  pb.skipChar('>');
  params_.parse(pb, ';', "; \t\r\n");
  pb.skipLWS();
  // Text left over is an error, so each value must arrive alone.
  if (!pb.eof()) pb.fail(__FILE__, __LINE__, "unexpected text after the URI");
}

std::ostream& GenericUri::encodeParsed(std::ostream& out) const {
  out << '<' << uri_ << '>';
  params_.encode(out, ';');
  return out;
}

}  // namespace resip
