#pragma once

#include <cstdint>
#include <string>

namespace mdl {

// One call-centre queue of the user, with its live statistics.
struct QueueInfo {
  std::wstring id;
  std::wstring domain;
  bool active = false;
  bool nightMode = false;
  std::wstring queueType;
  std::wstring reason;
  std::wstring description;
  std::int32_t length = 0;
  std::wstring next;
  std::wstring last;
  std::int32_t agents = 0;
  std::int32_t freeAgents = 0;
};

}  // namespace mdl
