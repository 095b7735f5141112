#pragma once

#include <string>
#include <vector>

#include <boost/shared_ptr.hpp>

#include "brisolutils/signal.h"
#include "engine/callrouting/ioutbound_call_routing_entry.h"

namespace mdl::callrouting {

enum class RequestStatus : int { Idle = 0, Sent = 1, Completed = 2 };

struct OperationResult {
  // The transfer's code when the exchange failed, else 0.
  int errorCode = 0;
  // 200 on success, 0 while a request is under way or when none was read.
  int httpResponseCode = 0;
};

typedef std::vector<boost::shared_ptr<IOutboundCallRoutingEntry>> CallRoutingTargets;

// The user's outbound lines (the caller ids the user may present) and the one
// in use, as the server keeps them. Each kind of request (the list, the
// current line, a change) reports Sent at once and Completed at its end, on
// its own signal; a new request of a kind drops one of that kind still under
// way, which then never reports. GUI thread.
class ICallRoutingManager {
 public:
  typedef Signal<void(RequestStatus, const OperationResult&)> StatusSignal;
  typedef Signal<void(CallRoutingTargets)> TargetsSignal;
  typedef Signal<void(boost::shared_ptr<IOutboundCallRoutingEntry>)> CurrentSignal;

  virtual ~ICallRoutingManager() = default;

  virtual StatusSignal::Connection ConnectOnQueryCallRoutingStatusChanged(const StatusSignal::Slot& slot) = 0;
  // Fires after a successful list answer whose entries are not the stored
  // ones (every non-empty answer: entries are new objects), before Completed.
  virtual TargetsSignal::Connection ConnectOnCallRoutingTargetsChanged(const TargetsSignal::Slot& slot) = 0;
  virtual RequestStatus GetQueryCallRoutingStatus() const = 0;
  // GET "<server>/api/user/line/<domain>/<user>?t=<ticket>"
  virtual void QueryCallRouting(const std::wstring& server, const std::wstring& domain, const std::wstring& userId,
                                const std::wstring& ticket) = 0;
  // Of the last successful list answer; empty before one.
  virtual const CallRoutingTargets& GetCallRoutingTargets() const = 0;

  virtual StatusSignal::Connection ConnectOnGetCallRoutingStatusChanged(const StatusSignal::Slot& slot) = 0;
  // Fires when a current-line answer differs from the stored line.
  virtual CurrentSignal::Connection ConnectOnCurrentCallRoutingChanged(const CurrentSignal::Slot& slot) = 0;
  virtual RequestStatus GetGetCallRoutingStatus() const = 0;
  // Empty before the first successful answer.
  virtual boost::shared_ptr<IOutboundCallRoutingEntry> GetCurrentCallRouting() const = 0;
  // GET "<server>/api/user/line/<domain>/<user>/status?t=<ticket>"
  virtual void GetCallRouting(const std::wstring& server, const std::wstring& domain, const std::wstring& userId,
                              const std::wstring& ticket) = 0;

  virtual StatusSignal::Connection ConnectOnSetCallRoutingStatusChanged(const StatusSignal::Slot& slot) = 0;
  virtual RequestStatus GetSetCallRoutingStatus() const = 0;
  // PUT "<server>/api/user/line/<domain>/<user>/status?t=<ticket>" with the
  // entry's group id and type. Changes neither the list nor the current line.
  virtual void SetCallRouting(const std::wstring& server, const std::wstring& domain, const std::wstring& userId,
                              const std::wstring& ticket, boost::shared_ptr<IOutboundCallRoutingEntry> entry) = 0;
};

}  // namespace mdl::callrouting
