/*
 * Holds a CSeq value as a number and a method, the method being stored as enumerator and as name.
 */
#pragma once

#include <cstdint>

#include "resip/method_types.h"
#include "resip/parser_category.h"

namespace resip {

// "CSeq: 4711 INVITE".
class CSeqCategory : public ParserCategory {
 public:
  CSeqCategory() = default;
  CSeqCategory(MethodTypes method, std::uint32_t sequence);

  std::uint32_t sequence() const { return sequence_; }
  std::uint32_t& sequence() { return sequence_; }
  MethodTypes method() const { return method_; }
  // Assigning here leaves methodName_ untouched; encodeParsed() uses that name only while the
  // enumerator is UNKNOWN.
  MethodTypes& method() { return method_; }
  // The method's name as written, also for UNKNOWN.
  const Data& unknownMethodName() const { return methodName_; }

  void parse(ParseBuffer& pb) override;
  std::ostream& encodeParsed(std::ostream& out) const override;

 private:
  MethodTypes method_ = UNKNOWN;
  Data methodName_;
  std::uint32_t sequence_ = 0;
};

}  // namespace resip
