#pragma once

#include <memory>
#include <string>

#include <boost/function.hpp>
#include <boost/noncopyable.hpp>
#include <boost/shared_ptr.hpp>

#include "engine/eventlog/log_event.h"

namespace mdl {
class IUserAccount;
template <class StorePolicy>
class HttpRequest;
class StoreMemPolicy;
}  // namespace mdl

namespace eventlog {

// What one download of the call log said.
struct LogEvents {
  // The root's "partial" is exactly "false": the list is the whole log.
  bool complete = false;
  mdl::LogEventList events;
  // The answer was a well-formed "calllog" document read to its end.
  bool read = false;
};

// One download of the user's call log: an HTTP GET (with "Accept: text/xml"
// and the account's credentials) of the URL, sent at once. The success and
// failure functions are the HTTP request's own; after a success the owner
// asks GetLogEvents. Destroying the request cancels it, and then neither
// function is called. GUI thread.
class EventLogRequest : private boost::noncopyable {
 public:
  // The URL is `url` followed by `suffix`.
  EventLogRequest(mdl::IUserAccount& account, const std::wstring& url, const std::wstring& suffix,
                  const boost::function<void(long)>& onSuccess, const boost::function<void(int, long)>& onFailure);
  ~EventLogRequest();

  // Reads the answer; the list is read afresh at each call.
  const LogEvents& GetLogEvents();
  // Reads a "calllog" document into `result`.
  static void Read(const std::string& body, LogEvents& result);

 private:
  LogEvents result_;
  boost::shared_ptr<mdl::HttpRequest<mdl::StoreMemPolicy>> request_;
};

}  // namespace eventlog
