#pragma once

#include <cstdint>
#include <string>

#include <boost/noncopyable.hpp>

#include "brisolutils/signal.h"
#include "engine/activation/activation_data.h"

namespace mdl {

// Provisions this installation with the telephony server: asks the server to
// send the user an activation code, and activates the device with that code
// or with the user's password. A successful activation gives the activation
// record, whose ticket then authenticates the device.
//
// The two kinds of request are independent: each has its own status and
// signal, and both may be under way at once. Each signal fires twice per
// request: InProgress (codes 0, 0) when it is sent, Completed with the HTTP
// status and the transfer code when it ends; the status is Idle again right
// after. GUI thread.
class IDeviceActivationManager : private boost::noncopyable {
 public:
  enum Status : std::int32_t {
    Idle = 0,
    InProgress = 1,
    Completed = 2,
  };

  typedef Signal<void(IDeviceActivationManager&, Status, long responseCode, long curlCode)> StatusSignal;

  virtual ~IDeviceActivationManager() = default;

  virtual StatusSignal::Connection ConnectCodeRequestStatus(const StatusSignal::Slot& slot) = 0;
  // Whether the server sent a code is told by the status alone. Ignored
  // while a code request is under way.
  virtual void RequestActivationCode(const std::wstring& serverAddress, const std::wstring& uid,
                                     const std::wstring& instanceId, const std::wstring& deviceType) = 0;
  // Unreported; the status is Idle.
  virtual void CancelCodeRequest() = 0;
  virtual Status GetCodeRequestStatus() const = 0;

  // secret is the activation code, or the user's password when basic.
  // Ignored while an activation is under way.
  virtual void Activate(const std::wstring& serverAddress, const std::wstring& uid, const std::wstring& instanceId,
                        const std::wstring& deviceType, const std::wstring& secret, bool basic) = 0;
  virtual StatusSignal::Connection ConnectActivationStatus(const StatusSignal::Slot& slot) = 0;
  // Unreported; the status is Idle.
  virtual void CancelActivation() = 0;
  virtual Status GetActivationStatus() const = 0;
  // Whether the last activation that ended gave a record with a ticket: only
  // then did it succeed, whatever its status code (a 2xx answer without such
  // a record is no activation).
  virtual bool HasActivationData() const = 0;
  // That record; an empty one when HasActivationData is false.
  virtual ActivationData GetActivationData() const = 0;
};

}  // namespace mdl
