#include "resip/string_category.h"

#include <ostream>

#include "resip/parse_buffer.h"

namespace resip {

void StringCategory::parse(ParseBuffer& pb) {
  pb.skipLWS();
  const char* from = pb.position();
  pb.skipToEnd();
  const char* to = pb.position();
  while (to > from && (to[-1] == ' ' || to[-1] == '\t')) --to;
  value_ = Data(from, static_cast<std::size_t>(to - from));
}

std::ostream& StringCategory::encodeParsed(std::ostream& out) const { return out << value_; }

}  // namespace resip
