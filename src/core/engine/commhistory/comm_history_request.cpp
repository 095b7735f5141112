/*
 * Sends one request for the communication log through the API queue and reads the XML answer into
 * a history document. The constructor prepares the request and connects its completion, and Get,
 * Put or Delete then starts it. On success the body is parsed before the done function runs;
 * otherwise only the failed function is called. While parsing, nested tokens write straight into
 * entries the document already owns, and a last pass links media entries to their calls and drops
 * those without an id.
 */
#include "engine/commhistory/comm_history_request.h"

#include <charconv>
#include <vector>

#include <boost/make_shared.hpp>
#include <optional>
#include <unordered_map>

#include "brisolutils/log.h"
#include "brisolutils/log_mask.h"
#include "brisolutils/text_conversions.h"
#include "engine/account/iuser_ticket_manager.h"
#include "engine/date_time_text.h"
#include "engine/http/ihttp_request.h"
#include "engine/orvelapi/iapi_request_queue.h"
#include "sip_manager/xml/sax_reader.h"
#include "sip_manager/xml/sax_token.h"
#include "sip_manager/xml/xml_exceptions.h"

namespace mdl {

namespace commhist {

// The enum value is the index, so the texts must stay in enum order. A new type needs its text
// here too: a slot left out would be a null pointer, which must not be turned into a string.
// Values out of range give an empty text.
std::wstring ItemTypeText(ItemType type) {
  static const wchar_t* const kTexts[kItemTypeCount] = {L"INCOMING_CALL", L"OUTGOING_CALL", L"MISSED_CALL",
                                                        L"VOICEMAIL",     L"FAX",           L"RECORDING",
                                                        L"IM"};
  return type >= 0 && type < kItemTypeCount ? kTexts[type] : L"";
}

// The readers of the "communicationLog" document: one token per element,
// matched by local name; every other element is skipped with its content.
namespace xml {

namespace {

// Only the exact lowercase word counts; "TRUE" or "1" read as false.
bool IsTrue(const std::wstring& text) { return text == L"true"; }

// A decimal integer with an optional sign; 0 for anything else (an empty
// text, other characters, a value past the type's range).
template <class Int>
Int DecimalOrZero(const std::wstring& text) {
  std::string digits;
  std::size_t start = 0;
  // from_chars takes a minus sign but no plus, so a leading plus is skipped here: "+42" is parsed
  // as "42".
  if (!text.empty() && text[0] == L'+') start = 1;
  for (std::size_t i = start; i < text.size(); ++i) {
    // Checked before the narrowing below, which could otherwise cut a wide character down to the
    // code of a digit.
    if (text[i] > 0x7f) return 0;
    digits.push_back(static_cast<char>(text[i]));
  }
  if (digits.empty() || digits[0] == '+') return 0;
  Int value = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  // The whole text must be used up: "12a" stops at the "a" and gives 0, and "2147483648" read as a
  // 32-bit value is out of range and also gives 0.
  return error == std::errc() && end == digits.data() + digits.size() ? value : 0;
}

// A text that matches no known type gives back the caller's value, so an unknown itemType leaves
// the entry's type as it was.
ItemType TypeOf(const std::wstring& text, ItemType unchanged) {
  for (int type = 0; type < kItemTypeCount; ++type) {
    if (text == ItemTypeText(static_cast<ItemType>(type))) return static_cast<ItemType>(type);
  }
  return unchanged;
}

using Leaf = SaxTextToken;

// Holds the same entry as the enclosing token, so the party's fields land directly on the history
// item.
class XmlRemoteParty final : public SaxToken {
 public:
  explicit XmlRemoteParty(HistoryItem& item) : item_(item) {}
  std::unique_ptr<SaxToken> CreateChild(const XMLSAX::Element& child) override {
    if (child.localName == L"displayName") return std::make_unique<Leaf>(item_.displayName);
    if (child.localName == L"number") return std::make_unique<Leaf>(item_.number);
    if (child.localName == L"contactId") return std::make_unique<Leaf>(item_.contactId);
    if (child.localName == L"destination") return std::make_unique<Leaf>(item_.destination);
    return nullptr;
  }

