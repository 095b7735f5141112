#include "sip_manager/xml/sax_reader.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <set>
#include <shared_mutex>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <xercesc/framework/MemBufInputSource.hpp>
#include <xercesc/framework/MemoryManager.hpp>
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
    ++parse_;
    if (elements_.size() + uris_.size() > kMaxEntries) {
      elements_.clear();
      uris_.clear();
      for (Level& level : levels_) {
        for (Seen& entry : level.entries) entry.element = nullptr;
      }
    }
  }

  // The names of an element at a level of the document, `level` counting
  // from 0 for the document element. A document repeats its structure (one
  // tuple after another), so an element's names are mostly among the few
  // last seen at its level: compared there first, they cost no hashing and
  // no look-up.
  struct Names {
    const std::wstring* uri;
    const ElementName* element;
  };
  Names At(std::size_t level, const XMLCh* uri, const XMLCh* qualifiedName, const XMLCh* localName) {
    Level& seen = levels_[level];
    for (const Seen& entry : seen.entries) {
      if (entry.element != nullptr && Same(qualifiedName, entry.qualified) &&
          ((entry.parse == parse_ && entry.uriText == uri) || Same(uri, entry.uri))) {
        return {entry.namespaceUri, entry.element};
      }
    }
    Seen& entry = seen.entries[seen.next];
    seen.next = (seen.next + 1) % seen.entries.size();
    entry.element = nullptr;  // until both names are made
    entry.qualified.assign(View(qualifiedName));
    entry.uri.assign(View(uri));
    entry.uriText = uri;
    entry.parse = parse_;
    entry.namespaceUri = &Uri(uri);
    entry.element = &Element(qualifiedName, localName);
    return {entry.namespaceUri, entry.element};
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
  // Whether Xerces' text (null-terminated, or null for none) is `key`.
  static bool Same(const XMLCh* text, const std::u16string& key) {
    if (text == nullptr) return key.empty();
    for (const char16_t c : key) {
      if (*text++ != c) return false;
    }
    return *text == 0;
  }

  struct Seen {
    std::u16string qualified;
    std::u16string uri;
    // Xerces hands out each namespace of a parse as one string of its pool,
    // kept until the next parse: within the parse that made the entry, the
    // same pointer is the same namespace.
    const XMLCh* uriText = nullptr;
    std::uint64_t parse = 0;
    const ElementName* element = nullptr;  // null: nothing here
    const std::wstring* namespaceUri = nullptr;
  };
  // Four names cover the children of nearly every element the program reads.
  struct Level {
    std::array<Seen, 4> entries;
    std::size_t next = 0;  // the entry replaced next
  };

  Table<ElementName> elements_;
  Table<std::wstring> uris_;
  const std::wstring empty_;
  std::array<Level, kMaxDepth> levels_;
  std::uint64_t parse_ = 0;  // counts the parses, each begun with Trim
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
    const NameTable::Names names = names_.At(static_cast<std::size_t>(depth_ - 1), uri, qName, localName);
    open_.push_back({names.uri, names.element});
    handler_.StartElement(*names.uri, names.element->local, names.element->qualified, AttributesView(attributes));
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

// The memory of one thread's Xerces readers. Each parse makes a reader of
// its input with buffers of some 100 KB, which the C library takes from the
// kernel and gives back each time, so that every parse also paid for
// touching fresh pages: more than the scan itself on a 100-tuple presence
// document. Blocks that large are kept here for the next parse instead.
class RecyclingMemory final : public xercesc::MemoryManager {
 public:
  RecyclingMemory() = default;
  RecyclingMemory(const RecyclingMemory&) = delete;
  RecyclingMemory& operator=(const RecyclingMemory&) = delete;
  ~RecyclingMemory() override {
    for (Block* block : kept_) std::free(block);
  }

  xercesc::MemoryManager* getExceptionMemoryManager() override { return xercesc::XMLPlatformUtils::fgMemoryManager; }

  void* allocate(XMLSize_t size) override {
    if (size >= kLarge) {
      for (std::size_t i = 0; i < kept_.size(); ++i) {
        if (kept_[i]->size == size) {
          Block* block = kept_[i];
          kept_[i] = kept_.back();
          kept_.pop_back();
          return block + 1;
        }
      }
    }
    auto* block = static_cast<Block*>(std::malloc(sizeof(Block) + size));
    if (block == nullptr) throw xercesc::OutOfMemoryException();
    block->size = size;
    return block + 1;
  }

  void deallocate(void* p) override {
    if (p == nullptr) return;
    Block* block = static_cast<Block*>(p) - 1;
    if (block->size >= kLarge && kept_.size() < kKept) {
      kept_.push_back(block);
      return;
    }
    std::free(block);
  }

 private:
  // Aligned as malloc's own blocks, so the memory after it is too.
  struct alignas(std::max_align_t) Block {
    std::size_t size;
  };
  static constexpr std::size_t kLarge = 4096;
  // A parse holds a handful of large buffers at once (raw bytes, characters,
  // their sizes and offsets); a nested parse has a reader of its own.
  static constexpr std::size_t kKept = 8;

  std::vector<Block*> kept_;
};

// Whether the document can be read by Xerces' scanner for well-formed
// documents, which reads no DTD: it is in an encoding where ASCII is itself
// (so its markup can be looked at here) and has no document type
// declaration, whose entities and attribute defaults only the full scanner
// applies. Every document the program is sent is such a document, and that
// scanner takes some two thirds of the full one's time.
bool WithoutDtd(std::string_view document) {
  std::size_t at = 0;
  if (document.starts_with("\xEF\xBB\xBF")) at = 3;  // UTF-8's byte order mark
  while (at < document.size()) {
    const char c = document[at];
    if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
      ++at;
      continue;
    }
    // A UTF-16, UTF-32 or EBCDIC document, or not a document at all: the
    // full scanner says which.
    if (c != '<') return false;
    const std::string_view rest = document.substr(at);
    std::string_view close;
    if (rest.starts_with("<?")) {
      close = "?>";
    } else if (rest.starts_with("<!--")) {
      close = "-->";
    } else {
      // The document element, or a declaration: only a document type
      // declaration can stand before the element.
      return !rest.starts_with("<!");
    }
    const std::size_t end = document.find(close, at + 2);
    if (end == std::string_view::npos) return false;
    at = end + close.size();
  }
  return false;
}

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
    const bool withoutDtd = WithoutDtd(document);
    std::unique_ptr<xercesc::SAX2XMLReader>& slot = withoutDtd ? wellFormedReader_ : fullReader_;
    if (!slot) {
      auto reader = std::unique_ptr<xercesc::SAX2XMLReader>(xercesc::XMLReaderFactory::createXMLReader(&memory_));
      ApplySecureSettings(*reader, securityManager_);
      if (withoutDtd) {
        try {
          reader->setProperty(xercesc::XMLUni::fgXercesScannerName,
                              const_cast<XMLCh*>(xercesc::XMLUni::fgWFXMLScanner));
        } catch (const xercesc::SAXException& e) {
          throw InternalException(Utf8Message(e.getMessage()));
        }
      }
      slot = std::move(reader);
    }
    xercesc::SAX2XMLReader& reader = *slot;
    busy_ = true;
    reader.setContentHandler(&bridge);
    reader.setErrorHandler(&bridge);
    reader.setEntityResolver(&bridge);
    // The reader must not keep pointers to this parse's bridge.
    const struct Release {
      SecureReader& owner;
      xercesc::SAX2XMLReader& reader;
      ~Release() {
        reader.setContentHandler(nullptr);
        reader.setErrorHandler(nullptr);
        reader.setEntityResolver(nullptr);
        owner.busy_ = false;
      }
    } release{*this, reader};
    const xercesc::MemBufInputSource input(reinterpret_cast<const XMLByte*>(document.data()), document.size(),
                                           u"document", false);
    names_.Trim();
    reader.parse(input);
  }

  // Destroys the Xerces readers; called by the termination, while no parse
  // runs.
  void ReleaseXerces() {
    fullReader_.reset();
    wellFormedReader_.reset();
  }

 private:
  RecyclingMemory memory_;                    // outlives the readers that take from it
  xercesc::SecurityManager securityManager_;  // outlives the readers that point to it
  std::unique_ptr<xercesc::SAX2XMLReader> fullReader_;
  std::unique_ptr<xercesc::SAX2XMLReader> wellFormedReader_;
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
