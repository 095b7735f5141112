/*
 * Opens a sound server connection and lets other threads wait for what its callbacks report.
 * Connect sets up the loop, the context and the state callback, starts the loop's thread, then
 * sleeps in Wait until the context is ready, has failed or time runs out. State changes and Wait's
 * own timer both go through Signal, after which Wait tests its condition again. Teardown runs the
 * other way: the thread stops before the context and the loop are released.
 */
#include "platform/linux/audio/pulse_connection.h"

#include <pulse/context.h>
#include <pulse/error.h>
#include <pulse/rtclock.h>
#include <pulse/timeval.h>
#include <pulse/thread-mainloop.h>

namespace wave {

void PulseConnection::LoopFree::operator()(pa_threaded_mainloop* loop) const {
  pa_threaded_mainloop_free(loop);
}

void PulseConnection::ContextUnref::operator()(pa_context* context) const {
  // Disconnecting changes the context's state, so the callback goes first; otherwise it would call
  // into a PulseConnection that is being destroyed.
  pa_context_set_state_callback(context, nullptr, nullptr);
  pa_context_disconnect(context);
  pa_context_unref(context);
}

std::shared_ptr<PulseConnection> PulseConnection::Connect(const std::string& server,
                                                          std::chrono::milliseconds timeout,
                                                          std::string& whyNot) {
  std::shared_ptr<PulseConnection> connection(new PulseConnection());
  connection->loop_.reset(pa_threaded_mainloop_new());
  if (!connection->loop_) {
    whyNot = "can't create the sound server's main loop";
    return nullptr;
  }
  connection->context_.reset(
      pa_context_new(pa_threaded_mainloop_get_api(connection->loop_.get()), "VozeRudiv"));
  if (!connection->context_) {
    whyNot = "can't create a sound server context";
    return nullptr;
  }
  pa_context_set_state_callback(
      connection->context_.get(),
      [](pa_context*, void* self) { static_cast<PulseConnection*>(self)->Signal(); }, connection.get());
  if (pa_context_connect(connection->context_.get(), server.empty() ? nullptr : server.c_str(),
                         PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) {
    whyNot = pa_strerror(pa_context_errno(connection->context_.get()));
    return nullptr;
  }
  if (pa_threaded_mainloop_start(connection->loop_.get()) < 0) {
    whyNot = "can't start the sound server's main loop";
    return nullptr;
  }
  // Tells the destructor that there is a thread to stop; the earlier returns leave it false.
  connection->started_ = true;

  bool ready = false;
  {
    Lock lock(*connection);
    pa_context* context = connection->context_.get();
    // A failed or terminated context ends the wait too, so its state is read again below instead
    // of trusting the result of Wait.
    connection->Wait(
        [context] {
          const pa_context_state_t state = pa_context_get_state(context);
          return state == PA_CONTEXT_READY || !PA_CONTEXT_IS_GOOD(state);
        },
        timeout);
    ready = connection->IsReady();
    if (!ready) {
      const int error = pa_context_errno(context);
      whyNot = error != PA_OK ? pa_strerror(error) : "the sound server did not answer in time";
    }
  }
  if (!ready) {
    return nullptr;
  }
  return connection;
}

// Must run off the loop's thread and without the lock, because stopping the loop joins that
// thread.
PulseConnection::~PulseConnection() {
  if (started_) {
    pa_threaded_mainloop_stop(loop_.get());
  }
  // With the loop stopped nothing else touches the context.
  context_.reset();
}

PulseConnection::Lock::Lock(const PulseConnection& connection) : loop_(connection.loop_.get()) {
  pa_threaded_mainloop_lock(loop_);
}

PulseConnection::Lock::~Lock() { pa_threaded_mainloop_unlock(loop_); }

bool PulseConnection::IsReady() const {
  return context_ && pa_context_get_state(context_.get()) == PA_CONTEXT_READY;
}

bool PulseConnection::Wait(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
  struct Deadline {
    PulseConnection* connection;
    bool passed;
  } deadline{this, false};
  pa_mainloop_api* api = pa_threaded_mainloop_get_api(loop_.get());
  // The timer takes an absolute time in microseconds: a timeout of 2000 ms becomes now +
  // 2,000,000.
  pa_time_event* event = pa_context_rttime_new(
      context_.get(), pa_rtclock_now() + static_cast<pa_usec_t>(timeout.count()) * PA_USEC_PER_MSEC,
      [](pa_mainloop_api*, pa_time_event*, const struct timeval*, void* data) {
        Deadline* deadline = static_cast<Deadline*>(data);
        deadline->passed = true;
        deadline->connection->Signal();
      },
      &deadline);
  // Without a timer nothing would bound the wait, so the condition is tested just once.
  if (!event) {
    return done();
  }
  bool held = done();
  while (!held && !deadline.passed) {
    // Gives up the lock while asleep and holds it again on return, so callbacks can run in
    // between.
    pa_threaded_mainloop_wait(loop_.get());
    held = done();
  }
  // The event points at `deadline` on this stack frame, so it must be gone before the return.
  api->time_free(event);
  return held;
}

void PulseConnection::Signal() { pa_threaded_mainloop_signal(loop_.get(), 0); }

}  // namespace wave
