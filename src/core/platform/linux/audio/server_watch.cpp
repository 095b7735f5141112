/*
 * Keeps a copy of the sound server's sinks and sources, fed by a PulseAudio threaded main loop,
 * and answers reads from it. Once a context is ready, the state callback subscribes to events and
 * asks for both lists; the list, event and report callbacks update the copy and then call the
 * listeners. A write changes the copy first, then sends the request and counts it as unanswered
 * until its callback. A lost connection empties the copy and arms a timer that builds a new
 * context. The loop's lock guards the context, listeners and request records, mutex_ guards the
 * copy; where both are held, the loop's lock is taken first.
 */
#include "platform/linux/audio/server_watch.h"

#include <pulse/context.h>
#include <pulse/error.h>
#include <pulse/mainloop-api.h>
#include <pulse/subscribe.h>
#include <pulse/timeval.h>

#include <algorithm>
#include <condition_variable>
#include <list>
#include <map>
#include <mutex>
#include <type_traits>
#include <utility>

#include "brisolutils/engine_assert.h"
#include "brisolutils/exceptions.h"
#include "brisolutils/log.h"
#include "platform/linux/audio/audio_log.h"
#include "platform/linux/audio/pulse_support.h"
#include "platform/mixer_exception.h"

namespace audio {

// The library's callbacks hold raw pointers to this object, so it must stay at one address for its
// whole life; ServerWatch keeps it behind a unique_ptr.
class ServerWatch::Impl {
 public:
  Impl(std::string address, Timing timing)
      : address_(std::move(address)), timing_(timing), retryDelay_(timing.firstRetry), loop_(pa_threaded_mainloop_new()) {
    if (!loop_) {
      MDL_THROW(MixerException() << mdl::err_msg("ServerWatch, can't create the event loop")
                                 << mdl::err_code(PA_ERR_INTERNAL));
    }
    pa_threaded_mainloop_set_name(loop_.get(), "sound-watch");
    if (pa_threaded_mainloop_start(loop_.get()) < 0) {
      MDL_THROW(MixerException() << mdl::err_msg("ServerWatch, can't start the event loop")
                                 << mdl::err_code(PA_ERR_INTERNAL));
    }
    // The loop's thread already runs here, so the context may be created only under its lock.
    LoopLock lock(loop_.get());
    StartConnecting();
  }

  ~Impl() {
    {
      LoopLock lock(loop_.get());
      // An armed timer holds a raw pointer to this object and must be gone before the object is.
      if (retryEvent_) {
        Api()->time_free(retryEvent_);
        retryEvent_ = nullptr;
      }
      DropContext();
      listeners_.clear();
    }
    // Outside the block above: stopping joins the loop's thread, which may need the lock to
    // finish.
    pa_threaded_mainloop_stop(loop_.get());
  }

  Devices List(bool isOutput) const {
    std::lock_guard<std::mutex> lock(mutex_);
    Devices devices;
    // The direction serves as an array index throughout: false is 0 for sources, true is 1 for
    // sinks.
    devices.listed = listed_[isOutput];
    for (const auto& entry : Entries(isOutput)) {
      devices.devices.push_back(entry.second.device);
    }
    // The server's order, which is the order in which the devices came.
    std::sort(devices.devices.begin(), devices.devices.end(),
              [](const SoundDevice& a, const SoundDevice& b) { return a.index < b.index; });
    return devices;
  }

  std::optional<SoundDevice> Find(bool isOutput, const std::string& name) const {
    // A unique_lock, because the wait releases the mutex. The entry is looked up only afterwards,
    // since the copy may have changed meanwhile.
    std::unique_lock<std::mutex> lock(mutex_);
    AwaitAnnounced(lock, isOutput, name);
    const auto& entries = Entries(isOutput);
    const auto found = entries.find(name);
    return found == entries.end() ? std::nullopt : std::optional<SoundDevice>(found->second.device);
  }

  void SetMute(bool isOutput, const std::string& name, bool mute) {
    // Both lambdas capture by reference, which holds because Write() runs them before it returns.
    Write(isOutput, name, false, [&](Entry& entry) { entry.device.muted = mute; },
          [&](pa_context* context, Written* written) {
            return isOutput ? pa_context_set_sink_mute_by_name(context, name.c_str(), mute, &Impl::OnWritten, written)
                            : pa_context_set_source_mute_by_name(context, name.c_str(), mute, &Impl::OnWritten,
                                                                 written);
          });
  }

