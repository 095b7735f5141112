// The Jabra library over the HID layer. Hook switches that report their
// position give OffHook with it; a hook button that only reports presses
// toggles the hook state the program last set. A mute press asks for the
// opposite of the last mute state sent or asked for. Drop is a hang-up.

#include <map>
#include <mutex>

#include "brisolutils/log.h"
#include "brisolutils/text_conversions.h"
#include "platform/hid/headset_libraries.h"
#include "platform/hid/telephony_service.h"
#include "platform/hid/telephony_usages.h"

namespace hid {
namespace {

class HidJabraLibrary : public jabra::IJabraLibrary, private ITelephonyListener {
 public:
  explicit HidJabraLibrary(EnumeratorFactory enumerators) : enumerators_(std::move(enumerators)) {}
  ~HidJabraLibrary() override { HidJabraLibrary::Jabra_Uninitialize(); }

  bool Jabra_Initialize(jabra::JabraCallbacks callbacks) override {
    std::lock_guard<std::mutex> lock(lifeMutex_);
    if (service_) return false;
    try {
      callbacks_ = std::move(callbacks);
      service_ = std::make_unique<TelephonyService>(
          enumerators_(), [](const HidNodeInfo& info) { return info.vendorId == kJabraVendorId; },
          static_cast<ITelephonyListener&>(*this), nextId_);
      service_->Start();
      return true;
    } catch (const std::exception& e) {
      BLOG_ERROR(brisol::log_channel::headset) << L"Jabra headsets cannot be watched: " << brisol::Utf8ToWide(e.what());
      service_.reset();
      return false;
    }
  }

  void Jabra_Uninitialize() override {
    std::unique_ptr<TelephonyService> service;
    {
      std::lock_guard<std::mutex> lock(lifeMutex_);
      service = std::move(service_);
    }
    if (service) {
      service->Stop();  // joins the reader: no callback runs after this
      std::lock_guard<std::mutex> lock(lifeMutex_);
      nextId_ = service->NextId();
    }
    service.reset();
    std::lock_guard<std::mutex> lock(stateMutex_);
    devices_.clear();
  }

  bool Jabra_IsDeviceAttached(std::uint16_t id) override { return WithService([&](auto& s) { return s.IsAttached(id); }); }
  bool Jabra_IsRingerSupported(std::uint16_t id) override {
    return WithService([&](auto& s) { return s.Capabilities(id).ring; });
  }
  bool Jabra_IsHoldSupported(std::uint16_t id) override {
    return WithService([&](auto& s) { return s.Capabilities(id).hold; });
  }
  bool Jabra_IsMuteSupported(std::uint16_t id) override {
    return WithService([&](auto& s) { return s.Capabilities(id).mute; });
  }

  void Jabra_SetOffHook(std::uint16_t id, bool on) override {
    Set(id, [on](State& st) { st.offHook = on; });
    WithService([&](auto& s) { return s.SetIndicator(id, TelephonyIndicator::OffHook, on); });
  }
  void Jabra_SetRinger(std::uint16_t id, bool on) override {
    WithService([&](auto& s) { return s.SetIndicator(id, TelephonyIndicator::Ring, on); });
  }
  void Jabra_SetHold(std::uint16_t id, bool on) override {
    WithService([&](auto& s) { return s.SetIndicator(id, TelephonyIndicator::Hold, on); });
  }
  void Jabra_SetMute(std::uint16_t id, bool on) override {
    Set(id, [on](State& st) { st.muted = on; });
    WithService([&](auto& s) { return s.SetIndicator(id, TelephonyIndicator::Mute, on); });
  }

 private:
  struct State {
    bool offHook = false;
    bool muted = false;
  };

  template <class F>
  bool WithService(F f) {
    // The service is only replaced under lifeMutex_, never from a callback,
    // so a set function called from inside a callback finds it whole.
    std::lock_guard<std::mutex> lock(lifeMutex_);
    return service_ ? f(*service_) : false;
  }

