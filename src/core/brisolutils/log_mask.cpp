#include "brisolutils/log_mask.h"

#include <algorithm>
#include <array>

namespace brisol {
namespace {

constexpr std::string_view kMask = "***";

// Parameter names whose value is a credential wherever they stand.
constexpr std::array<std::string_view, 9> kCredentialNames = {
    "auth-token", "access-token", "access_token", "token", "password", "passwd", "pwd", "secret", "ticket"};
// Digest parameters that, with the nonce, realm and uri written beside
// them, are enough for an offline guess of the password: the response,
// the server's proof of it and the client nonce both were computed with.
constexpr std::array<std::string_view, 3> kDigestNames = {"response", "rspauth", "cnonce"};
// The server's ticket, as URL queries carry it.
constexpr std::string_view kQueryTicket = "t";
// No user information is longer than this.
constexpr std::size_t kMaxAuthority = 1024;

template <class C>
C Lower(C c) {
  return c >= C('A') && c <= C('Z') ? C(c - C('A') + C('a')) : c;
}

// Whether `word` (lower-case ASCII) stands at `at`, without regard to case.
template <class C>
bool At(std::basic_string_view<C> text, std::size_t at, std::string_view word) {
  if (text.size() - at < word.size()) return false;
  for (std::size_t i = 0; i < word.size(); ++i) {
    if (Lower(text[at + i]) != C(word[i])) return false;
  }
  return true;
}

// The length of the escaped character ("%3B") at `at` when it is one of
// `escapes` (upper-case hex digits, two per character), else 0.
template <class C>
std::size_t EscapedAt(std::basic_string_view<C> text, std::size_t at, std::string_view escapes) {
  if (at + 3 > text.size() || text[at] != C('%')) return 0;
  for (std::size_t i = 0; i + 1 < escapes.size(); i += 2) {
    const C hi = text[at + 1];
    const C lo = text[at + 2];
    const auto upper = [](C c) { return c >= C('a') && c <= C('z') ? C(c - C('a') + C('A')) : c; };
    if (upper(hi) == C(escapes[i]) && upper(lo) == C(escapes[i + 1])) return 3;
  }
  return 0;
}

template <class C>
bool IsBlank(C c) {
  return c == C(' ') || c == C('\t') || c == C('\r') || c == C('\n');
}

template <class C>
bool IsNameChar(C c) {
  return (c >= C('a') && c <= C('z')) || (c >= C('A') && c <= C('Z')) || (c >= C('0') && c <= C('9')) ||
         c == C('-') || c == C('_') || c == C('.');
}

// The length of a parameter separator at `at` (';', '?', '&', bare or
// escaped), 0 when there is none; `query` tells a URL query's separators.
template <class C>
std::size_t SeparatorAt(std::basic_string_view<C> text, std::size_t at, bool& query) {
  const C c = text[at];
  if (c == C(';')) {
    query = false;
    return 1;
  }
  if (c == C('?') || c == C('&')) {
    query = true;
    // A URL inside an XML document has its '&' written as "&amp;".
    return c == C('&') && At(text, at, "&amp;") ? 5 : 1;
  }
  if (EscapedAt(text, at, "3B")) {
    query = false;
    return 3;
  }
  if (EscapedAt(text, at, "3F26")) {
    query = true;
    return 3;
  }
  return 0;
}

// Where a bare value that starts at `from` ends.
template <class C>
std::size_t ValueEnd(std::basic_string_view<C> text, std::size_t from) {
  std::size_t at = from;
  while (at < text.size()) {
    const C c = text[at];
    if (IsBlank(c) || c == C(';') || c == C('&') || c == C(',') || c == C('<') || c == C('>') || c == C('"') ||
        c == C('?') || c == C('#'))
      break;
    if (EscapedAt(text, at, "3B263F2C3C3E222023")) break;
    ++at;
  }
  return at;
}

// Where the value of a parameter whose name ends at `nameEnd` begins (past
// '=', bare or escaped, and the blanks around it); 0 when no '=' follows.
template <class C>
std::size_t ValueStart(std::basic_string_view<C> text, std::size_t nameEnd) {
  std::size_t value = nameEnd;
  while (value < text.size() && (text[value] == C(' ') || text[value] == C('\t'))) ++value;
  if (value < text.size() && text[value] == C('=')) {
    ++value;
  } else if (EscapedAt(text, value, "3D")) {
    value += 3;
  } else {
    return 0;
  }
  while (value < text.size() && (text[value] == C(' ') || text[value] == C('\t'))) ++value;
  return value;
}

// Appends the text from `at` up to the value at `value` and the mask in
// the value's place (quoted when it was); returns where the value ends, 0
// when it is empty.
template <class C>
std::size_t MaskValue(std::basic_string_view<C> text, std::size_t at, std::size_t value, std::basic_string<C>& out) {
  std::size_t end = value;
  bool quoted = false;
  if (value < text.size() && text[value] == C('"')) {
    quoted = true;
    end = value + 1;
    while (end < text.size() && text[end] != C('"')) end += text[end] == C('\\') ? 2 : 1;
    end = end < text.size() ? end + 1 : text.size();
  } else {
    end = ValueEnd(text, value);
  }
  if (end == value) return 0;
  out.append(text.substr(at, value - at));
  if (quoted) out += C('"');
  for (char c : kMask) out += C(c);
  if (quoted) out += C('"');
  return end;
}

// Masks the value of a credential parameter whose separator is at `at`:
// appends the text up to its value and the mask, and returns where the
// value ends; 0 when no credential parameter stands there.
template <class C>
std::size_t MaskParameter(std::basic_string_view<C> text, std::size_t at, std::basic_string<C>& out) {
  bool query = false;
  const std::size_t separator = SeparatorAt(text, at, query);
  if (separator == 0) return 0;
  std::size_t name = at + separator;
  while (name < text.size() && (text[name] == C(' ') || text[name] == C('\t'))) ++name;
  std::size_t nameEnd = name;
  while (nameEnd < text.size() && IsNameChar(text[nameEnd])) ++nameEnd;
  if (nameEnd == name) return 0;
  bool credential = query && nameEnd - name == kQueryTicket.size() && At(text, name, kQueryTicket);
  for (std::string_view known : kCredentialNames) {
    credential = credential || (nameEnd - name == known.size() && At(text, name, known));
  }
  if (!credential) return 0;
  const std::size_t value = ValueStart(text, nameEnd);
  return value == 0 ? 0 : MaskValue(text, at, value, out);
}

// Masks a digest parameter of an Authorization, Proxy-Authorization or
// Authentication-Info header whose separator is at `at` (the ',' before it;
// when it comes first, the scheme "Digest" or the header's ':'), as
// MaskParameter does.
template <class C>
std::size_t MaskDigestParameter(std::basic_string_view<C> text, std::size_t at, std::basic_string<C>& out) {
  constexpr std::string_view kScheme = "digest";
  std::size_t name = 0;
  if (text[at] == C(',') || text[at] == C(':')) {
    name = at + 1;
  } else if ((at == 0 || !IsNameChar(text[at - 1])) && At(text, at, kScheme) && at + kScheme.size() < text.size() &&
             IsBlank(text[at + kScheme.size()])) {
    name = at + kScheme.size();
  } else {
    return 0;
  }
  // A header folded over lines carries its parameters on the next.
  while (name < text.size() && IsBlank(text[name])) ++name;
  std::size_t nameEnd = name;
  while (nameEnd < text.size() && IsNameChar(text[nameEnd])) ++nameEnd;
  bool digest = false;
  for (std::string_view known : kDigestNames) {
    digest = digest || (nameEnd - name == known.size() && At(text, name, known));
  }
  if (!digest) return 0;
  const std::size_t value = ValueStart(text, nameEnd);
  return value == 0 ? 0 : MaskValue(text, at, value, out);
}

// Masks the password of the user information of a URI whose scheme ends at
// `at` ("sip:", "sips:" or "://"), as MaskParameter does.
template <class C>
std::size_t MaskUserPassword(std::basic_string_view<C> text, std::size_t at, std::basic_string<C>& out) {
  std::size_t from = 0;
  bool hierarchical = false;
  if (At(text, at, "://")) {
    from = at + 3;
    hierarchical = true;
  } else if ((at == 0 || !IsNameChar(text[at - 1])) && (At(text, at, "sip:") || At(text, at, "sips:"))) {
    from = at + (At(text, at, "sip:") ? 4 : 5);
  } else {
    return 0;
  }
  // The user information ends at the last '@' of the authority; only a URI
  // carried escaped (inside a parameter) has "%40" in its place. The look
  // is bounded, so that a text of many "sip:" costs no more than linear time.
  constexpr std::size_t kNone = std::basic_string_view<C>::npos;
  std::size_t colon = kNone, rawAt = kNone, escapedAt = kNone;
  const std::size_t limit = std::min(text.size(), from + kMaxAuthority);
  for (std::size_t i = from; i < limit; ++i) {
    const C c = text[i];
    if (IsBlank(c) || c == C('<') || c == C('>') || c == C('"') || c == C('?') ||
        (hierarchical && (c == C('/') || c == C('#'))))
      break;
    if (c == C('@')) rawAt = i;
    if (escapedAt == kNone && EscapedAt(text, i, "40")) escapedAt = i;
    if (c == C(':') && colon == kNone) colon = i;
  }
  const std::size_t atSign = rawAt != kNone ? rawAt : escapedAt;
  if (atSign == kNone || colon == kNone || colon > atSign || colon + 1 == atSign) return 0;
  out.append(text.substr(at, colon + 1 - at));
  for (char m : kMask) out += C(m);
  return atSign;
}

// Masks an SDES key ("inline:<key||salt>") at `at`, as MaskParameter does.
template <class C>
std::size_t MaskInlineKey(std::basic_string_view<C> text, std::size_t at, std::basic_string<C>& out) {
  constexpr std::string_view kInline = "inline:";
  if (!At(text, at, kInline)) return 0;
  std::size_t end = at + kInline.size();
  while (end < text.size()) {
    const C c = text[end];
    const bool base64 = (c >= C('a') && c <= C('z')) || (c >= C('A') && c <= C('Z')) ||
                        (c >= C('0') && c <= C('9')) || c == C('+') || c == C('/') || c == C('=');
    if (!base64) break;
    ++end;
  }
  if (end == at + kInline.size()) return 0;
  out.append(text.substr(at, kInline.size()));
  for (char m : kMask) out += C(m);
  return end;
}

// Masks a digest computation as sofia's authentication log writes it,
//   "auth_response: <response> = MD5(<HA1>:<nonce>:…:<HA2>) (qop=auth)",
//   "auth_digest_ha1() has A1 = MD5(<user>:<realm>:<password>) = <HA1>",
// at `at`: the response (the headers beside it name its nonce, realm and
// uri), the argument list (it holds the password or the HA1, which stands
// for it) and a result that follows it (an HA1, a session key), as
// MaskParameter does.
template <class C>
std::size_t MaskDigestInput(std::basic_string_view<C> text, std::size_t at, std::basic_string<C>& out) {
  const auto hex = [](C c) { return (c >= C('0') && c <= C('9')) || (Lower(c) >= C('a') && Lower(c) <= C('f')); };
  constexpr std::string_view kResponse = "auth_response:";
  if (At(text, at, kResponse) && (at == 0 || !IsNameChar(text[at - 1]))) {
    std::size_t from = at + kResponse.size();
    while (from < text.size() && (text[from] == C(' ') || text[from] == C('\t'))) ++from;
    std::size_t end = from;
    while (end < text.size() && hex(text[end])) ++end;
    if (end == from) return 0;
    out.append(text.substr(at, from - at));
    for (char m : kMask) out += C(m);
    return end;
  }
  constexpr std::string_view kDigest = "MD5(";
  if (!At(text, at, "md5(") || (at > 0 && IsNameChar(text[at - 1]))) return 0;
  const std::size_t from = at + kDigest.size();
  // Arguments hold no parenthesis; a list cut off by the end of the line is
  // masked to the end.
  std::size_t end = from;
  while (end < text.size() && text[end] != C(')') && text[end] != C('\n')) ++end;
  out.append(text.substr(at, kDigest.size()));
  for (char m : kMask) out += C(m);
  if (end == text.size() || text[end] != C(')')) return end;
  out += C(')');
  ++end;
  constexpr std::string_view kIs = " = ";
  if (!At(text, end, kIs)) return end;
  std::size_t result = end + kIs.size();
  while (result < text.size() && hex(text[result])) ++result;
  if (result == end + kIs.size()) return end;
  out.append(text.substr(end, kIs.size()));
  for (char m : kMask) out += C(m);
  return result;
}

template <class C>
std::basic_string<C> Mask(std::basic_string_view<C> text) {
  std::basic_string<C> out;
  out.reserve(text.size());
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t next = MaskParameter(text, at, out);
    if (next == 0) next = MaskDigestParameter(text, at, out);
    if (next == 0) next = MaskUserPassword(text, at, out);
    if (next == 0) next = MaskInlineKey(text, at, out);
    if (next == 0) next = MaskDigestInput(text, at, out);
    if (next == 0) {
      out += text[at];
      next = at + 1;
    }
    at = next;
  }
  return out;
}

}  // namespace

std::string MaskCredentials(std::string_view text) { return Mask(text); }

std::wstring MaskCredentials(std::wstring_view text) { return Mask(text); }

}  // namespace brisol
