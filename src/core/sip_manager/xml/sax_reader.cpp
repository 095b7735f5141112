#include "sip_manager/xml/sax_reader.h"

#include <cstdlib>
#include <memory>
#include <mutex>
#include <set>
#include <shared_mutex>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <xercesc/framework/MemBufInputSource.hpp>
#include <xercesc/sax/EntityResolver.hpp>
#include <xercesc/sax/ErrorHandler.hpp>
#include <xercesc/sax/Locator.hpp>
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

class SecureReader;

// Xerces is initialised once, on first use, and terminated at exit. The
// readers that threads keep between parses are Xerces objects that may
// outlive the termination (a worker thread can end after it), so each reader
// signs in here and the termination releases their Xerces parts first. It
// also waits for the parses under way, and a parse after it is refused.
class XercesPlatform {
 public:
  // Initialises Xerces on the first call.
  static XercesPlatform& Instance() {
    // Never destroyed: a reader whose thread ends after the termination
    // still signs off here.
    static XercesPlatform& platform = *new XercesPlatform;
    return platform;
  }

  // Held for the length of a parse; throws InternalException once Xerces is
  // terminated.
  std::shared_lock<std::shared_mutex> Enter() {
    std::shared_lock inUse(inUse_);
    if (terminated_) throw InternalException("The XML parser has been shut down");
    return inUse;
  }

  void SignIn(SecureReader& reader) {
    const std::lock_guard lock(readersMutex_);
    readers_.insert(&reader);
  }
  void SignOff(SecureReader& reader);

 private:
  XercesPlatform() {
    try {
      xercesc::XMLPlatformUtils::Initialize();
    } catch (const xercesc::XMLException& e) {
      throw InternalException(Utf8Message(e.getMessage()));
    }
    // At exit, before the static objects made before this point are
    // destroyed, as a static object's destructor would be.
    std::atexit([] { Instance().Terminate(); });
  }

  void Terminate();

  std::shared_mutex inUse_;  // shared by the parses, exclusive for the termination
  bool terminated_ = false;
  std::mutex readersMutex_;
  std::set<SecureReader*> readers_;
};

// Finds attributes by comparing their names as Xerces has them, and converts
// only the value asked for.
class AttributesView final : public Attributes {
 public:
  explicit AttributesView(const xercesc::Attributes& attributes) : attributes_(attributes) {}

  std::wstring Value(std::wstring_view qualifiedName) const override {
    for (XMLSize_t i = 0, count = attributes_.getLength(); i < count; ++i) {
      if (SameText(attributes_.getQName(i), qualifiedName)) return ToWide(attributes_.getValue(i));
    }
    return std::wstring();
  }
  std::wstring Value(std::wstring_view namespaceUri, std::wstring_view localName) const override {
    for (XMLSize_t i = 0, count = attributes_.getLength(); i < count; ++i) {
      if (SameText(attributes_.getLocalName(i), localName) && SameText(attributes_.getURI(i), namespaceUri)) {
        return ToWide(attributes_.getValue(i));
      }
    }
    return std::wstring();
  }

 private:
  const xercesc::Attributes& attributes_;
};

// The names of a reader's documents as the handlers get them, each made once:
// a document names a few elements and namespaces many times, and a reader
// reads one vocabulary. The entries stay put while the table grows, so the
// open elements of a parse keep pointing to theirs.
class NameTable {
 public:
  struct ElementName {
    std::wstring qualified;
    std::wstring local;
  };

  // Called between parses: a table grown past its bound by some document
  // starts afresh, so that no sequence of documents makes it grow for ever.
  void Trim() {
    if (elements_.size() + uris_.size() > kMaxEntries) {
      elements_.clear();
      uris_.clear();
    }
  }

  // Found by the qualified name, which determines the local one.
  const ElementName& Element(const XMLCh* qualifiedName, const XMLCh* localName) {
    const std::u16string_view key = View(qualifiedName);
    auto found = elements_.find(key);
    if (found == elements_.end()) {
      found = elements_.emplace(std::u16string(key), ElementName{ToWide(key.data(), key.size()), ToWide(localName)})
                  .first;
    }
    return found->second;
  }

  const std::wstring& Uri(const XMLCh* uri) {
    const std::u16string_view key = View(uri);
    if (key.empty()) return empty_;
    auto found = uris_.find(key);
    if (found == uris_.end()) found = uris_.emplace(std::u16string(key), ToWide(key.data(), key.size())).first;
    return found->second;
  }

 private:
  static constexpr std::size_t kMaxEntries = 4096;

  struct Hash {
    using is_transparent = void;
    std::size_t operator()(std::u16string_view text) const { return std::hash<std::u16string_view>()(text); }
  };
  template <class Value>
  using Table = std::unordered_map<std::u16string, Value, Hash, std::equal_to<>>;

  static std::u16string_view View(const XMLCh* text) {
    return text == nullptr ? std::u16string_view() : std::u16string_view(text);
  }

  Table<ElementName> elements_;
  Table<std::wstring> uris_;
  const std::wstring empty_;
};

// Thrown by the bridge to end a parse whose fatal error it has recorded.
struct ParseStopped {};

