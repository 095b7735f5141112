#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/remote_settings/remote_settings.h"
#include "engine/settings/setting_not_found.h"
#include "fake_account.h"
#include "http_test_support.h"

namespace {

using httptest::Outcome;
using httptest::Wide;
using testsupport::FakeAnswer;

// Requests of a signed-in account against a server that challenges for
// credentials once.
class AccountRequestTest : public ::testing::Test, protected httptest::HttpFixture {
 protected:
  AccountRequestTest() : engine_(manager_), account_(engine_, settings_) {
    server_.Script("GET", "/api",
                   {FakeAnswer(401).Header("WWW-Authenticate", "Basic realm=\"pbx\""), FakeAnswer(200, "ok")});
  }

  Outcome Run(const std::string& pathAndQuery) {
    Outcome outcome;
    const mdl::HttpRequestPtr request = Watch(
        boost::make_shared<mdl::MemHttpRequest>(account_, Wide(server_.Url(pathAndQuery)), outcome.OnSuccess(),
                                                outcome.OnFailure()),
        outcome);
    request->Get();
    EXPECT_TRUE(Wait(outcome));
    return outcome;
  }

  testsupport::TempDir temp_;
  testsupport::FakeServer server_{temp_.Path()};
  httptest::FakeSettings settings_;
  httptest::FakeEngine engine_;
  httptest::FakeAccount account_;
};

TEST_F(AccountRequestTest, AnActivatedDeviceSendsItsTicketAndNoCredentials) {
  settings_.activationInfo =
      LR"({"userId": "anna", "ticket": "a+b/c=", "baseUrl": "https://pbx.example.org", "domain": "example.org"})";
  settings_.values[L"/server/user-name"] = L"anna";

  EXPECT_EQ(401, Run("/api?x=1").responseCode);
  std::vector<testsupport::RecordedRequest> received = server_.RequestsTo("/api");
  ASSERT_EQ(1u, received.size());
  EXPECT_EQ("x=1&t=a%2Bb%2Fc%3D", received[0].query);
  EXPECT_FALSE(received[0].Header("Authorization"));

  Run("/api?t=own");
  received = server_.RequestsTo("/api");
  ASSERT_EQ(2u, received.size());
  EXPECT_EQ("t=own", received[1].query);
}

TEST_F(AccountRequestTest, OtherwiseTheConfigurationsUserAuthenticates) {
  account_.remoteSettings = boost::make_shared<mdl::RemoteSettings>(
      "<user-info><user-settings><user-id>asa</user-id></user-settings>"
      "<sip-server-settings><domain>example.org</domain></sip-server-settings></user-info>");
  settings_.values[L"/server/user-name"] = L"ignored";
  settings_.values[L"/server/user-pwd"] = L"pw";

  EXPECT_EQ(200, Run("/api").responseCode);
  const std::vector<testsupport::RecordedRequest> received = server_.RequestsTo("/api");
  ASSERT_EQ(2u, received.size());
  EXPECT_EQ("", received[1].query);
  EXPECT_EQ("Basic YXNhQGV4YW1wbGUub3JnOnB3", received[1].Header("Authorization"));  // asa@example.org:pw
}

TEST_F(AccountRequestTest, WithoutAConfigurationTheStoredUserNameIsUsed) {
  settings_.values[L"/server/user-name"] = L"bo";
  EXPECT_EQ(200, Run("/api").responseCode);
  EXPECT_EQ("Basic Ym86", server_.RequestsTo("/api").at(1).Header("Authorization"));  // "bo:", no password stored

  settings_.values.clear();
  EXPECT_THROW(mdl::MemHttpRequest(account_, Wide(server_.Url("/api")), {}, {}), mdl::SettingNotFound);
}

}  // namespace
