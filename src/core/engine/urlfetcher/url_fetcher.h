#pragma once

#include <memory>
#include <string>

#include <boost/noncopyable.hpp>
#include <boost/signals2/signal.hpp>

#include "engine/http/ihttp_request.h"

namespace mdl {

class IOneShotTimer;
class ITimerSource;
class IUserAccount;

// Fetches one JSON document with the signed-in account's credentials and
// answers the address it carries in its member "value": one request, one
// result. The result is (HTTP status, address): 0 when no answer came (a
// transfer error, or no answer within the time-out), the address empty for
// an error status or a document without a usable "value". A fetch that is
// cancelled, or a fetcher destroyed first, reports nothing. A listener may
// destroy the fetcher while it handles the result. GUI thread.
class URLFetcher : private boost::noncopyable {
 public:
  typedef boost::signals2::signal<void(long, const std::wstring&)> ResultSignal;

  // A silent server is given up on after this long.
  static constexpr unsigned kTimeoutMs = 30000;

  URLFetcher(IUserAccount& account, const std::wstring& url);
  // The time-out's timer from `timers` (tests move their clock by hand).
  URLFetcher(IUserAccount& account, const std::wstring& url, ITimerSource& timers, unsigned timeoutMs = kTimeoutMs);
  ~URLFetcher();

  // Once, before Fetch; a fetch without it reports to nobody.
  boost::signals2::connection ConnectOnURLGetFinished(const ResultSignal::slot_type& slot);
  // Sends "GET" with "Accept: application/json"; returns at once. A fetcher
  // that has no request (no credentials could be given, or it was fetched
  // or cancelled before) reports (0, empty) at once.
  void Fetch();
  // Withdraws the request; no result follows.
  void Cancel();
  bool IsRunning() const { return running_; }

  // The text of the document's member "value", or empty (logged) when the
  // text is no JSON object with one.
  static std::wstring ExtractURL(const std::string& json);

 private:
  void OnHttpSuccess(long code);
  void OnHttpFailure(int transferCode, long code);
  void OnTimeout();
  void Finish(long code, const std::wstring& url);

  IUserAccount& account_;
  std::wstring url_;
  ITimerSource& timers_;
  unsigned timeoutMs_;
  HttpRequestPtr request_;
  std::unique_ptr<IOneShotTimer> timeout_;
  IHttpRequest::SuccessSignal::Connection success_;
  IHttpRequest::FailureSignal::Connection failure_;
  ResultSignal result_;
  bool running_ = false;
};

}  // namespace mdl
