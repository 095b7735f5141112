/*
 * Checks the conversions between wide and byte strings, mostly with tables of inputs and expected
 * results run through one loop that prints the failing input. The expected values treat a wide
 * character as a whole code point, so 0x1F600 fills a single wchar_t, while surrogate pairs are
 * still accepted as input. Where a function takes a utf8 flag, true means UTF-8 and false means
 * one byte for a character up to 0xFF. The UTF-8 conversions drop NUL characters, whereas the
 * 8-bit ones keep them.
 */
#include "brisolutils/text_conversions.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace brisol {
namespace {

// Literals with embedded NULs and with values no literal of the type can spell directly.
std::string Bytes(std::initializer_list<unsigned> values) {
  std::string out;
  // Appending one value at a time keeps a 0 in the string, where a plain literal converted to
  // std::string would end at it.
  for (const unsigned v : values) out += static_cast<char>(v);
  return out;
}

std::wstring Chars(std::initializer_list<unsigned> values) {
  std::wstring out;
  // Surrogates and values above 0x10FFFF go in unchecked, so the tables can hold text that is not
  // valid Unicode.
  for (const unsigned v : values) out += static_cast<wchar_t>(v);
  return out;
}

TEST(TextConversions, NarrowKeepsTheLowByte) {
  // 0x20AC is cut to its low byte 0xAC, so narrowing loses information above 0xFF.
  EXPECT_EQ(Narrow(Chars({0xE9, 0x20AC})), Bytes({0xE9, 0xAC}));
  // The low byte of 0x1F600 is 0, and neither that one nor the NUL in the middle shortens the
  // result: it has three bytes.
  EXPECT_EQ(Narrow(Chars({'a', 0, 0x1F600})), Bytes({'a', 0, 0x00}));
  EXPECT_EQ(Narrow(L""), "");
}

TEST(TextConversions, WidenReadsBytesAsUnsigned) {
  std::string all_bytes;
  for (unsigned b = 0; b < 256; ++b) all_bytes += static_cast<char>(b);
  const std::wstring wide = Widen(all_bytes);
  ASSERT_EQ(wide.size(), 256u);
  // With bytes read as signed char, 0xE9 would be extended to 0xFFFFFFE9 instead of 0xE9.
  for (unsigned b = 0; b < 256; ++b) EXPECT_EQ(static_cast<unsigned>(wide[b]), b);
  EXPECT_EQ(Narrow(wide), all_bytes);
}

TEST(TextConversions, WideToUtf8) {
  struct Case {
    std::wstring text;
    std::string utf8;
  };
  // Several rows sit on the two sides of a change in encoded length: 0x7F and 0x80, 0x7FF and
  // 0x800, 0xFFFF and 0x10000. For 0xE9 the upper bits give 0xC0 | 0x03 = 0xC3 and the low six
  // give 0x80 | 0x29 = 0xA9. The pair 0xD83D, 0xDE00 joins as 0x10000 + 0x3D * 0x400 + 0x200 =
  // 0x1F600. Half a pair or a value above 0x10FFFF becomes U+FFFD, the bytes EF BF BD, and a NUL
  // between two halves still keeps them apart.
  const std::vector<Case> cases = {
      {L"", ""},
      {L"plain ASCII", "plain ASCII"},
      {Chars({'a', 0, 'b', 0}), "ab"},
      {Chars({0x7F, 0x80}), Bytes({0x7F, 0xC2, 0x80})},
      {Chars({0xE9}), Bytes({0xC3, 0xA9})},
      {Chars({0x7FF, 0x800}), Bytes({0xDF, 0xBF, 0xE0, 0xA0, 0x80})},
      {Chars({0x20AC}), Bytes({0xE2, 0x82, 0xAC})},
      {Chars({0xFFFF, 0x10000}), Bytes({0xEF, 0xBF, 0xBF, 0xF0, 0x90, 0x80, 0x80})},
      {Chars({0x1F600}), Bytes({0xF0, 0x9F, 0x98, 0x80})},
      {Chars({0x10FFFF}), Bytes({0xF4, 0x8F, 0xBF, 0xBF})},
      // Text that came from UTF-16: a pair is one character, never two encoded surrogates.
      {Chars({0xD83D, 0xDE00}), Bytes({0xF0, 0x9F, 0x98, 0x80})},
      {Chars({0xDBFF, 0xDFFF}), Bytes({0xF4, 0x8F, 0xBF, 0xBF})},
      {Chars({'a', 0xD83D}), Bytes({'a', 0xEF, 0xBF, 0xBD})},
      {Chars({0xDE00, 'a'}), Bytes({0xEF, 0xBF, 0xBD, 'a'})},
      {Chars({0xD83D, 'a'}), Bytes({0xEF, 0xBF, 0xBD, 'a'})},
      {Chars({0xDE00, 0xD83D}), Bytes({0xEF, 0xBF, 0xBD, 0xEF, 0xBF, 0xBD})},
      {Chars({0xD83D, 0xD83D, 0xDE00}), Bytes({0xEF, 0xBF, 0xBD, 0xF0, 0x9F, 0x98, 0x80})},
      {Chars({0xD83D, 0, 0xDE00}), Bytes({0xEF, 0xBF, 0xBD, 0xEF, 0xBF, 0xBD})},
      {Chars({0x110000, 0x7FFFFFFF, 0xFFFFFFFF}),
       Bytes({0xEF, 0xBF, 0xBD, 0xEF, 0xBF, 0xBD, 0xEF, 0xBF, 0xBD})},
  };
  for (const auto& c : cases) EXPECT_EQ(WideToUtf8(c.text), c.utf8) << testing::PrintToString(c.text);
}

TEST(TextConversions, Utf8ToWide) {
  struct Case {
    std::string utf8;
    std::wstring text;
  };
  // Malformed and overlong bytes vanish, while a well-formed sequence for an impossible value
  // leaves one 0xFFFD. In E2 28 A1 the first byte is dropped, 28 stays as "(" and A1 is dropped.
  // F8 87 BF BF BF encodes 0x1FFFFF, which fits in four bytes, so it is overlong and gives
  // nothing; F8 88 80 80 80 encodes 0x200000, which needs five, and is replaced once. A dropped FF
  // between two surrogate halves still stops them from joining.
  const std::vector<Case> cases = {
      {"", L""},
      {"plain ASCII", L"plain ASCII"},
      {Bytes({'a', 0, 'b'}), L"ab"},
      {Bytes({0xC3, 0xA9}), Chars({0xE9})},
      {Bytes({0xE2, 0x82, 0xAC}), Chars({0x20AC})},
      {Bytes({0xEF, 0xBF, 0xBF}), Chars({0xFFFF})},
      {Bytes({0xF0, 0x9F, 0x98, 0x80}), Chars({0x1F600})},
      {Bytes({0xF4, 0x8F, 0xBF, 0xBF}), Chars({0x10FFFF})},
      // Invalid sequences lose one byte at a time; the bytes after the first may still be text.
      {Bytes({0xC0, 0xAF}), L""},
      {Bytes({0xC1, 0xBF}), L""},
      {Bytes({0xE0, 0x80, 0xAF}), L""},
      {Bytes({0xF0, 0x8F, 0xBF, 0xBF}), L""},
      {Bytes({0xF8, 0x87, 0xBF, 0xBF, 0xBF}), L""},
      {Bytes({0xC3}), L""},
      {Bytes({0xC3, 'A'}), L"A"},
      {Bytes({0xE2, 0x82, 'x'}), L"x"},
      {Bytes({0xE2, '(', 0xA1}), L"("},
      {Bytes({0x80, 0xBF, 'z'}), L"z"},
      {Bytes({0xFE, 0xFF, 'z'}), L"z"},
      {Bytes({0xC3, 0xA9, 0xFF, 0xC3, 0xA9}), Chars({0xE9, 0xE9})},
      {Bytes({0xF0, 0x9F, 0x98, 0xC3, 0xA9}), Chars({0xE9})},
      {Bytes({0xC0, 0x80}), L""},
      // Encoded surrogates: a pair (CESU-8) is one character, anything else is replaced.
      {Bytes({0xED, 0xA0, 0xBD, 0xED, 0xB8, 0x80}), Chars({0x1F600})},
      {Bytes({0xED, 0xA0, 0xBD}), Chars({0xFFFD})},
      {Bytes({0xED, 0xB8, 0x80}), Chars({0xFFFD})},
      {Bytes({0xED, 0xA0, 0xBD, 'a'}), Chars({0xFFFD, 'a'})},
      {Bytes({0xED, 0xA0, 0xBD, 0xED, 0xA0, 0xBD}), Chars({0xFFFD, 0xFFFD})},
      {Bytes({0xED, 0xB8, 0x80, 0xED, 0xA0, 0xBD}), Chars({0xFFFD, 0xFFFD})},
      {Bytes({0xED, 0xA0, 0xBD, 0xFF, 0xED, 0xB8, 0x80}), Chars({0xFFFD, 0xFFFD})},
      // Values no text can hold are replaced once, the whole sequence consumed.
      {Bytes({0xF4, 0x90, 0x80, 0x80}), Chars({0xFFFD})},
      {Bytes({0xF7, 0xBF, 0xBF, 0xBF, 'a'}), Chars({0xFFFD, 'a'})},
      {Bytes({0xF8, 0x88, 0x80, 0x80, 0x80}), Chars({0xFFFD})},
      {Bytes({0xFC, 0x84, 0x80, 0x80, 0x80, 0x80}), Chars({0xFFFD})},
      {Bytes({0xFD, 0xBF, 0xBF, 0xBF, 0xBF, 0xBF}), Chars({0xFFFD})},
  };
  for (const auto& c : cases) EXPECT_EQ(Utf8ToWide(c.utf8), c.text) << testing::PrintToString(c.utf8);
}

TEST(TextConversions, Utf8RoundTripKeepsEveryCharacter) {
  std::wstring text;
  // Starts at 1 because NUL would be dropped on the way. Steps of one cover the one- and two-byte
  // forms in full, and the stride of 97 keeps the rest quick.
  for (unsigned cp = 1; cp <= 0x10FFFF; cp += (cp < 0x1000 ? 1 : 97)) {
    // A surrogate would come back as 0xFFFD, so the range is left out.
    if (cp < 0xD800 || cp > 0xDFFF) text += static_cast<wchar_t>(cp);
  }
  // The stride may step over these edges, so they are added by hand.
  text += Chars({0xFFFF, 0x10000, 0x10FFFF});
  EXPECT_EQ(Utf8ToWide(WideToUtf8(text)), text);
}

TEST(TextConversions, ReencodeWide) {
  struct Case {
    std::wstring text;
    bool utf8;
    std::wstring result;
  };
  // With the flag set, the result is that of going to UTF-8 and back: 0xD83D, 0xDE00 join to
  // 0x1F600, the spare 0xDE00 turns into 0xFFFD and a NUL disappears. Without it only the low byte
  // of a character is left, so 0x20AC becomes 0xAC and a NUL stays.
  const std::vector<Case> cases = {
      {Chars({'a', 0xE9, 0x20AC, 0x1F600}), true, Chars({'a', 0xE9, 0x20AC, 0x1F600})},
      {Chars({'a', 0xE9, 0x20AC}), false, Chars({'a', 0xE9, 0xAC})},
      {Chars({0xD83D, 0xDE00, 0xDE00}), true, Chars({0x1F600, 0xFFFD})},
      {Chars({'a', 0, 'b'}), true, L"ab"},
      {Chars({'a', 0, 'b'}), false, Chars({'a', 0, 'b'})},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ReencodeWide(c.text, c.utf8), c.result) << testing::PrintToString(c.text) << " utf8=" << c.utf8;
  }
}

