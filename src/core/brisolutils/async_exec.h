#pragma once

#include <boost/bind/bind.hpp>
#include <boost/exception/exception.hpp>
#include <boost/function.hpp>
#include <boost/noncopyable.hpp>

struct _GSource;

namespace mdl {

// Deliberately not a std::exception: handlers for standard exceptions do
// not swallow a timer that could not be made.
struct AsyncExecException : virtual boost::exception {};

// Runs a function later on the thread that created the object, once or
// every interval, from that thread's GLib main context (the GUI thread's
// loop in the program). An interval below 1 ms is taken as 10 ms. The first
// run comes one interval after construction, never from inside it.
//
// Destroying the object cancels the timer; the function may destroy the
// very object that runs it. A one-shot timer is disarmed before its function
// runs. An exception leaving the function is logged on "engine" and
// swallowed; a repeating timer keeps firing.
//
// Create, fire and destroy on one thread only.
class AsyncExec : private boost::noncopyable {
 public:
  typedef boost::function<void()> Function;

  AsyncExec(const Function& function, int intervalMs, bool oneShot);
  virtual ~AsyncExec();

  // False once a one-shot timer has fired.
  bool IsArmed() const { return source_ != nullptr; }

 protected:
  virtual void Notify();

 private:
  static int OnTimer(void* self);
  void Disarm();

  Function function_;
  _GSource* source_ = nullptr;
  bool oneShot_;
};

// The same with one argument bound at construction.
template <typename Arg>
class AsyncExec1 : public AsyncExec {
 public:
  AsyncExec1(const boost::function<void(Arg)>& function, const Arg& argument, int intervalMs, bool oneShot)
      : AsyncExec(boost::bind(function, argument), intervalMs, oneShot) {}
};

}  // namespace mdl
