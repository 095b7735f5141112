/*
 * Turns the asynchronous PulseAudio client API into blocking calls. Each request is started under
 * the loop lock, finished by a callback on the loop thread, and awaited by the caller on a
 * condition variable with a time limit. Two locks are in play: the loop lock guards the context
 * and library calls, while mutex_ guards the connection flags and call results. Where both are
 * held, the loop lock is taken first. Waiting is done without the loop lock, because the callbacks
 * can't run while another thread holds it.
 */
#include "platform/linux/audio/pulse_client.h"

#include <pulse/context.h>
#include <pulse/def.h>
#include <pulse/error.h>
#include <pulse/introspect.h>
#include <pulse/proplist.h>
#include <pulse/subscribe.h>
#include <pulse/thread-mainloop.h>
#include <pulse/volume.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <utility>

#include "brisolutils/engine_assert.h"
#include "brisolutils/exceptions.h"
#include "brisolutils/log.h"
#include "brisolutils/text_conversions.h"
#include "platform/linux/audio/audio_log.h"
#include "platform/linux/audio/pulse_support.h"
#include "platform/mixer_exception.h"

namespace audio {

namespace {

// A local server answers in well under a millisecond; one that takes this long is stuck, and the
// GUI thread must not wait on it for longer.
constexpr std::chrono::milliseconds kCallTimeout(3000);

[[noreturn]] void Fail(const char* what, int error) {
  MDL_THROW(MixerException() << mdl::err_msg(std::string(what) + ": " + pa_strerror(error))
                             << mdl::err_code(error));
}

}  // namespace

std::unique_ptr<pa_proplist, ProplistFree> ClientProperties() {
  std::unique_ptr<pa_proplist, ProplistFree> properties(pa_proplist_new());
  pa_proplist_sets(properties.get(), PA_PROP_APPLICATION_NAME, "VozeRudiv");
  pa_proplist_sets(properties.get(), PA_PROP_APPLICATION_ID, "vozerudiv");
  return properties;
}

// Needs the loop lock. The callbacks are removed first because disconnecting changes the context's
// state, which would otherwise call back into the owner during its own teardown.
void CloseContext(pa_context* context) {
  pa_context_set_state_callback(context, nullptr, nullptr);
  pa_context_set_subscribe_callback(context, nullptr, nullptr);
  pa_context_disconnect(context);
  pa_context_unref(context);
}

PortKind KindOf(std::uint32_t type) {
  switch (type) {
    case PA_DEVICE_PORT_TYPE_SPEAKER:
      return PortKind::Speaker;
    case PA_DEVICE_PORT_TYPE_HEADPHONES:
      return PortKind::Headphones;
    case PA_DEVICE_PORT_TYPE_HEADSET:
      return PortKind::Headset;
    case PA_DEVICE_PORT_TYPE_HANDSET:
    case PA_DEVICE_PORT_TYPE_EARPIECE:
      return PortKind::Handset;
    case PA_DEVICE_PORT_TYPE_LINE:
      return PortKind::Line;
    case PA_DEVICE_PORT_TYPE_MIC:
      return PortKind::Microphone;
    case PA_DEVICE_PORT_TYPE_AUX:
      return PortKind::Aux;
    case PA_DEVICE_PORT_TYPE_SPDIF:
    case PA_DEVICE_PORT_TYPE_HDMI:
      return PortKind::Digital;
    default:
      return PortKind::Unknown;
  }
}

class PulseClient::Impl {
 public:
  Impl(std::string server, unsigned watch, NoticeHandler handler)
      : server_(std::move(server)),
        watch_(watch),
        handler_(std::move(handler)),
        loop_(pa_threaded_mainloop_new()) {
    // The callbacks and the notice handler run on the thread started here. If starting fails, the
    // destructor body doesn't run, but loop_ still frees the loop.
    if (!loop_) {
      Fail("PulseClient, can't create the event loop", PA_ERR_INTERNAL);
    }
    pa_threaded_mainloop_set_name(loop_.get(), "sound-server");
    if (pa_threaded_mainloop_start(loop_.get()) < 0) {
      Fail("PulseClient, can't start the event loop", PA_ERR_INTERNAL);
    }
  }

