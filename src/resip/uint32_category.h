#pragma once

#include <cstdint>

#include "resip/parser_category.h"

namespace resip {

// A number with parameters: Content-Length, Expires, Max-Forwards,
// Retry-After ("120 (moving);duration=60": the comment is kept).
class UInt32Category : public ParserCategory {
 public:
  UInt32Category() = default;
  explicit UInt32Category(std::uint32_t value) : value_(value) {}

  std::uint32_t value() const { return value_; }
  std::uint32_t& value() { return value_; }
  const Data& comment() const { return comment_; }
  Data& comment() { return comment_; }

  void parse(ParseBuffer& pb) override;
  std::ostream& encodeParsed(std::ostream& out) const override;

 private:
  std::uint32_t value_ = 0;
  Data comment_;
};

using ExpiresCategory = UInt32Category;

}  // namespace resip
