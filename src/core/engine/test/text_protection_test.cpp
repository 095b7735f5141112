#include "engine/text_protection.h"

#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

#include "brisolutils/base64.h"
#include "brisolutils/crypto.h"
#include "brisolutils/text_conversions.h"

namespace {

const std::string kKey = "b2974cb167385e";

TEST(TextProtectionTest, EnciphersUtf8UnderTheKeyAsBase64AndBack) {
  const std::wstring texts[] = {L"<user-info>\u00c5sa \u20ac</user-info>", L"x", std::wstring(1000, L'z')};
  for (const std::wstring& text : texts) {
    const std::wstring protectedText = mdl::EncryptBase64String(kKey, text);
    EXPECT_EQ(protectedText, brisol::Widen(mdl::EncodeBase64(brisol::Rc4Crypt(kKey, brisol::WideToUtf8(text)))));
    EXPECT_EQ(protectedText.find(L"user-info"), std::wstring::npos);
    EXPECT_EQ(mdl::DecryptBase64String(kKey, protectedText), text);
  }
  EXPECT_NE(mdl::EncryptBase64String("another key", texts[0]), mdl::EncryptBase64String(kKey, texts[0]));
}

TEST(TextProtectionTest, EmptyStaysEmptyAndDamageIsRefused) {
  EXPECT_EQ(mdl::EncryptBase64String(kKey, L""), L"");
  EXPECT_EQ(mdl::EncryptBase64String("", L"text"), L"");
  EXPECT_EQ(mdl::DecryptBase64String(kKey, L""), L"");
  for (const std::wstring damaged : {L"not base64!", L"QUJD\u0141", L"QUJ"}) {
    EXPECT_THROW(mdl::DecryptBase64String(kKey, damaged), std::invalid_argument) << brisol::WideToUtf8(damaged);
  }
}

}  // namespace
