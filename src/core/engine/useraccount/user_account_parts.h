#pragma once

#include <array>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>

#include "brisolutils/timer_source.h"
#include "engine/remote_settings/remote_settings_manager.h"

namespace boost {
namespace statechart {
class event_base;
}
}  // namespace boost

namespace mdl {

class IService;
class IUserAccount;
class LocalCallManager;

// The per-user services of the account's service container, in the order
// the container starts them.
enum class AccountService : std::size_t {
  PersonalPresence,
  ContactList,
  MyCalls,
  CtiCalls,
  MessageWaiting,
  Queues,
  EventLog,
  Sms,
  CommunicationHistory,
  Contacts,
  PresenceSchedule,
  TimeZones,
  PresenceShortcuts,
  Diversion,
  DiversionMapping,
  CallControl,
};
constexpr std::size_t kAccountServiceCount = static_cast<std::size_t>(AccountService::CallControl) + 1;

// What the account is given beside the engine's own objects: its clocks, and
// the per-user services that are made outside it. A service left empty is
// not in the container; a seam left empty does nothing.
struct UserAccountParts {
  // The account's own waits (the deferred stopped report, the
  // configuration-data subscription's retries, the registration's stop
  // report).
  ITimerSource* timers = &GlibTimerSource();
  RemoteSettingsTiming remoteSettings;
  // The bound after which calls kept through a loss of the network end.
  ITimerSource* networkLossTimers = &GlibTimerSource();

  std::array<std::shared_ptr<IService>, kAccountServiceCount> services;
  // Started after the account's services, in the root container.
  std::shared_ptr<IService> localCallManager;
  // Makes the account's call manager once the account exists (in its
  // constructor): it is started after the services like the one above, is
  // the account's GetLocalCallManager and, when hangUpAllCalls is empty,
  // hangs up the calls.
  std::function<std::shared_ptr<LocalCallManager>(IUserAccount&)> makeCallManager;

  // The server says the user's CTI devices changed: fetch their list again.
  std::function<void()> refreshDeviceList;
  // The server says the user's configuration changed: fetch the call-routing
  // entries and their state again (server address, domain, user id, ticket).
  std::function<void(const std::wstring&, const std::wstring&, const std::wstring&, const std::wstring&)>
      refreshCallRouting;
  // Ends every call of the account, and the server-controlled ones alone.
  std::function<void()> hangUpAllCalls;
  std::function<void()> terminateCtiCalls;
  // Takes the events the account's handlers make in place of its sign-in
  // machine, for tests that look at the handlers alone.
  std::function<void(const boost::statechart::event_base&)> events;
};

}  // namespace mdl
