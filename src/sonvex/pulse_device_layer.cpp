#include "sonvex/pulse_device_layer.h"

#include <pulse/pulseaudio.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>

#include "sonvex/capture_queue.h"
#include "sonvex/realtime.h"

namespace sonvex {
namespace {

constexpr std::size_t kFrameBytes = kFrameSamples * 2;
constexpr auto kWait = std::chrono::seconds(3);

std::string Cut31(const std::string& utf8) {
  // 31 characters, not bytes: count code points.
  std::size_t chars = 0, i = 0;
  for (; i < utf8.size(); ++i) {
    if ((static_cast<unsigned char>(utf8[i]) & 0xC0) != 0x80) {
      if (chars == 31) break;
      ++chars;
    }
  }
  return utf8.substr(0, i);
}

pa_sample_spec Spec() {
  pa_sample_spec s;
  s.format = PA_SAMPLE_S16LE;
  s.rate = kEngineRateHz;
  s.channels = 1;
  return s;
}

}  // namespace

struct PulseDeviceLayer::Core {
  pa_threaded_mainloop* loop = nullptr;
  pa_context* context = nullptr;

  struct Lock {
    explicit Lock(pa_threaded_mainloop* l) : loop(l) { pa_threaded_mainloop_lock(loop); }
    ~Lock() { pa_threaded_mainloop_unlock(loop); }
    pa_threaded_mainloop* loop;
  };

  ~Core() {
    if (loop) pa_threaded_mainloop_stop(loop);
    if (context) {
      pa_context_disconnect(context);
      pa_context_unref(context);
    }
    if (loop) pa_threaded_mainloop_free(loop);
  }

  bool Ready() {
    // No main loop when its wakeup pipe could not be made (no descriptor
    // left): nothing can reach the server, and locking it would abort.
    if (!loop) return false;
    Lock lock(loop);
    return context && pa_context_get_state(context) == PA_CONTEXT_READY;
  }

  // Every change the server reports (the context's, a stream's or an
  // operation's state) wakes the waits below at once; polling on a sleep
  // cost each wait its sleep and the scheduler's lateness, and a call's
  // devices are opened through a dozen of them before its INVITE goes.
  // On the loop thread, lock held.
  static void Changed(void* self) {
    auto* core = static_cast<Core*>(self);
    {
      std::lock_guard<std::mutex> guard(core->changeMutex);
      ++core->changes;
    }
    core->changed.notify_all();
  }
  static void ContextChanged(pa_context*, void* self) { Changed(self); }
  static void StreamChanged(pa_stream*, void* self) { Changed(self); }
  static void OperationChanged(pa_operation*, void* self) { Changed(self); }

  // Waits (lock held) until `done`, bounded by kWait; the loop runs its
  // callbacks meanwhile. What `done` says at the end.
  template <typename Done>
  bool WaitUntil(Done done) {
    const auto deadline = std::chrono::steady_clock::now() + kWait;
    while (!done()) {
      // Read with the loop's lock held: a change after the look above comes
      // after this, and ends the wait below at once.
      unsigned long seen;
      {
        std::lock_guard<std::mutex> guard(changeMutex);
        seen = changes;
      }
      pa_threaded_mainloop_unlock(loop);
      bool late;
      {
        std::unique_lock<std::mutex> guard(changeMutex);
        late = !changed.wait_until(guard, deadline, [&] { return changes != seen; });
      }
      pa_threaded_mainloop_lock(loop);
      if (late) return done();
    }
    return true;
  }

  // Waits (lock held) for the operation, bounded; false when it did not end.
  bool Finish(pa_operation* op) {
    if (!op) return false;
    pa_operation_set_state_callback(op, &OperationChanged, this);
    WaitUntil([op] { return pa_operation_get_state(op) != PA_OPERATION_RUNNING; });
    pa_operation_set_state_callback(op, nullptr, nullptr);
    bool done = pa_operation_get_state(op) == PA_OPERATION_DONE;
    if (!done) pa_operation_cancel(op);
    pa_operation_unref(op);
    return done;
  }

  // Waits (lock held) for a stream to be ready, bounded.
  bool WaitStream(pa_stream* s) {
    pa_stream_set_state_callback(s, &StreamChanged, this);
    WaitUntil([s] {
      const pa_stream_state_t st = pa_stream_get_state(s);
      return st == PA_STREAM_READY || !PA_STREAM_IS_GOOD(st);
    });
    pa_stream_set_state_callback(s, nullptr, nullptr);
    return pa_stream_get_state(s) == PA_STREAM_READY;
  }