TEST(TextConversions, WideToXmlUtf8EscapesMarkupOnly) {
  struct Case {
    std::wstring text;
    std::string xml;
  };
  // Quotes stay as they are, which suits element text but not a quoted attribute value. Entities
  // already in the text are not recognised, so "&amp;" is escaped a second time and callers must
  // pass raw text.
  const std::vector<Case> cases = {
      {L"a<b&c>d", "a&lt;b&amp;c&gt;d"},
      {L"\"quoted\" 'single'", "\"quoted\" 'single'"},
      {L"&amp;", "&amp;amp;"},
      {L"<<>>", "&lt;&lt;&gt;&gt;"},
      {Chars({0xE9, '<', 0x1F600, 0}), Bytes({0xC3, 0xA9, '&', 'l', 't', ';', 0xF0, 0x9F, 0x98, 0x80})},
      {L"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(WideToXmlUtf8(c.text), c.xml) << testing::PrintToString(c.text);
}

TEST(TextConversions, UrlEscape) {
  struct Case {
    std::wstring text;
    bool utf8;
    std::wstring escaped;
  };
  // Letters, digits and these four signs pass through in both modes.
  const std::wstring unreserved = L"ABCXYZabcxyz0189-._~";
  // Hex digits come out in upper case and a space becomes %20, not "+". In 8-bit mode the choice
  // is made per character: 0xE9 gives %E9, but 0x20AC next to it gives the three bytes of its
  // UTF-8 form, so one result can mix the two encodings.
  const std::vector<Case> cases = {
      {unreserved, true, unreserved},
      {unreserved, false, unreserved},
      {L" /", true, L"%20%2F"},
      {L"a+b=c&d?e#f%g", true, L"a%2Bb%3Dc%26d%3Fe%23f%25g"},
      {L"\n\x7F", false, L"%0A%7F"},
      {Chars({0xE9}), true, L"%C3%A9"},
      {Chars({0xE9}), false, L"%E9"},
      {Chars({0xFF}), false, L"%FF"},
      {Chars({'a', 0, 'b'}), false, L"a%00b"},
      {Chars({'a', 0, 'b'}), true, L"ab"},
      {Chars({0x1F600}), true, L"%F0%9F%98%80"},
      // 8-bit escaping must not drop the high byte of a character beyond Latin-1.
      {Chars({0x20AC}), false, L"%E2%82%AC"},
      {Chars({0xE9, 0x20AC, 0xE9}), false, L"%E9%E2%82%AC%E9"},
      {Chars({0xD83D, 0xDE00}), false, L"%F0%9F%98%80"},
      {Chars({0xD83D}), false, L"%EF%BF%BD"},
      {L"", true, L""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(UrlEscape(c.text, c.utf8), c.escaped) << testing::PrintToString(c.text) << " utf8=" << c.utf8;
  }
}

TEST(TextConversions, UrlUnescape) {
  struct Case {
    std::wstring text;
    bool utf8;
    std::wstring unescaped;
  };
  // An escape is "%" with two hex digits in either case; anything else stays as written, and so
  // does "+". The text is read once, so "%2541" gives "%41" and not "A". In "%%41" the first "%"
  // has no two hex digits after it and is kept, then "%41" gives "A". With the flag set, the
  // decoded bytes are read as UTF-8, so the lone E9 in "%E9x" is dropped.
  const std::vector<Case> cases = {
      {L"%41%4a+%zz", true, L"AJ+%zz"},
      {L"%41%4a+%zz", false, L"AJ+%zz"},
      {L"100%", true, L"100%"},
      {L"%4", false, L"%4"},
      {L"%4g%g4", true, L"%4g%g4"},
      {L"%%41", true, L"%A"},
      {L"%2541", true, L"%41"},
      {L"a%2Fb%2fc", false, L"a/b/c"},
      {L"%C3%A9", true, Chars({0xE9})},
      {L"%c3%a9", true, Chars({0xE9})},
      {L"%C3%A9", false, Chars({0xC3, 0xA9})},
      {L"%E9", false, Chars({0xE9})},
      {L"%E9x", true, L"x"},
      {L"a%00b", true, L"ab"},
      {L"a%00b", false, Chars({'a', 0, 'b'})},
      // Characters that were not escaped keep their value.
      {Chars({0xE9, 0x20AC, '%', '4', '1'}), false, Chars({0xE9, 0x20AC, 'A'})},
      {Chars({0xE9, 0x20AC, '%', 'E', '2', '%', '8', '2', '%', 'A', 'C'}), true,
       Chars({0xE9, 0x20AC, 0x20AC})},
      {Chars({'%', 0xE9, '1'}), false, Chars({'%', 0xE9, '1'})},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(UrlUnescape(c.text, c.utf8), c.unescaped)
        << testing::PrintToString(c.text) << " utf8=" << c.utf8;
  }
}

TEST(TextConversions, UrlEscapeThenUnescapeGivesTheText) {
  // Nothing here is above 0xFF, because the 8-bit round trip could not restore it: 0x20AC would
  // come back as three characters. NUL is absent since the UTF-8 mode drops it.
  const std::vector<std::wstring> latin1 = {L"", L"a b/c?d=e&f", Chars({0xE9, 0xFF, 0x80, 0x01, '%', '+'})};
  for (const auto& text : latin1) {
    EXPECT_EQ(UrlUnescape(UrlEscape(text, false), false), text);
    EXPECT_EQ(UrlUnescape(UrlEscape(text, true), true), text);
  }
  const std::wstring wide = Chars({0x20AC, ' ', 0x1F600, 0x10FFFF, '~'});
  EXPECT_EQ(UrlUnescape(UrlEscape(wide, true), true), wide);
}

TEST(TextConversions, ParseWarningHeader) {
  struct Case {
    std::wstring line;
    std::vector<std::wstring> fields;  // code, agent and text; empty when the line is refused
  };
  // The name must be exactly "Warning" in whatever case, followed directly by a colon. Code and
  // agent end at a blank, and the rest is the text, trimmed at its ends and with inner runs of
  // blanks reduced to one space, so "Account \t moved" becomes "Account moved". Quotes and further
  // colons in the text are kept. A line lacking one of the three fields is refused.
  const std::vector<Case> cases = {
      {L"Warning: 701 srv Account moved", {L"701", L"srv", L"Account moved"}},
      {L"warning:702 srv.example.com Signed in elsewhere",
       {L"702", L"srv.example.com", L"Signed in elsewhere"}},
      {L"WARNING: 701 srv x", {L"701", L"srv", L"x"}},
      {L"WaRnInG:\t 701\t\tsrv  Account \t moved \t", {L"701", L"srv", L"Account moved"}},
      // Header lines handed over by the HTTP layer still end in CR LF.
      {L"Warning: 702 srv Session ended\r\n", {L"702", L"srv", L"Session ended"}},
      {L"Warning: 199 - \"Note: see a:b\"", {L"199", L"-", L"\"Note: see a:b\""}},
      {L"Warning: 701 srv", {}},
      {L"Warning: 701 srv \t ", {}},
      {L"Warning: 701", {}},
      {L"Warning:", {}},
      {L"Warning:  \t ", {}},
      {L"Warning 701 srv Account moved", {}},
      {L"X-Warning: 701 srv Account moved", {}},
      {L"Warnings: 701 srv Account moved", {}},
      {L"Warn: 701 srv Account moved", {}},
      {L": 701 srv Account moved", {}},
      {L"", {}},
  };
  for (const auto& c : cases) {
    // No row yields these markers, so a refused line that wrote to an output would be noticed.
    std::wstring code = L"code?", agent = L"agent?", text = L"text?";
    const bool parsed = ParseWarningHeader(c.line, code, agent, text);
    // An empty field list doubles as the expected refusal.
    EXPECT_EQ(parsed, !c.fields.empty()) << c.line;
    const std::vector<std::wstring> untouched = {L"code?", L"agent?", L"text?"};
    EXPECT_EQ((std::vector<std::wstring>{code, agent, text}), parsed ? c.fields : untouched) << c.line;
  }
}

}  // namespace
}  // namespace brisol
