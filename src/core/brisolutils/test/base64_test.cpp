#include "brisolutils/base64.h"

#include <gtest/gtest.h>

namespace {

TEST(Base64Test, EncodesAndDecodesWithPadding) {
  const std::pair<std::string, std::string> rows[] = {
      {"", ""},         {"f", "Zg=="},         {"fo", "Zm8="},
      {"foo", "Zm9v"},  {"foob", "Zm9vYg=="},  {std::string("\0\xff\xfe", 3), "AP/+"},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(mdl::EncodeBase64(row.first), row.second);
    std::string decoded = "unchanged";
    EXPECT_TRUE(mdl::DecodeBase64(row.second, decoded)) << row.second;
    EXPECT_EQ(decoded, row.first) << row.second;
  }
}

TEST(Base64Test, RefusesAnythingElse) {
  for (const char* text : {"Zg=", "Zg=a", "Z===", "=Zg=", " Zg==", "Zm9v\n", "Zm9!", "Zm 9"}) {
    std::string decoded = "unchanged";
    EXPECT_FALSE(mdl::DecodeBase64(text, decoded)) << text;
    EXPECT_EQ(decoded, "unchanged") << text;
  }
}

}  // namespace
