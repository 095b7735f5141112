/*
 * Fetches a vCard over HTTP and turns the answer into a contact record. Begin makes the fetcher,
 * connects the slot and starts the request; when the slot gets the status, TakeRecord turns it
 * into a record or null. Success and failure of the request both end in the one fetched_ signal.
 */
#include "engine/contact/http_vcard_fetcher.h"

#include <exception>

#include "brisolutils/log.h"
#include "brisolutils/text_conversions.h"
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
  // The request is linked to fetched_ only here, so a Start without this call would report
  // nothing. A second call replaces both links, and fetched_ still fires once for an answer.
  completed_ = request_->ConnectOnSuccess([this](long status) { fetched_(status); });
  failed_ = request_->ConnectOnFailure([this](int, long status) { fetched_(status); });
  return fetched_.Connect(slot);
}

void HttpVcardFetcher::Start() { request_->Get(); }

std::string HttpVcardFetcher::GetResponse() const { return request_ ? request_->GetResponse() : std::string(); }

// The flag sets how a document that cannot be read is logged: info level for a fetched one, error
// level for one passed to ConvertToContactInfo.
std::unique_ptr<ContactInfo> HttpVcardFetcher::ContactInfo() const { return ConvertRdfVcard(GetResponse(), true); }

std::unique_ptr<ContactInfo> HttpVcardFetcher::TakeRecord(long status) const {
  if (status != 200) return nullptr;
  try {
    // Inside this class the name means the member function, so this reads the answer and does not
    // build an empty record.
    return ContactInfo();
  } catch (const std::exception&) {
    return nullptr;
  }
}

std::unique_ptr<HttpVcardFetcher> HttpVcardFetcher::Begin(IUserAccount& account, const std::wstring& url,
                                                          const FetchedSignal::Slot& slot,
                                                          FetchedSignal::Connection& connection) {
  try {
    auto fetcher = std::make_unique<HttpVcardFetcher>(account, url);
    // Connected before Start, so that the answer cannot come before there is a slot for it.
    connection = fetcher->ConnectOnFetched(slot);
    fetcher->Start();
    return fetcher;
  } catch (const std::exception& e) {
    BLOG_ERROR(brisol::log_channel::engine) << L"Can't fetch the vCard: " << brisol::Utf8ToWide(e.what());
    return nullptr;
  }
}

std::unique_ptr<ContactInfo> HttpVcardFetcher::ConvertToContactInfo(const std::string& document) {
  return ConvertRdfVcard(document, false);
}

}  // namespace mdl
