#include "engine/activation/activation_data.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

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
  const std::vector<std::string> texts = {
      "",
      "not json",
      "[\"userId\"]",
      "{\"userId\":\"a\",\"ticket\":\"t\",\"baseUrl\":\"b\"}",
      "{\"userId\":\"a\",\"ticket\":7,\"baseUrl\":\"b\",\"domain\":\"d\"}",
  };
  for (const std::string& text : texts) {
    EXPECT_THROW(mdl::ParseActivationData(text), mdl::ActivationDataException) << text;
  }
}

}  // namespace
