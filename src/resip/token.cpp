/*
 * Passes value_ to paired helpers that parse and write it with its parameters.
 */
#include "resip/token.h"

namespace resip {

void Token::parse(ParseBuffer& pb) { value_ = parseValueAndParameters(pb, "value"); }

std::ostream& Token::encodeParsed(std::ostream& out) const { return encodeValueAndParameters(out, value_); }

}  // namespace resip
