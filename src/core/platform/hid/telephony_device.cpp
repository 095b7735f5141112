/*
 * Maps a headset's parsed descriptor to buttons and indicators, then translates between report
 * bytes and button changes or indicator states. The constructor does the lookup once, filling
 * slots that point into fields_ by index. HandleInputReport compares each report with the previous
 * one of the same id, and SetIndicator edits a kept copy of the output report. These two methods
 * change separate state, lastInput_ and outputs_, and neither takes a lock.
 */
#include "platform/hid/telephony_device.h"

#include <algorithm>

#include "platform/hid/telephony_usages.h"

namespace hid {
namespace {

std::optional<TelephonyButton> ButtonOf(Usage u) {
  using namespace usage;
  switch (u) {
    case kHookSwitch: return TelephonyButton::HookSwitch;
    case kFlash: return TelephonyButton::Flash;
    case kHold: return TelephonyButton::Hold;
    case kRedial: return TelephonyButton::Redial;
    case kDrop: return TelephonyButton::Drop;
    case kPhoneMute: return TelephonyButton::PhoneMute;
    case kLineBusyTone: return TelephonyButton::LineBusy;
    case kPhoneKeyStar: return TelephonyButton::KeyStar;
    case kPhoneKeyPound: return TelephonyButton::KeyPound;
    default: break;
  }
  // Relies on Key0 to Key9 being consecutive in the enum: usage 0x000B00B5 lies 5 above kPhoneKey0
  // and gives Key5.
  if (u >= kPhoneKey0 && u <= kPhoneKey0 + 9)
    return static_cast<TelephonyButton>(static_cast<int>(TelephonyButton::Key0) + static_cast<int>(u - kPhoneKey0));
  return std::nullopt;
}

// Indicator usages in order of preference.
std::vector<Usage> UsagesOf(TelephonyIndicator i) {
  using namespace usage;
  switch (i) {
    case TelephonyIndicator::Ring: return {kLedRing, kRinger};
    case TelephonyIndicator::OffHook: return {kLedOffHook};
    case TelephonyIndicator::Mute: return {kLedMute, kLedMicrophone};
    case TelephonyIndicator::Hold: return {kLedHold};
  }
  return {};
}

}  // namespace

// The table is indexed by the enum's value, so its order must follow TelephonyButton exactly; a
// new enumerator needs its name at the same position.
const char* ButtonName(TelephonyButton b) {
  static const char* const names[] = {"HookSwitch", "Flash", "Hold", "Redial", "Drop", "PhoneMute", "LineBusy",
                                      "Key0", "Key1", "Key2", "Key3", "Key4", "Key5", "Key6", "Key7", "Key8",
                                      "Key9", "KeyStar", "KeyPound"};
  return names[static_cast<int>(b)];
}

TelephonyDevice::TelephonyDevice(const ReportDescriptor& descriptor) : usesIds_(descriptor.usesReportIds) {
  for (const auto& f : descriptor.fields) {
    // Tests the page of the enclosing collection, not of the field's usages; LED usages inside a
    // telephony collection would otherwise be lost.
    if (f.constant || UsagePage(f.application) != usage::kTelephonyPage) continue;
    const std::size_t index = fields_.size();
    fields_.push_back(f);
    if (f.type == ReportType::Input) {
      // Asks the descriptor rather than fields_, because skipped padding and fields of other
      // collections still take up room in the report.
      inputLength_[f.reportId] = descriptor.ReportLength(ReportType::Input, f.reportId) - (usesIds_ ? 1 : 0);
      if (f.variable) {
        for (std::uint32_t e = 0; e < f.count; ++e) {
          if (f.logicalMax > 1 || e >= f.usages.size()) continue;  // not an on/off control, or padding
          if (auto b = ButtonOf(f.usages[e])) buttons_.push_back({*b, index, e, false});
        }
      } else {
        // An array gets one slot per usage, not per element, since any element may report any of
        // the usages.
        for (std::uint32_t u = 0; u < f.usages.size(); ++u)
          if (auto b = ButtonOf(f.usages[u])) buttons_.push_back({*b, index, u, true});
      }
    } else if (f.type == ReportType::Output && f.variable) {
      outputLength_[f.reportId] = descriptor.ReportLength(ReportType::Output, f.reportId) - (usesIds_ ? 1 : 0);
      for (TelephonyIndicator ind : {TelephonyIndicator::Ring, TelephonyIndicator::OffHook, TelephonyIndicator::Mute,
                                     TelephonyIndicator::Hold}) {
        const auto wanted = UsagesOf(ind);
        for (std::uint32_t e = 0; e < f.count && e < f.usages.size(); ++e) {
          // The position in the wanted list is the rank, lower being better. For Mute, a
          // microphone LED found first (rank 1) gives way to a mute LED found later (rank 0); at
          // equal rank the first one stays.
          const auto pos = std::find(wanted.begin(), wanted.end(), f.usages[e]);
          if (pos == wanted.end()) continue;
          auto have = indicators_.find(ind);
          // Keep the preferred usage when both are there.
          if (have == indicators_.end() ||
              std::find(wanted.begin(), wanted.end(), fields_[have->second.field].usages[have->second.index]) > pos)
            indicators_[ind] = {index, e};
        }
      }
    }
  }
}

bool TelephonyDevice::HasButton(TelephonyButton b) const {
  return std::any_of(buttons_.begin(), buttons_.end(), [b](const ButtonSlot& s) { return s.button == b; });
}

bool TelephonyDevice::HasIndicator(TelephonyIndicator i) const { return indicators_.count(i) != 0; }

std::vector<ButtonEvent> TelephonyDevice::HandleInputReport(const std::vector<std::uint8_t>& report) {
  std::vector<ButtonEvent> events;
  if (report.empty()) return events;
  const std::uint8_t id = usesIds_ ? report[0] : 0;
  const auto length = inputLength_.find(id);
  if (length == inputLength_.end()) return events;
  std::vector<std::uint8_t> data(report.begin() + (usesIds_ ? 1 : 0), report.end());
  // Short reports are filled with zeros and long ones cut, so both states compared below have the
  // same length.
  data.resize(length->second, 0);
  auto& last = lastInput_[id];
  // Before the first report the state counts as all zeros, so a variable button already set in it
  // yields an event.
  if (last.empty()) last.assign(length->second, 0);

  // For an array, a button is on when some element holds its usage's index counted from
  // logicalMin: with minimum 1, value 3 selects usage index 2.
  auto stateIn = [this](const ButtonSlot& s, const std::vector<std::uint8_t>& d) {
    const ReportField& f = fields_[s.field];
    if (!s.array) return ReadFieldValue(f, s.index, d.data(), d.size()) != 0;
    for (std::uint32_t e = 0; e < f.count; ++e) {
      const std::int32_t v = ReadFieldValue(f, e, d.data(), d.size());
      if (v >= f.logicalMin && v <= f.logicalMax && static_cast<std::uint32_t>(v - f.logicalMin) == s.index)
        return true;
    }
    return false;
  };
  for (const auto& s : buttons_) {
    if (fields_[s.field].reportId != id) continue;
    const bool before = stateIn(s, last);
    const bool now = stateIn(s, data);
    // Array buttons are reported as relative whatever the field's flag says, as an entry appearing
    // or leaving means press and release.
    if (before != now) events.push_back({s.button, now, s.array || fields_[s.field].relative});
  }
  last = std::move(data);
  return events;
}

std::vector<std::uint8_t> TelephonyDevice::SetIndicator(TelephonyIndicator i, bool on) {
  const auto where = indicators_.find(i);
  if (where == indicators_.end()) return {};
  const ReportField& f = fields_[where->second.field];
  auto& kept = outputs_[f.reportId];
  // Starts from zeros, so indicators not yet set are sent as off. Later calls build on the copy:
  // Ring on, then Mute on, gives a report with both bits set when they share it.
  if (kept.empty()) kept.assign(outputLength_[f.reportId], 0);
  WriteFieldValue(f, where->second.index, on ? 1 : 0, kept.data(),
                  kept.size());
  std::vector<std::uint8_t> report;
  report.reserve(kept.size() + 1);
  if (usesIds_) report.push_back(f.reportId);
  report.insert(report.end(), kept.begin(), kept.end());
  return report;
}

}  // namespace hid
