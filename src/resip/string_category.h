#pragma once

#include "resip/parser_category.h"

namespace resip {

// A header value read as text: Subject, User-Agent, every extension header.
class StringCategory : public ParserCategory {
 public:
  StringCategory() = default;
  explicit StringCategory(const Data& value) : value_(value) {}

  const Data& value() const { return value_; }
  Data& value() { return value_; }

  void parse(ParseBuffer& pb) override;
  std::ostream& encodeParsed(std::ostream& out) const override;

 private:
  Data value_;
};

}  // namespace resip
