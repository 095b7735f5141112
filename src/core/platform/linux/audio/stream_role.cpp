#include "platform/linux/audio/stream_role.h"

#include <map>
#include <mutex>

namespace audio {

namespace {

std::mutex s_mutex;
std::map<std::string, int>& Holds() {
  static std::map<std::string, int> holds;
  return holds;
}

}  // namespace

std::string CallStreamRole(const std::string& sinkName) {
  std::lock_guard<std::mutex> lock(s_mutex);
  return Holds().count(sinkName) ? kCallStreamRole : std::string();
}

void HoldCallStreamRole(const std::string& sinkName) {
  std::lock_guard<std::mutex> lock(s_mutex);
  ++Holds()[sinkName];
}

void ReleaseCallStreamRole(const std::string& sinkName) {
  std::lock_guard<std::mutex> lock(s_mutex);
  const auto held = Holds().find(sinkName);
  if (held != Holds().end() && --held->second <= 0) {
    Holds().erase(held);
  }
}

}  // namespace audio
