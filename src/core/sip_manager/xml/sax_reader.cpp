#include "sip_manager/xml/sax_reader.h"

#include <memory>

#include <xercesc/framework/MemBufInputSource.hpp>
#include <xercesc/sax/EntityResolver.hpp>
#include <xercesc/sax/ErrorHandler.hpp>
#include <xercesc/sax/SAXParseException.hpp>
#include <xercesc/sax2/Attributes.hpp>
#include <xercesc/sax2/ContentHandler.hpp>
#include <xercesc/sax2/DefaultHandler.hpp>
#include <xercesc/sax2/XMLReaderFactory.hpp>
#include <xercesc/util/OutOfMemoryException.hpp>
#include <xercesc/util/PlatformUtils.hpp>
#include <xercesc/util/XMLException.hpp>
#include <xercesc/util/XMLUni.hpp>

#include "brisolutils/text_conversions.h"
#include "sip_manager/xml/secure_reader_settings.h"
#include "sip_manager/xml/xerces_text.h"
#include "sip_manager/xml/xml_exceptions.h"

namespace XMLSAX {
namespace {

// No SIP body or server reply uses entities; this leaves room for a DTD's
// own while stopping a few lines from expanding into gigabytes.
constexpr XMLSize_t kEntityExpansionLimit = 10000;

std::string Utf8Message(const XMLCh* message) { return brisol::WideToUtf8(ToWide(message)); }

// Xerces is initialised once, on first use, and terminated at exit. Every
// Xerces object of the library lives inside one Parse call, so none outlives
// the termination.
class XercesPlatform {
 public:
  static void Use() { static XercesPlatform platform; }

 private:
  XercesPlatform() {
    try {
      xercesc::XMLPlatformUtils::Initialize();
    } catch (const xercesc::XMLException& e) {
      throw InternalException(Utf8Message(e.getMessage()));
    }
  }
  ~XercesPlatform() { xercesc::XMLPlatformUtils::Terminate(); }
};

class AttributesView final : public Attributes {
 public:
  explicit AttributesView(const xercesc::Attributes& attributes) : attributes_(attributes) {}

  std::wstring Value(const std::wstring& qualifiedName) const override {
    return ToWide(attributes_.getValue(ToXerces(qualifiedName).c_str()));
  }
  std::wstring Value(const std::wstring& namespaceUri, const std::wstring& localName) const override {
    return ToWide(attributes_.getValue(ToXerces(namespaceUri).c_str(), ToXerces(localName).c_str()));
  }
  bool Has(const std::wstring& qualifiedName) const override {
    return attributes_.getValue(ToXerces(qualifiedName).c_str()) != nullptr;
  }

 private:
  const xercesc::Attributes& attributes_;
};

// Bridges Xerces' callbacks to the program's handler, keeps the first fatal
// error and gives every outside resource an empty document.
class Bridge final : public xercesc::DefaultHandler {
 public:
  explicit Bridge(XMLSAX::ContentHandler& handler) : handler_(handler) {}

  const std::optional<std::string>& FatalError() const { return fatalError_; }

  void startElement(const XMLCh* uri, const XMLCh* localName, const XMLCh* qName,
                    const xercesc::Attributes& attributes) override {
    handler_.StartElement(ToWide(uri), ToWide(localName), ToWide(qName), AttributesView(attributes));
  }
  void endElement(const XMLCh* uri, const XMLCh* localName, const XMLCh* qName) override {
    handler_.EndElement(ToWide(uri), ToWide(localName), ToWide(qName));
  }
  void characters(const XMLCh* chars, const XMLSize_t length) override {
    if (length > 0) handler_.Characters(ToWide(chars, length));
  }

  void warning(const xercesc::SAXParseException&) override {}
  void error(const xercesc::SAXParseException&) override {}
  void fatalError(const xercesc::SAXParseException& e) override {
    fatalError_ = Utf8Message(e.getMessage()) + " (line " + std::to_string(e.getLineNumber()) + ", column " +
                  std::to_string(e.getColumnNumber()) + ")";
  }

  xercesc::InputSource* resolveEntity(const XMLCh*, const XMLCh*) override {
    return new xercesc::MemBufInputSource(nullptr, 0, u"refused", false);
  }

 private:
  XMLSAX::ContentHandler& handler_;
  std::optional<std::string> fatalError_;
};

}  // namespace

void SetFeatureOrRefuse(xercesc::SAX2XMLReader& reader, const XMLCh* name, bool value) {
  try {
    reader.setFeature(name, value);
  } catch (const xercesc::SAXException& e) {
    throw InternalException(Utf8Message(e.getMessage()));
  }
}

void ApplySecureSettings(xercesc::SAX2XMLReader& reader, xercesc::SecurityManager& securityManager) {
  using xercesc::XMLUni;
  SetFeatureOrRefuse(reader, XMLUni::fgSAX2CoreNameSpaces, true);
  SetFeatureOrRefuse(reader, XMLUni::fgSAX2CoreNameSpacePrefixes, true);
  SetFeatureOrRefuse(reader, XMLUni::fgSAX2CoreValidation, false);
  SetFeatureOrRefuse(reader, XMLUni::fgXercesSchema, false);
  SetFeatureOrRefuse(reader, XMLUni::fgXercesLoadSchema, false);
  SetFeatureOrRefuse(reader, XMLUni::fgXercesLoadExternalDTD, false);
  SetFeatureOrRefuse(reader, XMLUni::fgXercesDisableDefaultEntityResolution, true);
  securityManager.setEntityExpansionLimit(kEntityExpansionLimit);
  try {
    reader.setProperty(XMLUni::fgXercesSecurityManager, &securityManager);
  } catch (const xercesc::SAXException& e) {
    throw InternalException(Utf8Message(e.getMessage()));
  }
}

std::optional<std::string> Parse(std::string_view document, ContentHandler& handler) {
  XercesPlatform::Use();
  Bridge bridge(handler);
  xercesc::SecurityManager securityManager;
  try {
    const std::unique_ptr<xercesc::SAX2XMLReader> reader(xercesc::XMLReaderFactory::createXMLReader());
    ApplySecureSettings(*reader, securityManager);
    reader->setContentHandler(&bridge);
    reader->setErrorHandler(&bridge);
    reader->setEntityResolver(&bridge);
    const xercesc::MemBufInputSource input(reinterpret_cast<const XMLByte*>(document.data()), document.size(),
                                           u"document", false);
    reader->parse(input);
  } catch (const xercesc::OutOfMemoryException&) {
    throw InternalException("The XML parser ran out of memory");
  } catch (const xercesc::XMLException& e) {
    // Errors of the input layer (an unknown encoding, for one) come this way.
    return Utf8Message(e.getMessage());
  }
  return bridge.FatalError();
}

}  // namespace XMLSAX
