#include "resip/call_id.h"

namespace resip {

void CallID::parse(ParseBuffer& pb) { value_ = parseValueAndParameters(pb, "call identifier"); }

std::ostream& CallID::encodeParsed(std::ostream& out) const { return encodeValueAndParameters(out, value_); }

}  // namespace resip
