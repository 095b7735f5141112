#include "sip_manager/xml/sax_reader.h"

#include <libxml/SAX2.h>
#include <libxml/dict.h>
#include <libxml/parser.h>
#include <libxml/parserInternals.h>
#include <libxml/tree.h>
#include <libxml/xmlerror.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <exception>
#include <limits>
#include <memory>
#include <mutex>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "sip_manager/xml/xml_exceptions.h"

namespace XMLSAX {
namespace {

// No SIP body or server reply uses entities; this leaves room for a DTD's
// own while stopping a few lines from expanding into gigabytes.
constexpr unsigned kEntityExpansionLimit = 10000;

// A context's dictionary keeps every name its documents used; past this many
// the thread's reader starts afresh, so no sequence of documents makes it
// grow for ever.
constexpr std::size_t kMaxNames = 4096;

// The most characters of text the thread's reader keeps room for between parses.
constexpr std::size_t kMaxKeptChunk = 16384;

std::string_view View(const xmlChar* text) {
  return text == nullptr ? std::string_view() : std::string_view(reinterpret_cast<const char*>(text));
}

// libxml2's text, UTF-8 it has checked, as the program's wide text (UTF-32),
// into `out`, keeping out's storage.
void AssignWide(std::wstring& out, const xmlChar* text, std::size_t length) {
  out.resize(length);
  std::size_t written = 0;
  for (std::size_t i = 0; i < length;) {
    const unsigned lead = text[i];
    if (lead < 0x80) {
      out[written++] = static_cast<wchar_t>(lead);
      ++i;
      continue;
    }
    const std::size_t size = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
    if (i + size > length) {
      out[written++] = static_cast<wchar_t>(0xFFFD);  // cut short: the parser lets none through
      break;
    }
    char32_t unit = lead & (0x7F >> size);
    for (std::size_t k = 1; k < size; ++k) unit = (unit << 6) | (text[i + k] & 0x3F);
    out[written++] = static_cast<wchar_t>(unit);
    i += size;
  }
  out.resize(written);
}

std::wstring ToWide(const xmlChar* text, std::size_t length) {
  std::wstring out;
  AssignWide(out, text, length);
  return out;
}

std::wstring ToWide(std::string_view text) {
  return ToWide(reinterpret_cast<const xmlChar*>(text.data()), text.size());
}

// Whether the wide text is the UTF-8 text, compared without converting it.
bool SameText(std::wstring_view wide, std::string_view utf8) {
  // Each character is one to four bytes; most names asked for differ from
  // the others in their length or their first letter.
  if (utf8.size() < wide.size() || utf8.size() > 4 * wide.size()) return false;
  if (!wide.empty() && static_cast<char32_t>(wide[0]) < 0x80 && static_cast<unsigned char>(utf8[0]) != wide[0]) {
    return false;
  }
  std::size_t i = 0;
  for (const wchar_t c : wide) {
    const auto cp = static_cast<char32_t>(c);
    char encoded[4];
    std::size_t size = 0;
    if (cp < 0x80) {
      encoded[size++] = static_cast<char>(cp);
    } else if (cp < 0x800) {
      encoded[size++] = static_cast<char>(0xC0 | (cp >> 6));
      encoded[size++] = static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
      encoded[size++] = static_cast<char>(0xE0 | (cp >> 12));
      encoded[size++] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      encoded[size++] = static_cast<char>(0x80 | (cp & 0x3F));
    } else {
      encoded[size++] = static_cast<char>(0xF0 | (cp >> 18));
      encoded[size++] = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
      encoded[size++] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      encoded[size++] = static_cast<char>(0x80 | (cp & 0x3F));
    }
    if (i + size > utf8.size() || utf8.compare(i, size, encoded, size) != 0) return false;
    i += size;
  }
  return i == utf8.size();
}

// Whether `qualified` is prefix:local (or local alone without a prefix).
bool SameQualifiedName(std::wstring_view qualified, const xmlChar* prefix, const xmlChar* local) {
  if (prefix == nullptr) return SameText(qualified, View(local));
  const std::size_t colon = qualified.find(L':');
  return colon != std::wstring_view::npos && SameText(qualified.substr(0, colon), View(prefix)) &&
         SameText(qualified.substr(colon + 1), View(local));
}

// libxml2's attributes of one element: five pointers each (local name,
// prefix, namespace, value's start and end). Only the value asked for is
// converted.
class AttributesView final : public Attributes {
 public:
  AttributesView(const xmlChar** attributes, int count) : attributes_(attributes), count_(count) {}

