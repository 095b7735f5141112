/*
 * Checks the report descriptor parser on the two recorded headsets, on small descriptors that each
 * isolate one rule, and on malformed ones that must throw DescriptorError. The parser turns the
 * bytes into a list of fields with usages, report id, type and bit position, and the tests look
 * fields up by usage and compare them with tables. The last test covers the reader of hex
 * fixtures.
 */
#include <gtest/gtest.h>

#include "headset_fixtures.h"
#include "platform/hid/replay_hid.h"
#include "platform/hid/report_descriptor.h"
#include "platform/hid/telephony_usages.h"

namespace {

using hid::ReportType;
using hidtest::Bytes;

// The first field that lists the usage, input or output alike, or null. The pointer goes into
// d.fields, so d must outlive it.
const hid::ReportField* FieldWith(const hid::ReportDescriptor& d, hid::Usage u) {
  for (const auto& f : d.fields)
    for (auto fu : f.usages)
      if (fu == u) return &f;
  return nullptr;
}

TEST(ReportDescriptor, RecordedHeadsetsOfBothVendors) {
  struct Row {
    std::string vendor;
    std::uint8_t inputId, outputId;
    // Whole bytes with the id byte counted: an output length of 2 is the id and one byte of
    // indicator bits.
    std::size_t inputLength, outputLength;
    hid::Usage outputUsage;  // one indicator usage that must be in the output report
    // Position of outputUsage in its field's usage list. At position 2 the Jabra ring is 1 << 2 =
    // 04, the value its output report carries.
    std::uint32_t outputBit;
  } rows[] = {
      {"jabra", 2, 3, 3, 2, hid::usage::kLedRing, 2},
      // 4-byte usage items carry the LED page inside the telephony page.
      {"plantronics", 8, 9, 2, 2, hid::usage::kLedMute, 2},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.vendor);
    const auto d = hid::ParseReportDescriptor(hidtest::Headset(row.vendor).descriptor);
    EXPECT_TRUE(d.usesReportIds);
    EXPECT_EQ(d.ReportLength(ReportType::Input, row.inputId), row.inputLength);
    EXPECT_EQ(d.ReportLength(ReportType::Output, row.outputId), row.outputLength);
    // Lengths are kept by type as well as id, so an output id asked for as a feature report gives
    // 0.
    EXPECT_EQ(d.ReportLength(ReportType::Feature, row.outputId), 0u);
    const auto* hook = FieldWith(d, hid::usage::kHookSwitch);
    ASSERT_NE(hook, nullptr);
    EXPECT_EQ(hook->reportId, row.inputId);
    EXPECT_FALSE(hook->relative);
    EXPECT_EQ(hook->application, hid::usage::kHeadset);
    const auto* mute = FieldWith(d, hid::usage::kPhoneMute);
    ASSERT_NE(mute, nullptr);
    EXPECT_TRUE(mute->relative);
    const auto* out = FieldWith(d, row.outputUsage);
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(out->type, ReportType::Output);
    EXPECT_EQ(out->reportId, row.outputId);
    EXPECT_EQ(out->usages.at(row.outputBit), row.outputUsage);
  }
}

TEST(ReportDescriptor, ArraysRangesAndVendorCollections) {
  const auto jabra = hid::ParseReportDescriptor(hidtest::Headset("jabra").descriptor);
  const auto* keys = FieldWith(jabra, hid::usage::kPhoneKey0);
  ASSERT_NE(keys, nullptr);
  // An array field reports which usage is active, not a bit for each. With a minimum of 1 the
  // value 1 means Key0, the first of the 12 usages, and 12 the pound key; 0 is out of range and
  // means no key.
  EXPECT_FALSE(keys->variable);
  EXPECT_EQ(keys->usages.size(), 12u);
  EXPECT_EQ(keys->usages.back(), hid::usage::kPhoneKeyPound);
  EXPECT_EQ(keys->logicalMin, 1);
  EXPECT_EQ(keys->bitOffset, 8u);
  EXPECT_EQ(keys->bitSize, 4u);
  // The volume keys live in a consumer collection of report 1.
  const auto* volume = FieldWith(jabra, hid::MakeUsage(0x0C, 0xE9));
  ASSERT_NE(volume, nullptr);
  EXPECT_EQ(volume->application, hid::MakeUsage(0x0C, 0x01));

  const auto plantronics = hid::ParseReportDescriptor(hidtest::Headset("plantronics").descriptor);
  // A two-byte logical maximum of 255 and a two-byte vendor usage page.
  const auto* vendor = FieldWith(plantronics, hid::MakeUsage(0xFFA0, 0x02));
  ASSERT_NE(vendor, nullptr);
  EXPECT_EQ(vendor->logicalMax, 255);
  EXPECT_EQ(vendor->count, 7u);
  EXPECT_EQ(plantronics.ReportLength(ReportType::Input, 16), 8u);
  EXPECT_EQ(FieldWith(plantronics, hid::usage::kRinger)->type, ReportType::Output);
}

