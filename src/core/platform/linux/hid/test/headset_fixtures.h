#pragma once
// The recorded headsets of tests/fixtures/hid: descriptors and labelled
// input reports, one of each vendor.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "platform/hid/hid_node.h"

namespace hidtest {

using Bytes = std::vector<std::uint8_t>;

struct RecordedHeadset {
  hid::HidNodeInfo info;
  Bytes descriptor;
  std::map<std::string, Bytes> reports;
  const Bytes& Report(const std::string& label) const;
};

// "jabra" or "plantronics".
const RecordedHeadset& Headset(const std::string& vendor);
Bytes FixtureBytes(const std::string& file);

}  // namespace hidtest
