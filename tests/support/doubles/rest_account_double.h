#pragma once
// An account for the REST services' tests: a real HTTP manager, the
// configuration document the test gives, tickets ("TICKET<type>"), and the
// cache the test gives.

#include <string>

#include <boost/make_shared.hpp>

#include "support/doubles/account_double.h"
#include "engine/http/http_manager.h"
#include "engine/remote_settings/remote_settings.h"
#include "engine/vcardcache/ivcard_cache.h"

namespace doubles {

struct RestAccountDouble {
  struct Account : httptest::FakeAccount {
    Account(mdl::IEngine& engine, mdl::ISettingsManager& settings, TicketsDouble& tickets)
        : httptest::FakeAccount(engine, settings), tickets_(tickets) {}
    mdl::IUserTicketManager* GetUserTicketManager() override { return &tickets_; }
    mdl::IVcardCache* GetVcardCache() override { return cache; }
    mdl::IVcardCache* cache = nullptr;

   private:
    TicketsDouble& tickets_;
  };

  // The configuration's settings section gets `configuration` (its
  // elements, such as "<comm-log-url>...</comm-log-url>").
  explicit RestAccountDouble(const std::string& configuration = std::string()) {
    settings.values[L"/server/user-name"] = L"alice";
    settings.values[L"/server/user-pwd"] = L"secret";
    Configure(configuration);
  }

  void Configure(const std::string& configuration) {
    account.remoteSettings = boost::make_shared<mdl::RemoteSettings>(
        "<user-info><user-settings><user-id>alice</user-id></user-settings>"
        "<sip-server-settings><domain>example.org</domain></sip-server-settings>"
        "<configuration-settings>" + configuration + "</configuration-settings></user-info>");
  }

  // With the SIP user agent a test sets (none by default).
  struct Engine : httptest::FakeEngine {
    using httptest::FakeEngine::FakeEngine;
    mdl::IUAServices* GetUserAgent() override { return userAgent; }
    mdl::IUAServices* userAgent = nullptr;
  };

  boost::shared_ptr<mdl::HttpManager> http = boost::make_shared<mdl::HttpManager>(nullptr, "VozeRudiv-test/1.0");
  Engine engine{http};
  httptest::FakeSettings settings;
  TicketsDouble tickets;
  Account account{engine, settings, tickets};
};

}  // namespace doubles