std::string Position(const xercesc::Locator* locator) {
  if (locator == nullptr) return std::string();
  return " (line " + std::to_string(locator->getLineNumber()) + ", column " +
         std::to_string(locator->getColumnNumber()) + ")";
}

// Bridges Xerces' callbacks to the program's handler, keeps the first fatal
// error and gives every outside resource an empty document.
class Bridge final : public xercesc::DefaultHandler {
 public:
  Bridge(XMLSAX::ContentHandler& handler, NameTable& names) : handler_(handler), names_(names) {
    open_.reserve(kMaxDepth);
  }

  const std::optional<std::string>& FatalError() const { return fatalError_; }

  void setDocumentLocator(const xercesc::Locator* const locator) override { locator_ = locator; }

  void startElement(const XMLCh* uri, const XMLCh* localName, const XMLCh* qName,
                    const xercesc::Attributes& attributes) override {
    if (++depth_ > kMaxDepth) {
      // Xerces has no way to stop a parse but an exception; it reaches Parse.
      fatalError_ = "Elements are nested deeper than " + std::to_string(kMaxDepth) + " levels" + Position(locator_);
      throw ParseStopped();
    }
    const NameTable::ElementName& name = names_.Element(qName, localName);
    const std::wstring& namespaceUri = names_.Uri(uri);
    open_.push_back({&namespaceUri, &name});
    handler_.StartElement(namespaceUri, name.local, name.qualified, AttributesView(attributes));
  }
  void endElement(const XMLCh*, const XMLCh*, const XMLCh*) override {
    --depth_;
    // The names of the element's start: Xerces ends only elements it started.
    if (open_.empty()) return;
    const Open open = open_.back();
    open_.pop_back();
    handler_.EndElement(*open.namespaceUri, open.name->local, open.name->qualified);
  }
  void characters(const XMLCh* chars, const XMLSize_t length) override {
    if (length == 0) return;
    AssignWide(chunk_, chars, length);
    handler_.Characters(chunk_);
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
  struct Open {
    const std::wstring* namespaceUri;
    const NameTable::ElementName* name;
  };

  XMLSAX::ContentHandler& handler_;
  NameTable& names_;
  std::vector<Open> open_;
  std::wstring chunk_;  // reused for every chunk of text
  std::optional<std::string> fatalError_;
  const xercesc::Locator* locator_ = nullptr;
  int depth_ = 0;
};

// A Xerces reader set up safely once, lent to one parse at a time.
class SecureReader {
 public:
  SecureReader() { XercesPlatform::Instance().SignIn(*this); }
  ~SecureReader() { XercesPlatform::Instance().SignOff(*this); }
  SecureReader(const SecureReader&) = delete;
  SecureReader& operator=(const SecureReader&) = delete;

  bool Busy() const { return busy_; }
  NameTable& Names() { return names_; }

  // Called with the platform entered.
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
    names_.Trim();
    reader_->parse(input);
  }

  // Destroys the Xerces reader; called by the termination, while no parse
  // runs.
  void ReleaseXerces() { reader_.reset(); }

 private:
  xercesc::SecurityManager securityManager_;  // outlives the reader that points to it
  std::unique_ptr<xercesc::SAX2XMLReader> reader_;
  NameTable names_;
  bool busy_ = false;
};

// Whether this thread is inside a parse.
thread_local bool t_parsing = false;

void XercesPlatform::SignOff(SecureReader& reader) {
  const std::lock_guard lock(readersMutex_);
  // Under the lock Terminate takes: a thread ending while the process exits
  // never destroys its reader after Xerces has gone.
  reader.ReleaseXerces();
  readers_.erase(&reader);
}

void XercesPlatform::Terminate() {
  // A thread that exits from inside a parse never returns to it; waiting for
  // that parse would hang the exit, and leaving Xerces as it is costs nothing.
  if (t_parsing) return;
  const std::unique_lock noParse(inUse_);
  const std::lock_guard lock(readersMutex_);
  for (auto* reader : readers_) reader->ReleaseXerces();
  terminated_ = true;
  xercesc::XMLPlatformUtils::Terminate();
}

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
  // Setting up a reader costs twice as much as reading a typing notice, so
  // each thread keeps one; a parse started from inside another gets its own
  // and runs within the outer one's use of the platform.
  thread_local SecureReader threadReader;
  std::optional<SecureReader> nestedReader;
  std::shared_lock<std::shared_mutex> inUse;
  if (threadReader.Busy()) {
    nestedReader.emplace();
  } else {
    inUse = XercesPlatform::Instance().Enter();
  }
  SecureReader& reader = nestedReader ? *nestedReader : threadReader;
  const struct Parsing {
    bool outer = !t_parsing;
    Parsing() { t_parsing = true; }
    ~Parsing() {
      if (outer) t_parsing = false;
    }
  } parsing;
  Bridge bridge(handler, reader.Names());
  try {
    reader.Parse(document, bridge);
  } catch (const ParseStopped&) {
    return bridge.FatalError();
  } catch (const xercesc::OutOfMemoryException&) {
    throw InternalException("The XML parser ran out of memory");
  } catch (const xercesc::XMLException& e) {
    // Errors of the input layer (an unknown encoding, for one) come this way.
    return Utf8Message(e.getMessage());
  }
  return bridge.FatalError();
}

}  // namespace XMLSAX
