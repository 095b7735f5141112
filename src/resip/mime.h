#pragma once

#include "resip/parser_category.h"

namespace resip {

// A content type: "application/sdp", "multipart/related;boundary=x".
// Type and subtype compare without regard to case; parameters do not take
// part in comparison.
class Mime : public ParserCategory {
 public:
  Mime() = default;
  Mime(const Data& type, const Data& subType);

  const Data& type() const { return type_; }
  Data& type() { return type_; }
  const Data& subType() const { return subType_; }
  Data& subType() { return subType_; }

  void parse(ParseBuffer& pb) override;
  std::ostream& encodeParsed(std::ostream& out) const override;

  friend bool operator==(const Mime& a, const Mime& b);
  friend bool operator<(const Mime& a, const Mime& b);

 private:
  Data type_;
  Data subType_;
};

}  // namespace resip
