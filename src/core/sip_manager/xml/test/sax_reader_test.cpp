#include "sip_manager/xml/sax_reader.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <thread>

#include <boost/filesystem/fstream.hpp>
#include <libxml/parser.h>

#include "brisolutils/text_conversions.h"
#include "recording_handler.h"
#include "sip_manager/xml/xml_exceptions.h"
#include "support/temp_dir.h"

namespace {

using xmltest::RecordingHandler;

// A loopback listener that counts the connections made to it.
class Listener {
 public:
  Listener() : fd_(::socket(AF_INET, SOCK_STREAM, 0)) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(address);
    if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&address), length) != 0 || ::listen(fd_, 16) != 0 ||
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
      ADD_FAILURE() << "no loopback listener";
    }
    port_ = ntohs(address.sin_port);
  }
  ~Listener() { ::close(fd_); }

  std::string Url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }

  // A client that connected has finished its handshake by now: the parse is
  // synchronous, so whatever it fetched was asked for before it returned.
  bool WasContacted() const {
    pollfd pending{fd_, POLLIN, 0};
    return ::poll(&pending, 1, 0) > 0;
  }

 private:
  int fd_;
  unsigned short port_ = 0;
};

TEST(SaxReaderTest, ExternalEntitiesAreNeverFetched) {
  testsupport::TempDir dir;
  const auto secret = dir.Path() / "secret.txt";
  boost::filesystem::ofstream(secret) << "SECRET";
  const std::string fileUrl = "file://" + secret.string();
  Listener listener;

  const std::vector<std::string> documents = {
      // an external general entity, from a file and from a server
      "<!DOCTYPE a [<!ENTITY e SYSTEM \"" + fileUrl + "\">]><a>before &e; after</a>",
      "<!DOCTYPE a [<!ENTITY e SYSTEM \"" + listener.Url("/entity") + "\">]><a>before &e; after</a>",
      // an external parameter entity and an external DTD subset
      "<!DOCTYPE a [<!ENTITY % p SYSTEM \"" + listener.Url("/param") + "\"> %p;]><a>before  after</a>",
      "<!DOCTYPE a SYSTEM \"" + listener.Url("/a.dtd") + "\"><a>before  after</a>",
      // a schema location
      "<a xmlns=\"urn:x\" xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" xsi:schemaLocation=\"urn:x " +
          listener.Url("/x.xsd") + "\">before  after</a>",
  };
  for (const auto& document : documents) {
    RecordingHandler handler;
    EXPECT_EQ(XMLSAX::Parse(document, handler), std::nullopt) << document;
    EXPECT_EQ(handler.Text(), L"before  after") << document;
  }
  EXPECT_FALSE(listener.WasContacted());
}

TEST(SaxReaderTest, TheParserOnItsOwnWouldReadTheEntity) {
  // Why the settings matter: with entities substituted as the program has
  // them, libxml2's own loader pulls in the file, so the test above would see
  // it. It also shows that the program's parses leave the loader of the
  // library's other users in the process as it was.
  testsupport::TempDir dir;
  const auto secret = dir.Path() / "secret.txt";
  boost::filesystem::ofstream(secret) << "SECRET";
  const std::string document = "<!DOCTYPE a [<!ENTITY e SYSTEM \"file://" + secret.string() + "\">]><a>&e;</a>";
  RecordingHandler secure;
  EXPECT_EQ(XMLSAX::Parse(document, secure), std::nullopt);
  EXPECT_EQ(secure.Text(), L"");

  const std::unique_ptr<xmlDoc, void (*)(xmlDocPtr)> raw(
      xmlReadMemory(document.data(), static_cast<int>(document.size()), nullptr, nullptr, XML_PARSE_NOENT),
      xmlFreeDoc);
  ASSERT_NE(raw, nullptr);
  const std::unique_ptr<xmlChar, void (*)(void*)> text(xmlNodeGetContent(xmlDocGetRootElement(raw.get())),
                                                       [](void* p) { xmlFree(p); });
  EXPECT_STREQ(reinterpret_cast<const char*>(text.get()), "SECRET");
}

