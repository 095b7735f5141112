#include "brisolutils/thread_switcher.h"

#include <glib.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <mutex>
#include <stdexcept>
#include <utility>

#include "brisolutils/engine_assert.h"
#include "brisolutils/exceptions.h"

ThreadId::ThreadId() : id_(std::this_thread::get_id()) {}

bool ThreadId::IsCurrentThread() const {
  return id_ == std::this_thread::get_id();
}

// The source is ready while its armed flag is set; prepare and check read the flag and nothing else,
// so GLib's context lock and our mutex are never held together. A post wakes the owner's loop only
// when it arms the source from another thread: the owner's own loop reads the flag before it polls
// again. (g_source_set_ready_time, the obvious tool, wakes the loop on every change, disarming
// included, so each dispatch cost the loop a second, empty turn.)
class ThreadSwitcher::Impl {
 public:
  typedef boost::function<void()> Function;

  static std::shared_ptr<Impl> Create();

  Impl();

  bool Post(const Function& function);
  void Close();

 private:
  struct SourceUnref {
    void operator()(GSource* source) const { g_source_unref(source); }
  };
  struct ContextUnref {
    void operator()(GMainContext* context) const { g_main_context_unref(context); }
  };

  // The GSource with the flag beside it, in GLib's allocation of the source.
  struct Source {
    GSource base;
    // 1 while queued work waits for a dispatch; g_atomic_int_* only.
    gint armed;
  };

  static gboolean Prepare(GSource* source, gint* timeout);
  static gboolean Check(GSource* source);
  static gboolean Dispatch(GSource* source, GSourceFunc callback, gpointer data);
  static gint* ArmedFlag(GSource* source) { return &reinterpret_cast<Source*>(source)->armed; }
  static gboolean OnReady(gpointer data);
  void RunQueued();
  bool PopNext(Function& function);

  static GSourceFuncs sourceFuncs_;

  // Both stay referenced for the impl's life, so a Post racing Close never touches freed GLib memory.
  std::unique_ptr<GMainContext, ContextUnref> context_;
  std::unique_ptr<GSource, SourceUnref> source_;
  std::mutex mutex_;
  std::deque<Function> queue_;
  bool closed_ = false;
};

GSourceFuncs ThreadSwitcher::Impl::sourceFuncs_ = {&ThreadSwitcher::Impl::Prepare, &ThreadSwitcher::Impl::Check,
                                                   &ThreadSwitcher::Impl::Dispatch, nullptr, nullptr, nullptr};

std::shared_ptr<ThreadSwitcher::Impl> ThreadSwitcher::Impl::Create() {
  auto impl = std::make_shared<Impl>();
  // Only a weak reference: a dispatch already under way keeps the impl alive, a late one finds it gone.
  g_source_set_callback(impl->source_.get(), &Impl::OnReady, new std::weak_ptr<Impl>(impl),
                        [](gpointer data) { delete static_cast<std::weak_ptr<Impl>*>(data); });
  g_source_attach(impl->source_.get(), impl->context_.get());
  return impl;
}

ThreadSwitcher::Impl::Impl()
    : context_(g_main_context_ref_thread_default()), source_(g_source_new(&sourceFuncs_, sizeof(Source))) {
  g_source_set_name(source_.get(), "ThreadSwitcher");
  // Posted work has always run from loops nested in posted work too (modal dialogs); without this
  // a dialog opened by one function would hold back every result of every worker.
  g_source_set_can_recurse(source_.get(), TRUE);
}

bool ThreadSwitcher::Impl::Post(const Function& function) {
  Function copy(function);  // copying may allocate; keep that outside the lock
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (closed_) {
      return false;
    }
    queue_.push_back(std::move(copy));
    if (g_atomic_int_get(ArmedFlag(source_.get())) != 0) {
      return true;
    }
    g_atomic_int_set(ArmedFlag(source_.get()), 1);
  }
  // Outside the lock: the loop woken takes it at once to run the work. On the owner thread, inside
  // its loop, the loop's next prepare sees the flag; any other thread must wake the loop, which may
  // sleep in poll.
  if (!g_main_context_is_owner(context_.get())) {
    g_main_context_wakeup(context_.get());
  }
  return true;
}

void ThreadSwitcher::Impl::Close() {
  std::deque<Function> dropped;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (closed_) {
      return;
    }
    closed_ = true;
    dropped.swap(queue_);
  }
  g_source_destroy(source_.get());
  // The dropped functions go only now, outside the lock: what they bound may post here again.
}

gboolean ThreadSwitcher::Impl::Prepare(GSource* source, gint* timeout) {
  *timeout = -1;
  return g_atomic_int_get(ArmedFlag(source)) != 0;
}

gboolean ThreadSwitcher::Impl::Check(GSource* source) {
  return g_atomic_int_get(ArmedFlag(source)) != 0;
}

