#include <libudev.h>

#include <cstdlib>
#include <cstring>

#include "brisolutils/text_conversions.h"
#include "platform/hid/hid_node.h"

namespace hid {
namespace {

struct UdevDeleter {
  void operator()(udev* u) const { udev_unref(u); }
  void operator()(udev_monitor* m) const { udev_monitor_unref(m); }
  void operator()(udev_enumerate* e) const { udev_enumerate_unref(e); }
  void operator()(udev_device* d) const { udev_device_unref(d); }
};
template <class T>
using UdevPtr = std::unique_ptr<T, UdevDeleter>;

std::string Prop(udev_device* d, const char* name) {
  const char* v = d ? udev_device_get_property_value(d, name) : nullptr;
  return v ? v : "";
}

std::string Attr(udev_device* d, const char* name) {
  const char* v = d ? udev_device_get_sysattr_value(d, name) : nullptr;
  return v ? v : "";
}

// HID_ID is "bus:vendor:product" in hexadecimal, each field 4 or 8 digits.
void ReadHidId(const std::string& id, HidNodeInfo& info) {
  const auto first = id.find(':');
  const auto second = id.find(':', first + 1);
  if (first == std::string::npos || second == std::string::npos) return;
  info.vendorId = static_cast<std::uint16_t>(std::strtoul(id.substr(first + 1, second - first - 1).c_str(), nullptr, 16));
  info.productId = static_cast<std::uint16_t>(std::strtoul(id.substr(second + 1).c_str(), nullptr, 16));
}

HidNodeInfo InfoOf(udev_device* hidraw) {
  HidNodeInfo info;
  if (const char* node = udev_device_get_devnode(hidraw)) info.path = node;
  // Parents are owned by the child: not unreferenced.
  udev_device* hidParent = udev_device_get_parent_with_subsystem_devtype(hidraw, "hid", nullptr);
  ReadHidId(Prop(hidParent, "HID_ID"), info);
  info.name = brisol::Utf8ToWide(Prop(hidParent, "HID_NAME"));
  info.serial = Prop(hidParent, "HID_UNIQ");
  udev_device* usb = udev_device_get_parent_with_subsystem_devtype(hidraw, "usb", "usb_device");
  const std::string bcd = Attr(usb, "bcdDevice");
  if (!bcd.empty()) info.version = static_cast<std::uint16_t>(std::strtoul(bcd.c_str(), nullptr, 16));
  return info;
}

class UdevHidEnumerator : public IHidEnumerator {
 public:
  UdevHidEnumerator() : udev_(udev_new()) {
    if (!udev_) throw HidError("udev is not available");
    monitor_.reset(udev_monitor_new_from_netlink(udev_.get(), "udev"));
    if (!monitor_) throw HidError("cannot watch udev for headsets");
    udev_monitor_filter_add_match_subsystem_devtype(monitor_.get(), "hidraw", nullptr);
    if (udev_monitor_enable_receiving(monitor_.get()) < 0) throw HidError("cannot watch udev for headsets");
  }

  std::vector<HidNodeInfo> Enumerate() override {
    std::vector<HidNodeInfo> out;
    UdevPtr<udev_enumerate> e(udev_enumerate_new(udev_.get()));
    if (!e) return out;
    udev_enumerate_add_match_subsystem(e.get(), "hidraw");
    udev_enumerate_scan_devices(e.get());
    udev_list_entry* entry = nullptr;
    udev_list_entry_foreach(entry, udev_enumerate_get_list_entry(e.get())) {
      UdevPtr<udev_device> d(udev_device_new_from_syspath(udev_.get(), udev_list_entry_get_name(entry)));
      if (!d) continue;
      auto info = InfoOf(d.get());
      if (!info.path.empty()) out.push_back(std::move(info));
    }
    return out;
  }

  int MonitorFd() const override { return udev_monitor_get_fd(monitor_.get()); }

  std::vector<HotplugEvent> ReadHotplug() override {
    std::vector<HotplugEvent> out;
    // The monitor's socket is non-blocking: receive until it is empty.
    while (UdevPtr<udev_device> d{udev_monitor_receive_device(monitor_.get())}) {
      const char* action = udev_device_get_action(d.get());
      if (!action) continue;
      HotplugEvent ev;
      ev.info = InfoOf(d.get());
      // "change" too: a node the user had no access to is tried again when
      // the access rule is applied (udevadm trigger --action=change); one
      // already open is not opened twice.
      if (std::strcmp(action, "add") == 0 || std::strcmp(action, "change") == 0) ev.added = true;
      else if (std::strcmp(action, "remove") == 0) ev.added = false;
      else continue;
      if (!ev.info.path.empty()) out.push_back(std::move(ev));
    }
    return out;
  }

  std::unique_ptr<IHidNode> Open(const HidNodeInfo& info) override { return OpenHidrawNode(info); }

 private:
  UdevPtr<udev> udev_;
  UdevPtr<udev_monitor> monitor_;
};

}  // namespace

std::unique_ptr<IHidEnumerator> CreateUdevHidEnumerator() { return std::make_unique<UdevHidEnumerator>(); }

}  // namespace hid