TEST(ReportDescriptor, ItemsThatNeedCare) {
  struct Row {
    const char* what;
    // In the push and pop row, 05 08 switches to page 8 and B4 brings 0B back before 09 20 is
    // read. In the long item row, FE 02 10 announces 2 data bytes, so AA BB are passed over and
    // parsing goes on at 05 0B.
    Bytes bytes;
    // 0x81 is 129 - 256 = -127. Read the same way, a maximum of 0xFF would be -1, below the
    // minimum of 0, so it is taken as 255.
    std::int32_t logicalMin, logicalMax;
    std::size_t inputLength;
    hid::Usage firstUsage;
  } rows[] = {
      // No report ids: the report has no id byte.
      {"no report ids", {0x05, 0x0B, 0x09, 0x01, 0xA1, 0x01, 0x09, 0x20, 0x15, 0x00, 0x25, 0x01, 0x75, 0x01, 0x95,
                         0x01, 0x81, 0x02, 0x95, 0x07, 0x81, 0x01, 0xC0},
       0, 1, 1, hid::usage::kHookSwitch},
      // A one-byte minimum of 0x81 is -127.
      {"signed minimum", {0x05, 0x0B, 0x09, 0x01, 0xA1, 0x01, 0x09, 0x20, 0x15, 0x81, 0x25, 0x7F, 0x75, 0x08, 0x95,
                          0x01, 0x81, 0x02, 0xC0},
       -127, 127, 1, hid::usage::kHookSwitch},
      // A one-byte maximum of 0xFF after a minimum of 0 means 255.
      {"unsigned maximum", {0x05, 0x0B, 0x09, 0x01, 0xA1, 0x01, 0x09, 0x20, 0x15, 0x00, 0x25, 0xFF, 0x75, 0x08,
                            0x95, 0x01, 0x81, 0x02, 0xC0},
       0, 255, 1, hid::usage::kHookSwitch},
      // Pop brings back the page that push kept.
      {"push and pop", {0x05, 0x0B, 0x09, 0x01, 0xA1, 0x01, 0xA4, 0x05, 0x08, 0xB4, 0x09, 0x20, 0x15,
                                   0x00, 0x25, 0x01, 0x75, 0x01, 0x95, 0x08, 0x81, 0x02, 0xC0},
       0, 1, 1, hid::usage::kHookSwitch},
      // A long item is skipped whole.
      {"long item", {0xFE, 0x02, 0x10, 0xAA, 0xBB, 0x05, 0x0B, 0x09, 0x01, 0xA1, 0x01, 0x09, 0x2F, 0x15, 0x00, 0x25,
                     0x01, 0x75, 0x08, 0x95, 0x02, 0x81, 0x06, 0xC0},
       0, 1, 2, hid::usage::kPhoneMute},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    const auto d = hid::ParseReportDescriptor(row.bytes);
    ASSERT_EQ(d.fields.size() >= 1, true);
    const auto& f = d.fields.front();
    EXPECT_EQ(f.logicalMin, row.logicalMin);
    EXPECT_EQ(f.logicalMax, row.logicalMax);
    // Id 0 asks for the report of a descriptor without ids.
    EXPECT_EQ(d.ReportLength(ReportType::Input, 0), row.inputLength);
    ASSERT_FALSE(f.usages.empty());
    EXPECT_EQ(f.usages.front(), row.firstUsage);
  }
}

TEST(ReportDescriptor, BrokenDescriptorsGiveAClearError) {
  Bytes full = hidtest::Headset("jabra").descriptor;
  struct Row {
    const char* what;
    // Item data is little-endian: 96 00 20 is a count of 0x2000 = 8192. In the 4096 row, 32 bits
    // times 2048 is already 8192 bytes. The usage range spans the whole of page 0x0B, 65536
    // usages.
    Bytes bytes;
    // A part of the message. Byte offsets count from 0 and point at the start of the item: in the
    // first row six bytes come before the 26.
    const char* text;
  } rows[] = {
      // Cut inside the two data bytes of "26 FF 00".
      {"cut inside an item", {0x05, 0x0B, 0x09, 0x05, 0xA1, 0x01, 0x26, 0xFF}, "truncated: item needs 2 data bytes at byte 6"},
      {"cut before the end collection", Bytes(full.begin(), full.end() - 1), "a collection is not closed"},
      {"cut inside a long item", {0xFE, 0x08, 0x10, 0x01}, "truncated in a long item at byte 0"},
      {"end without collection", {0xC0}, "not opened at byte 0"},
      {"report id 0", {0x85, 0x00}, "report id 0 invalid"},
      {"pop without push", {0xB4}, "pop without push"},
      {"huge report size", {0x75, 0x40, 0x95, 0x01, 0x81, 0x02}, "report size 64 too large"},
      {"huge report count", {0x75, 0x08, 0x96, 0x00, 0x20, 0x81, 0x02}, "report count 8192 too large"},
      {"report past 4096 bytes", {0x75, 0x20, 0x96, 0x00, 0x08, 0x81, 0x02, 0x81, 0x02}, "longer than 4096 bytes"},
      {"huge usage range", {0x1B, 0x00, 0x00, 0x0B, 0x00, 0x2B, 0xFF, 0xFF, 0x0B, 0x00, 0x75, 0x01, 0x95, 0x01, 0x81,
                            0x00}, "usage range too large"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    try {
      hid::ParseReportDescriptor(row.bytes);
      ADD_FAILURE() << "parsed";
    } catch (const hid::DescriptorError& e) {
      EXPECT_NE(std::string(e.what()).find(row.text), std::string::npos) << e.what();
    }
  }
  // Every cut of a real descriptor either parses or throws that error.
  for (std::size_t n = 0; n < full.size(); ++n) {
    try {
      hid::ParseReportDescriptor(Bytes(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(n)));
    } catch (const hid::DescriptorError&) {
    }
  }
}

TEST(ReportDescriptor, HexFixtureReader) {
  EXPECT_EQ(hid::ReadHexBytes("05 0b # page\n\n  A1 01"), (Bytes{0x05, 0x0B, 0xA1, 0x01}));
  // Bytes are bare hex digits; a 0x prefix is an error, not skipped.
  EXPECT_THROW(hid::ReadHexBytes("05 0x0B"), hid::HidError);
  EXPECT_THROW(hid::ReadHexFile("/nonexistent/descriptor"), hid::HidError);
}

}  // namespace
