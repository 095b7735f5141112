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
// device through the local call manager, or, when the call-with choice
// names another device of the user's, a call the server sets up there. It
// owns the next call's options the menus and rows read and write. GUI thread.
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

  Services services_;
  NextCallOptions options_;
  CallCreatedSignal callCreated_;
};

}  // namespace mdl
