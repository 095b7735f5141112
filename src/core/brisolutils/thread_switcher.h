#pragma once

#include <memory>
#include <thread>

#include <boost/function.hpp>
#include <boost/noncopyable.hpp>

// Moves work from any thread onto one owner thread, the GUI thread in the program.
class IThreadSwitcher {
 public:
  virtual ~IThreadSwitcher() = default;

  // Queues the function to run later on the owner thread; true when it was accepted.
  virtual bool Post(const boost::function<void()>& function) = 0;
  // Drops whatever has not run yet and refuses further posts.
  virtual void Close() = 0;
};

// Remembers the thread that constructed the object.
class ThreadId {
 public:
  ThreadId();

  std::thread::id GetThreadId() const { return id_; }
  bool IsCurrentThread() const;

 private:
  std::thread::id id_;
};

// Binds to the thread-default GLib main context of the constructing thread (the owner) and runs
// posted functions from that context's dispatch, in the order each thread posted them, one at a
// time. They also run from a main loop nested inside one of them (a modal dialog, say), as work
// posted to the GUI thread always has.
//
// Post may be called from any thread and only takes a short lock; it never runs the function
// itself, also not on the owner thread. A post from another thread wakes the owner's loop once (none
// while work is queued already); a post on the owner thread inside its loop rides on the loop's turn. A function that throws is logged on "engine" and the next
// one runs.
//
// Close, and the destructor that performs it, belong to the owner thread, may come from inside a
// posted function, and may race with Post on other threads: once Close has begun, Post returns
// false and nothing queued runs any more. Callers on other threads must still be done with the
// object before its storage goes, as with any object (stop on the first false, or join first).
class ThreadSwitcher : public ThreadId, public IThreadSwitcher, private boost::noncopyable {
 public:
  ThreadSwitcher();
  ~ThreadSwitcher() override;

  bool Post(const boost::function<void()>& function) override;
  void Close() override;

 private:
  class Impl;
  // Shared with the GLib side, which keeps it alive while a dispatch runs, so that a posted
  // function may destroy the switcher.
  std::shared_ptr<Impl> impl_;
};

// Runs the function on the switcher's owner thread and blocks until it has run there; an exception
// it throws is rethrown here. Throws std::runtime_error when the switcher refuses the post or is
// closed before the function ran. Calling it on the owner thread would wait forever for a loop that
// cannot turn, so for a ThreadSwitcher that is an assertion failure.
void ExecuteAndWait(IThreadSwitcher& switcher, const boost::function<void()>& function);
