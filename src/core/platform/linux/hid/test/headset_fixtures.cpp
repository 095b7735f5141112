/*
 * Builds a RecordedHeadset from a vendor's two fixture files, with the node info filled in by
 * code, and hands it out by const reference. The statics in Headset load on its first call and
 * live until exit, so tests may keep the references.
 */
#include "headset_fixtures.h"

#include <stdexcept>

#include "platform/hid/replay_hid.h"

namespace hidtest {
namespace {

RecordedHeadset Load(const std::string& vendor, std::uint16_t vendorId, std::uint16_t productId,
                     const std::wstring& name) {
  RecordedHeadset h;
  h.info.path = "/dev/hidraw-" + vendor;
  h.info.vendorId = vendorId;
  h.info.productId = productId;
  // 531 in decimal, the version that the library test expects in its attached line.
  h.info.version = 0x0213;
  h.info.name = name;
  h.descriptor = FixtureBytes(vendor + "_headset.rdesc");
  for (auto& [label, bytes] : hid::ReadReportsFile(std::string(HID_FIXTURES) + "/" + vendor + "_headset.reports"))
    h.reports[label] = std::move(bytes);
  return h;
}

}  // namespace

const Bytes& RecordedHeadset::Report(const std::string& label) const {
  const auto it = reports.find(label);
  if (it == reports.end()) throw std::runtime_error("no recorded report " + label);
  return it->second;
}

Bytes FixtureBytes(const std::string& file) { return hid::ReadHexFile(std::string(HID_FIXTURES) + "/" + file); }

const RecordedHeadset& Headset(const std::string& vendor) {
  static const RecordedHeadset jabra = Load("jabra", 0x0B0E, 0x0422, L"Jabra USB headset");
  static const RecordedHeadset plantronics = Load("plantronics", 0x047F, 0xC056, L"Plantronics USB headset");
  // A name other than "jabra" gives the Plantronics recording.
  return vendor == "jabra" ? jabra : plantronics;
}

}  // namespace hidtest
