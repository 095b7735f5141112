#pragma once

#include <functional>
#include <memory>
#include <string>

#include <boost/shared_ptr.hpp>

#include "brisolutils/signal.h"
#include "brisolutils/timer_source.h"
#include "engine/call/icall_manager.h"

namespace resip {
class NameAddr;
}

namespace mdl {

class ICTICallManager;
class ICTIDeviceInfoManager;
class ILocalCallManager;
class IMyCallsManager;
class IRemoteSettings;
class ISettingsManager;
class ISoundSettings;
class LiveAidItem;

namespace callcontrol {
class ICallControlManager;
}

// The GUI's one way to place a call from a dial action: a call of this
// device through the local call manager, or a call the server places from
// another of the user's devices: the chosen CTI device (call control on),
// or the answer place chosen in "Call with" (over the server's call
// control when it drives that place, else click to call from the place's
// address). A call from another device shows "Calling with <place>" for
// five seconds; a refusal shows "Failed to setup the call". It owns the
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
    // The calls the server places from the user's answer places. Empty or
    // null: a call with another place is reported as not placed.
    std::function<IMyCallsManager*()> myCalls;
    // Which answer places the server's call control drives.
    std::function<callcontrol::ICallControlManager*()> callControl;
    // The notice's five seconds; null: the program's own timers.
    ITimerSource* timers = nullptr;
    // The sound devices, which tell why the engine takes no call; empty or
    // null: the refusal names no cause.
    std::function<ISoundSettings*()> sound;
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

  // How long "Calling with ..." stays.
  static constexpr unsigned kCallingNoticeMs = 5000;

 private:
  void ReportNotPlaced(const std::wstring& why);
  // The CTI version 5 device chosen is not this one (without call control
  // such a call is made here).
  bool ChoiceNamesOtherCtiDevice() const;
  // The user's device the server places the next call from, when call
  // control is on and the choice names one of the user's other devices;
  // empty otherwise.
  std::wstring GetCallControlDevice(std::wstring* deviceType = nullptr, std::wstring* deviceName = nullptr) const;
  boost::shared_ptr<ILocalCallChannel> CreateOnOtherDevice(const resip::NameAddr& target, const std::wstring& device,
                                                           const std::wstring& deviceType);
  // Classic call control: the answer place chosen in "Call with" is
  // another of the user's places.
  bool ChoiceNamesOtherAnswerPlace() const;
  void CreateFromAnswerPlace(const resip::NameAddr& target);
  // The first place of `type`, as the configuration lists it now.
  bool FindAnswerPlace(const std::wstring& type, std::wstring& label, resip::NameAddr& address) const;
  void ShowCallingNotice(const std::wstring& name);
  void OnRemoteCallSetupRequestDone(long code);
  boost::shared_ptr<IRemoteSettings> RemoteSettings() const;

  Services services_;
  NextCallOptions options_;
  CallCreatedSignal callCreated_;
  std::unique_ptr<LiveAidItem> callingNotice_;
  std::unique_ptr<IOneShotTimer> hideNoticeTimer_;
  Signal<void(long)>::Connection remoteCallSetupConnection_;
};

}  // namespace mdl
