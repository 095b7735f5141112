#pragma once
// A SIP user agent that hands out the subscription factories a test made
// over its own dialog usage manager, and an engine and account around it:
// for managers that reach their factories through the account.

#include <optional>

#include "engine/http/test/fake_account.h"
#include "engine/sip/iua_services.h"
#include "resip/dum/dialog_usage_manager.h"
#include "resip/dum/master_profile.h"

namespace doubles {

struct UserAgentDouble : mdl::IUAServices {
  explicit UserAgentDouble(resip::DialogUsageManager& d) : dum(d) {}
  mdl::SessionFactory* GetSessionFactory() override { return nullptr; }
  mdl::RegistrationHandler* GetRegistrationHandler() override { return nullptr; }
  mdl::IKeepAliveManager* GetKeepAliveManager() override { return nullptr; }
  void CloseConnections() override {}
  void Shutdown() override {}
  resip::DialogUsageManager* GetDum() override { return &dum; }
  void InitDnsResolver() override {}
  resip::SharedPtr<resip::MasterProfile> GetMasterProfile() override { return nullptr; }
  mdl::AppConfigDataUac* GetAppConfigDataUac() override { return nullptr; }
  mdl::IAdHocConferenceUac* GetAdHocConferenceUac() override { return nullptr; }
  mdl::IMwiUac* GetMwiUac() override { return mwi; }
  mdl::IQueueUac* GetQueueUac() override { return queues; }
  mdl::IPresenceUac* GetPresenceUac() override { return presence; }
  mdl::IDialogUac* GetDialogUac() override { return dialogs; }

  resip::DialogUsageManager& dum;
  mdl::IPresenceUac* presence = nullptr;
  mdl::IDialogUac* dialogs = nullptr;
  mdl::IMwiUac* mwi = nullptr;
  mdl::IQueueUac* queues = nullptr;
};

struct EngineWithUserAgent : httptest::FakeEngine {
  explicit EngineWithUserAgent(mdl::IUAServices& ua) : httptest::FakeEngine(nullptr), userAgent(ua) {}
  mdl::IUAServices* GetUserAgent() override { return &userAgent; }
  mdl::IUAServices& userAgent;
};

// An account whose address of record and SIP profile the test sets, on an
// engine with the user agent above.
struct SubscribingAccount {
  explicit SubscribingAccount(resip::DialogUsageManager& dum) : ua(dum) {}

  UserAgentDouble ua;
  EngineWithUserAgent engine{ua};
  httptest::FakeSettings settings;
  httptest::FakeAccount account{engine, settings};
};

}  // namespace doubles
