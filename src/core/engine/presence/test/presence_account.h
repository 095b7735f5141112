#pragma once
// An account just real enough for the presence services: its settings, its
// configuration document, its tickets and the engine it asks for HTTP (and
// SIP, when the engine is a real one).

#include <memory>
#include <string>

#include <boost/make_shared.hpp>

#include "support/doubles/account_double.h"
#include "engine/http/test/fake_account.h"
#include "engine/remote_settings/remote_settings.h"

namespace presencetest {

// "<user-info>" with the given user and configuration settings (inner XML).
inline std::string UserInfo(const std::string& userSettings, const std::string& configurationSettings = "",
                            const std::string& domain = "127.0.0.1") {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><user-info><user-settings><user-id>alice</user-id>" + userSettings +
         "</user-settings><sip-server-settings><domain>" + domain + "</domain></sip-server-settings>"
         "<configuration-settings>" + configurationSettings + "</configuration-settings></user-info>";
}

class PresenceAccount : public httptest::FakeAccount {
 public:
  PresenceAccount(mdl::IEngine& engine, mdl::ISettingsManager& settings) : FakeAccount(engine, settings) {}

  void Configure(const std::string& document) { remoteSettings = boost::make_shared<mdl::RemoteSettings>(document); }

  mdl::IUserTicketManager* GetUserTicketManager() override { return &tickets; }
  void NotifyServiceNodeRestart() override { ++nodeRestarts; }

  doubles::TicketsDouble tickets;
  int nodeRestarts = 0;
};

}  // namespace presencetest