  void SetVolume(bool isOutput, const std::string& name, std::uint32_t volume) {
    // Filled by the first lambda and sent by the second, so this relies on Write() calling them in
    // that order.
    pa_cvolume channels{};
    Write(isOutput, name, true,
          [&](Entry& entry) {
            // Sets the loudest channel to the given volume and scales the others along: channels
            // at 40000 and 20000 with a volume of 30000 become 30000 and 15000. The cap is needed
            // because the library rejects larger values and would leave the channels as they were.
            pa_cvolume_scale(&entry.channels, std::min<std::uint32_t>(volume, PA_VOLUME_MAX));
            entry.device.volume = pa_cvolume_max(&entry.channels);
            channels = entry.channels;
          },
          [&](pa_context* context, Written* written) {
            return isOutput
                       ? pa_context_set_sink_volume_by_name(context, name.c_str(), &channels, &Impl::OnWritten, written)
                       : pa_context_set_source_volume_by_name(context, name.c_str(), &channels, &Impl::OnWritten,
                                                              written);
          });
  }

  std::unique_ptr<Subscription> Subscribe(std::function<void()> changed) {
    // The loop's thread already holds the lock while it runs callbacks and must not take it
    // through this path.
    EngineAssert(!pa_threaded_mainloop_in_thread(loop_.get()));
    LoopLock lock(loop_.get());
    // Ids start at 1 and only grow, so the map calls listeners in the order in which they
    // subscribed.
    const unsigned id = ++lastListener_;
    listeners_.emplace(id, std::move(changed));
    return std::make_unique<Listener>(*this, id);
  }

 private:
  // One device as the copy holds it, with the changes sent for it and not yet answered: until they
  // are, the server's reports of that state are older than what was asked and are not taken.
  struct Entry {
    SoundDevice device;
    pa_cvolume channels{};
    // Counters rather than flags, since several changes can be under way: after two quick
    // SetVolume() calls volumeWrites is 2, and the first answer lowers it to 1, so reported
    // volumes are still passed over until the second.
    int muteWrites = 0;
    int volumeWrites = 0;
  };
  typedef std::map<std::string, Entry> EntryMap;

  // The reports of a device that the server announced a change of and that are not in yet, and
  // until when a read waits for them.
  struct Announced {
    // Two events for one device before any report make this 2; the device counts as settled only
    // when both reads have ended.
    int reads = 0;
    std::chrono::steady_clock::time_point due;
  };
  typedef std::map<std::uint32_t, Announced> AnnouncedMap;

  // One such report on its way.
  struct Reading {
    // With the index and direction, what the C callback needs to find its way back; the callback
    // gets a pointer to the list element itself.
    Impl* impl;
    bool isOutput;
    std::uint32_t index;
  };

  // A change on its way to the server.
  struct Written {
    Impl* impl;
    bool isOutput;
    // A name rather than a pointer to the entry, which a REMOVE event or a new list may destroy
    // before the answer comes.
    std::string name;
    bool volume;  // else the mute state
  };

  class Listener : public Subscription {
   public:
    // Keeps a reference to the watch, so a subscription must be destroyed before the watch it came
    // from.
    Listener(Impl& impl, unsigned id) : impl_(impl), id_(id) {}
    ~Listener() override {
      EngineAssert(!pa_threaded_mainloop_in_thread(impl_.loop_.get()));
      // Notify() runs with this lock held, so taking it waits for a running call to end; after the
      // erase there is nothing left to call.
      LoopLock lock(impl_.loop_.get());
      impl_.listeners_.erase(id_);
    }

   private:
    Impl& impl_;
    const unsigned id_;
  };

  pa_mainloop_api* Api() const { return pa_threaded_mainloop_get_api(loop_.get()); }

  // The caller holds mutex_ for as long as it uses the returned map.
  EntryMap& Entries(bool isOutput) { return isOutput ? sinks_ : sources_; }
  const EntryMap& Entries(bool isOutput) const { return isOutput ? sinks_ : sources_; }

  // The rest runs with the loop's lock held.

