#include "engine/moxtra/access_token_fetcher.h"

#include <stdexcept>

#include <boost/bind/bind.hpp>

#include "brisolutils/text_conversions.h"
#include "engine/http/ihttp_request.h"
#include "engine/moxtra/moxtra_documents.h"
#include "engine/orvelapi/iapi_access.h"
#include "engine/orvelapi/iapi_request_queue.h"

namespace mdl {
namespace moxtra {

using boost::placeholders::_1;
using boost::placeholders::_2;
using boost::placeholders::_3;
using boost::placeholders::_4;

namespace {

std::wstring Escaped(const std::wstring& value) { return brisol::UrlEscape(value, true); }

std::string BodyOf(const boost::shared_ptr<IHttpRequest>& http) { return http ? http->GetResponse() : std::string(); }

}  // namespace

AccessTokenFetcher::AccessTokenFetcher(const boost::weak_ptr<orvelapi::IApiAccess>& access,
                                       const boost::shared_ptr<orvelapi::IApiRequestQueue>& queue)
    : access_(access), queue_(queue) {}

AccessTokenFetcher::~AccessTokenFetcher() = default;

boost::signals2::connection AccessTokenFetcher::ConnectResult(const ResultSignal::slot_type& slot) {
  return resultSignal_.connect(slot);
}

void AccessTokenFetcher::FetchCredentials() {
  if (credentialsRequest_ || tokenRequest_) return;
  boost::signals2::connection connection;
  credentialsRequest_ = Send(L"/credentials", &AccessTokenFetcher::OnCredentials, connection);
}

void AccessTokenFetcher::FetchToken() {
  if (credentialsRequest_ || tokenRequest_) return;
  boost::signals2::connection connection;
  tokenRequest_ = Send(L"/accessToken", &AccessTokenFetcher::OnToken, connection);
  tokenConnection_ = connection;
}

std::wstring AccessTokenFetcher::Url(const std::wstring& resource) const {
  const boost::shared_ptr<orvelapi::IApiAccess> access = access_.lock();
  if (!access) throw std::runtime_error("the account's access data are gone");
  return access->GetBaseUrl() + L"/api/collaboration/" + Escaped(access->GetDomain()) + L"/" +
         Escaped(access->GetUserId()) + resource + L"?t=" + Escaped(access->GetTicket());
}

orvelapi::ApiRequestPtr AccessTokenFetcher::Send(
    const std::wstring& resource,
    void (AccessTokenFetcher::*handler)(const orvelapi::ApiRequestPtr&, long, long,
                                        const boost::shared_ptr<IHttpRequest>&),
    boost::signals2::connection& connection) {
  const orvelapi::ApiRequestPtr request = queue_->CreateRequest(Url(resource));
  request->AddHeader(L"Accept", L"application/json");
  connection = request->ConnectCompleted(boost::bind(handler, this, _1, _2, _3, _4));
  request->Get();
  return request;
}

void AccessTokenFetcher::OnCredentials(const orvelapi::ApiRequestPtr&, long responseCode, long transferCode,
                                       const boost::shared_ptr<IHttpRequest>& http) {
  credentialsRequest_.reset();
  if (transferCode != 0 || responseCode > 299) {
    result_.responseCode = responseCode;
    result_.transferCode = transferCode;
    result_.errorBody = BodyOf(http);
    Announce();
    return;
  }
  try {
    result_.credentials = ReadCredentials(brisol::Utf8ToWide(BodyOf(http)));
    result_.hasCredentials = true;
    FetchToken();
  } catch (const std::exception&) {
    result_.parseFailed = true;
    Announce();
  }
}

void AccessTokenFetcher::OnToken(const orvelapi::ApiRequestPtr&, long responseCode, long transferCode,
                                 const boost::shared_ptr<IHttpRequest>& http) {
  tokenRequest_.reset();
  result_.responseCode = responseCode;
  result_.transferCode = transferCode;
  result_.errorBody = BodyOf(http);
  try {
    result_.token = ReadAccessToken(brisol::Utf8ToWide(result_.errorBody));
    result_.hasToken = true;
  } catch (const std::exception&) {
    result_.parseFailed = true;
  }
  Announce();
}

void AccessTokenFetcher::Announce() {
  // The listener releases this fetcher; it lives until the emission is over.
  const boost::shared_ptr<AccessTokenFetcher> self = shared_from_this();
  resultSignal_(self, result_);
}

}  // namespace moxtra
}  // namespace mdl
