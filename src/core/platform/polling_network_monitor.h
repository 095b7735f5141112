#pragma once

#include <memory>
#include <optional>
#include <string>

#include "brisolutils/job_queue.h"
#include "brisolutils/thread_switcher.h"
#include "brisolutils/timer_source.h"
#include "platform/inetwork_monitor.h"

namespace boost {
class thread;
}

namespace mdl {
namespace network {

class NetworkMonitorFsm;

// Checks the network every polling interval, and at once whenever a derived class says it may have
// changed (CheckSoon: the kernel announced a change of links, addresses or routes), on a worker
// thread of its own, and feeds each result into a small state machine on the owner thread, which
// holds the state and address everyone sees. A connected machine reports a loss only once the
// checks have kept failing for the grace time: the first failed check starts it, and when it has
// passed a check is made at once, whose failure reports the loss. Short interruptions pass
// unnoticed; a loss that lasts shows the grace time after it began, whatever the interval. When the
// loss is reported a check follows at once without the address given up, so that a new address (a
// new lease, another interface) is taken without waiting for the next tick.
//
// Start returns at once: its first check runs on the worker thread (name resolution may take
// seconds, and the owner thread is the GUI thread) and its result arrives, with the signals, as soon
// as the check is done; until then the state is NotConnected and the address empty. After that a
// check runs at every tick of the interval unless one is still under way; a check asked for while
// one is under way runs right after it, once however often it was asked. Every result emits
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
  // error when no thread can be started. The interval's ticks and the grace time run on `timers`,
  // which must outlive the monitor.
  PollingNetworkMonitor(int pollingIntervalMs, int graceTimeMs, ITimerSource& timers = GlibTimerSource());
  ~PollingNetworkMonitor() override;

  void Start() override;
  void Start(const std::wstring& probeTarget) override;

  int GetDefaultState() const override { return defaultState_; }
  int GetStoredState() const override { return storedState_; }
  void SetStoredState(int state) override { storedState_ = state; }

  // NotConnected and an empty address before the first Start.
  ConnectionState GetConnectionState() const override;
  std::string GetLocalIp() const override;
  // What the latest check of this start found, NotConnected before it: unlike the machine's state
  // it does not wait for the grace time.
  ConnectionState GetLastCheckState() const override { return lastCheck_; }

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
  // Owner thread: the network may have changed. Checks now, or right after the check under way;
  // nothing before the first Start.
  void CheckSoon();

 private:
  const int pollingIntervalMs_;
  const int graceTimeMs_;
  int storedState_;
  const int defaultState_;
  ITimerSource& timers_;
  std::unique_ptr<IOneShotTimer> pollingTimer_;
  // Runs while the machine bridges a loss; its end makes the check that may report it.
  std::unique_ptr<IOneShotTimer> graceTimer_;
  JobQueue commandQueue_;
  ThreadSwitcher threadSwitcher_;
  std::unique_ptr<boost::thread> worker_;
  std::wstring probeTarget_;
  std::unique_ptr<NetworkMonitorFsm> fsm_;
  // Counts the starts, so that results of an earlier start are told apart.
  unsigned startCount_ = 0;
  // Checks queued or running whose results have not been handled yet.
  int checksInFlight_ = 0;
  // A check was asked for while one was under way.
  bool checkAgain_ = false;
  ConnectionState lastCheck_ = NotConnected;
  // The failure last logged since the start or the last good check: a
  // server that stays out of reach is said once, not at every check.
  std::optional<ConnectionState> failureSaid_;

  void StartPollingTimer();
  void QueueCheck();
  // Starts or ends the grace timer as the machine enters or leaves its grace state.
  void FollowGrace();
  void OnGraceOver();
};

}  // namespace network
}  // namespace mdl