TEST(SaxReaderTest, EntityExpansionIsBounded) {
  std::string dtd = "<!ENTITY l0 \"lol\">";
  for (int i = 1; i <= 9; ++i) {
    dtd += "<!ENTITY l" + std::to_string(i) + " \"";
    for (int j = 0; j < 10; ++j) dtd += "&l" + std::to_string(i - 1) + ";";
    dtd += "\">";
  }
  RecordingHandler handler;
  const auto error = XMLSAX::Parse("<!DOCTYPE a [" + dtd + "]><a>&l9;</a>", handler);
  ASSERT_TRUE(error.has_value());
  // The reader's own count or the parser's check of the amplification,
  // whichever stops it first.
  EXPECT_THAT(*error, testing::AnyOf(testing::HasSubstr("entity expansions"), testing::HasSubstr("entity reference loop")));
  EXPECT_LT(handler.Text().size(), 100000u);

  // The bound is per document: one within it parses however often it comes.
  const std::string moderate = "<!DOCTYPE a [<!ENTITY e 'x'>]><a>" + [] {
    std::string refs;
    for (int i = 0; i < 6000; ++i) refs += "&e;";
    return refs;
  }() + "</a>";
  for (int round = 0; round < 3; ++round) {
    RecordingHandler again;
    EXPECT_EQ(XMLSAX::Parse(moderate, again), std::nullopt) << round;
    EXPECT_EQ(again.Text().size(), 6000u);
  }
}

// Most documents go to a scanner that reads no DTD; one with a type
// declaration, wherever comments and processing instructions put it, or in
// an encoding whose markup is not ASCII, still gets its entities and its
// attributes' defaults.
TEST(SaxReaderTest, ADocumentTypeDeclarationIsReadWhereverItStands) {
  struct Element final : XMLSAX::ContentHandler {
    void StartElement(const std::wstring&, const std::wstring&, const std::wstring&,
                      const XMLSAX::Attributes& attributes) override {
      if (kind.empty()) kind = attributes.Value(L"kind");
    }
    void EndElement(const std::wstring&, const std::wstring&, const std::wstring&) override {}
    void Characters(const std::wstring& chunk) override { text += chunk; }
    std::wstring kind;
    std::wstring text;
  };
  const std::string dtd = "<!DOCTYPE a [<!ENTITY e 'x'><!ATTLIST a kind CDATA 'plain'>]>";
  std::string utf16;
  for (const char c : "<!DOCTYPE a [<!ENTITY e 'x'><!ATTLIST a kind CDATA 'plain'>]><a>&e;</a>") {
    if (c != '\0') utf16 += std::string{c, '\0'};
  }
  for (const std::string& document : std::vector<std::string>{
           dtd + "<a>&e;</a>",
           "<?xml version='1.0'?>\n" + dtd + "<a>&e;</a>",
           "\xEF\xBB\xBF <!-- <a>&e;</a> -->" + dtd + "\n<a>&e;</a>",
           "<?pi <a>?><!---->" + dtd + "<a>&e;</a>",
           "\xFF\xFE" + utf16,
       }) {
    Element handler;
    EXPECT_EQ(XMLSAX::Parse(document, handler), std::nullopt) << document;
    EXPECT_EQ(handler.text, L"x") << document;
    EXPECT_EQ(handler.kind, L"plain") << document;
  }
}

TEST(SaxReaderTest, ReportsNamespacesAndNamesAsWritten) {
  RecordingHandler handler;
  ASSERT_EQ(XMLSAX::Parse("<r xmlns='urn:d' xmlns:p='urn:p'><p:x/><y/><q:z xmlns:q='urn:q'/></r>", handler),
            std::nullopt);
  EXPECT_THAT(handler.events,
              testing::ElementsAre(L"start {urn:d}r r", L"start {urn:p}x p:x", L"end x", L"start {urn:d}y y", L"end y",
                                   L"start {urn:q}z q:z", L"end z", L"end r"));
}

