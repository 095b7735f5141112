#include "sip_manager/bodies/queue_contents.h"

#include <new>

#include <boost/lexical_cast.hpp>

#include "brisolutils/log.h"
#include "resip/contents_factory.h"
#include "resip/parse_buffer.h"
#include "sip_manager/bodies/decimal_text.h"
#include "sip_manager/bodies/xml_body_parser.h"
#include "sip_manager/xml/sax_token.h"

using namespace std::string_view_literals;

namespace mdl {
// Reads the queue statistics document into the body. Element names are
// matched as written, prefix included; an element no token names is ignored
// with all inside it (the plain Token).
class QueueContentsHandler final : public SaxTokenHandler {
 public:
  using Document = QueueContents::Document;
  using Token = SaxToken;
  class Xml;
  class QueuesToken;
  class QueueToken;
  class QueueDescriptionToken;
  class QueueStatisticsToken;

  explicit QueueContentsHandler(Document& document);
};

// The description arrives whole, however the parser cut up its text.
class QueueContentsHandler::QueueDescriptionToken final : public SaxTextToken {
 public:
  explicit QueueDescriptionToken(QueueInfo& queue)
      : SaxTextToken([&queue](const std::wstring& text) { queue.description += text; }) {}
};

// Its attributes fill the queue's statistics; throws
// boost::bad_lexical_cast for a missing or bad length.
class QueueContentsHandler::QueueStatisticsToken final : public SaxToken {
 public:
  QueueStatisticsToken(const XMLSAX::Attributes& attributes, QueueInfo& queue) {
    queue.length = boost::lexical_cast<std::int32_t>(attributes.Value(L"length"));
    queue.next = attributes.Value(L"next");
    queue.last = attributes.Value(L"last");
    if (const auto agents = ParseDecimalInt32(attributes.Value(L"agents"))) {
      queue.agents = *agents;
      if (const auto freeAgents = ParseDecimalInt32(attributes.Value(L"free-agents"))) queue.freeAgents = *freeAgents;
    }
  }
};

// A queue enters the body at its end tag, or, when the parse fails before
// that, as far as it was read: the tokens still open are destroyed with the
// handler, and a queue the server began to describe is still the user's.
class QueueContentsHandler::QueueToken final : public SaxToken {
 public:
  QueueToken(Document& document, const XMLSAX::Attributes& attributes) : document_(document) {
    queue_.id = attributes.Value(L"id");
    queue_.domain = attributes.Value(L"domain");
    queue_.active = attributes.Value(L"active") != L"false"sv;
    queue_.nightMode = attributes.Value(L"nightmode") == L"true"sv;
    queue_.queueType = attributes.Value(L"queue-type");
    queue_.reason = attributes.Value(L"reason");
  }

  std::unique_ptr<SaxToken> CreateChild(const XMLSAX::Element& child) override {
    if (child.qualifiedName == L"description"sv) return std::make_unique<QueueDescriptionToken>(queue_);
    if (child.qualifiedName == L"statistics"sv) return std::make_unique<QueueStatisticsToken>(child.attributes, queue_);
    return nullptr;
  }

  ~QueueToken() override {
    if (kept_) return;
    try {
      document_.queues.push_back(std::move(queue_));
    } catch (const std::bad_alloc&) {
      // Unwinding already: the partial queue is lost, not the process.
    }
  }

  void OnEnd() override {
    document_.queues.push_back(queue_);
    kept_ = true;
  }

 private:
  Document& document_;
  QueueInfo queue_;
  bool kept_ = false;
};

class QueueContentsHandler::QueuesToken final : public SaxToken {
 public:
  explicit QueuesToken(Document& document) : document_(document) {}

  std::unique_ptr<SaxToken> CreateChild(const XMLSAX::Element& child) override {
    if (child.qualifiedName != L"queue"sv) return nullptr;
    return std::make_unique<QueueToken>(document_, child.attributes);
  }

 private:
  Document& document_;
};

// The document: it takes a queues root only, with its time stamp.
class QueueContentsHandler::Xml final : public SaxToken {
 public:
  explicit Xml(Document& document) : document_(document) {}

  std::unique_ptr<SaxToken> CreateChild(const XMLSAX::Element& child) override {
    if (child.qualifiedName != L"queues"sv) return nullptr;
    document_.timestamp = child.attributes.Value(L"timestamp");
    return std::make_unique<QueuesToken>(document_);
  }

 private:
  Document& document_;
};

QueueContentsHandler::QueueContentsHandler(Document& document) : SaxTokenHandler(std::make_unique<Xml>(document)) {}

const resip::Mime& QueueContents::getStaticType() {
  static const resip::Mime type("application", "brisol-queue-statistics+xml");
  return type;
}

bool QueueContents::init() {
  static const resip::ContentsFactory<QueueContents> factory;
  return true;
}

QueueContents::QueueContents(const resip::HeaderFieldValue& raw, const resip::Mime& type) : Contents(raw, type) {}

std::unique_ptr<resip::Contents> QueueContents::clone() const { return std::make_unique<QueueContents>(*this); }

void QueueContents::parse(resip::ParseBuffer& pb) {
  QueueContentsHandler handler(document_);
  ParseXmlBodyOrThrow<Exception, Exception>(
      {L"QueueContents", L"QueueContents::parse, ", brisol::log_channel::sipmanager}, pb.takeRestView(), handler);
}

std::vector<QueueInfo> QueueContents::GetQueues() const {
  checkParsed();
  return document_.queues;
}

std::wstring QueueContents::GetTimestamp() const {
  checkParsed();
  return document_.timestamp;
}

}  // namespace mdl
