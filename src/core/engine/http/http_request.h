#pragma once

#include <string>
#include <vector>

#include "engine/http/http_request_base.h"
#include "engine/http/store_mem_policy.h"

namespace mdl {

// A request that keeps its bodies as the policy does.
template <class StorePolicy>
class HttpRequest : public HttpRequestBase, public StorePolicy {
 public:
  HttpRequest(IUserAccount& account, const std::wstring& url, const SuccessCallback& onSuccess,
              const FailureCallback& onFailure)
      : HttpRequestBase(account, url, onSuccess, onFailure) {}
  HttpRequest(const boost::weak_ptr<HttpManager>& manager, const std::wstring& url, const std::wstring& user,
              const std::wstring& password, const SuccessCallback& onSuccess, const FailureCallback& onFailure)
      : HttpRequestBase(manager, url, user, password, onSuccess, onFailure) {}
  HttpRequest(const boost::weak_ptr<HttpManager>& manager, const std::wstring& url) : HttpRequestBase(manager, url) {}

  std::string GetResponse() override { return StorePolicy::GetResponse(); }
  void SetBody(const std::string& body) override {
    EnsureNotStarted("SetBody");
    StorePolicy::SetBody(body);
  }
  void OnData(const std::vector<char>& bytes) override {
    if (EmitData(bytes)) return;
    // False once the request has failed for an answer too long, and it may
    // be released by then.
    if (KeepAnswerBytes(bytes.size())) StorePolicy::OnWrite(bytes);
  }
  std::string GetBody() override { return StorePolicy::OnRead(); }
};

typedef HttpRequest<StoreMemPolicy> MemHttpRequest;

}  // namespace mdl
