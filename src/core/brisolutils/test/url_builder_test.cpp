/*
 * Pins down how url_builder splits a URL into a base and parameters, looks keys up, adds values
 * and writes the result back. Most tests build an object from text, change or query it, and
 * compare str() with the exact expected text. The single add refuses a key that is already there,
 * while the list form appends regardless. Compile-time checks guard which pointer types are
 * accepted as values.
 */
#include "brisolutils/url_builder.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <functional>
#include <limits>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

// Tests whether the call compiles, so an unwanted overload or conversion breaks the build rather
// than a test run.
template <class Value>
concept AcceptedAsValue = requires(url_builder& url, Value value) { url.add_parameter(L"k", value); };

// A narrow literal or any other pointer converts to bool; it must be refused, not written "true".
static_assert(AcceptedAsValue<const wchar_t*>);
static_assert(AcceptedAsValue<wchar_t*>);
static_assert(!AcceptedAsValue<const char*>);
static_assert(!AcceptedAsValue<const int*>);

// The first ? ends the base and empty pieces between & are dropped, so a?x=1&&y=2& is written as
// a?x=1&y=2. A key without = gains one, repeated keys are kept, and percent sequences and plus
// signs stay undecoded.
TEST(UrlBuilder, ParsesAndWritesBack) {
  struct Case {
    std::wstring url;
    std::wstring base;
    std::wstring written;
  };
  const std::vector<Case> cases = {
      {L"https://h.example/p", L"https://h.example/p", L"https://h.example/p"},
      {L"https://h.example/p?", L"https://h.example/p", L"https://h.example/p"},
      {L"a?x=1&&y=2&", L"a", L"a?x=1&y=2"},
      {L"a?&&&", L"a", L"a"},
      {L"a?k=v=w", L"a", L"a?k=v=w"},
      {L"a?flag&x=1", L"a", L"a?flag=&x=1"},
      {L"a?x=", L"a", L"a?x="},
      {L"a?=v", L"a", L"a?=v"},
      {L"a?x=1?y=2", L"a", L"a?x=1?y=2"},
      {L"a?t=1&t=2", L"a", L"a?t=1&t=2"},
      {L"a?q=%20+b&n=\u00e9", L"a", L"a?q=%20+b&n=\u00e9"},
      {L"?x=1", L"", L"?x=1"},
      {L"", L"", L""},
  };
  for (const auto& c : cases) {
    const url_builder url(c.url);
    EXPECT_EQ(url.base(), c.base) << c.url;
    EXPECT_EQ(url.str(), c.written) << c.url;
  }
}

// k=v=w is split at its first =, so the key is k and neither k=v nor v=w is found. The piece =e
// has an empty key, which counts as present.
TEST(UrlBuilder, HasParameterComparesKeysExactly) {
  const url_builder url(L"a?t=1&flag&k=v=w&=e");
  const std::vector<std::pair<std::wstring, bool>> cases = {
      {L"t", true},  {L"flag", true}, {L"k", true},  {L"", true},       {L"T", false},
      {L"k=v", false}, {L"v=w", false}, {L"1", false}, {L"flag=", false}, {L"t ", false},
  };
  for (const auto& [key, present] : cases) EXPECT_EQ(url.has_parameter(key), present) << key;
  // Without parameters even the empty key is absent.
  EXPECT_FALSE(url_builder(L"a").has_parameter(L""));
}

