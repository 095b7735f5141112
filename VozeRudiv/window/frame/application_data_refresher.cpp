#include "window/frame/application_data_refresher.h"

#include <deque>

#include <boost/mpl/list.hpp>
#include <boost/statechart/custom_reaction.hpp>
#include <boost/statechart/event.hpp>
#include <boost/statechart/simple_state.hpp>
#include <boost/statechart/state.hpp>
#include <boost/statechart/state_machine.hpp>
#include <boost/statechart/transition.hpp>

#include "brisolutils/log.h"
#include "brisolutils/timer_source.h"
#include "engine/callcontrol/icall_control_manager.h"
#include "engine/callrouting/icall_routing_manager.h"
#include "engine/diversion/idiversion_manager.h"
#include "engine/presence/ipersonal_presence_manager.h"
#include "engine/presence/ishortcut_manager.h"
#include "window/frame/refresher_host.h"

namespace sc = boost::statechart;
namespace mpl = boost::mpl;

namespace gui {

void RunLineStatusRefresh(const RefreshRequest& r) {
  if (r.callRouting) r.callRouting->GetCallRouting(r.server, r.domain, r.userId, r.ticket);
}

void RunFullRefresh(const RefreshRequest& r) {
  BLOG_DEBUG(brisol::log_channel::gui) << L"Refresh application data";
  if (r.outboundCallerId && r.callRouting) {
    r.callRouting->GetCallRouting(r.server, r.domain, r.userId, r.ticket);
    r.callRouting->QueryCallRouting(r.server, r.domain, r.userId, r.ticket);
  }
  if (r.diversion) r.diversion->QueryDiversion(r.server, r.domain, r.userId, r.ticket);
  // The list goes to the shortcut service's own listeners; this connection
  // is dropped at once.
  if (r.shortcuts) r.shortcuts->GetShortcuts([](long, mdl::presence::Shortcuts&) {});
  if (r.callControlEnabled && !r.ctiv5 && r.callControl)
    r.callControl->QueryDevices(r.server, r.domain, r.userId, r.ticket);
}

// Named: the class of the header holds the machine, and its members may
// not be of a type that only this file knows.
namespace refresher {

struct EvActivated : sc::event<EvActivated> {};
struct EvDeactivated : sc::event<EvDeactivated> {};
struct EvSignedIn : sc::event<EvSignedIn> {};
struct EvSignedOut : sc::event<EvSignedOut> {};
struct EvRemoteSettingsUpdated : sc::event<EvRemoteSettingsUpdated> {};
struct EvDisable : sc::event<EvDisable> {};

struct Inactive;
struct Active;
struct Disabled;

struct RefresherMachine : sc::state_machine<RefresherMachine, Inactive> {
  explicit RefresherMachine(IRefresherHost& host) : host(host) {}
  IRefresherHost& host;
};

struct Inactive : sc::simple_state<Inactive, RefresherMachine> {
  typedef mpl::list<sc::transition<EvActivated, Active>, sc::custom_reaction<EvSignedIn>,
                    sc::transition<EvDisable, Disabled>>
      reactions;
  // Refreshed on the next activation instead.
  sc::result react(const EvSignedIn&) { return discard_event(); }
};

struct Disabled : sc::simple_state<Disabled, RefresherMachine> {};

struct Active : sc::state<Active, RefresherMachine> {
  typedef mpl::list<sc::transition<EvDeactivated, Inactive>, sc::custom_reaction<EvSignedIn>,
                    sc::custom_reaction<EvRemoteSettingsUpdated>, sc::custom_reaction<EvSignedOut>,
                    sc::transition<EvDisable, Disabled>>
      reactions;

