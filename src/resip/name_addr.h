#pragma once

#include "resip/parser_category.h"
#include "resip/uri.h"

namespace resip {

// A display name and a URI with the header value's own parameters:
// "\"Alice\" <sip:alice@example.com>;tag=1". Written always in the
// bracketed form; the display name is held unquoted and unescaped.
class NameAddr : public ParserCategory {
 public:
  NameAddr() = default;
  // Parses; throws ParseException.
  explicit NameAddr(const Data& text);
  explicit NameAddr(const Uri& uri) : uri_(uri) {}

  const Data& displayName() const { return displayName_; }
  Data& displayName() { return displayName_; }
  const Uri& uri() const { return uri_; }
  Uri& uri() { return uri_; }
  // The Contact value "*".
  bool isAllContacts() const { return allContacts_; }
  void setAllContacts() { allContacts_ = true; }

  void parse(ParseBuffer& pb) override;
  std::ostream& encodeParsed(std::ostream& out) const override;

  friend bool operator==(const NameAddr& a, const NameAddr& b) { return a.uri_ == b.uri_; }
  friend bool operator<(const NameAddr& a, const NameAddr& b) { return a.uri_ < b.uri_; }

 private:
  Data displayName_;
  Uri uri_;
  bool allContacts_ = false;
};

}  // namespace resip
