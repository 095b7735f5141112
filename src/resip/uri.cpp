/*
 * Parses, writes, compares and orders URIs. SIP and SIPS URIs are split into user, password, host,
 * port, parameters and headers, a tel URI into number and parameters, and other schemes keep the
 * rest as opaque text. User and password are held unescaped and escaped again when written.
 * Embedded headers stay raw text until embedded() is first called, which builds a SipMessage from
 * them; from then on that message, when present, takes precedence over the text.
 */
#include "resip/uri.h"

#include <algorithm>
#include <cctype>
#include <compare>
#include <cstring>
#include <ostream>
#include <sstream>

#include "resip/parse_buffer.h"
#include "resip/parse_exception.h"
#include "resip/sip_message.h"

namespace resip {
namespace {

// RFC 3261 allows '?' unescaped in a user part, and this parser reads it so
// (see findUriHeaders), but a reader that looks for the headers before the
// '@' would take it as their start, so it is written escaped.
constexpr const char* kUserAllowed = "-_.!~*'()&=+$,;/";
constexpr const char* kPasswordAllowed = "-_.!~*'()&=+$,";
// Leaves out '&' and '=', which separate the headers and split name from value. Inside either they
// must be written as %26 and %3D, or parseEmbedded would cut the text there.
constexpr const char* kHeaderAllowed = "-_.!~*'()[]/?:+$";

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool isAlpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

bool isAlnum(char c) { return isAlpha(c) || (c >= '0' && c <= '9'); }

bool isHostChar(char c) { return isAlnum(c) || c == '-' || c == '.' || c == '_'; }

// The dot admits an address that ends in IPv4 form, such as ::ffff:192.0.2.1.
bool isIpv6Char(char c) { return std::isxdigit(static_cast<unsigned char>(c)) || c == ':' || c == '.'; }

// The cast keeps bytes from 0x80 up, which would be negative in a signed char, above the 0x20
// limit. Angle brackets and quotes are left out because they delimit a URI in the text around it.
bool isOpaqueChar(char c) { return static_cast<unsigned char>(c) > 0x20 && c != 0x7f && c != '<' && c != '>' && c != '"'; }

// Returns `to` when c is absent, so callers can use the result as the end of a piece without a
// null check.
const char* find(const char* from, const char* to, char c) {
  const void* p = std::memchr(from, c, static_cast<std::size_t>(to - from));
  return p ? static_cast<const char*>(p) : to;
}

}  // namespace

Data unescape(const Data& text) { return unescape(text.view()); }

Data unescape(std::string_view text) {
  if (std::memchr(text.data(), '%', text.size()) == nullptr) return Data(text);
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    // An escape needs two hex digits after the '%'. Anything else is copied as it stands: in "a%2"
    // the '%' is at index 1, 1 + 2 is not below the size 3, and the text comes back unchanged.
    if (text[i] == '%' && i + 2 < text.size()) {
      const int hi = hexValue(text[i + 1]);
      const int lo = hexValue(text[i + 2]);
      if (hi >= 0 && lo >= 0) {
        out += static_cast<char>(hi * 16 + lo);
        i += 2;
        continue;
      }
    }
    out += text[i];
  }
  return Data(std::move(out));
}

Data escape(const Data& text, const char* allowed) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size());
  for (char c : text.view()) {
    const auto u = static_cast<unsigned char>(c);
    // strchr also finds the terminating NUL of `allowed`, so a NUL byte has to be ruled out first;
    // it is written as %00.
    if (std::isalnum(u) || (c != '\0' && std::strchr(allowed, c))) {
      out += c;
    } else {
      out += '%';
      // High four bits first: '?' is 0x3F, which gives '3' and then 'F'.
      out += kHex[u >> 4];
      out += kHex[u & 15];
    }
  }
  return Data(std::move(out));
}

std::string_view::size_type findUriHeaders(std::string_view text) {
  const auto schemeEnd = text.find(':');
  if (schemeEnd == std::string_view::npos) return text.find('?');
  const std::string_view scheme = text.substr(0, schemeEnd);
  if (!isEqualNoCase(scheme, "sip") && !isEqualNoCase(scheme, "sips")) return text.find('?');
  // Neither a header name nor a header value holds a bare '@', so a '@' ends
  // the user part even after a '?', which a user part may hold.
  const auto at = text.find('@', schemeEnd);
  // In "sip:a?b@h?Subject=x" the '@' is at index 7, so the search skips the '?' at 5 and returns
  // 9. Without headers the result is npos.
  return text.find('?', at == std::string_view::npos ? schemeEnd : at);
}

Uri::Uri() = default;

Uri::Uri(const Data& text) {
  ParseBuffer pb(text, "Uri");
  parse(pb);
}