  std::mutex changeMutex;
  std::condition_variable changed;
  unsigned long changes = 0;

  pa_stream* NewStream(const char* name, const Properties& properties) {
    pa_proplist* list = pa_proplist_new();
    for (auto& [k, v] : properties) pa_proplist_sets(list, k.c_str(), v.c_str());
    pa_sample_spec spec = Spec();
    pa_stream* s = pa_stream_new_with_proplist(context, name, &spec, nullptr, list);
    pa_proplist_free(list);
    return s;
  }
};

namespace {

class PulsePlayout : public IPlayoutDevice {
 public:
  PulsePlayout(std::shared_ptr<PulseDeviceLayer::Core> core, pa_stream* stream, int bufferMs)
      : core_(std::move(core)), stream_(stream), bufferMs_(bufferMs) {}
  ~PulsePlayout() override {
    PulseDeviceLayer::Core::Lock lock(core_->loop);
    pa_stream_disconnect(stream_);
    pa_stream_unref(stream_);
  }
  void Write(const std::int16_t* frame) override {
    PulseDeviceLayer::Core::Lock lock(core_->loop);
    kept_ = false;
    if (pa_stream_get_state(stream_) != PA_STREAM_READY) return;
    // A full buffer (the server's clock behind ours) drops the frame rather
    // than waiting: the audio thread never blocks on the server. Full is
    // what the server has not asked for, unless the device's own clock says
    // it holds less than half the buffer: on a loaded machine the server
    // asks late, and the frames dropped for it were the very ones it then
    // ran dry for.
    if (pa_stream_writable_size(stream_) < kFrameBytes) {
      pa_usec_t usec = 0;
      int negative = 0;
      const bool low = pa_stream_get_latency(stream_, &usec, &negative) == 0 &&
                       (negative || usec < static_cast<pa_usec_t>(bufferMs_) * 500);
      if (!low) return;
    }
    kept_ = pa_stream_write(stream_, frame, kFrameBytes, nullptr, 0, PA_SEEK_RELATIVE) == 0;
  }
  bool KeptLastFrame() const override { return kept_; }
  int LatencyMs() const override {
    PulseDeviceLayer::Core::Lock lock(core_->loop);
    pa_usec_t usec = 0;
    int negative = 0;
    if (pa_stream_get_latency(stream_, &usec, &negative) != 0) return bufferMs_;
    return negative ? 0 : static_cast<int>(usec / 1000);
  }

 private:
  std::shared_ptr<PulseDeviceLayer::Core> core_;
  pa_stream* stream_;
  int bufferMs_;
  bool kept_ = true;  // audio thread only
};

class PulseCapture : public ICaptureDevice {
 public:
  PulseCapture(std::shared_ptr<PulseDeviceLayer::Core> core, pa_stream* stream)
      : core_(std::move(core)), stream_(stream) {}
  ~PulseCapture() override {
    PulseDeviceLayer::Core::Lock lock(core_->loop);
    if (timingUpdate_) {
      if (pa_operation_get_state(timingUpdate_) == PA_OPERATION_RUNNING) pa_operation_cancel(timingUpdate_);
      pa_operation_unref(timingUpdate_);
    }
    pa_stream_set_read_callback(stream_, nullptr, nullptr);
    pa_stream_disconnect(stream_);
    pa_stream_unref(stream_);
  }
  // On the loop thread, lock held.
  static void OnRead(pa_stream* s, std::size_t, void* self) {
    auto* c = static_cast<PulseCapture*>(self);
    const void* data = nullptr;
    std::size_t bytes = 0;
    while (pa_stream_readable_size(s) > 0 && pa_stream_peek(s, &data, &bytes) == 0 && bytes > 0) {
      if (data)
        c->queue_.Push(static_cast<const std::int16_t*>(data), bytes / 2);
      else
        c->queue_.PushSilence(bytes / 2);  // a hole
      c->delivered_ = true;
      pa_stream_drop(s);
    }
  }
  // Once the server has delivered, a read that finds nothing is the server
  // late (its audio comes in a burst later), not a microphone gone quiet:
  // the server's stream runs on while the stream is open.
  bool IsLate() const override {
    PulseDeviceLayer::Core::Lock lock(core_->loop);
    return delivered_;
  }
  bool Read(std::int16_t* frame) override {
    PulseDeviceLayer::Core::Lock lock(core_->loop);
    // Fresh timing from the server ten times a second (its own updates
    // come further apart the longer the stream runs).
    // One asked at a time: a server that does not answer gets no pile.
    if (++reads_ % 10 == 0 && pa_stream_get_state(stream_) == PA_STREAM_READY &&
        (!timingUpdate_ || pa_operation_get_state(timingUpdate_) != PA_OPERATION_RUNNING)) {
      if (timingUpdate_) pa_operation_unref(timingUpdate_);
      timingUpdate_ = pa_stream_update_timing_info(stream_, nullptr, nullptr);
    }
    return queue_.Pop(frame);
  }
  // What the queue holds and what the source has heard that has not come
  // yet: on a loaded machine the server hands the audio over late, and the
  // queue alone then says the microphone is nearer than it is.
  int LatencyMs() const override {
    PulseDeviceLayer::Core::Lock lock(core_->loop);
    // The frame just read is counted from its first sample on.
    const std::int64_t read = static_cast<std::int64_t>((queue_.Queued() + kFrameSamples) * 1000000 / kEngineRateHz);
    return static_cast<int>(std::max<std::int64_t>(0, read + NotYetDeliveredUsec()) / 1000);
  }
  std::int64_t Position() const override {
    PulseDeviceLayer::Core::Lock lock(core_->loop);
    return queue_.LastFrameAt();
  }

