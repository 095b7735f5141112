#pragma once

#include <vector>

#include "resip/parser_category.h"

namespace resip {

// "Privacy: id;user" — the privacy values of one header value.
class PrivacyCategory : public ParserCategory {
 public:
  PrivacyCategory() = default;

  const std::vector<Data>& value() const { return values_; }
  std::vector<Data>& value() { return values_; }

  void parse(ParseBuffer& pb) override;
  std::ostream& encodeParsed(std::ostream& out) const override;

 private:
  std::vector<Data> values_;
};

}  // namespace resip