  ~Impl() {
    {
      // The lock's scope must end before the loop is stopped: stopping waits for the loop thread,
      // which needs that lock to finish.
      LoopLock lock(loop_.get());
      DropContext();
    }
    pa_threaded_mainloop_stop(loop_.get());
  }

  // One request on its way; its callback finishes it on the loop thread.
  struct Call {
    explicit Call(Impl& impl) : impl(impl) {}
    void Finish(bool succeeded, int errorCode) {
      {
        std::lock_guard<std::mutex> lock(impl.mutex_);
        done = true;
        ok = succeeded;
        error = errorCode;
      }
      impl.changed_.notify_all();
    }
    Impl& impl;
    bool done = false;
    bool ok = false;
    int error = 0;
  };

  // Collects the answers of the device queries. `volume` holds the channels of the last device
  // received, so it is meaningful only when a single device was asked for.
  struct DeviceCall : Call {
    DeviceCall(Impl& impl, bool skipMonitors) : Call(impl), skipMonitors(skipMonitors) {}
    bool skipMonitors;
    std::vector<SoundDevice> devices;
    pa_cvolume volume{};
  };

  bool IsConnected() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return ready_ && !down_;
  }

  void Connect() {
    // On the loop thread this would wait for callbacks that only the same thread can deliver.
    EngineAssert(!pa_threaded_mainloop_in_thread(loop_.get()));
    if (IsConnected()) {
      return;
    }
    {
      LoopLock lock(loop_.get());
      DropContext();
      const auto properties = ClientProperties();
      context_ =
          pa_context_new_with_proplist(pa_threaded_mainloop_get_api(loop_.get()), nullptr, properties.get());
      if (!context_) {
        Fail("PulseClient::Connect, can't create a context", PA_ERR_INTERNAL);
      }
      {
        // DropContext has just set down_, which would end the wait below at once. Clearing it
        // before the loop lock is released means no state callback of the new context can come
        // earlier and be overwritten.
        std::lock_guard<std::mutex> stateLock(mutex_);
        ready_ = false;
        down_ = false;
      }
      pa_context_set_state_callback(context_, &Impl::OnState, this);
      pa_context_set_subscribe_callback(context_, &Impl::OnEvent, this);
      // A server named by the program is used as it is; only the user's own may be spawned.
      const pa_context_flags_t flags = server_.empty() ? PA_CONTEXT_NOFLAGS : PA_CONTEXT_NOAUTOSPAWN;
      if (pa_context_connect(context_, server_.empty() ? nullptr : server_.c_str(), flags, nullptr) < 0) {
        // The error is read before the context it belongs to is dropped.
        const int error = pa_context_errno(context_);
        DropContext();
        Fail("PulseClient::Connect, can't connect to the sound server", error);
      }
    }
    bool ready = false;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      // Ends early on success or failure; otherwise the time limit applies and both flags are
      // still false.
      changed_.wait_for(lock, kCallTimeout, [this] { return ready_ || down_; });
      ready = ready_;
    }
    if (!ready) {
      LoopLock lock(loop_.get());
      // The context may be gone if another thread dropped it during the wait. A context without an
      // error means the server simply hasn't answered in time, which is reported as a timeout.
      int error = context_ ? pa_context_errno(context_) : PA_ERR_CONNECTIONTERMINATED;
      if (error == PA_OK) {
        error = PA_ERR_TIMEOUT;
      }
      DropContext();
      Fail("PulseClient::Connect, can't connect to the sound server", error);
    }
    // An empty mask needs no subscription. Run calls Connect again, which returns at once while
    // the connection is ready, so the nesting ends there.
    if (const pa_subscription_mask_t mask = Mask()) {
      try {
        Call call(*this);
        Run(
            "PulseClient::Connect, can't subscribe to the server's events",
            [&](pa_context* context) { return pa_context_subscribe(context, mask, &Impl::OnSuccess, &call); },
            call);
      } catch (const MixerException&) {
        // Connected but deaf: the next attempt starts afresh.
        LoopLock lock(loop_.get());
        DropContext();
        throw;
      }
    }
    BLOG_DEBUG(::wave::log_channel::audio)
        << L"Connected to the sound server " << brisol::Utf8ToWide(ServerName());
  }

  // Connects if needed, starts the request, waits for its callback and turns a failure into
  // MixerException. `start` runs under the loop lock and returns the operation, or null when the
  // library refuses the request. `call` must be the object given to that request as callback data.
  template <typename Start>
  void Run(const char* what, const Start& start, Call& call) {
    EngineAssert(!pa_threaded_mainloop_in_thread(loop_.get()));
    Connect();
    Operation operation;
    {
      LoopLock lock(loop_.get());
      operation.reset(start(context_));
      if (!operation) {
        Fail(what, pa_context_errno(context_));
      }
    }
    {
      std::unique_lock<std::mutex> lock(mutex_);
      // A lost connection ends the wait too, since its requests will get no answer.
      changed_.wait_for(lock, kCallTimeout, [&] { return call.done || down_; });
    }
    {
      // Once this lock is held the callback has either returned or will never run, so `call` may go.
      LoopLock lock(loop_.get());
      // After a timeout the operation may still be running; without the cancel its callback could
      // later write into a `call` that no longer exists.
      if (pa_operation_get_state(operation.get()) == PA_OPERATION_RUNNING) {
        pa_operation_cancel(operation.get());
      }
      operation.reset();
    }
    std::lock_guard<std::mutex> lock(mutex_);
    // A finished call counts even if the connection has dropped since, so `done` is checked before
    // down_.
    if (!call.done) {
      Fail(what, down_ ? PA_ERR_CONNECTIONTERMINATED : PA_ERR_TIMEOUT);
    }
    if (!call.ok) {
      Fail(what, call.error);
    }
  }

  std::vector<SoundDevice> ListDevices(bool isOutput) {
    DeviceCall call(*this, true);
    if (isOutput) {
      Run(
          "PulseClient::ListDevices, can't list the playback devices",
          [&](pa_context* context) {
            return pa_context_get_sink_info_list(context, &OnInfo<pa_sink_info>, &call);
          },
          call);
    } else {
      Run(
          "PulseClient::ListDevices, can't list the capture devices",
          [&](pa_context* context) {
            return pa_context_get_source_info_list(context, &OnInfo<pa_source_info>, &call);
          },
          call);
    }
    return std::move(call.devices);
  }

  // Leaves exactly the device's data in `call`, or throws. Whether a monitor is accepted is up to
  // the caller's skipMonitors; with false, a monitor source can be read by its name.
  void GetDevice(bool isOutput, const std::string& name, DeviceCall& call) {
    if (isOutput) {
      Run(
          "PulseClient::GetDevice, can't read the playback device",
          [&](pa_context* context) {
            return pa_context_get_sink_info_by_name(context, name.c_str(), &OnInfo<pa_sink_info>, &call);
          },
          call);
    } else {
      Run(
          "PulseClient::GetDevice, can't read the capture device",
          [&](pa_context* context) {
            return pa_context_get_source_info_by_name(context, name.c_str(), &OnInfo<pa_source_info>, &call);
          },
          call);
    }
    // Covers an answer that ends successfully without having delivered a device.
    if (call.devices.empty()) {
      Fail("PulseClient::GetDevice, no such device", PA_ERR_NOENTITY);
    }
  }

  void SetMute(bool isOutput, const std::string& name, bool mute) {
    Call call(*this);
    Run(
        "PulseClient::SetMute, can't set the mute state",
        [&](pa_context* context) {
          return isOutput
                     ? pa_context_set_sink_mute_by_name(context, name.c_str(), mute, &OnSuccess, &call)
                     : pa_context_set_source_mute_by_name(context, name.c_str(), mute, &OnSuccess, &call);
        },
        call);
  }

  // The server takes a volume for each channel, so the current ones are read first and scaled
  // together. Channels of 65536 and 32768 set to volume 32768 become 32768 and 16384.
  void SetVolume(bool isOutput, const std::string& name, std::uint32_t volume) {
    DeviceCall current(*this, false);
    GetDevice(isOutput, name, current);
    pa_cvolume channels = current.volume;
    // The library rejects volumes above PA_VOLUME_MAX, hence the limit.
    pa_cvolume_scale(&channels, std::min<std::uint32_t>(volume, PA_VOLUME_MAX));
    Call call(*this);
    Run(
        "PulseClient::SetVolume, can't set the volume",
        [&](pa_context* context) {
          return isOutput
                     ? pa_context_set_sink_volume_by_name(context, name.c_str(), &channels, &OnSuccess, &call)
                     : pa_context_set_source_volume_by_name(context, name.c_str(), &channels, &OnSuccess,
                                                            &call);
        },
        call);
  }

 private:
  pa_subscription_mask_t Mask() const {
    unsigned mask = PA_SUBSCRIPTION_MASK_NULL;
    if (watch_ & kWatchSinks) {
      mask |= PA_SUBSCRIPTION_MASK_SINK;
    }
    if (watch_ & kWatchSources) {
      mask |= PA_SUBSCRIPTION_MASK_SOURCE;
    }
    if (watch_ & kWatchServer) {
      mask |= PA_SUBSCRIPTION_MASK_SERVER;
    }
    return static_cast<pa_subscription_mask_t>(mask);
  }

  std::string ServerName() {
    LoopLock lock(loop_.get());
    const char* name = context_ ? pa_context_get_server(context_) : nullptr;
    return name ? name : "";
  }

  // Under the loop lock.
  void DropContext() {
    // Without a context only the flags are set, so dropping twice does no harm. Setting down_ also
    // wakes callers that still wait for an answer from the old context.
    if (context_) {
      CloseContext(context_);
      context_ = nullptr;
    }
    {
      std::lock_guard<std::mutex> lock(mutex_);
      ready_ = false;
      down_ = true;
    }
    changed_.notify_all();
  }

  void Notify(const ServerNotice& notice) {
    if (!handler_) {
      return;
    }
    // The caller is a C library's callback, and an exception must not unwind through its frames.
    try {
      handler_(notice);
    }
    MDL_CATCH_ALL
  }

  static void OnState(pa_context* context, void* self) {
    Impl& impl = *static_cast<Impl*>(self);
    // Ignores a context that is no longer the current one, whose state must not change the flags
    // of its successor.
    if (context != impl.context_) {
      return;
    }
    switch (pa_context_get_state(context)) {
      case PA_CONTEXT_READY: {
        {
          std::lock_guard<std::mutex> lock(impl.mutex_);
          impl.ready_ = true;
        }
        impl.changed_.notify_all();
        break;
      }
      case PA_CONTEXT_FAILED:
      case PA_CONTEXT_TERMINATED: {
        bool wasReady = false;
        {
          std::lock_guard<std::mutex> lock(impl.mutex_);
          // Only the loss of an established connection is announced. A failed attempt to connect
          // is reported by the exception from Connect instead.
          wasReady = impl.ready_;
          impl.ready_ = false;
          impl.down_ = true;
        }
        impl.changed_.notify_all();
        if (wasReady) {
          BLOG_INFO(::wave::log_channel::audio) << L"Lost the connection to the sound server: "
                                                << brisol::Utf8ToWide(pa_strerror(pa_context_errno(context)));
          impl.Notify(ServerNotice{ServerEvent::Disconnected, false, PA_INVALID_INDEX});
        }
        break;
      }
      default:
        break;
    }
  }

  static void OnEvent(pa_context* context, pa_subscription_event_type_t type, std::uint32_t index,
                      void* self) {
    Impl& impl = *static_cast<Impl*>(self);
    // The event type packs two values into one number: what the event is about and what happened
    // to it.
    const unsigned facility = type & PA_SUBSCRIPTION_EVENT_FACILITY_MASK;
    const unsigned kind = type & PA_SUBSCRIPTION_EVENT_TYPE_MASK;
    if (facility == PA_SUBSCRIPTION_EVENT_SINK || facility == PA_SUBSCRIPTION_EVENT_SOURCE) {
      // Whatever is neither new nor removed counts as a change.
      const ServerEvent event = kind == PA_SUBSCRIPTION_EVENT_NEW      ? ServerEvent::DeviceAdded
                                : kind == PA_SUBSCRIPTION_EVENT_REMOVE ? ServerEvent::DeviceRemoved
                                                                       : ServerEvent::DeviceChanged;
      impl.Notify(ServerNotice{event, facility == PA_SUBSCRIPTION_EVENT_SINK, index});
    } else if (facility == PA_SUBSCRIPTION_EVENT_SERVER) {
      impl.Notify(ServerNotice{ServerEvent::DefaultChanged, false, PA_INVALID_INDEX});
    }
  }

  static void OnSuccess(pa_context* context, int success, void* data) {
    static_cast<Call*>(data)->Finish(success != 0, success ? PA_OK : pa_context_errno(context));
  }

  template <typename Info>
  static void OnInfo(pa_context* context, const Info* info, int eol, void* data) {
    DeviceCall& call = *static_cast<DeviceCall*>(data);
    if (eol < 0) {
      call.Finish(false, pa_context_errno(context));
    } else if (eol > 0) {
      call.Finish(true, PA_OK);
    } else if (info && !(call.skipMonitors && IsMonitor(*info))) {
      call.devices.push_back(ToDevice(*info));
      call.volume = info->volume;
    }
  }

  const std::string server_;
  const unsigned watch_;
  const NoticeHandler handler_;
  // Members are destroyed in reverse order, so mutex_ and changed_ go before the loop. The
  // destructor body therefore stops the thread first.
  std::unique_ptr<pa_threaded_mainloop, MainloopFree> loop_;
  pa_context* context_ = nullptr;  // under the loop lock

  // The state of context_ as its callbacks last saw it, and the finishing of calls.
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  // Neither flag set means connecting, ready_ alone connected, and down_ alone no connection,
  // which is also the state before the first Connect.
  bool ready_ = false;
  bool down_ = true;
};

PulseClient::PulseClient(std::string server, unsigned watch, NoticeHandler handler)
    : impl_(std::make_unique<Impl>(std::move(server), watch, std::move(handler))) {}

// Defined here, where Impl is complete, because unique_ptr needs the full type to delete it.
PulseClient::~PulseClient() = default;

void PulseClient::Connect() { impl_->Connect(); }

bool PulseClient::IsConnected() const { return impl_->IsConnected(); }

std::vector<SoundDevice> PulseClient::ListDevices(bool isOutput) { return impl_->ListDevices(isOutput); }

SoundDevice PulseClient::GetDevice(bool isOutput, const std::string& name) {
  Impl::DeviceCall call(*impl_, false);
  impl_->GetDevice(isOutput, name, call);
  // GetDevice has thrown if the list is empty, so there is a front element.
  return std::move(call.devices.front());
}

void PulseClient::SetMute(bool isOutput, const std::string& name, bool mute) {
  impl_->SetMute(isOutput, name, mute);
}

void PulseClient::SetVolume(bool isOutput, const std::string& name, std::uint32_t volume) {
  impl_->SetVolume(isOutput, name, volume);
}

}  // namespace audio