// The embedded message is cloned, because each Uri owns its own and the text it came from may
// already be cleared. The members are listed by hand, so a new one must be added here too or
// copies lose it.
Uri::Uri(const Uri& other)
    : ParserCategory(other),
      scheme_(other.scheme_),
      user_(other.user_),
      password_(other.password_),
      hasPassword_(other.hasPassword_),
      host_(other.host_),
      port_(other.port_),
      opaque_(other.opaque_),
      embeddedText_(other.embeddedText_),
      embedded_(other.embedded_ ? std::make_unique<SipMessage>(*other.embedded_) : nullptr) {}

Uri& Uri::operator=(const Uri& other) {
  if (this != &other) {
    // The copy is made before this object changes, so if copying throws, the old value is intact.
    Uri copy(other);
    *this = std::move(copy);
  }
  return *this;
}

Uri::Uri(Uri&& other) noexcept = default;
Uri& Uri::operator=(Uri&& other) noexcept = default;
Uri::~Uri() = default;

// An exact comparison is enough for a parsed URI because parse stores the scheme in lower case.
bool Uri::isSip() const { return scheme_ == "sip" || scheme_ == "sips"; }

Uri Uri::fromTel(const Uri& tel, const Uri& hostUri) {
  Uri sip;
  sip.scheme_ = hostUri.scheme_.empty() ? Data("sip") : hostUri.scheme_;
  // The user part is held unescaped and escaped as a whole when written, so
  // the number's parameters go in as they mean.
  std::string user = tel.user_.str();
  // Rebuilds the parameters as text: "+4930123" with ext=7 becomes the user "+4930123;ext=7". A
  // parameter with no value, or an empty one, is added as its bare name.
  for (const ParameterList::Parameter& p : tel.params_.items()) {
    user += ';' + p.name.str();
    if (p.hasValue && !p.value.empty()) user += '=' + p.value.str();
  }
  sip.user_ = Data(std::move(user));
  sip.host_ = hostUri.host_;
  sip.port_ = hostUri.port_;
  sip.param(p_user) = "phone";
  return sip;
}

Data Uri::getAor() const {
  Data aor = getAorNoPort();
  // Port 0 stands for no port given.
  if (port_ != 0) {
    // Appended, not `":" + std::to_string(...)`: GCC 12 warns of overlapping
    // copies (-Wrestrict) in that string's inlined insert at -O2.
    aor += ':';
    aor += Data(std::to_string(port_));
  }
  return aor;
}

Data Uri::getAorNoPort() const {
  // host_ holds an IPv6 address without its brackets. They are put back here, or the port that
  // getAor appends would read as part of the address.
  const Data host = host_.view().find(':') != std::string_view::npos ? "[" + host_ + "]" : host_;
  return user_.empty() ? host : user_ + "@" + host;
}

Uri Uri::getAorAsUri() const {
  Uri aor;
  aor.scheme_ = scheme_;
  aor.user_ = user_;
  aor.host_ = host_;
  aor.port_ = port_;
  // Keeps the text of a URI such as urn:service:sos, which has no user or host. Password,
  // parameters and headers are left out.
  aor.opaque_ = opaque_;
  return aor;
}

bool Uri::hasEmbedded() const {
  // Once the message exists it decides, since a caller may have changed it. Calling embedded() on
  // a URI without headers creates an empty message, and this still returns false.
  if (embedded_) return embedded_->hasHeaders();
  return !embeddedText_.empty();
}

// Builds the message once and then reuses it, which is why it can be called from a const method.
void Uri::parseEmbedded() const {
  if (embedded_) return;
  auto fragment = std::make_unique<SipMessage>();
  const char* p = embeddedText_.data();
  const char* end = p + embeddedText_.size();
  while (p < end) {
    const char* stop = find(p, end, '&');
    const char* equals = find(p, stop, '=');
    // The text is split at '&' and '=' before it is unescaped, so an escaped separator stays data:
    // "Subject=a%26b" gives one header with the value "a&b". A piece without '=' has an empty
    // value, and one with an empty name is skipped.
    const Data name = unescape(Data(p, static_cast<std::size_t>(equals - p)));
    const Data value = equals < stop ? unescape(Data(equals + 1, static_cast<std::size_t>(stop - equals - 1))) : Data();
    if (!name.empty()) {
      // "body" in a SIP URI names the message body and not a header, so it is not added as one.
      if (!name.isEqualNoCase("body")) fragment->addHeader(name, value);
    }
    p = stop + 1;
  }
  // Set only after all pieces are read, so an exception on the way leaves the URI unparsed and not
  // half filled.
  embedded_ = std::move(fragment);
}

SipMessage& Uri::embedded() {
  parseEmbedded();
  // The caller may edit the message through the returned reference, so the old text is dropped and
  // the message becomes the one source for writing and copying. The reference lasts until
  // removeEmbedded, a new parse or destruction.
  embeddedText_.clear();
  return *embedded_;
}

