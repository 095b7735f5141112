#pragma once
// What a headset's reports mean: buttons of the telephony page read from its
// input reports, indicators of the LED page (and the telephony ringer)
// written into its output reports. Pure bytes in, bytes out: the node that
// carries them is the caller's.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/hid/report_descriptor.h"

namespace hid {

enum class TelephonyButton {
  HookSwitch, Flash, Hold, Redial, Drop, PhoneMute, LineBusy,
  Key0, Key1, Key2, Key3, Key4, Key5, Key6, Key7, Key8, Key9, KeyStar, KeyPound,
};
const char* ButtonName(TelephonyButton b);

struct ButtonEvent {
  TelephonyButton button;
  // Absolute control (a hook switch that reports its position): its new
  // state. Relative control (a push button): true on press, false on release.
  bool on;
  bool relative;
  bool operator==(const ButtonEvent&) const = default;
};

enum class TelephonyIndicator { Ring, OffHook, Mute, Hold };

class TelephonyDevice {
 public:
  // Keeps the fields of the descriptor's telephony application collections
  // (Phone, Headset, or any other collection of the telephony page).
  explicit TelephonyDevice(const ReportDescriptor& descriptor);

  bool HasButton(TelephonyButton b) const;
  bool HasIndicator(TelephonyIndicator i) const;
  bool IsTelephony() const { return !buttons_.empty() || !indicators_.empty(); }

  // One input report as read from the node (id byte first when the
  // descriptor uses ids). Returns the buttons that changed since the last
  // report of that id; an unknown id or an empty report gives nothing.
  std::vector<ButtonEvent> HandleInputReport(const std::vector<std::uint8_t>& report);

  // The output report to write for switching one indicator; the other
  // fields of that report keep what was last written. Empty when the device
  // has no such indicator. Ring falls back to the telephony Ringer, Mute to
  // the Microphone LED.
  std::vector<std::uint8_t> SetIndicator(TelephonyIndicator i, bool on);

 private:
  struct Location {
    std::size_t field;
    std::uint32_t index;
  };
  struct ButtonSlot {
    TelephonyButton button;
    std::size_t field;
    std::uint32_t index;  // element of a variable field; for an array: the usage's index
    bool array;
  };

  std::vector<ReportField> fields_;
  bool usesIds_ = false;
  std::vector<ButtonSlot> buttons_;
  std::map<TelephonyIndicator, Location> indicators_;
  std::map<std::uint8_t, std::size_t> inputLength_;                // report id -> data bytes
  std::map<std::uint8_t, std::vector<std::uint8_t>> lastInput_;     // data bytes, no id
  std::map<std::uint8_t, std::vector<std::uint8_t>> outputs_;       // kept copy per output report
  std::map<std::uint8_t, std::size_t> outputLength_;
};

}  // namespace hid
