#pragma once
// A configuration source that tells its listeners of a new document when the
// test says so (emit `changed`); it fetches nothing.

#include <boost/shared_ptr.hpp>

#include "engine/remote_settings/iremote_settings_manager.h"

namespace doubles {

class RemoteSettingsManagerDouble : public mdl::IRemoteSettingsManager {
 public:
  void Start() override {}
  bool IsRunning() const override { return true; }
  void Stop() override {}
  StoppedSignal::Connection ConnectOnStopped(const StoppedSlot&) override { return StoppedSignal::Connection(); }
  void GetConfig(const std::wstring&, const std::wstring&, const std::wstring&, bool) override {}
  boost::shared_ptr<mdl::IRemoteSettings> GetRemoteSettings() const override { return current; }
  std::string GetConfigurationText() const override { return std::string(); }
  bool HasFailure() const override { return false; }
  const mdl::RemoteSettingsFailure* GetFailure() const override { return nullptr; }
  SettingsChangedSignal::Connection ConnectSettingsChanged(const SettingsChangedSignal::Slot& slot) override {
    return changed.Connect(slot);
  }
  StateChangedSignal::Connection ConnectStateChanged(const StateChangedSignal::Slot&) override {
    return StateChangedSignal::Connection();
  }
  SignOutSignal::Connection ConnectSignOut(const SignOutSignal::Slot&) override { return SignOutSignal::Connection(); }

  // What GetRemoteSettings answers; null unless the test sets it.
  boost::shared_ptr<mdl::IRemoteSettings> current;
  SettingsChangedSignal changed;
};

}  // namespace doubles
