/*
 * Reads and writes a disposition notification as XML. For reading, a tree of tokens follows the
 * element nesting: each token's CreateChild() picks the token for a child element, text tokens
 * fill the strings of a shared Document, and a status element reports what it finds to the
 * notification token around it, which decides whether to store it. encodeParsed() goes the other
 * way and builds an element tree from the same Document. The setters and the string getters call
 * checkParsed() before they touch the Document.
 */
#include "sip_manager/bodies/disposition_notification_contents.h"

#include <initializer_list>
#include <iterator>

#include "brisolutils/log.h"
#include "brisolutils/log_mask.h"
#include "brisolutils/text_conversions.h"
#include "resip/contents_factory.h"
#include "resip/parse_buffer.h"
#include "sip_manager/xml/sax_reader.h"
#include "sip_manager/xml/sax_token.h"
#include "sip_manager/xml/write_xml_document.h"
#include "sip_manager/xml/xml_exceptions.h"

using namespace std::string_view_literals;

namespace {

// Used for writing only. Reading compares qualified names and does not look at the namespace.
const wchar_t kImdnNamespace[] = L"urn:ietf:params:xml:ns:imdn";
// Indexed by DispositionStatus.
const wchar_t* const kStatusNames[] = {L"delivered", L"displayed", L"failed", L"processed",
                                       L"stored",    L"forbidden", L"error"};

}  // namespace

// How a status element tells the notification around it what it holds.
class DispositionNotificationStatusHandler {
 public:
  virtual ~DispositionNotificationStatusHandler() = default;
  // Called once for each child of the status element that bears a known status name, in document
  // order. The receiver may ignore the status.
  virtual void Report(DispositionNotificationContents::DispositionStatus status) = 0;
};

// Reads a delivery notification document into the body. Element names are
// matched as written, prefix included; an element no token names is ignored
// with all inside it (the plain Token).
class DispositionNotificationContentsHandler final : public SaxTokenHandler {
 public:
  using Document = DispositionNotificationContents::Document;
  using Status = DispositionNotificationContents::DispositionStatus;
  using Token = SaxToken;
  // The token classes are nested so that their definitions below can use Document and Status
  // unqualified.
  class Xml;
  class ImdnToken;
  class MessageIdToken;
  class DateTimeToken;
  class RecipientUriToken;
  class OriginalRecipientUriToken;
  class SubjectToken;
  class NotificationToken;
  class DeliveryNotificationToken;
  class ProcessingNotificationToken;
  class DisplayNotificationToken;
  class StatusToken;

  explicit DispositionNotificationContentsHandler(Document& document);
};

using ImdnHandler = DispositionNotificationContentsHandler;

// This and the four text tokens after it differ only in the Document string they hand to
// SaxTextToken. The document has to outlive the tokens, which work on it directly.
class ImdnHandler::MessageIdToken final : public SaxTextToken {
 public:
  explicit MessageIdToken(Document& document) : SaxTextToken(document.messageId) {}
};

class ImdnHandler::DateTimeToken final : public SaxTextToken {
 public:
  explicit DateTimeToken(Document& document) : SaxTextToken(document.datetime) {}
};

class ImdnHandler::RecipientUriToken final : public SaxTextToken {
 public:
  explicit RecipientUriToken(Document& document) : SaxTextToken(document.recipientUri) {}
};

class ImdnHandler::OriginalRecipientUriToken final : public SaxTextToken {
 public:
  explicit OriginalRecipientUriToken(Document& document) : SaxTextToken(document.originalRecipientUri) {}
};

class ImdnHandler::SubjectToken final : public SaxTextToken {
 public:
  explicit SubjectToken(Document& document) : SaxTextToken(document.subject) {}
};

// Every child of a status element is a status name or ignored.
class ImdnHandler::StatusToken final : public SaxToken {
 public:
  explicit StatusToken(DispositionNotificationStatusHandler& notification) : notification_(notification) {}

  // The status is given by the name of a child element and not by text: a child named "displayed"
  // matches index 1 and is reported as displayed. Reporting happens as soon as the child starts,
  // so nothing inside it matters and no token is made for it.
  std::unique_ptr<SaxToken> CreateChild(const XMLSAX::Element& child) override {
    for (std::size_t status = 0; status < std::size(kStatusNames); ++status) {
      if (child.qualifiedName == kStatusNames[status]) notification_.Report(static_cast<Status>(status));
    }
    return nullptr;
  }

 private:
  // The notification token that created this one. It must stay alive as long as the status element
  // is open.
  DispositionNotificationStatusHandler& notification_;
};

