#include "sonvex/realtime.h"

#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>

#ifndef SCHED_RESET_ON_FORK
#define SCHED_RESET_ON_FORK 0x40000000
#endif

namespace sonvex {

ThreadPriority RaiseThreadPriority(int priority) {
  sched_param param{};
  param.sched_priority = std::clamp(priority, sched_get_priority_min(SCHED_RR), sched_get_priority_max(SCHED_RR));
  // Reset on fork: a helper program started from this thread must not run
  // real-time by inheritance.
  if (pthread_setschedparam(pthread_self(), SCHED_RR | SCHED_RESET_ON_FORK, &param) == 0)
    return ThreadPriority::kRealtime;
  // The nice level of a thread is its own on Linux (by its thread id).
  const auto tid = static_cast<id_t>(::syscall(SYS_gettid));
  if (::setpriority(PRIO_PROCESS, tid, -11) == 0) return ThreadPriority::kRaised;
  return ThreadPriority::kNormal;
}

const char* Describe(ThreadPriority priority) {
  switch (priority) {
    case ThreadPriority::kRealtime:
      return "real-time (round-robin)";
    case ThreadPriority::kRaised:
      return "raised (nice -11)";
    default:
      return "normal";
  }
}

}  // namespace sonvex
