#include "platform/polling_network_monitor.h"

#include <boost/bind/bind.hpp>
#include <boost/exception/diagnostic_information.hpp>
#include <boost/mpl/list.hpp>
#include <boost/statechart/custom_reaction.hpp>
#include <boost/statechart/event.hpp>
#include <boost/statechart/simple_state.hpp>
#include <boost/statechart/state_machine.hpp>
#include <boost/statechart/transition.hpp>
#include <boost/thread/thread.hpp>

#include "brisolutils/exceptions.h"
#include "brisolutils/log.h"
#include "brisolutils/text_conversions.h"

namespace sc = boost::statechart;

namespace mdl {
namespace network {

namespace fsm {

struct EvNetworkConnected : sc::event<EvNetworkConnected> {
  explicit EvNetworkConnected(const std::string& localAddress) : address(localAddress) {}
  std::string address;
};

// Carries the state the failed check found.
struct EvNetworkDisconnected : sc::event<EvNetworkDisconnected> {
  explicit EvNetworkDisconnected(ConnectionState checked) : state(checked) {}
  ConnectionState state;
};

// The grace time of a loss has passed: the next failed check reports it.
struct EvGraceOver : sc::event<EvGraceOver> {};

struct NetworkDisconnected;
struct NetworkConnected;
struct NetworkConnectedPendingDisconnect;

}  // namespace fsm

class NetworkMonitorFsm : public sc::state_machine<NetworkMonitorFsm, fsm::NetworkDisconnected> {
 public:
  ConnectionState connectionState = NotConnected;
  std::string localAddress;
};

namespace fsm {

struct NetworkDisconnected : sc::simple_state<NetworkDisconnected, NetworkMonitorFsm> {
  typedef boost::mpl::list<sc::custom_reaction<EvNetworkConnected>, sc::custom_reaction<EvNetworkDisconnected>>
      reactions;

  NetworkDisconnected() {
    BLOG_TRACE(brisol::log_channel::networkmonitor) << L"NetworkDisconnected::NetworkDisconnected: Enter";
  }
  ~NetworkDisconnected() {
    BLOG_TRACE(brisol::log_channel::networkmonitor) << L"NetworkDisconnected::~NetworkDisconnected: Exit";
  }

  sc::result react(const EvNetworkConnected& event);
  sc::result react(const EvNetworkDisconnected& event);
};

// A further good check changes nothing: the address found first stays the one in use.
struct NetworkConnected : sc::simple_state<NetworkConnected, NetworkMonitorFsm> {
  typedef sc::transition<EvNetworkDisconnected, NetworkConnectedPendingDisconnect> reactions;

  NetworkConnected() {
    BLOG_TRACE(brisol::log_channel::networkmonitor) << L"NetworkConnected::NetworkConnected: Enter";
  }
  ~NetworkConnected() {
    BLOG_TRACE(brisol::log_channel::networkmonitor) << L"NetworkConnected::~NetworkConnected: Exit";
  }
};

// The grace period: still connected for everyone outside while the checks fail, until the grace
// time has passed (the monitor times it and says so with EvGraceOver).
struct NetworkConnectedPendingDisconnect : sc::simple_state<NetworkConnectedPendingDisconnect, NetworkMonitorFsm> {
  typedef boost::mpl::list<sc::transition<EvNetworkConnected, NetworkConnected>,
                           sc::custom_reaction<EvNetworkDisconnected>, sc::custom_reaction<EvGraceOver>>
      reactions;

  NetworkConnectedPendingDisconnect() {
    BLOG_TRACE(brisol::log_channel::networkmonitor)
        << L"NetworkConnectedPendingDisconnect::NetworkConnectedPendingDisconnect: Enter";
  }
  ~NetworkConnectedPendingDisconnect() {
    BLOG_TRACE(brisol::log_channel::networkmonitor)
        << L"NetworkConnectedPendingDisconnect::~NetworkConnectedPendingDisconnect: Exit";
  }

  sc::result react(const EvNetworkDisconnected& event);
  sc::result react(const EvGraceOver&) {
    graceOver = true;
    return discard_event();
  }

