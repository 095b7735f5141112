/*
 * Implements the byte string's edits, number reading, base64 and ASCII case rules. Number
 * conversions share leadingNumber() and differ in how they treat a sign; both base64 directions
 * gather bits in an integer and cut them into groups of 8 or 6.
 */
#include "resip/data.h"

#include <algorithm>
#include <cctype>
#include <limits>
#include <ostream>

namespace resip {

const Data Data::Empty;

Data& Data::append(const char* bytes, std::size_t length) {
  bytes_.append(bytes, length);
  return *this;
}

Data& Data::operator+=(const Data& other) {
  bytes_ += other.bytes_;
  return *this;
}

Data& Data::operator+=(char c) {
  bytes_ += c;
  return *this;
}

namespace {

// The digits after optional white space and sign; `negative` tells the sign.
template <typename Unsigned>
Unsigned leadingNumber(const std::string& s, bool& negative) {
  std::size_t i = 0;
  while (i < s.size() && std::isspace(static_cast<unsigned char>(s[i]))) ++i;
  negative = false;
  if (i < s.size() && (s[i] == '-' || s[i] == '+')) negative = s[i++] == '-';
  Unsigned value = 0;
  constexpr Unsigned max = std::numeric_limits<Unsigned>::max();
  for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) {
    const auto digit = static_cast<Unsigned>(s[i] - '0');
    // Tests before multiplying, so the value cannot wrap. With 64 bits, 1844674407370955161
    // followed by 5 is exactly the maximum and passes; followed by 6 it exceeds the limit and the
    // maximum is returned.
    if (value > (max - digit) / 10) return max;
    value = value * 10 + digit;
  }
  return value;
}

}  // namespace

int Data::convertInt() const {
  bool negative = false;
  const auto magnitude = leadingNumber<std::uint64_t>(bytes_, negative);
  constexpr auto max = static_cast<std::uint64_t>(std::numeric_limits<int>::max());
  // The magnitude of the lowest int is one above the highest, so "-2147483648" takes the first
  // branch and still comes out exact.
  if (negative) return magnitude > max ? std::numeric_limits<int>::min() : -static_cast<int>(magnitude);
  return magnitude > max ? std::numeric_limits<int>::max() : static_cast<int>(magnitude);
}

unsigned long Data::convertUnsignedLong() const {
  bool negative = false;
  const auto value = leadingNumber<unsigned long>(bytes_, negative);
  // A minus sign gives 0 rather than a wrapped value: "-5" reads as 0.
  return negative ? 0 : value;
}

std::uint64_t Data::convertUInt64() const {
  bool negative = false;
  const auto value = leadingNumber<std::uint64_t>(bytes_, negative);
  return negative ? 0 : value;
}

namespace {

constexpr char kBase64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

int base64Value(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

}  // namespace

Data Data::base64decode() const {
  std::string out;
  out.reserve(bytes_.size() * 3 / 4);
  unsigned accumulator = 0;
  int bits = 0;
  for (char c : bytes_) {
    if (std::isspace(static_cast<unsigned char>(c))) continue;
    const int v = base64Value(c);
    // Padding ends up here too, since '=' has no value in the alphabet.
    if (v < 0) break;
    accumulator = (accumulator << 6) | static_cast<unsigned>(v);
    bits += 6;
    // Emits a byte once 8 bits are waiting. For "TW" the values 19 and 22 make 1238 in 12 bits;
    // shifted right by 4 that is 77, 'M', and 4 bits wait. Bits left at the end are dropped.
    if (bits >= 8) {
      bits -= 8;
      out += static_cast<char>((accumulator >> bits) & 0xff);
    }
  }
  return Data(std::move(out));
}

Data Data::base64encode() const {
  std::string out;
  out.reserve((bytes_.size() + 2) / 3 * 4);
  std::size_t i = 0;
  const auto byte = [this](std::size_t k) { return static_cast<unsigned char>(bytes_[k]); };
  // Written as i + 2 < size because size - 2 would wrap for strings shorter than two bytes.
  for (; i + 2 < bytes_.size(); i += 3) {
    const unsigned v = (byte(i) << 16) | (byte(i + 1) << 8) | byte(i + 2);
    out += kBase64[(v >> 18) & 63];
    out += kBase64[(v >> 12) & 63];
    out += kBase64[(v >> 6) & 63];
    out += kBase64[v & 63];
  }
  // One byte left over: "M" becomes "TQ==". Two left over, as in "Ma", become "TWE=".
  if (i + 1 == bytes_.size()) {
    const unsigned v = byte(i) << 16;
    out += kBase64[(v >> 18) & 63];
    out += kBase64[(v >> 12) & 63];
    out += "==";
  } else if (i + 2 == bytes_.size()) {
    const unsigned v = (byte(i) << 16) | (byte(i + 1) << 8);
    out += kBase64[(v >> 18) & 63];
    out += kBase64[(v >> 12) & 63];
    out += kBase64[(v >> 6) & 63];
    out += '=';
  }
  return Data(std::move(out));
}

// ASCII letters only: SIP's case rules, whatever the program's locale.
Data& Data::lowercase() {
  for (char& c : bytes_)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + ('a' - 'A'));
  return *this;
}

Data& Data::uppercase() {
  for (char& c : bytes_)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - ('a' - 'A'));
  return *this;
}

bool Data::isEqualNoCase(const Data& other) const { return resip::isEqualNoCase(bytes_, other.bytes_); }

// compare() clamps to the bytes present, so a longer start is simply unequal; an empty one
// matches.
bool Data::prefix(const Data& start) const { return bytes_.compare(0, start.size(), start.bytes_) == 0; }

Data Data::substr(std::size_t first, std::size_t count) const {
  // std::string::substr throws when first is past the end; here the result is empty instead.
  if (first >= bytes_.size()) return Data();
  return Data(bytes_.substr(first, count));
}

// Writes by length, so embedded NULs are kept and a stream width has no effect.
std::ostream& operator<<(std::ostream& out, const Data& data) { return out.write(data.data(), static_cast<std::streamsize>(data.size())); }

bool isEqualNoCase(std::string_view a, std::string_view b) {
  // ASCII only, as SIP compares: no locale look-up per byte.
  const auto lower = [](char c) {
    const auto u = static_cast<unsigned char>(c);
    return u >= 'A' && u <= 'Z' ? u + ('a' - 'A') : u;
  };
  // The sizes must be compared first: std::equal reads as many bytes from b as a has.
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [&lower](char x, char y) { return lower(x) == lower(y); });
}

}  // namespace resip
