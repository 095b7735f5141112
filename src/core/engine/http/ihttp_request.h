#pragma once

#include <cstddef>
#include <list>
#include <string>
#include <vector>

#include <boost/shared_ptr.hpp>

#include "brisolutils/signal.h"

namespace mdl {

// Every finished request posts this notification on the notification centre,
// with a std::map<std::wstring, boost::any> as its data.
inline constexpr wchar_t kHttpRequestCompletedEvent[] = L"HTTP_REQUEST_COMPLETED_EVENT";
namespace httpcompleted {
// std::list<std::wstring>: the response header lines, status line first, each
// with its line end.
inline constexpr wchar_t kHeaders[] = L"headers";
// long: the HTTP status, 0 when none was read.
inline constexpr wchar_t kResponseCode[] = L"responseCode";
// CURLcode: libcurl's result of the transfer.
inline constexpr wchar_t kCurlCode[] = L"curlCode";
// std::string: the full URL with its query, UTF-8.
inline constexpr wchar_t kUrl[] = L"url";
}  // namespace httpcompleted

// The most of an answer a request keeps in memory for GetResponse, far above
// the largest document the server hands out. A longer answer's transfer is
// stopped when the bound is passed, and the request fails with
// kHttpAnswerTooLong and no status. Answers that data slots take are not
// kept and not bounded.
inline constexpr std::size_t kHttpMaxKeptAnswer = 4 * 1024 * 1024;
// libcurl's CURLE_FILESIZE_EXCEEDED.
inline constexpr int kHttpAnswerTooLong = 63;

// One HTTP exchange of the engine. Set the options, start it with exactly one
// verb, and keep it until it has reported: success (a transfer without error
// and a status of 200 to 299) or failure (libcurl's code, 0 when the transfer
// worked, and the status, 0 when none was read). A slot or callback may
// release the request. Releasing it earlier cancels the transfer, and then
// nothing is reported.
//
// The thread that made the HTTP manager (the GUI thread) does everything with
// a request, and every report arrives there. Setting an option or starting it
// again once a verb has started it, or starting it when its manager is gone,
// throws HttpRequestException.
class IHttpRequest {
 public:
  typedef Signal<void(long)> SuccessSignal;
  typedef Signal<void(int, long)> FailureSignal;
  typedef Signal<void(const std::vector<char>&)> DataSignal;

  virtual ~IHttpRequest() = default;

  virtual SuccessSignal::Connection ConnectOnSuccess(const SuccessSignal::Slot& slot) = 0;
  virtual FailureSignal::Connection ConnectOnFailure(const FailureSignal::Slot& slot) = 0;
  // While a slot is connected, the response's bytes go to it as they come and
  // are not kept for GetResponse.
  virtual DataSignal::Connection ConnectOnData(const DataSignal::Slot& slot) = 0;
  virtual std::string GetResponse() = 0;
  virtual void SetBody(const std::string& body) = 0;
  // The full URL with its query, UTF-8.
  virtual std::string GetUrl() = 0;
  virtual void Get() = 0;
  virtual void Put() = 0;
  virtual void Delete() = 0;
  virtual void Post() = 0;
  virtual void PostWithContentType(const std::wstring& contentType) = 0;
  // WebDAV's SEARCH, with the body.
  virtual void Search(const std::wstring& contentType) = 0;
  // A whole header line: name, colon and value.
  virtual void AddHeader(const std::wstring& line) = 0;
  // Before a verb, the request's own header lines; afterwards the lines of the
  // final response (after redirects and interim answers), status line first.
  virtual std::list<std::wstring> GetHeaders() = 0;
  // The limit of the whole exchange; 120 s unless set.
  virtual void SetTimeout(long seconds) = 0;
  // Redirects are followed unless this turns them off (before a verb): a
  // request whose target was checked must not be sent on elsewhere.
  virtual void SetFollowRedirects(bool follow) = 0;
  // Once failed for the server's certificate (curl's code 60): why the
  // certificate check refused it, as OpenSSL's X509_V_ERR_ code; -1
  // otherwise.
  virtual long GetCertificateProblem() const = 0;
};

typedef boost::shared_ptr<IHttpRequest> HttpRequestPtr;

}  // namespace mdl
