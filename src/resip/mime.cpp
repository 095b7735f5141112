#include "resip/mime.h"

#include <algorithm>
#include <cctype>
#include <ostream>

#include "resip/parse_buffer.h"

namespace resip {

Mime::Mime(const Data& type, const Data& subType) : type_(type), subType_(subType) {}

void Mime::parse(ParseBuffer& pb) {
  pb.skipLWS();
  const char* from = pb.position();
  while (!pb.eof() && isTokenChar(*pb.position())) pb.skipChar();
  type_ = pb.data(from);
  if (type_.empty()) pb.fail(__FILE__, __LINE__, "expected a media type");
  pb.skipWhitespace();
  pb.skipChar('/');
  pb.skipWhitespace();
  from = pb.position();
  while (!pb.eof() && isTokenChar(*pb.position())) pb.skipChar();
  subType_ = pb.data(from);
  if (subType_.empty()) pb.fail(__FILE__, __LINE__, "expected a media subtype");
  params_.parse(pb, ';', ";, \t\r\n");
  pb.skipLWS();
  if (!pb.eof()) pb.fail(__FILE__, __LINE__, "unexpected text after the media type");
}

std::ostream& Mime::encodeParsed(std::ostream& out) const {
  out << type_ << '/' << subType_;
  params_.encode(out, ';');
  return out;
}

bool operator==(const Mime& a, const Mime& b) {
  return a.type_.isEqualNoCase(b.type_) && a.subType_.isEqualNoCase(b.subType_);
}

bool operator<(const Mime& a, const Mime& b) {
  const auto lower = [](const Data& d) { return Data(d).lowercase(); };
  const Data at = lower(a.type_), bt = lower(b.type_);
  if (at != bt) return at < bt;
  return lower(a.subType_) < lower(b.subType_);
}

}  // namespace resip
