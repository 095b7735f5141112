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

// A Xerces reader set up safely once, lent to one parse at a time.
class SecureReader {
 public:
  bool Busy() const { return busy_; }

  void Parse(std::string_view document, Bridge& bridge) {
    if (!reader_) {
      auto reader = std::unique_ptr<xercesc::SAX2XMLReader>(xercesc::XMLReaderFactory::createXMLReader());
      ApplySecureSettings(*reader, securityManager_);
      reader_ = std::move(reader);
    }
    busy_ = true;
    reader_->setContentHandler(&bridge);
    reader_->setErrorHandler(&bridge);
    reader_->setEntityResolver(&bridge);
    // The reader must not keep pointers to this parse's bridge.
    const struct Release {
      SecureReader& owner;
      ~Release() {
        owner.reader_->setContentHandler(nullptr);
        owner.reader_->setErrorHandler(nullptr);
        owner.reader_->setEntityResolver(nullptr);
        owner.busy_ = false;
      }
    } release{*this};
    const xercesc::MemBufInputSource input(reinterpret_cast<const XMLByte*>(document.data()), document.size(),
                                           u"document", false);
    reader_->parse(input);
  }

 private:
  xercesc::SecurityManager securityManager_;  // outlives the reader that points to it
  std::unique_ptr<xercesc::SAX2XMLReader> reader_;
  bool busy_ = false;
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
  // Setting up a reader costs far more than reading a SIP body, so each
  // thread keeps one; a parse started from inside another gets its own.
  thread_local SecureReader threadReader;
  std::optional<SecureReader> nestedReader;
  SecureReader& reader = threadReader.Busy() ? nestedReader.emplace() : threadReader;
  Bridge bridge(handler);
  try {
    reader.Parse(document, bridge);
  } catch (const xercesc::OutOfMemoryException&) {
    throw InternalException("The XML parser ran out of memory");
  } catch (const xercesc::XMLException& e) {
    // Errors of the input layer (an unknown encoding, for one) come this way.
    return Utf8Message(e.getMessage());
  }
  return bridge.FatalError();
}

}  // namespace XMLSAX
