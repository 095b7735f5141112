/*
 * Tests TelephonyDevice on its own, with no bus: a parsed descriptor goes in, input reports become
 * button events and indicator changes become output reports. The device keeps the last state of
 * buttons and indicators, so the steps of a table row depend on their order, and each row gets a
 * new device.
 */
#include <gtest/gtest.h>

#include "headset_fixtures.h"
#include "platform/hid/telephony_device.h"

namespace {

using hid::ButtonEvent;
using hid::TelephonyButton;
using hid::TelephonyIndicator;
using hidtest::Bytes;

// A fresh device on each call, with no button or indicator on yet: the first Ring gives 04 alone.
hid::TelephonyDevice DeviceOf(const std::string& vendor) {
  return hid::TelephonyDevice(hid::ParseReportDescriptor(hidtest::Headset(vendor).descriptor));
}

TEST(TelephonyDevice, WhatEachHeadsetOffers) {
  auto jabra = DeviceOf("jabra");
  auto plantronics = DeviceOf("plantronics");
  for (auto b : {TelephonyButton::HookSwitch, TelephonyButton::PhoneMute, TelephonyButton::Flash,
                 TelephonyButton::LineBusy, TelephonyButton::Redial, TelephonyButton::Key0, TelephonyButton::KeyPound})
    EXPECT_TRUE(jabra.HasButton(b)) << hid::ButtonName(b);
  // This headset has no hold button but does have a hold indicator, so buttons and indicators are
  // asked about separately.
  EXPECT_FALSE(jabra.HasButton(TelephonyButton::Hold));
  EXPECT_TRUE(plantronics.HasButton(TelephonyButton::Hold));
  EXPECT_FALSE(plantronics.HasButton(TelephonyButton::Key0));
  for (auto i : {TelephonyIndicator::Ring, TelephonyIndicator::OffHook, TelephonyIndicator::Mute,
                 TelephonyIndicator::Hold}) {
    EXPECT_TRUE(jabra.HasIndicator(i));
    EXPECT_TRUE(plantronics.HasIndicator(i));  // Ring through the telephony Ringer
  }
}

TEST(TelephonyDevice, InputReportsBecomeButtonEvents) {
  struct Step {
    const char* report;
    // The changes against the state before, as button, on and a flag that is false for HookSwitch
    // and LineBusy, which hold their state, and true for the keys pressed and released. Empty when
    // nothing changed.
    std::vector<ButtonEvent> events;
  };
  struct Row {
    std::string vendor;
    // Run in order on one device. The key5 report no longer has the busy bit, so LineBusy goes off
    // in the same step. A key value out of range means no key, which releases the star.
    std::vector<Step> steps;
  } rows[] = {
      {"jabra",
       {
           {"hook-lifted", {{TelephonyButton::HookSwitch, true, false}}},
           {"hook-lifted", {}},  // repeated: nothing changed
           {"mute-pressed", {{TelephonyButton::PhoneMute, true, true}}},
           {"mute-released", {{TelephonyButton::PhoneMute, false, true}}},
           {"flash-pressed", {{TelephonyButton::Flash, true, true}}},
           {"flash-released", {{TelephonyButton::Flash, false, true}}},
           {"busy", {{TelephonyButton::LineBusy, true, false}}},
           {"key5-pressed", {{TelephonyButton::LineBusy, false, false}, {TelephonyButton::Key5, true, true}}},
           {"key-star", {{TelephonyButton::Key5, false, true}, {TelephonyButton::KeyStar, true, true}}},
           {"key-out-of-range", {{TelephonyButton::KeyStar, false, true}}},
           {"volume-up", {}},      // not the telephony collection
           // The missing bytes read as 0, as the kernel pads a short report.
           {"short-report", {{TelephonyButton::HookSwitch, false, false}}},
           {"hook-lifted", {{TelephonyButton::HookSwitch, true, false}}},
           {"hook-dropped", {{TelephonyButton::HookSwitch, false, false}}},
       }},
      {"plantronics",
       {
           {"hook-lifted", {{TelephonyButton::HookSwitch, true, false}}},
           {"hold-pressed", {{TelephonyButton::Hold, true, true}}},
           {"hold-released", {{TelephonyButton::Hold, false, true}}},
           {"mute-pressed", {{TelephonyButton::PhoneMute, true, true}}},
           {"mute-released", {{TelephonyButton::PhoneMute, false, true}}},
           {"flash-pressed", {{TelephonyButton::Flash, true, true}}},
           {"vendor", {}},
           {"flash-released", {{TelephonyButton::Flash, false, true}}},
           {"hook-dropped", {{TelephonyButton::HookSwitch, false, false}}},
       }},
  };
  for (const auto& row : rows) {
    auto device = DeviceOf(row.vendor);
    const auto& headset = hidtest::Headset(row.vendor);
    for (const auto& step : row.steps) {
      SCOPED_TRACE(row.vendor + " " + step.report);
      const auto events = device.HandleInputReport(headset.Report(step.report));
      // Stops the test here on a mismatch, since the loop below indexes both lists by the same i.
      ASSERT_EQ(events.size(), step.events.size());
      for (std::size_t i = 0; i < events.size(); ++i) {
        // The names are compared first so that a failure can be read; the line after compares the
        // whole event.
        EXPECT_EQ(hid::ButtonName(events[i].button), std::string(hid::ButtonName(step.events[i].button)));
        EXPECT_EQ(events[i], step.events[i]);
      }
    }
  }
  auto device = DeviceOf("jabra");
  EXPECT_TRUE(device.HandleInputReport({}).empty());
  EXPECT_TRUE(device.HandleInputReport({0x07, 0x01}).empty());  // no such report
}

TEST(TelephonyDevice, IndicatorsWriteTheirOutputReport) {
  struct Step {
    TelephonyIndicator indicator;
    bool on;
    // The id, then the state of the whole report, not just the bit that changed. A repeated Hold
    // gives the same bytes again rather than an empty report.
    Bytes report;
  };
  struct Row {
    std::string vendor;
    // For Jabra: ring 04, off-hook 04 + 01 = 05, ring off 01, mute 01 + 02 = 03, hold 03 + 08 =
    // 0B, off-hook off 0A.
    std::vector<Step> steps;
  } rows[] = {
      // Report 3: bit 0 off-hook, 1 mute, 2 ring, 3 hold; the others keep
      // their last state.
      {"jabra",
       {
           {TelephonyIndicator::Ring, true, {0x03, 0x04}},
           {TelephonyIndicator::OffHook, true, {0x03, 0x05}},
           {TelephonyIndicator::Ring, false, {0x03, 0x01}},
           {TelephonyIndicator::Mute, true, {0x03, 0x03}},
           {TelephonyIndicator::Hold, true, {0x03, 0x0B}},
           {TelephonyIndicator::Hold, true, {0x03, 0x0B}},
           {TelephonyIndicator::OffHook, false, {0x03, 0x0A}},
       }},
      // Report 9: bit 0 ringer, 1 off-hook, 2 mute, 3 hold.
      {"plantronics",
       {
           {TelephonyIndicator::Ring, true, {0x09, 0x01}},
           {TelephonyIndicator::OffHook, true, {0x09, 0x03}},
           {TelephonyIndicator::Ring, false, {0x09, 0x02}},
           {TelephonyIndicator::Mute, true, {0x09, 0x06}},
           {TelephonyIndicator::Hold, true, {0x09, 0x0E}},
       }},
  };
  for (const auto& row : rows) {
    auto device = DeviceOf(row.vendor);
    for (const auto& step : row.steps) {
      SCOPED_TRACE(row.vendor + " indicator " + std::to_string(static_cast<int>(step.indicator)));
      EXPECT_EQ(device.SetIndicator(step.indicator, step.on), step.report);
    }
  }
}

TEST(TelephonyDevice, PreferredIndicatorAndMissingOnes) {
  // No report ids; outputs Microphone and Mute LEDs (Mute wins), no Hold,
  // no Ring.
  const Bytes bytes{0x05, 0x0B, 0x09, 0x05, 0xA1, 0x01, 0x05, 0x08, 0x15, 0x00, 0x25, 0x01, 0x75, 0x01,
                    0x09, 0x21, 0x09, 0x09, 0x09, 0x17, 0x95, 0x03, 0x91, 0x02, 0x95, 0x05, 0x91, 0x01, 0xC0};
  hid::TelephonyDevice device(hid::ParseReportDescriptor(bytes));
  // Three one-bit outputs follow each other: Microphone bit 0, Mute bit 1, off-hook bit 2. Mute
  // sets 02 and leaves the Microphone bit alone, and off-hook then adds 04 to make 06. There is no
  // id byte in front.
  EXPECT_EQ(device.SetIndicator(TelephonyIndicator::Mute, true), (Bytes{0x02}));
  EXPECT_EQ(device.SetIndicator(TelephonyIndicator::OffHook, true), (Bytes{0x06}));
  // An empty report means there is nothing to write.
  EXPECT_TRUE(device.SetIndicator(TelephonyIndicator::Hold, true).empty());
  EXPECT_FALSE(device.HasIndicator(TelephonyIndicator::Ring));
  // The descriptor has outputs and no buttons, and still counts as telephony.
  EXPECT_TRUE(device.IsTelephony());

  // A keyboard's LEDs are not a headset's.
  const Bytes keyboard{0x05, 0x01, 0x09, 0x06, 0xA1, 0x01, 0x05, 0x08, 0x19, 0x01, 0x29, 0x05, 0x15, 0x00,
                       0x25, 0x01, 0x75, 0x01, 0x95, 0x05, 0x91, 0x02, 0x95, 0x03, 0x91, 0x01, 0xC0};
  // These LEDs are on page 8 too, but in a collection of page 1, usage 6, where the one above is
  // page 0B, usage 5.
  EXPECT_FALSE(hid::TelephonyDevice(hid::ParseReportDescriptor(keyboard)).IsTelephony());
}

}  // namespace
