#pragma once

#include <memory>
#include <string_view>

#include "resip/parser_category.h"

namespace resip {

class SipMessage;

// A URI. sip and sips URIs are taken apart (user, password, host, port,
// parameters, embedded headers); tel URIs give the number as the user; any
// other scheme ("http:", "urn:", "name:") is kept whole as opaque text.
// The user and password are held unescaped and escaped again when written.
class Uri : public ParserCategory {
 public:
  Uri();
  // Parses; throws ParseException.
  explicit Uri(const Data& text);
  Uri(const Uri& other);
  Uri& operator=(const Uri& other);
  Uri(Uri&& other) noexcept;
  Uri& operator=(Uri&& other) noexcept;
  ~Uri() override;

  // A SIP URI for a tel URI: the number (with the tel URI's parameters) as
  // user, host, port and scheme of `hostUri`, and user=phone.
  static Uri fromTel(const Uri& tel, const Uri& hostUri);

  const Data& scheme() const { return scheme_; }
  Data& scheme() { return scheme_; }
  const Data& user() const { return user_; }
  Data& user() { return user_; }
  const Data& password() const { return password_; }
  Data& password() { return password_; }
  const Data& host() const { return host_; }
  Data& host() { return host_; }
  // 0 when the URI gives none.
  int port() const { return port_; }
  int& port() { return port_; }
  // The text after "scheme:" of a URI of another scheme.
  const Data& opaque() const { return opaque_; }

  // "user@host:port" (port only when given; host alone without user).
  Data getAor() const;
  // "user@host".
  Data getAorNoPort() const;
  // scheme, user, host and port only.
  Uri getAorAsUri() const;

  // The headers after '?', unescaped, as a message fragment.
  bool hasEmbedded() const;
  SipMessage& embedded();
  const SipMessage& embedded() const;
  void removeEmbedded();

  void parse(ParseBuffer& pb) override;
  std::ostream& encodeParsed(std::ostream& out) const override;

  // RFC 3261 comparison: scheme and host without case, user and password
  // exactly, equal ports; user, ttl, method, maddr and transport must agree
  // when either URI has them, other parameters when both have them.
  friend bool operator==(const Uri& a, const Uri& b);
  // A strict order over scheme, host (without case), user, port, password
  // and the parameters as written: a map key.
  friend bool operator<(const Uri& a, const Uri& b);

 private:
  bool isSip() const;
  void parseEmbedded() const;

  Data scheme_;
  Data user_;
  Data password_;
  bool hasPassword_ = false;
  Data host_;
  int port_ = 0;
  Data opaque_;
  Data embeddedText_;
  mutable std::unique_ptr<SipMessage> embedded_;
};

// Where the headers of a URI's text begin (its '?'), or npos when it has
// none. In a sip or sips URI a '?' before the '@' is part of the user, as
// RFC 3261's grammar reads it: "sip:a?b@example.com" is user "a?b".
std::string_view::size_type findUriHeaders(std::string_view text);

// Percent-decoding; a '%' not followed by two hex digits stays as it is.
Data unescape(const Data& text);
Data unescape(std::string_view text);
// Percent-encoding of every byte that is not alphanumeric and not in `allowed`.
Data escape(const Data& text, const char* allowed);

}  // namespace resip
