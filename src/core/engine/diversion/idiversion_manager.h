#pragma once

#include <string>

#include "brisolutils/signal.h"

namespace mdl::diversion {

enum class RequestStatus : int { Idle = 0, Sent = 1, Completed = 2 };

struct OperationResult {
  int errorCode = 0;
  int httpResponseCode = 0;
};

// The user's call-forwarding (diversion) rules on the server. GUI thread.
class IDiversionManager {
 public:
  typedef Signal<void(RequestStatus, const OperationResult&)> StatusSignal;

  virtual ~IDiversionManager() = default;
  // GET "<server>/api/diversion/<domain>/<user>?t=<ticket>"; status Sent at
  // once, Completed when answered.
  virtual void QueryDiversion(const std::wstring& server, const std::wstring& domain, const std::wstring& userId,
                              const std::wstring& ticket) = 0;
  // Of the last query that succeeded; empty before.
  virtual std::wstring GetDiversionNumber() const = 0;
  virtual StatusSignal::Connection ConnectOnRequestStatusChanged(const StatusSignal::Slot& slot) = 0;
};

}  // namespace mdl::diversion
