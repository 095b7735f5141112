/*
 * Compares the XML a search filter body writes with a full expected string, so attribute order,
 * spacing and the namespace count as much as the values. The cases cover escaping, a cloned filter
 * and received input.
 */
#include "sip_manager/bodies/search_filter_contents.h"

#include "body_test_util.h"

namespace {

using bodytest::Received;
using bodytest::Sent;
using mdl::SearchFilterContents;

std::string Expected(const std::string& highlight, const std::string& query) {
  return "<?xml version=\"1.0\"?>\n<search highlight=\"" + highlight + "\" query=\"" + query + "\" xmlns=\"" +
         "urn:brisol:params:xml:ns:searchfilter\"/>";
}

TEST(SearchFilterContentsTest, WritesTheQueryAndTheHighlightFlag) {
  SearchFilterContents filter;
  EXPECT_EQ(Sent(filter), Expected("false", ""));
  filter.SetQuery(L"M\u00fcller \"Jo\" & <co>\n\t\r");
  filter.SetHighlight(true);
  // Newline, tab and carriage return must leave as character references: an XML reader turns them
  // into spaces when they stand raw in an attribute.
  EXPECT_EQ(Sent(filter), Expected("true", "M\xC3\xBCller &quot;Jo&quot; &amp; &lt;co&gt;&#xA;&#x9;&#xD;"));
  filter.SetHighlight(false);
  EXPECT_EQ(Sent(filter), Expected("false", "M\xC3\xBCller &quot;Jo&quot; &amp; &lt;co&gt;&#xA;&#x9;&#xD;"));
}

TEST(SearchFilterContentsTest, ACopyWritesTheSame) {
  SearchFilterContents filter;
  filter.SetQuery(L"ann");
  EXPECT_EQ(Sent(*filter.clone()), Expected("false", "ann"));
}

TEST(SearchFilterContentsTest, AReceivedFilterIsNeverRead) {
  auto received = Received<SearchFilterContents>("<search query='x' highlight='true'/>");
  received.SetHighlight(true);
  // The received query x is absent here, which shows that the input was dropped.
  EXPECT_EQ(Sent(received), Expected("true", ""));
}

}  // namespace
