#include "brisolutils/json_input.h"

#include <string>
#include <vector>

#include <boost/property_tree/ptree.hpp>
#include <gtest/gtest.h>

#include "brisolutils/text_conversions.h"

namespace {

using brisol::kJsonMaxDepth;
using brisol::kJsonMaxLength;

std::string Nested(std::size_t depth, const std::string& inner = "1") {
  return std::string(depth, '[') + inner + std::string(depth, ']');
}

struct BoundsCase {
  const char* what;
  std::string text;
  bool accepted;
};

TEST(JsonInputTest, BoundsCountTheNestingOutsideStringsAndTheLength) {
  const std::string atTheLimit = Nested(kJsonMaxDepth);
  const std::vector<BoundsCase> cases = {
      {"flat object", R"({"a":"b","c":[1,2]})", true},
      {"as deep as allowed", atTheLimit, true},
      {"siblings do not add up", Nested(kJsonMaxDepth - 1, "[],[],[]"), true},
      {"brackets inside a string", "[\"" + std::string(1000, '[') + "\"]", true},
      {"an escaped quote keeps the string open", "[\"\\\"" + std::string(1000, '{') + "\"]", true},
      {"an escaped backslash ends before the quote", "[\"\\\\\"" + Nested(kJsonMaxDepth) + "]", false},
      {"one level deeper", Nested(kJsonMaxDepth + 1), false},
      {"objects count too", std::string(kJsonMaxDepth + 1, '{'), false},
      {"unbalanced closers do not earn depth", std::string(100, ']') + Nested(kJsonMaxDepth + 1), false},
      {"as long as allowed", "\"" + std::string(kJsonMaxLength - 2, 'x') + "\"", true},
      {"longer", "\"" + std::string(kJsonMaxLength - 1, 'x') + "\"", false},
  };
  for (const BoundsCase& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.accepted) {
      EXPECT_NO_THROW(brisol::CheckJsonBounds(c.text));
      EXPECT_NO_THROW(brisol::CheckJsonBounds(brisol::Utf8ToWide(c.text)));
    } else {
      EXPECT_THROW(brisol::CheckJsonBounds(c.text), brisol::JsonInputException);
      EXPECT_THROW(brisol::CheckJsonBounds(brisol::Utf8ToWide(c.text)), brisol::JsonInputException);
    }
  }
}

TEST(JsonInputTest, TheTreeReaderTakesDocumentsWithinTheBoundsOnly) {
  const boost::property_tree::wptree tree = brisol::ReadJsonTree(L"{\"a\":{\"b\":\"\u00e9\"},\"n\":[1,2]}");
  EXPECT_EQ(tree.get<std::wstring>(L"a.b"), L"\u00e9");
  EXPECT_EQ(tree.get_child(L"n").size(), 2u);
  EXPECT_EQ(brisol::ReadJsonTree(brisol::Utf8ToWide(Nested(kJsonMaxDepth))).size(), 1u);

  // Far too deep for the reader's own recursion, not JSON, and not closed.
  for (const std::string& text : {std::string(150000, '['), std::string("{\"a\":}"), std::string("[1,2")}) {
    EXPECT_THROW(brisol::ReadJsonTree(brisol::Utf8ToWide(text)), brisol::JsonInputException) << text.substr(0, 20);
  }
}

}  // namespace
