// The Plantronics runtime over the HID layer. One session, one headset
// control: what the program says about its calls switches the indicators of
// every attached headset, and the headset's buttons come back as call-state
// events about the calls the program has named. A headset echoes the
// off-hook indicator as a hook report; that one report is swallowed, as the
// vendor's runtime does, so the echo of answering does not hang up.

#include <map>
#include <mutex>
#include <optional>
#include <set>

#include "brisolutils/log.h"
#include "brisolutils/text_conversions.h"
#include "platform/hid/headset_libraries.h"
#include "platform/hid/telephony_service.h"

namespace hid {
namespace {

using namespace plantronics::spokes;

class HidSpokesRuntime : public ISpokesRuntime,
                         private ISessionManager,
                         private ISession,
                         private ISessionBinding,
                         private IHeadsetControl,
                         private ITelephonyListener {
 public:
  explicit HidSpokesRuntime(EnumeratorFactory enumerators) : enumerators_(std::move(enumerators)) {}
  ~HidSpokesRuntime() override { HidSpokesRuntime::ShutDownSpokesRuntime(); }

  void InitSpokesRuntime() override {
    std::lock_guard<std::mutex> lock(lifeMutex_);
    if (service_) return;
    try {
      service_ = std::make_unique<TelephonyService>(
          enumerators_(), [](const HidNodeInfo& info) { return info.vendorId == kPlantronicsVendorId; },
          static_cast<ITelephonyListener&>(*this));
      service_->Start();
    } catch (const std::exception& e) {
      BLOG_ERROR(brisol::log_channel::headset)
          << L"Plantronics headsets cannot be watched: " << brisol::Utf8ToWide(e.what());
      service_.reset();
    }
  }

  std::int32_t getSessionManager(ISessionManager** manager) override {
    std::lock_guard<std::mutex> lock(lifeMutex_);
    if (!service_) return 1;  // not started, or udev missing
    *manager = this;
    return 0;
  }

  void ShutDownSpokesRuntime() override {
    std::unique_ptr<TelephonyService> service;
    {
      std::lock_guard<std::mutex> lock(lifeMutex_);
      service = std::move(service_);
    }
    service.reset();
  }

 private:
  struct Call {
    bool ringing = false;
    bool held = false;
  };

  // ISessionManager, ISessionBinding, ISession
  std::int32_t RegisterSession(const wchar_t*, ISession** session) override {
    *session = this;
    return 0;
  }
  std::int32_t UnregisterSession(ISession*) override { return 0; }
  std::int32_t GetSessionBinding(ISessionBinding** binding) override {
    *binding = this;
    return 0;
  }
  std::int32_t SetSessionFlag(std::int32_t, bool) override { return 0; }
  std::int32_t SetSessionId(std::int32_t) override { return 0; }
  std::int32_t GetID(std::int32_t* id) override {
    *id = 1;
    return 0;
  }
  std::int32_t GetHeadsetControl(IHeadsetControl** control) override {
    *control = this;
    return 0;
  }
  std::int32_t RegisterCallEvents(ICallEvents* sink) override {
    std::lock_guard<std::mutex> lock(sinkMutex_);
    sinks_.insert(sink);
    return 0;
  }
  std::int32_t UnregisterCallEvents(ICallEvents* sink) override {
    // Delivery holds this mutex: once it is ours no call to the sink runs.
    std::lock_guard<std::mutex> lock(sinkMutex_);
    sinks_.erase(sink);
    return 0;
  }
  std::int32_t Close() override { return 0; }

  // IHeadsetControl
  std::int32_t incomingCall(ICall* call, IContact*, std::int32_t) override {
    if (!call) return 1;
    std::lock_guard<std::mutex> lock(stateMutex_);
    calls_[call->GetID()].ringing = true;
    ringing_ = call->GetID();
    ShowLocked();
    return 0;
  }
  std::int32_t outgoingCall(ICall* call, IContact*, std::int32_t) override {
    if (!call) return 1;
    std::lock_guard<std::mutex> lock(stateMutex_);
    calls_[call->GetID()] = Call{};
    active_ = call->GetID();
    ShowLocked();
    return 0;
  }
  std::int32_t answeredCall(ICall* call) override {
    if (!call) return 1;
    std::lock_guard<std::mutex> lock(stateMutex_);
    calls_[call->GetID()] = Call{};
    active_ = call->GetID();
    if (ringing_ == active_) ringing_.reset();
    ShowLocked();
    return 0;
  }
  std::int32_t holdCall(ICall* call) override { return SetHeld(call, true); }
  std::int32_t resumeCall(ICall* call) override { return SetHeld(call, false); }
  std::int32_t insertCall(ICall* call, IContact*) override {
    if (!call) return 1;
    std::lock_guard<std::mutex> lock(stateMutex_);
    calls_.emplace(call->GetID(), Call{});
    return 0;
  }
  std::int32_t terminateCall(ICall* call) override {
    if (!call) return 1;
    std::lock_guard<std::mutex> lock(stateMutex_);
    const std::int32_t id = call->GetID();
    calls_.erase(id);
    if (ringing_ == id) ringing_.reset();
    if (active_ == id) active_.reset();
    if (calls_.empty()) muted_ = false;
    ShowLocked();
    return 0;
  }
  std::int32_t muteCall(bool muted) override {
    std::lock_guard<std::mutex> lock(stateMutex_);
    muted_ = muted;
    ShowLocked();
    return 0;
  }
  std::int32_t setAudioRoute(ICall*, std::int32_t) override { return 0; }

  std::int32_t SetHeld(ICall* call, bool held) {
    if (!call) return 1;
    std::lock_guard<std::mutex> lock(stateMutex_);
    calls_[call->GetID()].held = held;
    if (!held) active_ = call->GetID();
    ShowLocked();
    return 0;
  }

  bool ActiveHeldLocked() const {
    if (!active_) return false;
    const auto it = calls_.find(*active_);
    return it != calls_.end() && it->second.held;
  }

  // The indicators of every headset follow the calls.
  void ShowLocked() {
    const bool offHook = active_.has_value();
    for (auto& [id, device] : devices_) ShowLocked(id, device, offHook);
  }
  struct Device {
    bool offHook = false;
    std::optional<bool> echo;  // the hook report the last off-hook change may bring
    std::map<TelephonyIndicator, bool> shown;
  };
  // Writes only the indicators that change: each write is a report the
  // headset handles.
  void ShowLocked(std::uint16_t id, Device& device, bool offHook) {
    std::lock_guard<std::mutex> lock(lifeMutex_);
    if (!service_) return;
    if (device.offHook != offHook) device.echo = offHook;
    device.offHook = offHook;
    const std::pair<TelephonyIndicator, bool> wanted[] = {
        {TelephonyIndicator::OffHook, offHook},
        {TelephonyIndicator::Ring, ringing_.has_value()},
        {TelephonyIndicator::Hold, ActiveHeldLocked()},
        {TelephonyIndicator::Mute, muted_ && !calls_.empty()},
    };
    for (const auto& [indicator, on] : wanted) {
      const auto it = device.shown.find(indicator);
      if ((it == device.shown.end() && !on) || (it != device.shown.end() && it->second == on)) continue;
      device.shown[indicator] = on;
      service_->SetIndicator(id, indicator, on);
    }
  }

  // ITelephonyListener: on the service's thread.
  void OnDeviceAttached(std::uint16_t id, const HidNodeInfo&, const DeviceCapabilities&) override {
    {
      std::lock_guard<std::mutex> lock(stateMutex_);
      auto& device = devices_[id];
      // A headset plugged in mid-call shows the call at once.
      if (!calls_.empty()) ShowLocked(id, device, active_.has_value());
    }
    Deliver(CALL_STATE_DEVICE_ARRIVED, 0);
  }
  void OnDeviceRemoved(std::uint16_t id) override {
    {
      std::lock_guard<std::mutex> lock(stateMutex_);
      devices_.erase(id);
    }
    Deliver(CALL_STATE_DEVICE_REMOVED, 0);
  }

  void OnButton(std::uint16_t id, const ButtonEvent& e) override {
    std::int32_t type = CALL_STATE_UNKNOWN, callId = 0;
    {
      std::lock_guard<std::mutex> lock(stateMutex_);
      auto& device = devices_[id];
      if (e.button == TelephonyButton::HookSwitch) {
        bool lifted = e.on;
        if (e.relative) {
          if (!e.on) return;
          lifted = !device.offHook;
        } else if (device.echo) {
          const bool isEcho = *device.echo == e.on;
          device.echo.reset();
          if (isEcho) return;
        }
        if (lifted && ringing_) {
          type = CALL_STATE_ACCEPT_CALL, callId = *ringing_;
        } else if (!lifted && active_) {
          type = CALL_STATE_TERMINATE_CALL, callId = *active_;
        } else if (!lifted && ringing_) {
          type = CALL_STATE_REJECT_CALL, callId = *ringing_;
        }
      } else if (e.on) {  // push buttons act on the press
        switch (e.button) {
          case TelephonyButton::Hold:
            if (active_) type = ActiveHeldLocked() ? CALL_STATE_RESUME_CALL : CALL_STATE_HOLD_CALL, callId = *active_;
            break;
          case TelephonyButton::PhoneMute:
            type = muted_ ? CALL_STATE_MUTEOFF : CALL_STATE_MUTEON;
            callId = active_.value_or(0);
            break;
          case TelephonyButton::Flash:
            type = CALL_STATE_FLASH, callId = active_.value_or(ringing_.value_or(0));
            break;
          default: break;
        }
      }
    }
    if (type != CALL_STATE_UNKNOWN) Deliver(type, callId);
  }

  void Deliver(std::int32_t type, std::int32_t callId) {
    std::lock_guard<std::mutex> lock(sinkMutex_);
    for (auto* sink : sinks_) {
      CallStateEventArgs args;
      args.eventType = type;
      args.callId = callId;
      try {
        sink->OnCallStateChanged(args);
      } catch (const std::exception& e) {
        BLOG_ERROR(brisol::log_channel::headset)
            << L"Plantronics call event not handled: " << brisol::Utf8ToWide(e.what());
      }
    }
  }

  EnumeratorFactory enumerators_;
  std::mutex lifeMutex_;  // after stateMutex_ when both are taken
  std::unique_ptr<TelephonyService> service_;
  std::mutex stateMutex_;
  std::map<std::int32_t, Call> calls_;
  std::optional<std::int32_t> ringing_, active_;
  bool muted_ = false;
  std::map<std::uint16_t, Device> devices_;
  std::mutex sinkMutex_;
  std::set<ICallEvents*> sinks_;
};

}  // namespace

std::shared_ptr<ISpokesRuntime> CreateHidSpokesRuntime(EnumeratorFactory enumerators) {
  return std::make_shared<HidSpokesRuntime>(std::move(enumerators));
}

}  // namespace hid