  std::wstring Value(std::wstring_view qualifiedName) const override {
    for (int i = 0; i < count_; ++i) {
      const xmlChar** a = attributes_ + 5 * i;
      if (SameQualifiedName(qualifiedName, a[1], a[0])) return ToWide(a[3], static_cast<std::size_t>(a[4] - a[3]));
    }
    return std::wstring();
  }
  std::wstring Value(std::wstring_view namespaceUri, std::wstring_view localName) const override {
    for (int i = 0; i < count_; ++i) {
      const xmlChar** a = attributes_ + 5 * i;
      if (SameText(localName, View(a[0])) && SameText(namespaceUri, View(a[2]))) {
        return ToWide(a[3], static_cast<std::size_t>(a[4] - a[3]));
      }
    }
    return std::wstring();
  }

 private:
  const xmlChar** attributes_;
  int count_;
};

// The names of a reader's documents as the handlers get them, each made once:
// a document names a few elements and namespaces many times, and a reader
// reads one vocabulary. The entries stay put while the table grows, so the
// open elements of a parse keep pointing to theirs. The table lives as long
// as the parser context whose dictionary the names' pointers come from.
class NameTable {
 public:
  struct ElementName {
    std::wstring qualified;
    std::wstring local;
  };
  struct Names {
    const std::wstring* uri;
    const ElementName* element;
  };

  // `dictionary`: the context's, which keeps every string it holds as long
  // as the context lives.
  explicit NameTable(xmlDictPtr dictionary) : dictionary_(dictionary) {}

  void StartParse() { ++parse_; }

  // The names of an element at a level of the document, `level` counting
  // from 0 for the document element. A document repeats its structure (one
  // tuple after another), and a reader reads one document after another of
  // the same vocabulary, so an element's names are mostly among the few
  // last seen at its level: libxml2 keeps each name once in its dictionary,
  // so there they are compared by pointer, with no hashing and no look-up.
  // A pointer the dictionary does not own (a string the parser may free and
  // reuse once the parse is over) is only sure within one parse.
  Names At(std::size_t level, const xmlChar* local, const xmlChar* prefix, const xmlChar* uri) {
    Level& seen = levels_[level];
    for (const Seen& entry : seen.entries) {
      if (entry.element != nullptr && entry.local == local && entry.prefix == prefix && entry.uriText == uri &&
          (entry.parse == parse_ || entry.lasting)) {
        return {entry.namespaceUri, entry.element};
      }
    }
    Seen& entry = seen.entries[seen.next];
    seen.next = (seen.next + 1) % seen.entries.size();
    entry = Seen{local, prefix, uri, parse_, Owned(local) && Owned(prefix) && Owned(uri), &Element(local, prefix),
                 &Uri(uri)};
    return {entry.namespaceUri, entry.element};
  }

 private:
  const ElementName& Element(const xmlChar* local, const xmlChar* prefix) {
    key_.assign(View(prefix));
    if (prefix != nullptr) key_ += ':';
    key_ += View(local);
    auto found = elements_.find(key_);
    if (found == elements_.end()) found = elements_.emplace(key_, ElementName{ToWide(key_), ToWide(View(local))}).first;
    return found->second;
  }

  const std::wstring& Uri(const xmlChar* uri) {
    const std::string_view key = View(uri);
    if (key.empty()) return empty_;
    auto found = uris_.find(key);
    if (found == uris_.end()) found = uris_.emplace(std::string(key), ToWide(key)).first;
    return found->second;
  }

  struct Hash {
    using is_transparent = void;
    std::size_t operator()(std::string_view text) const { return std::hash<std::string_view>()(text); }
  };
  template <class Value>
  using Table = std::unordered_map<std::string, Value, Hash, std::equal_to<>>;

  bool Owned(const xmlChar* text) const { return text == nullptr || xmlDictOwns(dictionary_, text) == 1; }

