#pragma once
// An account for the contact tests: local settings with a data folder and
// change signals, account events, a configuration, and the managers the
// contact model asks the account for, each set by the test.

#include <map>
#include <memory>
#include <string>

#include <boost/make_shared.hpp>

#include "engine/http/test/fake_account.h"
#include "engine/remote_settings/remote_settings.h"

namespace contacttest {

class Settings : public httptest::FakeSettings {
 public:
  std::wstring dataDirectory;
  std::map<std::wstring, int> ints;

  int GetInt(const std::wstring& key, int defaultValue) const override {
    const auto found = ints.find(key);
    return found == ints.end() ? defaultValue : found->second;
  }
  std::wstring GetDataDirectory(bool) const override { return dataDirectory; }
  ChangeSignal::Connection ConnectOnChanged(const std::wstring& key, const ChangeSignal::Slot& slot) override {
    return changed_[key].Connect(slot);
  }
  // Sets the value and tells its listeners, as a commit does.
  void Change(const std::wstring& key, const std::wstring& value) {
    values[key] = value;
    changed_[key]();
  }

 private:
  std::map<std::wstring, ChangeSignal> changed_;
};

class Account : public httptest::FakeAccount {
 public:
  Account(mdl::IEngine& engine, Settings& settings) : httptest::FakeAccount(engine, settings) {}

  mdl::IVcardCache* vcardCache = nullptr;
  mdl::IContactListManager* contactListManager = nullptr;
  mdl::contact::IContactManager* contactManager = nullptr;
  mdl::IRemoteSettingsManager* remoteSettingsManager = nullptr;
  Network::IServiceManager* serviceManager = nullptr;
  int serviceNodeRestarts = 0;

  mdl::IVcardCache* GetVcardCache() override { return vcardCache; }
  mdl::IContactListManager* GetContactListManager() override { return contactListManager; }
  mdl::contact::IContactManager* GetContactManager() override { return contactManager; }
  mdl::IRemoteSettingsManager* GetRemoteSettingsManager() override { return remoteSettingsManager; }
  Network::IServiceManager* GetServiceManager() override { return serviceManager; }
  void NotifyServiceNodeRestart() override { ++serviceNodeRestarts; }
  EventSignal::Connection ConnectOnEvent(const EventSignal::Slot& slot) override { return events_.Connect(slot); }
  void Fire(mdl::UserAccountEvent::Kind kind) { events_(boost::make_shared<mdl::UserAccountEvent>(kind)); }
  // A configuration of that domain whose presence URL names the server.
  void Configure(const std::string& domain, const std::string& serverUrl, const std::string& more = "") {
    remoteSettings = boost::make_shared<mdl::RemoteSettings>(
        "<user-info><user-settings><user-id>alice</user-id></user-settings><sip-server-settings><domain>" + domain +
        "</domain></sip-server-settings><configuration-settings><set-presence-url>" + serverUrl +
        "/api/presence</set-presence-url>" + more + "</configuration-settings></user-info>");
  }

 private:
  EventSignal events_;
};

}  // namespace contacttest
