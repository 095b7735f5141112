/*
 * Builds mdl::XmlElement trees, writes them into a string and compares the exact bytes, which pins
 * the attribute order, the escaping and the form of empty elements. The last test sends the
 * written document back through XMLSAX::Parse and compares the values that its own token type
 * collects.
 */
#include "sip_manager/xml/write_xml_document.h"

#include <sstream>

#include "sip_manager/xml/sax_reader.h"
#include "sip_manager/xml/sax_token.h"

namespace {

std::string Write(const mdl::XmlElement& root) {
  std::ostringstream out;
  mdl::WriteXmlDocument(out, root);
  return out.str();
}

TEST(WriteXmlDocumentTest, ARootWithoutChildrenIsOneEmptyElementTag) {
  mdl::XmlElement root(L"isComposing");
  root.DeclareNamespace(L"", L"urn:ietf:params:xml:ns:im-iscomposing");
  EXPECT_EQ(Write(root), "<?xml version=\"1.0\"?>\n<isComposing xmlns=\"urn:ietf:params:xml:ns:im-iscomposing\"/>");
}

TEST(WriteXmlDocumentTest, AnEmptyTextNodeGivesStartAndEndTag) {
  mdl::XmlElement root(L"dm:person");
  root.SetAttribute(L"id", L"1");
  // AppendElement returns the new child, so the empty text goes into dm:note. It counts as a child
  // there, whereas caps:MESSAGE has none and is written as a single tag.
  root.AppendElement(L"dm:note").AppendText(L"");
  root.AppendElement(L"caps:MESSAGE");
  EXPECT_EQ(Write(root), "<?xml version=\"1.0\"?>\n<dm:person id=\"1\"><dm:note></dm:note><caps:MESSAGE/></dm:person>");
}

TEST(WriteXmlDocumentTest, OrdersAttributesByNamespaceAndLocalNameWithDeclarationsLast) {
  mdl::XmlElement root(L"search");
  root.DeclareNamespace(L"", L"urn:s");
  root.DeclareNamespace(L"b", L"urn:b");
  // The URI is compared first: the empty one (plain), then urn:a (zeta), then urn:s, where
  // highlight comes before query. The prefix "a:" plays no part in the order.
  root.SetAttribute(L"urn:s", L"query", L"q");
  root.SetAttribute(L"urn:s", L"highlight", L"false");
  root.SetAttribute(L"urn:a", L"a:zeta", L"1");
  root.SetAttribute(L"plain", L"2");
  root.SetAttribute(L"urn:s", L"highlight", L"true");  // replaces
  EXPECT_EQ(Write(root),
            "<?xml version=\"1.0\"?>\n<search plain=\"2\" a:zeta=\"1\" highlight=\"true\" query=\"q\" "
            "xmlns=\"urn:s\" xmlns:b=\"urn:b\"/>");
}

TEST(WriteXmlDocumentTest, EscapesTextAndAttributeValues) {
  mdl::XmlElement root(L"a");
  // The apostrophe stays as it is because values are written between quotation marks.
  root.SetAttribute(L"v", L"\"&<>'\t\n\r x");
  root.AppendText(L"\"&<>'\t\n x");
  EXPECT_EQ(Write(root),
            "<?xml version=\"1.0\"?>\n<a v=\"&quot;&amp;&lt;&gt;'&#x9;&#xA;&#xD; x\">\"&amp;&lt;&gt;'\t\n x</a>");
}

TEST(WriteXmlDocumentTest, WritesUtf8AndLeavesOutWhatXmlCannotCarry) {
  mdl::XmlElement root(L"a");
  root.AppendText(L"\u00E9\u20AC\U0001F600");
  // The length is given because a constructor from the pointer alone would stop at the embedded
  // NUL. The ninth character is the literal's own terminator, and it is dropped like the other
  // one.
  root.AppendText(std::wstring(L"x\u0001\u0008\u000B\uFFFEy\0z", 9));
  EXPECT_EQ(Write(root), "<?xml version=\"1.0\"?>\n<a>\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80xyz</a>");
}

// What the writer produces, the reader takes back unchanged.
TEST(WriteXmlDocumentTest, RoundTripsThroughTheReader) {
  const std::wstring text = L" Sales & <Support> \"quoted\" \u00E9\U0001F600 ";
  const std::wstring attribute = L"a\tb\nc\rd \"&<>";
  mdl::XmlElement root(L"r");
  root.SetAttribute(L"v", attribute);
  root.AppendElement(L"t").AppendText(text);

  struct Result {
    std::wstring attribute;
    std::vector<std::wstring> texts;
  } result;
  // All tokens share one Result. The attribute is copied while the element is being opened, and
  // the texts are added as each element's content is complete.
  class Token : public SaxToken {
   public:
    explicit Token(Result& result) : result_(result) {}
    std::unique_ptr<SaxToken> CreateChild(const XMLSAX::Element& child) override {
      if (child.localName == L"r") result_.attribute = child.attributes.Value(L"v");
      return std::make_unique<Token>(result_);
    }
    void OnText(const std::wstring& text) override { result_.texts.push_back(text); }

   private:
    Result& result_;
  };
  SaxTokenHandler handler(std::make_unique<Token>(result));
  ASSERT_EQ(XMLSAX::Parse(Write(root), handler), std::nullopt);
  EXPECT_EQ(result.attribute, attribute);
  // The reader's tokens trim the blanks at both ends, so the text comes back without them. The
  // empty string after it is the text of r, which ends after its child t.
  EXPECT_THAT(result.texts, testing::ElementsAre(L"Sales & <Support> \"quoted\" \u00E9\U0001F600", L""));
}

}  // namespace
