/*
 * Looks up the handler of a query's "eventType" in a map of borrowed pointers and turns what the
 * handler throws into an answer.
 */
#include "engine/webquery/query_router.h"

#include <boost/property_tree/ptree.hpp>

#include "brisolutils/log.h"
#include "brisolutils/text_conversions.h"

namespace mdl {

namespace {
brisol::LogChannel s_routerLog(L"restapi");
}

// The pointer is not owned, so a handler must be removed before it is destroyed.
void QueryRouter::Add(const std::wstring& eventType, IQueryHandler* handler) { handlers_[eventType] = handler; }

void QueryRouter::Remove(const std::wstring& eventType) { handlers_.erase(eventType); }

JavascriptQueryResult QueryRouter::Dispatch(const boost::property_tree::wptree& query) {
  const boost::optional<std::wstring> type = query.get_optional<std::wstring>(L"eventType");
  if (!type) return JavascriptQueryResult(1, L"Could not handle json document");
  const auto found = handlers_.find(*type);
  // A type registered with a null handler is treated like one never added.
  if (found == handlers_.end() || !found->second) {
    BLOG_INFO(s_routerLog) << L"Dont know how to handle: " << EchoOf(*type);
    return JavascriptQueryResult();
  }
  try {
    return found->second->handleRequest(query);
  } catch (const std::exception& e) {
    BLOG_ERROR(s_routerLog) << L"A query of " << *type << L" failed: " << brisol::Utf8ToWide(e.what());
    return JavascriptQueryResult(1, L"Could not handle json document");
  }
}

}  // namespace mdl
