#include "engine/account/security_manager.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include <boost/make_shared.hpp>

#include "engine/http/test/fake_account.h"
#include "engine/remote_settings/remote_settings.h"

namespace {

boost::shared_ptr<mdl::IRemoteSettings> WithSrtpSupport(const std::optional<std::string>& support) {
  const std::string element = support ? "<srtp-support>" + *support + "</srtp-support>" : "";
  return boost::make_shared<mdl::RemoteSettings>("<user-info><security-settings>" + element +
                                                 "</security-settings></user-info>");
}

TEST(SecurityManagerTest, SrtpModeFollowsTheCurrentConfiguration) {
  const std::pair<std::optional<std::string>, mdl::ISecurityManager::SrtpMode> rows[] = {
      {"off", mdl::ISecurityManager::SrtpOff},
      {"prefer", mdl::ISecurityManager::SrtpPrefer},
      {"mandatory", mdl::ISecurityManager::SrtpMandatory},
      {"Mandatory", mdl::ISecurityManager::SrtpPrefer},
      {"", mdl::ISecurityManager::SrtpPrefer},
      {std::nullopt, mdl::ISecurityManager::SrtpPrefer},
  };
  boost::shared_ptr<mdl::IRemoteSettings> current;
  const mdl::SecurityManager manager([&current] { return current; }, mdl::ISecurityManager::SrtpPrefer);
  EXPECT_EQ(manager.GetSrtpMode(), mdl::ISecurityManager::SrtpPrefer) << "no configuration yet";
  for (const auto& row : rows) {
    current = WithSrtpSupport(row.first);
    EXPECT_EQ(manager.GetSrtpMode(), row.second) << row.first.value_or("(none)");
  }
}

// As the account makes it: default "off", read from the account's
// configuration of the moment.
TEST(SecurityManagerTest, TheAccountsManagerReadsTheAccountsCurrentConfiguration) {
  httptest::FakeSettings settings;
  httptest::FakeEngine engine(nullptr);
  httptest::FakeAccount account(engine, settings);
  const mdl::SecurityManager manager(&account, mdl::ISecurityManager::SrtpOff);
  EXPECT_EQ(manager.GetSrtpMode(), mdl::ISecurityManager::SrtpOff) << "no configuration yet";
  account.remoteSettings = WithSrtpSupport("Mandatory");
  EXPECT_EQ(manager.GetSrtpMode(), mdl::ISecurityManager::SrtpOff);
  account.remoteSettings = WithSrtpSupport("mandatory");
  EXPECT_EQ(manager.GetSrtpMode(), mdl::ISecurityManager::SrtpMandatory);
}

}  // namespace
