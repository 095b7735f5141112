#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <sstream>
#include <string>
#include <string_view>

namespace resip {

// A byte string that owns its bytes: SIP text as it travels (UTF-8 or any
// octets, NULs included).
class Data {
 public:
  static const Data Empty;

  Data() = default;
  Data(const char* text) : bytes_(text ? text : "") {}
  Data(const char* bytes, std::size_t length) : bytes_(bytes, length) {}
  Data(std::string bytes) : bytes_(std::move(bytes)) {}
  Data(std::string_view bytes) : bytes_(bytes) {}

  // The text form of anything with a stream output: numbers, URIs,
  // name-addresses and every other header value.
  template <typename T>
  static Data from(const T& value) {
    std::ostringstream out;
    out << value;
    return Data(out.str());
  }

  const char* c_str() const { return bytes_.c_str(); }
  const char* data() const { return bytes_.data(); }
  std::size_t size() const { return bytes_.size(); }
  bool empty() const { return bytes_.empty(); }
  char operator[](std::size_t i) const { return bytes_[i]; }
  const std::string& str() const { return bytes_; }
  std::string_view view() const { return bytes_; }

  void clear() { bytes_.clear(); }
  Data& append(const char* bytes, std::size_t length);
  Data& operator+=(const Data& other);
  Data& operator+=(char c);

  // Leading white space skipped, an optional sign, then the leading decimal
  // digits; 0 when there are none. Saturates instead of overflowing.
  int convertInt() const;
  unsigned long convertUnsignedLong() const;
  std::uint64_t convertUInt64() const;

  // Standard base64 (RFC 4648) with or without padding; white space is
  // skipped and decoding stops at the first byte outside the alphabet.
  Data base64decode() const;
  Data base64encode() const;

  Data& lowercase();
  Data& uppercase();
  bool isEqualNoCase(const Data& other) const;
  bool prefix(const Data& start) const;
  Data substr(std::size_t first, std::size_t count = std::string::npos) const;

  friend bool operator==(const Data& a, const Data& b) { return a.bytes_ == b.bytes_; }
  friend bool operator==(const Data& a, const char* b) { return a.bytes_ == (b ? b : ""); }
  friend auto operator<=>(const Data& a, const Data& b) { return a.bytes_ <=> b.bytes_; }
  friend Data operator+(Data a, const Data& b) { return a += b; }

 private:
  std::string bytes_;
};

std::ostream& operator<<(std::ostream& out, const Data& data);

// ASCII case-insensitive equality, as SIP compares names and tokens.
bool isEqualNoCase(std::string_view a, std::string_view b);

}  // namespace resip

template <>
struct std::hash<resip::Data> {
  std::size_t operator()(const resip::Data& d) const noexcept { return std::hash<std::string>()(d.str()); }
};