  void StartConnecting() {
    context_ = pa_context_new_with_proplist(Api(), nullptr, ClientProperties().get());
    if (!context_) {
      Unreachable(PA_ERR_INTERNAL);
      return;
    }
    // Both callbacks are set before connecting, so that no state change can slip by unseen.
    pa_context_set_state_callback(context_, &Impl::OnState, this);
    pa_context_set_subscribe_callback(context_, &Impl::OnEvent, this);
    // Never one started for the program: a server that is not there is waited for.
    if (pa_context_connect(context_, address_.empty() ? nullptr : address_.c_str(), PA_CONTEXT_NOAUTOSPAWN,
                           nullptr) < 0) {
      Unreachable(pa_context_errno(context_));
    }
  }

  // Also works without a context, as after a failed creation; then it only clears what is left
  // over.
  void DropContext() {
    if (context_) {
      CloseContext(context_);
      context_ = nullptr;
    }
    // Operations of a context that has gone are never answered.
    written_.clear();
    // These records are the user data of pending callbacks, so they may go only after the context
    // has been closed.
    readings_.clear();
    listing_[false].clear();
    listing_[true].clear();
    Forget();
  }

  // The copy is the server's no longer.
  bool Forget() {
    std::lock_guard<std::mutex> lock(mutex_);
    // Taken before the flags are reset: it tells Unreachable() whether a working connection was
    // lost or none had delivered a list yet.
    const bool wasListed = listed_[false] || listed_[true];
    listed_[false] = listed_[true] = false;
    sinks_.clear();
    sources_.clear();
    announced_[false].clear();
    announced_[true].clear();
    // Readers waiting for a report wake, no longer find their device and return at once instead of
    // waiting until the deadline.
    reported_.notify_all();
    return wasListed;
  }

  // Common end of every failed connection: empties the copy, tells the listeners only if there was
  // something to lose, logs once per absence and arms the next attempt. The failed context itself
  // stays until OnRetry() drops it.
  void Unreachable(int error) {
    if (Forget()) {
      BLOG_INFO(::wave::log_channel::audio)
          << L"Lost the connection to the sound server: " << brisol::Utf8ToWide(pa_strerror(error))
          << L"; trying again";
      Notify();
    } else if (!absenceLogged_) {
      BLOG_INFO(::wave::log_channel::audio)
          << L"Can't reach the sound server " << brisol::Utf8ToWide(address_.empty() ? "of the session" : address_)
          << L": " << brisol::Utf8ToWide(pa_strerror(error)) << L"; trying again";
    }
    absenceLogged_ = true;
    // One timer at a time: when both list requests fail, the second failure must neither arm
    // another nor double the delay again.
    if (!retryEvent_) {
      timeval due{};
      // The timer takes an absolute time, so the delay, converted from milliseconds to
      // microseconds, is added to the current one.
      pa_timeval_add(pa_gettimeofday(&due), static_cast<pa_usec_t>(retryDelay_.count()) * PA_USEC_PER_MSEC);
      retryEvent_ = Api()->time_new(Api(), &due, &Impl::OnRetry, this);
      // With the default timing the waits are 200, 400, 800, 1600, 3200 and then 5000 ms for each
      // further attempt.
      retryDelay_ = std::min(retryDelay_ * 2, timing_.lastRetry);
    }
  }

  static void OnRetry(pa_mainloop_api* api, pa_time_event* event, const timeval*, void* self) {
    Impl& impl = *static_cast<Impl*>(self);
    // Freed and reset before reconnecting, because StartConnecting() can fail at once and
    // Unreachable() arms a new timer only when retryEvent_ is null.
    api->time_free(event);
    impl.retryEvent_ = nullptr;
    impl.DropContext();
    impl.StartConnecting();
  }

  static void OnState(pa_context* context, void* self) {
    Impl& impl = *static_cast<Impl*>(self);
    switch (pa_context_get_state(context)) {
      case PA_CONTEXT_READY:
        // A connection that got this far ends the series of growing delays; the next loss starts
        // again with the short one.
        impl.retryDelay_ = impl.timing_.firstRetry;
        impl.listing_[false].clear();
        impl.listing_[true].clear();
        // Subscribed before the lists are requested, so that a change made after a list was put
        // together still arrives as an event.
        pa_operation_unref(pa_context_subscribe(
            context, static_cast<pa_subscription_mask_t>(PA_SUBSCRIPTION_MASK_SINK | PA_SUBSCRIPTION_MASK_SOURCE),
            nullptr, nullptr));
        // Each list replaces its side of the copy as it comes, so that a device's later report
        // is never overwritten by an older list of the other side.
        pa_operation_unref(pa_context_get_sink_info_list(context, &Impl::OnListed<pa_sink_info>, self));
        pa_operation_unref(pa_context_get_source_info_list(context, &Impl::OnListed<pa_source_info>, self));
        break;
      case PA_CONTEXT_FAILED:
      case PA_CONTEXT_TERMINATED:
        impl.written_.clear();
        impl.readings_.clear();
        impl.Unreachable(pa_context_errno(context));
        break;
      default:
        break;
    }
  }

