#include "engine/moxtra/moxtra.h"

#include <boost/bind/bind.hpp>
#include <boost/make_shared.hpp>

#include "brisolutils/log.h"
#include "engine/http/ihttp_manager.h"
#include "engine/moxtra/access_token_fetcher.h"
#include "engine/orvelapi/api_request_queue.h"

namespace mdl {
namespace moxtra {

using boost::placeholders::_2;

boost::shared_ptr<IMoxtra> Moxtra::Create(const boost::weak_ptr<IHttpManager>& httpManager,
                                          const boost::weak_ptr<orvelapi::IApiAccess>& access,
                                          const boost::shared_ptr<orvelapi::IApiRequestQueue>& queue) {
  return boost::shared_ptr<Moxtra>(
      new Moxtra(httpManager, access, queue ? queue : orvelapi::ApiRequestQueue::Create(httpManager)));
}

Moxtra::Moxtra(const boost::weak_ptr<IHttpManager>& httpManager, const boost::weak_ptr<orvelapi::IApiAccess>& access,
               const boost::shared_ptr<orvelapi::IApiRequestQueue>& queue)
    : httpManager_(httpManager), access_(access), queue_(queue) {}

Moxtra::~Moxtra() = default;

boost::signals2::connection Moxtra::ConnectResult(const ResultSignal::slot_type& slot) {
  return resultSignal_.connect(slot, boost::signals2::at_front);
}

bool Moxtra::IsFetching() { return fetcher_ != nullptr; }

void Moxtra::FetchAccessToken() {
  if (!enabled_) {
    BLOG_DEBUG(brisol::log_channel::engine) << L"Is Rudove Enabled?  " << 0;
    return;
  }
  fetcher_ = boost::make_shared<AccessTokenFetcher>(access_, queue_);
  fetcherConnection_ = fetcher_->ConnectResult(boost::bind(&Moxtra::OnResult, this, _2));
  // The fetch may end at once (the account's data are gone): keep hold of it meanwhile.
  const boost::shared_ptr<AccessTokenFetcher> fetcher = fetcher_;
  try {
    fetcher->FetchCredentials();
  } catch (const std::exception&) {
    Result failed;
    failed.parseFailed = true;
    OnResult(failed);
  }
}

bool Moxtra::HasAccessToken() { return lastResult_.hasToken; }

IMoxtra::AccessToken Moxtra::GetAccessToken() { return lastResult_.hasToken ? lastResult_.token : AccessToken(); }

bool Moxtra::HasCredentials() { return lastResult_.hasCredentials; }

IMoxtra::Credentials Moxtra::GetCredentials() {
  return lastResult_.hasCredentials ? lastResult_.credentials : Credentials();
}

void Moxtra::SetRudoveEnabled(bool enabled) {
  BLOG_DEBUG(brisol::log_channel::engine) << L"SetRudoveEnabled : " << (enabled ? 1 : 0);
  enabled_ = enabled;
}

void Moxtra::OnResult(const Result& result) {
  // A listener may release this object; it lives until the emission is over.
  const boost::shared_ptr<IMoxtra> self = shared_from_this();
  lastResult_ = result;
  fetcher_.reset();
  fetcherConnection_.disconnect();
  resultSignal_(self, lastResult_);
}

}  // namespace moxtra
}  // namespace mdl