 private:
  HistoryItem& item_;
};

class XmlHistoryItem final : public SaxToken {
 public:
  explicit XmlHistoryItem(HistoryItem& item) : item_(item) {}
  std::unique_ptr<SaxToken> CreateChild(const XMLSAX::Element& child) override {
    const std::wstring& name = child.localName;
    // The lambdas capture this reference to the entry, not the token, so the leaves depend only on
    // the entry staying alive.
    HistoryItem& item = item_;
    if (name == L"itemId") {
      return std::make_unique<Leaf>([&item](const std::wstring& t) { item.itemId = DecimalOrZero<std::int64_t>(t); });
    }
    if (name == L"itemType") {
      return std::make_unique<Leaf>([&item](const std::wstring& t) { item.itemType = TypeOf(t, item.itemType); });
    }
    if (name == L"remoteParty") return std::make_unique<XmlRemoteParty>(item);
    if (name == L"isSeen") return std::make_unique<Leaf>([&item](const std::wstring& t) { item.isSeen = IsTrue(t); });
    if (name == L"startTime") {
      return std::make_unique<Leaf>([&item](const std::wstring& t) {
        // A default ptime is not_a_date_time; a time from an earlier startTime of the same entry
        // is dropped before the new text is parsed.
        item.startTime = boost::posix_time::ptime();
        ParseIsoDateTimeToLocal(t, item.startTime);
      });
    }
    if (name == L"duration") {
      return std::make_unique<Leaf>([&item](const std::wstring& t) { item.duration = DecimalOrZero<std::int32_t>(t); });
    }
    if (name == L"isPlayed") {
      return std::make_unique<Leaf>([&item](const std::wstring& t) { item.isPlayed = IsTrue(t); });
    }
    if (name == L"callItemId") {
      return std::make_unique<Leaf>(
          [&item](const std::wstring& t) { item.callItemId = DecimalOrZero<std::int64_t>(t); });
    }
    if (name == L"url") return std::make_unique<Leaf>(item.url);
    if (name == L"click2CallUrl") return std::make_unique<Leaf>(item.click2CallUrl);
    return nullptr;
  }

 private:
  HistoryItem& item_;
};

class XmlHistoryItems final : public SaxToken {
 public:
  explicit XmlHistoryItems(HistoryDocument& document) : document_(document) {}
  std::unique_ptr<SaxToken> CreateChild(const XMLSAX::Element& child) override {
    if (child.localName != L"historyItem") return nullptr;
    // In the list from its start tag: an entry cut off by an error is kept
    // with what was read of it.
    document_.historyItems.push_back(boost::make_shared<HistoryItem>());
    // The reference stays good while later entries are appended: the list holds pointers, and the
    // entry itself does not move.
    return std::make_unique<XmlHistoryItem>(*document_.historyItems.back());
  }

 private:
  HistoryDocument& document_;
};

class XmlCommunicationLog final : public SaxToken {
 public:
  // Only the entries are emptied here; the other document fields keep their values until their own
  // elements are read.
  explicit XmlCommunicationLog(HistoryDocument& document) : document_(document) { document_.historyItems.clear(); }
  std::unique_ptr<SaxToken> CreateChild(const XMLSAX::Element& child) override {
    const std::wstring& name = child.localName;
    HistoryDocument& document = document_;
    if (name == L"flushCache") {
      return std::make_unique<Leaf>([&document](const std::wstring& t) { document.flushCache = IsTrue(t); });
    }
    if (name == L"generatedAt") return std::make_unique<Leaf>(document.generatedAt);
    if (name == L"hintCount") {
      return std::make_unique<Leaf>(
          [&document](const std::wstring& t) { document.hintCount = DecimalOrZero<std::int32_t>(t); });
    }
    if (name == L"historyItems") return std::make_unique<XmlHistoryItems>(document);
    return nullptr;
  }

 private:
  HistoryDocument& document_;
};

// Sits above the root element. With any other root nothing is written to the document and rootSeen
// stays false, which tells a foreign but well-formed document from a real log.
class XmlDocument final : public SaxToken {
 public:
  XmlDocument(HistoryDocument& document, bool& rootSeen) : document_(document), rootSeen_(rootSeen) {}
  std::unique_ptr<SaxToken> CreateChild(const XMLSAX::Element& child) override {
    if (child.localName != L"communicationLog") return nullptr;
    rootSeen_ = true;
    return std::make_unique<XmlCommunicationLog>(document_);
  }

