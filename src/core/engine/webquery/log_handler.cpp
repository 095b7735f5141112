/*
 * Writes a page's log request as one record of the program's log. The "event" subtree supplies the
 * texts, whose control characters are escaped before they reach the record, and "module" and
 * "level" pick the channel and the severity. Nothing is kept from one request to the next.
 */
#include "engine/webquery/log_handler.h"

#include <boost/property_tree/ptree.hpp>

#include "brisolutils/escaped_text.h"
#include "brisolutils/log.h"
#include "brisolutils/text_conversions.h"

namespace mdl {

namespace {

brisol::LogChannel s_restapi(L"restapi");
brisol::LogChannel s_razever(L"RazeverIdiravuri");
brisol::LogChannel s_rudove(L"Rudove");
brisol::LogChannel s_unknown(L"Unknown");

// Only a whole decimal integer, blanks around it allowed, counts.
int IntegerOr(const boost::property_tree::wptree& event, const wchar_t* key, int fallback) {
  const boost::optional<std::wstring> text = event.get_optional<std::wstring>(key);
  if (!text) return fallback;
  const std::size_t first = text->find_first_not_of(L" \t");
  if (first == std::wstring::npos) return fallback;
  const std::size_t last = text->find_last_not_of(L" \t");
  std::wstring digits = text->substr(first, last - first + 1);
  // The sign is skipped by the checks but stays in the text for stoi: "-12" is checked as "12" and
  // gives -12.
  std::size_t start = (digits[0] == L'-' || digits[0] == L'+') ? 1 : 0;
  // A lone sign has no digits and falls back. Nine digits at most keep stoi within a 32-bit int:
  // 999999999 passes, while ten digits fall back even when they are leading zeros.
  if (start == digits.size() || digits.size() - start > 9 ||
      digits.find_first_not_of(L"0123456789", start) != std::wstring::npos) {
    return fallback;
  }
  return std::stoi(digits);
}

int Severity(int level) {
  switch (level) {
    case 0: return brisol::logging::error;
    case 1: return brisol::logging::warning;
    case 2: return brisol::logging::info;
    case 3: return brisol::logging::trace;
    default: return brisol::logging::debug;
  }
}

}  // namespace

JavascriptQueryResult LogHandler::handleRequest(const boost::property_tree::wptree& query) {
  const boost::optional<const boost::property_tree::wptree&> event = query.get_child_optional(L"event");
  if (!event) return JavascriptQueryResult(1, L"Invalid Query");
  static const wchar_t kProblem[] = L"Problem with the request: Couldnt parse JSON obj or missing required params";
  try {
    // A page's text is one record: a line break in it would start a record
    // of the page's own making, with any time, channel and level it likes.
    const std::wstring module = event->get<std::wstring>(L"module", L"");
    const std::string context = brisol::WideToUtf8(brisol::EscapeControls(event->get<std::wstring>(L"context", L"")));
    std::wstring message = brisol::EscapeControls(event->get<std::wstring>(L"message", L""));
    const std::string file = brisol::WideToUtf8(brisol::EscapeControls(event->get<std::wstring>(L"file", L"")));
    // 4 has no case in Severity, so a missing or malformed level is logged as debug.
    const int level = IntegerOr(*event, L"level", 4);
    const int line = IntegerOr(*event, L"line", 0);
    const brisol::LogChannel* channel = &s_razever;
    if (module == L"Rudove") {
      channel = &s_rudove;
    } else if (!module.empty() && module != L"RazeverIdiravuri") {
      // All unlisted modules share this channel, so the module's name moves into the message,
      // escaped like the other texts.
      channel = &s_unknown;
      message = L"ModuleName:" + brisol::EscapeControls(module) + L" " + message;
    }
    brisol::logging::Record record(*channel, Severity(level));
    // A closed record skips the formatting, and the page still gets its success.
    if (record.IsOpen()) {
      record.Stream(line, file.c_str(), context.c_str()) << message;
      record.Push();
    }
  } catch (const std::exception&) {
    BLOG_ERROR(s_restapi) << kProblem;
    return JavascriptQueryResult(1, kProblem);
  }
  return JavascriptQueryResult(std::wstring());
}

}  // namespace mdl
