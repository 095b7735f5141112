#pragma once
// A real engine on free ports with monitors the test speaks for, the real
// settings store in a folder of the test's own, and a way to make the
// account on it with what it hands its sign-in machine recorded.

#include <memory>
#include <string>
#include <vector>

#include <boost/make_shared.hpp>

#include "engine/root/engine.h"
#include "engine/root/engine_options.h"
#include "engine/useraccount/user_account.h"
#include "platform/inetwork_monitor.h"
#include "platform/ipower_monitor.h"
#include "platform/linux/user_key_security.h"
#include "settings/settings_manager.h"
#include "support/free_port.h"
#include "support/manual_timer_source.h"
#include "support/temp_dir.h"

namespace accounttest {

class ScriptedNetwork : public mdl::network::INetworkMonitor {
 public:
  void Start() override { ++starts; }
  void Start(const std::wstring&) override { ++starts; }
  int GetDefaultState() const override { return 3; }
  int GetStoredState() const override { return 3; }
  void SetStoredState(int) override {}
  mdl::network::ConnectionState GetConnectionState() const override { return mdl::network::Connected; }
  std::string GetLocalIp() const override { return "127.0.0.1"; }
  void Suspend() override { calls.push_back("suspend"); }
  void Resume() override { calls.push_back("resume"); }

  void Report(mdl::network::ConnectionState state) { OnConnectionStateChanged(state); }

  int starts = 0;
  std::vector<std::string> calls;
};

class AccountRig {
 public:
  AccountRig() {
    engine_->SetCertificateDirectory((dir_.Path() / "certs").wstring());
    engine_->SetUserAgentString("VozeRudiv/1.0 (account tests)");
    mdl::EngineOptions options;
    options.sipPort = static_cast<std::uint16_t>(testsupport::FreeTcpPorts(6));
    options.powerMonitor = [this] {
      auto power = std::make_unique<IPowerMonitor>();
      power_ = power.get();
      return power;
    };
    options.networkMonitor = [this] {
      auto network = std::make_unique<ScriptedNetwork>();
      network_ = network.get();
      return network;
    };
    settings_->SetString(L"/debug/allow-http", L"1");
    engine_->StartWithOptions(options);
  }

  // The account, its inputs recorded and its waits on the rig's clock.
  boost::shared_ptr<mdl::UserAccount> MakeAccount(mdl::UserAccountParts parts = mdl::UserAccountParts(),
                                                  const boost::shared_ptr<mdl::orvelapi::IApiAccess>& api = nullptr) {
    parts.timers = &timers_;
    parts.remoteSettings.timers = &timers_;
    if (!parts.inputs) parts.inputs = [this](const mdl::UserAccountInput& input) { inputs_.push_back(input); };
    return engine_->CreateUserAccount(nullptr, nullptr, api, std::move(parts));
  }

  std::vector<mdl::UserAccountInput::Kind> Kinds() const {
    std::vector<mdl::UserAccountInput::Kind> kinds;
    for (const auto& input : inputs_) kinds.push_back(input.kind);
    return kinds;
  }

  testsupport::TempDir dir_;
  boost::shared_ptr<mdl::SettingsManager> settings_ = boost::make_shared<mdl::SettingsManager>(
      mdl::SettingsLocation{dir_.Path() / "config" / "config.dat", dir_.Path() / "data"},
      boost::make_shared<mdl::UserKeySecurity>(dir_.Path() / "config" / "protection.key"));
  // Before the engine: the accounts it keeps use them until it goes.
  testsupport::ManualTimerSource timers_;
  std::vector<mdl::UserAccountInput> inputs_;
  boost::shared_ptr<mdl::Engine> engine_ = boost::make_shared<mdl::Engine>(settings_);
  IPowerMonitor* power_ = nullptr;
  ScriptedNetwork* network_ = nullptr;
};

}  // namespace accounttest