 private:
  HistoryDocument& document_;
  bool& rootSeen_;
};

}  // namespace

}  // namespace xml

namespace {

// Links every voicemail, fax and recording entry with each entry whose id
// is its call's (both ways; an entry may be its own call), then drops the
// entries without an id. Entries keep their order.
void LinkAndPrune(HistoryDocument& document) {
  // Each id's entries in list order, as a walk of the list meets them.
  std::unordered_map<std::int64_t, std::vector<HistoryItemPtr>> byId;
  // All ids are indexed before any linking, because a call may come later in the list than its
  // voicemail.
  for (const HistoryItemPtr& item : document.historyItems) {
    if (item->itemId != 0) byId[item->itemId].push_back(item);
  }
  for (const HistoryItemPtr& item : document.historyItems) {
    if (item->itemId == 0 || !HasMedia(item->itemType) || item->callItemId == 0) continue;
    const auto calls = byId.find(item->callItemId);
    if (calls == byId.end()) continue;
    // Ids may repeat: if two entries have id 7, a voicemail with callItemId 7 is linked to both.
    // Only the call's side gets the linked flag.
    for (const HistoryItemPtr& call : calls->second) {
      call->linked = true;
      item->relatedItems.push_back(call);
      call->relatedItems.push_back(item);
    }
  }
  // Entries with id 0 were left out of both passes above, so no remaining entry was linked to one
  // removed here.
  document.historyItems.remove_if([](const HistoryItemPtr& item) { return item->itemId == 0; });
}

}  // namespace

}  // namespace commhist

CommHistoryRequest::CommHistoryRequest(orvelapi::IApiRequestQueue* queue, const std::wstring& url,
                                       const DoneFunction& onDone, const FailedFunction& onFailed)
    : CommHistoryRequest(queue, url, {}, 4, onDone, onFailed) {}

// The ids and the tag are only stored; Prepare gets just the URL. It runs in the body, once the
// callbacks and an empty document are in place.
CommHistoryRequest::CommHistoryRequest(orvelapi::IApiRequestQueue* queue, const std::wstring& url,
                                       const std::set<std::int64_t>& itemIds, std::int32_t actionTag,
                                       const DoneFunction& onDone, const FailedFunction& onFailed)
    : queue_(queue),
      onDone_(onDone),
      onFailed_(onFailed),
      document_(boost::make_shared<commhist::HistoryDocument>()),
      itemIds_(itemIds),
      actionTag_(actionTag) {
  Prepare(url);
}

CommHistoryRequest::~CommHistoryRequest() {
  // Disconnected first, since the handler holds a plain pointer to this object and must not be
  // called while it is being destroyed or after.
  completed_.disconnect();
  // Out of the queue at once: the next request need not wait for this one.
  if (request_) request_->RemoveFromQueue();
}

void CommHistoryRequest::Prepare(const std::wstring& url) {
  request_ = queue_->CreateRequest(url, TicketCommunicationLog);
  request_->AddHeader(L"Accept", L"application/xml; charset=utf-8");
  // Connected before any verb can be sent, so even a completion raised during the send is heard.
  completed_ = request_->ConnectCompleted(
      [this](const boost::shared_ptr<orvelapi::IApiRequest>&, long status, long transferCode,
             const boost::shared_ptr<IHttpRequest>& http) { OnCompleted(status, transferCode, http); });
}

// The verbs return no result; the outcome arrives through OnCompleted.
void CommHistoryRequest::Get() { request_->Get(); }
void CommHistoryRequest::Put() { request_->Put(); }
void CommHistoryRequest::Delete() { request_->Delete(); }

// Success needs both a 2xx status and a transfer code of 0: 204 / 100 is 2 and passes, while 200
// with a non-zero transfer code fails.
void CommHistoryRequest::OnCompleted(long status, long transferCode, const boost::shared_ptr<IHttpRequest>& http) {
  // The functions may delete this request: copies, called last.
  if (status / 100 == 2 && transferCode == 0) {
    // A missing response is parsed as an empty body. The done function still runs then, with
    // documentRead_ false.
    Parse(http ? http->GetResponse() : std::string());
    const DoneFunction done = onDone_;
    if (done) done(status);
  } else {
    const FailedFunction failed = onFailed_;
    // The transfer code goes first here, the reverse of this method's own parameter order.
    if (failed) failed(transferCode, status);
  }
}

void CommHistoryRequest::Parse(const std::string& body) {
  // Each answer gets a fresh document, so anyone still holding the former one keeps its content
  // unchanged.
  document_ = boost::make_shared<commhist::HistoryDocument>();
  documentRead_ = ParseDocument(body, *document_);
}

// True only if the text parsed without error and had the expected root. On false the document may
// still hold the entries read before the error, so callers must check the result before using it.
bool CommHistoryRequest::ParseDocument(const std::string& body, commhist::HistoryDocument& document) {
  bool rootSeen = false;
  bool wellFormed = false;
  BLOG_TRACE(brisol::log_channel::engine) << L"Received Comms Hist Document: " << brisol::MaskCredentials(brisol::Utf8ToWide(body));
  try {
    SaxTokenHandler handler(std::make_unique<commhist::xml::XmlDocument>(document, rootSeen));
    const std::optional<std::string> error = XMLSAX::Parse(body, handler);
    // Parse returns an error text or nothing. If it throws instead, this line is not reached and
    // wellFormed stays false.
    wellFormed = !error;
    if (error) {
      BLOG_WARNING(brisol::log_channel::engine)
          << L"CommHistoryRequest::GetHistoryItems, Got SAXException: " << brisol::Utf8ToWide(*error) << L"."
          << brisol::MaskCredentials(brisol::Utf8ToWide(body));
    }
  } catch (const XMLSAX::InternalException& e) {
    BLOG_WARNING(brisol::log_channel::engine)
        << L"CommHistoryRequest::GetHistoryItems, Can't configure SAX parser: SAXException: "
        << brisol::Utf8ToWide(e.what());
  }
  // Runs after a failed parse too, so the entries kept from a broken document are linked and
  // pruned like those of a complete one.
  commhist::LinkAndPrune(document);
  return wellFormed && rootSeen;
}

}  // namespace mdl
