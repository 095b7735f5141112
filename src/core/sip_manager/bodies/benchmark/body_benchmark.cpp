// What reading and writing a body costs: a presence list NOTIFY carries one
// presence document per list member, all read on the GUI thread. Beside the
// program's readers, libxml2's SAX parser reads the same documents with
// handlers that only count what they are given (the Libxml2 rows: a new
// context each parse; the Libxml2Kept rows: one context kept), and the
// program's own parser with a handler that does nothing (the Bridge rows),
// and Xerces alone (the Xerces rows): the reader rows over the libxml2 rows
// are what reading costs beyond parsing.
#include <benchmark/benchmark.h>
#include <libxml/parser.h>
#include <xercesc/framework/MemBufInputSource.hpp>
#include <xercesc/sax2/Attributes.hpp>
#include <xercesc/sax2/DefaultHandler.hpp>
#include <xercesc/sax2/SAX2XMLReader.hpp>
#include <xercesc/sax2/XMLReaderFactory.hpp>
#include <xercesc/util/PlatformUtils.hpp>
#include <xercesc/util/XMLUni.hpp>

#include <memory>
#include <sstream>
#include <string>

#include "brisolutils/logging.h"
#include "resip/header_field_value.h"
#include "sip_manager/bodies/dialog_info_contents.h"
#include "sip_manager/bodies/is_composing_contents.h"
#include "sip_manager/bodies/pidf_contents.h"
#include "sip_manager/xml/sax_reader.h"

namespace {

const char kPresence[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<presence xmlns="urn:ietf:params:xml:ns:pidf" xmlns:dm="urn:ietf:params:xml:ns:pidf:data-model"
    xmlns:rpid="urn:ietf:params:xml:ns:pidf:rpid" xmlns:caps="urn:ietf:params:xml:ns:pidf:caps"
    xmlns:vx="urn:brisol:params:xml:ns:pidf:vozerudiv" entity="sip:ann@example.com">
  <tuple id="t1">
    <status><basic>open</basic></status>
    <caps:servcaps><caps:methods><caps:supported><caps:MESSAGE/></caps:supported></caps:methods>
      <caps:audio>true</caps:audio></caps:servcaps>
    <contact>sip:ann@10.0.0.1:5061;transport=tls</contact>
  </tuple>
  <dm:person id="1">
    <dm:note>Back at 3</dm:note>
    <rpid:activities><vx:activity>Busy</vx:activity></rpid:activities>
    <vx:type inlist="true">PERSONAL</vx:type>
  </dm:person>
</presence>)";

const char kTyping[] =
    "<?xml version=\"1.0\"?>\n<isComposing xmlns=\"urn:ietf:params:xml:ns:im-iscomposing\">"
    "<state>active</state><refresh>120</refresh></isComposing>";

// A presence document of one person and `tuples` tuples, each as above.
std::string PresenceWithTuples(int tuples) {
  std::string document = R"(<?xml version="1.0" encoding="UTF-8"?>
<presence xmlns="urn:ietf:params:xml:ns:pidf" xmlns:dm="urn:ietf:params:xml:ns:pidf:data-model"
    xmlns:rpid="urn:ietf:params:xml:ns:pidf:rpid" xmlns:caps="urn:ietf:params:xml:ns:pidf:caps"
    xmlns:vx="urn:brisol:params:xml:ns:pidf:vozerudiv" entity="sip:ann@example.com">)";
  for (int i = 1; i <= tuples; ++i) {
    const std::string n = std::to_string(i);
    document += R"(
  <tuple id="t)" + n + R"(">
    <status><basic>open</basic></status>
    <caps:servcaps><caps:methods><caps:supported><caps:MESSAGE/></caps:supported></caps:methods>
      <caps:audio>true</caps:audio></caps:servcaps>
    <contact>sip:ann@10.0.0.)" + n + R"(:5061;transport=tls</contact>
  </tuple>)";
  }
  return document + R"(
  <dm:person id="1">
    <dm:note>Back at 3</dm:note>
    <rpid:activities><vx:activity>Busy</vx:activity></rpid:activities>
    <vx:type inlist="true">PERSONAL</vx:type>
  </dm:person>
</presence>)";
}

