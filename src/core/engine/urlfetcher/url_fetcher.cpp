#include "engine/urlfetcher/url_fetcher.h"

#include <exception>

#include <boost/make_shared.hpp>
#include <boost/property_tree/ptree.hpp>

#include "brisolutils/json_input.h"
#include "brisolutils/log.h"
#include "brisolutils/log_mask.h"
#include "brisolutils/text_conversions.h"
#include "brisolutils/timer_source.h"
#include "brisolutils/url_query.h"
#include "engine/http/http_request.h"

namespace mdl {

namespace {

// A document much longer than an address and its wrapping is logged cut.
constexpr std::size_t kLoggedBody = 1024;

}  // namespace

URLFetcher::URLFetcher(IUserAccount& account, const std::wstring& url)
    : URLFetcher(account, url, GlibTimerSource(), kTimeoutMs) {}

URLFetcher::URLFetcher(IUserAccount& account, const std::wstring& url, ITimerSource& timers, unsigned timeoutMs)
    : account_(account), url_(url), timers_(timers), timeoutMs_(timeoutMs) {
  try {
    request_ = boost::make_shared<MemHttpRequest>(account_, url_, MemHttpRequest::SuccessCallback(),
                                                  MemHttpRequest::FailureCallback());
  } catch (const std::exception& e) {
    // No credentials to send (no user name stored): Fetch reports it.
    BLOG_ERROR(brisol::log_channel::engine) << L"No request for the address: " << brisol::Utf8ToWide(e.what());
  }
}

URLFetcher::~URLFetcher() { Cancel(); }

boost::signals2::connection URLFetcher::ConnectOnURLGetFinished(const ResultSignal::slot_type& slot) {
  if (request_) {
    success_ = request_->ConnectOnSuccess([this](long code) { OnHttpSuccess(code); });
    failure_ = request_->ConnectOnFailure([this](int transfer, long code) { OnHttpFailure(transfer, code); });
  }
  return result_.connect(slot);
}

void URLFetcher::Fetch() {
  if (running_) return;
  if (!request_) {
    // Made without a request, or fetched once already: one result all the
    // same, so the caller never waits.
    result_(0, std::wstring());
    return;
  }
  BLOG_INFO(brisol::log_channel::engine) << L"Fetch the address in " << brisol::StripUrlQuery(url_);
  request_->AddHeader(L"Accept: application/json");
  running_ = true;
  timeout_ = timers_.StartOneShot(timeoutMs_, [this] { OnTimeout(); });
  try {
    request_->Get();
  } catch (const std::exception& e) {
    BLOG_ERROR(brisol::log_channel::engine) << L"The address can't be fetched: " << brisol::Utf8ToWide(e.what());
    Finish(0, std::wstring());
  }
}

void URLFetcher::Cancel() {
  running_ = false;
  timeout_.reset();
  success_ = IHttpRequest::SuccessSignal::Connection();
  failure_ = IHttpRequest::FailureSignal::Connection();
  // Releasing the request withdraws it from the HTTP thread.
  request_.reset();
}

void URLFetcher::OnHttpSuccess(long code) {
  if (!running_) return;
  const std::string body = request_->GetResponse();
  Finish(code, ExtractURL(body));
}

void URLFetcher::OnHttpFailure(int transferCode, long code) {
  if (!running_) return;
  BLOG_WARNING(brisol::log_channel::engine) << L"Fetching the address failed: transfer " << transferCode
                                            << L", status " << code;
  Finish(code, std::wstring());
}

void URLFetcher::OnTimeout() {
  if (!running_) return;
  BLOG_WARNING(brisol::log_channel::engine) << L"No answer with the address within " << timeoutMs_ << L" ms";
  Finish(0, std::wstring());
}

void URLFetcher::Finish(long code, const std::wstring& url) {
  // The listener may destroy this object: nothing of it is touched after
  // the signal, and the request goes first, so nothing else arrives.
  Cancel();
  result_(code, url);
}

std::wstring URLFetcher::ExtractURL(const std::string& json) {
  try {
    const boost::property_tree::wptree document = brisol::ReadJsonTree(brisol::Utf8ToWide(json));
    if (document.data().empty()) {
      if (auto value = document.get_child_optional(L"value"); value && value->empty()) return value->data();
    }
  } catch (const std::exception&) {
  }
  BLOG_ERROR(brisol::log_channel::engine) << L"Unable to retrieve value from json: "
                                          << brisol::MaskCredentials(brisol::Utf8ToWide(json.substr(0, kLoggedBody)));
  return std::wstring();
}

}  // namespace mdl
