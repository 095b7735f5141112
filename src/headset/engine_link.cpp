/*
 * Forwards headset requests to the engine over one RPC client, one request at a time. The request
 * methods hand a small lambda to Call, which takes the client's call mutex, fetches the service
 * object and runs the lambda on it. Link packs this service, and a function that installs the
 * event handler under the same mutex, into the EngineLink a device manager is built from.
 */
#include "headset/engine_link.h"

#include <mutex>
#include <stdexcept>

#include "client/api/varko_client.h"

namespace headset {

ClientCallService::ClientCallService(std::shared_ptr<varko::VarkoClient> client) : client_(std::move(client)) {}

EngineLink ClientCallService::Link() {
  EngineLink link;
  link.calls = this;
  // Copied so that the function below holds its own reference to the client and does not touch
  // this object. link.calls is a plain pointer to this object, which therefore has to outlive the
  // users of the link.
  auto client = client_;
  link.setCallStateEventsHandler = [client](varko::remoting::CallStateEventsIf* handler) {
    std::lock_guard<std::recursive_mutex> lock(client->callMutex());
    varko::CallService* service = client->getCallService();
    // Thrown before the handler is passed on, so on this path it still belongs to the caller.
    if (!service) throw std::runtime_error("Not connected to server");
    service->setCallStateEventsHandler(handler);
  };
  return link;
}

// The return type follows the lambda: nothing for placeCall, an int64_t for getDuration. What the
// request throws goes on to the caller, and the lock is released on the way.
template <typename F>
auto ClientCallService::Call(F&& f) {
  // Held until f returns, so requests of two threads do not interleave on the connection. The
  // mutex is recursive: a thread that already holds it can send a request.
  std::lock_guard<std::recursive_mutex> lock(client_->callMutex());
  varko::CallService* service = client_->getCallService();
  if (!service) throw std::runtime_error("Not connected to server");
  return f(*service);
}

void ClientCallService::getCalls(std::vector<std::string>& calls) {
  Call([&](varko::CallService& s) { s.getCalls(calls); });
}
varko::remoting::CallState ClientCallService::getCallState(const std::string& callId) {
  return Call([&](varko::CallService& s) { return s.getCallState(callId); });
}
void ClientCallService::getRemotePartyDisplayName(std::string& text, const std::string& callId) {
  Call([&](varko::CallService& s) { s.getRemotePartyDisplayName(text, callId); });
}
void ClientCallService::getRemotePartyDisplayNumber(std::string& text, const std::string& callId) {
  Call([&](varko::CallService& s) { s.getRemotePartyDisplayNumber(text, callId); });
}
void ClientCallService::getRemotePartyId(std::string& text, const std::string& callId) {
  Call([&](varko::CallService& s) { s.getRemotePartyId(text, callId); });
}
int64_t ClientCallService::getDuration(const std::string& callId) {
  return Call([&](varko::CallService& s) { return s.getDuration(callId); });
}
int64_t ClientCallService::getStartTime(const std::string& callId) {
  return Call([&](varko::CallService& s) { return s.getStartTime(callId); });
}
bool ClientCallService::isSystemMicMuted() {
  return Call([&](varko::CallService& s) { return s.isSystemMicMuted(); });
}
void ClientCallService::placeCall(const std::string& phoneNumber) {
  Call([&](varko::CallService& s) { s.placeCall(phoneNumber); });
}
void ClientCallService::answerCall(const std::string& callId) {
  Call([&](varko::CallService& s) { s.answerCall(callId); });
}
void ClientCallService::declineCall(const std::string& callId) {
  Call([&](varko::CallService& s) { s.declineCall(callId); });
}
void ClientCallService::hangupCall(const std::string& callId) {
  Call([&](varko::CallService& s) { s.hangupCall(callId); });
}
void ClientCallService::holdCall(const std::string& callId) {
  Call([&](varko::CallService& s) { s.holdCall(callId); });
}
void ClientCallService::resumeCall(const std::string& callId) {
  Call([&](varko::CallService& s) { s.resumeCall(callId); });
}
void ClientCallService::transferCallTo(const std::string& callId, const std::string& remoteParty) {
  Call([&](varko::CallService& s) { s.transferCallTo(callId, remoteParty); });
}
bool ClientCallService::sendDtmf(const std::string& callId, varko::remoting::DtmfTone tone) {
  return Call([&](varko::CallService& s) { return s.sendDtmf(callId, tone); });
}
void ClientCallService::setSystemMicMuted(bool muted) {
  Call([&](varko::CallService& s) { s.setSystemMicMuted(muted); });
}
void ClientCallService::playAlertSoundInCall(const std::string& callId, const std::string& soundFile) {
  Call([&](varko::CallService& s) { s.playAlertSoundInCall(callId, soundFile); });
}

}  // namespace headset