 private:
  // Lock held. The stream's latency is the source's place by the server's
  // last timing, brought forward to now, against what has been delivered;
  // it is less than nothing while a delivery is ahead of that estimate (a
  // fragment just come), which is counted too: clamped at zero, readings
  // flipped by a frame as fragments came. Before the first delivery, or
  // with timing older than half a second, it cannot tell whether the source
  // ran since, and a reading out of bounds is not believed: then nothing.
  std::int64_t NotYetDeliveredUsec() const {
    constexpr std::int64_t kUnknown = 0, kLeast = -12000, kMost = 60000;
    const pa_timing_info* timing = pa_stream_get_timing_info(stream_);
    if (queue_.LastFrameAt() < 0 || !timing || timing->write_index_corrupt || timing->read_index_corrupt)
      return kUnknown;
    timeval now{};
    pa_gettimeofday(&now);
    if (pa_timeval_diff(&now, &timing->timestamp) > 500000) return kUnknown;
    pa_usec_t usec = 0;
    int negative = 0;
    if (pa_stream_get_latency(stream_, &usec, &negative) != 0) return kUnknown;
    const std::int64_t held = negative ? -static_cast<std::int64_t>(usec) : static_cast<std::int64_t>(usec);
    return held < kLeast || held > kMost ? kUnknown : held;
  }

