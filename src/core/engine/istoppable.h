#pragma once

#include <exception>

#include <boost/exception/exception.hpp>
#include <boost/function.hpp>

#include "brisolutils/exceptions.h"
#include "brisolutils/signal.h"

namespace mdl {

// A forced stop was asked of an object that can only stop the ordinary way.
struct ForceException : virtual boost::exception, virtual std::exception {};

// Anything that can be asked to stop and that tells, later and through its
// stopped signal, when it has. Listeners must not expect the report inside
// Stop: an object may report at once or much later.
class IStoppable {
 public:
  typedef Signal<void(IStoppable&)> StoppedSignal;
  typedef boost::function<void(IStoppable&)> StoppedSlot;

  virtual ~IStoppable() = default;

  virtual void Stop() = 0;

  // Stops at once, without a report to wait for. Only objects that can do
  // that override it; the others throw ForceException.
  virtual void ForceStop() { MDL_THROW(ForceException()); }

  // The slot stays connected while a copy of the connection is held.
  virtual StoppedSignal::Connection ConnectOnStopped(const StoppedSlot& slot) = 0;
};

}  // namespace mdl