// Each lambda passes a value of its own static type, so the overload is picked as it would be for
// a caller. Values are written unescaped, which leaves escaping to the caller, and a null wide
// pointer gives an empty value.
TEST(UrlBuilder, AddParameterWritesEachValueType) {
  struct Case {
    std::function<bool(url_builder&)> add;
    std::wstring written;
  };
  // A writable array decays to wchar_t*, which must be taken as text and not as a bool.
  wchar_t buffer[] = L"buf";
  const std::vector<Case> cases = {
      {[](url_builder& u) { return u.add_parameter(L"k", std::wstring(L"a b%&\u00e9")); },
       L"a?k=a b%&\u00e9"},
      {[](url_builder& u) { return u.add_parameter(L"k", std::wstring()); }, L"a?k="},
      {[](url_builder& u) { return u.add_parameter(L"k", L"lit"); }, L"a?k=lit"},
      {[&buffer](url_builder& u) { return u.add_parameter(L"k", buffer); }, L"a?k=buf"},
      {[](url_builder& u) { return u.add_parameter(L"k", static_cast<const wchar_t*>(nullptr)); }, L"a?k="},
      {[](url_builder& u) { return u.add_parameter(L"k", -5); }, L"a?k=-5"},
      {[](url_builder& u) { return u.add_parameter(L"k", 1234567); }, L"a?k=1234567"},
      {[](url_builder& u) { return u.add_parameter(L"k", INT_MIN); }, L"a?k=-2147483648"},
      {[](url_builder& u) { return u.add_parameter(L"k", std::int64_t{9007199254740993}); },
       L"a?k=9007199254740993"},
      {[](url_builder& u) { return u.add_parameter(L"k", std::numeric_limits<std::int64_t>::min()); },
       L"a?k=-9223372036854775808"},
      {[](url_builder& u) { return u.add_parameter(L"k", true); }, L"a?k=true"},
      {[](url_builder& u) { return u.add_parameter(L"k", false); }, L"a?k=false"},
  };
  for (const auto& c : cases) {
    url_builder url(L"a");
    EXPECT_TRUE(c.add(url)) << c.written;
    EXPECT_EQ(url.str(), c.written);
  }
}

TEST(UrlBuilder, AddParameterRefusesAPresentKey) {
  const std::vector<std::wstring> urls = {L"a?t=1", L"a?t", L"a?x=1&t=&y=2", L"a?t=1&t=2"};
  for (const auto& text : urls) {
    url_builder url(text);
    // Compared with str() rather than the input, because a?t is already written back as a?t=
    // before anything is added.
    const std::wstring before = url.str();
    EXPECT_FALSE(url.add_parameter(L"t", L"9")) << text;
    EXPECT_FALSE(url.add_parameter(L"t", 9)) << text;
    EXPECT_FALSE(url.add_parameter(L"t", true)) << text;
    EXPECT_EQ(url.str(), before);
  }
}

TEST(UrlBuilder, AddedParametersFollowParsedOnesInOrder) {
  url_builder url(L"https://h.example/api?");
  EXPECT_TRUE(url.add_parameter(L"t", L"ticket"));
  // Keys differ by case, so T is accepted next to t.
  EXPECT_TRUE(url.add_parameter(L"T", 2));
  EXPECT_TRUE(url.has_parameter(L"t"));
  EXPECT_EQ(url.str(), L"https://h.example/api?t=ticket&T=2");
}

TEST(UrlBuilder, AddParametersAppendsEveryValueEvenForAPresentKey) {
  url_builder url(L"a?id=0");
  EXPECT_TRUE(url.add_parameters(L"id", std::vector<std::wstring>{L"x", L"", L"x"}));
  // A std::set iterates in ascending order, so 3, -1, 20 is written as -1, 3, 20.
  EXPECT_TRUE(url.add_parameters(L"n", std::set<std::int64_t>{3, -1, 20}));
  EXPECT_EQ(url.str(), L"a?id=0&id=x&id=&id=x&n=-1&n=3&n=20");

  // An empty list succeeds but adds nothing, not even a bare key.
  EXPECT_TRUE(url.add_parameters(L"e", std::vector<std::wstring>{}));
  EXPECT_TRUE(url.add_parameters(L"e", std::set<std::int64_t>{}));
  EXPECT_FALSE(url.has_parameter(L"e"));
  // The list form has added n three times, so the single add must refuse it.
  EXPECT_FALSE(url.add_parameter(L"n", 4));
  EXPECT_EQ(url.str(), L"a?id=0&id=x&id=&id=x&n=-1&n=3&n=20");
}

}  // namespace
