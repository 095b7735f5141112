#pragma once

#include "resip/contents.h"
#include "resip/sip_message.h"

namespace resip {

// message/sipfrag (RFC 3420): a message fragment, typically the status
// line of a referred request ("SIP/2.0 180 Ringing").
class SipFrag : public Contents {
 public:
  static const Mime& getStaticType();

  SipFrag();
  SipFrag(const HeaderFieldValue& raw, const Mime& type);

  std::unique_ptr<Contents> clone() const override;
  void parse(ParseBuffer& pb) override;
  std::ostream& encodeParsed(std::ostream& out) const override;

  SipMessage& message();
  const SipMessage& message() const;

 private:
  SipMessage message_;
};

}  // namespace resip
