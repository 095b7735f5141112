#pragma once

#include <functional>
#include <optional>

#include <boost/noncopyable.hpp>
#include <boost/property_tree/ptree_fwd.hpp>

#include "engine/webquery/javascript_query_result.h"
#include "engine/webserver/ihttp_server.h"

namespace mdl {

class QueryRouter;

// POST "/api/query": a page query from a local program, answered as the
// embedded pages are answered. The body is the query document (declared
// JSON). A success is 200 with the handler's text (empty, or JSON); a
// failure is 400 with {"errorCode": "<n>", "message": "..."}; a query no
// handler serves is 404. The query runs on the GUI thread, unless
// `answerHere` answers it on the server's thread from a copy.
class QueryRequestHandler : public webserver::IRequestHandler, private boost::noncopyable {
 public:
  using AnswerHere = std::function<std::optional<JavascriptQueryResult>(const boost::property_tree::wptree&)>;

  explicit QueryRequestHandler(QueryRouter& router, AnswerHere answerHere = nullptr);

  bool HandlePost(mg_connection* connection) override;

 private:
  QueryRouter& router_;
  AnswerHere answerHere_;
};

}  // namespace mdl
