#pragma once
// The fetch machine of the remote settings manager: one configuration
// document from the cache or the server, after a device activation when the
// address carries no ticket, followed by the REST tickets and the phone
// labels. Only the manager and the machine's states include this.

#include <list>
#include <memory>
#include <string>

#include <boost/mpl/list.hpp>
#include <boost/shared_ptr.hpp>
#include <boost/statechart/custom_reaction.hpp>
#include <boost/statechart/event.hpp>
#include <boost/statechart/state.hpp>
#include <boost/statechart/state_machine.hpp>
#include <boost/statechart/transition.hpp>

#include "brisolutils/async_exec.h"
#include "engine/account/iuser_ticket_manager.h"
#include "engine/account/idevice_activation_manager.h"
#include "engine/http/ihttp_request.h"
#include "engine/labels/iphone_label_manager.h"

namespace mdl {

class HttpManager;
class ISettingsManager;
class RemoteSettings;
class RemoteSettingsManager;
struct RSMData;

namespace rsmfsm {

namespace sc = boost::statechart;

inline bool IsSuccess(long responseCode) { return responseCode >= 200 && responseCode <= 299; }

// A download request: whom for, where, through which HTTP manager; without
// force a matching cached document is taken instead.
struct EvGetConfig : sc::event<EvGetConfig> {
  std::wstring userName;
  std::wstring password;
  std::wstring url;
  boost::shared_ptr<HttpManager> httpManager;
  bool force = true;
};

struct EvConfigReadFromCache : sc::event<EvConfigReadFromCache> {
  boost::shared_ptr<RSMData> data;
  boost::shared_ptr<RemoteSettings> document;
};

struct EvGetActivationCode : sc::event<EvGetActivationCode> {
  EvGetConfig request;
};

// The activation's status (2xx: an answer without a ticket) or, with none,
// its curl code.
struct EvGetActivationCodeFailed : sc::event<EvGetActivationCodeFailed> {
  long curlCode = 0;
  long responseCode = 0;
};

struct EvGetConfigDone : sc::event<EvGetConfigDone> {
  long curlCode = 0;
  long responseCode = 0;
  bool parseFailed = false;
  std::list<std::wstring> headers;
  // The refused certificate's X509_V_ERR_ code; -1 for any other end.
  long certificateProblem = -1;
  // Null unless a 2xx body parsed.
  boost::shared_ptr<RemoteSettings> document;
  // As received, UTF-8.
  std::string body;
};

struct EvGetTicketsDone : sc::event<EvGetTicketsDone> {
  long result = 0;
  long curlCode = 0;
};

// Each state posts its own entry event from its constructor and does its
// entry work when the event is handled, once the transition is complete.
template <class State>
struct EvEntry : sc::event<EvEntry<State>> {};

struct StateIdle;

class RemoteSettingsManagerFsm : public sc::state_machine<RemoteSettingsManagerFsm, StateIdle> {
 public:
  RemoteSettingsManagerFsm(RemoteSettingsManager& manager, ISettingsManager& settings,
                           IUserTicketManager& ticketManager, labels::IPhoneLabelManager& phoneLabelManager);
  ~RemoteSettingsManagerFsm();

  // Runs the event now; from inside a reaction it is queued behind it. An
  // exception that ends the machine is logged and recorded as a failed
  // fetch.
  void Dispatch(const sc::event_base& event);
  bool IsDispatching() const { return dispatching_; }
  // The manager has replaced the machine while it was dispatching: it ends
  // once the reaction is over.
  void EndAfterDispatch() { endAfterDispatch_ = true; }

  RemoteSettingsManager& manager;
  ISettingsManager& settings;
  IUserTicketManager& ticketManager;
  labels::IPhoneLabelManager& phoneLabelManager;
  boost::shared_ptr<RSMData> cacheEntry;
  // The document is the one kept from an earlier download, not the server's
  // answer now.
  bool fromCache = false;
  std::string documentXml;
  boost::shared_ptr<RemoteSettings> document;

 private:
  bool dispatching_ = false;
  bool endAfterDispatch_ = false;
};

// What every state shares: its name in the log on entry and, with "~", on
// exit.
class IRemoteSettingsManagerFsmState {
 protected:
  IRemoteSettingsManagerFsmState(RemoteSettingsManager& manager, const wchar_t* name);
  ~IRemoteSettingsManagerFsmState();

  RemoteSettingsManager& manager_;

 private:
  const wchar_t* const name_;
};

struct StateGetConfig;
struct StateGetActivationCode;
struct StateGetConfigFailed;
struct StateGetTickets;
struct StateGetTicketsFailed;
struct StateGetNonCriticals;
struct StateFallbackToInitialUrlAndRetry;

struct StateIdle : sc::state<StateIdle, RemoteSettingsManagerFsm>, IRemoteSettingsManagerFsmState {
  typedef sc::transition<EvGetConfig, StateGetConfig> reactions;

