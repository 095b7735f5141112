#include "engine/exchange/exchange2003_calendar_request.h"

#include <boost/algorithm/string/replace.hpp>
#include <boost/date_time/posix_time/posix_time_types.hpp>
#include <boost/optional.hpp>

#include "brisolutils/log.h"
#include "engine/account/iuser_account.h"
#include "engine/date_time_text.h"
#include "engine/exchange/http_exchange.h"
#include "engine/http/http_request.h"
#include "engine/settings/isettings_manager.h"
#include "sip_manager/xml/sax_token.h"
#include "sip_manager/xml/xml_element.h"

namespace exchange2003 {

namespace {

constexpr wchar_t kDavNamespace[] = L"DAV:";
constexpr wchar_t kHttpMailNamespace[] = L"urn:schemas:httpmail:";
constexpr wchar_t kCalendarNamespace[] = L"urn:schemas:calendar:";
// The store's name of MAPI named property 0x8506 (private) of the common
// property set, and the namespace its element comes in.
constexpr wchar_t kPrivateFlagSet[] = L"http://schemas.microsoft.com/mapi/id/{00062008-0000-0000-C000-000000000046}/";
constexpr wchar_t kPrivateFlagName[] = L"0x8506";
// The property's element name begins with a digit, which XML does not
// allow: the answer is read with it renamed.
constexpr char kPrivateFlagElement[] = "f:0x8506";
constexpr char kPrivateFlagRenamed[] = "f:brisol_private_flag";

// The store compares its UTC times with the window's texts.
std::wstring SqlTime(const boost::posix_time::ptime& local) {
  const std::wstring text = exchange::FormatExchangeTime(mdl::LocalToUtc(local));
  return text.size() == 19 ? text.substr(0, 10) + L" " + text.substr(11) : text;
}

bool Is(const XMLSAX::Element& element, const wchar_t* namespaceUri, const wchar_t* localName) {
  return element.localName == localName && element.namespaceUri == namespaceUri;
}

}  // namespace

namespace search {

// One prop element of a response: its values together make one item.
class Prop : public SaxToken {
 public:
  explicit Prop(exchange::CalendarItems& items) : items_(items) {}
  std::unique_ptr<SaxToken> CreateChild(const XMLSAX::Element& child) override {
    if (Is(child, kHttpMailNamespace, L"subject")) {
      return std::make_unique<SaxTextToken>([this](const std::wstring& text) { subject_ = text; });
    }
    if (Is(child, kCalendarNamespace, L"dtstart")) return Time(start_);
    if (Is(child, kCalendarNamespace, L"dtend")) return Time(end_);
    if (Is(child, kCalendarNamespace, L"busystatus")) {
      return std::make_unique<SaxTextToken>([this](const std::wstring& text) {
        if (text == L"BUSY") busyStatus_ = exchange::CalendarItem::Busy;
        if (text == L"FREE") busyStatus_ = exchange::CalendarItem::Free;
        if (text == L"TENTATIVE") busyStatus_ = exchange::CalendarItem::Tentative;
        if (text == L"OOF") busyStatus_ = exchange::CalendarItem::OutOfOffice;
      });
    }
    if (Is(child, kPrivateFlagSet, L"brisol_private_flag")) {
      return std::make_unique<SaxTextToken>([this](const std::wstring& text) {
        if (text == L"0") privateFlag_ = 0;
        if (text == L"1") privateFlag_ = 1;
      });
    }
    return nullptr;
  }
  void OnEnd() override {
    if (!start_ || !end_ || !busyStatus_) return;
    exchange::CalendarItem item;
    item.busyType = *busyStatus_;
    item.start = *start_;
    item.end = *end_;
    // Privacy shows in the subject; the flag stays unstated.
    item.subject = privateFlag_ == 1 ? L"Private Appointment" : subject_.value_or(std::wstring());
    items_.push_back(item);
  }

 private:
  static std::unique_ptr<SaxToken> Time(boost::optional<boost::posix_time::ptime>& target) {
    return std::make_unique<SaxTextToken>([&target](const std::wstring& text) {
      boost::posix_time::ptime utc;
      if (exchange::ReadExchangeTime(text, utc)) target = mdl::UtcToLocal(utc);
    });
  }

