#pragma once

#include <deque>
#include <map>
#include <string>

#include <boost/noncopyable.hpp>
#include <boost/weak_ptr.hpp>

#include "brisolutils/signal.h"
#include "engine/http/ihttp_request.h"
#include "engine/webserver/ihttp_server.h"
#include "engine/webserver/proxy_target.h"

namespace mdl {
class IHttpManager;
}

namespace sdk::rest {

// POST "/api/httpproxy/request": a page's HTTP request made by the program.
// The body is JSON: "url" and "method" ("GET", "POST", "PUT", "DELETE"),
// and optionally "body", "contentType" and "accepts". The reply is at once,
// {"requestId": "<n>"}; the outcome follows as an "httpResponse" event
// ("requestId", "responseCode", "curlCode", "contents") through the
// notification channels. Requests run one at a time, in the order they
// came.
//
// The request carries no credential of the user (no ticket, password,
// cookie), follows no redirect, and goes only where the target policy lets
// it (proxy_target.h). The request body must be declared JSON.
//
// HandlePost runs on a worker of the server; the request is made on the GUI
// thread through the server's thread switcher.
class ApiRequestProxyHandler : public mdl::webserver::IRequestHandler, private boost::noncopyable {
 public:
  ApiRequestProxyHandler(boost::weak_ptr<mdl::IHttpManager> http, mdl::webserver::ProxyTargetPolicy policy);
  ~ApiRequestProxyHandler() override;

  bool HandlePost(mg_connection* connection) override;

  // The requests started and not yet completed; GUI thread.
  std::size_t PendingCount() const { return pending_.size() + queued_.size(); }

 private:
  struct Pending {
    std::string id;
    mdl::HttpRequestPtr request;
    std::string method;
    Signal<void(long)>::Connection success;
    Signal<void(int, long)>::Connection failure;
  };

  // GUI thread: the id of the queued request.
  std::string Enqueue(const std::string& body);
  void StartNext();
  void Completed(const std::string& id, long responseCode, int curlCode);

  boost::weak_ptr<mdl::IHttpManager> http_;
  const mdl::webserver::ProxyTargetPolicy policy_;
  int counter_ = 0;
  std::deque<Pending> queued_;
  std::map<std::string, Pending> pending_;
};

}  // namespace sdk::rest