  struct Seen {
    const xmlChar* local = nullptr;
    const xmlChar* prefix = nullptr;
    const xmlChar* uriText = nullptr;
    std::uint64_t parse = 0;
    bool lasting = false;  // every pointer is the dictionary's: sure in later parses too
    const ElementName* element = nullptr;  // null: nothing here
    const std::wstring* namespaceUri = nullptr;
  };
  // Four names cover the children of nearly every element the program reads.
  struct Level {
    std::array<Seen, 4> entries;
    std::size_t next = 0;  // the entry replaced next
  };

  xmlDictPtr dictionary_;
  Table<ElementName> elements_;
  Table<std::wstring> uris_;
  std::string key_;  // reused for each look-up by qualified name
  const std::wstring empty_;
  std::array<Level, kMaxDepth> levels_;
  std::uint64_t parse_ = 0;
};

// Whether this thread is inside a parse: only then does libxml2's loader of
// outside resources refuse them (other users of the library in the process
// keep theirs).
thread_local int t_parsing = 0;

xmlExternalEntityLoader g_previousLoader = nullptr;

// Every external entity, parameter entity and DTD subset of a document the
// program reads is empty text: nothing outside the document is ever opened,
// be it a file or a server.
xmlParserInputPtr RefusingLoader(const char* url, const char* id, xmlParserCtxtPtr context) {
  if (t_parsing > 0) return xmlNewStringInputStream(context, BAD_CAST "");
  return g_previousLoader != nullptr ? g_previousLoader(url, id, context) : nullptr;
}

void InitialiseLibrary() {
  static std::once_flag once;
  std::call_once(once, [] {
    xmlInitParser();
    g_previousLoader = xmlGetExternalEntityLoader();
    xmlSetExternalEntityLoader(&RefusingLoader);
  });
}

// Bridges libxml2's callbacks to the program's handler for one parse. The
// callbacks are C: nothing may be thrown through them, so a handler's
// exception stops the parser and is thrown again once it has returned.
class Bridge {
 public:
  // What a parse works in, kept by the reader from one parse to the next.
  struct Buffers {
    Buffers() { open.reserve(kMaxDepth); }
    std::vector<NameTable::Names> open;
    std::wstring chunk;  // reused for every chunk of text
  };

  Bridge(XMLSAX::ContentHandler& handler, NameTable& names, xmlParserCtxtPtr context, Buffers& buffers)
      : handler_(handler), names_(names), context_(context), open_(buffers.open), chunk_(buffers.chunk) {
    open_.clear();
  }

  static Bridge& Of(void* context) { return *static_cast<Bridge*>(static_cast<xmlParserCtxtPtr>(context)->_private); }

  static void StartElement(void* context, const xmlChar* local, const xmlChar* prefix, const xmlChar* uri, int,
                           const xmlChar**, int attributeCount, int, const xmlChar** attributes) {
    Bridge& bridge = Of(context);
    bridge.Guarded([&] {
      if (++bridge.depth_ > kMaxDepth) {
        bridge.Stop("Elements are nested deeper than " + std::to_string(kMaxDepth) + " levels");
        return;
      }
      const NameTable::Names names =
          bridge.names_.At(static_cast<std::size_t>(bridge.depth_ - 1), local, prefix, uri);
      bridge.open_.push_back(names);
      bridge.handler_.StartElement(*names.uri, names.element->local, names.element->qualified,
                                   AttributesView(attributes, attributeCount));
    });
  }
  static void EndElement(void* context, const xmlChar*, const xmlChar*, const xmlChar*) {
    Bridge& bridge = Of(context);
    bridge.Guarded([&] {
      --bridge.depth_;
      // The names of the element's start: the parser ends only elements it started.
      if (bridge.open_.empty()) return;
      const NameTable::Names open = bridge.open_.back();
      bridge.open_.pop_back();
      bridge.handler_.EndElement(*open.uri, open.element->local, open.element->qualified);
    });
  }
  static void Characters(void* context, const xmlChar* chars, int length) {
    if (length <= 0) return;
    Bridge& bridge = Of(context);
    bridge.Guarded([&] {
      AssignWide(bridge.chunk_, chars, static_cast<std::size_t>(length));
      bridge.handler_.Characters(bridge.chunk_);
    });
  }
  // Each reference to an entity, also from inside another's text, is looked
  // up here: counting them bounds the expansion.
  static xmlEntityPtr GetEntity(void* context, const xmlChar* name) {
    Bridge& bridge = Of(context);
    if (++bridge.expansions_ > kEntityExpansionLimit) {
      bridge.Stop("The document has more than " + std::to_string(kEntityExpansionLimit) + " entity expansions");
      return nullptr;
    }
    return xmlSAX2GetEntity(context, name);
  }
  // A document type declaration needs a document to hold its entities and
  // attribute lists; only then is one made.
  static void InternalSubset(void* context, const xmlChar* name, const xmlChar* externalId, const xmlChar* systemId) {
    auto* parser = static_cast<xmlParserCtxtPtr>(context);
    if (parser->myDoc == nullptr) {
      parser->myDoc = xmlNewDoc(parser->version);
      if (parser->myDoc == nullptr) {
        Of(context).Stop("The XML parser ran out of memory");
        return;
      }
      parser->myDoc->dict = parser->dict;
      xmlDictReference(parser->dict);
    }
    xmlSAX2InternalSubset(context, name, externalId, systemId);
  }
  // The first error ends the parse. libxml2 goes on after a namespace error
  // (a prefix never bound, a name that is no name once its prefix is taken
  // off) as after nothing else: the handler must not read on from there.
  static void Error(void* context, xmlErrorPtr error) {
    if (error == nullptr || error->level == XML_ERR_WARNING || IsWarning(error->code)) return;
    Bridge& bridge = Of(context);
    if (!bridge.error_) {
      std::string message = error->message != nullptr ? error->message : "The document is not well-formed";
      while (!message.empty() && (message.back() == '\n' || message.back() == ' ')) message.pop_back();
      bridge.error_ =
          message + " (line " + std::to_string(error->line) + ", column " + std::to_string(error->int2) + ")";
    }
    bridge.stopped_ = true;
    xmlStopParser(bridge.context_);
  }

