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

class ICTICallManager;
class ICTIDeviceInfoManager;
class ILocalCallManager;
class IRemoteSettings;
class ISettingsManager;
class LiveAidItem;

// The GUI's one way to place a call from a dial action: a call of this
// device through the local call manager, or, while call control is on and
// the user chose another of their devices, a call the server places from
// that device. It owns the
// next call's options the menus and rows read and write. GUI thread.
class CallManager : public ICallManager {
 public:
  // Asked afresh for every call: the account, its calls and its
  // configuration come and go.
  struct Services {
    std::function<ILocalCallManager*()> localCalls;
    ISettingsManager* settings = nullptr;
    std::function<boost::shared_ptr<IRemoteSettings>()> remoteSettings;
    // The server's call control: calls placed from another of the user's
    // devices. Empty or null: every call is made here.
    std::function<ICTICallManager*()> ctiCalls;
    std::function<ICTIDeviceInfoManager*()> ctiDevices;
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
  // The user's device the server places the next call from, when call
  // control is on and the choice names one of the user's other devices;
  // empty otherwise.
  std::wstring GetCallControlDevice(std::wstring* deviceType = nullptr) const;
  boost::shared_ptr<ILocalCallChannel> CreateOnOtherDevice(const resip::NameAddr& target, const std::wstring& device,
                                                           const std::wstring& deviceType);

  Services services_;
  NextCallOptions options_;
  CallCreatedSignal callCreated_;
};

}  // namespace mdl
