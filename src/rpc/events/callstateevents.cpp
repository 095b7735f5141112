#include "rpc/events/callstateevents.h"

#include <boost/current_function.hpp>

namespace api {

void CallStateEvents::onConnecting(const std::string& callId) {
  queue(BOOST_CURRENT_FUNCTION, [this, callId] { varko::remoting::CallStateEventsClient::onConnecting(callId); });
}

void CallStateEvents::onCalling(const std::string& callId) {
  queue(BOOST_CURRENT_FUNCTION, [this, callId] { varko::remoting::CallStateEventsClient::onCalling(callId); });
}

void CallStateEvents::onRinging(const std::string& callId) {
  queue(BOOST_CURRENT_FUNCTION, [this, callId] { varko::remoting::CallStateEventsClient::onRinging(callId); });
}

void CallStateEvents::onBusy(const std::string& callId) {
  queue(BOOST_CURRENT_FUNCTION, [this, callId] { varko::remoting::CallStateEventsClient::onBusy(callId); });
}

void CallStateEvents::onDeclined(const std::string& callId) {
  queue(BOOST_CURRENT_FUNCTION, [this, callId] { varko::remoting::CallStateEventsClient::onDeclined(callId); });
}

void CallStateEvents::onFailed(const std::string& callId, varko::remoting::CallFailure failure, const std::string& reasonMessage) {
  queue(BOOST_CURRENT_FUNCTION, [this, callId, failure, reasonMessage] { varko::remoting::CallStateEventsClient::onFailed(callId, failure, reasonMessage); });
}

void CallStateEvents::onConnected(const std::string& callId) {
  queue(BOOST_CURRENT_FUNCTION, [this, callId] { varko::remoting::CallStateEventsClient::onConnected(callId); });
}

void CallStateEvents::onOnHold(const std::string& callId) {
  queue(BOOST_CURRENT_FUNCTION, [this, callId] { varko::remoting::CallStateEventsClient::onOnHold(callId); });
}

void CallStateEvents::onHolding(const std::string& callId) {
  queue(BOOST_CURRENT_FUNCTION, [this, callId] { varko::remoting::CallStateEventsClient::onHolding(callId); });
}

void CallStateEvents::onResuming(const std::string& callId) {
  queue(BOOST_CURRENT_FUNCTION, [this, callId] { varko::remoting::CallStateEventsClient::onResuming(callId); });
}

void CallStateEvents::onIdle(const std::string& callId) {
  queue(BOOST_CURRENT_FUNCTION, [this, callId] { varko::remoting::CallStateEventsClient::onIdle(callId); });
}

void CallStateEvents::onDisconnecting(const std::string& callId) {
  queue(BOOST_CURRENT_FUNCTION, [this, callId] { varko::remoting::CallStateEventsClient::onDisconnecting(callId); });
}

void CallStateEvents::onDisconnected(const std::string& callId) {
  queue(BOOST_CURRENT_FUNCTION, [this, callId] { varko::remoting::CallStateEventsClient::onDisconnected(callId); });
}

void CallStateEvents::onDeclining(const std::string& callId) {
  queue(BOOST_CURRENT_FUNCTION, [this, callId] { varko::remoting::CallStateEventsClient::onDeclining(callId); });
}

void CallStateEvents::onRemoteHold(const std::string& callId) {
  queue(BOOST_CURRENT_FUNCTION, [this, callId] { varko::remoting::CallStateEventsClient::onRemoteHold(callId); });
}

void CallStateEvents::onTransferring(const std::string& callId) {
  queue(BOOST_CURRENT_FUNCTION, [this, callId] { varko::remoting::CallStateEventsClient::onTransferring(callId); });
}

void CallStateEvents::onBlindTransferring(const std::string& callId) {
  queue(BOOST_CURRENT_FUNCTION, [this, callId] { varko::remoting::CallStateEventsClient::onBlindTransferring(callId); });
}

void CallStateEvents::onTerminated(const std::string& callId) {
  queue(BOOST_CURRENT_FUNCTION, [this, callId] { varko::remoting::CallStateEventsClient::onTerminated(callId); });
}

void CallStateEvents::onCallStateChanged(const std::string& callId, varko::remoting::CallState state) {
  queue(BOOST_CURRENT_FUNCTION, [this, callId, state] { varko::remoting::CallStateEventsClient::onCallStateChanged(callId, state); });
}

void CallStateEvents::onSystemMicMuteChanged(bool muted) {
  queue(BOOST_CURRENT_FUNCTION, [this, muted] { varko::remoting::CallStateEventsClient::onSystemMicMuteChanged(muted); });
}

}  // namespace api