  // What libxml2 tells as an error but names a warning, and Xerces-C++ let
  // through before: a namespace that is no URI (a server's property set
  // with braces in it), a relative one, a version or a language value it
  // does not know.
  static bool IsWarning(int code) {
    switch (code) {
      case XML_WAR_UNDECLARED_ENTITY:
      case XML_WAR_CATALOG_PI:
      case XML_WAR_UNKNOWN_VERSION:
      case XML_WAR_LANG_VALUE:
      case XML_WAR_NS_URI:
      case XML_WAR_NS_URI_RELATIVE:
      case XML_WAR_SPACE_VALUE:
      case XML_WAR_NS_COLUMN:
      case XML_WAR_ENTITY_REDEFINED:
        return true;
      default:
        return false;
    }
  }

  // After the parse: the handler's exception, else the first error.
  std::optional<std::string> Outcome() const {
    if (exception_) std::rethrow_exception(exception_);
    if (error_) return error_;
    // Namespace errors came as errors above; a namespace warning leaves its
    // mark on the context's namespace flag too, so only this one counts.
    if (!context_->wellFormed) return std::string("The document is not well-formed");
    return std::nullopt;
  }

 private:
  template <class Work>
  void Guarded(const Work& work) {
    if (stopped_) return;
    try {
      work();
    } catch (...) {
      exception_ = std::current_exception();
      stopped_ = true;
      xmlStopParser(context_);
    }
  }

  void Stop(const std::string& why) {
    if (!stopped_) {
      error_ = why + " (line " + std::to_string(xmlSAX2GetLineNumber(context_)) + ", column " +
               std::to_string(xmlSAX2GetColumnNumber(context_)) + ")";
    }
    stopped_ = true;
    xmlStopParser(context_);
  }

