#include "engine/timezone/time_zone_requests.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <optional>

#include "brisolutils/log.h"
#include "brisolutils/text_conversions.h"
#include "engine/account/iuser_ticket_manager.h"
#include "engine/http/ihttp_request.h"
#include "engine/orvelapi/iapi_request_queue.h"
#include "sip_manager/xml/sax_reader.h"
#include "sip_manager/xml/sax_token.h"
#include "sip_manager/xml/xml_exceptions.h"

namespace mdl {
namespace timezone {

namespace xml {

namespace {

// A whole 32-bit decimal number with an optional sign; nothing otherwise.
std::optional<int> ReadOffset(const std::wstring& text) {
  const std::string narrow = brisol::WideToUtf8(text);
  if (narrow.empty()) return std::nullopt;
  const std::size_t digits = narrow[0] == '+' || narrow[0] == '-' ? 1 : 0;
  if (digits == narrow.size() || narrow.find_first_not_of("0123456789", digits) != std::string::npos) {
    return std::nullopt;
  }
  errno = 0;
  const long long value = std::strtoll(narrow.c_str(), nullptr, 10);
  if (errno == ERANGE || value < INT_MIN || value > INT_MAX) return std::nullopt;
  return static_cast<int>(value);
}

}  // namespace

namespace timezones {
namespace timezone {

// One zone; `list` takes it when it ends, else only its offset counts.
class XmlTimeZone : public SaxToken {
 public:
  XmlTimeZone(TimeZoneDocument* list, OffsetWhenDocument* offset)
      : list_(list), offset_(offset), zone_(boost::make_shared<TimeZone>()) {}
  std::unique_ptr<SaxToken> CreateChild(const XMLSAX::Element& child) override {
    if (child.localName == L"offset") {
      return std::make_unique<SaxTextToken>([this](const std::wstring& text) {
        if (const auto value = ReadOffset(text)) zone_->offset = *value;
      });
    }
    if (!list_) return nullptr;
    if (child.localName == L"tzid") return std::make_unique<SaxTextToken>(zone_->tzid);
    if (child.localName == L"region") return std::make_unique<SaxTextToken>(zone_->region);
    if (child.localName == L"country") return std::make_unique<SaxTextToken>(zone_->country);
    if (child.localName == L"city") return std::make_unique<SaxTextToken>(zone_->city);
    return nullptr;
  }
  void OnEnd() override {
    if (list_) list_->zones.push_back(zone_);
    if (offset_) offset_->offset = zone_->offset;
  }

 private:
  TimeZoneDocument* const list_;
  OffsetWhenDocument* const offset_;
  const boost::shared_ptr<TimeZone> zone_;
};

}  // namespace timezone
}  // namespace timezones

// The document element "timezones", and in it the zones.
std::unique_ptr<SaxToken> DocumentReader(TimeZoneDocument* list, OffsetWhenDocument* offset) {
  return std::make_unique<SaxRouterToken>([list, offset](const XMLSAX::Element& root) -> std::unique_ptr<SaxToken> {
    if (root.localName != L"timezones") return nullptr;
    return std::make_unique<SaxRouterToken>([list, offset](const XMLSAX::Element& zone) -> std::unique_ptr<SaxToken> {
      if (zone.localName != L"timezone") return nullptr;
      return std::make_unique<timezones::timezone::XmlTimeZone>(list, offset);
    });
  });
}

}  // namespace xml

namespace {

bool ParseDocument(const std::string& body, std::unique_ptr<SaxToken> reader, const wchar_t* name,
                   const wchar_t* received) {
  if (body.empty()) return true;
  BLOG_TRACE(brisol::log_channel::engine) << received << brisol::Utf8ToWide(body);
  SaxTokenHandler handler(std::move(reader));
  try {
    if (const std::optional<std::string> error = XMLSAX::Parse(body, handler)) {
      BLOG_ERROR(brisol::log_channel::engine) << name << L"::Parse(, Got SAXParseException: "
                                              << brisol::Utf8ToWide(*error) << L"\nWhen parsing:\n"
                                              << brisol::Utf8ToWide(body);
      return false;
    }
  } catch (const XMLSAX::InternalException& e) {
    BLOG_ERROR(brisol::log_channel::engine) << name << L"::Parse, Can't configure SAX parser: SAXException "
                                            << brisol::Utf8ToWide(e.what());
    return false;
  }
  return true;
}

}  // namespace

RequestObject::RequestObject(orvelapi::IApiRequestQueue& queue, const std::wstring& url, Done done)
    : request_(queue.CreateRequest(url, TicketContact)), done_(std::move(done)) {
  request_->AddHeader(L"Accept", L"application/xml; charset=utf-8");
  request_->ConnectCompleted([this](const orvelapi::ApiRequestPtr&, long status, long,
                                    const boost::shared_ptr<IHttpRequest>& http) { OnCompleted(status, http); });
}

RequestObject::~RequestObject() = default;

void RequestObject::Start() { request_->Get(); }

void RequestObject::OnCompleted(long status, const boost::shared_ptr<IHttpRequest>& http) {
  if (status == 200) status = Parse(http ? http->GetResponse() : std::string()) ? 200 : 500;
  Tell(status);
  // Last: this destroys the request.
  const Done done = done_;
  done(this);
}

bool TimeZonesRequest::Parse(const std::string& body) {
  return ParseDocument(body, xml::DocumentReader(document_.get(), nullptr), L"TimeZonesRequest",
                       L"Received timezone document: ");
}

bool OffsetWhenRequest::Parse(const std::string& body) {
  return ParseDocument(body, xml::DocumentReader(nullptr, &document_), L"OffsetWhenRequest",
                       L"Received offset where document: ");
}

}  // namespace timezone
}  // namespace mdl
