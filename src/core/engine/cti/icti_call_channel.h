#pragma once

#include <memory>
#include <string>

#include <boost/shared_ptr.hpp>

#include "brisolutils/signal.h"

namespace mdl {

class CTICallInfo;

// What the recording control uses of a call under the server's call control
// (the server records it and describes the recording in the call's record).
// GUI thread.
class ICTICallChannel {
 public:
  typedef boost::shared_ptr<ICTICallChannel> Ptr;
  using NotifySignal = Signal<void()>;
  // success, the server's status code, its message.
  using DtmfCompletedSignal = Signal<void(bool, int, const std::wstring&)>;

  virtual ~ICTICallChannel() = default;
  // The call's last record from the server; empty before the first.
  virtual std::shared_ptr<const CTICallInfo> GetCallInfo() const = 0;
  // Asks the server's call control for "resume", "pause", "discard" or
  // "save" of the call's recording.
  virtual void RequestRecordingAction(const std::wstring& action) = 0;
  // The call control refused a recording request.
  virtual NotifySignal::Connection ConnectOnRecordingFailure(const NotifySignal::Slot& slot) = 0;
  virtual NotifySignal::Connection ConnectOnStateChanged(const NotifySignal::Slot& slot) = 0;
  virtual NotifySignal::Connection ConnectOnTerminated(const NotifySignal::Slot& slot) = 0;
  // The server's answer to a digit sent with the call's SendDtmf.
  virtual DtmfCompletedSignal::Connection ConnectOnSendDtmfCompleted(const DtmfCompletedSignal::Slot& slot) = 0;
};

}  // namespace mdl
