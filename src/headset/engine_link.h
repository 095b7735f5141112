#pragma once
// What a headset's device manager needs of its connection to the engine:
// the call service to send requests on (callable from any thread) and a way
// to install the handler of the engine's call-state events.

#include <functional>
#include <memory>

#include "rpc_idl/CallService.h"
#include "rpc_idl/CallStateEvents.h"

namespace varko {
class VarkoClient;
}

namespace headset {

struct EngineLink {
  // Stays valid while the device manager lives.
  varko::remoting::CallServiceIf* calls = nullptr;
  // Takes the handler over (deleting the one it replaces; null removes it);
  // throws when the connection is closed, and the handler is then the caller's.
  std::function<void(varko::remoting::CallStateEventsIf*)> setCallStateEventsHandler;
};

// The call service of one RPC client, serialised for callers on several
// threads; "Not connected to server" once the client is closed.
class ClientCallService : public varko::remoting::CallServiceIf {
 public:
  explicit ClientCallService(std::shared_ptr<varko::VarkoClient> client);

  // The link over this service and its client.
  EngineLink Link();

  void getCalls(std::vector<std::string>& calls) override;
  varko::remoting::CallState getCallState(const std::string& callId) override;
  void getRemotePartyDisplayName(std::string& text, const std::string& callId) override;
  void getRemotePartyDisplayNumber(std::string& text, const std::string& callId) override;
  void getRemotePartyId(std::string& text, const std::string& callId) override;
  int64_t getDuration(const std::string& callId) override;
  int64_t getStartTime(const std::string& callId) override;
  bool isSystemMicMuted() override;
  void placeCall(const std::string& phoneNumber) override;
  void answerCall(const std::string& callId) override;
  void declineCall(const std::string& callId) override;
  void hangupCall(const std::string& callId) override;
  void holdCall(const std::string& callId) override;
  void resumeCall(const std::string& callId) override;
  void transferCallTo(const std::string& callId, const std::string& remoteParty) override;
  bool sendDtmf(const std::string& callId, varko::remoting::DtmfTone tone) override;
  void setSystemMicMuted(bool muted) override;
  void playAlertSoundInCall(const std::string& callId, const std::string& soundFile) override;

 private:
  template <typename F>
  auto Call(F&& f);

  std::shared_ptr<varko::VarkoClient> client_;
};

}  // namespace headset
