#include "engine/settings/activation_data.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "brisolutils/text_conversions.h"

namespace {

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

TEST(ActivationDataTest, ReadsTheFourMembersAndIgnoresOthers) {
  EXPECT_EQ(mdl::ParseActivationData(
                R"({"expires": 3600, "domain": "d", "baseUrl": "https://b", "ticket": "T", "userId": "u"})"),
            (mdl::ActivationData{L"u", L"T", L"https://b", L"d"}));
}

TEST(ActivationDataTest, TextThatIsNoCompleteRecordThrows) {
  const char* const texts[] = {
      "",
      "not json",
      R"(["userId", "ticket", "baseUrl", "domain"])",
      R"({"userId": "u", "ticket": "T", "baseUrl": "https://b"})",
      R"({"userId": "u", "ticket": 7, "baseUrl": "https://b", "domain": "d"})",
  };
  for (const char* text : texts) {
    EXPECT_THROW(mdl::ParseActivationData(text), mdl::ActivationDataError) << text;
  }
}

}  // namespace