gboolean ThreadSwitcher::Impl::Dispatch(GSource*, GSourceFunc callback, gpointer data) {
  return callback != nullptr ? callback(data) : G_SOURCE_REMOVE;
}

gboolean ThreadSwitcher::Impl::OnReady(gpointer data) {
  // Held for the whole dispatch: a posted function may destroy the switcher that runs it.
  const std::shared_ptr<Impl> impl = static_cast<std::weak_ptr<Impl>*>(data)->lock();
  if (!impl) {
    return G_SOURCE_REMOVE;
  }
  impl->RunQueued();
  return G_SOURCE_CONTINUE;
}

void ThreadSwitcher::Impl::RunQueued() {
  std::size_t due = 0;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Disarmed before the queue is measured, so any post from here on arms the source again.
    g_atomic_int_set(ArmedFlag(source_.get()), 0);
    due = queue_.size();
  }
  // Only what was queued on entry runs now: a function that posts again from the owner thread must
  // not keep the rest of the loop from its turn.
  Function function;
  for (; due > 0 && PopNext(function); --due) {
    // Nothing may unwind through GLib's C frames.
    try {
      function();
    }
    MDL_CATCH_ALL
    // Released outside the lock, like the dropped ones.
    function.clear();
  }
}

bool ThreadSwitcher::Impl::PopNext(Function& function) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (closed_ || queue_.empty()) {
    return false;
  }
  function = std::move(queue_.front());
  queue_.pop_front();
  return true;
}

ThreadSwitcher::ThreadSwitcher() : impl_(Impl::Create()) {}

ThreadSwitcher::~ThreadSwitcher() {
  ThreadSwitcher::Close();
}

bool ThreadSwitcher::Post(const boost::function<void()>& function) {
  return impl_->Post(function);
}

void ThreadSwitcher::Close() {
  // After Close nothing more runs; only the owner thread can know no function is running meanwhile.
  EngineAssertMsg(IsCurrentThread(), "ThreadSwitcher closed off its owner thread");
  impl_->Close();
}

namespace {

// What the waiting caller learns about the function it handed to the owner thread.
class Outcome {
 public:
  // Only the first report counts: the posted call reports that it ran, then its last copy goes.
  void Report(bool ran, std::exception_ptr error) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (settled_) {
      return;
    }
    settled_ = true;
    ran_ = ran;
    error_ = std::move(error);
    settledFlag_.store(true, std::memory_order_release);
    changed_.notify_all();
  }

  void Wait() {
    // Most functions take the owner a few microseconds. Waking a sleeping thread costs more than
    // that (tens of microseconds on a busy or virtual machine), so the caller keeps its processor a
    // little while first, giving it up to anyone else runnable between looks.
    const auto spinUntil = std::chrono::steady_clock::now() + kSpin;
    while (!settledFlag_.load(std::memory_order_acquire) && std::chrono::steady_clock::now() < spinUntil) {
      std::this_thread::yield();
    }
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [this] { return settled_; });
    // Taken over by the caller, so that the exception is released on its thread alone.
    if (std::exception_ptr error = std::move(error_)) {
      std::rethrow_exception(error);
    }
    if (!ran_) {
      throw std::runtime_error("ThreadSwitcher, Closed before the function ran");
    }
  }

 private:
  static constexpr std::chrono::microseconds kSpin{100};

  std::mutex mutex_;
  std::condition_variable changed_;
  std::atomic<bool> settledFlag_{false};
  bool settled_ = false;
  bool ran_ = false;
  std::exception_ptr error_;
};

// Owned by the copies of the posted call. When a closing switcher drops them unrun, the last one
// to go frees the waiting caller.
class DropReport {
 public:
  explicit DropReport(std::shared_ptr<Outcome> outcome) : outcome_(std::move(outcome)) {}
  DropReport(const DropReport&) = delete;
  DropReport& operator=(const DropReport&) = delete;
  ~DropReport() { outcome_->Report(false, nullptr); }

  Outcome& outcome() const { return *outcome_; }

 private:
  std::shared_ptr<Outcome> outcome_;
};

}  // namespace

void ExecuteAndWait(IThreadSwitcher& switcher, const boost::function<void()>& function) {
  if (const auto* owner = dynamic_cast<const ThreadId*>(&switcher)) {
    EngineAssertMsg(!owner->IsCurrentThread(), "ExecuteAndWait on the switcher's own thread never returns");
  }
  auto outcome = std::make_shared<Outcome>();
  auto drop = std::make_shared<DropReport>(outcome);
  const bool posted = switcher.Post([function, drop] {
    std::exception_ptr error;
    try {
      function();
    } catch (...) {
      error = std::current_exception();
    }
    drop->outcome().Report(true, std::move(error));
  });
  if (!posted) {
    throw std::runtime_error("ThreadSwitcher, Can't post");
  }
  drop.reset();
  outcome->Wait();
}
