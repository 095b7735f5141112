#pragma once

#include "resip/contents.h"

namespace resip {

// A text body: text/plain by default ("Record: on", an instant message in
// UTF-8), or any other textual type given at construction
// (application/dtmf-relay).
class PlainContents : public Contents {
 public:
  static const Mime& getStaticType();

  PlainContents();
  explicit PlainContents(const Data& text, const Mime& type = getStaticType());
  PlainContents(const HeaderFieldValue& raw, const Mime& type);

  std::unique_ptr<Contents> clone() const override;
  void parse(ParseBuffer& pb) override;
  std::ostream& encodeParsed(std::ostream& out) const override;

  const Data& text() const;
  Data& text();

 private:
  Data text_;
};

}  // namespace resip
