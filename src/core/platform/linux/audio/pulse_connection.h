#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>

struct pa_context;
struct pa_threaded_mainloop;

namespace wave {

// One connection to the sound server: libpulse's threaded main loop and a context on it. Every use
// of the context and of its streams happens under the loop's lock (Lock); callbacks run on the
// loop's thread with the lock held.
class PulseConnection {
 public:
  // Starts the loop and connects to `server` (empty: the server libpulse finds, never starting
  // one). Null, with the reason in `whyNot`, unless the context is ready within `timeout`.
  static std::shared_ptr<PulseConnection> Connect(const std::string& server, std::chrono::milliseconds timeout,
                                                  std::string& whyNot);
  ~PulseConnection();
  PulseConnection(const PulseConnection&) = delete;
  PulseConnection& operator=(const PulseConnection&) = delete;

  class Lock {
   public:
    explicit Lock(const PulseConnection& connection);
    ~Lock();
    Lock(const Lock&) = delete;
    Lock& operator=(const Lock&) = delete;

   private:
    pa_threaded_mainloop* loop_;
  };

  // With the lock held. False once the server has gone.
  bool IsReady() const;
  pa_context* Context() const { return context_.get(); }

  // With the lock held, never on the loop's thread: waits until `done` holds or `timeout` passes.
  // `done` is checked whenever a callback calls Signal.
  bool Wait(const std::function<bool()>& done, std::chrono::milliseconds timeout);
  // From callbacks: wakes Wait.
  void Signal();

 private:
  struct LoopFree {
    void operator()(pa_threaded_mainloop* loop) const;
  };
  struct ContextUnref {
    void operator()(pa_context* context) const;
  };

  PulseConnection() = default;

  std::unique_ptr<pa_threaded_mainloop, LoopFree> loop_;
  std::unique_ptr<pa_context, ContextUnref> context_;
  bool started_ = false;
};

}  // namespace wave
