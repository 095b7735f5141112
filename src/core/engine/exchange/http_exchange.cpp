#include "engine/exchange/http_exchange.h"

#include <cstdio>
#include <cwctype>
#include <exception>
#include <sstream>

#include <boost/date_time/posix_time/posix_time_types.hpp>
#include <boost/make_shared.hpp>

#include "brisolutils/log.h"
#include "brisolutils/text_conversions.h"
#include "brisolutils/timer_source.h"
#include "engine/account/iuser_account.h"
#include "engine/http/http_manager.h"
#include "engine/http/http_request.h"
#include "engine/iengine.h"
#include "sip_manager/xml/sax_reader.h"
#include "sip_manager/xml/sax_token.h"
#include "sip_manager/xml/write_xml_document.h"
#include "sip_manager/xml/xml_exceptions.h"

namespace exchange {

namespace {

// Whether Basic may carry the password: over TLS, or to this machine.
bool PasswordMayTravelInClear(const std::wstring& url) {
  const std::size_t schemeEnd = url.find(L"://");
  if (schemeEnd == std::wstring::npos) return false;
  std::wstring scheme = url.substr(0, schemeEnd);
  for (wchar_t& c : scheme) c = static_cast<wchar_t>(std::towlower(c));
  if (scheme == L"https") return true;
  std::wstring authority = url.substr(schemeEnd + 3);
  authority = authority.substr(0, authority.find_first_of(L"/?#"));
  authority = authority.substr(authority.rfind(L'@') == std::wstring::npos ? 0 : authority.rfind(L'@') + 1);
  std::wstring host;
  if (!authority.empty() && authority[0] == L'[') {
    host = authority.substr(1, authority.find(L']') == std::wstring::npos ? std::wstring::npos : authority.find(L']') - 1);
  } else {
    host = authority.substr(0, authority.find(L':'));
  }
  for (wchar_t& c : host) c = static_cast<wchar_t>(std::towlower(c));
  return host == L"localhost" || host == L"::1" || host.compare(0, 4, L"127.") == 0;
}

boost::shared_ptr<mdl::HttpManager> HttpManagerOf(mdl::IUserAccount& account) {
  mdl::IEngine* engine = account.GetEngine();
  return engine ? engine->GetHttpManagerImpl() : nullptr;
}

}  // namespace

bool IsExchangeWsAvailable(mdl::IUserAccount& account) {
  const boost::shared_ptr<mdl::HttpManager> manager = HttpManagerOf(account);
  return !manager || manager->IsExchangeWsAvailable();
}

void SetExchangeWsUnavailable(mdl::IUserAccount& account) {
  if (const boost::shared_ptr<mdl::HttpManager> manager = HttpManagerOf(account)) manager->SetExchangeWsUnavailable();
}

HttpExchange::HttpExchange(mdl::IUserAccount& account, const std::wstring& url, const std::wstring& user,
                           const std::wstring& password, const CompletionCallback& completed,
                           const FailureCallback& failed, mdl::ITimerSource& timers,
                           const std::function<void(mdl::MemHttpRequest&)>& send) {
  try {
    const boost::shared_ptr<mdl::HttpManager> manager = HttpManagerOf(account);
    request_ = boost::make_shared<mdl::MemHttpRequest>(
        manager, url, user, password, [completed](long status) { completed(status); },
        [failed](int transferCode, long status) { failed(transferCode, status); });
    typedef mdl::HttpRequestBase::Authentication Authentication;
    request_->SetAuthentication(user.empty() && password.empty() ? Authentication::DesktopLogin
                                : PasswordMayTravelInClear(url)  ? Authentication::Password
                                                                 : Authentication::PasswordNotInClear);
    send(*request_);
  } catch (const std::exception& e) {
    BLOG_ERROR(brisol::log_channel::exchange)
        << L"Can't send the Exchange request: " << brisol::Utf8ToWide(e.what());
    request_.reset();
    notStarted_ = timers.StartOneShot(0, [failed] { failed(mdl::kHttpTransferNotStarted, 0); });
  }
}

HttpExchange::~HttpExchange() = default;

std::string HttpExchange::GetResponse() const { return request_ ? request_->GetResponse() : std::string(); }

void ParseAnswer(const std::string& body, std::unique_ptr<SaxToken> root, brisol::LogChannel& configureChannel,
                 brisol::LogChannel& parseChannel) {
  SaxTokenHandler handler(std::move(root));
  try {
    if (const std::optional<std::string> error = XMLSAX::Parse(body, handler)) {
      BLOG_ERROR(parseChannel) << L"Got SAXParseException: " << brisol::Utf8ToWide(*error) << L"\nWhen parsing:\n"
                               << brisol::Utf8ToWide(body);
    }
  } catch (const XMLSAX::InternalException& e) {
    // Never parsed with entities or DTDs read: the answer stays unread.
    BLOG_ERROR(configureChannel) << L"Can't configure SAX parser: SAXException " << brisol::Utf8ToWide(e.what());
  } catch (const std::exception& e) {
    BLOG_ERROR(parseChannel) << L"Got SAXParseException: " << brisol::Utf8ToWide(e.what()) << L"\nWhen parsing:\n"
                             << brisol::Utf8ToWide(body);
  }
}

std::string WriteDocument(const mdl::XmlElement& root) {
  std::ostringstream out;
  mdl::WriteXmlDocument(out, root);
  return out.str();
}

bool ReadExchangeTime(const std::wstring& text, boost::posix_time::ptime& out) {
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, used = 0;
  const std::string narrow = brisol::WideToUtf8(text);
  if (std::sscanf(narrow.c_str(), "%4d-%2d-%2dT%2d:%2d:%2d%n", &year, &month, &day, &hour, &minute, &second, &used) !=
          6 ||
      used != 19) {
    return false;
  }
  std::size_t rest = 19;
  long micros = 0;
  if (rest < narrow.size() && narrow[rest] == '.') {
    long scale = 100000;
    ++rest;
    const std::size_t digits = rest;
    for (; rest < narrow.size() && narrow[rest] >= '0' && narrow[rest] <= '9'; ++rest) {
      micros += (narrow[rest] - '0') * scale;
      scale /= 10;
    }
    if (rest == digits) return false;
  }
  if (rest < narrow.size() && narrow[rest] == 'Z') ++rest;
  if (rest != narrow.size() || hour > 23 || minute > 59 || second > 59) return false;
  try {
    out = boost::posix_time::ptime(boost::gregorian::date(static_cast<unsigned short>(year),
                                                          static_cast<unsigned short>(month),
                                                          static_cast<unsigned short>(day)),
                                   boost::posix_time::hours(hour) + boost::posix_time::minutes(minute) +
                                       boost::posix_time::seconds(second) + boost::posix_time::microseconds(micros));
  } catch (const std::exception&) {
    return false;
  }
  return true;
}

std::wstring FormatExchangeTime(const boost::posix_time::ptime& t) {
  if (t.is_special()) return std::wstring();
  const boost::gregorian::date date = t.date();
  const boost::posix_time::time_duration clock = t.time_of_day();
  wchar_t text[32];
  std::swprintf(text, 32, L"%04d-%02d-%02dT%02d:%02d:%02d", static_cast<int>(date.year()),
                static_cast<int>(date.month()), static_cast<int>(date.day()), static_cast<int>(clock.hours()),
                static_cast<int>(clock.minutes()), static_cast<int>(clock.seconds()));
  return text;
}

std::wstring EncodePathSegment(const std::wstring& segment) {
  static const char kKept[] = "-._~!$&()*+,;=:@";
  const bool dotsOnly = !segment.empty() && segment.find_first_not_of(L'.') == std::wstring::npos;
  std::wstring encoded;
  for (const unsigned char byte : brisol::WideToUtf8(segment)) {
    const bool kept = (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') || (byte >= '0' && byte <= '9') ||
                      (byte != 0 && std::char_traits<char>::find(kKept, sizeof kKept - 1, static_cast<char>(byte)));
    if (kept && !(dotsOnly && byte == '.')) {
      encoded += static_cast<wchar_t>(byte);
    } else {
      wchar_t hex[4];
      std::swprintf(hex, 4, L"%%%02X", byte);
      encoded += hex;
    }
  }
  return encoded;
}

}  // namespace exchange