TEST(SaxReaderTest, ReadsAttributesByQualifiedNameAndByNamespace) {
  struct Handler : RecordingHandler {
    void StartElement(const std::wstring&, const std::wstring&, const std::wstring&,
                      const XMLSAX::Attributes& a) override {
      values = {a.Value(L"id"), a.Value(L"x:rel"), a.Value(L"urn:x", L"rel"), a.Value(L"missing"),
                a.Value(L"urn:y", L"rel")};
    }
    std::vector<std::wstring> values;
  } handler;
  ASSERT_EQ(XMLSAX::Parse("<a xmlns:x='urn:x' id='7' x:rel='up' empty=''/>", handler), std::nullopt);
  EXPECT_THAT(handler.values, testing::ElementsAre(L"7", L"up", L"up", L"", L""));
  // Names that only begin or end like an attribute's are other names.
  struct Prefixes : RecordingHandler {
    void StartElement(const std::wstring&, const std::wstring&, const std::wstring&,
                      const XMLSAX::Attributes& a) override {
      values = {a.Value(L"i"), a.Value(L"idx"), a.Value(L"x:re"), a.Value(L"urn:x", L"relation"),
                a.Value(L"urn:xy", L"rel"), a.Value(L"\u00E9t\u00E9")};
    }
    std::vector<std::wstring> values;
  } prefixes;
  ASSERT_EQ(XMLSAX::Parse("<a xmlns:x='urn:x' id='7' x:rel='up' \xC3\xA9t\xC3\xA9='summer'/>", prefixes), std::nullopt);
  EXPECT_THAT(prefixes.values, testing::ElementsAre(L"", L"", L"", L"", L"", L"summer"));
}

TEST(SaxReaderTest, NamesAreEachDocumentsOwnWhateverTheReaderReadBefore) {
  // Each thread's reader keeps the names it has seen; the same names in later
  // documents, bound to other namespaces or none, must come out as written.
  std::string manyNames = "<r>";
  for (int i = 0; i < 5000; ++i) manyNames += "<n" + std::to_string(i) + "/>";
  manyNames += "</r>";
  struct Case {
    std::string document;
    std::vector<std::wstring> events;
  };
  const std::vector<Case> cases = {
      {"<p:r xmlns:p='urn:one'><p:x a='1'/></p:r>", {L"start {urn:one}r p:r", L"start {urn:one}x p:x", L"end x", L"end r"}},
      {"<p:r xmlns:p='urn:two'><p:x xmlns:p='urn:three'/></p:r>",
       {L"start {urn:two}r p:r", L"start {urn:three}x p:x", L"end x", L"end r"}},
      {"<r><x/></r>", {L"start {}r r", L"start {}x x", L"end x", L"end r"}},
      {manyNames, {}},
      {"<q:r xmlns:q='urn:one'><x xmlns='urn:d'/></q:r>",
       {L"start {urn:one}r q:r", L"start {urn:d}x x", L"end x", L"end r"}},
  };
  for (int round = 0; round < 2; ++round) {
    for (const auto& c : cases) {
      RecordingHandler handler;
      ASSERT_EQ(XMLSAX::Parse(c.document, handler), std::nullopt) << c.document.substr(0, 40);
      if (c.events.empty()) {
        EXPECT_EQ(handler.events.size(), 10002u);
        EXPECT_EQ(handler.events.at(3999), L"start {}n1999 n1999");
      } else {
        EXPECT_EQ(handler.events, c.events) << c.document;
      }
    }
  }
}

TEST(SaxReaderTest, DetectsTheEncoding) {
  struct Case {
    std::string document;
    std::wstring text;
  };
  const std::string utf16 = std::string("\xFF\xFE<\0a\0>\0\xE9\0<\0/\0a\0>\0", 18);
  const std::vector<Case> cases = {
      {"<a>\xC3\xA9\xF0\x9F\x98\x80</a>", L"\u00E9\U0001F600"},
      {"<?xml version='1.0' encoding='ISO-8859-1'?><a>\xE9</a>", L"\u00E9"},
      {utf16, L"\u00E9"},
  };
  for (const auto& c : cases) {
    RecordingHandler handler;
    EXPECT_EQ(XMLSAX::Parse(c.document, handler), std::nullopt);
    EXPECT_EQ(handler.Text(), c.text);
  }
}

