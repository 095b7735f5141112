/*
 * Runs the number finder over whole messages, over pieces of a page and over a selection. Each
 * test is a table of inputs with the numbers expected from them, and the failing row is named in
 * the output. The three tests share no state, so a new rule is covered by adding a row to the
 * table it concerns.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "core/message_numbers.h"
#include "core/text.h"

namespace {

using pellwick::RunNumber;
using pellwick::TextRun;

std::string Narrow(const std::wstring& text) { return pellwick::ToUtf8(text); }

TEST(MessageNumbers, LeavesTheStartOfAMailAddressAlone) {
  struct Case {
    std::wstring text;
    std::vector<std::wstring> numbers;
  };
  const std::vector<Case> cases = {
      {L"write to 0701234567@sms.example.org", {}},
      {L"0701234567 @ the office", {L"0701234567"}},
      {L"call 0701234567, mail ann@example.org", {L"0701234567"}},
      {L"see https://example.org/call/0123456789", {}},
      {L"Storgatan 12, 114 55 Stockholm", {}},
  };
  for (const Case& c : cases) {
    std::vector<std::wstring> found;
    for (const auto& number : pellwick::FindNumbersInMessage(c.text)) found.push_back(number.text);
    EXPECT_EQ(found, c.numbers) << Narrow(c.text);
  }
}

// The pieces of a page: a number stands where the reader sees it, so what
// comes before and after the piece counts; one that runs over the piece's
// edge is not the piece's.
TEST(MessageNumbers, FindsNumbersInPiecesOfAPage) {
  struct Case {
    const char* what;
    // A run is the text before the piece, the piece itself and the text after it.
    std::vector<TextRun> runs;
    // An expected number is the index of its run, its start in the piece counted from 0, its
    // length and its text. In "Call 08-123456 now" that is run 0, start 5, length 9.
    std::vector<RunNumber> expected;
  };
  const std::vector<Case> cases = {
      {"a line of its own", {{L"\n", L"08-123456", L"\n"}}, {{0, 0, 9, L"08-123456"}}},
      {"in a sentence", {{L"\n", L"Call 08-123456 now", L"\n"}}, {{0, 5, 9, L"08-123456"}}},
      {"after a blank of the piece before", {{L" ", L"0123456789", L"\n"}}, {{0, 0, 10, L"0123456789"}}},
      {"glued to a word before it", {{L"x", L"0123456789", L"\n"}}, {}},
      {"runs on into a digit after it", {{L"\n", L"0123456789", L"12"}}, {}},
      {"runs on into a letter and a digit", {{L"\n", L"0123456789", L"x1"}}, {}},
      {"the start of a mail address", {{L"\n", L"0123456789", L"@e"}}, {}},
      {"a date, an order and an amount", {{L"\n", L"2026-12-20 #123456789 1 234 567,89", L"\n"}}, {}},
      {"two in one piece", {{L"\n", L"08-123456, +46 (8) 123 4567", L"\n"}},
       {{0, 0, 9, L"08-123456"}, {0, 11, 16, L"+46 (8) 123 4567"}}},
      {"pieces counted apart", {{L"\n", L"no number 12", L"\n"}, {L"\n", L"0123456789", L"\n"}},
       {{1, 0, 10, L"0123456789"}}},
      // The page counts UTF-16 units: a character beyond them takes two.
      {"after a character of two units", {{L"\n", L"\U0001F4DE 0123456789", L"\n"}}, {{0, 3, 10, L"0123456789"}}},
      {"an empty piece", {{L"\n", L"", L"\n"}}, {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(pellwick::FindNumbersInRuns(c.runs), c.expected) << c.what;
  }
}

TEST(MessageNumbers, DialsASelectionOnlyWhenItIsOneNumber) {
  struct Case {
    std::wstring selection;
    std::optional<std::wstring> number;
  };
  // Blanks around the number are trimmed, no-break ones included, but other text beside it refuses
  // the whole selection. The row with an embedded null passes its length, 13, because the string
  // would otherwise end at the null and look like a plain number.
  const std::vector<Case> cases = {
      {L"08-123456", L"08-123456"},
      {L"  +46 (8) 123 4567\n", L"+46 (8) 123 4567"},
      {L"\u00a0" L"0123 456789\u00a0", L"0123 456789"},
      {L"Call 08-123456", std::nullopt},
      {L"08-123456 or 0123456789", std::nullopt},
      {L"12345678", std::nullopt},
      {L"0701234567@sms.example.org", std::nullopt},
      {L"0123456789; rm -rf ~", std::nullopt},
      {std::wstring(L"0123456789\0 1", 13), std::nullopt},
      {L"", std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(pellwick::DialableNumber(c.selection), c.number) << Narrow(c.selection);
  }
}

}  // namespace
