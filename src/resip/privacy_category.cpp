/*
 * Splits a header value into tokens at semicolons and joins them again; whitespace around the
 * tokens is accepted but not kept.
 */
#include "resip/privacy_category.h"

#include <ostream>

#include "resip/parse_buffer.h"

namespace resip {

void PrivacyCategory::parse(ParseBuffer& pb) {
  values_.clear();
  for (;;) {
    pb.skipLWS();
    const char* from = pb.position();
    while (!pb.eof() && isTokenChar(*pb.position())) pb.skipChar();
    // Catches an empty value: "id;" fails here just as an empty header does.
    if (pb.position() == from) pb.fail(__FILE__, __LINE__, "expected a privacy value");
    values_.push_back(pb.data(from));
    pb.skipLWS();
    if (pb.eof()) return;
    pb.skipChar(';');
  }
}

std::ostream& PrivacyCategory::encodeParsed(std::ostream& out) const {
  for (std::size_t i = 0; i < values_.size(); ++i) out << (i ? ";" : "") << values_[i];
  return out;
}

}  // namespace resip
