#include "sip_manager/bodies/is_composing_contents.h"

#include "brisolutils/log.h"
#include "brisolutils/log_mask.h"
#include "brisolutils/text_conversions.h"
#include "resip/contents_factory.h"
#include "resip/parse_buffer.h"
#include "sip_manager/bodies/decimal_text.h"
#include "sip_manager/xml/sax_reader.h"
#include "sip_manager/xml/sax_token.h"
#include "sip_manager/xml/write_xml_document.h"
#include "sip_manager/xml/xml_exceptions.h"

using namespace std::string_view_literals;

namespace {

const wchar_t kIsComposingNamespace[] = L"urn:ietf:params:xml:ns:im-iscomposing";
constexpr std::int32_t kDefaultRefresh = 120;

}  // namespace

// Reads a typing notice into the body's texts. Element names are matched as
// written, prefix included; an element no token names is ignored with all
// inside it (the plain Token).
class IsComposingContentsHandler final : public SaxTokenHandler {
 public:
  using Document = IsComposingContents::Document;
  using Token = SaxToken;
  class Xml;
  class IsComposingToken;
  class StateToken;
  class LastActiveToken;
  class ContentTypeToken;
  class RefreshToken;

  explicit IsComposingContentsHandler(Document& document);
};

// Each text element fills one text of the body.
class IsComposingContentsHandler::StateToken final : public SaxTextToken {
 public:
  explicit StateToken(Document& document) : SaxTextToken(document.state) {}
};

class IsComposingContentsHandler::LastActiveToken final : public SaxTextToken {
 public:
  explicit LastActiveToken(Document& document) : SaxTextToken(document.lastactive) {}
};

class IsComposingContentsHandler::ContentTypeToken final : public SaxTextToken {
 public:
  explicit ContentTypeToken(Document& document) : SaxTextToken(document.contenttype) {}
};

class IsComposingContentsHandler::RefreshToken final : public SaxTextToken {
 public:
  explicit RefreshToken(Document& document) : SaxTextToken(document.refresh) {}
};

class IsComposingContentsHandler::IsComposingToken final : public SaxToken {
 public:
  explicit IsComposingToken(Document& document) : document_(document) {}

  std::unique_ptr<SaxToken> CreateChild(const XMLSAX::Element& child) override {
    const std::wstring& name = child.qualifiedName;
    if (name == L"state"sv) return std::make_unique<StateToken>(document_);
    if (name == L"lastactive"sv) return std::make_unique<LastActiveToken>(document_);
    if (name == L"contenttype"sv) return std::make_unique<ContentTypeToken>(document_);
    if (name == L"refresh"sv) return std::make_unique<RefreshToken>(document_);
    return nullptr;
  }

 private:
  Document& document_;
};

// The document: it takes an isComposing root only.
class IsComposingContentsHandler::Xml final : public SaxToken {
 public:
  explicit Xml(Document& document) : document_(document) {}

  std::unique_ptr<SaxToken> CreateChild(const XMLSAX::Element& child) override {
    if (child.qualifiedName != L"isComposing"sv) return nullptr;
    return std::make_unique<IsComposingToken>(document_);
  }

 private:
  Document& document_;
};

IsComposingContentsHandler::IsComposingContentsHandler(Document& document)
    : SaxTokenHandler(std::make_unique<Xml>(document)) {}

const resip::Mime& IsComposingContents::getStaticType() {
  static const resip::Mime type("application", "im-iscomposing+xml");
  return type;
}

bool IsComposingContents::init() {
  static const resip::ContentsFactory<IsComposingContents> factory;
  return true;
}

IsComposingContents::IsComposingContents() : Contents(getStaticType()) {}

IsComposingContents::IsComposingContents(const resip::HeaderFieldValue& raw, const resip::Mime& type)
    : Contents(raw, type) {}

std::unique_ptr<resip::Contents> IsComposingContents::clone() const {
  return std::make_unique<IsComposingContents>(*this);
}

void IsComposingContents::parse(resip::ParseBuffer& pb) {
  const resip::Data document = pb.takeRest();
  BLOG_TRACE(brisol::log_channel::subscription)
      << L"IsComposingContents::parse, " << brisol::Utf8ToWide(brisol::MaskCredentials(document.view()));
  IsComposingContentsHandler handler(document_);
  try {
    // A notice that is not well-formed keeps what was read before the error.
    XMLSAX::Parse(document.view(), handler);
  } catch (const XMLSAX::InternalException& e) {
    BLOG_ERROR(brisol::log_channel::session)
        << L"IsComposingContents::SetConfiguration, Can't configure SAX parser: SAXException "
        << brisol::Utf8ToWide(e.what());
  }
}

std::ostream& IsComposingContents::encodeParsed(std::ostream& out) const {
  mdl::XmlElement root(L"isComposing");
  root.DeclareNamespace(L"", kIsComposingNamespace);
  const std::pair<const wchar_t*, const std::wstring*> fields[] = {{L"state", &document_.state},
                                                                   {L"lastactive", &document_.lastactive},
                                                                   {L"contenttype", &document_.contenttype},
                                                                   {L"refresh", &document_.refresh}};
  for (const auto& [name, text] : fields) {
    if (!text->empty()) root.AppendElement(name).AppendText(*text);
  }
  return mdl::WriteXmlDocument(out, root);
}

void IsComposingContents::SetState(ComposingState state) {
  checkParsed();
  document_.state = state == active ? L"active" : L"idle";
}

void IsComposingContents::SetRefresh(std::int32_t seconds) {
  checkParsed();
  document_.refresh = std::to_wstring(seconds);
}

bool IsComposingContents::IsActive() const {
  checkParsed();
  return document_.state == L"active"sv;
}

std::int32_t IsComposingContents::GetRefresh() const {
  checkParsed();
  const auto seconds = mdl::ParseDecimalInt32(document_.refresh);
  return seconds && *seconds >= 60 ? *seconds : kDefaultRefresh;
}
