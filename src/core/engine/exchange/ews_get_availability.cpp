#include "engine/exchange/ews_get_availability.h"

#include <array>
#include <cstdio>
#include <functional>

#include <boost/optional.hpp>

#include "brisolutils/local_time_zone.h"
#include "brisolutils/log.h"
#include "brisolutils/text_conversions.h"
#include "engine/exchange/http_exchange.h"
#include "engine/http/http_request.h"
#include "sip_manager/xml/sax_token.h"
#include "sip_manager/xml/xml_element.h"

namespace exchange {

namespace {

constexpr wchar_t kEndpoint[] = L"/EWS/Exchange.asmx";

bool Is(const XMLSAX::Element& element, const wchar_t* namespaceUri, const wchar_t* localName) {
  return element.localName == localName && element.namespaceUri == namespaceUri;
}

const std::wstring& WeekdayName(int day) {
  static const std::array<std::wstring, 7> names = {L"Sunday",   L"Monday", L"Tuesday", L"Wednesday",
                                                     L"Thursday", L"Friday", L"Saturday"};
  return day >= 0 && day < 7 ? names[static_cast<std::size_t>(day)] : names[0];
}

// An element in a namespace, its default-namespace declaration written when
// the namespace is not the one in scope.
mdl::XmlElement& Child(mdl::XmlElement& parent, const wchar_t* name, const wchar_t* namespaceUri,
                       const wchar_t* parentNamespace) {
  mdl::XmlElement& child = parent.AppendElement(name);
  if (std::wstring(namespaceUri) != parentNamespace) child.DeclareNamespace(L"", namespaceUri);
  return child;
}

void Leaf(mdl::XmlElement& parent, const wchar_t* name, const std::wstring& text) {
  parent.AppendElement(name).AppendText(text);
}

void TransitionBlock(mdl::XmlElement& parent, const wchar_t* name, const LocalTimeZone::TimeChange& change) {
  mdl::XmlElement& block = parent.AppendElement(name);
  Leaf(block, L"Bias", std::to_wstring(change.bias));
  wchar_t time[16];
  std::swprintf(time, 16, L"%02d:%02d:%02d", change.hour, change.minute, 0);
  Leaf(block, L"Time", time);
  Leaf(block, L"DayOrder", std::to_wstring(change.day));
  Leaf(block, L"Month", std::to_wstring(change.month));
  Leaf(block, L"DayOfWeek", WeekdayName(change.dayOfWeek));
}

}  // namespace

// The answer's reader: a token per element of the path down to the views.

class FreeBusyResponse;
class FreeBusyView;

class CalendarEvent : public SaxToken {
 public:
  explicit CalendarEvent(FreeBusyView& view) : view_(view) {}
  std::unique_ptr<SaxToken> CreateChild(const XMLSAX::Element& child) override;
  void OnEnd() override;

  boost::optional<boost::posix_time::ptime> start, end;
  boost::optional<int> busyType;
  boost::optional<std::wstring> subject;
  boost::optional<int> isPrivate;

 private:
  FreeBusyView& view_;
};

class FreeBusyView : public SaxToken {
 public:
  FreeBusyView(FreeBusyResponse& response, ExchangeWsGetAvailability& request)
      : response_(response), request_(request) {}
  std::unique_ptr<SaxToken> CreateChild(const XMLSAX::Element& child) override;
  void OnEnd() override;

  boost::optional<std::wstring> merged;
  boost::optional<CalendarItems> events;

 private:
  FreeBusyResponse& response_;
  ExchangeWsGetAvailability& request_;
};

class FreeBusyResponse : public SaxToken {
 public:
  explicit FreeBusyResponse(ExchangeWsGetAvailability& request) : request_(request) {}
  std::unique_ptr<SaxToken> CreateChild(const XMLSAX::Element& child) override {
    if (!Is(child, kEwsMessagesNamespace, L"FreeBusyView")) return nullptr;
    return std::make_unique<FreeBusyView>(*this, request_);
  }
  void OnEnd() override {
    if (items) request_.AddCalendarItemsForCurrentResponse(*items);
    request_.NextResponse();
  }

  boost::optional<CalendarItems> items;

 private:
  ExchangeWsGetAvailability& request_;
};

// A token with one kind of child: the steps from the document to the responses.
class PathStep : public SaxToken {
 public:
  PathStep(const wchar_t* namespaceUri, const wchar_t* localName, std::function<std::unique_ptr<SaxToken>()> make)
      : namespaceUri_(namespaceUri), localName_(localName), make_(std::move(make)) {}
  std::unique_ptr<SaxToken> CreateChild(const XMLSAX::Element& child) override {
    return Is(child, namespaceUri_, localName_) ? make_() : nullptr;
  }