TEST(SaxReaderTest, TheFirstErrorEndsTheParse) {
  // Namespace errors included, after which the parser itself would go on.
  for (const std::string document : {"<r xmlns:g='urn:g'><a/><g:0x1/><b/></r>", "<r><a/><p:x/><b/></r>",
                                     "<r><a/><x a='1' a='2'/><b/></r>"}) {
    RecordingHandler handler;
    EXPECT_TRUE(XMLSAX::Parse(document, handler).has_value()) << document;
    EXPECT_THAT(handler.events, testing::ElementsAre(L"start {}r r", L"start {}a a", L"end a")) << document;
  }
}

TEST(SaxReaderTest, ANamespaceThatIsNoUriIsStillANamespace) {
  // A calendar server's property sets have braces in their names.
  RecordingHandler handler;
  ASSERT_EQ(XMLSAX::Parse("<r xmlns:f='http://example.org/id/{0006}/' xmlns:g='rel'><f:a/><g:b/></r>", handler),
            std::nullopt);
  EXPECT_THAT(handler.events, testing::ElementsAre(L"start {}r r", L"start {http://example.org/id/{0006}/}a f:a",
                                                   L"end a", L"start {rel}b g:b", L"end b", L"end r"));
}

TEST(SaxReaderTest, ReportsDocumentsThatAreNotWellFormed) {
  for (const std::string document :
       {"", "<a><b></a>", "<a>", "not xml", "<a x='1' x='2'/>", "<a>&undefined;</a>",
        "<?xml version='1.0' encoding='no-such-encoding'?><a/>", "<a/><b/>", "<p:a xmlns:q='urn:q'/>", "<a>\xC3</a>"}) {
    RecordingHandler handler;
    const auto error = XMLSAX::Parse(document, handler);
    EXPECT_TRUE(error.has_value()) << document;
    if (error) {
      EXPECT_FALSE(error->empty());
    }
  }
}

std::string Repeated(const std::string& part, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += part;
  return out;
}

// Elements nested `depth` deep and closed again, with text in the innermost.
std::string Nested(int depth, const std::string& open = "<a>", const std::string& close = "</a>") {
  return Repeated(open, depth) + "x" + Repeated(close, depth);
}

TEST(SaxReaderTest, ElementsNestedPastTheLimitEndTheParseBeforeTheHandlerSeesThem) {
  struct Case {
    const char* what;
    std::string document;
  };
  const std::string prefixed = "<p:a xmlns:p='urn:p'>";
  const std::vector<Case> cases = {
      {"one level too deep", Nested(XMLSAX::kMaxDepth + 1)},
      {"one level too deep, each with a namespace of its own", Nested(XMLSAX::kMaxDepth + 1, prefixed, "</p:a>")},
      {"too deep after a full-depth sibling",
       "<r>" + Nested(XMLSAX::kMaxDepth - 1) + Nested(XMLSAX::kMaxDepth) + "</r>"},
      // 300 KB from a peer: without the limit the parser's work grows with
      // the square of the depth, and this took seconds.
      {"100 000 elements never closed", Repeated("<a>", 100000)},
      {"a default namespace, 200 000 never closed", "<r xmlns='urn:x'>" + Repeated("<a>", 200000)},
  };
  for (const auto& c : cases) {
    RecordingHandler handler;
    const auto error = XMLSAX::Parse(c.document, handler);
    ASSERT_TRUE(error.has_value()) << c.what;
    EXPECT_THAT(*error, testing::HasSubstr("nested deeper than 64 levels")) << c.what;
    const auto starts = std::count_if(handler.events.begin(), handler.events.end(),
                                      [](const std::wstring& event) { return event.starts_with(L"start"); });
    const auto ends = static_cast<long>(handler.events.size()) - starts;
    EXPECT_EQ(starts - ends, XMLSAX::kMaxDepth) << c.what;
    EXPECT_TRUE(handler.Text().empty() || handler.Text() == L"x") << c.what;
  }
}

TEST(SaxReaderTest, ElementsNestedToTheLimitAreRead) {
  for (const auto& document : {Nested(XMLSAX::kMaxDepth), "<r>" + Repeated(Nested(XMLSAX::kMaxDepth - 1), 3) + "</r>"}) {
    RecordingHandler handler;
    EXPECT_EQ(XMLSAX::Parse(document, handler), std::nullopt);
    EXPECT_THAT(handler.Text(), testing::StartsWith(L"x"));
  }
  // The depth is the document's own: a refused one leaves nothing for the next.
  RecordingHandler tooDeep;
  ASSERT_TRUE(XMLSAX::Parse(Nested(XMLSAX::kMaxDepth + 1), tooDeep).has_value());
  RecordingHandler next;
  EXPECT_EQ(XMLSAX::Parse(Nested(XMLSAX::kMaxDepth), next), std::nullopt);
  EXPECT_EQ(next.Text(), L"x");
}

