/*
 * Runs a thread that opens accepted headsets, numbers them and turns their input reports into
 * listener calls. Run first attaches the devices already present, then repeats Turn, which polls
 * the wake-up descriptor, the hotplug monitor and the open nodes together. Listener calls come
 * from that thread with no lock of the service held, so a listener may call back into it. Other
 * threads can query devices and set indicators meanwhile. Stop ends the thread, and Start can
 * begin a new one.
 */
#include "platform/hid/telephony_service.h"

#include <poll.h>
#include <sys/eventfd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <map>
#include <mutex>
#include <thread>

#include "brisolutils/log.h"
#include "brisolutils/text_conversions.h"
#include "platform/linux/hid/unique_fd.h"

namespace hid {

namespace {
const wchar_t* OnOff(bool on) { return on ? L"on" : L"off"; }
}  // namespace

// Two kinds of lock: mutex_ for the device map and the next id, and one in each Device for its
// input and output. They are taken one after the other, never nested, so a slow device cannot
// block queries about others.
class TelephonyService::Impl {
 public:
  // Ids start at firstId, with 0 replaced by 1 because 0 means "no device".
  Impl(std::unique_ptr<IHidEnumerator> enumerator, VendorFilter accept, ITelephonyListener& listener,
       std::uint16_t firstId)
      : enumerator_(std::move(enumerator)), accept_(std::move(accept)), listener_(listener),
        nextId_(firstId ? firstId : 1) {}

  // The id the next attached headset will get. Given to another service as firstId, it carries the
  // numbering on.
  std::uint16_t NextId() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return nextId_;
  }

  ~Impl() {
    Stop();
    if (thread_.joinable()) thread_.join();
  }