 private:
  const wchar_t* namespaceUri_;
  const wchar_t* localName_;
  std::function<std::unique_ptr<SaxToken>()> make_;
};

std::unique_ptr<SaxToken> FreeBusyView::CreateChild(const XMLSAX::Element& child) {
  if (Is(child, kEwsTypesNamespace, L"MergedFreeBusy")) {
    return std::make_unique<SaxTextToken>([this](const std::wstring& text) { merged = text; });
  }
  if (Is(child, kEwsTypesNamespace, L"CalendarEventArray")) {
    return std::make_unique<PathStep>(kEwsTypesNamespace, L"CalendarEvent",
                                      [this] { return std::make_unique<CalendarEvent>(*this); });
  }
  return nullptr;
}

void FreeBusyView::OnEnd() {
  if (events) {
    response_.items = *events;
  } else if (merged) {
    response_.items = DecodeFreeBusy(*merged, request_.GetWindowStart(), request_.GetSlotMinutes());
  }
}

std::unique_ptr<SaxToken> CalendarEvent::CreateChild(const XMLSAX::Element& child) {
  const auto time = [](boost::optional<boost::posix_time::ptime>& target) {
    return std::make_unique<SaxTextToken>([&target](const std::wstring& text) {
      // A time that does not read leaves the event without it: an item
      // without its period would show nothing sensible.
      boost::posix_time::ptime read;
      if (ReadExchangeTime(text, read)) target = read;
    });
  };
  if (Is(child, kEwsTypesNamespace, L"StartTime")) return time(start);
  if (Is(child, kEwsTypesNamespace, L"EndTime")) return time(end);
  if (Is(child, kEwsTypesNamespace, L"BusyType")) {
    return std::make_unique<SaxTextToken>([this](const std::wstring& text) {
      busyType = text == L"Free"        ? CalendarItem::Free
                 : text == L"Tentative" ? CalendarItem::Tentative
                 : text == L"OOF"       ? CalendarItem::OutOfOffice
                                        : CalendarItem::Busy;
    });
  }
  if (Is(child, kEwsTypesNamespace, L"CalendarEventDetails")) {
    auto details = std::make_unique<SaxRouterToken>([this](const XMLSAX::Element& detail) -> std::unique_ptr<SaxToken> {
      if (Is(detail, kEwsTypesNamespace, L"Subject")) {
        return std::make_unique<SaxTextToken>([this](const std::wstring& text) { subject = text; });
      }
      if (Is(detail, kEwsTypesNamespace, L"IsPrivate")) {
        return std::make_unique<SaxTextToken>([this](const std::wstring& text) { isPrivate = text == L"true" ? 1 : 0; });
      }
      return nullptr;
    });
    return details;
  }
  return nullptr;
}

void CalendarEvent::OnEnd() {
  if (!start || !end || !busyType) return;
  CalendarItem item;
  item.busyType = *busyType;
  item.start = *start;
  item.end = *end;
  if (subject) item.subject = *subject;
  item.isPrivate = isPrivate;
  if (!view_.events) view_.events = CalendarItems();
  view_.events->push_back(item);
}

ExchangeWsGetAvailability::ExchangeWsGetAvailability(mdl::IUserAccount& account, const std::wstring& serverUrl,
                                                     const std::wstring& user, const std::wstring& password,
                                                     const boost::posix_time::ptime& start,
                                                     const boost::posix_time::ptime& end,
                                                     const std::list<std::wstring>& addresses, bool mergedOnly,
                                                     int slotSeconds, const CompletionCallback& completed,
                                                     const FailureCallback& failed, mdl::ITimerSource& timers)
    : exchangeUsers_(addresses.begin(), addresses.end()), slotMinutes_(slotSeconds / 60), start_(start), end_(end) {
  const std::string body = RequestDocument(start, end, addresses, mergedOnly, slotMinutes_);
  BLOG_DEBUG(brisol::log_channel::exchange)
      << L"ExchangeWsGetAvailability::ExchangeWsGetAvailability: Setting body content to: " << brisol::Utf8ToWide(body);
  http_ = std::make_unique<HttpExchange>(account, serverUrl + kEndpoint, user, password, completed, failed, timers,
                                         [&body](mdl::MemHttpRequest& request) {
                                           request.AddHeader(std::wstring(L"SOAPAction: \"") + kEwsMessagesNamespace +
                                                             L"/GetUserAvailability\"");
                                           request.SetBody(body);
                                           request.PostWithContentType(L"text/xml; charset=utf-8");
                                         });
}

ExchangeWsGetAvailability::~ExchangeWsGetAvailability() = default;

std::string ExchangeWsGetAvailability::RequestDocument(const boost::posix_time::ptime& start,
                                                       const boost::posix_time::ptime& end,
                                                       const std::list<std::wstring>& addresses, bool mergedOnly,
                                                       int slotMinutes) {
  const LocalTimeZone zone = GetLocalTimeZone();
  mdl::XmlElement envelope(L"Envelope");
  envelope.DeclareNamespace(L"", kSoapEnvelopeNamespace);
  mdl::XmlElement& body = envelope.AppendElement(L"Body");
  mdl::XmlElement& request = Child(body, L"GetUserAvailabilityRequest", kEwsMessagesNamespace, kSoapEnvelopeNamespace);
  mdl::XmlElement& timeZone = Child(request, L"TimeZone", kEwsTypesNamespace, kEwsMessagesNamespace);
  Leaf(timeZone, L"Bias", std::to_wstring(zone.bias));
  TransitionBlock(timeZone, L"StandardTime", zone.standardChange);
  TransitionBlock(timeZone, L"DaylightTime", zone.daylightChange);
  mdl::XmlElement& mailboxes = request.AppendElement(L"MailboxDataArray");
  for (const std::wstring& address : addresses) {
    mdl::XmlElement& mailbox = Child(mailboxes, L"MailboxData", kEwsTypesNamespace, kEwsMessagesNamespace);
    Leaf(mailbox.AppendElement(L"Email"), L"Address", address);
    Leaf(mailbox, L"AttendeeType", L"Required");
    Leaf(mailbox, L"ExcludeConflicts", L"false");
  }
  mdl::XmlElement& options = Child(request, L"FreeBusyViewOptions", kEwsTypesNamespace, kEwsMessagesNamespace);
  mdl::XmlElement& window = options.AppendElement(L"TimeWindow");
  Leaf(window, L"StartTime", FormatExchangeTime(start));
  Leaf(window, L"EndTime", FormatExchangeTime(end));
  Leaf(options, L"MergedFreeBusyIntervalInMinutes", std::to_wstring(slotMinutes));
  Leaf(options, L"RequestedView", mergedOnly ? L"MergedOnly" : L"Detailed");
  return WriteDocument(envelope);
}

const MailboxMap& ExchangeWsGetAvailability::GetUsers() {
  const std::string body = http_->GetResponse();
  BLOG_DEBUG(brisol::log_channel::exchange) << L"ExchangeWsGetAvailability::GetUsers: Response data to parse is: "
                                            << brisol::Utf8ToWide(body);
  users_.clear();
  nCurrentResponseIndex_ = 0;
  auto root = std::make_unique<PathStep>(kSoapEnvelopeNamespace, L"Envelope", [this] {
    return std::make_unique<PathStep>(kSoapEnvelopeNamespace, L"Body", [this] {
      return std::make_unique<PathStep>(kEwsMessagesNamespace, L"GetUserAvailabilityResponse", [this] {
        return std::make_unique<PathStep>(kEwsMessagesNamespace, L"FreeBusyResponseArray", [this] {
          return std::make_unique<PathStep>(kEwsMessagesNamespace, L"FreeBusyResponse",
                                            [this] { return std::make_unique<FreeBusyResponse>(*this); });
        });
      });
    });
  });
  ParseAnswer(body, std::move(root), brisol::log_channel::engine, brisol::log_channel::exchange);
  return users_;
}

void ExchangeWsGetAvailability::AddCalendarItemsForCurrentResponse(const CalendarItems& items) {
  if (nCurrentResponseIndex_ < 0 || static_cast<std::size_t>(nCurrentResponseIndex_) >= exchangeUsers_.size()) {
    BLOG_DEBUG(brisol::log_channel::exchange)
        << L"ExchangeWsGetAvailability::AddCalendarItemsForUserIndex. nCurrentResponseIndex_=" << nCurrentResponseIndex_
        << L", but exchangeUsers_.size()=" << exchangeUsers_.size();
    return;
  }
  users_.emplace(exchangeUsers_[static_cast<std::size_t>(nCurrentResponseIndex_)], items);
}

}  // namespace exchange
