#pragma once

#include <cstdint>
#include <string>

#include <boost/property_tree/ptree_fwd.hpp>

#include "brisolutils/escaped_text.h"

namespace mdl {

// The answer of one page query: unanswered (the default), a success with a
// text (JSON or empty), or a failure with a code and a message.
struct JavascriptQueryResult {
  JavascriptQueryResult() = default;
  explicit JavascriptQueryResult(std::wstring successText) : handled(1), text(std::move(successText)) {}
  JavascriptQueryResult(std::int32_t code, std::wstring message)
      : handled(1), errorCode(code), text(std::move(message)) {}

  std::int32_t handled = 0;
  std::int32_t errorCode = 0;
  std::wstring text;
};

// What a failure message may repeat of a caller's text: enough to tell which
// request it was, never the request itself, and nothing a reader of the
// answer or of a log line could take for a line of its own.
inline std::wstring EchoOf(const std::wstring& callerText) { return brisol::Excerpt(callerText, 64); }

// Answers the page queries of one API ("eventType"). A query is the whole
// document: "eventType", "requestType" and the parameters under "event",
// every value a text. GUI thread.
class IQueryHandler {
 public:
  virtual ~IQueryHandler() = default;
  virtual JavascriptQueryResult handleRequest(const boost::property_tree::wptree& query) = 0;
};

}  // namespace mdl
