#pragma once
// The Jabra headset library as the Jabra connector calls it: device
// enumeration with attach and removal callbacks, button input (raw and
// translated), and the headset's ringer, hook, hold and mute indicators.
//
// On Linux it is implemented over the program's own HID telephony layer
// (hidraw, udev); tests use an in-memory library
// (tests/fixtures/headset/fake_jabra_library.h).
//
// Contract:
// - `Initialize` starts the library and delivers, on a thread of the
//   library's own (never the caller's, never the GUI thread), one
//   `deviceAttached` for every headset present and for every headset plugged
//   in later, `deviceRemoved` when one goes, and the button callbacks. The
//   callbacks of one library come one at a time.
// - `Uninitialize` stops the library: when it returns no callback runs any
//   more and none is in progress. It must not be called from inside a
//   callback, nor while holding a lock a callback may wait for.
// - Device ids are 16-bit, not reused while the library object lives (a
//   headset plugged in again gets a new id).
// - The query and set functions may be called from any thread, also from
//   inside a callback; a set function for a device that has gone does nothing.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace jabra {

struct Jabra_DeviceInfo {
  std::uint16_t deviceID = 0;
  // The device's release number (USB bcdDevice); logged as its version.
  std::uint16_t deviceVersion = 0;
  std::wstring deviceName;
  // Not used by the connector; for logs and tests.
  std::uint16_t vendorId = 0;
  std::uint16_t productId = 0;
};

// Translated button input. For OffHook the bool is true for hook lifted,
// false for hook dropped; for Mute the mute state the headset asks for.
enum Jabra_HidInput : int {
  Undefined = 0,
  OffHook = 1,
  Mute = 2,
  Flash = 3,
  Redial = 4,
  Key0 = 5,
  Key1 = 6,
  Key2 = 7,
  Key3 = 8,
  Key4 = 9,
  Key5 = 10,
  Key6 = 11,
  Key7 = 12,
  Key8 = 13,
  Key9 = 14,
  KeyStar = 15,
  KeyPound = 16,
  KeyClear = 17,
  Online = 18,
};

struct JabraCallbacks {
  // Called once when the library has gone through the headsets present at
  // start (arguments of the vendor's first callback are not used).
  std::function<void()> firstScanDone;
  std::function<void(Jabra_DeviceInfo)> deviceAttached;
  std::function<void(std::uint16_t deviceID)> deviceRemoved;
  // A report field the library did not translate: the device, the usage
  // page, the usage and whether it is set.
  std::function<void(std::uint16_t deviceID, std::uint16_t usagePage, std::uint16_t usage, bool value)>
      buttonInDataRawHid;
  std::function<void(std::uint16_t deviceID, Jabra_HidInput translatedInData, bool buttonInData)>
      buttonInDataTranslated;
};

class IJabraLibrary {
 public:
  virtual ~IJabraLibrary() = default;

  // False: the library did not start (no callback will come).
  virtual bool Jabra_Initialize(JabraCallbacks callbacks) = 0;
  virtual void Jabra_Uninitialize() = 0;

  virtual bool Jabra_IsDeviceAttached(std::uint16_t deviceID) = 0;
  virtual bool Jabra_IsRingerSupported(std::uint16_t deviceID) = 0;
  virtual bool Jabra_IsHoldSupported(std::uint16_t deviceID) = 0;
  virtual bool Jabra_IsMuteSupported(std::uint16_t deviceID) = 0;

  virtual void Jabra_SetOffHook(std::uint16_t deviceID, bool on) = 0;
  virtual void Jabra_SetRinger(std::uint16_t deviceID, bool on) = 0;
  virtual void Jabra_SetHold(std::uint16_t deviceID, bool on) = 0;
  virtual void Jabra_SetMute(std::uint16_t deviceID, bool on) = 0;
};

// Makes the library a connector uses; called once per connector.
using JabraLibraryFactory = std::function<std::shared_ptr<IJabraLibrary>()>;

}  // namespace jabra
