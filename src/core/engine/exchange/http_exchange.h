#pragma once
// What the Exchange requests share: their HTTP exchange, the reading of the
// answers and the texts they put into requests. Private to the component.

#include <functional>
#include <memory>
#include <string>

#include <boost/date_time/posix_time/ptime.hpp>
#include <boost/shared_ptr.hpp>

#include "engine/exchange/exchange_callbacks.h"

class SaxToken;

namespace brisol {
class LogChannel;
}

namespace mdl {
class IOneShotTimer;
class ITimerSource;
class IUserAccount;
class XmlElement;
template <class StorePolicy>
class HttpRequest;
class StoreMemPolicy;
typedef HttpRequest<StoreMemPolicy> MemHttpRequest;
}  // namespace mdl

namespace exchange {

// Internet Explorer's, which Exchange 2003's free/busy pages and WebDAV
// folders serve; it takes the place of the HTTP layer's own.
inline constexpr wchar_t kBrowserUserAgentHeader[] =
    L"User-Agent: Mozilla/4.0 (compatible; MSIE 7.0; Windows NT 6.0; SLCC1; .NET CLR 2.0.50727; .NET CLR 3.0.04506; "
    L".NET CLR 1.1.4322; InfoPath.2; .NET CLR 3.5.21022)";

// One HTTP exchange with Exchange, made and sent at construction, its answer
// kept in memory. Empty name and password: the desktop user's Kerberos
// ticket (Negotiate); otherwise Basic, Digest or NTLM with them, Basic only
// over HTTPS or on this machine. A request that cannot even start (the HTTP
// manager is gone) fails once from the loop with no status. Destroying it
// withdraws the transfer: nothing is told after.
class HttpExchange {
 public:
  // `send` adds the headers and the body and calls the verb.
  HttpExchange(mdl::IUserAccount& account, const std::wstring& url, const std::wstring& user,
               const std::wstring& password, const CompletionCallback& completed, const FailureCallback& failed,
               mdl::ITimerSource& timers, const std::function<void(mdl::MemHttpRequest&)>& send);
  ~HttpExchange();
  HttpExchange(const HttpExchange&) = delete;
  HttpExchange& operator=(const HttpExchange&) = delete;

  // The answer's bytes as received; empty before the answer.
  std::string GetResponse() const;

 private:
  boost::shared_ptr<mdl::MemHttpRequest> request_;
  std::unique_ptr<mdl::IOneShotTimer> notStarted_;
};

// The engine-wide knowledge whether Exchange Web Services answer (kept by
// the HTTP manager); true without an HTTP manager.
bool IsExchangeWsAvailable(mdl::IUserAccount& account);
void SetExchangeWsUnavailable(mdl::IUserAccount& account);

// Reads an answer with the reader whose root token is given. A document
// that does not read is logged (on `parseChannel`, with the text) and what
// the tokens collected before the error stays; nothing is thrown.
// External entities are never read.
void ParseAnswer(const std::string& body, std::unique_ptr<SaxToken> root, brisol::LogChannel& configureChannel,
                 brisol::LogChannel& parseChannel);

// The document as a request body: the declaration line, then the elements
// without added white space, UTF-8.
std::string WriteDocument(const mdl::XmlElement& root);

// "YYYY-MM-DDTHH:MM:SS", optionally with a fraction of a second and a "Z",
// as written (no zone conversion). False for anything else.
bool ReadExchangeTime(const std::wstring& text, boost::posix_time::ptime& out);

// "YYYY-MM-DDTHH:MM:SS" of a time, no fraction.
std::wstring FormatExchangeTime(const boost::posix_time::ptime& t);

// One path segment of a URL: every character but letters, digits and
// "-._~!$&()*+,;=:@" percent-encoded (UTF-8), and a segment of dots alone
// ("." or "..") with its dots encoded, so that no name leaves its folder.
std::wstring EncodePathSegment(const std::wstring& segment);

}  // namespace exchange