// A dialog-info document with `dialogs` confirmed dialogs (RFC 4235, 4.2).
std::string DialogInfoWithDialogs(int dialogs) {
  std::string document = R"(<?xml version="1.0"?>
<dialog-info xmlns="urn:ietf:params:xml:ns:dialog-info" version="1" state="full" entity="sip:alice@example.com">)";
  for (int i = 1; i <= dialogs; ++i) {
    const std::string n = std::to_string(i);
    document += R"(
  <dialog id="as7d900as)" + n + R"(" call-id="a84b4c76e667)" + n + R"(" local-tag="1928301774" remote-tag="456887766"
          direction="initiator">
    <state>confirmed</state>
    <duration>274</duration>
    <local>
      <identity display-name="Alice">sip:alice@example.com</identity>
      <target uri="sip:alice@pc33.example.com"><param pname="+sip.rendering" pval="yes"/></target>
    </local>
    <remote>
      <identity display-name="Bob">sip:bob@example.org</identity>
      <target uri="sip:bobster@phone21.example.org"/>
    </remote>
  </dialog>)";
  }
  return document + "\n</dialog-info>";
}

const std::string& Document(int which) {
  static const std::string documents[] = {PresenceWithTuples(1), PresenceWithTuples(100), DialogInfoWithDialogs(1),
                                          DialogInfoWithDialogs(100)};
  return documents[which];
}

enum Which { kPresence1, kPresence100, kDialogs1, kDialogs100 };

void Name(benchmark::internal::Benchmark* benchmark) { benchmark->ArgName("doc"); }

template <class Body>
Body Received(const char* text) {
  // Records are dropped while file output is off, as in the program.
  static const auto logging = brisol::Logging::Instance();
  return Body(resip::HeaderFieldValue(resip::Data(text)), Body::getStaticType());
}

void BM_ReadPresence(benchmark::State& state) {
  for (auto _ : state) {
    const auto body = Received<mdl::PidfContents>(kPresence);
    benchmark::DoNotOptimize(body.GetPresence());
  }
}
BENCHMARK(BM_ReadPresence);

// The rows to compare, one per document: doc 0 and 1 are presence documents
// of 1 and 100 tuples, doc 2 and 3 dialog-info documents of 1 and 100
// dialogs.
void BM_Read(benchmark::State& state) {
  const std::string& document = Document(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    if (state.range(0) <= kPresence100) {
      const auto body = Received<mdl::PidfContents>(document.c_str());
      benchmark::DoNotOptimize(body.GetPresence());
    } else {
      const auto body = Received<mdl::DialogInfoContents>(document.c_str());
      benchmark::DoNotOptimize(body.GetVersion());
    }
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * document.size()));
}
BENCHMARK(BM_Read)->Apply(Name)->DenseRange(kPresence1, kDialogs100);

struct Counts {
  std::size_t elements = 0;
  std::size_t attributes = 0;
  std::size_t text = 0;
};

void BM_Bridge(benchmark::State& state) {
  struct Counting final : XMLSAX::ContentHandler {
    void StartElement(const std::wstring&, const std::wstring&, const std::wstring&,
                      const XMLSAX::Attributes&) override {
      ++counts.elements;
    }
    void EndElement(const std::wstring&, const std::wstring&, const std::wstring&) override {}
    void Characters(const std::wstring& chunk) override { counts.text += chunk.size(); }
    Counts counts;
  };
  const std::string& document = Document(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    Counting handler;
    benchmark::DoNotOptimize(XMLSAX::Parse(document, handler));
    benchmark::DoNotOptimize(handler.counts);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * document.size()));
}
BENCHMARK(BM_Bridge)->Apply(Name)->DenseRange(kPresence1, kDialogs100);

// Xerces-C++ SAX2 itself, set up as the program's reader of documents
// without a DTD sets it up (namespaces, the well-formedness scanner), with a
// handler that counts as the libxml2 rows do: the floor under every reader
// over it.
void BM_Xerces(benchmark::State& state) {
  struct Counting final : xercesc::DefaultHandler {
    void startElement(const XMLCh*, const XMLCh*, const XMLCh*, const xercesc::Attributes& attributes) override {
      ++counts.elements;
      counts.attributes += attributes.getLength();
    }
    void characters(const XMLCh*, const XMLSize_t length) override { counts.text += length; }
    Counts counts;
  };
  xercesc::XMLPlatformUtils::Initialize();
  const std::unique_ptr<xercesc::SAX2XMLReader> reader(xercesc::XMLReaderFactory::createXMLReader());
  reader->setFeature(xercesc::XMLUni::fgSAX2CoreNameSpaces, true);
  reader->setFeature(xercesc::XMLUni::fgSAX2CoreNameSpacePrefixes, true);
  reader->setProperty(xercesc::XMLUni::fgXercesScannerName, const_cast<XMLCh*>(xercesc::XMLUni::fgWFXMLScanner));
  const std::string& document = Document(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    Counting handler;
    reader->setContentHandler(&handler);
    const xercesc::MemBufInputSource input(reinterpret_cast<const XMLByte*>(document.data()), document.size(),
                                           u"document", false);
    reader->parse(input);
    benchmark::DoNotOptimize(handler.counts);
  }
  reader->setContentHandler(nullptr);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * document.size()));
}
BENCHMARK(BM_Xerces)->Apply(Name)->DenseRange(kPresence1, kDialogs100);