  void Start() {
    if (thread_.joinable()) {
      // A second Start while the thread runs does nothing.
      if (!stop_) return;
      thread_.join();  // asked to stop from its own thread earlier
    }
    wake_.Reset(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC));
    if (!wake_.IsValid()) throw HidError(std::string("cannot make the headset thread's wake-up: ") + std::strerror(errno));
    // Cleared before the thread exists, since Run tests it right after enumerating and would
    // otherwise end at once.
    stop_ = false;
    thread_ = std::thread([this] { Run(); });
  }

  void Stop() {
    // Set before the wake-up is written, so that the thread, once woken, finds it true.
    stop_ = true;
    if (wake_.IsValid()) {
      const std::uint64_t one = 1;
      [[maybe_unused]] auto n = ::write(wake_.Get(), &one, sizeof one);
    }
    // A thread cannot join itself: called from a listener, Stop only asks, and the thread ends
    // after that callback returns.
    if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id()) thread_.join();
  }

  bool IsAttached(std::uint16_t id) const {
    std::lock_guard<std::mutex> lock(mutex_);
    return devices_.count(id) != 0;
  }

  DeviceCapabilities Capabilities(std::uint16_t id) const {
    std::lock_guard<std::mutex> lock(mutex_);
    const auto it = devices_.find(id);
    // An unknown id gets default capabilities, not an error.
    return it == devices_.end() ? DeviceCapabilities{} : it->second->caps;
  }

  bool SetIndicator(std::uint16_t id, TelephonyIndicator indicator, bool on) {
    const auto device = Find(id);
    if (!device) return false;
    // A write may wait on the device (a USB control transfer): it holds
    // only that device, never the service.
    std::lock_guard<std::mutex> lock(device->mutex);
    // Builds on the same telephony state that HandleInputReport uses, hence under the device's
    // lock. An empty report means there is nothing to send, and the caller gets false.
    const auto report = device->telephony.SetIndicator(indicator, on);
    if (report.empty()) return false;
    const bool written = device->node->Write(report);
    if (!written)
      BLOG_WARNING(brisol::log_channel::headset)
          << L"Headset " << id << L": indicator " << static_cast<int>(indicator) << L' ' << OnOff(on)
          << L" not written";
    return written;
  }

 private:
  struct Device {
    Device(std::unique_ptr<IHidNode> n, TelephonyDevice t, DeviceCapabilities c)
        : node(std::move(n)), telephony(std::move(t)), caps(c) {}
    std::mutex mutex;  // the node's reads and writes and the report state
    std::unique_ptr<IHidNode> node;
    TelephonyDevice telephony;
    // Const, so Capabilities reads it under mutex_ alone and does not wait for a write in
    // progress.
    const DeviceCapabilities caps;
  };

  // Held while a read or write is in progress, so that a removal meanwhile
  // closes the node only after it.
  std::shared_ptr<Device> Find(std::uint16_t id) const {
    std::lock_guard<std::mutex> lock(mutex_);
    const auto it = devices_.find(id);
    return it == devices_.end() ? nullptr : it->second;
  }

  void Run() {
    try {
      for (const auto& info : enumerator_->Enumerate()) Attach(info);
      // Comes after the attach calls for the devices found at the start, so a listener can tell
      // that first round is over.
      if (!stop_) listener_.OnEnumerated();
      while (!stop_) Turn();
    } catch (const std::exception& e) {
      BLOG_ERROR(brisol::log_channel::headset) << L"Headset thread ends: " << brisol::Utf8ToWide(e.what());
    }
    std::lock_guard<std::mutex> lock(mutex_);
    // From here on lookups find nothing and SetIndicator returns false. The listener gets no
    // OnDeviceRemoved for devices dropped this way.
    devices_.clear();
  }

  void Turn() {
    // Slots 0 and 1 are fixed, and slot i belongs to ids[i - 2]: with headsets 1 and 4 there are
    // four slots, and fds[3] is headset 4. The list is rebuilt each turn, which picks up devices
    // attached or removed in the last one.
    std::vector<pollfd> fds{{wake_.Get(), POLLIN, 0}, {enumerator_->MonitorFd(), POLLIN, 0}};
    std::vector<std::uint16_t> ids;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      for (const auto& [id, device] : devices_) {
        fds.push_back({device->node->Fd(), POLLIN, 0});
        ids.push_back(id);
      }
    }
    // No timeout, so Stop relies on the wake-up descriptor to end the wait. A signal just leads to
    // another turn.
    if (::poll(fds.data(), fds.size(), -1) < 0) {
      if (errno == EINTR) return;
      throw HidError(std::string("poll failed: ") + std::strerror(errno));
    }
    if (fds[0].revents) {
      std::uint64_t count = 0;
      // Resets the counter; left unread, it would make each later poll return at once.
      [[maybe_unused]] auto n = ::read(wake_.Get(), &count, sizeof count);
      if (stop_) return;
    }
    if (fds[1].revents & POLLIN) {
      for (auto& ev : enumerator_->ReadHotplug()) {
        if (ev.added) Attach(ev.info);
        else RemoveByPath(ev.info.path);
        if (stop_) return;
      }
    }
    // Any revents count, not just POLLIN, so a hang-up or error also leads to a read that finds
    // the device gone. An id removed by the hotplug events above is simply not found by
    // ReadDevice.
    for (std::size_t i = 2; i < fds.size() && !stop_; ++i)
      if (fds[i].revents) ReadDevice(ids[i - 2]);
  }

  void Attach(const HidNodeInfo& info) {
    if (!accept_(info)) return;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      for (const auto& [id, device] : devices_)
        if (device->node->Info().path == info.path) return;  // enumerated and announced both
    }
    std::unique_ptr<IHidNode> node;
    try {
      node = enumerator_->Open(info);
    } catch (const std::exception& e) {
      // A node of the vendor that cannot be opened is the user's to mend
      // (the udev rule is missing): said at warning level.
      BLOG_WARNING(brisol::log_channel::headset)
          << L"Headset " << brisol::Utf8ToWide(info.path) << L" cannot be used: " << brisol::Utf8ToWide(e.what());
      listener_.OnDeviceUnusable(info, e.what());
      return;
    }
    ReportDescriptor descriptor;
    try {
      descriptor = ParseReportDescriptor(node->Descriptor());
    } catch (const DescriptorError& e) {
      BLOG_WARNING(brisol::log_channel::headset) << L"Headset " << brisol::Utf8ToWide(info.path)
                                                 << L": report descriptor unreadable: " << brisol::Utf8ToWide(e.what());
      return;
    }
    TelephonyDevice telephony(descriptor);
    // An early return lets go of the node through its unique_ptr, and no id is used up.
    if (!telephony.IsTelephony()) return;  // the vendor's other interfaces (audio controls, firmware)
    DeviceCapabilities caps{telephony.HasIndicator(TelephonyIndicator::Ring),
                            telephony.HasIndicator(TelephonyIndicator::OffHook),
                            telephony.HasIndicator(TelephonyIndicator::Mute),
                            telephony.HasIndicator(TelephonyIndicator::Hold)};
    // Copied before the node moves into the map. Opening may have filled in a name or ids that the
    // enumerator's info lacked.
    const HidNodeInfo full = node->Info();
    std::uint16_t id;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      id = nextId_++;
      if (nextId_ == 0) nextId_ = 1;  // 65535 plug-ins later: 0 stays "no device"
      devices_.emplace(id, std::make_shared<Device>(std::move(node), std::move(telephony), caps));
    }
    BLOG_DEBUG(brisol::log_channel::headset) << L"Headset " << id << L" attached: " << full.name << L" ("
                                             << brisol::Utf8ToWide(full.path) << L")";
    // The device is already in the map and mutex_ is free, so the listener can set an indicator on
    // this id right away.
    listener_.OnDeviceAttached(id, full, caps);
  }

  void RemoveByPath(const std::string& path) {
    std::uint16_t found = 0;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      for (const auto& [id, device] : devices_)
        if (device->node->Info().path == path) found = id;
    }
    // Remove locks mutex_ itself, and std::mutex is not recursive, so the search has released it
    // first.
    if (found) Remove(found);
  }

  void Remove(std::uint16_t id) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      // An unplugged device may be noticed twice, by the hotplug event and by its hang-up; only
      // the call that erases it goes on to tell the listener.
      if (devices_.erase(id) == 0) return;
    }
    BLOG_DEBUG(brisol::log_channel::headset) << L"Headset " << id << L" removed";
    listener_.OnDeviceRemoved(id);
  }

  // Reads until the node is empty, so one poll wake-up handles all the reports waiting.
  void ReadDevice(std::uint16_t id) {
    const auto device = Find(id);
    if (!device) return;
    std::vector<std::uint8_t> report;
    for (;;) {
      std::vector<ButtonEvent> events;
      {
        // Released before the listener is called: OnButton may set an indicator on this same
        // device, which would deadlock on a held lock.
        std::lock_guard<std::mutex> lock(device->mutex);
        const auto result = device->node->Read(report);
        if (result == IHidNode::ReadResult::Empty) return;
        if (result == IHidNode::ReadResult::Gone) {
          // The cleared report carries the news out of the locked block, so that Remove runs
          // without the device's lock.
          report.clear();
        } else {
          events = device->telephony.HandleInputReport(report);
        }
      }
      if (report.empty()) {  // gone: its node closes with the record
        Remove(id);
        return;
      }
      for (const auto& ev : events) {
        if (stop_) return;
        listener_.OnButton(id, ev);
      }
      if (!Find(id)) return;  // removed by a listener's doing meanwhile
    }
  }

  std::unique_ptr<IHidEnumerator> enumerator_;
  VendorFilter accept_;
  // A reference, so the listener must outlive the service.
  ITelephonyListener& listener_;
  UniqueFd wake_;
  // Atomic because the service thread reads it without holding mutex_.
  std::atomic<bool> stop_{false};
  std::thread thread_;
  mutable std::mutex mutex_;
  std::map<std::uint16_t, std::shared_ptr<Device>> devices_;
  std::uint16_t nextId_;
};

TelephonyService::TelephonyService(std::unique_ptr<IHidEnumerator> enumerator, VendorFilter accept,
                                   ITelephonyListener& listener, std::uint16_t firstId)
    : impl_(std::make_unique<Impl>(std::move(enumerator), std::move(accept), listener, firstId)) {}
std::uint16_t TelephonyService::NextId() const { return impl_->NextId(); }
TelephonyService::~TelephonyService() = default;
void TelephonyService::Start() { impl_->Start(); }
void TelephonyService::Stop() { impl_->Stop(); }
bool TelephonyService::IsAttached(std::uint16_t id) const { return impl_->IsAttached(id); }
DeviceCapabilities TelephonyService::Capabilities(std::uint16_t id) const { return impl_->Capabilities(id); }
bool TelephonyService::SetIndicator(std::uint16_t id, TelephonyIndicator indicator, bool on) {
  return impl_->SetIndicator(id, indicator, on);
}

}  // namespace hid