  static void OnEvent(pa_context* context, pa_subscription_event_type_t type, std::uint32_t index, void* self) {
    Impl& impl = *static_cast<Impl*>(self);
    // The event type packs what changed and how it changed into separate bits, hence one mask for
    // each.
    const unsigned facility = type & PA_SUBSCRIPTION_EVENT_FACILITY_MASK;
    if (facility != PA_SUBSCRIPTION_EVENT_SINK && facility != PA_SUBSCRIPTION_EVENT_SOURCE) {
      return;
    }
    const bool isOutput = facility == PA_SUBSCRIPTION_EVENT_SINK;
    if ((type & PA_SUBSCRIPTION_EVENT_TYPE_MASK) == PA_SUBSCRIPTION_EVENT_REMOVE) {
      bool removed = false;
      {
        std::lock_guard<std::mutex> lock(impl.mutex_);
        EntryMap& entries = impl.Entries(isOutput);
        for (auto entry = entries.begin(); entry != entries.end(); ++entry) {
          // Events carry only the index while the map is keyed by name, so the entry has to be
          // searched for.
          if (entry->second.device.index == index) {
            entries.erase(entry);
            removed = true;
            break;
          }
        }
      }
      if (removed) {
        impl.Notify();
      }
      return;
    }
    // Until the report is in, what the copy holds of the device is older than the server's state.
    {
      std::lock_guard<std::mutex> lock(impl.mutex_);
      // Creates a zero count on the first event. Each further event for the same index raises the
      // count and moves the deadline on, so readers wait for the latest change.
      Announced& announced = impl.announced_[isOutput][index];
      ++announced.reads;
      announced.due = std::chrono::steady_clock::now() + impl.timing_.announcedReport;
    }
    impl.readings_.push_back(Reading{&impl, isOutput, index});
    // Stays valid while other records come and go, because list elements don't move; a vector
    // would break the pointer given to the library.
    Reading* reading = &impl.readings_.back();
    pa_operation* read =
        isOutput ? pa_context_get_sink_info_by_index(context, index, &Impl::OnAnnounced<pa_sink_info>, reading)
                 : pa_context_get_source_info_by_index(context, index, &Impl::OnAnnounced<pa_source_info>, reading);
    if (read) {
      pa_operation_unref(read);
    } else {
      // No request went out, so no callback will settle this one; without the call here, readers
      // would wait until the deadline.
      impl.Settle(*reading);
    }
  }

  template <typename Info>
  static void OnAnnounced(pa_context* context, const Info* info, int eol, void* data) {
    Reading& reading = *static_cast<Reading*>(data);
    Impl& impl = *reading.impl;
    // The library calls with eol 0 for the device and once more with a nonzero eol at the end or
    // on an error. The first call stores the state, the last lifts the wait, so a woken reader
    // finds the new state already in place.
    if (eol == 0) {
      OnDevice(context, info, eol, &impl);
      return;
    }
    // The report is in (or the device is gone, and its REMOVE event says so).
    impl.Settle(reading);
  }

