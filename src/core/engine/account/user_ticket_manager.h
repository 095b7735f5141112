#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <boost/shared_ptr.hpp>
#include <boost/weak_ptr.hpp>

#include "engine/account/iuser_ticket_manager.h"
#include "engine/iservice.h"
#include "engine/settings/isettings_manager.h"

namespace mdl {

class AsyncExec;
class HttpManager;
class SettingsBatch;
class UserTicketRequest;

// The API name of a ticket type ("CONTACT" for TicketContact); empty for a
// value that names none.
std::wstring TicketTypeName(std::int32_t type);

// The account's REST tickets. It asks the tickets service named by the
// configuration ("tickets-url") for a ticket to the CONTACT API and stores
// the token the answer gives under "/configuration/tickets/" and the name of
// every API the answer allows, where the other components read them. A
// device activated with the server needs no tickets: then nothing is fetched
// or stored and every ticket is the activation ticket.
//
// A change of the server settings ("/server": address, user, password,
// activation) drops the stored tickets, so the next configuration fetch asks
// for new ones. GUI thread.
class UserTicketManager : public IUserTicketManager, public IService {
 public:
  // A tickets service that takes longer than this has failed the fetch: the
  // sign-in behind it is told so and tries again, rather than waiting for
  // the HTTP layer's two minutes.
  static constexpr long kRequestTimeoutSeconds = 10;

  UserTicketManager(const boost::shared_ptr<HttpManager>& httpManager, ISettingsManager& settings,
                    long requestTimeoutSeconds = kRequestTimeoutSeconds);
  ~UserTicketManager() override;

  std::wstring GetTicket(std::int32_t type) override;
  TicketsFetchedSignal::Connection ConnectTicketsFetched(const TicketsFetchedSignal::Slot& slot) override;
  bool IsFetching() const override;
  // Does nothing while activated or while a fetch is under way (its end is
  // then the one reported).
  void FetchTickets() override;

  // From the configuration: the user, the user's domain and the address of
  // the tickets service.
  void SetAccountInfo(const std::wstring& userId, const std::wstring& domain, const std::wstring& ticketsUrl);

  // Starting and stopping neither fetch nor cancel; a stop is reported
  // soon after, from the loop.
  void Start() override;
  void Stop() override;
  // Cancels a fetch under way, unreported.
  void ForceStop() override;
  bool IsRunning() const override;
  StoppedSignal::Connection ConnectOnStopped(const StoppedSlot& slot) override;

 private:
  void OnTicketsReceived(long responseCode);
  void OnTicketsFailed(int curlCode, long responseCode);
  void OnServerSettingsChanged();
  // Empties the stored tickets of the APIs asked for.
  void ClearStoredTickets();
  void ClearStoredTickets(SettingsBatch& batch);

  const boost::weak_ptr<HttpManager> httpManager_;
  ISettingsManager& settings_;
  const long requestTimeoutSeconds_;
  std::unique_ptr<UserTicketRequest> request_;
  // A fetch that could not be sent: armed until its failure is told.
  std::unique_ptr<AsyncExec> pendingFailure_;
  TicketsFetchedSignal fetched_;
  StoppedSignal stopped_;
  ISettingsManager::ChangeSignal::Connection serverSettingsConnection_;
  std::wstring userId_;
  std::wstring domain_;
  std::wstring ticketsUrl_;
  bool running_ = false;
  // Last: cancelled before anything its report reads goes.
  std::unique_ptr<AsyncExec> pendingStopReport_;
};

}  // namespace mdl
