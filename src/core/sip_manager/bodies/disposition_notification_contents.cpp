#include "sip_manager/bodies/disposition_notification_contents.h"

#include <initializer_list>
#include <iterator>

#include "brisolutils/log.h"
#include "brisolutils/text_conversions.h"
#include "resip/contents_factory.h"
#include "resip/parse_buffer.h"
#include "sip_manager/xml/sax_reader.h"
#include "sip_manager/xml/sax_token.h"
#include "sip_manager/xml/write_xml_document.h"
#include "sip_manager/xml/xml_exceptions.h"

namespace {

using Status = DispositionNotificationContents::DispositionStatus;
using ImdnDocument = DispositionNotificationContents::Document;

const wchar_t kNamespace[] = L"urn:ietf:params:xml:ns:imdn";
// Indexed by DispositionStatus.
const wchar_t* const kStatusNames[] = {L"delivered", L"displayed", L"failed", L"processed",
                                       L"stored",    L"forbidden", L"error"};

// Element names are matched as written, prefix included.
class NotificationToken : public SaxToken {
 public:
  NotificationToken(std::optional<Status>& notification, std::initializer_list<Status> accepted)
      : notification_(notification), accepted_(accepted) {}

  std::unique_ptr<SaxToken> CreateChild(const XMLSAX::Element& child) override;

  void Report(Status status) {
    for (const Status a : accepted_) {
      if (a == status) notification_ = status;
    }
  }

 private:
  std::optional<Status>& notification_;
  std::vector<Status> accepted_;
};

// Every child of a status element is a status name or ignored.
class StatusToken : public SaxToken {
 public:
  explicit StatusToken(NotificationToken& notification) : notification_(notification) {}

  std::unique_ptr<SaxToken> CreateChild(const XMLSAX::Element& child) override {
    for (std::size_t status = 0; status < std::size(kStatusNames); ++status) {
      if (child.qualifiedName == kStatusNames[status]) notification_.Report(static_cast<Status>(status));
    }
    return nullptr;
  }

 private:
  NotificationToken& notification_;
};

std::unique_ptr<SaxToken> NotificationToken::CreateChild(const XMLSAX::Element& child) {
  if (child.qualifiedName != L"status") return nullptr;
  return std::make_unique<StatusToken>(*this);
}

class ImdnToken : public SaxToken {
 public:
  explicit ImdnToken(ImdnDocument& document) : document_(document) {}

  std::unique_ptr<SaxToken> CreateChild(const XMLSAX::Element& child) override {
    const std::wstring& name = child.qualifiedName;
    if (auto* field = TextField(name)) return std::make_unique<SaxTextToken>(*field);
    using D = DispositionNotificationContents;
    if (name == L"delivery-notification") {
      return std::make_unique<NotificationToken>(
          document_.delivery, std::initializer_list<Status>{D::delivered, D::failed, D::forbidden, D::error});
    }
    if (name == L"display-notification") {
      return std::make_unique<NotificationToken>(document_.display,
                                                 std::initializer_list<Status>{D::displayed, D::forbidden, D::error});
    }
    if (name == L"processing-notification") {
      return std::make_unique<NotificationToken>(
          document_.processing, std::initializer_list<Status>{D::processed, D::stored, D::forbidden, D::error});
    }
    return nullptr;
  }

 private:
  std::wstring* TextField(const std::wstring& name) {
    if (name == L"message-id") return &document_.messageId;
    if (name == L"datetime") return &document_.datetime;
    if (name == L"recipient-uri") return &document_.recipientUri;
    if (name == L"original-recipient-uri") return &document_.originalRecipientUri;
    if (name == L"subject") return &document_.subject;
    return nullptr;
  }

  ImdnDocument& document_;
};

}  // namespace

const resip::Mime& DispositionNotificationContents::getStaticType() {
  static const resip::Mime type("message", "imdn+xml");
  return type;
}

bool DispositionNotificationContents::init() {
  static const resip::ContentsFactory<DispositionNotificationContents> factory;
  return true;
}

DispositionNotificationContents::DispositionNotificationContents() : Contents(getStaticType()) {}

DispositionNotificationContents::DispositionNotificationContents(const resip::HeaderFieldValue& raw,
                                                                 const resip::Mime& type)
    : Contents(raw, type) {}

std::unique_ptr<resip::Contents> DispositionNotificationContents::clone() const {
  return std::make_unique<DispositionNotificationContents>(*this);
}

void DispositionNotificationContents::parse(resip::ParseBuffer& pb) {
  const resip::Data document = pb.takeRest();
  BLOG_TRACE(brisol::log_channel::subscription)
      << L"DispositionNotificationContents::parse, " << brisol::Utf8ToWide(document.str());
  SaxTokenHandler handler(std::make_unique<SaxRouterToken>([this](const XMLSAX::Element& child) {
    return child.qualifiedName == L"imdn" ? std::make_unique<ImdnToken>(document_) : nullptr;
  }));
  try {
    // A notice that is not well-formed keeps what was read before the error.
    XMLSAX::Parse(document.view(), handler);
  } catch (const XMLSAX::InternalException& e) {
    BLOG_ERROR(brisol::log_channel::subscription)
        << L"Can't configure SAX parser: SAXException " << brisol::Utf8ToWide(e.what());
  }
}

std::ostream& DispositionNotificationContents::encodeParsed(std::ostream& out) const {
  mdl::XmlElement root(L"imdn");
  root.DeclareNamespace(L"", kNamespace);
  const std::pair<const wchar_t*, const std::wstring*> texts[] = {
      {L"message-id", &document_.messageId},
      {L"datetime", &document_.datetime},
      {L"recipient-uri", &document_.recipientUri},
      {L"original-recipient-uri", &document_.originalRecipientUri},
      {L"subject", &document_.subject}};
  for (const auto& [name, text] : texts) {
    if (!text->empty()) root.AppendElement(name).AppendText(*text);
  }
  const std::pair<const wchar_t*, const std::optional<Status>*> notifications[] = {
      {L"delivery-notification", &document_.delivery},
      {L"display-notification", &document_.display},
      {L"processing-notification", &document_.processing}};
  for (const auto& [name, status] : notifications) {
    if (*status) {
      root.AppendElement(name).AppendElement(L"status").AppendElement(kStatusNames[**status]);
      break;
    }
  }
  return mdl::WriteXmlDocument(out, root);
}

void DispositionNotificationContents::SetMessageId(const std::wstring& id) {
  checkParsed();
  document_.messageId = id;
}

void DispositionNotificationContents::SetSubject(const std::wstring& subject) {
  checkParsed();
  document_.subject = subject;
}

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

bool DispositionNotificationContents::GetDeliveryNotification(DispositionStatus& status) const {
  if (document_.delivery) status = *document_.delivery;
  return document_.delivery.has_value();
}
