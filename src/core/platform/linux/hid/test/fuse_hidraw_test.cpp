// The real hidraw path (open, the descriptor and info ioctls, poll, read,
// write, the hang-up of an unplugged device) against a node that a FUSE
// file system of the test serves: the kernel passes the hidraw ioctls,
// whose sizes their numbers encode, on to it. Skipped where no FUSE file
// system can be mounted (no /dev/fuse, or no right to mount).

#define FUSE_USE_VERSION 35
#include <fuse.h>
#include <gtest/gtest.h>
#include <linux/hidraw.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>

#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>

#include "headset_fixtures.h"
#include "platform/hid/telephony_service.h"
#include "support/temp_dir.h"

namespace {

using hidtest::Bytes;

// One hidraw-like file, "/hidraw0", at the root of a FUSE mount.
class FuseHidraw {
 public:
  // Creates the file system, mounts it and serves it from its own thread. If creating or mounting
  // fails, fuse_ is null and no thread starts, which Mounted reports.
  FuseHidraw(const std::string& mountPoint, Bytes descriptor, std::uint16_t vendor, std::uint16_t product,
             std::string name)
      : descriptor_(std::move(descriptor)), vendor_(vendor), product_(product), name_(std::move(name)) {
    static const fuse_operations ops = MakeOps();
    const char* argv[] = {"fuse_hidraw_test"};
    fuse_args args = FUSE_ARGS_INIT(1, const_cast<char**>(argv));
    // The last argument comes back in each callback as private_data, which is how Self finds this
    // object.
    fuse_ = fuse_new(&args, &ops, sizeof ops, this);
    fuse_opt_free_args(&args);
    if (!fuse_) return;
    if (fuse_mount(fuse_, mountPoint.c_str()) != 0) {
      fuse_destroy(fuse_);
      // Keeps the destructor from unmounting a failed mount and joining a thread that never
      // started.
      fuse_ = nullptr;
      return;
    }
    loop_ = std::thread([this] { fuse_loop(fuse_); });
  }

  // The order matters: the loop is told to exit, the unmount wakes it, and after the join no
  // callback can touch this object. Only then are the poll handle and the file system released.
  ~FuseHidraw() {
    if (!fuse_) return;
    fuse_exit(fuse_);
    fuse_unmount(fuse_);  // the loop's read of /dev/fuse ends
    loop_.join();
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (poll_) fuse_pollhandle_destroy(poll_);
      poll_ = nullptr;
    }
    fuse_destroy(fuse_);
  }

  bool Mounted() const { return fuse_ != nullptr; }

  void SendInput(const Bytes& report) {
    std::lock_guard<std::mutex> lock(mutex_);
    inputs_.push_back(report);
    NotifyLocked();
  }
  // From now on read, write and ioctl answer -ENODEV and poll reports a hang-up. Inputs still
  // queued are not delivered.
  void Unplug() {
    std::lock_guard<std::mutex> lock(mutex_);
    gone_ = true;
    NotifyLocked();
  }
  // The next report the program wrote, waited for at most 10 s.
  Bytes NextOutput() {
    std::unique_lock<std::mutex> lock(mutex_);
    cv_.wait_for(lock, std::chrono::seconds(10), [&] { return !outputs_.empty(); });
    // After a timeout the empty result fails the test's comparison, where an endless wait would
    // hang it.
    if (outputs_.empty()) return {};
    Bytes b = outputs_.front();
    outputs_.pop_front();
    return b;
  }

 private:
  // Works only inside a callback, since the context belongs to the request being handled.
  static FuseHidraw& Self() { return *static_cast<FuseHidraw*>(fuse_get_context()->private_data); }
  static bool IsNode(const char* path) { return std::strcmp(path, "/hidraw0") == 0; }

  // Call with mutex_ held. A handle is used for one notification and then destroyed; the next poll
  // request brings a new one.
  void NotifyLocked() {
    if (poll_) {
      fuse_notify_poll(poll_);
      fuse_pollhandle_destroy(poll_);
      poll_ = nullptr;
    }
  }

