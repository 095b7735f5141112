/*
 * Feeds XML strings to XMLSAX::Parse through a SaxTokenHandler whose root token is a
 * RecordingToken, then compares the lines that the tokens logged. The tokens of one run share a
 * single Log by reference, and each child extends its parent's path, so the order of the lines is
 * the order of the callbacks: a child's text and end come before those of its parent. One test
 * leaves the parser out and checks the trimming functions directly under different global locales.
 */
#include "sip_manager/xml/sax_token.h"

#include <locale>
#include <map>

#include "brisolutils/text_conversions.h"
#include "sip_manager/xml/sax_reader.h"
#include "sip_manager/xml/sax_text.h"
#include "sip_manager/xml/xml_exceptions.h"

namespace {

// Tokens that write "<path>=<text>" for every element whose local name is in
// the known set, and "<path> end" after it.
struct Log {
  std::vector<std::wstring> lines;
};

class RecordingToken : public SaxToken {
 public:
  RecordingToken(Log& log, std::wstring path) : log_(log), path_(std::move(path)) {}

  std::unique_ptr<SaxToken> CreateChild(const XMLSAX::Element& child) override {
    // Two names steer the tests: a null token makes the handler ignore the element, and the
    // exception has to travel out through Parse.
    if (child.localName == L"unknown") return nullptr;
    if (child.localName == L"bad") throw XMLSAX::ParseException("Invalid bad");
    std::wstring path = path_ + L"/" + child.qualifiedName;
    if (!child.namespaceUri.empty()) path += L"{" + child.namespaceUri + L"}";
    return std::make_unique<RecordingToken>(log_, path);
  }
  void OnText(const std::wstring& text) override { log_.lines.push_back(path_ + L"=" + text); }
  void OnEnd() override { log_.lines.push_back(path_ + L" end"); }

 private:
  Log& log_;
  std::wstring path_;
};

std::vector<std::wstring> Read(const std::string& document) {
  Log log;
  // The root token stands above the document element, so its empty path makes the first element
  // log as "/r". The log is declared before the handler because the tokens keep a reference to it.
  SaxTokenHandler handler(std::make_unique<RecordingToken>(log, L""));
  const auto error = XMLSAX::Parse(document, handler);
  EXPECT_EQ(error, std::nullopt) << document;
  return log.lines;
}

TEST(SaxTokenTest, EmptyAndBlankElementsDeliverEmptyText) {
  // An element with no text, or only blanks, still gets one OnText call with an empty string
  // before its OnEnd.
  EXPECT_THAT(Read("<r><a/><b> \n\t </b></r>"),
              testing::ElementsAre(L"/r/a=", L"/r/a end", L"/r/b=", L"/r/b end", L"/r=", L"/r end"));
}

TEST(SaxTokenTest, TextIsTrimmedOutsideAndKeptInside) {
  // The pieces around <b> are " x " and " z ". Joined they give " x  z ", and trimming takes only
  // the outer blanks, so two remain inside.
  EXPECT_THAT(Read("<a> x <b>y</b> z </a>"), testing::ElementsAre(L"/a/b=y", L"/a/b end", L"/a=x  z", L"/a end"));
}

TEST(SaxTextTest, WhiteSpaceIsWhatTheGlobalLocaleSaysItIs) {
  struct Case {
    const char* locale;
    std::wstring text;
    std::wstring trimmed;
  };
  const std::vector<Case> cases = {
      {"C", L" \t\n\v\f\r x y \r\n", L"x y"},
      {"C", L"\x1F x \x7F", L"\x1F x \x7F"},
      {"C", L"\u3000x\u00A0", L"\u3000x\u00A0"},
      {"C.UTF-8", L"\u3000\u2003x y\u3000 ", L"x y"},
      {"C.UTF-8", L"\u00E9\u3000", L"\u00E9"},
      {"C.UTF-8", L"\u00A0x", L"\u00A0x"},  // no-break space is no white space to glibc
      {"C", L"", L""},
      {"C", L" \n\t ", L""},
      {"C", L"x", L"x"},
  };
  // The global locale belongs to the whole process, so the former one is kept here and put back
  // after the loop.
  const std::locale before = std::locale::global(std::locale::classic());
  for (const auto& c : cases) {
    // The constructor throws std::runtime_error when the system lacks the named locale, so this
    // test needs C.UTF-8 to be installed.
    std::locale::global(std::locale(c.locale));
    EXPECT_EQ(XMLSAX::TrimWhiteSpace(c.text), c.trimmed) << c.locale << " " << brisol::WideToUtf8(c.text);
    // In place, the same, from a buffer that held a longer text before.
    std::wstring buffer = L"a longer text than any of the cases' texts";
    buffer = c.text;
    XMLSAX::TrimWhiteSpaceInPlace(buffer);
    EXPECT_EQ(buffer, c.trimmed) << c.locale << " " << brisol::WideToUtf8(c.text);
  }
  std::locale::global(before);
}

TEST(SaxTokenTest, TextSplitByReferencesAndCdataArrivesWhole) {
  // "&amp;" becomes "&" in plain text but stays five characters inside CDATA. The last reference
  // lies beyond U+FFFF, a surrogate pair in UTF-16, and has to arrive as one wide character.
  EXPECT_THAT(Read("<a>  Sales &amp; Support &lt;<![CDATA[<b>&amp;]]>&#x41;&#x1F600;  </a>"),
              testing::ElementsAre(L"/a=Sales & Support <<b>&amp;A\U0001F600", L"/a end"));
  EXPECT_THAT(Read("<a>sip:x@y;a=1&amp;b=2</a>"), testing::ElementsAre(L"/a=sip:x@y;a=1&b=2", L"/a end"));
}

TEST(SaxTokenTest, AnElementWithoutTokenIsIgnoredWithEverythingInside) {
  // The nested unknown element shows that the first inner end tag does not stop the skipping. The
  // texts on both sides of the skipped element join to "af".
  EXPECT_THAT(Read("<r>a<unknown>b<c>d</c><unknown>e</unknown></unknown>f</r>"),
              testing::ElementsAre(L"/r=af", L"/r end"));
}

TEST(SaxTokenTest, TokensSeeNamespaceAndQualifiedName) {
  EXPECT_THAT(
      Read("<p:r xmlns:p='urn:p'><c xmlns='urn:d'/></p:r>"),
      testing::ElementsAre(L"/p:r{urn:p}/c{urn:d}=", L"/p:r{urn:p}/c{urn:d} end", L"/p:r{urn:p}=", L"/p:r{urn:p} end"));
}

TEST(SaxTokenTest, AnExceptionFromATokenReachesTheCaller) {
  Log log;
  SaxTokenHandler handler(std::make_unique<RecordingToken>(log, L""));
  // What was logged before the exception stays, but <c/> and the end of <r> are never reported.
  EXPECT_THROW(XMLSAX::Parse("<r><a>1</a><bad what='xy'/><c/></r>", handler), XMLSAX::ParseException);
  EXPECT_THAT(log.lines, testing::ElementsAre(L"/r/a=1", L"/r/a end"));
}

}  // namespace
