#include "engine/account/sip_identity.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

#include "../../../brisolutils/test/log_capture.h"
#include "engine/http/test/fake_account.h"
#include "engine/remote_settings/remote_settings.h"
#include "platform/linux/user_key_security.h"
#include "resip/dum/user_profile.h"
#include "settings/settings_manager.h"
#include "support/temp_dir.h"

namespace {

std::string Document(const std::string& user, const std::string& sipServer, const std::string& timers = "") {
  return "<user-info><user-settings>" + user + "</user-settings><sip-server-settings>" + sipServer +
         "</sip-server-settings>" + (timers.empty() ? "" : "<configuration-settings>" + timers + "</configuration-settings>") +
         "</user-info>";
}

struct Expected {
  const char* aor;
  std::optional<resip::UserProfile::DigestCredential> credential;  // for the realm "example.org"
  const char* proxy;                                                // empty: none
  std::uint32_t registration, subscription, session;
};

// Each document is configured after the one before on the same profile, as
// the account does when the server hands out a new one: what a document
// lacks must not stay from the one before.
TEST(SipIdentityTest, TakesTheIdentityOfEachDocumentAndKeepsNothingOfTheOneBefore) {
  httptest::FakeSettings local;
  local.values[L"/server/user-pwd"] = L"local-secret";
  const std::string realm = "<realm>example.org</realm><domain>example.org</domain>";
  struct Case {
    const char* name;
    std::string document;
    const wchar_t* testProxy;
    Expected expected;
  };
  const Case cases[] = {
      {"a hashed password and a proxy",
       Document("<display-name>Åsa Berg</display-name><user-id>asa</user-id><user-password>0123abcd</user-password>",
                realm + "<proxy>sip:proxy.example.org:5061;transport=tls</proxy>",
                "<registration-expires>600</registration-expires><subscription-expires>1200</subscription-expires>"
                "<session-expires>90</session-expires>"),
       L"",
       {"\"Åsa Berg\" <sip:asa@example.org>", resip::UserProfile::DigestCredential{"example.org", "asa", "0123abcd", true},
        "sip:proxy.example.org:5061;transport=tls", 600, 1200, 90}},
      {"no password, no proxy: the local password, and the old proxy goes",
       Document("<user-id>asa</user-id>", realm), L"",
       {"<sip:asa@example.org>", resip::UserProfile::DigestCredential{"example.org", "asa", "local-secret", false}, "",
        3600, 3600, 1800}},
      {"no user: no credential, the old one goes", Document("<user-password>0123abcd</user-password>", realm), L"",
       {"<sip:example.org>", std::nullopt, "", 3600, 3600, 1800}},
      {"the test proxy wins", Document("<user-id>bo</user-id>", realm + "<proxy>sip:proxy.example.org</proxy>"),
       L"sip:test.example.org:5070",
       {"<sip:bo@example.org>", resip::UserProfile::DigestCredential{"example.org", "bo", "local-secret", false},
        "sip:test.example.org:5070", 3600, 3600, 1800}},
      {"a proxy that is no SIP URI", Document("<user-id>bo</user-id>", realm + "<proxy>not a uri</proxy>"), L"",
       {"<sip:bo@example.org>", resip::UserProfile::DigestCredential{"example.org", "bo", "local-secret", false}, "",
        3600, 3600, 1800}},
  };
  resip::UserProfile profile;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    local.values[L"general/test-mode-proxy"] = c.testProxy;
    const mdl::RemoteSettings remote(c.document);
    const resip::NameAddr aor =
        mdl::ConfigureSipIdentity(profile, remote, local, L"<urn:uuid:3f0e2a9c-5b1d-4e7a-9c2f-0123456789ab>");

    EXPECT_EQ(resip::Data::from(aor).str(), c.expected.aor);
    EXPECT_EQ(resip::Data::from(profile.getDefaultFrom()).str(), c.expected.aor);
    const resip::UserProfile::DigestCredential* credential = profile.getDigestCredential("example.org");
    ASSERT_EQ(credential != nullptr, c.expected.credential.has_value());
    if (credential) {
      EXPECT_EQ(credential->user, c.expected.credential->user);
      EXPECT_EQ(credential->password, c.expected.credential->password);
      EXPECT_EQ(credential->isA1Hash, c.expected.credential->isA1Hash);
    }
    EXPECT_EQ(profile.hasOutboundProxy() ? resip::Data::from(profile.getOutboundProxy()).str() : std::string(),
              c.expected.proxy);
    EXPECT_EQ(profile.getDefaultRegistrationTime(), c.expected.registration);
    EXPECT_EQ(profile.getDefaultSubscriptionTime(), c.expected.subscription);
    EXPECT_EQ(profile.getDefaultSessionTime(), c.expected.session);
    EXPECT_EQ(profile.getInstanceId(), "<urn:uuid:3f0e2a9c-5b1d-4e7a-9c2f-0123456789ab>");
    EXPECT_TRUE(profile.clientOutboundEnabled());
    EXPECT_TRUE(profile.gruuEnabled());
    EXPECT_TRUE(profile.getRinstanceEnabled());
    EXPECT_EQ(profile.getRegId(), 1);
  }
}

}  // namespace

namespace {

// Made once per installation and read back ever after, also by a settings
// store opened anew.
TEST(SipIdentityTest, TheInstanceIdIsMadeOnceAndKeptInTheSettings) {
  testsupport::TempDir dir;
  const mdl::SettingsLocation location{dir.Path() / "config.dat", dir.Path() / "data"};
  const auto security = boost::make_shared<mdl::UserKeySecurity>(dir.Path() / "protection.key");
  std::wstring first;
  {
    mdl::SettingsManager settings(location, security);
    testsupport::LogCapture capture;
    first = mdl::SipInstanceId(settings);
    const auto lines = capture.Lines();
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const std::string& l) { return l.find("Generated new Instance Id") != std::string::npos; }),
              1);
    ASSERT_EQ(first.size(), 10u + 36u + 1u);
    EXPECT_EQ(first.substr(0, 10), L"<urn:uuid:");
    EXPECT_EQ(first.back(), L'>');
    EXPECT_EQ(settings.GetString(L"server/instance", L""), first);
  }
  mdl::SettingsManager again(location, security);
  testsupport::LogCapture capture;
  EXPECT_EQ(mdl::SipInstanceId(again), first);
  EXPECT_TRUE(capture.Lines().empty());
}

}  // namespace
