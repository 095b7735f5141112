#pragma once
// A HID report descriptor, parsed into the fields of its reports. Our own
// item parser: hidapi cannot hand the descriptor out, and the kernel's parse
// is not visible from user space. Only what a telephony headset needs is
// kept (main items' fields with their usages, report ids, collections'
// application usages); physical units and delimiters are read and dropped.

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace hid {

// A usage with its page in the high 16 bits, as a 4-byte usage item writes it.
using Usage = std::uint32_t;
constexpr Usage MakeUsage(std::uint16_t page, std::uint16_t id) { return (Usage{page} << 16) | id; }
constexpr std::uint16_t UsagePage(Usage u) { return static_cast<std::uint16_t>(u >> 16); }

// Thrown for a descriptor that cannot be read: truncated, unbalanced, or with
// sizes no report can have. The text names the byte offset of the fault.
class DescriptorError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

enum class ReportType { Input, Output, Feature };

struct ReportField {
  ReportType type = ReportType::Input;
  std::uint8_t reportId = 0;      // 0 when the descriptor uses no report ids
  std::uint32_t bitOffset = 0;    // from the first data byte (after the id byte)
  std::uint32_t bitSize = 0;      // of one element
  std::uint32_t count = 0;        // elements
  bool constant = false;
  bool variable = false;          // false: an array of usage indices
  bool relative = false;
  std::int32_t logicalMin = 0;
  std::int32_t logicalMax = 0;
  // Variable field: usage of element i (the last one repeats when there are
  // fewer usages than elements). Array field: the usages its values select,
  // value logicalMin selecting the first.
  std::vector<Usage> usages;
  Usage application = 0;          // usage of the enclosing application collection
};

struct ReportDescriptor {
  std::vector<ReportField> fields;
  bool usesReportIds = false;
  // Length in bytes of the report as read or written on a hidraw node,
  // with its id byte when the descriptor uses ids; 0 when no such report.
  std::size_t ReportLength(ReportType type, std::uint8_t reportId) const;
};

// Throws DescriptorError.
ReportDescriptor ParseReportDescriptor(const std::vector<std::uint8_t>& bytes);

// Reads element `index` of `field` from a report's data (after any id byte);
// sign-extended when the field's logical minimum is negative. Bits past the
// end of `data` read as 0 (a device may send short reports).
std::int32_t ReadFieldValue(const ReportField& field, std::uint32_t index, const std::uint8_t* data,
                            std::size_t size);
// Writes element `index`; `data` must hold the whole report's data.
void WriteFieldValue(const ReportField& field, std::uint32_t index, std::int32_t value, std::uint8_t* data,
                     std::size_t size);

}  // namespace hid