  explicit Active(my_context ctx) : my_base(ctx) {
    IRefresherHost& host = outermost_context().host;
    if (host.IsAccountSignedIn()) RefreshAndRestart();
    if (auto* routing = host.GetCallRoutingManager()) {
      lineStatus_ = routing->ConnectOnSetCallRoutingStatusChanged(
          [this](mdl::callrouting::RequestStatus, const mdl::callrouting::OperationResult&) {
            RunLineStatusRefresh(outermost_context().host.CollectRefreshRequest());
          });
    }
    if (auto* presence = host.GetPersonalPresenceManager()) {
      requestCompleted_ = presence->ConnectOnPresenceSetDone([this](long) { RefreshAndRestart(); });
      presenceChanged_ = presence->ConnectOnPresenceChanged([this] { RefreshAndRestart(); });
    }
  }
  // Members go in reverse order: connections first, then the timer.

  sc::result react(const EvSignedIn&) {
    RefreshAndRestart();
    return discard_event();
  }
  sc::result react(const EvRemoteSettingsUpdated&) {
    RefreshAndRestart();
    return discard_event();
  }
  sc::result react(const EvSignedOut&) {
    timer_.reset();
    return discard_event();
  }

 private:
  void RefreshAndRestart() {
    RunFullRefresh(outermost_context().host.CollectRefreshRequest());
    RestartTimer();
  }
  // A chain of one-shots: each tick refreshes and arms the next.
  void RestartTimer() {
    timer_ = outermost_context().host.GetTimerSource().StartOneShot(ApplicationDataRefresherFsm::kRefreshPeriodMs,
                                                                    [this] { OnTimer(); });
  }
  void OnTimer() {
    RunFullRefresh(outermost_context().host.CollectRefreshRequest());
    RestartTimer();
  }

  std::unique_ptr<mdl::IOneShotTimer> timer_;
  mdl::callrouting::ICallRoutingManager::StatusSignal::Connection lineStatus_;
  mdl::presence::IPersonalPresenceManager::CodeSignal::Connection requestCompleted_;
  mdl::presence::IPersonalPresenceManager::NoticeSignal::Connection presenceChanged_;
};

}  // namespace refresher

class ApplicationDataRefresherFsm::Machine {
 public:
  explicit Machine(IRefresherHost& host) : fsm(host) { fsm.initiate(); }
  ~Machine() { fsm.terminate(); }

  refresher::RefresherMachine fsm;
  std::deque<Event> queued;
  bool busy = false;
};

ApplicationDataRefresherFsm::ApplicationDataRefresherFsm(IRefresherHost& host)
    : machine_(std::make_unique<Machine>(host)) {}

ApplicationDataRefresherFsm::~ApplicationDataRefresherFsm() = default;

void ApplicationDataRefresherFsm::ProcessEvent(Event event) {
  machine_->queued.push_back(event);
  if (machine_->busy) return;
  machine_->busy = true;
  struct Idle {
    bool& busy;
    ~Idle() { busy = false; }
  } idle{machine_->busy};
  while (!machine_->queued.empty()) {
    const Event next = machine_->queued.front();
    machine_->queued.pop_front();
    auto& fsm = machine_->fsm;
    switch (next) {
      case Event::Activated: fsm.process_event(refresher::EvActivated()); break;
      case Event::Deactivated: fsm.process_event(refresher::EvDeactivated()); break;
      case Event::SignedIn: fsm.process_event(refresher::EvSignedIn()); break;
      case Event::SignedOut: fsm.process_event(refresher::EvSignedOut()); break;
      case Event::RemoteSettingsUpdated: fsm.process_event(refresher::EvRemoteSettingsUpdated()); break;
      case Event::Disable: fsm.process_event(refresher::EvDisable()); break;
    }
  }
}

ApplicationDataRefresherFsm::StateId ApplicationDataRefresherFsm::GetState() const {
  const auto& fsm = machine_->fsm;
  if (fsm.state_cast<const refresher::Active*>()) return StateId::Active;
  if (fsm.state_cast<const refresher::Disabled*>()) return StateId::Disabled;
  return StateId::Inactive;
}

}  // namespace gui
