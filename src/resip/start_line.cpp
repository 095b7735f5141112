#include "resip/start_line.h"

#include <cstring>
#include <ostream>

#include "resip/parameter_list.h"
#include "resip/parse_buffer.h"

namespace resip {
namespace {

void parseVersion(ParseBuffer& pb, Data& version) {
  const char* from = pb.position();
  pb.skipNonWhitespace();
  version = pb.data(from);
  if (!version.isEqualNoCase("SIP/2.0")) pb.fail(__FILE__, __LINE__, "unsupported SIP version");
  version = "SIP/2.0";
}

}  // namespace

RequestLine::RequestLine(MethodTypes method, const Uri& uri) : method_(method), methodName_(getMethodName(method)), uri_(uri) {}

void RequestLine::setMethod(MethodTypes method) {
  method_ = method;
  methodName_ = getMethodName(method);
}

void RequestLine::setMethodName(const Data& name) {
  methodName_ = name;
  method_ = getMethodType(name.view());
}

void RequestLine::parse(ParseBuffer& pb) {
  const char* from = pb.position();
  while (!pb.eof() && isTokenChar(*pb.position())) pb.skipChar();
  setMethodName(pb.data(from));
  if (methodName_.empty()) pb.fail(__FILE__, __LINE__, "expected a method");
  pb.skipChar(' ');
  from = pb.position();
  pb.skipNonWhitespace();
  ParseBuffer uriBuffer(from, static_cast<std::size_t>(pb.position() - from), "Request-URI");
  uri_.parse(uriBuffer);
  // Headers belong to a URI that says how to form a request, never to the
  // request itself (RFC 3261 19.1.1).
  if (findUriHeaders(std::string_view(from, static_cast<std::size_t>(pb.position() - from))) != std::string_view::npos)
    pb.fail(__FILE__, __LINE__, "headers in the Request-URI");
  pb.skipChar(' ');
  parseVersion(pb, version_);
  if (!pb.eof()) pb.fail(__FILE__, __LINE__, "unexpected text after the SIP version");
}

std::ostream& RequestLine::encode(std::ostream& out) const {
  return out << (method_ == UNKNOWN ? methodName_ : getMethodName(method_)) << ' ' << uri_ << ' ' << version_;
}

void StatusLine::parse(ParseBuffer& pb) {
  parseVersion(pb, version_);
  pb.skipChar(' ');
  const char* from = pb.position();
  const auto code = pb.uInt32();
  if (pb.position() - from != 3 || code < 100 || code > 699) pb.fail(__FILE__, __LINE__, "bad status code");
  code_ = static_cast<int>(code);
  if (pb.eof()) return;  // a missing reason phrase is tolerated
  pb.skipChar(' ');
  from = pb.position();
  pb.skipToEnd();
  reason_ = pb.data(from);
}

std::ostream& StatusLine::encode(std::ostream& out) const { return out << version_ << ' ' << code_ << ' ' << reason_; }

}  // namespace resip