  std::shared_ptr<PulseDeviceLayer::Core> core_;
  pa_stream* stream_;
  CaptureQueue queue_{kFrameSamples};
  bool delivered_ = false;
  std::uint64_t reads_ = 0;                 // audio thread only
  pa_operation* timingUpdate_ = nullptr;    // audio thread, lock held
};

}  // namespace

PulseDeviceLayer::PulseDeviceLayer(const char* server, Properties properties, int bufferMs)
    : core_(std::make_shared<Core>()), properties_(std::move(properties)), bufferMs_(bufferMs) {
  core_->loop = pa_threaded_mainloop_new();
  if (!core_->loop) return;
  core_->context = pa_context_new(pa_threaded_mainloop_get_api(core_->loop), "sonvex");
  if (!core_->context) return;
  pa_context_set_state_callback(core_->context, &Core::ContextChanged, core_.get());
  if (pa_context_connect(core_->context, server, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) return;
  Core::Lock lock(core_->loop);
  if (pa_threaded_mainloop_start(core_->loop) < 0) return;
  // The loop thread hands the microphone's audio over and keeps the
  // streams' timing current: it keeps the audio thread's pace.
  pa_mainloop_api_once(
      pa_threaded_mainloop_get_api(core_->loop),
      [](pa_mainloop_api*, void*) { RaiseThreadPriority(kMediaThreadPriority); }, nullptr);
  core_->WaitUntil([this] {
    const pa_context_state_t st = pa_context_get_state(core_->context);
    return st == PA_CONTEXT_READY || !PA_CONTEXT_IS_GOOD(st);
  });
}

PulseDeviceLayer::~PulseDeviceLayer() = default;

bool PulseDeviceLayer::Connected() const { return core_->Ready(); }

std::vector<AudioDeviceInfo> PulseDeviceLayer::PlayoutDevices() {
  std::vector<AudioDeviceInfo> list;
  if (!core_->Ready()) return list;
  Core::Lock lock(core_->loop);
  auto cb = [](pa_context*, const pa_sink_info* info, int eol, void* out) {
    if (eol || !info) return;
    static_cast<std::vector<AudioDeviceInfo>*>(out)->push_back(
        {Cut31(info->description ? info->description : info->name), info->name});
  };
  core_->Finish(pa_context_get_sink_info_list(core_->context, cb, &list));
  return list;
}

std::vector<AudioDeviceInfo> PulseDeviceLayer::RecordingDevices() {
  std::vector<AudioDeviceInfo> list;
  if (!core_->Ready()) return list;
  Core::Lock lock(core_->loop);
  auto cb = [](pa_context*, const pa_source_info* info, int eol, void* out) {
    if (eol || !info || info->monitor_of_sink != PA_INVALID_INDEX) return;
    static_cast<std::vector<AudioDeviceInfo>*>(out)->push_back(
        {Cut31(info->description ? info->description : info->name), info->name});
  };
  core_->Finish(pa_context_get_source_info_list(core_->context, cb, &list));
  return list;
}

std::unique_ptr<IPlayoutDevice> PulseDeviceLayer::OpenPlayout(const AudioDeviceInfo& device) {
  if (!core_->Ready()) return nullptr;
  Core::Lock lock(core_->loop);
  pa_stream* s = core_->NewStream("call playback", properties_);
  if (!s) return nullptr;
  pa_buffer_attr attr;
  attr.maxlength = static_cast<std::uint32_t>(-1);
  attr.tlength = static_cast<std::uint32_t>(bufferMs_ * kEngineRateHz / 1000 * 2);
  attr.prebuf = static_cast<std::uint32_t>(-1);
  attr.minreq = static_cast<std::uint32_t>(kFrameBytes);
  attr.fragsize = static_cast<std::uint32_t>(-1);
  auto flags = static_cast<pa_stream_flags_t>(PA_STREAM_ADJUST_LATENCY | PA_STREAM_INTERPOLATE_TIMING |
                                              PA_STREAM_AUTO_TIMING_UPDATE);
  const char* name = device.guid.empty() ? nullptr : device.guid.c_str();
  if (pa_stream_connect_playback(s, name, &attr, flags, nullptr, nullptr) < 0 || !core_->WaitStream(s)) {
    pa_stream_unref(s);
    return nullptr;
  }
  return std::make_unique<PulsePlayout>(core_, s, bufferMs_);
}

std::unique_ptr<ICaptureDevice> PulseDeviceLayer::OpenRecording(const AudioDeviceInfo& device) {
  if (!core_->Ready()) return nullptr;
  Core::Lock lock(core_->loop);
  pa_stream* s = core_->NewStream("call capture", properties_);
  if (!s) return nullptr;
  auto capture = std::make_unique<PulseCapture>(core_, s);
  pa_stream_set_read_callback(s, &PulseCapture::OnRead, capture.get());
  pa_buffer_attr attr;
  attr.maxlength = static_cast<std::uint32_t>(-1);
  attr.tlength = attr.prebuf = attr.minreq = static_cast<std::uint32_t>(-1);
  attr.fragsize = static_cast<std::uint32_t>(kFrameBytes);
  const char* name = device.guid.empty() ? nullptr : device.guid.c_str();
  // Not monotonic: the time brought forward from one timing update is not
  // held back to the last one's, which after a late update froze it.
  auto flags = static_cast<pa_stream_flags_t>(PA_STREAM_ADJUST_LATENCY | PA_STREAM_INTERPOLATE_TIMING |
                                              PA_STREAM_AUTO_TIMING_UPDATE | PA_STREAM_NOT_MONOTONIC);
  if (pa_stream_connect_record(s, name, &attr, flags) < 0 || !core_->WaitStream(s)) {
    pa_stream_set_read_callback(s, nullptr, nullptr);
    return nullptr;  // the capture object's destructor disconnects and lets go
  }
  return capture;
}

}  // namespace sonvex