  void Settle(const Reading& reading) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      AnnouncedMap& announced = announced_[reading.isOutput];
      const auto found = announced.find(reading.index);
      // The entry can be missing when Forget() has emptied the map since the event.
      if (found != announced.end() && --found->second.reads <= 0) {
        announced.erase(found);
      }
    }
    reported_.notify_all();
    // Compared by address, since two records for one device hold equal values. The argument refers
    // to the element removed here, so nothing may use it afterwards.
    readings_.remove_if([&](const Reading& each) { return &each == &reading; });
  }

  // With mutex_ held: until the reports the server announced for the device are in, or it took
  // too long. Never on the loop's thread, which brings them.
  void AwaitAnnounced(std::unique_lock<std::mutex>& lock, bool isOutput, const std::string& name) const {
    if (pa_threaded_mainloop_in_thread(loop_.get())) {
      return;
    }
    // Each wait releases the mutex, so every round looks up the device and its announcement
    // afresh: the device may have gone, or another event may have moved the deadline.
    for (;;) {
      const auto entry = Entries(isOutput).find(name);
      if (entry == Entries(isOutput).end()) {
        return;
      }
      const auto announced = announced_[isOutput].find(entry->second.device.index);
      if (announced == announced_[isOutput].end()) {
        return;
      }
      // A copy, because the map node can be erased while the wait has the mutex released.
      const auto due = announced->second.due;
      if (std::chrono::steady_clock::now() >= due) {
        BLOG_DEBUG(::wave::log_channel::audio) << L"The sound server has not reported the change of "
                                               << brisol::Utf8ToWide(name) << L" it announced; taking the copy";
        return;
      }
      reported_.wait_until(lock, due);
    }
  }

  // Turns the info type of a callback into the direction, which lets one template serve sinks and
  // sources.
  template <typename Info>
  static constexpr bool IsSink() {
    return std::is_same<Info, pa_sink_info>::value;
  }

  // Collects the devices in listing_ one call at a time and puts them into the copy only at the
  // end of the list, so a reader never sees half a list.
  template <typename Info>
  static void OnListed(pa_context* context, const Info* info, int eol, void* self) {
    Impl& impl = *static_cast<Impl*>(self);
    if (eol < 0) {
      // The server refuses to tell: as good as not reaching it.
      impl.Unreachable(pa_context_errno(context));
      return;
    }
    if (eol == 0) {
      if (info && !IsMonitor(*info)) {
        impl.listing_[IsSink<Info>()].emplace(info->name ? info->name : "", Entry{ToDevice(*info), info->volume});
      }
      return;
    }
    {
      std::lock_guard<std::mutex> lock(impl.mutex_);
      impl.Entries(IsSink<Info>()).swap(impl.listing_[IsSink<Info>()]);
      impl.listing_[IsSink<Info>()].clear();
      impl.listed_[IsSink<Info>()] = true;
      // The first list to arrive ends here; listeners are told once the second is in and both
      // directions are known.
      if (!impl.listed_[!IsSink<Info>()]) {
        return;
      }
    }
    if (impl.absenceLogged_) {
      BLOG_INFO(::wave::log_channel::audio) << L"The sound server answers again";
      impl.absenceLogged_ = false;
    }
    const char* server = pa_context_get_server(context);
    BLOG_DEBUG(::wave::log_channel::audio) << L"Watching the sound server " << brisol::Utf8ToWide(server ? server : "");
    impl.Notify();
  }

  template <typename Info>
  static void OnDevice(pa_context*, const Info* info, int eol, void* self) {
    // Serves both as a direct callback and as a helper of OnAnnounced(), so it has to pass over
    // end and error calls itself.
    if (eol != 0 || !info || IsMonitor(*info) || !info->name) {
      return;
    }
    Impl& impl = *static_cast<Impl*>(self);
    {
      std::lock_guard<std::mutex> lock(impl.mutex_);
      // Adds the device if its name is new, which is how one that was just plugged in enters the
      // copy.
      Entry& entry = impl.Entries(IsSink<Info>())[info->name];
      const SoundDevice reported = ToDevice(*info);
      // While a change is unanswered the copy keeps the requested value: with muteWrites at 1, a
      // report that still says unmuted doesn't undo a mute just asked for. The other fields are
      // taken from the report.
      const bool muted = entry.muteWrites > 0 ? entry.device.muted : reported.muted;
      const std::uint32_t volume = entry.volumeWrites > 0 ? entry.device.volume : reported.volume;
      // Kept or replaced together with the volume below, because SetVolume() scales from these
      // channels.
      if (entry.volumeWrites == 0) {
        entry.channels = info->volume;
      }
      entry.device = reported;
      entry.device.muted = muted;
      entry.device.volume = volume;
    }
    impl.Notify();
  }

  // Runs `change` on the entry under both locks, then `send` under the loop's lock alone. Without
  // a ready connection or a device of that name it returns with neither called.
  template <typename Change, typename Send>
  void Write(bool isOutput, const std::string& name, bool volume, const Change& change, const Send& send) {
    EngineAssert(!pa_threaded_mainloop_in_thread(loop_.get()));
    {
      // Before the loop's lock, which the report needs.
      std::unique_lock<std::mutex> copyLock(mutex_);
      AwaitAnnounced(copyLock, isOutput, name);
    }
    LoopLock lock(loop_.get());
    if (!context_ || pa_context_get_state(context_) != PA_CONTEXT_READY) {
      return;
    }
    {
      std::lock_guard<std::mutex> copyLock(mutex_);
      const auto found = Entries(isOutput).find(name);
      if (found == Entries(isOutput).end()) {
        return;
      }
      change(found->second);
      // Counted under the same hold of mutex_ as the change, so that no report can overwrite the
      // new value in between.
      ++(volume ? found->second.volumeWrites : found->second.muteWrites);
    }
    // Stored before sending, because the library gets the address of this element as user data.
    written_.push_back(Written{this, isOutput, name, volume});
    Operation operation(send(context_, &written_.back()));
    if (!operation) {
      // Nothing was sent and no callback will come, so the count is taken back here and the
      // server's state read again.
      Answered(written_.back(), false);
    }
  }

  static void OnWritten(pa_context*, int success, void* data) {
    Written& written = *static_cast<Written*>(data);
    written.impl->Answered(written, success != 0);
  }

  void Answered(const Written& written, bool succeeded) {
    const bool isOutput = written.isOutput;
    // A copy, because `written` refers to the list element that is removed below while the name is
    // still needed for the read.
    const std::string name = written.name;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      const auto found = Entries(isOutput).find(name);
      if (found != Entries(isOutput).end()) {
        --(written.volume ? found->second.volumeWrites : found->second.muteWrites);
      }
    }
    written_.remove_if([&](const Written& each) { return &each == &written; });
    if (!succeeded && context_) {
      // What the copy shows was never done: the server's own state puts it right.
      pa_operation* read =
          isOutput ? pa_context_get_sink_info_by_name(context_, name.c_str(), &Impl::OnDevice<pa_sink_info>, this)
                   : pa_context_get_source_info_by_name(context_, name.c_str(), &Impl::OnDevice<pa_source_info>, this);
      if (read) {
        pa_operation_unref(read);
      }
    }
  }

  // Called with the loop's lock held but without mutex_, so a slow listener holds up the loop and
  // writers, but not reads of the copy.
  void Notify() {
    for (const auto& listener : listeners_) {
      try {
        listener.second();
      }
      MDL_CATCH_ALL
    }
  }

  const std::string address_;
  const Timing timing_;
  std::chrono::milliseconds retryDelay_;
  std::unique_ptr<pa_threaded_mainloop, MainloopFree> loop_;

  // Under the loop's lock.
  pa_context* context_ = nullptr;
  // Null when no attempt is scheduled.
  pa_time_event* retryEvent_ = nullptr;
  // Whether the server's absence has been logged since it last answered: once per absence.
  bool absenceLogged_ = false;
  std::map<unsigned, std::function<void()>> listeners_;
  unsigned lastListener_ = 0;
  std::list<Written> written_;
  // Lists still coming in, by direction; they need only the loop's lock, since readers don't see
  // them.
  EntryMap listing_[2];

  std::list<Reading> readings_;

  // The copy: under mutex_, written on the loop's thread, read anywhere.
  mutable std::mutex mutex_;
  bool listed_[2] = {false, false};
  EntryMap sinks_;
  EntryMap sources_;
  // By device index, for sources and sinks; reported_ tells of each report that came in.
  AnnouncedMap announced_[2];
  mutable std::condition_variable reported_;
};

ServerWatch::ServerWatch(std::string address) : ServerWatch(std::move(address), Timing()) {}

ServerWatch::ServerWatch(std::string address, Timing timing)
    : impl_(std::make_unique<Impl>(std::move(address), timing)) {}

ServerWatch::~ServerWatch() = default;

ServerWatch::Devices ServerWatch::List(bool isOutput) const { return impl_->List(isOutput); }

std::optional<SoundDevice> ServerWatch::Find(bool isOutput, const std::string& name) const {
  return impl_->Find(isOutput, name);
}

void ServerWatch::SetMute(bool isOutput, const std::string& name, bool mute) { impl_->SetMute(isOutput, name, mute); }

void ServerWatch::SetVolume(bool isOutput, const std::string& name, std::uint32_t volume) {
  impl_->SetVolume(isOutput, name, volume);
}

std::unique_ptr<ServerWatch::Subscription> ServerWatch::Subscribe(std::function<void()> changed) {
  return impl_->Subscribe(std::move(changed));
}

}  // namespace audio
