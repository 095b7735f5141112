#pragma once

#include <memory>
#include <string>

#include "rpc_idl/CallStateEvents.h"

namespace jabra {

struct EventGate;
class JabraManager;

// Makes the Jabra headsets follow the engine's call states (ringer, hook,
// hold and mute indicators) and keeps the device manager's pending and
// current call ids in step. Runs on the RPC client's event thread.
class CallStateEvents : public varko::remoting::CallStateEventsIf {
 public:
  explicit CallStateEvents(std::shared_ptr<EventGate> gate);

  void onConnecting(const std::string&) override {}
  void onCalling(const std::string& callId) override;
  void onRinging(const std::string& callId) override;
  void onBusy(const std::string&) override {}
  void onDeclined(const std::string&) override {}
  void onFailed(const std::string&, varko::remoting::CallFailure, const std::string&) override {}
  void onConnected(const std::string& callId) override;
  void onOnHold(const std::string& callId) override;
  void onHolding(const std::string&) override {}
  void onResuming(const std::string& callId) override;
  void onIdle(const std::string&) override {}
  void onDisconnecting(const std::string&) override {}
  void onDisconnected(const std::string&) override {}
  void onDeclining(const std::string&) override {}
  void onRemoteHold(const std::string&) override {}
  void onTransferring(const std::string&) override {}
  void onBlindTransferring(const std::string&) override {}
  void onTerminated(const std::string& callId) override;
  void onCallStateChanged(const std::string&, varko::remoting::CallState) override {}
  void onSystemMicMuteChanged(bool muted) override;

 private:
  void EndCurrentCall(JabraManager& manager);

  std::shared_ptr<EventGate> gate_;
  bool ringing_ = false;
};

}  // namespace jabra
