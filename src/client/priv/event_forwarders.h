/*
 * Carries engine events from the Thrift processors to handlers that can be swapped at run time.
 * Each concrete class implements one service interface and inherits Forwarder, which keeps the
 * installed handler behind a mutex. An event method copies the handler's shared pointer through
 * current(), which releases the lock, and then calls the method of the same name on that copy. So
 * set() may run on one thread while events arrive on another.
 */
#pragma once
// The event services' processors are registered once, over forwarders: each
// hands every event to the handler installed now, which may be replaced
// while events arrive (the replaced one goes once its last event returned).

#include <memory>
#include <mutex>
#include <string>

#include "rpc_idl/CallLifecycleEvents.h"
#include "rpc_idl/CallStateEvents.h"
#include "rpc_idl/EngineEvents.h"

namespace varko {
namespace priv {

// The mutex covers the pointer and not the calls made through it. A handler may therefore call
// set() from inside an event without deadlock, and set() can return while the replaced handler is
// still busy.
template <typename Handler>
class Forwarder {
 public:
  void set(std::shared_ptr<Handler> handler) {
    // Declared outside the locked block so that the replaced handler is released after the mutex;
    // a destructor that came back to this forwarder would otherwise block on a lock its own thread
    // holds.
    std::shared_ptr<Handler> earlier;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      earlier = std::move(handler_);
      handler_ = std::move(handler);
    }
  }
 protected:
  // Returns a counted copy, which keeps the handler alive for the caller even if set() runs next.
  // Null until the first set().
  std::shared_ptr<Handler> current() {
    std::lock_guard<std::mutex> lock(mutex_);
    return handler_;
  }
 private:
  std::mutex mutex_;
  std::shared_ptr<Handler> handler_;
};

class CallStateEventsForwarder : public remoting::CallStateEventsIf, public Forwarder<remoting::CallStateEventsIf> {
 public:
  void onConnecting(const std::string& callId) override {
    // The copy lives to the end of this statement. If set() replaced the handler meanwhile, the
    // last reference may go here, and the handler's destructor then runs on the event thread.
    if (auto handler = current()) handler->onConnecting(callId);
  }
  void onCalling(const std::string& callId) override {
    if (auto handler = current()) handler->onCalling(callId);
  }
  void onRinging(const std::string& callId) override {
    if (auto handler = current()) handler->onRinging(callId);
  }
  void onBusy(const std::string& callId) override {
    if (auto handler = current()) handler->onBusy(callId);
  }
  void onDeclined(const std::string& callId) override {
    if (auto handler = current()) handler->onDeclined(callId);
  }
  void onFailed(const std::string& callId, remoting::CallFailure failure, const std::string& reasonMessage) override {
    if (auto handler = current()) handler->onFailed(callId, failure, reasonMessage);
  }
  void onConnected(const std::string& callId) override {
    if (auto handler = current()) handler->onConnected(callId);
  }
  void onOnHold(const std::string& callId) override {
    if (auto handler = current()) handler->onOnHold(callId);
  }
  void onHolding(const std::string& callId) override {
    if (auto handler = current()) handler->onHolding(callId);
  }
  void onResuming(const std::string& callId) override {
    if (auto handler = current()) handler->onResuming(callId);
  }
  void onIdle(const std::string& callId) override {
    if (auto handler = current()) handler->onIdle(callId);
  }
  void onDisconnecting(const std::string& callId) override {
    if (auto handler = current()) handler->onDisconnecting(callId);
  }
  void onDisconnected(const std::string& callId) override {
    if (auto handler = current()) handler->onDisconnected(callId);
  }
  void onDeclining(const std::string& callId) override {
    if (auto handler = current()) handler->onDeclining(callId);
  }
  void onRemoteHold(const std::string& callId) override {
    if (auto handler = current()) handler->onRemoteHold(callId);
  }
  void onTransferring(const std::string& callId) override {
    if (auto handler = current()) handler->onTransferring(callId);
  }
  void onBlindTransferring(const std::string& callId) override {
    if (auto handler = current()) handler->onBlindTransferring(callId);
  }
  void onTerminated(const std::string& callId) override {
    if (auto handler = current()) handler->onTerminated(callId);
  }
  void onCallStateChanged(const std::string& callId, remoting::CallState state) override {
    if (auto handler = current()) handler->onCallStateChanged(callId, state);
  }
  void onSystemMicMuteChanged(bool muted) override {
    if (auto handler = current()) handler->onSystemMicMuteChanged(muted);
  }
};

// Has its own mutex and handler, apart from the call state forwarder's: replacing both handlers
// takes two steps, and events between them meet one new and one old.
class CallLifecycleEventsForwarder : public remoting::CallLifecycleEventsIf, public Forwarder<remoting::CallLifecycleEventsIf> {
 public:
  void onCallCreated(const std::string& callId) override {
    if (auto handler = current()) handler->onCallCreated(callId);
  }
  void onCallTerminated(const std::string& callId) override {
    if (auto handler = current()) handler->onCallTerminated(callId);
  }
};

// An exception thrown by a handler is not caught here and goes on to the processor that called.
class EngineEventsForwarder : public remoting::EngineEventsIf, public Forwarder<remoting::EngineEventsIf> {
 public:
  void onSigningIn() override {
    if (auto handler = current()) handler->onSigningIn();
  }
  void onSigningInFailed(remoting::SigningInFailure reason) override {
    if (auto handler = current()) handler->onSigningInFailed(reason);
  }
  void onSignedIn() override {
    if (auto handler = current()) handler->onSignedIn();
  }
  void onSigningOut(remoting::SignoutReason reason) override {
    if (auto handler = current()) handler->onSigningOut(reason);
  }
  void onSignedOut(remoting::SignoutReason reason) override {
    if (auto handler = current()) handler->onSignedOut(reason);
  }
};

}  // namespace priv
}  // namespace varko