  exchange::CalendarItems& items_;
  boost::optional<std::wstring> subject_;
  boost::optional<boost::posix_time::ptime> start_, end_;
  boost::optional<int> busyStatus_;
  boost::optional<int> privateFlag_;
};

// multistatus, response, propstat, then a Prop for each prop.
std::unique_ptr<SaxToken> Reader(exchange::CalendarItems& items) {
  auto propStat = [&items](const XMLSAX::Element& child) -> std::unique_ptr<SaxToken> {
    return Is(child, kDavNamespace, L"prop") ? std::make_unique<Prop>(items) : nullptr;
  };
  auto response = [propStat](const XMLSAX::Element& child) -> std::unique_ptr<SaxToken> {
    return Is(child, kDavNamespace, L"propstat") ? std::make_unique<SaxRouterToken>(propStat) : nullptr;
  };
  auto multiStatus = [response](const XMLSAX::Element& child) -> std::unique_ptr<SaxToken> {
    return Is(child, kDavNamespace, L"response") ? std::make_unique<SaxRouterToken>(response) : nullptr;
  };
  return std::make_unique<SaxRouterToken>([multiStatus](const XMLSAX::Element& child) -> std::unique_ptr<SaxToken> {
    return Is(child, kDavNamespace, L"multistatus") ? std::make_unique<SaxRouterToken>(multiStatus) : nullptr;
  });
}

}  // namespace search

ExchangeCalendarRequest::ExchangeCalendarRequest(mdl::IUserAccount& account, const std::wstring& serverUrl,
                                                 const std::wstring& user, const std::wstring& password,
                                                 const std::wstring& mailbox, const std::wstring& folder,
                                                 const boost::posix_time::ptime& start,
                                                 const boost::posix_time::ptime& end,
                                                 const exchange::CompletionCallback& completed,
                                                 const exchange::FailureCallback& failed, mdl::ITimerSource& timers)
    : account_(account), completed_(completed) {
  const std::wstring name = MailboxName(account, mailbox);
  const std::wstring url = serverUrl + L"/exchange/" + exchange::EncodePathSegment(name) + L"/" +
                           exchange::EncodePathSegment(folder) + L"/";
  const std::string body = SearchDocument(name, folder, start, end);
  http_ = std::make_unique<exchange::HttpExchange>(account, url, user, password,
                                                   [this](long status) { OnCompleted(status); }, failed, timers,
                                                   [&body](mdl::MemHttpRequest& request) {
                                                     request.AddHeader(L"Accept: text/xml");
                                                     request.AddHeader(exchange::kBrowserUserAgentHeader);
                                                     request.SetBody(body);
                                                     request.Search(L"text/xml");
                                                   });
}

ExchangeCalendarRequest::~ExchangeCalendarRequest() = default;

std::wstring ExchangeCalendarRequest::MailboxName(mdl::IUserAccount& account, const std::wstring& mailbox) {
  const mdl::ISettingsManager* settings = account.GetSettingsManager();
  if (settings && settings->GetBool(L"/general/outlook-2003-compatibility", false)) {
    return mailbox.substr(0, mailbox.find(L'@'));
  }
  return mailbox;
}

std::string ExchangeCalendarRequest::SearchDocument(const std::wstring& mailboxName, const std::wstring& folder,
                                                    const boost::posix_time::ptime& start,
                                                    const boost::posix_time::ptime& end) {
  // The names go in as the path segments they are in the URL, which leaves
  // no quote of either kind to end the scope's texts; each is put in once.
  const std::wstring from = SqlTime(start);
  const std::wstring to = SqlTime(end);
  std::wstring query =
      L"Select \"urn:schemas:calendar:location\", \"urn:schemas:httpmail:subject\",\"urn:schemas:calendar:dtstart\", "
      L"\"urn:schemas:calendar:dtend\",\"urn:schemas:calendar:busystatus\", \"urn:schemas:calendar:instancetype\",";
  query += L"\"" + std::wstring(kPrivateFlagSet) + kPrivateFlagName + L"\"";
  query += L" FROM Scope('SHALLOW TRAVERSAL OF \"/exchange/" + exchange::EncodePathSegment(mailboxName) + L"/";
  query += exchange::EncodePathSegment(folder);
  query += L"/\"') WHERE NOT \"urn:schemas:calendar:instancetype\" = 1 AND \"DAV:contentclass\" = "
           L"'urn:content-classes:appointment' AND (   ( \"urn:schemas:calendar:dtstart\" > '" +
           from + L"' AND \"urn:schemas:calendar:dtend\" < '" + to +
           L"' )    OR ( \"urn:schemas:calendar:dtstart\" < '" + from + L"' AND \"urn:schemas:calendar:dtend\" > '" +
           from + L"' )    OR ( \"urn:schemas:calendar:dtstart\" < '" + to + L"' AND \"urn:schemas:calendar:dtend\" > '" +
           to + L"' )  ) ORDER BY \"urn:schemas:calendar:dtstart\" ASC";
  mdl::XmlElement root(L"searchrequest");
  root.DeclareNamespace(L"", kDavNamespace);
  root.AppendElement(L"sql").AppendText(query);
  return exchange::WriteDocument(root);
}

void ExchangeCalendarRequest::OnCompleted(long status) {
  ParseCalendarItems();
  // Last: the owner may release this request.
  const exchange::CompletionCallback completed = completed_;
  if (completed) completed(status);
}

void ExchangeCalendarRequest::ParseCalendarItems() {
  std::string answer = http_->GetResponse();
  boost::algorithm::replace_all(answer, kPrivateFlagElement, kPrivateFlagRenamed);
  items_.clear();
  exchange::ParseAnswer(answer, search::Reader(items_), brisol::log_channel::engine, brisol::log_channel::engine);
}

}  // namespace exchange2003
