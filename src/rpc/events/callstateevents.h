#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "rpc_idl/CallStateEvents.h"
#include "rpc/events/event_sender.h"

namespace api {

// The engine's sender of CallStateEvents to one client: every call is encoded on the
// calling thread and handed to the client's event queue, which never waits there for the client.
class CallStateEvents : public varko::remoting::CallStateEventsClient, private EventSender {
 public:
  CallStateEvents(std::shared_ptr<apache::thrift::protocol::TProtocol> protocol, AsyncEventQueue& queue,
                  EventEncoder& encoder, std::uint32_t id)
      : varko::remoting::CallStateEventsClient(protocol), EventSender(queue, encoder, id) {}

  void onConnecting(const std::string& callId) override;
  void onCalling(const std::string& callId) override;
  void onRinging(const std::string& callId) override;
  void onBusy(const std::string& callId) override;
  void onDeclined(const std::string& callId) override;
  void onFailed(const std::string& callId, varko::remoting::CallFailure failure, const std::string& reasonMessage) override;
  void onConnected(const std::string& callId) override;
  void onOnHold(const std::string& callId) override;
  void onHolding(const std::string& callId) override;
  void onResuming(const std::string& callId) override;
  void onIdle(const std::string& callId) override;
  void onDisconnecting(const std::string& callId) override;
  void onDisconnected(const std::string& callId) override;
  void onDeclining(const std::string& callId) override;
  void onRemoteHold(const std::string& callId) override;
  void onTransferring(const std::string& callId) override;
  void onBlindTransferring(const std::string& callId) override;
  void onTerminated(const std::string& callId) override;
  void onCallStateChanged(const std::string& callId, varko::remoting::CallState state) override;
  void onSystemMicMuteChanged(bool muted) override;
};

}  // namespace api
