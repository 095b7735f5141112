#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include <sys/types.h>

#include <boost/shared_ptr.hpp>

#include "rpc_idl/EngineEvents.h"
#include "rpc_idl/RpcEngine.h"

namespace mdl {
class IUserAccount;
class UserAccountEvent;
}  // namespace mdl

namespace api {

class CallServiceHandler;
class EventRelay;
class RpcServer;

// The RpcEngine service of one RPC client: its admission, its event channel
// and the account's sign-in events. Also how the rest of the program sees a
// connected client (its identity, and switching it off).
class EngineHandler : public varko::remoting::priv::RpcEngineIf {
 public:
  // `drop` ends the client's connection from any thread, without waiting.
  // `peer`: the user of the connection's other end, whose wrong keys slow it down.
  EngineHandler(RpcServer& server, std::uint32_t id, uid_t peer, boost::shared_ptr<mdl::IUserAccount> account,
                std::shared_ptr<CallServiceHandler> callService, std::function<void()> drop);
  ~EngineHandler() override;

  int32_t getMinApiVersion() override;
  int32_t getMaxApiVersion() override;
  void start(int32_t version, const std::string& apiKey, const std::string& vendorId, const std::string& vendorName,
             int32_t clientType, const std::string& clientId, const std::string& clientName) override;
  void setProductName(const std::string& name) override;
  void openTcpEventChannel(int16_t port) override;
  void openIpcEventChannel(const std::string& ipcChannelName, int32_t serviceId) override;
  void closeEventChannel() override;
  void getEngineVersion(std::string& version) override;
  void getRpcServerVersion(std::string& version) override;
  bool isSignedIn() override;

  std::uint32_t getId() const { return id_; }
  std::string getVendorId() const;
  std::string getClientId() const;
  std::string getClientName() const;
  int32_t getClientType() const;
  std::string getProductName() const;
  void setEnabled(bool enabled);
  void setEngineListener(varko::remoting::EngineEventsIf* listener);
  void onAccountEvent(const boost::shared_ptr<mdl::UserAccountEvent>& event);

 private:
  void checkAccess() const;
  void replaceRelay(std::shared_ptr<EventRelay> relay);
  void releaseRelay();

  RpcServer& server_;
  const std::uint32_t id_;
  const uid_t peer_;
  int32_t apiVersion_ = 0;
  bool enabled_ = true;
  std::string vendorId_, vendorName_;
  int32_t clientType_ = 0;
  std::string clientId_, clientName_;
  std::string productName_;
  varko::remoting::EngineEventsIf* engineListener_ = nullptr;
  boost::shared_ptr<mdl::IUserAccount> account_;
  boost::shared_ptr<void> accountEventConnection_;
  std::shared_ptr<EventRelay> eventRelay_;
  std::shared_ptr<CallServiceHandler> callService_;
  std::function<void()> drop_;
  mutable std::mutex mutex_;
  // Lets the account's slot reach the handler only while it lives.
  struct SlotGuard {
    std::mutex mutex;
    EngineHandler* handler;
  };
  std::shared_ptr<SlotGuard> guard_;
};

}  // namespace api
