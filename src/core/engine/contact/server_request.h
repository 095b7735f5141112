#pragma once

#include <functional>
#include <memory>
#include <string>

#include "engine/http/ihttp_request.h"

namespace mdl {

class IHttpRequest;
class IUserAccount;

// An in-memory GET of a URL that the server handed out (a vCard, a
// picture): with the account's credentials when it is the server's own
// ("/server/address" or the configuration's base URL: scheme, host and
// port), without any for another host, so that a card cannot send the
// user's password elsewhere. Throws what making the request throws.
std::unique_ptr<IHttpRequest> MakeServerRequest(IUserAccount& account, const std::wstring& url);

// Such a GET, sent at once; `done` hears once whether it loaded. Deleting
// it withdraws the request.
class ServerGet {
 public:
  // Null when the request cannot be made (logged).
  static std::unique_ptr<ServerGet> Start(IUserAccount& account, const std::wstring& url,
                                          std::function<void(bool)> done);
  std::string GetResponse() const { return request_->GetResponse(); }

 private:
  std::unique_ptr<IHttpRequest> request_;
  IHttpRequest::SuccessSignal::Connection completed_;
  IHttpRequest::FailureSignal::Connection failed_;
};

}  // namespace mdl
