/*
 * Carries a whole body as one text, which parsing and encoding leave unchanged.
 */
#include "resip/plain_contents.h"

#include <ostream>

#include "resip/parse_buffer.h"

namespace resip {

const Mime& PlainContents::getStaticType() {
  // Built on the first call, so it is ready even for the initialiser of another static object.
  static const Mime type("text", "plain");
  return type;
}

PlainContents::PlainContents() : Contents(getStaticType()) {}

PlainContents::PlainContents(const Data& text, const Mime& type) : Contents(type), text_(text) {}

PlainContents::PlainContents(const HeaderFieldValue& raw, const Mime& type) : Contents(raw, type) {}

std::unique_ptr<Contents> PlainContents::clone() const { return std::make_unique<PlainContents>(*this); }

void PlainContents::parse(ParseBuffer& pb) {
  const char* from = pb.position();
  pb.skipToEnd();
  text_ = pb.data(from);
}

std::ostream& PlainContents::encodeParsed(std::ostream& out) const { return out << text_; }

// After construction from raw bytes text_ stays empty until parse() runs, so both accessors go
// through checkParsed() before they touch it.
const Data& PlainContents::text() const {
  checkParsed();
  return text_;
}

Data& PlainContents::text() {
  checkParsed();
  return text_;
}

}  // namespace resip
