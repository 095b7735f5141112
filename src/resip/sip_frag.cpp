/*
 * Carries a SIP message fragment as a body: parse passes the rest of the buffer to
 * SipMessage::parseFragment, encodeParsed writes that message back through encodeSipFrag, and both
 * message() accessors call checkParsed before they hand out message_.
 */
#include "resip/sip_frag.h"

#include <ostream>

#include "resip/parse_buffer.h"

namespace resip {

const Mime& SipFrag::getStaticType() {
  static const Mime type("message", "sipfrag");
  return type;
}

SipFrag::SipFrag() : Contents(getStaticType()) {}

SipFrag::SipFrag(const HeaderFieldValue& raw, const Mime& type) : Contents(raw, type) {}

std::unique_ptr<Contents> SipFrag::clone() const { return std::make_unique<SipFrag>(*this); }

void SipFrag::parse(ParseBuffer& pb) {
  const char* from = pb.position();
  pb.skipToEnd();
  message_ = SipMessage::parseFragment(pb.data(from));
}

std::ostream& SipFrag::encodeParsed(std::ostream& out) const { return message_.encodeSipFrag(out); }

SipMessage& SipFrag::message() {
  checkParsed();
  return message_;
}

const SipMessage& SipFrag::message() const {
  checkParsed();
  return message_;
}

}  // namespace resip
