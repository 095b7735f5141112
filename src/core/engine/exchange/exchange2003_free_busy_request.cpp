#include "engine/exchange/exchange2003_free_busy_request.h"

#include <cstdio>
#include <cstdlib>

#include <boost/date_time/posix_time/posix_time_types.hpp>
#include <boost/optional.hpp>

#include "brisolutils/log.h"
#include "brisolutils/text_conversions.h"
#include "engine/date_time_text.h"
#include "engine/exchange/http_exchange.h"
#include "engine/http/http_request.h"
#include "sip_manager/xml/sax_token.h"

namespace exchange2003 {

namespace {


// "2026-12-17T08:00:00+01:00": the local time with its offset from UTC.
std::wstring LocalTimeWithOffset(const boost::posix_time::ptime& local) {
  std::wstring text = mdl::ToIsoExtendedString(local);
  const boost::posix_time::ptime utc = mdl::LocalToUtc(local);
  if (local.is_special() || utc.is_special()) return text;
  const long minutes = (local - utc).total_seconds() / 60;
  wchar_t offset[16];
  std::swprintf(offset, 16, L"%lc%02ld:%02ld", minutes < 0 ? L'-' : L'+', std::labs(minutes) / 60,
                std::labs(minutes) % 60);
  return text + offset;
}

bool Is(const XMLSAX::Element& element, const wchar_t* localName) {
  return element.localName == localName && element.namespaceUri == kFreeBusyNamespace;
}

}  // namespace

// The reader: response, recipients, then one item per mailbox.
class Item : public SaxToken {
 public:
  Item(exchange::MailboxMap& users, const boost::posix_time::ptime& start, int slotMinutes)
      : users_(users), start_(start), slotMinutes_(slotMinutes) {}
  std::unique_ptr<SaxToken> CreateChild(const XMLSAX::Element& child) override {
    if (Is(child, L"email")) return std::make_unique<SaxTextToken>([this](const std::wstring& t) { email_ = t; });
    if (Is(child, L"fbdata")) return std::make_unique<SaxTextToken>([this](const std::wstring& t) { fbdata_ = t; });
    return nullptr;
  }
  void OnEnd() override {
    if (email_ && fbdata_) users_.emplace(*email_, exchange::DecodeFreeBusy(*fbdata_, start_, slotMinutes_));
  }

 private:
  exchange::MailboxMap& users_;
  const boost::posix_time::ptime start_;
  const int slotMinutes_;
  boost::optional<std::wstring> email_;
  boost::optional<std::wstring> fbdata_;
};

ExchangeFreeBusyRequest::ExchangeFreeBusyRequest(mdl::IUserAccount& account, const std::wstring& serverUrl,
                                                 const std::wstring& user, const std::wstring& password,
                                                 const boost::posix_time::ptime& start,
                                                 const boost::posix_time::ptime& end,
                                                 const std::list<std::wstring>& addresses, int slotSeconds,
                                                 const exchange::CompletionCallback& completed,
                                                 const exchange::FailureCallback& failed, mdl::ITimerSource& timers)
    : account_(account), slotMinutes_(slotSeconds / 60), start_(start), end_(end) {
  http_ = std::make_unique<exchange::HttpExchange>(account_, PageUrl(serverUrl, start, end, addresses, slotMinutes_),
                                                   user, password, completed, failed, timers,
                                                   [](mdl::MemHttpRequest& request) {
                                                     request.AddHeader(L"Accept: text/xml");
                                                     request.AddHeader(exchange::kBrowserUserAgentHeader);
                                                     request.Get();
                                                   });
}

ExchangeFreeBusyRequest::~ExchangeFreeBusyRequest() = default;

std::wstring ExchangeFreeBusyRequest::PageUrl(const std::wstring& serverUrl, const boost::posix_time::ptime& start,
                                              const boost::posix_time::ptime& end,
                                              const std::list<std::wstring>& addresses, int slotMinutes) {
  std::wstring url = serverUrl + L"/public/?cmd=freebusy&start=" + brisol::UrlEscape(LocalTimeWithOffset(start), true) +
                     L"&end=" + brisol::UrlEscape(LocalTimeWithOffset(end), true) +
                     L"&interval=" + std::to_wstring(slotMinutes);
  for (const std::wstring& address : addresses) url += L"&u=SMTP:" + brisol::UrlEscape(address, true);
  return url;
}

const exchange::MailboxMap& ExchangeFreeBusyRequest::GetUsers() {
  users_.clear();
  auto item = [this] { return std::make_unique<Item>(users_, start_, slotMinutes_); };
  auto recipients = [item](const XMLSAX::Element& child) -> std::unique_ptr<SaxToken> {
    return Is(child, L"item") ? item() : nullptr;
  };
  auto response = [recipients](const XMLSAX::Element& child) -> std::unique_ptr<SaxToken> {
    return Is(child, L"recipients") ? std::make_unique<SaxRouterToken>(recipients) : nullptr;
  };
  auto document = [response](const XMLSAX::Element& child) -> std::unique_ptr<SaxToken> {
    return Is(child, L"response") ? std::make_unique<SaxRouterToken>(response) : nullptr;
  };
  exchange::ParseAnswer(http_->GetResponse(), std::make_unique<SaxRouterToken>(document), brisol::log_channel::exchange,
                        brisol::log_channel::exchange);
  return users_;
}

}  // namespace exchange2003
