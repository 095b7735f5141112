#pragma once

#include <exception>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <boost/exception/exception.hpp>
#include <boost/noncopyable.hpp>
#include <boost/shared_ptr.hpp>

#include "engine/iservice_manager.h"

namespace mdl {
class AsyncExec;
}

namespace Network {

// RestartService for an object that is not a child, or on a manager that
// tracks nothing.
struct ServiceManagerException : virtual boost::exception, virtual std::exception {};

// The base of the engine's managers. Start starts the children in the order
// they were added, then the manager's own DoStart; Stop asks the children and
// every other tracked stoppable to stop and reports the manager's own stop
// once all of them have reported theirs.
//
// Stop reports are handled from the GUI thread's loop, never inside the call
// that caused them, so an object that reports at once inside its Stop does
// not disturb the loop that asked it. A Start after Stop and before the
// report suppresses the stale report. A listener of the stopped signal may
// destroy the manager.
//
// GUI thread only. Destroying a manager stops nothing: stop it and wait for
// its report first.
class ServiceManager : public IServiceManager, private boost::noncopyable {
 public:
  ServiceManager();
  ~ServiceManager() override;

  // An exception from a child or from DoStart leaves Start at once and the
  // manager not running; a later Stop or ForceStop still stops whatever the
  // failed start left tracked.
  void Start() override;
  void Stop() override;
  // Emits no stopped signal; every tracked stoppable must support ForceStop.
  void ForceStop() override;
  bool IsRunning() const override;
  StoppedSignal::Connection ConnectOnStopped(const StoppedSlot& slot) override;

  // Started by the next Start, also when the manager already runs.
  void AddService(mdl::IService& service) override;
  // Neither starts nor stops anything; the same object added twice is tracked twice.
  void AddStoppable(boost::shared_ptr<mdl::IStoppable> stoppable) override;
  void AddStoppable(mdl::IStoppable* stoppable) override;
  // Stops the child and starts it again 100 ms after its stop report.
  void RestartService(mdl::IService& service) override;
  void RestartServices() override;

 protected:
  virtual void DoStart();
  // Stoppables added here are awaited too.
  virtual void DoStop();
  virtual void DoForceStop();
  // Once per tracked stoppable, when its report is handled, just before it is forgotten.
  virtual void OnStoppableStopped(mdl::IStoppable& stoppable);

 private:
  class ServiceItem;
  class StoppableItem;

  void AddStoppableItem(mdl::IStoppable* plain, const boost::shared_ptr<mdl::IStoppable>& shared);
  void OnItemStopped(int id, mdl::IStoppable& stoppable);
  void FireOnStopped();
  // Nothing to stop unless running or left part-started by a failed Start.
  bool HasStarted() const { return running_ || startFailed_; }
  std::wstring Status(const wchar_t* operation, const wchar_t* childState) const;

  StoppedSignal stopped_;
  std::map<int, boost::shared_ptr<StoppableItem>> stoppables_;
  std::vector<std::unique_ptr<ServiceItem>> children_;
  bool running_ = false;
  bool startFailed_ = false;
  std::unique_ptr<mdl::AsyncExec> pendingStoppedReport_;
};

}  // namespace Network