  // Failed checks in a row, this state's first included.
  int count = 1;
  bool graceOver = false;
};

sc::result NetworkDisconnected::react(const EvNetworkConnected& event) {
  NetworkMonitorFsm& machine = outermost_context();
  machine.connectionState = Connected;
  machine.localAddress = event.address;
  return transit<NetworkConnected>();
}

sc::result NetworkDisconnected::react(const EvNetworkDisconnected& event) {
  NetworkMonitorFsm& machine = outermost_context();
  machine.connectionState = event.state;
  machine.localAddress.clear();
  return discard_event();
}

sc::result NetworkConnectedPendingDisconnect::react(const EvNetworkDisconnected& event) {
  BLOG_WARNING(brisol::log_channel::networkmonitor)
      << L"NetworkConnectedPendingDisconnect::react: EvNetworkDisconnected: count=" << count;
  NetworkMonitorFsm& machine = outermost_context();
  if (!graceOver) {
    ++count;
    return discard_event();
  }
  machine.connectionState = event.state;
  machine.localAddress.clear();
  return transit<NetworkDisconnected>();
}

}  // namespace fsm

namespace {

class NetworkMonitorThread {
 public:
  explicit NetworkMonitorThread(JobQueue* queue) : queue_(queue) {}
  void operator()() { queue_->Run(); }

