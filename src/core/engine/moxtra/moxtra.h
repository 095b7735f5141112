#pragma once

#include <boost/enable_shared_from_this.hpp>
#include <boost/noncopyable.hpp>
#include <boost/shared_ptr.hpp>
#include <boost/signals2/connection.hpp>
#include <boost/weak_ptr.hpp>

#include "engine/moxtra/imoxtra.h"

namespace mdl {

class IHttpManager;

namespace orvelapi {
class IApiAccess;
class IApiRequestQueue;
}  // namespace orvelapi

namespace moxtra {

class AccessTokenFetcher;

class Moxtra : public IMoxtra, private boost::noncopyable, public boost::enable_shared_from_this<Moxtra> {
 public:
  // Without a queue it makes one without a ticket source on the HTTP manager.
  static boost::shared_ptr<IMoxtra> Create(const boost::weak_ptr<IHttpManager>& httpManager,
                                           const boost::weak_ptr<orvelapi::IApiAccess>& access,
                                           const boost::shared_ptr<orvelapi::IApiRequestQueue>& queue);
  ~Moxtra() override;

  boost::signals2::connection ConnectResult(const ResultSignal::slot_type& slot) override;
  bool IsFetching() override;
  void FetchAccessToken() override;
  bool HasAccessToken() override;
  AccessToken GetAccessToken() override;
  bool HasCredentials() override;
  Credentials GetCredentials() override;
  void SetRudoveEnabled(bool enabled) override;

 private:
  Moxtra(const boost::weak_ptr<IHttpManager>& httpManager, const boost::weak_ptr<orvelapi::IApiAccess>& access,
         const boost::shared_ptr<orvelapi::IApiRequestQueue>& queue);

  void OnResult(const Result& result);

  const boost::weak_ptr<IHttpManager> httpManager_;
  const boost::weak_ptr<orvelapi::IApiAccess> access_;
  const boost::shared_ptr<orvelapi::IApiRequestQueue> queue_;
  boost::shared_ptr<AccessTokenFetcher> fetcher_;
  boost::signals2::scoped_connection fetcherConnection_;
  ResultSignal resultSignal_;
  Result lastResult_;
  bool enabled_ = false;
};

}  // namespace moxtra
}  // namespace mdl
