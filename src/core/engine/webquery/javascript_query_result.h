#pragma once

#include <cstdint>
#include <string>

#include <boost/property_tree/ptree_fwd.hpp>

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

// Answers the page queries of one API ("eventType"). A query is the whole
// document: "eventType", "requestType" and the parameters under "event",
// every value a text. GUI thread.
class IQueryHandler {
 public:
  virtual ~IQueryHandler() = default;
  virtual JavascriptQueryResult handleRequest(const boost::property_tree::wptree& query) = 0;
};

}  // namespace mdl
