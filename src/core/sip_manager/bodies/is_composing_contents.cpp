#include "sip_manager/bodies/is_composing_contents.h"

#include "brisolutils/log.h"
#include "brisolutils/text_conversions.h"
#include "resip/contents_factory.h"
#include "resip/parse_buffer.h"
#include "sip_manager/bodies/decimal_text.h"
#include "sip_manager/xml/sax_reader.h"
#include "sip_manager/xml/sax_token.h"
#include "sip_manager/xml/write_xml_document.h"
#include "sip_manager/xml/xml_exceptions.h"

namespace {

const wchar_t kNamespace[] = L"urn:ietf:params:xml:ns:im-iscomposing";
constexpr std::int32_t kDefaultRefresh = 120;

using IsComposingDocument = IsComposingContents::Document;

// The token of the isComposing element: each child it knows fills one text.
// Element names are matched as written, prefix included.
std::unique_ptr<SaxToken> IsComposingToken(IsComposingDocument& document) {
  return std::make_unique<SaxRouterToken>([&document](const XMLSAX::Element& child) -> std::unique_ptr<SaxToken> {
    const std::pair<const wchar_t*, std::wstring*> fields[] = {{L"state", &document.state},
                                                               {L"lastactive", &document.lastactive},
                                                               {L"contenttype", &document.contenttype},
                                                               {L"refresh", &document.refresh}};
    for (const auto& [name, field] : fields) {
      if (child.qualifiedName == name) return std::make_unique<SaxTextToken>(*field);
    }
    return nullptr;
  });
}

}  // namespace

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
      << L"IsComposingContents::parse, " << brisol::Utf8ToWide(document.str());
  SaxTokenHandler handler(std::make_unique<SaxRouterToken>([this](const XMLSAX::Element& child) {
    return child.qualifiedName == L"isComposing" ? IsComposingToken(document_) : nullptr;
  }));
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
  root.DeclareNamespace(L"", kNamespace);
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
  return document_.state == L"active";
}

std::int32_t IsComposingContents::GetRefresh() const {
  checkParsed();
  const auto seconds = mdl::ParseDecimalInt32(document_.refresh);
  return seconds && *seconds >= 60 ? *seconds : kDefaultRefresh;
}
