#include "core/phone_number_recognizer.h"

#include <boost/regex.hpp>

namespace pellwick {

namespace {

// Group 1: a line start or white space before the number; group 2: the
// number. "\u00a0" is a no-break space, which mail text uses between digit
// groups. The look-ahead refuses a number followed by a digit, or by one
// non-digit and a digit ("0123456789x1").
const boost::wregex& NumberPattern() {
  static const boost::wregex pattern(
      L"(^|\\s)((0\\d+-\\d{4,})|(\\d((\\s|\u00a0|-)?\\d){8,})|(\\(0\\d+\\)\\s?\\d((\\s|-|\u00a0)?\\d){4,})|"
      L"(\\(?\\+\\)?\\s?\\d{1,3}(\\s|-|\u00a0|\\.|\\(){1,2}\\d+(\\s|-|\u00a0|\\.|\\)){1,2}\\d((\\s|-|\u00a0|\\.)?\\d){4,}))"
      L"(?!((\\D)?\\d))",
      boost::regex::perl);
  return pattern;
}

}  // namespace

std::vector<RecognizedNumber> RecognizeNumbers(const std::wstring& whole) {
  // Text after a NUL is not the text's own (a buffer's tail).
  const std::wstring text = whole.substr(0, whole.find(L'\0'));
  std::vector<RecognizedNumber> found;
  auto start = text.cbegin();
  boost::match_flag_type flags = boost::match_default;
  boost::wsmatch match;
  while (start != text.cend() && boost::regex_search(start, text.cend(), match, NumberPattern(), flags)) {
    const std::size_t offset = static_cast<std::size_t>(match[2].first - text.cbegin());
    found.push_back({offset + 1, static_cast<std::size_t>(match[2].length()), match[2].str()});
    // What came before counts as read: only a blank after the number may
    // start the next one, and "^" holds only after a line break.
    start = match[2].second;
    flags = boost::match_default | boost::match_prev_avail;
  }
  return found;
}

}  // namespace pellwick
