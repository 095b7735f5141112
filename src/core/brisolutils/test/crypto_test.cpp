#include "brisolutils/crypto.h"

#include <climits>
#include <set>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

namespace {

std::string Hex(const std::string& bytes) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string hex;
  for (const char byte : bytes) {
    const auto value = static_cast<unsigned char>(byte);
    hex += kDigits[value >> 4];
    hex += kDigits[value & 0x0F];
  }
  return hex;
}

std::string FromHex(const std::string& hex) {
  std::string bytes;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
    bytes += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
  }
  return bytes;
}

struct Rc4Vector {
  std::string key;
  std::string data;
  std::string expectedHex;
};

TEST(Rc4CryptTest, MatchesPublishedVectors) {
  const std::string zeros(16, '\0');
  const std::vector<Rc4Vector> vectors = {
      {"Key", "Plaintext", "BBF316E8D940AF0AD3"},
      {"Wiki", "pedia", "1021BF0420"},
      {"Secret", "Attack at dawn", "45A01F645FC35B383552544B9BF5"},
      // Keystreams at offset 0 from RFC 6229; the second key has bytes
      // above 0x7F, where a signed char would go wrong.
      {FromHex("0102030405"), zeros, "B2396305F03DC027CCC3524A0A1118A8"},
      {FromHex("C109163908EBE51DEBB46227C6CC8B37641910833222772A"), zeros, "54B64E6B5A20B5E2EC84593DC7989DA7"},
  };
  for (const Rc4Vector& v : vectors) {
    EXPECT_EQ(Hex(brisol::Rc4Crypt(v.key, v.data)), v.expectedHex) << "key " << Hex(v.key);
  }
}

TEST(Rc4CryptTest, EmptyKeyOrDataGivesEmpty) {
  const std::vector<std::pair<std::string, std::string>> cases = {{"", "data"}, {"key", ""}, {"", ""}};
  for (const auto& [key, data] : cases) {
    EXPECT_EQ(brisol::Rc4Crypt(key, data), "") << "key '" << key << "' data '" << data << "'";
  }
}

TEST(Rc4CryptTest, TwiceWithOneKeyGivesTheDataBack) {
  const std::string binary("\x00\x01\x7F\x80\xFE\xFF\x00", 7);
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"k", "one-byte key"},
      {binary, binary},
      {std::string(300, '\xA5'), std::string(5000, 'x')},
  };
  for (const auto& [key, data] : cases) {
    const std::string once = brisol::Rc4Crypt(key, data);
    EXPECT_EQ(once.size(), data.size());
    EXPECT_NE(once, data);
    EXPECT_EQ(brisol::Rc4Crypt(key, once), data) << "key " << Hex(key.substr(0, 8));
  }
}

TEST(Rc4CryptTextTest, TransformsTheUtf8Bytes) {
  const std::wstring text = L"\u00C5sa \u20AC \U0001F600";
  const std::string utf8 = "\xC3\x85sa \xE2\x82\xAC \xF0\x9F\x98\x80";
  const std::string sealed = brisol::Rc4CryptText("Key", text);
  EXPECT_EQ(sealed, brisol::Rc4Crypt("Key", utf8));
  EXPECT_EQ(brisol::Rc4Crypt("Key", sealed), utf8);
  EXPECT_EQ(brisol::Rc4CryptText("", text), "");
}

TEST(Md5Test, MatchesTheRfcVectorsInLowerCaseHex) {
  const std::pair<std::string, std::wstring> rows[] = {
      {"", L"d41d8cd98f00b204e9800998ecf8427e"},
      {"abc", L"900150983cd24fb0d6963f7d28e17f72"},
      {"message digest", L"f96b697d7cb7938d525a2f31aaf161d0"},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(brisol::ToHexString(brisol::Md5(row.first)), row.second) << row.first;
  }
  EXPECT_EQ(brisol::ToHexString(std::string("\x00\x0f\xa0\xff", 4)), L"000fa0ff");
}

TEST(MakeKeyMaterialTest, KeyAndKeyFollowedBySalt) {
  const std::vector<std::pair<std::size_t, std::size_t>> lengths = {{16, 14}, {0, 0}, {0, 14}, {32, 0}};
  for (const auto& [keyLength, saltLength] : lengths) {
    const auto [key, keyAndSalt] = brisol::MakeKeyMaterial(keyLength, saltLength);
    EXPECT_EQ(key.size(), keyLength);
    ASSERT_EQ(keyAndSalt.size(), keyLength + saltLength);
    EXPECT_EQ(keyAndSalt.substr(0, keyLength), key);
  }
}

TEST(MakeKeyMaterialTest, EveryDrawIsFresh) {
  // Catches a fixed or repeating source, and a salt copied from the key.
  std::set<std::string> seen;
  for (int i = 0; i < 20; ++i) {
    const auto [key, keyAndSalt] = brisol::MakeKeyMaterial(16, 16);
    EXPECT_TRUE(seen.insert(key).second);
    EXPECT_NE(keyAndSalt.substr(16), key);
  }
}

TEST(MakeKeyMaterialTest, LengthTheGeneratorCantDrawThrows) {
  const std::size_t tooMany = static_cast<std::size_t>(INT_MAX) + 1;
  EXPECT_THROW(brisol::MakeKeyMaterial(tooMany, 0), std::runtime_error);
  EXPECT_THROW(brisol::MakeKeyMaterial(16, tooMany), std::runtime_error);
}

}  // namespace
