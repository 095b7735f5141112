#pragma once
// The device seam of the headset layer: a node that carries one HID
// device's reports, and the enumerator that finds nodes and reports them
// coming and going. On Linux these are hidraw nodes found through udev; the
// replay enumerator (replay_hid.h) stands in for both in tests and demos.

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace hid {

class HidError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct HidNodeInfo {
  std::string path;  // "/dev/hidraw3"; the key under which the node comes and goes
  std::uint16_t vendorId = 0;
  std::uint16_t productId = 0;
  std::uint16_t version = 0;  // the USB device's bcdDevice
  std::wstring name;
  std::string serial;
};

class IHidNode {
 public:
  virtual ~IHidNode() = default;
  enum class ReadResult { Report, Empty, Gone };

  virtual const HidNodeInfo& Info() const = 0;
  virtual const std::vector<std::uint8_t>& Descriptor() const = 0;
  // Readable when a report waits; hang-up or error when the device is gone.
  virtual int Fd() const = 0;
  // Never blocks: Empty when nothing waits, Gone once the device is unplugged.
  virtual ReadResult Read(std::vector<std::uint8_t>& report) = 0;
  // One output report, id byte first (0 when the descriptor uses no ids).
  virtual bool Write(const std::vector<std::uint8_t>& report) = 0;
};

struct HotplugEvent {
  bool added;
  HidNodeInfo info;  // only the path is sure to be set for a removal
};

class IHidEnumerator {
 public:
  virtual ~IHidEnumerator() = default;
  virtual std::vector<HidNodeInfo> Enumerate() = 0;
  // Readable when hot-plug events wait.
  virtual int MonitorFd() const = 0;
  virtual std::vector<HotplugEvent> ReadHotplug() = 0;
  // Throws HidError when the node cannot be opened or read (no access, gone).
  virtual std::unique_ptr<IHidNode> Open(const HidNodeInfo& info) = 0;
};

// udev's hidraw devices and their monitor. Throws HidError when udev is not
// there.
std::unique_ptr<IHidEnumerator> CreateUdevHidEnumerator();
// Opens a hidraw node (any path that answers the hidraw ioctls) and reads its
// descriptor. Throws HidError.
std::unique_ptr<IHidNode> OpenHidrawNode(const HidNodeInfo& info);

}  // namespace hid
