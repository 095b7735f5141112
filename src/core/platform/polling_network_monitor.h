#pragma once

#include <memory>
#include <string>

#include "brisolutils/async_exec.h"
#include "brisolutils/job_queue.h"
#include "brisolutils/thread_switcher.h"
#include "platform/inetwork_monitor.h"

namespace boost {
class thread;
}

namespace mdl {
namespace network {

class NetworkMonitorFsm;

// Checks the network every polling interval on a worker thread of its own and feeds each result into
// a small state machine on the owner thread, which holds the state and address everyone sees. A
// connected machine reports a loss only when the checks keep failing for the grace time, so short
// interruptions pass unnoticed.
//
// Start returns at once: its first check runs on the worker thread (name resolution may take
// seconds, and the owner thread is the GUI thread) and its result arrives, with the signals, as soon
// as the check is done; until then the state is NotConnected and the address empty. After that a
// check runs at every tick of the interval unless one is still under way, and every result emits
// OnConnectionStateChanged, changed or not. A result of a check made before the latest Start is
// dropped: it answers for a machine that no longer exists.
//
// So a caller learns the first state and address from the signals, never by reading them right
// after Start: the first result of every Start emits OnConnectionStateChanged with its state and,
// when it found an address, OnIpChanged with it. What GetConnectionState and GetLocalIp give
// between Start and that result is the new machine's "nothing checked yet", not a loss of the
// network; a caller that handed it on as a state would report a disconnection that never was (and,
// on a Start while connected, drop and take again the address it holds).
//
// A derived class supplies CheckInterfaces and calls StopChecks first thing in its destructor, so
// that no check runs on a half-destroyed object.
class PollingNetworkMonitor : public INetworkMonitor {
 public:
  // Starts the worker thread, which waits for the first Start; throws the thread library's resource
  // error when no thread can be started.
  PollingNetworkMonitor(int pollingIntervalMs, int graceTimeMs);
  ~PollingNetworkMonitor() override;

  void Start() override;
  void Start(const std::wstring& probeTarget) override;

  int GetDefaultState() const override { return defaultState_; }
  int GetStoredState() const override { return storedState_; }
  void SetStoredState(int state) override { storedState_ = state; }

  // NotConnected and an empty address before the first Start.
  ConnectionState GetConnectionState() const override;
  std::string GetLocalIp() const override;

 protected:
  // Owner thread, every timer tick: queues a check unless one is still under way.
  virtual void TriggerCheck();
  // Any thread: one check, failures logged and counted as NotConnected with the address unchanged.
  virtual void DoCheckNetwork(const std::wstring& probeTarget, std::string& localAddress, ConnectionState& state);
  // Worker thread: one check, its result posted to the owner thread.
  virtual void CheckAndReport(unsigned startCount, const std::wstring& probeTarget, const std::string& localAddress);
  // Owner thread: one result into the machine, then the signals.
  virtual void OnNetworkChecked(unsigned startCount, ConnectionState state, const std::string& localAddress);

  // Worker thread. Given the address in use (empty when none), finds the state and may replace the
  // address; throws when it cannot look at the network.
  virtual ConnectionState CheckInterfaces(const std::wstring& probeTarget, std::string& localAddress) = 0;

  // Stops the worker thread after the check in progress; checks still queued never run.
  void StopChecks();

 private:
  const int pollingIntervalMs_;
  const int graceTimeMs_;
  int storedState_;
  const int defaultState_;
  std::unique_ptr<AsyncExec> pollingTimer_;
  JobQueue commandQueue_;
  ThreadSwitcher threadSwitcher_;
  std::unique_ptr<boost::thread> worker_;
  std::wstring probeTarget_;
  std::unique_ptr<NetworkMonitorFsm> fsm_;
  // Counts the starts, so that results of an earlier start are told apart.
  unsigned startCount_ = 0;
  // Checks queued or running whose results have not been handled yet.
  int checksInFlight_ = 0;
};

}  // namespace network
}  // namespace mdl
