#pragma once

#include "resip/parser_category.h"

namespace resip {

// A value with parameters: an option tag ("timer"), an event package
// ("presence;id=1"), a reason ("Q.850;cause=16"), a Content-ID
// ("<part1@host>"), an entity tag.
class Token : public ParserCategory {
 public:
  Token() = default;
  explicit Token(const Data& value) : value_(value) {}

  const Data& value() const { return value_; }
  Data& value() { return value_; }

  void parse(ParseBuffer& pb) override;
  std::ostream& encodeParsed(std::ostream& out) const override;

  // Equal values, compared without regard to case; parameters are ignored.
  friend bool operator==(const Token& a, const Token& b) { return a.value_.isEqualNoCase(b.value_); }

 private:
  Data value_;
};

}  // namespace resip
