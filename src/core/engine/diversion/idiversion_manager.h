#pragma once

#include <string>

#include "brisolutils/signal.h"

namespace mdl::diversion {

enum class RequestStatus : int { Idle = 0, Sent = 1, Completed = 2 };

struct OperationResult {
  int errorCode = 0;
  int httpResponseCode = 0;
};

// The number the server diverts the user's calls to. Each kind of request
// (the read, a change) reports Sent at once and Completed at its end; a new
// request of a kind drops one of that kind still under way, which then
// never reports. GUI thread.
class IDiversionManager {
 public:
  typedef Signal<void(RequestStatus, const OperationResult&)> StatusSignal;
  typedef Signal<void(std::wstring)> NumberSignal;

  virtual ~IDiversionManager() = default;
  // GET "<server>/api/diversion/<domain>/<user>?t=<ticket>"; status Sent at
  // once, Completed when answered.
  virtual void QueryDiversion(const std::wstring& server, const std::wstring& domain, const std::wstring& userId,
                              const std::wstring& ticket) = 0;
  // Of the last query that succeeded; empty before.
  virtual std::wstring GetDiversionNumber() const = 0;
  // The query's status.
  virtual StatusSignal::Connection ConnectOnRequestStatusChanged(const StatusSignal::Slot& slot) = 0;
  virtual RequestStatus GetQueryDiversionRequestStatus() const { return RequestStatus::Idle; }
  // POST "<server>/api/diversion/<domain>/<user>?phoneNumber=<number>&t=<ticket>&activityScoped=<bool>"
  // diverts to `number` (only while the user's presence activity lasts when
  // `activityScoped`); an empty number DELETEs the diversion.
  virtual void SetDiversion(const std::wstring& server, const std::wstring& domain, const std::wstring& userId,
                            const std::wstring& ticket, const std::wstring& number, bool activityScoped) = 0;
  virtual RequestStatus GetSetDiversionRequestStatus() const { return RequestStatus::Idle; }
  virtual StatusSignal::Connection ConnectOnSetDiversionRequestStatusChanged(const StatusSignal::Slot& slot) = 0;
  // The number the server reported changed (empty: no diversion).
  virtual NumberSignal::Connection ConnectOnDiversionNumberChanged(const NumberSignal::Slot& slot) = 0;
};

}  // namespace mdl::diversion
