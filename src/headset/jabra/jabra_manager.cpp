/*
 * Connects the Jabra library's callbacks to one manager per process and keeps that manager's
 * headset table, call ids and false-hang-up filter. The callbacks are static, so they find the
 * manager through s_current under the manager lock; button events go on to the sink, while attach
 * and remove events change the table. Call ids and the filter have mutexes of their own.
 * Construction installs the engine's event handler, makes the manager current and then starts the
 * library; Release cuts off events and callbacks before it stops the library and drops the sink.
 */
#include "headset/jabra/jabra_manager.h"

#include <exception>
#include <sstream>

#include "brisolutils/execution_time_logger.h"
#include "brisolutils/log.h"
#include "brisolutils/log_channels.h"
#include "brisolutils/text_conversions.h"
#include "headset/jabra/call_event_sink.h"
#include "headset/jabra/call_state_events.h"

namespace jabra {

namespace {

// Read and written under ManagerLock only. Null means that no manager takes callbacks, and they
// return without effect.
JabraManager* s_current = nullptr;

}  // namespace

std::mutex& JabraManager::ManagerLock() {
  static std::mutex lock;
  return lock;
}

IgnoreFalseHangupLock& IgnoreFalseHangupLock::operator=(IgnoreFalseHangupLock&& other) noexcept {
  if (this != &other) {
    // A guard that still has a manager first waits as its destructor would, so the assignment can
    // block. Emptying the source afterwards leaves one guard responsible for the wait.
    if (manager_) manager_->WaitForFalseHangupFromHeadset();
    manager_ = other.manager_;
    other.manager_ = nullptr;
  }
  return *this;
}

IgnoreFalseHangupLock::~IgnoreFalseHangupLock() {
  // A default-made or moved-from guard has no manager and ends at once. The pointer is not owned,
  // so the manager must outlive the guard.
  if (manager_) manager_->WaitForFalseHangupFromHeadset();
}

JabraManager::JabraManager(headset::EngineLink link, std::shared_ptr<IJabraLibrary> library)
    : library_(std::move(library)), link_(std::move(link)), gate_(std::make_shared<EventGate>()) {
  // The sink and the gate's pointer are set before the handler goes in, because an event may
  // arrive as soon as it is installed.
  sink_ = std::make_unique<CallEventSink>(*link_.calls, *this);
  gate_->manager = this;
  // Installed before the manager is current and outside the manager lock:
  // opening the event channel is a call to the engine, which may take a while.
  auto handler = std::make_unique<CallStateEvents>(gate_);
  link_.setCallStateEventsHandler(handler.get());
  // Ownership is given up only after the call has returned; if it throws, the unique_ptr still
  // deletes the handler.
  handler.release();
  try {
    {
      std::lock_guard<std::mutex> lock(ManagerLock());
      // Must come before Init, or devices reported while the library starts would find no manager
      // and be dropped. The lock is let go first because those callbacks take it too.
      s_current = this;
    }
    initialized_ = Init();
    // A false result does not fail the construction: the manager lives on and handles call-state
    // events, and Release then skips Jabra_Uninitialize.
    if (!initialized_) BLOG_ERROR(brisol::log_channel::headset) << L"Could not initiate Jabra plugin.";
  } catch (...) {
    // The destructor does not run for an object whose constructor throws, so the handler and
    // s_current are taken back here.
    Release();
    throw;
  }
}

JabraManager::~JabraManager() { Release(); }

void JabraManager::Release() {
  // No call-state event runs from here on.
  {
    std::lock_guard<std::mutex> lock(gate_->mutex);
    gate_->manager = nullptr;
  }
  try {
    link_.setCallStateEventsHandler(nullptr);
  } catch (const std::exception&) {
    // The connection is closed: its events ended with it.
  }
  // A callback running now holds the manager lock: once we have it, none
  // runs, and the later ones find no manager. The library is stopped
  // outside the lock, so that it can wait for its callbacks.
  {
    std::lock_guard<std::mutex> lock(ManagerLock());
    // A manager made later may have taken the place already; its registration must stay.
    if (s_current == this) s_current = nullptr;
  }
  if (initialized_) {
    library_->Jabra_Uninitialize();
    initialized_ = false;
  }
  // The sink was given the call service and this manager by reference, so it goes while both still
  // exist.
  sink_.reset();
  devices_.clear();
}

bool JabraManager::Init() {
  JabraCallbacks callbacks;
  callbacks.firstScanDone = &JabraManager::OnFirstScan;
  callbacks.deviceAttached = &JabraManager::OnAttached;
  callbacks.deviceRemoved = &JabraManager::OnRemoved;
  callbacks.buttonInDataRawHid = &JabraManager::OnRaw;
  callbacks.buttonInDataTranslated = &JabraManager::OnTranslated;
  return library_->Jabra_Initialize(std::move(callbacks));
}

void JabraManager::SetCallerId(const std::wstring& name, const std::wstring& number) {
  BLOG_INFO(brisol::log_channel::headset) << L"JabraManager::SetCallerId(" << name << L", " << number
                                          << L") Not used!";
}

void JabraManager::OnFirstScan() { std::lock_guard<std::mutex> lock(ManagerLock()); }

void JabraManager::OnAttached(Jabra_DeviceInfo info) {
  std::lock_guard<std::mutex> lock(ManagerLock());
  if (!s_current) return;
  // Copied out before info is moved into the record, as the id is still needed as the key.
  const auto id = info.deviceID;
  BLOG_DEBUG(brisol::log_channel::headset) << L"Headset connected: " << info.deviceName
                                           << L", version: " << info.deviceVersion;
  DeviceRecord record;
  record.info = std::move(info);
  // emplace does not overwrite: for an id already in the table, the existing record stays with its
  // flags.
  s_current->devices_.emplace(id, std::move(record));
}

void JabraManager::OnRemoved(std::uint16_t id) {
  std::lock_guard<std::mutex> lock(ManagerLock());
  if (!s_current) return;
  const auto found = s_current->devices_.find(id);
  if (found == s_current->devices_.end()) return;
  BLOG_DEBUG(brisol::log_channel::headset) << L"Headset disconnected: " << found->second.info.deviceName;
  s_current->devices_.erase(found);
}

// The sink runs with the manager lock held. The lock is not recursive, so code reached from here
// must use DeviceLocked rather than GetDevices or the SetDevice methods, which would lock it
// again.
void JabraManager::OnRaw(std::uint16_t id, std::uint16_t page, std::uint16_t usage, bool value) {
  std::lock_guard<std::mutex> lock(ManagerLock());
  if (!s_current || !s_current->sink_) return;
  // A standard exception from the sink is logged and ends here instead of passing into the
  // library's calling thread.
  try {
    s_current->sink_->ButtonInDataRawHidFunc(id, page, usage, value);
  } catch (const std::exception& e) {
    BLOG_ERROR(brisol::log_channel::headset) << L"JabraManager::ButtonInDataRawHidFunc error: "
                                             << brisol::Utf8ToWide(e.what());
  }
}

void JabraManager::OnTranslated(std::uint16_t id, Jabra_HidInput input, bool value) {
  std::lock_guard<std::mutex> lock(ManagerLock());
  if (!s_current || !s_current->sink_) return;
  try {
    s_current->sink_->ButtonInDataTranslatedFunc(id, input, value);
  } catch (const std::exception& e) {
    BLOG_ERROR(brisol::log_channel::headset) << L"JabraManager::ButtonInDataTranslatedFunc error: "
                                             << brisol::Utf8ToWide(e.what());
  }
}

std::vector<DeviceRecord> JabraManager::GetDevices() {
  std::lock_guard<std::mutex> lock(ManagerLock());
  std::vector<DeviceRecord> devices;
  devices.reserve(devices_.size());
  // These are copies in ascending id order; changing one does not change the table, and a headset
  // may be gone by the time the caller uses its copy.
  for (const auto& entry : devices_) devices.push_back(entry.second);
  return devices;
}

bool JabraManager::IsDeviceOnHold(std::uint16_t id) {
  std::lock_guard<std::mutex> lock(ManagerLock());
  const auto found = devices_.find(id);
  return found != devices_.end() && found->second.onHold;
}

void JabraManager::SetDeviceOnHold(std::uint16_t id, bool value) {
  std::lock_guard<std::mutex> lock(ManagerLock());
  const auto found = devices_.find(id);
  // An unknown id is ignored, so a late update does not bring a removed headset back into the
  // table.
  if (found != devices_.end()) found->second.onHold = value;
}

void JabraManager::SetDeviceMuted(std::uint16_t id, bool value) {
  std::lock_guard<std::mutex> lock(ManagerLock());
  const auto found = devices_.find(id);
  if (found != devices_.end()) found->second.muted = value;
}

// With no entry for 7, DeviceLocked(7) inserts a record with deviceID 7 and both flags false. Map
// entries do not move on insertion, but OnRemoved can erase this one, so the reference must not be
// kept after the lock is released.
DeviceRecord& JabraManager::DeviceLocked(std::uint16_t id) {
  auto found = devices_.find(id);
  if (found == devices_.end()) {
    DeviceRecord record;
    record.info.deviceID = id;
    found = devices_.emplace(id, std::move(record)).first;
  }
  return found->second;
}

std::string JabraManager::GetCurrentCallId() {
  std::lock_guard<std::mutex> lock(callIdMutex_);
  return currentCallId_;
}

std::string JabraManager::GetPendingCallId() {
  std::lock_guard<std::mutex> lock(callIdMutex_);
  return pendingCallId_;
}

bool JabraManager::HasCurrentCallId() {
  std::lock_guard<std::mutex> lock(callIdMutex_);
  // The empty string stands for no call, so setting an empty id has the same effect as clearing
  // it.
  return !currentCallId_.empty();
}

bool JabraManager::HasPendingCallId() {
  std::lock_guard<std::mutex> lock(callIdMutex_);
  return !pendingCallId_.empty();
}

void JabraManager::SetCurrentCallId(const std::string& id) {
  std::lock_guard<std::mutex> lock(callIdMutex_);
  currentCallId_ = id;
  BLOG_DEBUG(brisol::log_channel::headset) << L"CurrentCallId changed to: " << brisol::Utf8ToWide(id);
}

void JabraManager::SetPendingCallId(const std::string& id) {
  std::lock_guard<std::mutex> lock(callIdMutex_);
  pendingCallId_ = id;
  BLOG_DEBUG(brisol::log_channel::headset) << L"PendingCallId changed to: " << brisol::Utf8ToWide(id);
}

void JabraManager::ClearCurrentCallId() {
  std::lock_guard<std::mutex> lock(callIdMutex_);
  currentCallId_.clear();
  BLOG_DEBUG(brisol::log_channel::headset) << L"CurrentCallId cleared";
}

void JabraManager::ClearPendingCallId() {
  std::lock_guard<std::mutex> lock(callIdMutex_);
  pendingCallId_.clear();
  BLOG_DEBUG(brisol::log_channel::headset) << L"PendingCallId cleared";
}

// Arming again while armed keeps one pending flag and only restarts the time used in the log.
IgnoreFalseHangupLock JabraManager::IgnoreFalseHangupFromHeadset() {
  std::lock_guard<std::mutex> lock(falseHangupMutex_);
  falseHangupPending_ = true;
  armedAt_ = std::chrono::steady_clock::now();
  BLOG_DEBUG(brisol::log_channel::headset) << L"The false hangup detection process started";
  return IgnoreFalseHangupLock(this);
}

// Consumes the filter: if it is armed and two hang-ups follow, the first gets true and clears the
// flag, the second gets false and counts as real.
bool JabraManager::ShouldIgnoreHangupFromHeadset() {
  bool pending;
  {
    std::lock_guard<std::mutex> lock(falseHangupMutex_);
    pending = falseHangupPending_;
    if (pending) {
      const auto ms =
          std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - armedAt_).count();
      BLOG_DEBUG(brisol::log_channel::headset) << L"Ignoring false hangup from headset after " << ms << L"ms";
      falseHangupPending_ = false;
    }
  }
  // Notified after the mutex is released, so a woken waiter can take it at once. With nothing
  // pending the call has no effect on the result.
  falseHangupWake_.notify_all();
  return pending;
}

void JabraManager::WaitForFalseHangupFromHeadset() {
  brisol::logging::ExecutionTimeLogger timing(BOOST_CURRENT_FUNCTION, __FILE__, __LINE__, brisol::logging::debug,
                                              brisol::log_channel::headset);
  // The wait below releases this mutex while it sleeps, which lets ShouldIgnoreHangupFromHeadset
  // get in and clear the flag.
  std::unique_lock<std::mutex> lock(falseHangupMutex_);
  if (!falseHangupPending_) {
    BLOG_DEBUG(brisol::log_channel::headset) << L"falseHangupPending_ had already been cleared. No wait needed.";
    return;
  }
  // One deadline: a wake-up that is not the consumption waits on for the rest of it.
  falseHangupWake_.wait_until(lock, std::chrono::steady_clock::now() + falseHangupWait_,
                              [this] { return !falseHangupPending_; });
  // After a timeout the flag is still set; clearing it keeps a later hang-up by the user from
  // being swallowed.
  falseHangupPending_ = false;
  BLOG_DEBUG(brisol::log_channel::headset) << L"falseHangupPending_ cleared.";
}

}  // namespace jabra
