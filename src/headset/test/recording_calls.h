#pragma once
// A call service that notes each request ("answerCall 2", "setSystemMicMuted 1"),
// or fails them all as a lost connection does.

#include <mutex>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "rpc_idl/CallService.h"

namespace headsettest {

class RecordingCalls : public varko::remoting::CallServiceNull {
 public:
  void answerCall(const std::string& id) override { Note("answerCall " + id); }
  void declineCall(const std::string& id) override { Note("declineCall " + id); }
  void hangupCall(const std::string& id) override { Note("hangupCall " + id); }
  void holdCall(const std::string& id) override { Note("holdCall " + id); }
  void resumeCall(const std::string& id) override { Note("resumeCall " + id); }
  void setSystemMicMuted(bool muted) override { Note(std::string("setSystemMicMuted ") + (muted ? "1" : "0")); }

  std::vector<std::string> Take() {
    std::lock_guard<std::mutex> lock(mutex_);
    return std::exchange(lines_, {});
  }
  void FailAll(bool fail) {
    std::lock_guard<std::mutex> lock(mutex_);
    fail_ = fail;
  }
  // Requests tried, failed ones included.
  int Tried() {
    std::lock_guard<std::mutex> lock(mutex_);
    return tried_;
  }

 private:
  void Note(const std::string& line) {
    std::lock_guard<std::mutex> lock(mutex_);
    ++tried_;
    if (fail_) throw std::runtime_error("Not connected to server");
    lines_.push_back(line);
  }

  std::mutex mutex_;
  std::vector<std::string> lines_;
  bool fail_ = false;
  int tried_ = 0;
};

}  // namespace headsettest
