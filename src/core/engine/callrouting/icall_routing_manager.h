#pragma once

#include <string>

#include "brisolutils/signal.h"

namespace mdl::callrouting {

enum class RequestStatus : int { Sent = 1, Completed = 2 };

struct OperationResult {
  int errorCode = 0;
  int httpResponseCode = 0;
};

// The user's outbound lines and their status on the server. GUI thread.
class ICallRoutingManager {
 public:
  typedef Signal<void(RequestStatus, const OperationResult&)> StatusSignal;

  virtual ~ICallRoutingManager() = default;
  // GET "<server>/api/user/line/<domain>/<user>/status?t=<ticket>"
  virtual void QueryLineStatus(const std::wstring& server, const std::wstring& domain, const std::wstring& userId,
                               const std::wstring& ticket) = 0;
  // GET "<server>/api/user/line/<domain>/<user>?t=<ticket>"
  virtual void QueryLines(const std::wstring& server, const std::wstring& domain, const std::wstring& userId,
                          const std::wstring& ticket) = 0;
  // The progress of a change of the user's outbound line.
  virtual StatusSignal::Connection ConnectOnSelectLineStatusChanged(const StatusSignal::Slot& slot) = 0;
};

}  // namespace mdl::callrouting
