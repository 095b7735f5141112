/*
 * Opens a hidraw device file, fetches its report descriptor by ioctl, fills in ids and a name the
 * caller left blank, and hands everything to an FdHidNode. Failing to open or to read the
 * descriptor throws HidError; a failed id or name query leaves that field as it was.
 */
#include <errno.h>
#include <fcntl.h>
#include <linux/hidraw.h>
#include <sys/ioctl.h>

#include <cstring>

#include "brisolutils/text_conversions.h"
#include "platform/linux/hid/fd_hid_node.h"

namespace hid {

std::unique_ptr<IHidNode> OpenHidrawNode(const HidNodeInfo& info) {
  UniqueFd fd(::open(info.path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC));
  if (!fd.IsValid()) throw HidError("cannot open " + info.path + ": " + std::strerror(errno));
  int size = 0;
  if (::ioctl(fd.Get(), HIDIOCGRDESCSIZE, &size) < 0)
    throw HidError("cannot read the report descriptor size of " + info.path + ": " + std::strerror(errno));
  // desc.value holds HID_MAX_DESCRIPTOR_SIZE bytes, so this bound keeps the later copy inside the
  // array.
  if (size < 0 || size > HID_MAX_DESCRIPTOR_SIZE)
    throw HidError("report descriptor size " + std::to_string(size) + " of " + info.path + " is out of range");
  hidraw_report_descriptor desc{};
  // HIDIOCGRDESC takes the wanted length from this field, so it is set before the call.
  desc.size = static_cast<__u32>(size);
  if (::ioctl(fd.Get(), HIDIOCGRDESC, &desc) < 0)
    throw HidError("cannot read the report descriptor of " + info.path + ": " + std::strerror(errno));
  std::vector<std::uint8_t> bytes(desc.value, desc.value + desc.size);

  HidNodeInfo full = info;
  // udev knows the ids; a node opened by path alone asks the node.
  if (full.vendorId == 0 && full.productId == 0) {
    hidraw_devinfo devinfo{};
    if (::ioctl(fd.Get(), HIDIOCGRAWINFO, &devinfo) == 0) {
      // The kernel's struct has signed 16-bit ids; the cast turns -1 back into 0xFFFF.
      full.vendorId = static_cast<std::uint16_t>(devinfo.vendor);
      full.productId = static_cast<std::uint16_t>(devinfo.product);
    }
  }
  if (full.name.empty()) {
    char name[256] = {};
    const int n = ::ioctl(fd.Get(), HIDIOCGRAWNAME(sizeof name - 1), name);
    // The device's own text: read as UTF-8, bytes that are not dropped.
    if (n > 0) full.name = brisol::Utf8ToWide(std::string(name, strnlen(name, sizeof name)));
  }
  return std::make_unique<FdHidNode>(std::move(fd), std::move(full), std::move(bytes));
}

}  // namespace hid
