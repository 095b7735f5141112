#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "headset/device_manager.h"
#include "headset/engine_link.h"
#include "platform/headset/jabra_library.h"

namespace jabra {

class CallEventSink;
class JabraManager;

// A headset in the table. Its flags are read and written under the manager lock.
struct DeviceRecord {
  Jabra_DeviceInfo info;
  // The mute state last sent to or asked for by the headset.
  bool muted = false;
  // The program has the headset's hold indicator on.
  bool onHold = false;
};

// Where the call-state handler reaches the manager: the handler's events run
// under the mutex, and the manager's end clears the pointer under it, so no
// event reaches a manager that is going.
struct EventGate {
  std::mutex mutex;
  JabraManager* manager = nullptr;
};

// While it lives, the false-hang-up filter is armed; its end waits (at most
// a second) for the hang-up the headset sends by itself.
class IgnoreFalseHangupLock {
 public:
  IgnoreFalseHangupLock() = default;
  explicit IgnoreFalseHangupLock(JabraManager* manager) : manager_(manager) {}
  IgnoreFalseHangupLock(IgnoreFalseHangupLock&& other) noexcept : manager_(other.manager_) { other.manager_ = nullptr; }
  IgnoreFalseHangupLock& operator=(IgnoreFalseHangupLock&& other) noexcept;
  IgnoreFalseHangupLock(const IgnoreFalseHangupLock&) = delete;
  IgnoreFalseHangupLock& operator=(const IgnoreFalseHangupLock&) = delete;
  ~IgnoreFalseHangupLock();

 private:
  JabraManager* manager_ = nullptr;
};

// The Jabra headsets of one connection to the engine: the library started
// with its callbacks, the table of attached headsets, the calls the headset
// treats as ringing or set up (pending) and active (current), and the
// false-hang-up filter.
class JabraManager : public headset::DeviceManager {
 public:
  // The call-state events are handled from construction on; throws when the
  // handler cannot be installed (everything done before is undone).
  JabraManager(headset::EngineLink link, std::shared_ptr<IJabraLibrary> library);
  ~JabraManager() override;
  JabraManager(const JabraManager&) = delete;
  JabraManager& operator=(const JabraManager&) = delete;

  virtual void SetCallerId(const std::wstring& name, const std::wstring& number);

  IJabraLibrary& Library() { return *library_; }

  std::vector<DeviceRecord> GetDevices();
  bool IsDeviceOnHold(std::uint16_t id);
  void SetDeviceOnHold(std::uint16_t id, bool value);
  void SetDeviceMuted(std::uint16_t id, bool value);
  // The record of a device, made when it is not in the table; under the manager lock only.
  DeviceRecord& DeviceLocked(std::uint16_t id);

  std::string GetCurrentCallId();
  std::string GetPendingCallId();
  bool HasCurrentCallId();
  bool HasPendingCallId();
  void SetCurrentCallId(const std::string& id);
  void SetPendingCallId(const std::string& id);
  void ClearCurrentCallId();
  void ClearPendingCallId();

  IgnoreFalseHangupLock IgnoreFalseHangupFromHeadset();
  bool ShouldIgnoreHangupFromHeadset();
  void WaitForFalseHangupFromHeadset();
  // How long the end of the filter waits for the hang-up; tests shorten it.
  void SetFalseHangupWait(std::chrono::milliseconds wait) { falseHangupWait_ = wait; }

  // The process-wide lock of the current manager, its device table and its button handling.
  static std::mutex& ManagerLock();

 private:
  bool Init();
  static void OnFirstScan();
  static void OnAttached(Jabra_DeviceInfo info);
  static void OnRemoved(std::uint16_t id);
  static void OnRaw(std::uint16_t id, std::uint16_t page, std::uint16_t usage, bool value);
  static void OnTranslated(std::uint16_t id, Jabra_HidInput input, bool value);
  void Release();

  std::shared_ptr<IJabraLibrary> library_;
  headset::EngineLink link_;
  std::map<std::uint16_t, DeviceRecord> devices_;
  std::unique_ptr<CallEventSink> sink_;
  std::shared_ptr<EventGate> gate_;

  std::mutex callIdMutex_;
  std::string currentCallId_;
  std::string pendingCallId_;

  std::mutex falseHangupMutex_;
  std::condition_variable falseHangupWake_;
  bool falseHangupPending_ = false;
  std::chrono::steady_clock::time_point armedAt_;
  std::chrono::milliseconds falseHangupWait_{1000};
  bool initialized_ = false;
};

}  // namespace jabra
