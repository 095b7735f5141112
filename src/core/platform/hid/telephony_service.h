#pragma once
// Watches the telephony headsets of the machine: finds them at start and as
// they are plugged in, reads their buttons on a thread of its own, and
// switches their indicators from any thread. Each attached device gets a
// 16-bit id, counted up and never reused while the service lives.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/hid/hid_node.h"
#include "platform/hid/telephony_device.h"

namespace hid {

struct DeviceCapabilities {
  bool ring = false, offHook = false, mute = false, hold = false;
};

class ITelephonyListener {
 public:
  virtual ~ITelephonyListener() = default;
  // All on the service's thread, with no lock of the service held: a
  // listener may call SetIndicator or Stop from here.
  virtual void OnDeviceAttached(std::uint16_t id, const HidNodeInfo& info, const DeviceCapabilities& caps) = 0;
  virtual void OnDeviceRemoved(std::uint16_t id) = 0;
  virtual void OnButton(std::uint16_t id, const ButtonEvent& event) = 0;
  // Once after the start's enumeration: every headset present was announced.
  virtual void OnEnumerated() {}
  // A node of an accepted vendor that cannot be opened (most often: no
  // access, the udev rule is not installed). The user's to mend.
  virtual void OnDeviceUnusable(const HidNodeInfo& /*info*/, const std::string& /*reason*/) {}
};

class TelephonyService {
 public:
  using VendorFilter = std::function<bool(const HidNodeInfo&)>;
  // `accept` picks the nodes this service takes (a vendor's ids); nodes with
  // no telephony collection are left alone whatever it says.
  // Ids start at `firstId`: a library that makes a new service at each of
  // its starts goes on counting where the last one ended (NextId).
  TelephonyService(std::unique_ptr<IHidEnumerator> enumerator, VendorFilter accept, ITelephonyListener& listener,
                   std::uint16_t firstId = 1);
  ~TelephonyService();
  TelephonyService(const TelephonyService&) = delete;
  TelephonyService& operator=(const TelephonyService&) = delete;

  // Enumerates and starts the reader thread. Throws HidError when the
  // thread's wake-up cannot be made.
  void Start();
  // Ends the reader thread. Called on that thread (from a listener) it only
  // asks: the thread ends when the listener returns, and the destructor
  // joins it.
  void Stop();

  std::uint16_t NextId() const;
  bool IsAttached(std::uint16_t id) const;
  DeviceCapabilities Capabilities(std::uint16_t id) const;
  // false when the device is gone, lacks the indicator or the write failed.
  bool SetIndicator(std::uint16_t id, TelephonyIndicator indicator, bool on);

 private:
  class Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace hid
