/*
 * Holds a body as plain bytes: parse takes everything up to the end and encodeParsed writes it
 * back untouched, with no escaping or line-end handling.
 */
#include "resip/octet_contents.h"

#include <ostream>

#include "resip/parse_buffer.h"

namespace resip {

const Mime& OctetContents::getStaticType() {
  static const Mime type("application", "octet-stream");
  return type;
}

OctetContents::OctetContents() : Contents(getStaticType()) {}

OctetContents::OctetContents(const Data& octets, const Mime& type) : Contents(type), octets_(octets) {}

OctetContents::OctetContents(const HeaderFieldValue& raw, const Mime& type) : Contents(raw, type) {}

std::unique_ptr<Contents> OctetContents::clone() const { return std::make_unique<OctetContents>(*this); }

void OctetContents::parse(ParseBuffer& pb) {
  const char* from = pb.position();
  // There is no syntax to check, so an empty body simply gives empty octets.
  pb.skipToEnd();
  octets_ = pb.data(from);
}

std::ostream& OctetContents::encodeParsed(std::ostream& out) const { return out << octets_; }

const Data& OctetContents::octets() const {
  checkParsed();
  return octets_;
}

Data& OctetContents::octets() {
  // Marks the body changed, so edits made through the returned reference are written instead of
  // the raw bytes.
  checkParsed();
  return octets_;
}

}  // namespace resip
