/*
 * Fetches the call log over HTTP and reads the answer with a chain of SAX tokens. Document accepts
 * the root and notes whether the log is whole, CallLog makes an Event for each entry, and Event
 * hands its child elements to small text tokens that write into its own fields. A token returns
 * nullptr for an element it does not want, which skips that element with everything inside it.
 * Read drives the parse and decides whether the result counts as read; GetLogEvents applies it to
 * the body of the finished request.
 */
#include "engine/eventlog/event_log_request.h"

#include <optional>

#include <boost/make_shared.hpp>

#include "brisolutils/log.h"
#include "brisolutils/log_mask.h"
#include "brisolutils/text_conversions.h"
#include "engine/http/http_request.h"
#include "sip_manager/xml/sax_reader.h"
#include "sip_manager/xml/sax_token.h"
#include "sip_manager/xml/xml_exceptions.h"

namespace eventlog {

namespace {

// The tokens of the call log: "calllog", its "log" entries, their texts and
// the "uri" inside "remote-party"; every other element is skipped.
class Event final : public SaxToken {
 public:
  Event(mdl::LogEventList& events, const std::wstring& date, const std::wstring& time) : events_(events) {
    if (!date.empty()) date_ = date;
    if (!time.empty()) time_ = time;
  }

  std::unique_ptr<SaxToken> CreateChild(const XMLSAX::Element& child) override {
    const std::wstring& name = child.localName;
    if (name == L"type") return Value(type_);
    if (name == L"name") return Value(name_);
    if (name == L"destination") return Value(destination_);
    if (name == L"duration") return Value(duration_);
    if (name == L"id") return Value(id_);
    if (name == L"isRead") return Value(isRead_);
    // The caller's address is taken from inside "remote-party"; a "uri" directly under "log"
    // matches no name here and is skipped.
    if (name == L"remote-party") return std::make_unique<RemoteParty>(uri_);
    return nullptr;
  }

  // The entry joins the list when its element closes, so one cut off in the middle is not listed.
  // Elements that were absent become empty texts.
  void OnEnd() override {
    mdl::LogEvent event;
    event.id = id_.value_or(L"");
    event.type = type_.value_or(L"");
    event.date = date_.value_or(L"");
    event.time = time_.value_or(L"");
    event.name = name_.value_or(L"");
    event.destination = destination_.value_or(L"");
    event.duration = duration_.value_or(L"");
    event.remotePartyUri = uri_.value_or(L"");
    // Exact match: "TRUE", "1" and an empty or missing element all count as unread.
    event.isRead = isRead_ && *isRead_ == L"true";
    events_.push_back(std::move(event));
  }

 private:
  class Text final : public SaxToken {
   public:
    explicit Text(std::optional<std::wstring>& target) : target_(target) {}
    // Assigns rather than appends, so when an element is repeated the last one wins: ids 1 and
    // then 7 give "7".
    void OnText(const std::wstring& text) override { target_ = text; }

   private:
    // Refers to a field of the enclosing Event, which has to outlive this token; it does, as a
    // child element ends before its parent.
    std::optional<std::wstring>& target_;
  };
  class RemoteParty final : public SaxToken {
   public:
    explicit RemoteParty(std::optional<std::wstring>& uri) : uri_(uri) {}
    std::unique_ptr<SaxToken> CreateChild(const XMLSAX::Element& child) override {
      return child.localName == L"uri" ? std::make_unique<Text>(uri_) : nullptr;
    }

   private:
    std::optional<std::wstring>& uri_;
  };
  static std::unique_ptr<SaxToken> Value(std::optional<std::wstring>& target) {
    return std::make_unique<Text>(target);
  }

  mdl::LogEventList& events_;
  std::optional<std::wstring> date_, time_, type_, name_, destination_, duration_, id_, isRead_, uri_;
};

class CallLog final : public SaxToken {
 public:
  explicit CallLog(mdl::LogEventList& events) : events_(events) {}
  std::unique_ptr<SaxToken> CreateChild(const XMLSAX::Element& child) override {
    if (child.localName != L"log") return nullptr;
    return std::make_unique<Event>(events_, child.attributes.Value(L"date"), child.attributes.Value(L"time"));
  }

 private:
  mdl::LogEventList& events_;
};

class Document final : public SaxToken {
 public:
  Document(LogEvents& result, bool& rootSeen) : result_(result), rootSeen_(rootSeen) {}
  std::unique_ptr<SaxToken> CreateChild(const XMLSAX::Element& child) override {
    if (child.localName != L"calllog") return nullptr;
    // Kept apart from the parse result, because a well-formed document with another root parses
    // without error too.
    rootSeen_ = true;
    // Set at the opening tag, before the entries are read. A document that breaks off later can
    // therefore be complete and still not read, so callers check read first.
    result_.complete = child.attributes.Value(L"partial") == L"false";
    return std::make_unique<CallLog>(result_.events);
  }

 private:
  LogEvents& result_;
  bool& rootSeen_;
};

}  // namespace

EventLogRequest::EventLogRequest(mdl::IUserAccount& account, const std::wstring& url, const std::wstring& suffix,
                                 const boost::function<void(long)>& onSuccess,
                                 const boost::function<void(int, long)>& onFailure) {
  request_ = boost::make_shared<mdl::MemHttpRequest>(account, url + suffix, onSuccess, onFailure);
  // The header has to be in place before Get sends the request.
  request_->AddHeader(L"Accept: text/xml");
  request_->Get();
}

EventLogRequest::~EventLogRequest() = default;

const LogEvents& EventLogRequest::GetLogEvents() {
  Read(request_->GetResponse(), result_);
  return result_;
}

void EventLogRequest::Read(const std::string& body, LogEvents& result) {
  // The tokens append to this list, so without the clear a second read would list the entries
  // twice.
  result.events.clear();
  result.read = false;
  bool rootSeen = false;
  try {
    SaxTokenHandler handler(std::make_unique<Document>(result, rootSeen));
    // A parse error comes back as a text, not as an exception. Entries closed before the error
    // stay in the list, while read stays false.
    if (const std::optional<std::string> error = XMLSAX::Parse(body, handler)) {
      BLOG_ERROR(brisol::log_channel::engine) << L"Got SAXParseException: " << brisol::Utf8ToWide(*error)
                                              << L"\nWhen parsing:\n"
                                              << brisol::MaskCredentials(brisol::Utf8ToWide(body));
      return;
    }
  } catch (const XMLSAX::InternalException& e) {
    BLOG_WARNING(brisol::log_channel::engine) << L"Can't configure SAX parser: SAXException "
                                              << brisol::Utf8ToWide(e.what());
    return;
  }
  result.read = rootSeen;
}

}  // namespace eventlog
