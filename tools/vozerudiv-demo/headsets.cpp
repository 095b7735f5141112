/*
 * Prints what the HID telephony layer reports about headsets and switches their off-hook and mute
 * lamps in answer to the buttons. Both modes give a Watcher to a TelephonyService as its listener,
 * then hand the service back to the watcher so that button events can set lamps. The live mode
 * keeps the service running for a set time. The replay mode plugs recorded descriptors into a
 * simulated bus one after another, sends their reports and prints the output reports that come
 * back.
 */
#include "headsets.h"

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <iostream>
#include <map>
#include <mutex>
#include <string>

#include <boost/filesystem.hpp>

#include "brisolutils/text_conversions.h"
#include "platform/hid/headset_libraries.h"
#include "platform/hid/replay_hid.h"
#include "platform/hid/telephony_service.h"

namespace demo {
namespace {

namespace fs = boost::filesystem;

std::string Hex(const std::vector<std::uint8_t>& bytes) {
  std::string out;
  char b[4];
  for (auto v : bytes) {
    // The space goes in only once out holds something, so 0x0A and 0xFF give "0A FF". A space, two
    // digits and the terminator fill the four bytes of b exactly.
    std::snprintf(b, sizeof b, "%s%02X", out.empty() ? "" : " ", v);
    out += b;
  }
  return out;
}

// Says what the layer reports, and lets the lamps follow the buttons.
class Watcher : public hid::ITelephonyListener {
 public:
  void SetService(hid::TelephonyService* service) { service_ = service; }

  void OnDeviceAttached(std::uint16_t id, const hid::HidNodeInfo& info, const hid::DeviceCapabilities& caps) override {
    char ids[16];
    std::snprintf(ids, sizeof ids, "%04x:%04x", info.vendorId, info.productId);
    Say("Headset " + std::to_string(id) + " attached: " + brisol::WideToUtf8(info.name) + " (" + ids + ", " +
        info.path + "), lamps:" + (caps.ring ? " ring" : "") + (caps.offHook ? " off-hook" : "") +
        (caps.mute ? " mute" : "") + (caps.hold ? " hold" : ""));
    // Taken only after Say has returned, because Say locks the same mutex and it is not recursive.
    std::lock_guard<std::mutex> lock(mutex_);
    ++attached_;
    cv_.notify_all();
  }
  void OnDeviceRemoved(std::uint16_t id) override { Say("Headset " + std::to_string(id) + " removed"); }
  void OnDeviceUnusable(const hid::HidNodeInfo& info, const std::string& reason) override {
    Say("Headset " + info.path + " cannot be used (" + reason +
        "); scripts/install-headset-access.sh gives your user access to it");
  }
  void OnEnumerated() override {
    // Prints directly, since Say would try to lock the mutex already held here.
    std::lock_guard<std::mutex> lock(mutex_);
    if (attached_ == 0) std::cout << "No headset found; waiting for one to be plugged in" << std::endl;
  }
  void OnButton(std::uint16_t id, const hid::ButtonEvent& e) override {
    Say("Headset " + std::to_string(id) + ": " + hid::ButtonName(e.button) + (e.on ? " on" : " off") +
        (e.relative ? " (button)" : ""));
    if (!service_) return;
    // A relative hook switch reports presses, so only its "on" flips the remembered state, which
    // starts as false: the first press lights the lamp, the second clears it. An absolute switch
    // reports the state itself, so its "on" and "off" are both taken over.
    if (e.button == hid::TelephonyButton::HookSwitch && (!e.relative || e.on)) {
      bool& hook = hook_[id];
      hook = e.relative ? !hook : e.on;
      service_->SetIndicator(id, hid::TelephonyIndicator::OffHook, hook);
    } else if (e.button == hid::TelephonyButton::PhoneMute && e.on) {
      bool& mute = mute_[id];
      mute = !mute;
      service_->SetIndicator(id, hid::TelephonyIndicator::Mute, mute);
    }
  }

  // attached_ is not lowered when a headset is removed, so n is a running total of attachments,
  // not the number plugged in now. False means the total was not reached within ten seconds.
  bool WaitAttached(int n) {
    std::unique_lock<std::mutex> lock(mutex_);
    return cv_.wait_for(lock, std::chrono::seconds(10), [&] { return attached_ >= n; });
  }