  static fuse_operations MakeOps() {
    fuse_operations ops{};
    ops.getattr = [](const char* path, struct stat* st, fuse_file_info*) -> int {
      std::memset(st, 0, sizeof *st);
      if (std::strcmp(path, "/") == 0) {
        st->st_mode = S_IFDIR | 0755;
        st->st_nlink = 2;
        return 0;
      }
      if (!IsNode(path)) return -ENOENT;
      // Shown as a regular file, so that its ioctls and reads come to these callbacks. The kernel
      // would pass a character device to the driver of its device number. The size stays 0, which
      // direct_io in open keeps from ending reads early.
      st->st_mode = S_IFREG | 0600;
      st->st_nlink = 1;
      return 0;
    };
    ops.open = [](const char* path, fuse_file_info* fi) -> int {
      if (!IsNode(path)) return -ENOENT;
      fi->direct_io = 1;  // every read and write reaches us, one report each
      fi->nonseekable = 1;
      return 0;
    };
    ops.read = [](const char*, char* buf, size_t size, off_t, fuse_file_info* fi) -> int {
      auto& self = Self();
      std::lock_guard<std::mutex> lock(self.mutex_);
      if (self.gone_) return -ENODEV;
      // Nothing here waits for input, so a blocking read fails with -EIO instead of stalling the
      // loop with the mutex held.
      if (self.inputs_.empty()) return (fi->flags & O_NONBLOCK) ? -EAGAIN : -EIO;
      Bytes r = self.inputs_.front();
      self.inputs_.pop_front();
      // One read takes one report. If the buffer is smaller, the tail is lost, because the report
      // has already left the queue.
      const size_t n = std::min(size, r.size());
      std::memcpy(buf, r.data(), n);
      return static_cast<int>(n);
    };
    ops.write = [](const char*, const char* buf, size_t size, off_t, fuse_file_info*) -> int {
      auto& self = Self();
      std::lock_guard<std::mutex> lock(self.mutex_);
      if (self.gone_) return -ENODEV;
      self.outputs_.emplace_back(buf, buf + size);
      self.cv_.notify_all();
      return static_cast<int>(size);
    };
    ops.poll = [](const char*, fuse_file_info*, fuse_pollhandle* ph, unsigned* revents) -> int {
      auto& self = Self();
      std::lock_guard<std::mutex> lock(self.mutex_);
      // The kernel passes a handle only when it wants to be told of a change. One is kept, and an
      // older one is destroyed when replaced. Storing it and working out revents under one lock
      // means that a report sent just afterwards finds the handle to notify.
      if (ph) {
        if (self.poll_) fuse_pollhandle_destroy(self.poll_);
        self.poll_ = ph;
      }
      *revents = self.gone_ ? (POLLHUP | POLLERR) : self.inputs_.empty() ? 0 : POLLIN;
      return 0;
    };
    // data is a buffer of the size encoded in cmd, which libfuse copies back to the caller, so the
    // answers are written straight into it.
    ops.ioctl = [](const char*, unsigned int cmd, void*, fuse_file_info*, unsigned int, void* data) -> int {
      auto& self = Self();
      std::lock_guard<std::mutex> lock(self.mutex_);
      if (self.gone_) return -ENODEV;
      if (cmd == HIDIOCGRDESCSIZE) {
        *static_cast<int*>(data) = static_cast<int>(self.descriptor_.size());
        return 0;
      }
      if (cmd == HIDIOCGRDESC) {
        auto* d = static_cast<hidraw_report_descriptor*>(data);
        d->size = static_cast<__u32>(self.descriptor_.size());
        // value has room for HID_MAX_DESCRIPTOR_SIZE bytes, so the descriptor given to the
        // constructor must not be longer.
        std::memcpy(d->value, self.descriptor_.data(), self.descriptor_.size());
        return 0;
      }
      if (cmd == HIDIOCGRAWINFO) {
        auto* i = static_cast<hidraw_devinfo*>(data);
        i->bustype = 3;  // USB
        // The struct's fields are signed; OpenHidrawNode casts them back to unsigned, so the bits
        // survive both ways.
        i->vendor = static_cast<__s16>(self.vendor_);
        i->product = static_cast<__s16>(self.product_);
        return 0;
      }
      // The caller's buffer length is part of this number, so type and number are compared and not
      // the whole command. With room for 255 bytes, "Jabra USB headset" copies 18: 17 letters and
      // spaces and the closing zero.
      if (_IOC_TYPE(cmd) == 'H' && _IOC_NR(cmd) == 0x04) {  // HIDIOCGRAWNAME(len)
        const size_t n = std::min<size_t>(_IOC_SIZE(cmd), self.name_.size() + 1);
        std::memcpy(data, self.name_.c_str(), n);
        return static_cast<int>(n);
      }
      // The usual answer to an ioctl that a file does not know.
      return -ENOTTY;
    };
    return ops;
  }

  Bytes descriptor_;
  std::uint16_t vendor_, product_;
  std::string name_;
  fuse* fuse_ = nullptr;
  std::thread loop_;
  std::mutex mutex_;
  std::condition_variable cv_;
  std::deque<Bytes> inputs_, outputs_;
  fuse_pollhandle* poll_ = nullptr;
  bool gone_ = false;
};

// Lists the one node by path with its vendor, as udev would; its monitor
// never speaks.
class OneNodeEnumerator : public hid::IHidEnumerator {
 public:
  explicit OneNodeEnumerator(std::string path) : path_(std::move(path)), monitor_(::eventfd(0, EFD_CLOEXEC)) {}
  ~OneNodeEnumerator() override { ::close(monitor_); }
  std::vector<hid::HidNodeInfo> Enumerate() override {
    hid::HidNodeInfo info;
    info.path = path_;
    // Set here, so OpenHidrawNode skips its id query, and needed by the test's filter, which looks
    // at the vendor before the node is opened.
    info.vendorId = 0x0B0E;
    return {info};
  }
  int MonitorFd() const override { return monitor_; }
  std::vector<hid::HotplugEvent> ReadHotplug() override { return {}; }
  std::unique_ptr<hid::IHidNode> Open(const hid::HidNodeInfo& info) override { return hid::OpenHidrawNode(info); }

