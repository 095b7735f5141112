#include "sip_manager/bodies/queue_contents.h"

#include <boost/lexical_cast.hpp>

#include "brisolutils/log.h"
#include "resip/contents_factory.h"
#include "resip/parse_buffer.h"
#include "sip_manager/bodies/decimal_text.h"
#include "sip_manager/bodies/xml_body_parser.h"
#include "sip_manager/xml/sax_token.h"

namespace mdl {
namespace {

using QueueDocument = QueueContents::Document;

// Element names are matched as written, prefix included.
class QueueToken : public SaxToken {
 public:
  QueueToken(QueueDocument& document, const XMLSAX::Attributes& attributes) : document_(document) {
    queue_.id = attributes.Value(L"id");
    queue_.domain = attributes.Value(L"domain");
    queue_.active = attributes.Value(L"active") != L"false";
    queue_.nightMode = attributes.Value(L"nightmode") == L"true";
    queue_.queueType = attributes.Value(L"queue-type");
    queue_.reason = attributes.Value(L"reason");
  }

  std::unique_ptr<SaxToken> CreateChild(const XMLSAX::Element& child) override {
    if (child.qualifiedName == L"description") {
      return std::make_unique<SaxTextToken>([this](const std::wstring& text) { queue_.description += text; });
    }
    if (child.qualifiedName == L"statistics") ReadStatistics(child.attributes);
    return nullptr;
  }

  void OnEnd() override { document_.queues.push_back(queue_); }

 private:
  void ReadStatistics(const XMLSAX::Attributes& attributes) {
    queue_.length = boost::lexical_cast<std::int32_t>(attributes.Value(L"length"));
    queue_.next = attributes.Value(L"next");
    queue_.last = attributes.Value(L"last");
    if (const auto agents = ParseDecimalInt32(attributes.Value(L"agents"))) {
      queue_.agents = *agents;
      if (const auto freeAgents = ParseDecimalInt32(attributes.Value(L"free-agents"))) queue_.freeAgents = *freeAgents;
    }
  }

  QueueDocument& document_;
  QueueInfo queue_;
};

class QueuesToken : public SaxToken {
 public:
  explicit QueuesToken(QueueDocument& document) : document_(document) {}

  std::unique_ptr<SaxToken> CreateChild(const XMLSAX::Element& child) override {
    if (child.qualifiedName != L"queue") return nullptr;
    return std::make_unique<QueueToken>(document_, child.attributes);
  }

 private:
  QueueDocument& document_;
};

}  // namespace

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
  SaxTokenHandler handler(
      std::make_unique<SaxRouterToken>([this](const XMLSAX::Element& child) -> std::unique_ptr<SaxToken> {
        if (child.qualifiedName != L"queues") return nullptr;
        document_.timestamp = child.attributes.Value(L"timestamp");
        return std::make_unique<QueuesToken>(document_);
      }));
  ParseXmlBodyOrThrow<Exception, Exception>(
      {L"QueueContents", L"QueueContents::parse, ", brisol::log_channel::sipmanager}, pb.takeRest(), handler);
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
