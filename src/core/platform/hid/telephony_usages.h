/*
 * Names the usages that the telephony code matches against parsed fields, each as a full 32-bit
 * value with its page in the high half, so that comparing two of them also compares their pages.
 */
#pragma once
// The usages of the Telephony (0x0B) and LED (0x08) pages a headset speaks.

#include "platform/hid/report_descriptor.h"

namespace hid::usage {

constexpr std::uint16_t kLedPage = 0x08;
constexpr std::uint16_t kTelephonyPage = 0x0B;

constexpr Usage kPhone = MakeUsage(kTelephonyPage, 0x01);
constexpr Usage kHeadset = MakeUsage(kTelephonyPage, 0x05);
constexpr Usage kHookSwitch = MakeUsage(kTelephonyPage, 0x20);
constexpr Usage kFlash = MakeUsage(kTelephonyPage, 0x21);
constexpr Usage kHold = MakeUsage(kTelephonyPage, 0x23);
constexpr Usage kRedial = MakeUsage(kTelephonyPage, 0x24);
constexpr Usage kDrop = MakeUsage(kTelephonyPage, 0x26);
constexpr Usage kPhoneMute = MakeUsage(kTelephonyPage, 0x2F);
constexpr Usage kLineBusyTone = MakeUsage(kTelephonyPage, 0x97);
// Sits on the telephony page, yet is driven as an output: it serves as the ring indicator when
// kLedRing is absent.
constexpr Usage kRinger = MakeUsage(kTelephonyPage, 0x9E);
constexpr Usage kPhoneKey0 = MakeUsage(kTelephonyPage, 0xB0);   // 0xB0..0xB9: keys 0 to 9
constexpr Usage kPhoneKeyStar = MakeUsage(kTelephonyPage, 0xBA);
constexpr Usage kPhoneKeyPound = MakeUsage(kTelephonyPage, 0xBB);

constexpr Usage kLedMute = MakeUsage(kLedPage, 0x09);
constexpr Usage kLedOffHook = MakeUsage(kLedPage, 0x17);
constexpr Usage kLedRing = MakeUsage(kLedPage, 0x18);
// Has the same id, 0x20, as kHookSwitch; the page alone tells 0x00080020 from 0x000B0020.
constexpr Usage kLedHold = MakeUsage(kLedPage, 0x20);
constexpr Usage kLedMicrophone = MakeUsage(kLedPage, 0x21);

}  // namespace hid::usage