const SipMessage& Uri::embedded() const {
  parseEmbedded();
  return *embedded_;
}

void Uri::removeEmbedded() {
  embeddedText_.clear();
  embedded_.reset();
}

void Uri::parse(ParseBuffer& pb) {
  // Every field back to a new Uri's in place (keep in step with the
  // members): assigning a new Uri made and destroyed one per parse.
  scheme_.clear();
  user_.clear();
  password_.clear();
  hasPassword_ = false;
  host_.clear();
  port_ = 0;
  opaque_.clear();
  embeddedText_.clear();
  embedded_.reset();
  params_.clear();
  const char* from = pb.position();
  if (pb.eof() || !isAlpha(*pb.position())) pb.fail(__FILE__, __LINE__, "expected a URI scheme");
  while (!pb.eof() &&
         (isAlnum(*pb.position()) || *pb.position() == '+' || *pb.position() == '-' || *pb.position() == '.'))
    pb.skipChar();
  scheme_ = pb.data(from);
  // Schemes are compared without regard to case. Lowering once here lets the rest of the class
  // compare exactly, and "SIP:" is written back as "sip:".
  scheme_.lowercase();
  pb.skipChar(':');
  // A SIP or tel URI holds no white space (RFC 3261 25.1). A parameter value
  // would otherwise take it in and lose it when written in brackets.
  if (isSip() || scheme_ == "tel")
    for (const char* p = pb.position(); p < pb.end(); ++p)
      if (*p == ' ' || *p == '\t' || *p == '\r' || *p == '\n') pb.fail(__FILE__, __LINE__, "white space in URI");

  if (scheme_ == "tel") {
    from = pb.position();
    // A '?' ends the number, but headers are read only for SIP URIs, so a tel URI with a '?' is
    // refused.
    pb.skipToOneOf(";?");
    user_ = pb.data(from);
    if (user_.empty()) pb.fail(__FILE__, __LINE__, "expected a telephone number");
    for (char c : user_.view())
      if (!std::isxdigit(static_cast<unsigned char>(c)) && !std::strchr("+-.()*#pwxPWX", c))
        pb.fail(__FILE__, __LINE__, "bad character in telephone number");
    params_.parse(pb, ';', ";?", ParameterList::Form::Uri);
  } else if (isSip()) {
    // The first '@' ends the user part, even after a '?'. It must be found before anything else is
    // read, because without it the same characters would be a host.
    const char* at = find(pb.position(), pb.end(), '@');
    if (at < pb.end()) {
      // The first ':' before the '@' starts the password, so a later one belongs to the password.
      // The split comes before unescaping, so %3A in a user name does not start a password.
      const char* colon = find(pb.position(), at, ':');
      user_ = unescape(std::string_view(pb.position(), static_cast<std::size_t>(colon - pb.position())));
      if (colon < at) {
        // Tells an empty password from none: "sip:alice:@h" keeps its colon when written, which
        // password_ alone could not show.
        hasPassword_ = true;
        password_ = unescape(std::string_view(colon + 1, static_cast<std::size_t>(at - colon - 1)));
      }
      if (user_.empty()) pb.fail(__FILE__, __LINE__, "empty user part");
      pb.reset(at + 1);
    }
    if (!pb.eof() && *pb.position() == '[') {
      pb.skipChar();
      from = pb.position();
      while (!pb.eof() && isIpv6Char(*pb.position())) pb.skipChar();
      host_ = pb.data(from);
      pb.skipChar(']');
      if (host_.view().find(':') == std::string_view::npos) pb.fail(__FILE__, __LINE__, "bad IPv6 reference");
    } else {
      from = pb.position();
      while (!pb.eof() && isHostChar(*pb.position())) pb.skipChar();
      host_ = pb.data(from);
    }
    if (host_.empty()) pb.fail(__FILE__, __LINE__, "expected a host");
    if (!pb.eof() && *pb.position() == ':') {
      pb.skipChar();
      const auto port = pb.uInt32();
      if (port > 65535) pb.fail(__FILE__, __LINE__, "port out of range");
      port_ = static_cast<int>(port);
    }
    params_.parse(pb, ';', ";?", ParameterList::Form::Uri);
  } else {
    from = pb.position();
    while (!pb.eof() && isOpaqueChar(*pb.position())) pb.skipChar();
    opaque_ = pb.data(from);
    if (opaque_.empty()) pb.fail(__FILE__, __LINE__, "empty URI");
  }
  if (isSip() && !pb.eof() && *pb.position() == '?') {
    pb.skipChar();
    from = pb.position();
    while (!pb.eof() && isOpaqueChar(*pb.position())) pb.skipChar();
    // Kept still escaped and not yet checked as headers; parseEmbedded reads it on first use.
    embeddedText_ = pb.data(from);
  }
  // Catches what the steps above stopped at, such as the '%' in "sip:a%b", since a host takes no
  // escapes.
  if (!pb.eof()) pb.fail(__FILE__, __LINE__, "unexpected text in URI");
}

