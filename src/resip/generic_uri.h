#pragma once

#include "resip/parser_category.h"

namespace resip {

// "<http://example.com/ring.wav>;info=alert-autoanswer;delay=0": a URI of
// any scheme, kept as text, with the header value's parameters.
class GenericUri : public ParserCategory {
 public:
  GenericUri() = default;
  explicit GenericUri(const Data& uri) : uri_(uri) {}

  const Data& uri() const { return uri_; }
  Data& uri() { return uri_; }

  void parse(ParseBuffer& pb) override;
  std::ostream& encodeParsed(std::ostream& out) const override;

 private:
  Data uri_;
};

}  // namespace resip
