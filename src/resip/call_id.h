#pragma once

#include "resip/parser_category.h"

namespace resip {

// A Call-ID, or the value of Replaces and Join: the call identifier with
// the parameters to-tag, from-tag and early-only.
class CallID : public ParserCategory {
 public:
  CallID() = default;
  explicit CallID(const Data& value) : value_(value) {}

  const Data& value() const { return value_; }
  Data& value() { return value_; }

  void parse(ParseBuffer& pb) override;
  std::ostream& encodeParsed(std::ostream& out) const override;

  friend bool operator==(const CallID& a, const CallID& b) { return a.value_ == b.value_; }

 private:
  Data value_;
};

using CallId = CallID;

}  // namespace resip
