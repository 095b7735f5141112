#pragma once

#include <map>
#include <string>

#include <boost/noncopyable.hpp>

#include "engine/webquery/javascript_query_result.h"

namespace mdl {

// Hands each page query to the handler of its "eventType" ("callAPI",
// "logAPI", ...). A query without "eventType", or whose handler throws, is
// answered 1 "Could not handle json document"; one whose type no handler
// serves is left unanswered. GUI thread.
class QueryRouter : private boost::noncopyable {
 public:
  // The handler stays the caller's; a later one for the same type replaces it.
  void Add(const std::wstring& eventType, IQueryHandler* handler);
  void Remove(const std::wstring& eventType);
  JavascriptQueryResult Dispatch(const boost::property_tree::wptree& query);

 private:
  std::map<std::wstring, IQueryHandler*> handlers_;
};

}  // namespace mdl
