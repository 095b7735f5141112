#include "engine/contact/http_vcard_fetcher.h"

#include "engine/contact/rdf_vcard_content.h"
#include "engine/contact/server_request.h"
#include "engine/http/ihttp_request.h"

namespace mdl {

HttpVcardFetcher::HttpVcardFetcher(IUserAccount& account, const std::wstring& url)
    : request_(MakeServerRequest(account, url)) {}

HttpVcardFetcher::~HttpVcardFetcher() {
  // The request first: it may no longer report into the signal.
  request_.reset();
}

HttpVcardFetcher::FetchedSignal::Connection HttpVcardFetcher::ConnectOnFetched(const FetchedSignal::Slot& slot) {
  completed_ = request_->ConnectOnSuccess([this](long status) { fetched_(status); });
  failed_ = request_->ConnectOnFailure([this](int, long status) { fetched_(status); });
  return fetched_.Connect(slot);
}

void HttpVcardFetcher::Start() { request_->Get(); }

std::string HttpVcardFetcher::GetResponse() const { return request_ ? request_->GetResponse() : std::string(); }

std::unique_ptr<ContactInfo> HttpVcardFetcher::ContactInfo() const { return ConvertRdfVcard(GetResponse(), true); }

std::unique_ptr<ContactInfo> HttpVcardFetcher::ConvertToContactInfo(const std::string& document) {
  return ConvertRdfVcard(document, false);
}

}  // namespace mdl
