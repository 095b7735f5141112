/*
 * Steps a cursor through a borrowed byte range and cuts values out of it. A parser notes
 * position(), calls skip methods, then passes the noted pointer to data() to get the bytes in
 * between. Searches that find nothing stop at the end, while methods that require something call
 * fail(), which builds the exception text from the context and the bytes at the cursor.
 */
#include "resip/parse_buffer.h"

#include <cstring>

#include "resip/parse_exception.h"

namespace resip {

ParseBuffer::ParseBuffer(const char* buffer, std::size_t length, const Data& context)
    : start_(buffer), position_(buffer), end_(buffer + length), context_(context) {}

ParseBuffer::ParseBuffer(const Data& data, const Data& context) : ParseBuffer(data.data(), data.size(), context) {}

void ParseBuffer::failAtEnd() const { fail(__FILE__, __LINE__, "unexpected end"); }

void ParseBuffer::failExpected(char c) const { fail(__FILE__, __LINE__, Data("expected '") + Data(&c, 1) + "'"); }

ParseBuffer& ParseBuffer::reset(const char* position) {
  position_ = position < start_ ? start_ : (position > end_ ? end_ : position);
  return *this;
}

ParseBuffer& ParseBuffer::skipN(std::size_t n) {
  // Compares n with what is left instead of forming position_ + n first, which could overflow for
  // a large n.
  if (static_cast<std::size_t>(end_ - position_) < n) fail(__FILE__, __LINE__, "unexpected end");
  position_ += n;
  return *this;
}

namespace {

bool isLWS(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

}  // namespace

ParseBuffer& ParseBuffer::skipNonWhitespace() {
  while (position_ < end_ && !isLWS(*position_)) ++position_;
  return *this;
}

ParseBuffer& ParseBuffer::skipToChar(char c) {
  const void* found = std::memchr(position_, c, static_cast<std::size_t>(end_ - position_));
  position_ = found ? static_cast<const char*>(found) : end_;
  return *this;
}

ParseBuffer& ParseBuffer::skipToOneOf(const char* chars) {
  // The stop set is a few bytes, looked up for every byte passed.
  bool stop[256] = {};
  // The cast keeps bytes from 0x80 up from becoming negative indexes where char is signed.
  for (const char* c = chars; *c; ++c) stop[static_cast<unsigned char>(*c)] = true;
  while (position_ < end_ && !stop[static_cast<unsigned char>(*position_)]) ++position_;
  return *this;
}

ParseBuffer& ParseBuffer::skipToEnd() {
  position_ = end_;
  return *this;
}

ParseBuffer& ParseBuffer::skipQuotedString() {
  skipChar('"');
  while (position_ < end_) {
    if (*position_ == '\\') {
      // Steps over the escaped byte too, so an escaped quote does not close the string. A
      // backslash as the very last byte advances by one only, which keeps the cursor within the
      // end.
      position_ += (end_ - position_ >= 2) ? 2 : 1;
    } else if (*position_++ == '"') {
      return *this;
    }
  }
  fail(__FILE__, __LINE__, "unterminated quoted string");
}

Data ParseBuffer::data(const char* from) const {
  // A cursor that was reset to before `from` would give a negative length, so this is refused.
  if (from < start_ || from > position_) fail(__FILE__, __LINE__, "bad range");
  return Data(from, static_cast<std::size_t>(position_ - from));
}

Data ParseBuffer::takeRest() {
  const char* from = position_;
  const void* nul = std::memchr(from, '\0', static_cast<std::size_t>(end_ - from));
  const char* stop = nul ? static_cast<const char*>(nul) : end_;
  position_ = end_;
  return Data(from, static_cast<std::size_t>(stop - from));
}

std::uint32_t ParseBuffer::uInt32() {
  const char* from = position_;
  std::uint64_t value = 0;
  while (position_ < end_ && *position_ >= '0' && *position_ <= '9') {
    value = value * 10 + static_cast<std::uint64_t>(*position_++ - '0');
    // Checked after each digit: value is at most 4294967295 before the next one, so times ten plus
    // nine still fits in 64 bits. 4294967296 fails at its last digit.
    if (value > 0xffffffffULL) fail(__FILE__, __LINE__, "number too large");
  }
  if (position_ == from) fail(__FILE__, __LINE__, "expected a number");
  return static_cast<std::uint32_t>(value);
}

void ParseBuffer::fail(const char* file, int line, const Data& detail) const {
  Data message = context_.empty() ? Data("Parse failed") : Data("Parse failed in ") + context_;
  message += ": ";
  message += detail;
  constexpr std::size_t kShown = 60;
  const std::size_t left = static_cast<std::size_t>(end_ - position_);
  message += " at '";
  message += Data(position_, left < kShown ? left : kShown);
  message += "'";
  throw ParseException(message.str(), file, line);
}

}  // namespace resip