std::ostream& Uri::encodeParsed(std::ostream& out) const {
  out << scheme_ << ':';
  if (!isSip() && scheme_ != "tel") return out << opaque_;
  if (scheme_ == "tel") {
    // Needs no escaping, because parse admits only digits, hex letters and a few signs in a
    // number.
    out << user_;
  } else {
    if (!user_.empty()) {
      out << escape(user_, kUserAllowed);
      if (hasPassword_) out << ':' << escape(password_, kPasswordAllowed);
      out << '@';
    }
    if (host_.view().find(':') != std::string_view::npos)
      out << '[' << host_ << ']';
    else
      out << host_;
    if (port_ != 0) out << ':' << port_;
  }
  params_.encode(out, ';', ParameterList::Form::Uri);
  if (embedded_) {
    // An empty message writes no '?', so asking for embedded() on a plain URI does not change its
    // text.
    if (embedded_->hasHeaders()) {
      out << '?';
      embedded_->encodeEmbedded(out, [](const Data& text) { return escape(text, kHeaderAllowed); });
    }
  } else if (!embeddedText_.empty()) {
    // This text was never unescaped, so it goes out exactly as it was read.
    out << '?' << embeddedText_;
  }
  return out;
}

bool operator==(const Uri& a, const Uri& b) {
  if (a.scheme_ != b.scheme_ || a.user_ != b.user_ || a.password_ != b.password_ || !a.host_.isEqualNoCase(b.host_) ||
      a.port_ != b.port_ || a.opaque_ != b.opaque_)
    return false;
  // These five must be on both sides with equal values, or on neither. After the presence check pa
  // and pb are both null or both set, so testing pa is enough.
  for (const char* name : {"user", "ttl", "method", "maddr", "transport"}) {
    const auto* pa = a.params_.find(name);
    const auto* pb = b.params_.find(name);
    if ((pa == nullptr) != (pb == nullptr)) return false;
    if (pa && !pa->value.isEqualNoCase(pb->value)) return false;
  }
  // A repeated parameter counts by its first occurrence, as look-ups do.
  for (const auto& p : a.params_.items()) {
    // With "foo=1;foo=2" on the left and "foo=1" on the right, both passes compare the first
    // value, 1, and the URIs are equal. A parameter that b lacks gives a null q and does not
    // count.
    const auto* first = a.params_.find(p.name.view());
    const auto* q = b.params_.find(p.name.view());
    if (q && !q->value.isEqualNoCase(first->value)) return false;
  }
  return true;
}

namespace {

// The order of the two texts in lower case, without making either.
std::strong_ordering CompareLowered(const Data& a, const Data& b) {
  const auto low = [](char c) {
    // Compared as unsigned, so bytes from 0x80 up sort after ASCII whatever the sign of char. Only
    // ASCII letters are lowered.
    return static_cast<unsigned char>(c >= 'A' && c <= 'Z' ? static_cast<char>(c + ('a' - 'A')) : c);
  };
  const std::size_t n = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i) {
    if (const auto c = low(a.data()[i]) <=> low(b.data()[i]); c != 0) return c;
  }
  // When one text begins with the other, the shorter comes first.
  return a.size() <=> b.size();
}

}  // namespace

// Scheme, host in lower case, user, port, password, opaque part, then the
// parameters as written: field by field, so that a map of many URIs (a
// presence list's members) neither copies a host nor writes parameters out
// unless every field before them is equal.
bool operator<(const Uri& a, const Uri& b) {
  if (const auto c = a.scheme_ <=> b.scheme_; c != 0) return c < 0;
  if (const auto c = CompareLowered(a.host_, b.host_); c != 0) return c < 0;
  if (const auto c = a.user_ <=> b.user_; c != 0) return c < 0;
  if (a.port_ != b.port_) return a.port_ < b.port_;
  if (const auto c = a.password_ <=> b.password_; c != 0) return c < 0;
  if (const auto c = a.opaque_ <=> b.opaque_; c != 0) return c < 0;
  // Without parameters on either side the two are equivalent, and no strings need to be built.
  if (a.params_.empty() && b.params_.empty()) return false;
  const auto params = [](const Uri& u) {
    std::ostringstream out;
    u.params_.encode(out, ';', ParameterList::Form::Uri);
    return out.str();
  };
  // A URI without parameters gives an empty string, so it sorts before the same URI with some.
  return params(a) < params(b);
}

}  // namespace resip
