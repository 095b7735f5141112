#include "engine/moxtra/moxtra_documents.h"

#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "brisolutils/text_conversions.h"

namespace {

using mdl::moxtra::ReadAccessToken;
using mdl::moxtra::ReadCredentials;

TEST(MoxtraDocumentsTest, ReadsTheCredentialsWithTheirLinkedOrganisations) {
  const auto credentials = ReadCredentials(LR"({
      "clientId": "id", "clientSecret": "secret", "orgId": "org", "appUrl": "https://app", "jsUrl": "https://js",
      "mode": "sandbox", "extra": true,
      "linkedOrganisations": {"organisations": [
        {"domain": "a.example", "collaborationOrgId": "A1"},
        {"collaborationOrgId": "no-domain"},
        {"domain": "b.example", "collaborationOrgId": ""},
        {"domain": "a.example", "collaborationOrgId": "A2"},
        {"domain": "c.\u00e9xample", "collaborationOrgId": "C"}]}})");
  EXPECT_EQ(L"id", credentials.clientId);
  EXPECT_EQ(L"secret", credentials.clientSecret);
  EXPECT_EQ(L"org", credentials.orgId);
  EXPECT_EQ(L"", credentials.apiUrl);
  EXPECT_EQ(L"https://app", credentials.appUrl);
  EXPECT_EQ(L"https://js", credentials.scriptUrl);
  EXPECT_EQ(L"", credentials.socketUrl);
  EXPECT_EQ(L"sandbox", credentials.mode);
  const std::map<std::wstring, std::wstring> linked = {{L"a.example", L"A1"}, {L"c.\u00e9xample", L"C"}};
  EXPECT_EQ(linked, credentials.linkedOrganisations);
}

TEST(MoxtraDocumentsTest, RefusesCredentialsWithoutARequiredKey) {
  const std::vector<std::wstring> documents = {
      LR"({"clientSecret": "s", "orgId": "o", "mode": "m"})",
      LR"({"clientId": "i", "orgId": "o", "mode": "m"})",
      LR"({"clientId": "i", "clientSecret": "s", "mode": "m"})",
      LR"({"clientId": "i", "clientSecret": "s", "orgId": "o"})",
      L"not json",
      // Nested deeper than the reader's stack would take.
      L"{\"clientId\": " + std::wstring(150000, L'['),
  };
  for (const std::wstring& document : documents) {
    EXPECT_ANY_THROW(ReadCredentials(document)) << brisol::WideToUtf8(document.substr(0, 80));
  }
  EXPECT_TRUE(ReadCredentials(LR"({"clientId": "i", "clientSecret": "s", "orgId": "o", "mode": "m",
                                   "linkedOrganisations": {}})")
                  .linkedOrganisations.empty());
}

TEST(MoxtraDocumentsTest, ReadsTheTokenWithAnIntegerLifetimeOnly) {
  const auto token =
      ReadAccessToken(LR"({"access_token": "tok", "token_type": "bearer", "scope": "all", "expires_in": 3600})");
  EXPECT_EQ(L"tok", token.accessToken);
  EXPECT_EQ(L"bearer", token.tokenType);
  EXPECT_EQ(L"all", token.scope);
  EXPECT_EQ(3600, token.lifetime);

  const std::vector<std::wstring> refused = {
      LR"({"token_type": "bearer", "scope": "all", "expires_in": 3600})",
      LR"({"access_token": "tok", "scope": "all", "expires_in": 3600})",
      LR"({"access_token": "tok", "token_type": "bearer", "expires_in": 3600})",
      LR"({"access_token": "tok", "token_type": "bearer", "scope": "all"})",
      LR"({"access_token": "tok", "token_type": "bearer", "scope": "all", "expires_in": "soon"})",
      LR"({"access_token": "tok", "token_type": "bearer", "scope": "all", "expires_in": 36.5})",
      LR"({"error": "server error"})",
      L"{\"access_token\": " + std::wstring(150000, L'['),
  };
  for (const std::wstring& document : refused) {
    EXPECT_ANY_THROW(ReadAccessToken(document)) << brisol::WideToUtf8(document.substr(0, 80));
  }
}

}  // namespace
