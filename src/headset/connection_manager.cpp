#include "headset/connection_manager.h"

#include "brisolutils/log.h"
#include "brisolutils/log_channels.h"
#include "brisolutils/text_conversions.h"
#include "client/api/varko_client.h"
#include "rpc/server/refusals.h"
#include "rpc/server/rpcserver.h"

namespace headset {

ConnectionManager::ConnectionManager(api::RpcServer& server, Texts texts, MakeDevices makeDevices,
                                     std::function<void()> retry)
    : server_(server), texts_(texts), makeDevices_(std::move(makeDevices)), retry_(std::move(retry)) {}

ConnectionManager::~ConnectionManager() {
  Interrupt();
  TearDown();
}

bool ConnectionManager::shouldConnect(std::uint32_t serviceId, const std::string&) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (accepted_ != 0) return false;
  const auto own = server_.getServiceId();
  if (own <= 0 || static_cast<std::uint32_t>(own) != serviceId) return false;
  BLOG_DEBUG(brisol::log_channel::headset) << texts_.accepting << serviceId;
  accepted_ = serviceId;
  return true;
}

void ConnectionManager::onConnected(std::uint32_t serviceId, std::shared_ptr<varko::VarkoClient> client) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (serviceId != accepted_) return;
  BLOG_DEBUG(brisol::log_channel::headset) << texts_.starting;
  // The manager of an earlier connection goes before the new one starts the library.
  manager_.reset();
  calls_.reset();
  SetClient(client);
  auto calls = std::make_unique<ClientCallService>(client);
  // A failure leaves onConnected: the library reports it as a connection error.
  manager_ = makeDevices_(calls->Link());
  calls_ = std::move(calls);
  BLOG_DEBUG(brisol::log_channel::headset) << texts_.connected;
}

void ConnectionManager::onConnectionError(std::uint32_t serviceId, const std::string& message) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (serviceId != accepted_) return;
    BLOG_DEBUG(brisol::log_channel::headset) << texts_.connectionError << brisol::Utf8ToWide(message);
    // Forgotten, or no later announcement of the engine would be taken: the
    // library reports no end for a connection it never made.
    accepted_ = 0;
    manager_.reset();
    calls_.reset();
  }
  SetClient(nullptr);
  // A client the engine switched off stays off (another application drives
  // this vendor's headsets); any other failure is tried again.
  if (retry_ && message.find(api::kDisabledText) == std::string::npos) retry_();
  std::lock_guard<std::mutex> lock(mutex_);
  ++errors_;
}

void ConnectionManager::onDisconnecting(std::uint32_t serviceId) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (serviceId != accepted_) return;
    BLOG_DEBUG(brisol::log_channel::headset) << texts_.disconnected;
    accepted_ = 0;
  }
  Interrupt();
  TearDown();
}

void ConnectionManager::Interrupt() {
  std::shared_ptr<varko::VarkoClient> client;
  {
    std::lock_guard<std::mutex> lock(clientMutex_);
    client = client_;
  }
  if (client) client->interrupt();
}

void ConnectionManager::TearDown() {
  std::unique_ptr<DeviceManager> manager;
  std::unique_ptr<ClientCallService> calls;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    manager = std::move(manager_);
    calls = std::move(calls_);
  }
  manager.reset();
  calls.reset();
  SetClient(nullptr);
}

void ConnectionManager::SetClient(std::shared_ptr<varko::VarkoClient> client) {
  std::lock_guard<std::mutex> lock(clientMutex_);
  client_ = std::move(client);
}

bool ConnectionManager::Connected() {
  std::lock_guard<std::mutex> lock(mutex_);
  return manager_ != nullptr;
}

std::uint32_t ConnectionManager::AcceptedServiceId() {
  std::lock_guard<std::mutex> lock(mutex_);
  return accepted_;
}

}  // namespace headset

namespace headset {

int ConnectionManager::ConnectionErrors() {
  std::lock_guard<std::mutex> lock(mutex_);
  return errors_;
}

}  // namespace headset