// libxml2's SAX2 parser with namespaces, as the program parses: names,
// attributes and text reach the callbacks, which count them.
void BM_Libxml2(benchmark::State& state) {
  xmlSAXHandler sax{};
  sax.initialized = XML_SAX2_MAGIC;
  sax.startElementNs = [](void* context, const xmlChar*, const xmlChar*, const xmlChar*, int, const xmlChar**,
                          int attributes, int, const xmlChar**) {
    auto& counts = *static_cast<Counts*>(context);
    ++counts.elements;
    counts.attributes += static_cast<std::size_t>(attributes);
  };
  sax.endElementNs = [](void*, const xmlChar*, const xmlChar*, const xmlChar*) {};
  sax.characters = [](void* context, const xmlChar*, int length) {
    static_cast<Counts*>(context)->text += static_cast<std::size_t>(length);
  };
  const std::string& document = Document(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    Counts counts;
    benchmark::DoNotOptimize(
        xmlSAXUserParseMemory(&sax, &counts, document.data(), static_cast<int>(document.size())));
    benchmark::DoNotOptimize(counts);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * document.size()));
}
BENCHMARK(BM_Libxml2)->Apply(Name)->DenseRange(kPresence1, kDialogs100);

// The same parser keeping one context for every parse, as the program's
// reader does (and with its options): what a reader that keeps its context
// can come down to.
void BM_Libxml2Kept(benchmark::State& state) {
  struct ContextFree {
    void operator()(xmlParserCtxtPtr context) const { xmlFreeParserCtxt(context); }
  };
  const std::unique_ptr<xmlParserCtxt, ContextFree> context(xmlNewParserCtxt());
  xmlSAXHandler& sax = *context->sax;
  sax = xmlSAXHandler{};
  sax.initialized = XML_SAX2_MAGIC;
  sax.startElementNs = [](void* parser, const xmlChar*, const xmlChar*, const xmlChar*, int, const xmlChar**,
                          int attributes, int, const xmlChar**) {
    auto& counts = *static_cast<Counts*>(static_cast<xmlParserCtxtPtr>(parser)->_private);
    ++counts.elements;
    counts.attributes += static_cast<std::size_t>(attributes);
  };
  sax.endElementNs = [](void*, const xmlChar*, const xmlChar*, const xmlChar*) {};
  sax.characters = [](void* parser, const xmlChar*, int length) {
    static_cast<Counts*>(static_cast<xmlParserCtxtPtr>(parser)->_private)->text += static_cast<std::size_t>(length);
  };
  context->userData = context.get();
  const std::string& document = Document(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    Counts counts;
    context->_private = &counts;
    benchmark::DoNotOptimize(xmlCtxtReadMemory(context.get(), document.data(), static_cast<int>(document.size()),
                                               nullptr, nullptr, XML_PARSE_NOENT | XML_PARSE_DTDATTR | XML_PARSE_NONET));
    benchmark::DoNotOptimize(counts);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * document.size()));
}
BENCHMARK(BM_Libxml2Kept)->Apply(Name)->DenseRange(kPresence1, kDialogs100);

void BM_ReadTypingNotice(benchmark::State& state) {
  for (auto _ : state) {
    const auto body = Received<IsComposingContents>(kTyping);
    benchmark::DoNotOptimize(body.IsActive());
  }
}
BENCHMARK(BM_ReadTypingNotice);

void BM_WritePresence(benchmark::State& state) {
  const auto received = Received<mdl::PidfContents>(kPresence);
  received.GetPresence();
  for (auto _ : state) {
    std::ostringstream out;
    received.encodeParsed(out);
    benchmark::DoNotOptimize(out.str());
  }
}
BENCHMARK(BM_WritePresence);

}  // namespace