 private:
  void Say(const std::string& line) {
    std::lock_guard<std::mutex> lock(mutex_);
    std::cout << line << std::endl;
  }
  hid::TelephonyService* service_ = nullptr;
  std::mutex mutex_;
  std::condition_variable cv_;
  int attached_ = 0;
  std::map<std::uint16_t, bool> hook_, mute_;
};

bool IsVendorHeadset(const hid::HidNodeInfo& info) {
  return info.vendorId == hid::kJabraVendorId || info.vendorId == hid::kPlantronicsVendorId;
}

struct Recording {
  std::string name;
  std::vector<std::uint8_t> descriptor;
  std::vector<std::pair<std::string, std::vector<std::uint8_t>>> reports;
};

std::vector<Recording> ReadRecordings(const fs::path& folder) {
  std::vector<Recording> out;
  std::vector<fs::path> files;
  for (const auto& entry : fs::directory_iterator(folder))
    if (entry.path().extension() == ".rdesc") files.push_back(entry.path());
  // A directory iterator promises no order; sorting makes each replay run the recordings in the
  // same sequence.
  std::sort(files.begin(), files.end());
  for (const auto& file : files) {
    Recording r;
    r.name = file.stem().string();
    r.descriptor = hid::ReadHexFile(file.string());
    // Works on a copy of the path, because replace_extension changes the object it is called on.
    r.reports = hid::ReadReportsFile(fs::path(file).replace_extension(".reports").string());
    out.push_back(std::move(r));
  }
  return out;
}

int Replay(const fs::path& folder) {
  std::vector<Recording> recordings;
  try {
    recordings = ReadRecordings(folder);
  } catch (const std::exception& e) {
    std::cerr << "Cannot read the recorded headsets: " << e.what() << std::endl;
    return 1;
  }
  hid::ReplayHidBus bus;
  // Declared before the service that reports to it, so it is destroyed after the service.
  Watcher watcher;
  // The filter accepts any node, since a replayed one is given only a path and a name and no
  // vendor number to test.
  hid::TelephonyService service(bus.CreateEnumerator(), [](const hid::HidNodeInfo&) { return true; }, watcher);
  watcher.SetService(&service);
  service.Start();
  int n = 0;
  for (const auto& r : recordings) {
    hid::HidNodeInfo info;
    info.path = "/replay/" + r.name;
    info.name = brisol::Utf8ToWide(r.name);
    bus.Plug(info, r.descriptor);
    // A recording that does not attach leaves the total unchanged, so n steps back. If the first
    // attaches and the second does not, n goes 1, 2, 1 and the third again waits for 2.
    if (!watcher.WaitAttached(++n)) {
      std::cout << r.name << ": not a telephony headset" << std::endl;
      --n;
      continue;
    }
    for (const auto& [label, report] : r.reports) {
      std::cout << r.name << " sends " << label << ": " << Hex(report) << std::endl;
      bus.SendInput(info.path, report);
      // Each lamp the watcher switches comes back as one output report; a
      // report that switches none gives nothing within the short wait.
      while (auto out = bus.NextOutput(info.path, 200)) std::cout << r.name << " lamps: " << Hex(*out) << std::endl;
    }
    bus.Unplug(info.path);
  }
  service.Stop();
  return 0;
}

}  // namespace

int WatchHeadsetsFromCommandLine(int argc, char** argv) {
  int seconds = 30;
  std::string replay;
  for (int i = 2; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--seconds" && i + 1 < argc) {
      try {
        seconds = std::stoi(argv[++i]);
      } catch (const std::exception&) {
        // Text that is no number, or one too large for an int, is turned into a negative value so
        // that the check below handles it too.
        seconds = -1;
      }
      if (seconds < 0) {
        std::cerr << "--seconds needs a number of seconds" << std::endl;
        return 2;
      }
    } else if (arg == "--replay" && i + 1 < argc) {
      replay = argv[++i];
    } else {
      std::cerr << "usage: vozerudiv-demo --headsets [--seconds <n>] [--replay <folder>]" << std::endl;
      return 2;
    }
  }
  if (!replay.empty()) return Replay(replay);

  Watcher watcher;
  try {
    hid::TelephonyService service(hid::CreateUdevHidEnumerator(), IsVendorHeadset, watcher);
    watcher.SetService(&service);
    service.Start();
    std::mutex m;
    std::condition_variable never;
    std::unique_lock<std::mutex> lock(m);
    // The predicate stays false, so a spurious wake-up cannot end the wait early; only the time
    // running out does.
    never.wait_for(lock, std::chrono::seconds(seconds), [] { return false; });
    service.Stop();
  } catch (const std::exception& e) {
    std::cerr << "Headsets cannot be watched: " << e.what() << std::endl;
    return 1;
  }
  return 0;
}

}  // namespace demo
