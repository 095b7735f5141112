#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/phone_number_recognizer.h"

namespace {

using pellwick::RecognizeNumbers;

struct Found {
  std::size_t position;
  std::size_t length;
};

TEST(PhoneNumberRecognizer, FindsNumbersWhereAPersonWroteThem) {
  const std::wstring nbsp = L"\u00a0";
  struct Case {
    std::wstring text;
    std::vector<Found> expected;
  };
  const std::vector<Case> cases = {
      {L"Call 08-123456 now", {{6, 9}}},
      {L"+46 (8) 123 4567", {{1, 16}}},
      {L"123456789", {{1, 9}}},
      {L"(0123) 45678", {{1, 12}}},
      {L"Phone: +1-555-123-4567.", {{8, 15}}},
      // A single blank between digits belongs to the number.
      {L"0123456789 0123456789", {{1, 21}}},
      // The second search starts after the first number; the blank after
      // the comma starts the second.
      {L"0123456789, 0123456789", {{1, 10}, {13, 10}}},
      {L"0123456789 x1", {{1, 10}}},
      {L"call 0123" + nbsp + L"456789 now", {{6, 11}}},
      {L"first line\n0123456789", {{12, 10}}},
      {L"tab\t0123456789", {{5, 10}}},
  };
  for (const Case& c : cases) {
    const auto found = RecognizeNumbers(c.text);
    ASSERT_EQ(found.size(), c.expected.size()) << std::string(c.text.begin(), c.text.end());
    for (std::size_t i = 0; i < found.size(); ++i) {
      EXPECT_EQ(found[i].position, c.expected[i].position) << i;
      EXPECT_EQ(found[i].length, c.expected[i].length) << i;
      EXPECT_EQ(found[i].text, c.text.substr(found[i].position - 1, found[i].length));
    }
  }
}

TEST(PhoneNumberRecognizer, LeavesDatesIdsAndShortNumbersAlone) {
  const std::vector<std::wstring> texts = {
      L"12345678",            // eight digits
      L"abc0123456789",       // glued to a word
      L"0123456789x1",        // runs on into a letter and a digit
      L"08  12345678",        // two blanks split it
      L"Meeting on 2026-12-20 at 10:30",
      L"Due 20.12.2026",
      L"Order #123456789",    // an id after a sign
      L"ref:0123456789",
      L"Invoice INV-2026-000123",
      L"1 234 567,89 EUR",
      L"",
  };
  for (const std::wstring& text : texts) {
    EXPECT_TRUE(RecognizeNumbers(text).empty()) << std::string(text.begin(), text.end());
  }
}

TEST(PhoneNumberRecognizer, StopsAtTheTextsEnd) {
  std::wstring text = L"call 0123456789";
  text.push_back(L'\0');
  text += L" 0987654321";
  const auto found = RecognizeNumbers(text);
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].position, 6u);
}

}  // namespace
