#pragma once

#include <boost/noncopyable.hpp>
#include <boost/weak_ptr.hpp>

#include "engine/webserver/ihttp_server.h"

namespace mdl {

class QueryRouter;

// POST "/api/query": a page query from a local program, answered as the
// embedded pages are answered. The body is the query document (declared
// JSON). A success is 200 with the handler's text (empty, or JSON); a
// failure is 400 with {"errorCode": "<n>", "message": "..."}; a query no
// handler serves is 404. The query runs on the GUI thread.
class QueryRequestHandler : public webserver::IRequestHandler, private boost::noncopyable {
 public:
  QueryRequestHandler(QueryRouter& router, boost::weak_ptr<webserver::IHttpServer> server);

  bool HandlePost(mg_connection* connection) override;

 private:
  QueryRouter& router_;
  boost::weak_ptr<webserver::IHttpServer> server_;
};

}  // namespace mdl
