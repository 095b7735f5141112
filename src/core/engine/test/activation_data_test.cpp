#include "engine/activation/activation_data.h"

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "brisolutils/json_input.h"
#include "brisolutils/text_conversions.h"

namespace {

TEST(ActivationDataTest, ReadsTheFourMembers) {
  const mdl::ActivationData data = mdl::ParseActivationData(
      "{\"userId\":\"anna\",\"ticket\":\"t+k/\\u00e9\",\"baseUrl\":\"https://pbx.example\","
      "\"domain\":\"example.org\",\"extra\":1}");
  EXPECT_EQ(L"anna", data.userId);
  EXPECT_EQ(L"t+k/\u00e9", data.ticket);
  EXPECT_EQ(L"https://pbx.example", data.baseUrl);
  EXPECT_EQ(L"example.org", data.domain);
}

TEST(ActivationDataTest, RefusesWhatIsNoRecord) {
  const std::string record = R"({"userId":"a","ticket":"t","baseUrl":"b","domain":"d","extra":)";
  const std::vector<std::string> texts = {
      "",
      "not json",
      "[\"userId\"]",
      "{\"userId\":\"a\",\"ticket\":\"t\",\"baseUrl\":\"b\"}",
      "{\"userId\":\"a\",\"ticket\":7,\"baseUrl\":\"b\",\"domain\":\"d\"}",
      // Deeper than JsonCpp's own limit, which it enforces by throwing.
      std::string(1001, '[') + std::string(1001, ']'),
      // A record, but nested or long beyond what is read from outside.
      record + std::string(brisol::kJsonMaxDepth, '[') + std::string(brisol::kJsonMaxDepth, ']') + "}",
      record + "\"" + std::string(brisol::kJsonMaxLength, 'x') + "\"}",
      // Past a comment's quote, JsonCpp's limit still holds.
      record + "/* \" */" + std::string(brisol::kJsonMaxDepth, '[') + std::string(brisol::kJsonMaxDepth, ']') + "}",
  };
  for (const std::string& text : texts) {
    EXPECT_THROW(mdl::ParseActivationData(text), mdl::ActivationDataException) << text.substr(0, 80);
  }
  // As deep as JSON from outside may nest, with or without a comment.
  const std::string deepest = std::string(brisol::kJsonMaxDepth - 1, '[') + std::string(brisol::kJsonMaxDepth - 1, ']');
  EXPECT_EQ(mdl::ParseActivationData(record + deepest + "}").domain, L"d");
  EXPECT_EQ(mdl::ParseActivationData(record + "/* \" */" + deepest + "}").domain, L"d");
}

TEST(ActivationDataTest, SerialisedRecordReadsBackTheSameFourTexts) {
  const mdl::ActivationData data{L"+4712345678", L"tick\"et\\\u00e9\U0001F600", L"https://pbx.example:8443",
                                 L"example.org"};
  const std::wstring text = mdl::SerializeActivationData(data);
  EXPECT_EQ(mdl::ParseActivationData(brisol::WideToUtf8(text)), data);
  // The members in their own order, one per line.
  const std::size_t user = text.find(L"\"userId\"");
  const std::size_t ticket = text.find(L"\"ticket\"");
  const std::size_t base = text.find(L"\"baseUrl\"");
  const std::size_t domain = text.find(L"\"domain\"");
  EXPECT_TRUE(user < ticket && ticket < base && base < domain && domain != std::wstring::npos) << text;
  EXPECT_EQ(std::count(text.begin(), text.end(), L'\n'), 6) << text;
}

}  // namespace