  explicit StateIdle(my_context context);
};

struct StateGetConfig : sc::state<StateGetConfig, RemoteSettingsManagerFsm>, IRemoteSettingsManagerFsmState {
  typedef boost::mpl::list<sc::custom_reaction<EvEntry<StateGetConfig>>,
                           sc::transition<EvGetActivationCode, StateGetActivationCode>,
                           sc::custom_reaction<EvGetConfigDone>, sc::custom_reaction<EvConfigReadFromCache>>
      reactions;

  explicit StateGetConfig(my_context context);
  ~StateGetConfig();

  sc::result react(const EvEntry<StateGetConfig>&);
  sc::result react(const EvGetConfigDone& done);
  sc::result react(const EvConfigReadFromCache& read);

 private:
  // A matching cached document when the request allows one: true when its
  // delivery is armed.
  bool ReadCachedData();
  void FetchConfig();
  void OnHttpSuccess(long responseCode);
  void OnHttpFailure(int curlCode, long responseCode);
  sc::result DecideNextState();

  EvGetConfig request_;
  HttpRequestPtr download_;
  IHttpRequest::SuccessSignal::Connection successConnection_;
  IHttpRequest::FailureSignal::Connection failureConnection_;
  std::unique_ptr<AsyncExec> activationHandOff_;
  std::unique_ptr<AsyncExec> cacheDelivery_;
};

struct StateGetActivationCode : sc::state<StateGetActivationCode, RemoteSettingsManagerFsm>,
                                IRemoteSettingsManagerFsmState {
  typedef boost::mpl::list<sc::custom_reaction<EvEntry<StateGetActivationCode>>,
                           sc::transition<EvGetConfig, StateGetConfig>,
                           sc::transition<EvGetActivationCodeFailed, StateGetConfigFailed>>
      reactions;

  explicit StateGetActivationCode(my_context context);
  ~StateGetActivationCode();

  sc::result react(const EvEntry<StateGetActivationCode>&);

 private:
  void OnSendActivationCodeDone(IDeviceActivationManager& activation, IDeviceActivationManager::Status status,
                                long responseCode, long curlCode);

  EvGetConfig request_;
  IDeviceActivationManager::StatusSignal::Connection statusConnection_;
};

struct StateGetConfigFailed : sc::state<StateGetConfigFailed, RemoteSettingsManagerFsm>,
                              IRemoteSettingsManagerFsmState {
  typedef boost::mpl::list<sc::custom_reaction<EvEntry<StateGetConfigFailed>>,
                           sc::transition<EvGetConfig, StateGetConfig>>
      reactions;

  explicit StateGetConfigFailed(my_context context);

  sc::result react(const EvEntry<StateGetConfigFailed>&);

 private:
  // The download's outcome; none after a refused activation.
  EvGetConfigDone outcome_;
  // The step that failed, for the log.
  const wchar_t* what_ = L"the configuration download";
  bool activation_ = false;
};

struct StateGetTickets : sc::state<StateGetTickets, RemoteSettingsManagerFsm>, IRemoteSettingsManagerFsmState {
  typedef boost::mpl::list<sc::custom_reaction<EvEntry<StateGetTickets>>, sc::custom_reaction<EvGetTicketsDone>>
      reactions;

  explicit StateGetTickets(my_context context);
  ~StateGetTickets();

  sc::result react(const EvEntry<StateGetTickets>&);
  sc::result react(const EvGetTicketsDone& done);

 private:
  void OnGetTicketsDone(long result, long curlCode);

  IUserTicketManager::TicketsFetchedSignal::Connection ticketsConnection_;
};

struct StateGetTicketsFailed : sc::state<StateGetTicketsFailed, RemoteSettingsManagerFsm>,
                               IRemoteSettingsManagerFsmState {
  explicit StateGetTicketsFailed(my_context context);
};

struct StateGetNonCriticals : sc::state<StateGetNonCriticals, RemoteSettingsManagerFsm>,
                              IRemoteSettingsManagerFsmState {
  typedef sc::custom_reaction<EvEntry<StateGetNonCriticals>> reactions;

  explicit StateGetNonCriticals(my_context context);
  ~StateGetNonCriticals();

  sc::result react(const EvEntry<StateGetNonCriticals>&);

 private:
  labels::IPhoneLabelManager::FetchedSignal::Connection phoneLabels_;
};

struct StateFallbackToInitialUrlAndRetry : sc::state<StateFallbackToInitialUrlAndRetry, RemoteSettingsManagerFsm>,
                                           IRemoteSettingsManagerFsmState {
  typedef sc::custom_reaction<EvEntry<StateFallbackToInitialUrlAndRetry>> reactions;

  explicit StateFallbackToInitialUrlAndRetry(my_context context);

  sc::result react(const EvEntry<StateFallbackToInitialUrlAndRetry>&);
};

}  // namespace rsmfsm
}  // namespace mdl
