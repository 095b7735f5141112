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
class CallStateEvents : public varko::remoting::CallStateEventsNull {
 public:
  explicit CallStateEvents(std::shared_ptr<EventGate> gate);

  // Every event not named here does nothing.
  void onCalling(const std::string& callId) override;
  void onRinging(const std::string& callId) override;
  void onConnected(const std::string& callId) override;
  void onOnHold(const std::string& callId) override;
  void onResuming(const std::string& callId) override;
  void onTerminated(const std::string& callId) override;
  void onSystemMicMuteChanged(bool muted) override;

 private:
  void EndCurrentCall(JabraManager& manager);

  std::shared_ptr<EventGate> gate_;
  bool ringing_ = false;
};

}  // namespace jabra
