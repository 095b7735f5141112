#include "brisolutils/escaped_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace brisol {
namespace {

TEST(EscapedText, EscapeControlsLeavesNothingThatEndsOrDisguisesALine) {
  struct Case {
    std::wstring text;
    std::wstring escaped;
  };
  const std::vector<Case> cases = {
      {L"plain text, |bars| and \\back\\slashes", L"plain text, |bars| and \\back\\slashes"},
      {L"one\r\nforged line\n", L"one\\r\\nforged line\\n"},
      {L"tab\there", L"tab\\there"},
      {std::wstring{'a', 0, 'b', 0x1b, '[', '2', 'J', 0x7f}, L"a\\x00b\\x1b[2J\\x7f"},
      {std::wstring{0x85, 0x9f, 0xa0, 0xe9}, L"\\u0085\\u009f" + std::wstring{0xa0, 0xe9}},
      {std::wstring{'x', 0x2028, 'y', 0x2029}, L"x\\u2028y\\u2029"},
      {std::wstring{0x202e, 'c', 'b', 'a', 0x2066}, L"\\u202ecba\\u2066"},
      {std::wstring{0x1F600}, std::wstring{0x1F600}},
      {L"", L""},
  };
  for (const auto& c : cases) EXPECT_EQ(EscapeControls(c.text), c.escaped) << testing::PrintToString(c.text);
}

TEST(EscapedText, ExcerptIsShortEscapedAndSaysWhenItWasCut) {
  struct Case {
    std::wstring text;
    std::size_t maxChars;
    std::wstring excerpt;
  };
  const std::vector<Case> cases = {
      {L"short", 10, L"short"},
      {L"exactly10!", 10, L"exactly10!"},
      {L"eleven char", 10, L"eleven cha..."},
      {L"a\nb", 10, L"a\\nb"},
      // The escape that would cross the bound is left out whole.
      {L"abcdefghi\n", 10, L"abcdefghi..."},
      {std::wstring(1 << 20, L'x'), 8, L"xxxxxxxx..."},
      {L"", 4, L""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Excerpt(c.text, c.maxChars), c.excerpt) << testing::PrintToString(c.text.substr(0, 20));
  }
}

}  // namespace
}  // namespace brisol
