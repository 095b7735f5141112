#include "brisolutils/text_validators.h"

#include <algorithm>
#include <exception>
#include <iterator>
#include <optional>
#include <stdexcept>

#include <boost/property_tree/ptree.hpp>
#include <boost/regex.hpp>

#include "brisolutils/json_input.h"
#include "brisolutils/log.h"
#include "brisolutils/text_conversions.h"

namespace brisol {

namespace {

// Compiled once: a compiled expression is safe to share between threads.
// Boost.Regex throws std::runtime_error (regex_error among them) when a
// match grows too complex; callers that judge user input treat that as
// "not accepted" instead of failing.
bool MatchesWhole(const std::wstring& text, const boost::wregex& expression) {
  try {
    return boost::regex_match(text, expression);
  } catch (const std::runtime_error&) {
    return false;
  }
}

}  // namespace

bool IsPhoneNumber(const std::wstring& text) {
  // Boost reads "[\+-_\(\) a-zA-Z]" as the range "+" to "_" (digits and
  // capitals included), not as three characters. Kept as it is, so that the
  // numbers accepted until now stay accepted.
  static const boost::wregex expression(
      LR"re(^([\+\*#a-zA-Z])?([-_\(\) ]?[\d\*#]{1,20}[\+-_\(\) a-zA-Z]?[a-zA-Z]{0,4}){2,10}([\*#]?)$)re");
  const std::wstring dial = StripNonDialCharacters(text);
  // The common number, up to 40 digits after an optional "+", without the
  // regular expression, which cost most of making a contact of an address
  // book's record: it takes any such run of 2 digits or more (2 to 10
  // groups of 1 to 21); a longer one is left to it (past 70 digits it
  // gives up and the answer is no).
  const std::size_t digits = dial.size() - (!dial.empty() && dial[0] == L'+' ? 1 : 0);
  if (digits <= 40 && std::all_of(dial.end() - static_cast<std::ptrdiff_t>(digits), dial.end(),
                                  [](wchar_t c) { return c >= L'0' && c <= L'9'; })) {
    return digits >= 2;
  }
  return MatchesWhole(dial, expression);
}

std::wstring StripNonDialCharacters(const std::wstring& text) {
  // What the expression [^+*#0-9a-zA-Z] would take out (its ranges are of
  // code points), without it.
  std::wstring kept;
  kept.reserve(text.size());
  std::copy_if(text.begin(), text.end(), std::back_inserter(kept), [](wchar_t c) {
    return c == L'+' || c == L'*' || c == L'#' || (c >= L'0' && c <= L'9') || (c >= L'a' && c <= L'z') ||
           (c >= L'A' && c <= L'Z');
  });
  return kept;
}

bool IsPlainDialString(const std::wstring& text) {
  static const boost::wregex expression(LR"re(^[+]?([\d*#]+)$)re");
  return MatchesWhole(text, expression);
}

bool IsValidEmailAddress(const std::wstring& text) {
  static const boost::wregex expression(
      LR"re([a-z0-9!#$%&'*+/=?^_`{|}~-]+(?:\.[a-z0-9!#$%&'*+/=?^_`{|}~-]+)*@)re"
      LR"re((?:[a-z0-9](?:[a-z0-9-]*[a-z0-9])?\.)+[a-z0-9](?:[a-z0-9-]*[a-z0-9])?)re");
  return MatchesWhole(text, expression);
}

bool IsInternalOrFnr(const std::string& text) { return text == "internal" || text == "fnr"; }

bool SplitHttpUrl(const std::wstring& url, std::wstring& scheme, std::wstring& host, std::wstring& rest) {
  static const boost::wregex expression(LR"re(^(http|https)://([(a-z|0-9)\-\_\.]+[:]?[0-9]*)(/{0,1}.*))re");
  boost::wsmatch parts;
  if (!boost::regex_match(url, parts, expression)) {
    return false;
  }
  scheme = parts.str(1);
  host = parts.str(2);
  rest += parts.str(3);
  return true;
}

bool IsDeviceInfoContent(const std::wstring& json) {
  try {
    const boost::property_tree::wptree document = ReadJsonTree(json);
    const auto changedField = document.get_optional<std::wstring>(L"changedField");
    return changedField && *changedField == L"DEVICE_INFO";
  } catch (const std::exception& e) {
    BLOG_DEBUG(brisol::log_channel::engine) << L"Got JSON Parsing Exception: " << Utf8ToWide(e.what());
    return false;
  }
}

}  // namespace brisol
