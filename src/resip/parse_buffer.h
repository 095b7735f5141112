#pragma once

#include <cstddef>
#include <cstdint>

#include "resip/data.h"

namespace resip {

// A read cursor over bytes it does not own (a header value, a body, a line):
// the shared tool of every parser in this layer. A method that expects
// something that is not there throws ParseException naming the context.
class ParseBuffer {
 public:
  ParseBuffer(const char* buffer, std::size_t length, const Data& context = Data::Empty);
  explicit ParseBuffer(const Data& data, const Data& context = Data::Empty);
  // The buffer does not own its bytes: never over a temporary.
  ParseBuffer(Data&&, const Data& = Data::Empty) = delete;

  const char* start() const { return start_; }
  const char* position() const { return position_; }
  const char* end() const { return end_; }
  bool eof() const { return position_ >= end_; }
  // The byte under the cursor; throws at the end.
  char operator*() const {
    if (eof()) failAtEnd();
    return *position_;
  }

  ParseBuffer& reset(const char* position);
  // These run for every byte a parser passes, so they are inline; their
  // failures are not.
  ParseBuffer& skipChar() {
    if (eof()) failAtEnd();
    ++position_;
    return *this;
  }
  // Throws unless the byte under the cursor is `c`.
  ParseBuffer& skipChar(char c) {
    if (eof() || *position_ != c) failExpected(c);
    ++position_;
    return *this;
  }
  ParseBuffer& skipN(std::size_t n);
  // Space and tab.
  ParseBuffer& skipWhitespace() {
    while (position_ < end_ && (*position_ == ' ' || *position_ == '\t')) ++position_;
    return *this;
  }
  // Space, tab, CR and LF.
  ParseBuffer& skipLWS() {
    while (position_ < end_ && (*position_ == ' ' || *position_ == '\t' || *position_ == '\r' || *position_ == '\n'))
      ++position_;
    return *this;
  }
  ParseBuffer& skipNonWhitespace();
  // Stops on `c`, or at the end.
  ParseBuffer& skipToChar(char c);
  // Stops on any byte of `chars`, or at the end.
  ParseBuffer& skipToOneOf(const char* chars);
  ParseBuffer& skipToEnd();
  // A quoted string: from the opening to the matching closing quote, over
  // backslash escapes; throws when it is not closed.
  ParseBuffer& skipQuotedString();

  // The bytes from `from` to the cursor.
  Data data(const char* from) const;
  // The rest up to its first NUL byte (or its end); the cursor moves to the end.
  Data takeRest();
  // Decimal digits (at least one) as an unsigned 32-bit number; throws on
  // none or on overflow.
  std::uint32_t uInt32();

  [[noreturn]] void fail(const char* file, int line, const Data& detail) const;

 private:
  [[noreturn]] void failAtEnd() const;
  [[noreturn]] void failExpected(char c) const;

  const char* start_;
  const char* position_;
  const char* end_;
  Data context_;
};

}  // namespace resip