// A notification keeps the last status it accepts.
class ImdnHandler::NotificationToken : public SaxToken, public DispositionNotificationStatusHandler {
 public:
  NotificationToken(std::optional<Status>& notification, std::initializer_list<Status> accepted)
      : notification_(notification), accepted_(accepted) {}

  std::unique_ptr<SaxToken> CreateChild(const XMLSAX::Element& child) override {
    if (child.qualifiedName != L"status"sv) return nullptr;
    return std::make_unique<StatusToken>(*this);
  }

  // A status outside the accepted list leaves the stored one alone. In a delivery notification,
  // "delivered" followed by "displayed" stays delivered, while "delivered" followed by "failed"
  // ends as failed.
  void Report(Status status) override {
    for (const Status a : accepted_) {
      if (a == status) notification_ = status;
    }
  }

 private:
  std::optional<Status>& notification_;
  // A vector and not the initializer_list itself, whose array is gone once the constructor call is
  // over.
  std::vector<Status> accepted_;
};

// A status of another kind, such as "displayed" or "stored", is passed over here. If no accepted
// one appears, document.delivery remains unset.
class ImdnHandler::DeliveryNotificationToken final : public NotificationToken {
 public:
  explicit DeliveryNotificationToken(Document& document)
      : NotificationToken(document.delivery, {DispositionNotificationContents::delivered,
                                              DispositionNotificationContents::failed,
                                              DispositionNotificationContents::forbidden,
                                              DispositionNotificationContents::error}) {}
};

// "processed" and "stored" are taken by this kind alone; "forbidden" and "error" are common to all
// three.
class ImdnHandler::ProcessingNotificationToken final : public NotificationToken {
 public:
  explicit ProcessingNotificationToken(Document& document)
      : NotificationToken(document.processing, {DispositionNotificationContents::processed,
                                                DispositionNotificationContents::stored,
                                                DispositionNotificationContents::forbidden,
                                                DispositionNotificationContents::error}) {}
};

// "failed" is not accepted here, as it is for a delivery notification.
class ImdnHandler::DisplayNotificationToken final : public NotificationToken {
 public:
  explicit DisplayNotificationToken(Document& document)
      : NotificationToken(document.display, {DispositionNotificationContents::displayed,
                                             DispositionNotificationContents::forbidden,
                                             DispositionNotificationContents::error}) {}
};

class ImdnHandler::ImdnToken final : public SaxToken {
 public:
  explicit ImdnToken(Document& document) : document_(document) {}

  // The children may come in any order, since each token writes to its own member. The three
  // notifications have separate members too, so a document that holds several of them sets
  // several, even though encodeParsed() writes one.
  std::unique_ptr<SaxToken> CreateChild(const XMLSAX::Element& child) override {
    const std::wstring& name = child.qualifiedName;
    if (name == L"message-id"sv) return std::make_unique<MessageIdToken>(document_);
    if (name == L"datetime"sv) return std::make_unique<DateTimeToken>(document_);
    if (name == L"recipient-uri"sv) return std::make_unique<RecipientUriToken>(document_);
    if (name == L"original-recipient-uri"sv) return std::make_unique<OriginalRecipientUriToken>(document_);
    if (name == L"subject"sv) return std::make_unique<SubjectToken>(document_);
    if (name == L"delivery-notification"sv) return std::make_unique<DeliveryNotificationToken>(document_);
    if (name == L"processing-notification"sv) return std::make_unique<ProcessingNotificationToken>(document_);
    if (name == L"display-notification"sv) return std::make_unique<DisplayNotificationToken>(document_);
    return nullptr;
  }

 private:
  Document& document_;
};

// The document: it takes an imdn root only.
class ImdnHandler::Xml final : public SaxToken {
 public:
  explicit Xml(Document& document) : document_(document) {}

  std::unique_ptr<SaxToken> CreateChild(const XMLSAX::Element& child) override {
    // The comparison includes the prefix: a root written as "x:imdn" does not match, and the
    // Document then keeps its empty strings and unset statuses.
    if (child.qualifiedName != L"imdn"sv) return nullptr;
    return std::make_unique<ImdnToken>(document_);
  }

 private:
  Document& document_;
};

// The base takes ownership of the root token, while the document is only referred to. In parse()
// it is a member of the body and so outlives the handler.
DispositionNotificationContentsHandler::DispositionNotificationContentsHandler(Document& document)
    : SaxTokenHandler(std::make_unique<Xml>(document)) {}

