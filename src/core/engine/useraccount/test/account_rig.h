#pragma once
// A real engine on free ports with monitors the test speaks for, the real
// settings store in a folder of the test's own, and a way to make the
// account on it with what it hands its sign-in machine recorded.

#include <functional>
#include <memory>
#include <typeindex>
#include <string>
#include <vector>

#include <boost/make_shared.hpp>

#include "engine/iservice.h"
#include "engine/root/engine.h"
#include "engine/root/engine_options.h"
#include "engine/useraccount/user_account.h"
#include "engine/useraccount/user_account_fsm_events.h"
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

// The system waits for those who take a delay on its power events.
class WaitingPower : public IPowerMonitor {
 public:
  ReadyDelay DelayUntilReady() override {
    auto delay = std::make_shared<int>(0);
    delays.push_back(delay);
    return delay;
  }
  // Whether a delay taken is still held.
  bool Held() const {
    for (const auto& delay : delays) {
      if (!delay.expired()) return true;
    }
    return false;
  }
  std::vector<std::weak_ptr<void>> delays;
};

// A service that writes "start <name>" and "stop <name>" into a shared
// record, and reports its stop at once.
class RecordingService : public mdl::IService {
 public:
  RecordingService(std::string name, std::vector<std::string>& record) : name_(std::move(name)), record_(record) {}
  void Start() override {
    record_.push_back("start " + name_);
    running_ = true;
  }
  void Stop() override {
    record_.push_back("stop " + name_);
    running_ = false;
    stopped_(*this);
  }
  bool IsRunning() const override { return running_; }
  StoppedSignal::Connection ConnectOnStopped(const StoppedSlot& slot) override { return stopped_.Connect(slot); }

 private:
  const std::string name_;
  std::vector<std::string>& record_;
  bool running_ = false;
  StoppedSignal stopped_;
};

class AccountRig {
 public:
  // `voiceEngine`, when given, makes the engine's voice engines (else the
  // program's own, which needs a sound card).
  explicit AccountRig(std::function<std::shared_ptr<mdl::VoiceEngine>()> voiceEngine = nullptr) {
    engine_->SetCertificateDirectory((dir_.Path() / "certs").wstring());
    engine_->SetUserAgentString("VozeRudiv/1.0 (account tests)");
    mdl::EngineOptions options;
    options.sipPort = static_cast<std::uint16_t>(testsupport::FreeTcpPorts(6));
    options.powerMonitor = [this] {
      auto power = std::make_unique<WaitingPower>();
      power_ = power.get();
      return power;
    };
    options.networkMonitor = [this] {
      auto network = std::make_unique<ScriptedNetwork>();
      network_ = network.get();
      return network;
    };
    options.voiceEngine = std::move(voiceEngine);
    settings_->SetString(L"/debug/allow-http", L"1");
    engine_->StartWithOptions(options);
  }

  // The account with its waits on the rig's clock and, unless `machine`,
  // the events of its handlers recorded in place of its sign-in machine.
  boost::shared_ptr<mdl::UserAccount> MakeAccount(mdl::UserAccountParts parts = mdl::UserAccountParts(),
                                                  const boost::shared_ptr<mdl::orvelapi::IApiAccess>& api = nullptr,
                                                  bool machine = false) {
    parts.timers = &timers_;
    parts.remoteSettings.timers = &timers_;
    if (!machine) {
      parts.events = [this](const boost::statechart::event_base& e) { events_.push_back(e.intrusive_from_this()); };
    }
    return engine_->CreateUserAccount(nullptr, nullptr, api, std::move(parts));
  }

  std::vector<std::type_index> Kinds() const {
    std::vector<std::type_index> kinds;
    for (const auto& event : events_) kinds.push_back(typeid(*event));
    return kinds;
  }
  template <class E>
  const E& At(std::size_t i) const {
    return dynamic_cast<const E&>(*events_.at(i));
  }
  bool Posted(const std::type_index& kind) const {
    for (const auto& event : events_) {
      if (typeid(*event) == kind) return true;
    }
    return false;
  }
  // The last event of that type, null when there is none.
  template <class E>
  const E* Last() const {
    for (auto it = events_.rbegin(); it != events_.rend(); ++it) {
      if (const auto* e = dynamic_cast<const E*>(it->get())) return e;
    }
    return nullptr;
  }

  testsupport::TempDir dir_;
  boost::shared_ptr<mdl::SettingsManager> settings_ = boost::make_shared<mdl::SettingsManager>(
      mdl::SettingsLocation{dir_.Path() / "config" / "config.dat", dir_.Path() / "data"},
      boost::make_shared<mdl::UserKeySecurity>(dir_.Path() / "config" / "protection.key"));
  // Before the engine: the accounts it keeps use them until it goes.
  testsupport::ManualTimerSource timers_;
  std::vector<boost::intrusive_ptr<const boost::statechart::event_base>> events_;
  boost::shared_ptr<mdl::Engine> engine_ = boost::make_shared<mdl::Engine>(settings_);
  WaitingPower* power_ = nullptr;
  ScriptedNetwork* network_ = nullptr;
};

}  // namespace accounttest