 private:
  JobQueue* queue_;
};

}  // namespace

PollingNetworkMonitor::PollingNetworkMonitor(int pollingIntervalMs, int graceTimeMs, ITimerSource& timers)
    : pollingIntervalMs_(pollingIntervalMs), graceTimeMs_(graceTimeMs), storedState_(Connected),
      defaultState_(Connected), timers_(timers) {
  worker_ = std::make_unique<boost::thread>(NetworkMonitorThread(&commandQueue_));
}

PollingNetworkMonitor::~PollingNetworkMonitor() {
  StopChecks();
  graceTimer_.reset();
  pollingTimer_.reset();
  fsm_.reset();
  probeTarget_.clear();
  threadSwitcher_.Close();
}

void PollingNetworkMonitor::StopChecks() {
  commandQueue_.Stop();
  if (worker_ && worker_->joinable()) {
    worker_->join();
  }
}

void PollingNetworkMonitor::Start() { Start(std::wstring(probeTarget_)); }

void PollingNetworkMonitor::Start(const std::wstring& probeTarget) {
  probeTarget_ = probeTarget;
  if (fsm_) {
    fsm_->terminate();
  }
  graceTimer_.reset();
  fsm_ = std::make_unique<NetworkMonitorFsm>();
  fsm_->initiate();

  ++startCount_;
  checkAgain_ = false;
  lastCheck_ = NotConnected;
  failureSaid_.reset();
  QueueCheck();
  // Without a server (none entered yet) there is nothing to reach: the one
  // result says so, and nothing polls.
  if (!probeTarget_.empty()) StartPollingTimer();
}

void PollingNetworkMonitor::StartPollingTimer() {
  // A chain of one-shots: each tick arms the next before it checks.
  pollingTimer_ = timers_.StartOneShot(static_cast<unsigned>(pollingIntervalMs_ > 0 ? pollingIntervalMs_ : 0), [this] {
    StartPollingTimer();
    TriggerCheck();
  });
}

ConnectionState PollingNetworkMonitor::GetConnectionState() const {
  return fsm_ ? fsm_->connectionState : NotConnected;
}

std::string PollingNetworkMonitor::GetLocalIp() const { return fsm_ ? fsm_->localAddress : std::string(); }

void PollingNetworkMonitor::TriggerCheck() {
  if (probeTarget_.empty()) return;
  // A check queued behind one still running, or whose result is still on its way, would carry the
  // address that result is about to change: after a new lease it would report the old address as
  // gone once more and delay the reconnection by an interval. Ticks meanwhile are skipped.
  if (fsm_ && checksInFlight_ == 0) {
    QueueCheck();
  }
}

void PollingNetworkMonitor::CheckSoon() {
  if (!fsm_ || probeTarget_.empty()) {
    return;
  }
  // The check under way may have looked before the change: one more follows it, with the address
  // its result leaves.
  if (checksInFlight_ > 0) {
    checkAgain_ = true;
    return;
  }
  QueueCheck();
}

void PollingNetworkMonitor::QueueCheck() {
  ++checksInFlight_;
  if (probeTarget_.empty()) {
    // Told on the loop like a check's result, never inside Start.
    threadSwitcher_.Post(boost::bind(&PollingNetworkMonitor::OnNetworkChecked, this, startCount_, NotConnected,
                                     std::string()));
    return;
  }
  commandQueue_.Push(
      boost::bind(&PollingNetworkMonitor::CheckAndReport, this, startCount_, probeTarget_, fsm_->localAddress));
}

void PollingNetworkMonitor::FollowGrace() {
  const bool bridging = fsm_ && fsm_->state_downcast<const fsm::NetworkConnectedPendingDisconnect*>() != nullptr;
  if (!bridging) {
    graceTimer_.reset();
  } else if (!graceTimer_) {
    graceTimer_ = timers_.StartOneShot(static_cast<unsigned>(graceTimeMs_ > 0 ? graceTimeMs_ : 0),
                                       [this] { OnGraceOver(); });
  }
}

void PollingNetworkMonitor::OnGraceOver() {
  if (!fsm_) {
    return;
  }
  fsm_->process_event(fsm::EvGraceOver());
  CheckSoon();
}

void PollingNetworkMonitor::DoCheckNetwork(const std::wstring& probeTarget, std::string& localAddress,
                                           ConnectionState& state) {
  state = NotConnected;
  std::string found(localAddress);
  try {
    state = CheckInterfaces(probeTarget, found);
    if (state != Connected) {
      found.clear();
    }
    localAddress = found;
  } catch (const NetworkMonitorException& e) {
    BLOG_ERROR(brisol::log_channel::networkmonitor)
        << L"PollingNetworkMonitor::DoCheckNetwork, caught NetworkMonitorExcpetion: "
        << brisol::Utf8ToWide(boost::diagnostic_information(e));
  } catch (const std::exception& e) {
    BLOG_ERROR(brisol::log_channel::networkmonitor)
        << L"PollingNetworkMonitor::DoCheckNetwork, caught std exception " << brisol::Utf8ToWide(e.what());
  }
}

void PollingNetworkMonitor::CheckAndReport(unsigned startCount, const std::wstring& probeTarget,
                                           const std::string& localAddress) {
  std::string found(localAddress);
  ConnectionState state = NotConnected;
  try {
    DoCheckNetwork(probeTarget, found, state);
  }
  // Without a result the monitor would wait for this check for ever.
  MDL_CATCH_ALL
  threadSwitcher_.Post(boost::bind(&PollingNetworkMonitor::OnNetworkChecked, this, startCount, state, found));
}

void PollingNetworkMonitor::OnNetworkChecked(unsigned startCount, ConnectionState state,
                                             const std::string& localAddress) {
  --checksInFlight_;
  if (!fsm_ || startCount != startCount_) {
    return;
  }
  lastCheck_ = state;
  const bool addressChanged = localAddress != fsm_->localAddress;
  const bool wasConnected = fsm_->connectionState == Connected;
  if (state == Connected) {
    failureSaid_.reset();
    fsm_->process_event(fsm::EvNetworkConnected(localAddress));
  } else {
    if (!probeTarget_.empty() && failureSaid_ != state) {
      BLOG_WARNING(brisol::log_channel::networkmonitor)
          << L"PollingNetworkMonitor::OnNetworkChecked, Got network disconnected (" << static_cast<int>(state)
          << L") towards " << probeTarget_;
      failureSaid_ = state;
    }
    fsm_->process_event(fsm::EvNetworkDisconnected(state));
  }
  FollowGrace();
  // The loss is reported and the address given up: a check without it may find the new one.
  if (wasConnected && fsm_->connectionState != Connected) {
    checkAgain_ = true;
  }
  if (state != fsm_->connectionState || localAddress != fsm_->localAddress) {
    BLOG_INFO(brisol::log_channel::networkmonitor)
        << L"PollingNetworkMonitor::OnNetworkChecked, connectionState: " << static_cast<int>(state)
        << L", localAddress:" << brisol::Utf8ToWide(localAddress) << L", fsm address: "
        << brisol::Utf8ToWide(fsm_->localAddress);
  }
  // Both signals tell what this check left: a slot may start the monitor again, which replaces the
  // machine before the second signal fires.
  const std::string address = fsm_->localAddress;
  const ConnectionState current = fsm_->connectionState;
  if (addressChanged) {
    OnIpChanged(address);
  }
  OnConnectionStateChanged(current);
  // A slot that started the monitor again has queued that start's own check.
  if (startCount == startCount_ && checkAgain_ && checksInFlight_ == 0) {
    checkAgain_ = false;
    QueueCheck();
  }
}

}  // namespace network
}  // namespace mdl
