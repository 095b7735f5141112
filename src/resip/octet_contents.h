#pragma once

#include "resip/contents.h"

namespace resip {

// A body of a type no factory knows: its bytes, unparsed. Also the body
// for application/octet-stream.
class OctetContents : public Contents {
 public:
  static const Mime& getStaticType();

  OctetContents();
  OctetContents(const Data& octets, const Mime& type = getStaticType());
  OctetContents(const HeaderFieldValue& raw, const Mime& type);

  std::unique_ptr<Contents> clone() const override;
  void parse(ParseBuffer& pb) override;
  std::ostream& encodeParsed(std::ostream& out) const override;

  const Data& octets() const;
  Data& octets();

 private:
  Data octets_;
};

}  // namespace resip
