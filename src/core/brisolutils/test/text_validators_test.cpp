/*
 * Checks the validators that sort user and server text: phone numbers, dial strings, e-mail
 * addresses, HTTP URLs and JSON notices. The tests run tables of texts with the expected answer
 * and show the text that failed. Most validators only answer yes or no; SplitHttpUrl also fills
 * outputs, which must stay untouched when it refuses. For IsDeviceInfoContent the log output is
 * checked too, since a well-formed text without a match is silent while malformed JSON leaves one
 * line.
 */
#include "brisolutils/text_validators.h"

#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "brisolutils/text_conversions.h"
#include "log_capture.h"

namespace {

using testing::HasSubstr;

struct TextCase {
  std::wstring text;
  bool expected;
};

// gtest messages are narrow streams, so wide text is turned into UTF-8 to be readable there.
std::string Show(const std::wstring& text) { return brisol::WideToUtf8(text); }

TEST(IsPhoneNumberTest, JudgesTheTextWithoutPunctuation) {
  // After stripping, a lone digit is too short, and neither a leading "+" nor a letter after it
  // makes up for that: "+1" and "1a" fail while "12", "a12" and "*#" pass.
  const std::vector<TextCase> cases = {
      {L"+46 (8) 123-456", true},
      {L"0046-8-123_45 67", true},
      {L"12", true},
      {L"+12", true},
      {L"*#", true},
      {L"*31#0701234567", true},
      {L"a12", true},
      {L"12a", true},
      {L"08 123 45 67 ext", true},
      {L"1", false},
      {L"+1", false},
      {L"", false},
      {L"abc", false},
      {L"1a", false},
      {L"()- ", false},
      // Only ASCII digits dial; others are stripped like punctuation.
      {L"\u0661\u0662\u0663", false},
      {L"1\u00e9", false},
  };
  for (const TextCase& c : cases) {
    EXPECT_EQ(brisol::IsPhoneNumber(c.text), c.expected) << Show(c.text);
  }
}

// Digits alone (after an optional "+") are judged without the expression
// up to 40; the answers are the expression's at every length.
TEST(IsPhoneNumberTest, RunsOfDigitsAtEveryLength) {
  // The rows stand on the two sides of the limits: 1 and 2 for the shortest number, 40 and 41
  // where the way of judging changes, 70 and 71 for the longest accepted one.
  const std::vector<std::pair<std::size_t, bool>> lengths = {{0, false}, {1, false}, {2, true},  {3, true},
                                                             {20, true}, {39, true}, {40, true}, {41, true},
                                                             {70, true}, {71, false}, {211, false}};
  for (const auto& [length, expected] : lengths) {
    // The prefix does not count towards the length, and the last one adds punctuation that has to
    // be stripped without changing the answer.
    for (const std::wstring& prefix : {std::wstring(), std::wstring(L"+"), std::wstring(L"+ (")}) {
      const std::wstring text = prefix + std::wstring(length, L'7');
      EXPECT_EQ(brisol::IsPhoneNumber(text), expected) << Show(text);
    }
  }
  EXPECT_TRUE(brisol::IsPhoneNumber(L"+4610 1100 042"));
  EXPECT_FALSE(brisol::IsPhoneNumber(L"++46101100042")) << "a second + is no digit";
}

TEST(IsPhoneNumberTest, TextTooLongToJudgeIsFalseNotAnError) {
  // The "#" means that this is no longer digits alone, so the text takes the route through the
  // expression.
  EXPECT_TRUE(brisol::IsPhoneNumber(L"+" + std::wstring(40, L'5') + L"#"));
  // Boost.Regex gives up on a match this complex and throws.
  EXPECT_FALSE(brisol::IsPhoneNumber(std::wstring(500, L'5')));
  // Stripping leaves "+" and 103 digits, beyond the 70 that are still accepted.
  EXPECT_FALSE(brisol::IsPhoneNumber(L"+46 (8) " + std::wstring(100, L'8')));
}

TEST(StripNonDialCharactersTest, KeepsOnlyDialCharactersInOrder) {
  // ASCII letters and digits stay along with "+", "*" and "#". The underscore goes, although a
  // regex word class would keep it, and so do accented letters and non-ASCII digits.
  const std::vector<std::pair<std::wstring, std::wstring>> cases = {
      {L"+46 (8) 123-456", L"+468123456"},
      {L"*31#", L"*31#"},
      {L"a-Z_9.x,y", L"aZ9xy"},
      {L"\u00f61\u00e92\u0661", L"12"},
      {L"\t1\n2\r", L"12"},
      {L"", L""},
      {L"-()/ ", L""},
  };
  for (const auto& [text, expected] : cases) {
    EXPECT_EQ(brisol::StripNonDialCharacters(text), expected) << Show(text);
  }
}

TEST(IsPlainDialStringTest, AcceptsOptionalPlusThenDigitsStarsAndHashes) {
  // Nothing is stripped here, so a single blank or a trailing newline is enough to refuse. The "+"
  // may stand only in front and needs at least one character after it.
  const std::vector<TextCase> cases = {
      {L"+123*#", true}, {L"0701234567", true}, {L"*#", true},   {L"#31#", true},
      {L"12 34", false}, {L"++1", false},       {L"+", false},   {L"", false},
      {L"1+2", false},   {L"123\n", false},     {L" 123", false}, {L"12a", false},
  };
  for (const TextCase& c : cases) {
    EXPECT_EQ(brisol::IsPlainDialString(c.text), c.expected) << Show(c.text);
  }
}

TEST(IsValidEmailAddressTest, AcceptsLowerCaseAddressesWithDottedDomain) {
  // Upper case is refused on both sides of the "@", so a caller with mixed-case input has to lower
  // it first. Dots must have something on both sides, the domain needs at least one, and its
  // labels may not begin or end with a hyphen.
  const std::vector<TextCase> cases = {
      {L"jane.doe@example.com", true},
      {L"jane+tag@mail.example.co.uk", true},
      {L"o'neil!#$%&*/=?^_`{|}~-@x-1.example.org", true},
      {L"jane.Doe@example.com", false},
      {L"jane.doe@Example.com", false},
      {L"jane@localhost", false},
      {L"jane.@example.com", false},
      {L".jane@example.com", false},
      {L"@example.com", false},
      {L"jane@@example.com", false},
      {L"jane@-example.com", false},
      {L"jane@example-.com", false},
      {L"jane@example.com.", false},
      {L"jane doe@example.com", false},
      {L"jane@example.com ", false},
      {L"j\u00e4ne@example.com", false},
      {L"", false},
  };
  for (const TextCase& c : cases) {
    EXPECT_EQ(brisol::IsValidEmailAddress(c.text), c.expected) << Show(c.text);
  }
}

TEST(IsInternalOrFnrTest, AcceptsOnlyTheExactWords) {
  // Case and surrounding blanks count, so the caller has to normalise the word beforehand.
  const std::vector<std::pair<std::string, bool>> cases = {
      {"internal", true}, {"fnr", true},        {"Internal", false}, {"FNR", false},
      {"fnr ", false},    {" internal", false}, {"internalx", false}, {"", false},
  };
  for (const auto& [text, expected] : cases) {
    EXPECT_EQ(brisol::IsInternalOrFnr(text), expected) << text;
  }
}

TEST(SplitHttpUrlTest, SplitsSchemeHostAndAppendsTheRest) {
  struct Case {
    std::wstring url;
    std::wstring scheme;
    std::wstring host;
    std::wstring appended;
  };
  // The host keeps its port, and the rest begins with the first slash after it, with query and
  // fragment left in. Without a slash nothing is appended.
  const std::vector<Case> cases = {
      {L"https://sip.example.com:8443/api/v1?user=a&x=1", L"https", L"sip.example.com:8443",
       L"/api/v1?user=a&x=1"},
      {L"http://example.com", L"http", L"example.com", L""},
      {L"http://example.com/", L"http", L"example.com", L"/"},
      {L"http://10.0.0.1:80/x#frag", L"http", L"10.0.0.1:80", L"/x#frag"},
      {L"https://my_host-1.example.com/a b", L"https", L"my_host-1.example.com", L"/a b"},
  };
  for (const Case& c : cases) {
    std::wstring scheme = L"old";
    std::wstring host = L"old";
    // Scheme and host are replaced, but rest is appended to, so a caller can pass in a string that
    // already has a beginning.
    std::wstring rest = L"prefix";
    ASSERT_TRUE(brisol::SplitHttpUrl(c.url, scheme, host, rest)) << Show(c.url);
    EXPECT_EQ(scheme, c.scheme) << Show(c.url);
    EXPECT_EQ(host, c.host) << Show(c.url);
    EXPECT_EQ(rest, L"prefix" + c.appended) << Show(c.url);
  }
}

TEST(SplitHttpUrlTest, LeavesOutputsAloneWhenNotAnHttpUrl) {
  // Upper case in the scheme or host is enough to refuse, as are a missing host and a leading
  // blank.
  const std::vector<std::wstring> urls = {
      L"HTTPS://sip.example.com:8443/api", L"https://Sip.example.com/", L"ftp://example.com/",
      L"http://",                          L"http:/example.com",        L"example.com",
      L" http://example.com",              L"",
  };
  for (const std::wstring& url : urls) {
    std::wstring scheme = L"s";
    std::wstring host = L"h";
    std::wstring rest = L"r";
    EXPECT_FALSE(brisol::SplitHttpUrl(url, scheme, host, rest)) << Show(url);
    // Joining the three markers checks them together: a write to one of them would change "shr".
    EXPECT_EQ(scheme + host + rest, L"shr") << Show(url);
  }
}

TEST(IsDeviceInfoContentTest, LooksAtTheTopLevelChangedField) {
  // The field has to be in the outermost object and its value has to be exactly this string. A
  // nested field, an object as the value or an array as the root is valid JSON that simply does
  // not match.
  const std::vector<TextCase> cases = {
      {L"{\"changedField\":\"DEVICE_INFO\"}", true},
      {L"{ \"id\": 7, \"name\": \"\u00c5sa\", \"changedField\" : \"DEVICE_INFO\" }", true},
      {L"{\"changedField\":\"device_info\"}", false},
      {L"{\"changedField\":\"DEVICE_INFO \"}", false},
      {L"{\"changedField\":\"PRESENCE\"}", false},
      {L"{\"other\":\"DEVICE_INFO\"}", false},
      {L"{\"a\":{\"changedField\":\"DEVICE_INFO\"}}", false},
      {L"{\"changedField\":{\"DEVICE_INFO\":1}}", false},
      {L"{}", false},
      {L"[\"DEVICE_INFO\"]", false},
  };
  // Has to exist before the calls to see what they log; a plain mismatch must leave it empty.
  testsupport::LogCapture capture;
  for (const TextCase& c : cases) {
    EXPECT_EQ(brisol::IsDeviceInfoContent(c.text), c.expected) << Show(c.text);
  }
  EXPECT_TRUE(capture.Lines().empty());
}

TEST(IsDeviceInfoContentTest, MalformedJsonIsFalseAndLogged) {
  // Several texts contain the wanted field and value, so a reader that stopped at the match would
  // wrongly accept them: the whole text must parse first.
  const std::vector<std::wstring> texts = {
      L"not json", L"", L"{\"changedField\":\"DEVICE_INFO\"", L"{\"changedField\":DEVICE_INFO}",
      L"{\"changedField\":\"DEVICE_INFO\"} trailing",
      // Nested deeper than a reader's stack would take.
      L"{\"changedField\":\"DEVICE_INFO\",\"x\":" + std::wstring(150000, L'['),
  };
  for (const std::wstring& text : texts) {
    // A new capture for each text ties the single expected line to that text.
    testsupport::LogCapture capture;
    // Shortened so that a failure does not print 150000 brackets.
    EXPECT_FALSE(brisol::IsDeviceInfoContent(text)) << Show(text.substr(0, 40));
    const std::vector<std::string> lines = capture.Lines();
    // Fatal, because lines[0] is read below.
    ASSERT_EQ(lines.size(), 1u) << Show(text.substr(0, 40));
    EXPECT_THAT(lines[0], HasSubstr("|engine|"));
    EXPECT_THAT(lines[0], HasSubstr("Got JSON Parsing Exception: "));
  }
}

}  // namespace