  XMLSAX::ContentHandler& handler_;
  NameTable& names_;
  xmlParserCtxtPtr context_;
  std::vector<NameTable::Names>& open_;
  std::wstring& chunk_;
  std::optional<std::string> error_;
  std::exception_ptr exception_;
  unsigned expansions_ = 0;
  int depth_ = 0;
  bool stopped_ = false;
};

xmlSAXHandler MakeCallbacks() {
  xmlSAXHandler callbacks;
  std::memset(&callbacks, 0, sizeof callbacks);
  // libxml2's own handlers for the document type declaration, then ours for
  // the content; SAX1's element calls, comments and instructions stay off.
  xmlSAXVersion(&callbacks, 2);
  callbacks.startDocument = nullptr;
  callbacks.endDocument = nullptr;
  callbacks.startElement = nullptr;
  callbacks.endElement = nullptr;
  callbacks.comment = nullptr;
  callbacks.processingInstruction = nullptr;
  callbacks.reference = nullptr;
  callbacks.setDocumentLocator = nullptr;
  callbacks.warning = nullptr;
  callbacks.error = nullptr;
  callbacks.fatalError = nullptr;
  callbacks.externalSubset = nullptr;
  callbacks.startElementNs = &Bridge::StartElement;
  callbacks.endElementNs = &Bridge::EndElement;
  callbacks.characters = &Bridge::Characters;
  callbacks.cdataBlock = &Bridge::Characters;
  callbacks.ignorableWhitespace = &Bridge::Characters;
  callbacks.getEntity = &Bridge::GetEntity;
  callbacks.internalSubset = &Bridge::InternalSubset;
  callbacks.serror = &Bridge::Error;
  callbacks.initialized = XML_SAX2_MAGIC;
  return callbacks;
}

// Internal entities substituted (their text reaches the handler), attribute
// defaults of the DTD applied, nothing from the network; the external subset
// is not loaded and every other outside resource is refused by the loader.
constexpr int kOptions = XML_PARSE_NOENT | XML_PARSE_DTDATTR | XML_PARSE_NONET | XML_PARSE_NOWARNING;

struct ContextFree {
  void operator()(xmlParserCtxtPtr context) const { xmlFreeParserCtxt(context); }
};
using Context = std::unique_ptr<xmlParserCtxt, ContextFree>;

struct DocFree {
  void operator()(xmlDocPtr doc) const { xmlFreeDoc(doc); }
};

// A parser context set up once, lent to one parse at a time, with the names
// its dictionary holds.
class SecureReader {
 public:
  SecureReader() { InitialiseLibrary(); }

  bool Busy() const { return busy_; }

  std::optional<std::string> Parse(std::string_view document, ContentHandler& handler) {
    if (document.size() > static_cast<std::size_t>(std::numeric_limits<int>::max())) {
      return std::string("The document is too large");
    }
    if (!context_ || xmlDictSize(context_->dict) > kMaxNames) Renew();
    busy_ = true;
    const struct Release {
      SecureReader& owner;
      ~Release() {
        owner.busy_ = false;
        owner.context_->_private = nullptr;
        // A huge text (a CDATA section comes whole) is not kept for the thread's life.
        if (owner.buffers_.chunk.capacity() > kMaxKeptChunk) std::wstring().swap(owner.buffers_.chunk);
      }
    } release{*this};
    Bridge bridge(handler, *names_, context_.get(), buffers_);
    names_->StartParse();
    context_->_private = &bridge;  // kept by the reset the read begins with
    const std::unique_ptr<xmlDoc, DocFree> doc(xmlCtxtReadMemory(
        context_.get(), document.data(), static_cast<int>(document.size()), nullptr, nullptr, kOptions));
    // Also when the parse stopped: the declaration's document is not handed out then.
    if (context_->myDoc != nullptr) {
      xmlFreeDoc(context_->myDoc);
      context_->myDoc = nullptr;
    }
    return bridge.Outcome();
  }

 private:
  void Renew() {
    static const xmlSAXHandler callbacks = MakeCallbacks();
    names_.reset();
    context_.reset(xmlNewParserCtxt());
    if (!context_ || context_->sax == nullptr) throw InternalException("The XML parser cannot be set up");
    *context_->sax = callbacks;
    context_->userData = context_.get();  // libxml2's own handlers expect their context
    names_ = std::make_unique<NameTable>(context_->dict);
  }

  Context context_;
  std::unique_ptr<NameTable> names_;  // pointers into context_'s dictionary
  Bridge::Buffers buffers_;
  bool busy_ = false;
};

}  // namespace

std::optional<std::string> Parse(std::string_view document, ContentHandler& handler) {
  // Setting up a context costs more than reading a typing notice, so each
  // thread keeps one; a parse started from inside another gets its own.
  thread_local SecureReader threadReader;
  std::optional<SecureReader> nestedReader;
  if (threadReader.Busy()) nestedReader.emplace();
  SecureReader& reader = nestedReader ? *nestedReader : threadReader;
  const struct Parsing {
    Parsing() { ++t_parsing; }
    ~Parsing() { --t_parsing; }
  } parsing;
  return reader.Parse(document, handler);
}

}  // namespace XMLSAX
