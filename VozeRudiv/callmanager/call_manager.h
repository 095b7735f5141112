#pragma once

#include <functional>
#include <memory>
#include <string>

#include <boost/shared_ptr.hpp>

#include "engine/call/icall_manager.h"

namespace resip {
class NameAddr;
}

namespace mdl {

class ILocalCallManager;
class IRemoteSettings;
class ISettingsManager;
class LiveAidItem;

// The GUI's one way to place a call from a dial action: a call of this
// device through the local call manager. Calls on the user's other devices
// (set up by the server's call control) are not part of the program yet, so
// a call-with choice of another device still calls from here. It owns the
// next call's options the menus and rows read and write. GUI thread.
class CallManager : public ICallManager {
 public:
  // Asked afresh for every call: the account, its calls and its
  // configuration come and go.
  struct Services {
    std::function<ILocalCallManager*()> localCalls;
    ISettingsManager* settings = nullptr;
    std::function<boost::shared_ptr<IRemoteSettings>()> remoteSettings;
  };

  // The program's: the application's settings and signed-in account.
  static Services ApplicationServices();

  explicit CallManager(Services services);
  ~CallManager() override;

  NextCallOptions& GetNextCallOptions() override { return options_; }
  CallCreatedSignal::Connection ConnectCallCreated(const CallCreatedSignal::Slot& slot) override {
    return callCreated_.Connect(slot);
  }
  boost::shared_ptr<ILocalCallChannel> Create(const resip::NameAddr& target) override;
  bool IsCallingWithOtherDevice() const override;
  std::vector<std::pair<std::wstring, std::wstring>> GetAnswerPlaces() const override;

  // The target with the next call's options as URI parameters.
  resip::NameAddr AddCallWithParameters(const resip::NameAddr& target) const;

 private:
  void ReportNotPlaced(const std::wstring& why);
  // The call-with choice (the answer place, or the CTI version 5 device)
  // names a device other than this one.
  bool ChoiceNamesOtherDevice() const;

  Services services_;
  NextCallOptions options_;
  CallCreatedSignal callCreated_;
};

}  // namespace mdl
