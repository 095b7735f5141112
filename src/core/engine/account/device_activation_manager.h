#pragma once

#include <string>

#include <boost/shared_ptr.hpp>
#include <boost/signals2/connection.hpp>
#include <boost/weak_ptr.hpp>

#include "engine/account/idevice_activation_manager.h"
#include "engine/orvelapi/iapi_request.h"

namespace mdl {

class IHttpManager;

namespace orvelapi {
class IApiRequestQueue;
}

// The device activation over the server's REST resource
// "/api/device/activation": a GET asks for a code, a POST activates with the
// code ("activationCode") or, at ".../basic", with the password
// ("password"); every request names the user ("uid"), this installation
// ("instanceId") and the kind of device ("deviceType"). Destroying the
// manager cancels what is under way.
class DeviceActivationManager : public IDeviceActivationManager {
 public:
  // A server that takes longer than this over one request has failed it:
  // the sign-in behind it is told so and tries again, rather than waiting
  // for the HTTP layer's two minutes.
  static constexpr long kRequestTimeoutSeconds = 10;

  explicit DeviceActivationManager(const boost::weak_ptr<IHttpManager>& httpManager,
                                   long requestTimeoutSeconds = kRequestTimeoutSeconds);
  ~DeviceActivationManager() override;

  StatusSignal::Connection ConnectCodeRequestStatus(const StatusSignal::Slot& slot) override;
  void RequestActivationCode(const std::wstring& serverAddress, const std::wstring& uid,
                             const std::wstring& instanceId, const std::wstring& deviceType) override;
  void CancelCodeRequest() override;
  Status GetCodeRequestStatus() const override;

  void Activate(const std::wstring& serverAddress, const std::wstring& uid, const std::wstring& instanceId,
                const std::wstring& deviceType, const std::wstring& secret, bool basic) override;
  StatusSignal::Connection ConnectActivationStatus(const StatusSignal::Slot& slot) override;
  void CancelActivation() override;
  Status GetActivationStatus() const override;
  bool HasActivationData() const override;
  ActivationData GetActivationData() const override;

 private:
  // One kind of request: the one under way, its status and its listeners.
  struct Exchange {
    orvelapi::ApiRequestPtr request;
    boost::signals2::scoped_connection connection;
    StatusSignal signal;
    Status status = Idle;
  };

  // Queues the request and tells the listeners it is under way.
  void Send(Exchange& exchange, const orvelapi::ApiRequestPtr& request, bool post);
  // Tells them it has ended, and forgets it.
  void Finish(Exchange& exchange, long responseCode, long curlCode);
  static void Cancel(Exchange& exchange);
  void OnCodeRequestDone(long responseCode, long curlCode);
  // A 2xx answer activates only with a record that has a ticket.
  void OnDeviceActivationRequestDone(long responseCode, long curlCode,
                                     const boost::shared_ptr<IHttpRequest>& httpRequest);
  void SetActivationData(const ActivationData& data);

  const boost::shared_ptr<orvelapi::IApiRequestQueue> requestQueue_;
  const long requestTimeoutSeconds_;
  Exchange codeRequest_;
  Exchange activation_;
  bool hasActivationData_ = false;
  ActivationData activationData_;
  // Expires with the manager.
  const boost::shared_ptr<void> lifetime_;
};

}  // namespace mdl
