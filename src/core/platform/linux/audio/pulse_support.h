#pragma once
// What the audio layer's clients of libpulse share. For their sources only: it brings in libpulse's
// headers.

#include <pulse/context.h>
#include <pulse/introspect.h>
#include <pulse/operation.h>
#include <pulse/proplist.h>
#include <pulse/thread-mainloop.h>
#include <pulse/volume.h>

#include <cstdint>
#include <memory>

#include "brisolutils/text_conversions.h"
#include "platform/linux/audio/pulse_client.h"

namespace audio {

struct MainloopFree {
  void operator()(pa_threaded_mainloop* loop) const { pa_threaded_mainloop_free(loop); }
};
struct ProplistFree {
  void operator()(pa_proplist* list) const { pa_proplist_free(list); }
};
struct OperationUnref {
  void operator()(pa_operation* operation) const { pa_operation_unref(operation); }
};
typedef std::unique_ptr<pa_operation, OperationUnref> Operation;

// The client library's callbacks run on the loop thread with this lock held; holding it on another
// thread keeps them out.
class LoopLock {
 public:
  explicit LoopLock(pa_threaded_mainloop* loop) : loop_(loop) { pa_threaded_mainloop_lock(loop_); }
  ~LoopLock() { pa_threaded_mainloop_unlock(loop_); }
  LoopLock(const LoopLock&) = delete;
  LoopLock& operator=(const LoopLock&) = delete;

 private:
  pa_threaded_mainloop* loop_;
};

// The program's own properties for every connection it makes.
std::unique_ptr<pa_proplist, ProplistFree> ClientProperties();

// Under the loop's lock: drops a context for good, its callbacks first, so that none of them runs
// for it any more.
void CloseContext(pa_context* context);

PortKind KindOf(std::uint32_t portType);

inline bool IsMonitor(const pa_sink_info&) { return false; }
inline bool IsMonitor(const pa_source_info& info) { return info.monitor_of_sink != PA_INVALID_INDEX; }

template <typename Info>
SoundDevice ToDevice(const Info& info) {
  SoundDevice device;
  device.name = info.name ? info.name : "";
  device.description = brisol::Utf8ToWide(info.description ? info.description : device.name);
  device.index = info.index;
  device.muted = info.mute != 0;
  device.volume = pa_cvolume_max(&info.volume);
  for (std::uint32_t i = 0; i < info.n_ports; ++i) {
    if (info.ports[i] && info.ports[i]->name) {
      device.ports.push_back(SoundPort{info.ports[i]->name, KindOf(info.ports[i]->type)});
    }
  }
  if (info.active_port && info.active_port->name) {
    device.activePort = info.active_port->name;
  }
  if (const char* formFactor = pa_proplist_gets(info.proplist, PA_PROP_DEVICE_FORM_FACTOR)) {
    device.formFactor = formFactor;
  }
  return device;
}

}  // namespace audio
