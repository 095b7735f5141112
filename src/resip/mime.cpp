/*
 * Reads a content type as type, slash, subtype and parameters, and writes it back in that form.
 * The comparisons look at type and subtype only, so a Mime can serve as a look-up key whatever its
 * parameters are.
 */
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
  // Whitespace around the slash is skipped and not kept: "text / plain" is written back as
  // "text/plain".
  pb.skipWhitespace();
  pb.skipChar('/');
  pb.skipWhitespace();
  from = pb.position();
  while (!pb.eof() && isTokenChar(*pb.position())) pb.skipChar();
  subType_ = pb.data(from);
  if (subType_.empty()) pb.fail(__FILE__, __LINE__, "expected a media subtype");
  params_.parse(pb, ';', ";, \t\r\n");
  pb.skipLWS();
  // Whatever the parameter list did not consume is an error, so "text/plain x" is refused rather
  // than cut short.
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

namespace {

// ASCII case-insensitive three-way comparison, without copies: the content
// type table compares types on every look-up.
// Types and subtypes are ASCII tokens (RFC 2045): their case is ASCII's,
// whatever the program's locale says of other bytes.
int compareNoCase(std::string_view a, std::string_view b) {
  // Going through unsigned char keeps bytes above 127 positive, so they sort after ASCII on every
  // platform.
  const auto lower = [](char c) {
    const auto u = static_cast<unsigned char>(c);
    return u >= 'A' && u <= 'Z' ? u + ('a' - 'A') : u;
  };
  const std::size_t n = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i) {
    const int x = lower(a[i]);
    const int y = lower(b[i]);
    if (x != y) return x < y ? -1 : 1;
  }
  // With equal common prefixes the shorter text comes first: "sip" sorts before "sipfrag".
  return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

}  // namespace

// The subtype decides only between equal types: "multipart/mixed" sorts before
// "multipart/related", and both before "text/plain".
bool operator<(const Mime& a, const Mime& b) {
  const int byType = compareNoCase(a.type_.view(), b.type_.view());
  return byType != 0 ? byType < 0 : compareNoCase(a.subType_.view(), b.subType_.view()) < 0;
}

}  // namespace resip
