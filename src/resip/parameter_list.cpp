#include "resip/parameter_list.h"

#include <algorithm>
#include <cstring>
#include <ostream>

#include "resip/parse_buffer.h"
#include "resip/uri.h"

namespace resip {

namespace {

// The characters a URI parameter value may hold bare (RFC 3261 25.1,
// paramchar, besides letters and digits); ';', '?', '=' and the rest would
// end or split it.
constexpr const char* kUriValueAllowed = "[]/:&+$-_.!~*'()";

// gen-value = token / host / quoted-string: a value of only token
// characters, or a host (an IPv6 reference or address included), stays bare.
bool fitsBareHeaderValue(const Data& value) {
  for (char c : value.view()) {
    if (!isTokenChar(c) && c != ':' && c != '[' && c != ']') return false;
  }
  return true;
}

}  // namespace

const ParameterList::Parameter* ParameterList::find(std::string_view name) const {
  for (const auto& p : items_)
    if (isEqualNoCase(p.name.view(), name)) return &p;
  return nullptr;
}

ParameterList::Parameter* ParameterList::find(std::string_view name) {
  return const_cast<Parameter*>(static_cast<const ParameterList&>(*this).find(name));
}

ParameterList::Parameter& ParameterList::findOrAdd(std::string_view name) {
  if (Parameter* p = find(name)) return *p;
  items_.push_back(Parameter{Data(name), Data(), false, false});
  return items_.back();
}

void ParameterList::remove(std::string_view name) {
  std::erase_if(items_, [name](const Parameter& p) { return isEqualNoCase(p.name.view(), name); });
}

void ParameterList::parse(ParseBuffer& pb, char separator, const char* stops, Form form) {
  for (;;) {
    pb.skipLWS();
    if (pb.eof() || *pb.position() != separator) return;
    pb.skipChar();
    pb.skipLWS();
    const char* nameStart = pb.position();
    // '[' and ']' appear in names of some URI parameters in the wild; the
    // token rule plus those is lenient enough without letting '=' through.
    while (!pb.eof() && (isTokenChar(*pb.position()) || *pb.position() == '[' || *pb.position() == ']')) pb.skipChar();
    if (pb.position() == nameStart) pb.fail(__FILE__, __LINE__, "expected a parameter name");
    Parameter p;
    p.name = pb.data(nameStart);
    pb.skipWhitespace();
    if (!pb.eof() && *pb.position() == '=') {
      pb.skipChar();
      pb.skipWhitespace();
      p.hasValue = true;
      if (!pb.eof() && *pb.position() == '"') {
        p.value = parseQuoted(pb);
        p.quoted = true;
      } else {
        const char* valueStart = pb.position();
        pb.skipToOneOf(stops);
        p.value = form == Form::Uri ? unescape(pb.data(valueStart)) : pb.data(valueStart);
      }
    }
    items_.push_back(std::move(p));
  }
}

void ParameterList::encode(std::ostream& out, char separator, Form form) const {
  for (const auto& p : items_) {
    out << separator << p.name;
    // An empty text value is written as a parameter without value
    // (";x-recording"); only a quoted one keeps its "=\"\"".
    if (!p.hasValue || (p.value.empty() && !p.quoted)) continue;
    out << '=';
    if (p.quoted)
      encodeQuoted(out, p.value);
    else if (form == Form::Uri)
      out << escape(p.value, kUriValueAllowed);
    else if (fitsBareHeaderValue(p.value))
      out << p.value;
    else
      encodeQuoted(out, p.value);
  }
}

bool operator==(const ParameterList& a, const ParameterList& b) {
  if (a.items_.size() != b.items_.size()) return false;
  return std::all_of(a.items_.begin(), a.items_.end(), [&b](const ParameterList::Parameter& p) {
    const auto* q = b.find(p.name.view());
    return q && q->hasValue == p.hasValue && q->value == p.value;
  });
}

void encodeQuoted(std::ostream& out, const Data& text) {
  out << '"';
  for (char c : text.view()) {
    // CR and LF have no quoted form; written bare they would end the line.
    if (c == '\r' || c == '\n') {
      out << ' ';
      continue;
    }
    // A bare NUL is refused in a header; as a quoted pair it is allowed.
    if (c == '"' || c == '\\' || c == '\0') out << '\\';
    out << c;
  }
  out << '"';
}

Data parseQuoted(ParseBuffer& pb) {
  const char* from = pb.position();
  pb.skipQuotedString();
  std::string text;
  for (const char* p = from + 1; p < pb.position() - 1; ++p) {
    if (*p == '\\' && p + 1 < pb.position() - 1) ++p;
    // A line break inside quotes can only be folding, a blank (and is
    // written as one).
    text += *p == '\r' || *p == '\n' ? ' ' : *p;
  }
  return Data(std::move(text));
}

}  // namespace resip
