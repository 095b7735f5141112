#pragma once

#include <array>
#include <iosfwd>
#include <string_view>
#include <vector>

#include "resip/data.h"

namespace resip {

class ParseBuffer;

// The parameters of one URI or header value, in the order they were
// written. Names compare without regard to case, as SIP requires. Values are
// held as they mean, neither escaped nor quoted; the form they are written
// and read in is the grammar of where they stand.
class ParameterList {
 public:
  // A header value's parameters take a token, a host or a quoted string; a
  // URI's take only the characters of its grammar, others percent-escaped.
  enum class Form { Header, Uri };

  struct Parameter {
    Data name;
    Data value;
    bool hasValue = false;
    bool quoted = false;
  };

  const Parameter* find(std::string_view name) const;
  Parameter* find(std::string_view name);
  // The parameter of that name, added without value when missing.
  Parameter& findOrAdd(std::string_view name);
  void remove(std::string_view name);
  bool empty() const { return items_.empty(); }
  void clear() { items_.clear(); }
  const std::vector<Parameter>& items() const { return items_; }

  // Reads ";name[=value]" repeatedly while the cursor is on `separator`. A
  // value is a quoted string (kept unquoted) or the bytes up to one of
  // `stops`, unescaped in the URI form; names are tokens.
  void parse(ParseBuffer& pb, char separator, const char* stops, Form form = Form::Header);
  // Writes every parameter with its separator before it; an empty,
  // unquoted value is written without '='. A value the form cannot carry
  // bare is quoted (header) or escaped (URI), so that it reads back the same.
  void encode(std::ostream& out, char separator, Form form = Form::Header) const;

  friend bool operator==(const ParameterList& a, const ParameterList& b);

 private:
  std::vector<Parameter> items_;
};

// Writes text in double quotes, escaping quote, backslash and NUL; CR and LF,
// which no quoted string can hold, are written as blanks.
void encodeQuoted(std::ostream& out, const Data& text);
// Reads a quoted string under the cursor and returns its unescaped text,
// each CR or LF in it as a blank.
Data parseQuoted(ParseBuffer& pb);

namespace detail {
constexpr std::array<bool, 256> makeTokenChars() {
  std::array<bool, 256> table{};
  for (int c = 'a'; c <= 'z'; ++c) table[static_cast<std::size_t>(c)] = true;
  for (int c = 'A'; c <= 'Z'; ++c) table[static_cast<std::size_t>(c)] = true;
  for (int c = '0'; c <= '9'; ++c) table[static_cast<std::size_t>(c)] = true;
  for (char c : std::string_view("-.!%*_+`'~")) table[static_cast<unsigned char>(c)] = true;
  return table;
}
inline constexpr std::array<bool, 256> kTokenChars = makeTokenChars();
}  // namespace detail

// The characters of the SIP token rule (looked up for every byte of every
// header name and parameter).
inline bool isTokenChar(char c) { return detail::kTokenChars[static_cast<unsigned char>(c)]; }

}  // namespace resip
