/*
 * Turns the raw bytes of a HID report descriptor into a flat list of fields, and reads or writes
 * single elements of those fields in report data by bit position. The parser walks the items once:
 * global and local items gather state, and an input, output or feature item turns that state into
 * a field at the next free bit of its report. ReportLength, ReadFieldValue and WriteFieldValue
 * rely on the offsets set there, so padding has to advance them too. Malformed input throws
 * DescriptorError, and no partial result is returned.
 */
#include "platform/hid/report_descriptor.h"

#include <algorithm>
#include <map>

namespace hid {
namespace {

// Limits no real device comes near; they keep a hostile descriptor from
// asking for huge allocations or offsets.
constexpr std::uint32_t kMaxFieldBits = 32;
constexpr std::uint32_t kMaxReportCount = 4096;
constexpr std::uint32_t kMaxReportBits = 4096 * 8;
// Bounds both the usages listed one by one and the width of a minimum/maximum range, each on its
// own.
constexpr std::size_t kMaxUsagesPerItem = 4096;
constexpr std::size_t kMaxGlobalStack = 16;
constexpr std::size_t kMaxCollectionDepth = 32;

// Carries over from one main item to the next; push saves a whole copy and pop brings it back.
struct GlobalState {
  std::uint16_t usagePage = 0;
  std::int32_t logicalMin = 0;
  std::int32_t logicalMax = 0;
  std::uint32_t reportSize = 0;
  std::uint32_t reportCount = 0;
  std::uint8_t reportId = 0;
};

// Kept unresolved because the usage page that counts is the one in force at the main item, which
// may be set after the usage.
struct LocalUsage {
  std::uint32_t value;
  bool extended;  // a 4-byte item: carries its own page
};

// Describes the next main item alone, so it is cleared after each one; otherwise its usages would
// leak into the following field.
struct LocalState {
  std::vector<LocalUsage> usages;
  bool haveMin = false, haveMax = false;
  LocalUsage usageMin{0, false}, usageMax{0, false};
};

std::string At(std::size_t offset) { return " at byte " + std::to_string(offset); }

// Widens by the item's own data size: 0xFF in one byte gives -1, while 0x00FF in two bytes gives
// 255. An item without data arrives as 0 and stays 0.
std::int32_t SignExtend(std::uint32_t v, int size) {
  switch (size) {
    case 1: return static_cast<std::int8_t>(v);
    case 2: return static_cast<std::int16_t>(v);
    default: return static_cast<std::int32_t>(v);
  }
}

Usage Resolve(const LocalUsage& u, std::uint16_t page) {
  return u.extended ? u.value : MakeUsage(page, static_cast<std::uint16_t>(u.value));
}

}  // namespace

// The furthest end of a matching field decides the length, rounded up to whole bytes: 17 bits give
// (17 + 7) / 8 = 3, or 4 with the id byte.
std::size_t ReportDescriptor::ReportLength(ReportType type, std::uint8_t reportId) const {
  std::uint32_t bits = 0;
  bool found = false;
  for (const auto& f : fields) {
    if (f.type != type || f.reportId != reportId) continue;
    found = true;
    bits = std::max(bits, f.bitOffset + f.bitSize * f.count);
  }
  if (!found) return 0;
  return (bits + 7) / 8 + (usesReportIds ? 1 : 0);
}

ReportDescriptor ParseReportDescriptor(const std::vector<std::uint8_t>& bytes) {
  ReportDescriptor out;
  GlobalState global;
  std::vector<GlobalState> globalStack;
  LocalState local;
  std::vector<Usage> collectionUsages;  // application usage per open collection
  std::vector<bool> collectionIsApplication;
  // Next free bit per (type, report id).
  std::map<std::pair<ReportType, std::uint8_t>, std::uint32_t> offsets;

  std::size_t pos = 0;
  while (pos < bytes.size()) {
    const std::size_t itemStart = pos;
    const std::uint8_t prefix = bytes[pos++];
    if (prefix == 0xFE) {  // long item: skipped, no defined tags use it
      // Two more header bytes follow the prefix, the data size and a long tag, so both must be
      // there before the size is read.
      if (pos + 2 > bytes.size()) throw DescriptorError("report descriptor truncated in a long item" + At(itemStart));
      const std::size_t size = bytes[pos];
      pos += 2;
      if (pos + size > bytes.size()) throw DescriptorError("report descriptor truncated in a long item" + At(itemStart));
      pos += size;
      continue;
    }
    // Size code 3 stands for four bytes, not three. Prefix 0x75 splits into size 1, type 1
    // (global) and tag 7, the report size.
    const int size = (prefix & 3) == 3 ? 4 : (prefix & 3);
    const int type = (prefix >> 2) & 3;
    const int tag = prefix >> 4;
    if (pos + size > bytes.size())
      throw DescriptorError("report descriptor truncated: item needs " + std::to_string(size) + " data bytes" +
                            At(itemStart));
    std::uint32_t data = 0;
    // Item data is little-endian: bytes 0x2C 0x01 give 0x012C, which is 300.
    for (int i = 0; i < size; ++i) data |= std::uint32_t{bytes[pos + i]} << (8 * i);
    pos += size;

    if (type == 0) {  // main
      switch (tag) {
        case 0x8: case 0x9: case 0xB: {
          const ReportType rt = tag == 0x8 ? ReportType::Input : tag == 0x9 ? ReportType::Output : ReportType::Feature;
          if (global.reportSize > kMaxFieldBits)
            throw DescriptorError("report size " + std::to_string(global.reportSize) + " too large" + At(itemStart));
          if (global.reportCount > kMaxReportCount)
            throw DescriptorError("report count " + std::to_string(global.reportCount) + " too large" + At(itemStart));
          ReportField f;
          f.type = rt;
          f.reportId = global.reportId;
          f.bitSize = global.reportSize;
          f.count = global.reportCount;
          f.constant = data & 0x01;
          f.variable = data & 0x02;
          f.relative = data & 0x04;
          f.logicalMin = global.logicalMin;
          f.logicalMax = global.logicalMax;
          // Walks from the innermost open collection outwards and takes the first application
          // collection, so a field inside nested logical collections still gets its application's
          // usage.
          for (auto it = collectionUsages.rbegin(); it != collectionUsages.rend(); ++it) {
            const auto idx = static_cast<std::size_t>(collectionUsages.rend() - it - 1);
            if (collectionIsApplication[idx]) { f.application = *it; break; }
          }
          // Single usages go in first and the range after them. This order matters, because a
          // usage's position is what ties it to an element or to an array value.
          for (const auto& u : local.usages) f.usages.push_back(Resolve(u, global.usagePage));
          if (local.haveMin && local.haveMax) {
            const Usage lo = Resolve(local.usageMin, global.usagePage);
            const Usage hi = Resolve(local.usageMax, global.usagePage);
            if (hi >= lo) {
              if (hi - lo >= kMaxUsagesPerItem)
                throw DescriptorError("usage range too large" + At(itemStart));
              for (Usage u = lo; u <= hi; ++u) f.usages.push_back(u);
            }
          }
          // Input, output and feature reports are counted apart even under the same id, and an id
          // that returns later continues at its old offset.
          auto& offset = offsets[{rt, f.reportId}];
          f.bitOffset = offset;
          offset += f.bitSize * f.count;
          // Checking after the addition is enough: the earlier limits cap one field at 4096 * 32 =
          // 131072 bits, far from overflowing 32 bits.
          if (offset > kMaxReportBits)
            throw DescriptorError("report longer than 4096 bytes" + At(itemStart));
          // Constant fields are kept, since ReportLength must count trailing padding. Fields
          // without any bits are dropped, so the list holds sizes and counts of at least 1.
          if (f.bitSize > 0 && f.count > 0) out.fields.push_back(std::move(f));
          local = LocalState{};
          break;
        }
        case 0xA: {  // collection
          if (collectionUsages.size() >= kMaxCollectionDepth)
            throw DescriptorError("collections nested too deep" + At(itemStart));
          // A collection is named by its first single usage; without one it gets 0.
          const Usage u = local.usages.empty() ? 0 : Resolve(local.usages.front(), global.usagePage);
          collectionUsages.push_back(u);
          collectionIsApplication.push_back((data & 0xFF) == 0x01);
          local = LocalState{};
          break;
        }
        case 0xC:  // end collection
          if (collectionUsages.empty()) throw DescriptorError("end of a collection that was not opened" + At(itemStart));
          collectionUsages.pop_back();
          collectionIsApplication.pop_back();
          local = LocalState{};
          break;
        default:
          throw DescriptorError("unknown main item " + std::to_string(tag) + At(itemStart));
      }
    } else if (type == 1) {  // global
      switch (tag) {
        case 0x0: global.usagePage = static_cast<std::uint16_t>(data); break;
        case 0x1: global.logicalMin = SignExtend(data, size); break;
        case 0x2: global.logicalMax = SignExtend(data, size); break;
        case 0x7: global.reportSize = data; break;
        case 0x8:
          // Id 0 is refused because it marks a report without ids in ReportField.
          if (data == 0 || data > 0xFF) throw DescriptorError("report id " + std::to_string(data) + " invalid" + At(itemStart));
          global.reportId = static_cast<std::uint8_t>(data);
          out.usesReportIds = true;
          break;
        case 0x9: global.reportCount = data; break;
        case 0xA:
          if (globalStack.size() >= kMaxGlobalStack) throw DescriptorError("push too deep" + At(itemStart));
          globalStack.push_back(global);
          break;
        case 0xB:
          if (globalStack.empty()) throw DescriptorError("pop without push" + At(itemStart));
          global = globalStack.back();
          globalStack.pop_back();
          break;
        default: break;  // physical extent, unit, exponent: not needed
      }
    } else if (type == 2) {  // local
      const LocalUsage u{data, size == 4};
      switch (tag) {
        case 0x0:
          if (local.usages.size() >= kMaxUsagesPerItem) throw DescriptorError("too many usages" + At(itemStart));
          local.usages.push_back(u);
          break;
        case 0x1: local.usageMin = u; local.haveMin = true; break;
        case 0x2: local.usageMax = u; local.haveMax = true; break;
        default: break;  // designators, strings, delimiters
      }
    } else {
      throw DescriptorError("reserved item type" + At(itemStart));
    }
  }
  if (!collectionUsages.empty()) throw DescriptorError("report descriptor truncated: a collection is not closed");

  // A logical maximum that reads below the minimum was written unsigned
  // (a one-byte 0xFF meaning 255): take both as unsigned.
  for (auto& f : out.fields) {
    // With an 8-bit field, minimum 0 and maximum 0xFF read as -1, the mask 0xFF gives 255. Size 32
    // has its own mask because shifting a 32-bit value by 32 is undefined.
    if (f.logicalMax < f.logicalMin && f.logicalMin >= 0) f.logicalMax = static_cast<std::int32_t>(
        static_cast<std::uint32_t>(f.logicalMax) & ((f.bitSize >= 32) ? 0xFFFFFFFFu : ((1u << f.bitSize) - 1)));
  }
  return out;
}

// Gathers the element bit by bit, lowest bit first, so it may start anywhere in a byte and cross
// into the next ones.
std::int32_t ReadFieldValue(const ReportField& field, std::uint32_t index, const std::uint8_t* data,
                            std::size_t size) {
  const std::uint32_t start = field.bitOffset + index * field.bitSize;
  std::uint32_t v = 0;
  for (std::uint32_t b = 0; b < field.bitSize; ++b) {
    const std::uint32_t bit = start + b;
    if (bit / 8 >= size) break;
    if (data[bit / 8] & (1u << (bit % 8))) v |= 1u << b;
  }
  // Copies the element's top bit upwards: 8-bit 0xFE becomes 0xFFFFFFFE, which is -2. A 32-bit
  // element already has its sign bit in place.
  if (field.logicalMin < 0 && field.bitSize < 32 && (v & (1u << (field.bitSize - 1))))
    v |= ~((1u << field.bitSize) - 1);
  return static_cast<std::int32_t>(v);
}

// Touches the element's own bits and leaves its neighbours in the same byte alone. Value bits
// above bitSize are dropped, and writing stops at the end of the buffer.
void WriteFieldValue(const ReportField& field, std::uint32_t index, std::int32_t value, std::uint8_t* data,
                     std::size_t size) {
  const std::uint32_t start = field.bitOffset + index * field.bitSize;
  const auto v = static_cast<std::uint32_t>(value);
  for (std::uint32_t b = 0; b < field.bitSize; ++b) {
    const std::uint32_t bit = start + b;
    if (bit / 8 >= size) return;
    if (v & (1u << b)) data[bit / 8] |= static_cast<std::uint8_t>(1u << (bit % 8));
    else data[bit / 8] &= static_cast<std::uint8_t>(~(1u << (bit % 8)));
  }
}

}  // namespace hid