  template <class F>
  void Set(std::uint16_t id, F f) {
    std::lock_guard<std::mutex> lock(stateMutex_);
    const auto it = devices_.find(id);
    if (it != devices_.end()) f(it->second);
  }

  // ITelephonyListener: on the service's thread.
  void OnDeviceAttached(std::uint16_t id, const HidNodeInfo& info, const DeviceCapabilities&) override {
    {
      std::lock_guard<std::mutex> lock(stateMutex_);
      devices_[id] = State{};
    }
    if (callbacks_.deviceAttached)
      callbacks_.deviceAttached(jabra::Jabra_DeviceInfo{id, info.version, info.name, info.vendorId, info.productId});
  }

  void OnDeviceRemoved(std::uint16_t id) override {
    {
      std::lock_guard<std::mutex> lock(stateMutex_);
      devices_.erase(id);
    }
    if (callbacks_.deviceRemoved) callbacks_.deviceRemoved(id);
  }

  void OnEnumerated() override {
    if (callbacks_.firstScanDone) callbacks_.firstScanDone();
  }

  void OnButton(std::uint16_t id, const ButtonEvent& e) override {
    using jabra::Jabra_HidInput;
    auto translated = [&](Jabra_HidInput input, bool value) {
      if (callbacks_.buttonInDataTranslated) callbacks_.buttonInDataTranslated(id, input, value);
    };
    // Push buttons act on the press; their release says nothing.
    const bool press = e.on;
    switch (e.button) {
      case TelephonyButton::HookSwitch: {
        if (!e.relative) return translated(jabra::OffHook, e.on);
        if (!press) return;
        bool lifted;
        {
          std::lock_guard<std::mutex> lock(stateMutex_);
          auto& st = devices_[id];
          lifted = st.offHook = !st.offHook;
        }
        return translated(jabra::OffHook, lifted);
      }
      case TelephonyButton::PhoneMute: {
        if (!e.relative) return translated(jabra::Mute, e.on);
        if (!press) return;
        bool wanted;
        {
          std::lock_guard<std::mutex> lock(stateMutex_);
          auto& st = devices_[id];
          wanted = st.muted = !st.muted;
        }
        return translated(jabra::Mute, wanted);
      }
      case TelephonyButton::Flash: if (press) translated(jabra::Flash, true); return;
      case TelephonyButton::Redial: if (press) translated(jabra::Redial, true); return;
      case TelephonyButton::Drop: if (press) translated(jabra::OffHook, false); return;
      case TelephonyButton::KeyStar: if (press) translated(jabra::KeyStar, true); return;
      case TelephonyButton::KeyPound: if (press) translated(jabra::KeyPound, true); return;
      case TelephonyButton::Hold:
      case TelephonyButton::LineBusy:
        if (callbacks_.buttonInDataRawHid)
          callbacks_.buttonInDataRawHid(id, usage::kTelephonyPage,
                                        e.button == TelephonyButton::Hold ? 0x23 : 0x97, e.on);
        return;
      default: {
        const int key = static_cast<int>(e.button) - static_cast<int>(TelephonyButton::Key0);
        if (press && key >= 0 && key <= 9) translated(static_cast<Jabra_HidInput>(jabra::Key0 + key), true);
        return;
      }
    }
  }

  EnumeratorFactory enumerators_;
  jabra::JabraCallbacks callbacks_;  // set before the service starts, read only on its thread
  std::mutex lifeMutex_;
  std::unique_ptr<TelephonyService> service_;
  std::uint16_t nextId_ = 1;  // ids are not reused while the library lives
  std::mutex stateMutex_;
  std::map<std::uint16_t, State> devices_;
};

}  // namespace

EnumeratorFactory UdevEnumerators() {
  return [] { return CreateUdevHidEnumerator(); };
}

std::shared_ptr<jabra::IJabraLibrary> CreateHidJabraLibrary(EnumeratorFactory enumerators) {
  return std::make_shared<HidJabraLibrary>(std::move(enumerators));
}

}  // namespace hid
