/*
 * Moves a value through its states: a received one starts as NotParsed, and the first access
 * parses it. A non-const access also makes it Changed, which switches encode from the raw bytes to
 * the parsed members.
 */
#include "resip/lazy_parser.h"

#include <ostream>

#include "resip/parse_buffer.h"

namespace resip {

LazyParser::LazyParser() : state_(State::Changed) {}

LazyParser::LazyParser(const HeaderFieldValue& raw) : raw_(raw), state_(State::NotParsed) {}

LazyParser::LazyParser(const LazyParser& other) = default;

LazyParser& LazyParser::operator=(const LazyParser& other) = default;

LazyParser::~LazyParser() = default;

void LazyParser::checkParsed() const {
  if (state_ != State::NotParsed) return;
  state_ = State::Parsed;
  if (!raw_) return;
  ParseBuffer pb(raw_->getBuffer(), raw_->getLength(), errorContext());
  // parse is not const: the parsed members are the value's cache.
  const_cast<LazyParser*>(this)->parse(pb);
}

void LazyParser::checkParsed() {
  static_cast<const LazyParser&>(*this).checkParsed();
  // Skipped when parse throws: the state then stays Parsed and encode still writes the received
  // bytes.
  state_ = State::Changed;
}

std::ostream& LazyParser::encode(std::ostream& out) const {
  if (state_ != State::Changed && raw_) return out << raw_->data();
  return encodeParsed(out);
}

}  // namespace resip
