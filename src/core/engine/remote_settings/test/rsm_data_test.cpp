#include "engine/remote_settings/rsm_data.h"

#include <cstdint>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "brisolutils/text_conversions.h"
#include "engine/http/test/fake_account.h"
#include "engine/settings/setting_not_found.h"

namespace {

const std::string kKey = "b2974cb167385e";
const std::wstring kUrl = L"https://pbx.example.org/vozerudiv/userinfo.xml?version=1.0.0.0&t=SECRET-1";
const std::string kDocument = "<user-info><user-settings><user-id>\xc3\x85sa</user-id></user-settings></user-info>";

TEST(RSMDataTest, KeepsTheDocumentEncipheredAndTheTicketOutOfSight) {
  const auto data = mdl::RSMData::Create(kKey, kDocument, 1700000000, 1800, kUrl);
  EXPECT_EQ(data->Document(kKey), kDocument);
  EXPECT_EQ(data->downloadTime, L"1700000000");
  EXPECT_EQ(data->expires, L"1800");
  EXPECT_EQ(data->userName, L"");
  EXPECT_EQ(data->password, L"");

  const std::string json = data->ToJson();
  EXPECT_EQ(json.find("SECRET-1"), std::string::npos) << json;
  EXPECT_EQ(json.find("user-info"), std::string::npos) << json;
  const std::vector<std::string> order = {"\"userName\"", "\"password\"", "\"host\"",
                                          "\"downloadTime\"", "\"expires\"", "\"userInfo\""};
  std::size_t last = 0;
  for (const std::string& member : order) {
    const std::size_t at = json.find(member);
    ASSERT_NE(at, std::string::npos) << member;
    EXPECT_GE(at, last) << member;
    last = at;
  }

  const auto read = mdl::RSMData::FromJson(json);
  EXPECT_EQ(read->host, data->host);
  EXPECT_EQ(read->userInfo, data->userInfo);
  EXPECT_EQ(read->ExpiresIn(1700000100), 1700);
}

TEST(RSMDataTest, TheAddressMatchesOnlyItselfTicketIncluded) {
  const std::wstring host = mdl::RSMData::CacheHost(kUrl);
  EXPECT_EQ(host.find(L"SECRET-1"), std::wstring::npos);
  EXPECT_EQ(host.substr(0, host.find(L"&t=")),
            L"https://pbx.example.org/vozerudiv/userinfo.xml?version=1.0.0.0");
  EXPECT_EQ(host, mdl::RSMData::CacheHost(kUrl));
  EXPECT_NE(host, mdl::RSMData::CacheHost(L"https://pbx.example.org/vozerudiv/userinfo.xml?version=1.0.0.0&t=SECRET-2"));
  EXPECT_NE(host, mdl::RSMData::CacheHost(L"https://pbx.example.org/vozerudiv/userinfo.xml?version=1.0.0.1&t=SECRET-1"));
  EXPECT_EQ(mdl::RSMData::CacheHost(L"https://a/b?x=1&&tt=2"), L"https://a/b?x=1&&tt=2");
  EXPECT_EQ(mdl::RSMData::CacheHost(L"https://a/b"), L"https://a/b");
}

TEST(RSMDataTest, ValidityLeftIsZeroForWhatIsNoNumberOrOutOfRange) {
  struct Row {
    std::wstring downloadTime;
    std::wstring expires;
    std::int64_t now;
    std::int64_t left;
  };
  const Row rows[] = {
      {L"1000", L"60", 1030, 30},
      {L"1000", L"60", 1100, -40},
      {L"1000", L"3000000000", 1000, 3000000000},  // beyond 32 bits
      {L"abc", L"60", 0, 0},
      {L"", L"60", 0, 0},
      {L"1000", L"6 0", 0, 0},
      {L"1000", L"+60", 0, 0},
      {L"9223372036854775807", L"1", 0, 0},
      {L"99999999999999999999", L"1", 0, 0},
  };
  for (const Row& row : rows) {
    mdl::RSMData data;
    data.downloadTime = row.downloadTime;
    data.expires = row.expires;
    EXPECT_EQ(data.ExpiresIn(row.now), row.left) << brisol::WideToUtf8(row.downloadTime + L" " + row.expires);
  }
}

class Settings : public httptest::FakeSettings {
 public:
  std::string GetConfigCacheKey() const override { return kKey; }
};

TEST(RSMDataTest, LoadFindsOnlyAMatchingUnexpiredRecord) {
  Settings settings;
  EXPECT_THROW(mdl::RSMData::Load(settings, L"", L"", kUrl, 1000), mdl::SettingNotFound);

  const auto data = mdl::RSMData::Create(settings.GetConfigCacheKey(), kDocument, 1000, 60, kUrl);
  settings.values[mdl::RSMData::kSettingsKey] = brisol::Utf8ToWide(data->ToJson());
  EXPECT_EQ(mdl::RSMData::Load(settings, L"", L"", kUrl, 1059)->Document(settings.GetConfigCacheKey()), kDocument);
  EXPECT_THROW(mdl::RSMData::Load(settings, L"", L"", kUrl, 1060), mdl::SettingNotFound);
  EXPECT_THROW(mdl::RSMData::Load(settings, L"", L"", kUrl + L"2", 1000), mdl::SettingNotFound);
  EXPECT_THROW(mdl::RSMData::Load(settings, L"alice", L"", kUrl, 1000), mdl::SettingNotFound);

  for (const std::wstring text : {L"not json", L"[]", L"{\"userName\": \"\", \"password\": \"\", \"host\": \"x\"}",
                                  L"{\"userName\": 1, \"password\": \"\", \"host\": \"x\", \"userInfo\": \"\"}"}) {
    settings.values[mdl::RSMData::kSettingsKey] = text;
    EXPECT_THROW(mdl::RSMData::Load(settings, L"", L"", L"x", 0), std::runtime_error) << brisol::WideToUtf8(text);
  }
}

}  // namespace
