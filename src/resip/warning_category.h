#pragma once

#include "resip/parser_category.h"

namespace resip {

// "Warning: 399 host.example.com \"text\"".
class WarningCategory : public ParserCategory {
 public:
  WarningCategory() = default;

  int code() const { return code_; }
  int& code() { return code_; }
  const Data& hostname() const { return hostname_; }
  Data& hostname() { return hostname_; }
  const Data& text() const { return text_; }
  Data& text() { return text_; }

  void parse(ParseBuffer& pb) override;
  std::ostream& encodeParsed(std::ostream& out) const override;

 private:
  int code_ = 0;
  Data hostname_;
  Data text_;
};

}  // namespace resip