 private:
  std::string path_;
  int monitor_;
};

// Turns listener calls, which arrive on the service's thread, into text lines that the test's
// thread waits for.
class Events : public hid::ITelephonyListener {
 public:
  void OnDeviceAttached(std::uint16_t id, const hid::HidNodeInfo& info, const hid::DeviceCapabilities&) override {
    Add("attached " + std::to_string(id) + " " + std::to_string(info.vendorId));
  }
  void OnDeviceRemoved(std::uint16_t id) override { Add("removed " + std::to_string(id)); }
  void OnButton(std::uint16_t, const hid::ButtonEvent& e) override {
    Add(std::string(hid::ButtonName(e.button)) + (e.on ? " on" : " off"));
  }
  // n counts from 1 and lines are not used up: Wait(2) returns the second event since the start,
  // even if more have come. After 10 s without it the result is "(nothing)".
  std::string Wait(std::size_t n) {
    std::unique_lock<std::mutex> lock(mutex_);
    cv_.wait_for(lock, std::chrono::seconds(10), [&] { return lines_.size() >= n; });
    return lines_.size() >= n ? lines_[n - 1] : "(nothing)";
  }

 private:
  void Add(std::string s) {
    std::lock_guard<std::mutex> lock(mutex_);
    lines_.push_back(std::move(s));
    cv_.notify_all();
  }
  std::mutex mutex_;
  std::condition_variable cv_;
  std::vector<std::string> lines_;
};

TEST(FuseHidraw, TheHidrawPathEndToEnd) {
  if (::access("/dev/fuse", R_OK | W_OK) != 0) GTEST_SKIP() << "no usable /dev/fuse here";
  // Declared before the mount, so it is destroyed after it: the directory is removed only once
  // nothing is mounted there.
  testsupport::TempDir dir;
  const auto& jabra = hidtest::Headset("jabra");
  FuseHidraw fuse(dir.Path().string(), jabra.descriptor, 0x0B0E, 0x0422, "Jabra USB headset");
  if (!fuse.Mounted()) GTEST_SKIP() << "no FUSE mount allowed here";
  const std::string path = dir.Path().string() + "/hidraw0";

  // The node as the layer opens it: descriptor, ids and name from the ioctls.
  {
    // Only the path is given, so the ids and name checked below must come from the ioctls.
    hid::HidNodeInfo info;
    info.path = path;
    auto node = hid::OpenHidrawNode(info);
    EXPECT_EQ(node->Descriptor(), jabra.descriptor);
    EXPECT_EQ(node->Info().vendorId, 0x0B0E);
    EXPECT_EQ(node->Info().productId, 0x0422);
    EXPECT_EQ(node->Info().name, L"Jabra USB headset");
    std::vector<std::uint8_t> report;
    // No input is queued, so the non-blocking read gets -EAGAIN, which the node reports as Empty.
    EXPECT_EQ(node->Read(report), hid::IHidNode::ReadResult::Empty);
  }

  // Declared after fuse and before the service, so that the service stops first, while its
  // listener and the mounted node still exist.
  Events events;
  hid::TelephonyService service(std::make_unique<OneNodeEnumerator>(path),
                                [](const hid::HidNodeInfo& info) { return info.vendorId == 0x0B0E; }, events);
  service.Start();
  // 0x0B0E is 2830, so the line is "attached 1 2830". An ASSERT, because the steps below all need
  // headset 1.
  ASSERT_EQ(events.Wait(1), "attached 1 " + std::to_string(0x0B0E));
  fuse.SendInput(jabra.Report("hook-lifted"));
  EXPECT_EQ(events.Wait(2), "HookSwitch on");
  fuse.SendInput(jabra.Report("mute-pressed"));
  EXPECT_EQ(events.Wait(3), "PhoneMute on");
  EXPECT_TRUE(service.SetIndicator(1, hid::TelephonyIndicator::OffHook, true));
  EXPECT_EQ(fuse.NextOutput(), (Bytes{0x03, 0x01}));
  EXPECT_TRUE(service.SetIndicator(1, hid::TelephonyIndicator::Ring, true));
  // The second byte goes from 0x01 to 0x05: Ring adds 0x04 while the off-hook bit set before stays
  // on, so one report carries both indicators.
  EXPECT_EQ(fuse.NextOutput(), (Bytes{0x03, 0x05}));
  // Unplugged while the reader polls: the hang-up ends the device.
  fuse.Unplug();
  EXPECT_EQ(events.Wait(4), "removed 1");
  // The device leaves the map before OnDeviceRemoved is called, so once that event is seen this
  // call finds no headset 1 and writes nothing.
  EXPECT_FALSE(service.SetIndicator(1, hid::TelephonyIndicator::OffHook, false));
  service.Stop();
}

}  // namespace
