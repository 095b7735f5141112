#pragma once

#include <cstdint>
#include <string>

#include "brisolutils/signal.h"

namespace mdl {

// The REST APIs a ticket is issued for. The name of each (see the ticket
// manager) is the one its settings key ends in.
enum TicketType : std::int32_t {
  TicketCalls = 1,
  TicketCommunicationLog = 2,
  TicketContact = 3,
  TicketDistributionGroup = 4,
  TicketEventChannel = 5,
  TicketQueueStats = 6,
  TicketSms = 7,
  TicketUser = 8,
  TicketInternalCallControl = 9,
};

// The account's source of REST tickets. It outlives every request queue and
// request that points to it. GUI thread.
class IUserTicketManager {
 public:
  // The HTTP response code, and 0 when the exchange completed or the transfer
  // code when it failed.
  typedef Signal<void(long, long)> TicketsFetchedSignal;

  virtual ~IUserTicketManager() = default;

  // The user's ticket for that API: the activation ticket, whatever the type,
  // while the device is activated; otherwise the stored ticket, empty when
  // there is none.
  virtual std::wstring GetTicket(std::int32_t type) = 0;
  // Fires each time a fetch ends.
  virtual TicketsFetchedSignal::Connection ConnectTicketsFetched(const TicketsFetchedSignal::Slot& slot) = 0;
  // A fetch is under way: its end will be told.
  virtual bool IsFetching() const = 0;
  // Starts a new fetch unless one is under way; its end is told through the
  // tickets-fetched signal. While the device is activated nothing is
  // fetched, nor told, and IsFetching stays false.
  virtual void FetchTickets() = 0;
  // Whom the next fetch asks tickets for, and where.
  virtual void SetAccountInfo(const std::wstring& userId, const std::wstring& domain,
                              const std::wstring& ticketsUrl) = 0;
  // Drops a fetch under way without telling its end.
  virtual void ForceStop() = 0;
};

}  // namespace mdl
