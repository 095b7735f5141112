#pragma once

#include <iosfwd>
#include <optional>

#include "resip/data.h"
#include "resip/header_field_value.h"

namespace resip {

class ParseBuffer;

// A value kept as received and parsed on first use.
//
// - `checkParsed() const` parses the raw bytes once. The value is marked
//   parsed before `parse` runs, so a failed parse is not repeated: the
//   exception reaches the caller of the first access, later accesses see
//   what had been read.
// - `checkParsed()` (non-const) does the same and marks the value changed.
// - `encode` writes a received value that was never changed exactly as it
//   arrived; a new or changed value is written by `encodeParsed`.
class LazyParser {
 public:
  virtual ~LazyParser();

  void checkParsed() const;
  void checkParsed();
  bool isParsed() const { return state_ != State::NotParsed; }

  std::ostream& encode(std::ostream& out) const;
  virtual std::ostream& encodeParsed(std::ostream& out) const = 0;
  // Reads the raw value; throws on text it cannot read.
  virtual void parse(ParseBuffer& pb) = 0;

 protected:
  // A new value: nothing to parse, written by encodeParsed.
  LazyParser();
  // A received value.
  explicit LazyParser(const HeaderFieldValue& raw);
  LazyParser(const LazyParser& other);
  LazyParser& operator=(const LazyParser& other);

  const HeaderFieldValue* getHeaderField() const { return raw_ ? &*raw_ : nullptr; }
  // Named in parse errors (a content type, a header name).
  virtual Data errorContext() const { return Data::Empty; }

 private:
  enum class State { NotParsed, Parsed, Changed };

  std::optional<HeaderFieldValue> raw_;
  mutable State state_;
};

}  // namespace resip