const resip::Mime& DispositionNotificationContents::getStaticType() {
  static const resip::Mime type("message", "imdn+xml");
  return type;
}

// Constructing the factory makes the SIP stack create this class for its MIME type. The header
// runs init() in each source file that includes it; the static inside makes the later calls do
// nothing.
bool DispositionNotificationContents::init() {
  static const resip::ContentsFactory<DispositionNotificationContents> factory;
  return true;
}

// For a body that is built here and filled through the setters: there is no received text behind
// it.
DispositionNotificationContents::DispositionNotificationContents() : Contents(getStaticType()) {}

DispositionNotificationContents::DispositionNotificationContents(const resip::HeaderFieldValue& raw,
                                                                 const resip::Mime& type)
    : Contents(raw, type) {}

std::unique_ptr<resip::Contents> DispositionNotificationContents::clone() const {
  return std::make_unique<DispositionNotificationContents>(*this);
}

void DispositionNotificationContents::parse(resip::ParseBuffer& pb) {
  const resip::Data document = pb.takeRest();
  // Only the log gets the masked text. The parser below reads the document as received.
  BLOG_TRACE(brisol::log_channel::subscription)
      << L"DispositionNotificationContents::parse, "
      << brisol::Utf8ToWide(brisol::MaskCredentials(document.view()));
  DispositionNotificationContentsHandler handler(document_);
  try {
    // A notice that is not well-formed keeps what was read before the error.
    XMLSAX::Parse(document.view(), handler);
  } catch (const XMLSAX::InternalException& e) {
    // A parser that cannot be set up is logged and not passed on, so the caller sees a normal
    // return and a body with nothing read into it.
    BLOG_ERROR(brisol::log_channel::subscription)
        << L"Can't configure SAX parser: SAXException " << brisol::Utf8ToWide(e.what());
  }
}

std::ostream& DispositionNotificationContents::encodeParsed(std::ostream& out) const {
  mdl::XmlElement root(L"imdn");
  root.DeclareNamespace(L"", kImdnNamespace);
  // The order of this table is the order of the elements in the output. It holds pointers so that
  // the strings are not copied.
  const std::pair<const wchar_t*, const std::wstring*> texts[] = {
      {L"message-id", &document_.messageId},
      {L"datetime", &document_.datetime},
      {L"recipient-uri", &document_.recipientUri},
      {L"original-recipient-uri", &document_.originalRecipientUri},
      {L"subject", &document_.subject}};
  for (const auto& [name, text] : texts) {
    // An empty string writes no element at all, so a notice without a subject carries no empty
    // subject element.
    if (!text->empty()) root.AppendElement(name).AppendText(*text);
  }
  // The order here is the precedence: the loop below stops at the first notification that is set.
  const std::pair<const wchar_t*, const std::optional<DispositionStatus>*> notifications[] = {
      {L"delivery-notification", &document_.delivery},
      {L"display-notification", &document_.display},
      {L"processing-notification", &document_.processing}};
  for (const auto& [name, status] : notifications) {
    if (*status) {
      // status is a pointer to an optional, so the first asterisk reaches the optional and the
      // second its value, which indexes kStatusNames. A delivery of failed, which is 2, becomes
      // delivery-notification with a status element that holds an element named "failed".
      root.AppendElement(name).AppendElement(L"status").AppendElement(kStatusNames[**status]);
      break;
    }
  }
  return mdl::WriteXmlDocument(out, root);
}

// A received body is parsed before the change. If the parse came later, it could write the
// received value over the one set here.
void DispositionNotificationContents::SetMessageId(const std::wstring& id) {
  checkParsed();
  document_.messageId = id;
}

void DispositionNotificationContents::SetSubject(const std::wstring& subject) {
  checkParsed();
  document_.subject = subject;
}

// The status is stored as given. The lists of accepted statuses apply to reading only.
void DispositionNotificationContents::SetDeliveryNotification(DispositionStatus status) {
  checkParsed();
  document_.delivery = status;
}

std::wstring DispositionNotificationContents::GetMessageId() const {
  checkParsed();
  return document_.messageId;
}

std::wstring DispositionNotificationContents::GetSubject() const {
  checkParsed();
  return document_.subject;
}

// Without a delivery notification the caller's variable is left untouched, so the return value has
// to be checked before status is used.
bool DispositionNotificationContents::GetDeliveryNotification(DispositionStatus& status) const {
  if (document_.delivery) status = *document_.delivery;
  return document_.delivery.has_value();
}
