/*
 * Reads and writes a sequence number and method, keeping the method both as an enumerator and as
 * text so that an unlisted one can be written back.
 */
#include "resip/cseq_category.h"

#include <ostream>

#include "resip/parse_buffer.h"

namespace resip {

CSeqCategory::CSeqCategory(MethodTypes method, std::uint32_t sequence)
    : method_(method), methodName_(getMethodName(method)), sequence_(sequence) {}

void CSeqCategory::parse(ParseBuffer& pb) {
  pb.skipLWS();
  sequence_ = pb.uInt32();
  // The blank is compulsory, so "4711INVITE" is refused.
  if (pb.eof() || (*pb.position() != ' ' && *pb.position() != '\t'))
    pb.fail(__FILE__, __LINE__, "expected blank after the sequence number");
  pb.skipLWS();
  const char* from = pb.position();
  while (!pb.eof() && isTokenChar(*pb.position())) pb.skipChar();
  methodName_ = pb.data(from);
  if (methodName_.empty()) pb.fail(__FILE__, __LINE__, "expected a method");
  method_ = getMethodType(methodName_.view());
  pb.skipLWS();
  if (!pb.eof()) pb.fail(__FILE__, __LINE__, "unexpected text after the method");
}

std::ostream& CSeqCategory::encodeParsed(std::ostream& out) const {
  // A known method is written from its enumerator, so a change made through method() takes effect.
  return out << sequence_ << ' ' << (method_ == UNKNOWN ? methodName_ : getMethodName(method_));
}

}  // namespace resip
