#include "resip/name_addr.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <ostream>

#include "resip/parse_buffer.h"

namespace resip {

NameAddr::NameAddr(const Data& text) {
  ParseBuffer pb(text, "NameAddr");
  parse(pb);
}

void NameAddr::parse(ParseBuffer& pb) {
  displayName_.clear();
  allContacts_ = false;
  params_.clear();
  pb.skipLWS();
  if (!pb.eof() && *pb.position() == '*') {
    pb.skipChar();
    pb.skipLWS();
    if (!pb.eof()) pb.fail(__FILE__, __LINE__, "unexpected text after '*'");
    allContacts_ = true;
    uri_ = Uri();
    return;
  }
  bool bracketed = false;
  if (!pb.eof() && *pb.position() == '"') {
    displayName_ = parseQuoted(pb);
    pb.skipLWS();
    if (pb.eof() || *pb.position() != '<') pb.fail(__FILE__, __LINE__, "expected '<' after the display name");
    bracketed = true;
  } else {
    // A display name of tokens before '<', or a bare address.
    const char* from = pb.position();
    pb.skipToOneOf("<;,\"");
    if (!pb.eof() && *pb.position() == '<') {
      const char* to = pb.position();
      while (to > from && (to[-1] == ' ' || to[-1] == '\t' || to[-1] == '\r' || to[-1] == '\n')) --to;
      std::string name(from, static_cast<std::size_t>(to - from));
      // Line breaks are blanks here as in a quoted name (and as written).
      std::replace_if(name.begin(), name.end(), [](char c) { return c == '\r' || c == '\n'; }, ' ');
      displayName_ = Data(std::move(name));
      bracketed = true;
    } else {
      pb.reset(from);
    }
  }
  if (bracketed) {
    pb.skipChar('<');
    pb.skipLWS();
    const char* from = pb.position();
    pb.skipToChar('>');
    const char* to = pb.position();
    pb.skipChar('>');
    while (to > from && (to[-1] == ' ' || to[-1] == '\t')) --to;
    ParseBuffer uriBuffer(from, static_cast<std::size_t>(to - from), "NameAddr URI");
    uri_.parse(uriBuffer);
  } else {
    // Without brackets, parameters belong to the header value, not the URI.
    const char* from = pb.position();
    pb.skipToOneOf("; \t\r\n");
    // A URI with headers must be in brackets (RFC 3261 20): written back, it
    // would get them and mean something else.
    const std::string_view address(from, static_cast<std::size_t>(pb.position() - from));
    if (findUriHeaders(address) != std::string_view::npos)
      pb.fail(__FILE__, __LINE__, "'?' in an address without brackets");
    ParseBuffer uriBuffer(from, static_cast<std::size_t>(pb.position() - from), "NameAddr URI");
    uri_.parse(uriBuffer);
  }
  params_.parse(pb, ';', ";, \t\r\n");
  pb.skipLWS();
  if (!pb.eof()) pb.fail(__FILE__, __LINE__, "unexpected text after the address");
}

std::ostream& NameAddr::encodeParsed(std::ostream& out) const {
  if (allContacts_) return out << '*';
  if (!displayName_.empty()) {
    encodeQuoted(out, displayName_);
    out << ' ';
  }
  out << '<' << uri_ << '>';
  params_.encode(out, ';');
  return out;
}

}  // namespace resip
