#include "brisolutils/text_validators.h"

#include <exception>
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
  return MatchesWhole(StripNonDialCharacters(text), expression);
}

std::wstring StripNonDialCharacters(const std::wstring& text) {
  static const boost::wregex expression(LR"re([^\+\*#0-9a-zA-Z])re");
  return boost::regex_replace(text, expression, L"");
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