TEST(SaxReaderTest, AnExceptionFromTheHandlerEndsTheParse) {
  struct Throwing : RecordingHandler {
    void StartElement(const std::wstring& uri, const std::wstring& local, const std::wstring& q,
                      const XMLSAX::Attributes& a) override {
      RecordingHandler::StartElement(uri, local, q, a);
      if (local == L"bad") throw XMLSAX::ParseException("Invalid uri");
    }
  } handler;
  try {
    XMLSAX::Parse("<a><bad/><c/></a>", handler);
    FAIL() << "no exception";
  } catch (const XMLSAX::ParseException& e) {
    EXPECT_STREQ(e.what(), "Invalid uri");
  }
  EXPECT_EQ(handler.events.size(), 2u);
  // The reader is whole again for the next document.
  RecordingHandler next;
  EXPECT_EQ(XMLSAX::Parse("<a/>", next), std::nullopt);
}

}  // namespace

namespace {

TEST(SaxReaderTest, AParseFromInsideAnotherGetsItsOwnReader) {
  struct Nesting : RecordingHandler {
    void StartElement(const std::wstring& uri, const std::wstring& local, const std::wstring& q,
                      const XMLSAX::Attributes& a) override {
      RecordingHandler::StartElement(uri, local, q, a);
      if (local == L"outer") inner = XMLSAX::Parse("<inner>x</inner>", innerHandler);
    }
    RecordingHandler innerHandler;
    std::optional<std::string> inner = "not run";
  } handler;
  EXPECT_EQ(XMLSAX::Parse("<outer>y</outer>", handler), std::nullopt);
  EXPECT_EQ(handler.inner, std::nullopt);
  EXPECT_EQ(handler.innerHandler.Text(), L"x");
  EXPECT_EQ(handler.Text(), L"y");
}

// A worker thread that parses on request and ends when it is destroyed.
class ParsingThread {
 public:
  ParsingThread() : thread_([this] { Run(); }) {}
  ~ParsingThread() {
    {
      const std::lock_guard lock(mutex_);
      stop_ = true;
    }
    changed_.notify_all();
    thread_.join();
  }

  bool Parses(const std::string& document) {
    std::unique_lock lock(mutex_);
    document_ = document;
    changed_.notify_all();
    changed_.wait(lock, [this] { return !document_; });
    return parsed_;
  }

 private:
  void Run() {
    std::unique_lock lock(mutex_);
    while (true) {
      changed_.wait(lock, [this] { return stop_ || document_; });
      if (stop_) return;
      RecordingHandler handler;
      parsed_ = !XMLSAX::Parse(*document_, handler);
      document_.reset();
      changed_.notify_all();
    }
  }

  std::mutex mutex_;
  std::condition_variable changed_;
  std::optional<std::string> document_;
  bool parsed_ = false;
  bool stop_ = false;
  std::thread thread_;
};

TEST(SaxReaderDeathTest, AThreadThatEndsAtExitLeavesNothingBehind) {
  // A process of its own, in which the parser has not been used yet.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        // Made before the parser's first use, so destroyed after everything
        // the parser made at exit: its thread's reader goes last.
        static ParsingThread worker;
        std::exit(worker.Parses("<a>x</a>") ? 0 : 2);
      },
      testing::ExitedWithCode(0), "");
}

TEST(SaxReaderTest, ThreadsParseAtTheSameTime) {
  std::atomic<int> good{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&good, t] {
      for (int i = 0; i < 200; ++i) {
        RecordingHandler handler;
        const std::string text = std::to_string(t) + "-" + std::to_string(i);
        if (!XMLSAX::Parse("<a>" + text + "</a>", handler) && handler.Text() == brisol::Utf8ToWide(text)) ++good;
      }
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(good, 800);
}

}  // namespace
