#pragma once

#include <string>

#include <boost/enable_shared_from_this.hpp>
#include <boost/noncopyable.hpp>
#include <boost/shared_ptr.hpp>
#include <boost/signals2/connection.hpp>
#include <boost/signals2/signal.hpp>
#include <boost/weak_ptr.hpp>

#include "engine/moxtra/imoxtra.h"
#include "engine/orvelapi/iapi_request.h"

namespace mdl {

class IHttpRequest;

namespace orvelapi {
class IApiAccess;
class IApiRequestQueue;
}  // namespace orvelapi

namespace moxtra {

// One fetch: the credentials, then the access token, then one announcement.
// A failed credentials step ends it early. Destroying it cancels its requests;
// it then announces nothing.
class AccessTokenFetcher : private boost::noncopyable, public boost::enable_shared_from_this<AccessTokenFetcher> {
 public:
  typedef boost::signals2::signal<void(const boost::shared_ptr<AccessTokenFetcher>&, const IMoxtra::Result&)>
      ResultSignal;

  AccessTokenFetcher(const boost::weak_ptr<orvelapi::IApiAccess>& access,
                     const boost::shared_ptr<orvelapi::IApiRequestQueue>& queue);
  virtual ~AccessTokenFetcher();

  boost::signals2::connection ConnectResult(const ResultSignal::slot_type& slot);

  // Each does nothing while a request of this fetcher is under way.
  void FetchCredentials();
  void FetchToken();

 private:
  // The collaboration resource of the user, every outside value percent-encoded.
  std::wstring Url(const std::wstring& resource) const;
  orvelapi::ApiRequestPtr Send(const std::wstring& resource,
                               void (AccessTokenFetcher::*handler)(const orvelapi::ApiRequestPtr&, long, long,
                                                                   const boost::shared_ptr<IHttpRequest>&),
                               boost::signals2::connection& connection);
  void OnCredentials(const orvelapi::ApiRequestPtr& request, long responseCode, long transferCode,
                     const boost::shared_ptr<IHttpRequest>& http);
  void OnToken(const orvelapi::ApiRequestPtr& request, long responseCode, long transferCode,
               const boost::shared_ptr<IHttpRequest>& http);
  void Announce();

  const boost::weak_ptr<orvelapi::IApiAccess> access_;
  const boost::shared_ptr<orvelapi::IApiRequestQueue> queue_;
  orvelapi::ApiRequestPtr tokenRequest_;
  orvelapi::ApiRequestPtr credentialsRequest_;
  IMoxtra::Result result_;
  ResultSignal resultSignal_;
  boost::signals2::scoped_connection tokenConnection_;
};

}  // namespace moxtra
}  // namespace mdl
