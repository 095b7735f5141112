/*
 * Runs three key functions over tables of inputs and expected results: one tells whether a key is
 * acceptable, one turns outside text into a single key component, one brings spellings of a key to
 * a common form. The results of the second are fed back into the first, so a change to either
 * character set must keep the two in step.
 */
#include "engine/settings/setting_key.h"

#include <gtest/gtest.h>

#include "brisolutils/text_conversions.h"

namespace {

TEST(SettingKeyTest, AcceptsOnlyKeysThatStayInTheirSection) {
  const std::pair<std::wstring, bool> rows[] = {
      {L"/general/view", true},
      {L"server/instance", true},
      {L"/configuration/tickets/COMMUNICATION_LOG", true},
      {L"/engine/confData_2", true},
      {L"/view/%2E%2E/x", true},
      {L"/general/version.1", true},
      {L"/general", true},
      {L"", false},
      {L"/", false},
      {L"//general/view", false},
      {L"/general//view", false},
      {L"/general/view/", false},
      {L"/general/../server/user-pwd", false},
      {L"/general/..", false},
      {L"/./general", false},
      {L"/general/a b", false},
      {L"/general/a\\b", false},
      {L"/general/a=b", false},
      {L"/general/[x]", false},
      {L"/general/\u00e4", false},
      {L"/general/\u212aey", false},  // KELVIN SIGN: the file's case folding would make it a "k"
      {L"/general/a\nb", false},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(mdl::IsValidSettingKey(row.first), row.second) << brisol::WideToUtf8(row.first);
  }
}

TEST(SettingKeyTest, EscapedOutsideTextIsOneComponentAndDistinct) {
  const std::pair<std::wstring, std::wstring> rows[] = {
      {L"main", L"main"},
      {L"Standard2-view_1", L"Standard2-view_1"},
      {L"", L"%"},
      {L"%", L"%25"},
      {L"..", L"%2E%2E"},
      {L"a/b", L"a%2Fb"},
      {L"../../server", L"%2E%2E%2F%2E%2E%2Fserver"},
      {L"a b", L"a%20b"},
      {L"\u00e4", L"%C3%A4"},
  };
  for (const auto& row : rows) {
    // The percent sign is escaped as well, so different texts cannot meet in one key: "/" gives
    // "%2F", while the literal text "%2F" would give "%252F".
    const std::wstring escaped = mdl::EscapeSettingKeyPart(row.first);
    EXPECT_EQ(escaped, row.second) << brisol::WideToUtf8(row.first);
    // The part stands between two slashes here, which is why empty text needs its lone "%":
    // without it the key would read "/view//x" and be refused.
    EXPECT_TRUE(mdl::IsValidSettingKey(L"/view/" + escaped + L"/x")) << brisol::WideToUtf8(row.first);
  }
}

TEST(SettingKeyTest, FoldingIgnoresTheLeadingSlashAndLetterCase) {
  EXPECT_EQ(mdl::FoldSettingKey(L"Server/User-Pwd"), L"/server/user-pwd");
  EXPECT_EQ(mdl::FoldSettingKey(L"/configuration/tickets/CALLS"), L"/configuration/tickets/calls");
}

}  // namespace
