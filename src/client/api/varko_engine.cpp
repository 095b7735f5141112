#include "client/api/varko_engine.h"

#include <exception>
#include <stdexcept>

#include "client/api/log_sink.h"
#include "client/api/varko_client.h"
#include "rpc/registry/rpc_service.h"

namespace varko {

std::shared_ptr<VarkoEngine> VarkoEngine::create(const std::string& busAddress) {
  return std::shared_ptr<VarkoEngine>(new VarkoEngine(busAddress));
}

VarkoEngine::VarkoEngine(const std::string& busAddress) : discovery_(kRpcServiceName, this, busAddress) {}

VarkoEngine::~VarkoEngine() { stop(); }

void VarkoEngine::setEventListener(IVarkoEngineEvents* listener) {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  listener_.reset(listener);
}

void VarkoEngine::setSharedMemoryEvents(bool enabled) { sharedMemoryEvents_ = enabled; }

void VarkoEngine::start(remoting::ClientType clientType, const std::string& apiKey, const std::string& vendorId,
                        const std::string& vendorName, const std::string& clientId, const std::string& clientName) {
  {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    clientType_ = clientType;
    apiKey_ = apiKey;
    vendorId_ = vendorId;
    vendorName_ = vendorName;
    clientId_ = clientId;
    clientName_ = clientName;
  }
  Log(4, "Staring VarkoClient vendorId=" + vendorId + ", vendorName=" + vendorName + ", clentName=" + clientName,
      __FILE__, __LINE__, __func__);
  {
    std::lock_guard<std::mutex> lock(connectingMutex_);
    stopping_ = false;
  }
  discovery_.start();
}

void VarkoEngine::stop() {
  {
    // A connection being made may wait for an answer the engine gives only
    // on the thread that stops us: it is cut, so that discovery can end.
    std::lock_guard<std::mutex> lock(connectingMutex_);
    stopping_ = true;
    if (connecting_) connecting_->interrupt();
  }
  std::map<std::uint32_t, std::shared_ptr<VarkoClient>> clients;
  {
    // Taken before discovery ends: a connection found broken while it ends
    // is then nobody's to tear down but this stop's.
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    clients.swap(clients_);
  }
  discovery_.stop();
  {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    for (auto& entry : clients_) clients.emplace(entry.first, entry.second);
    clients_.clear();
  }
  for (auto& entry : clients) entry.second->close();
}

void VarkoEngine::onServiceStarted(std::uint32_t serviceId, std::uint16_t port, std::uint64_t value,
                                   const std::string& name) {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  if (!listener_ || !listener_->shouldConnect(serviceId, name)) return;
  try {
    auto client = std::make_shared<VarkoClient>(weak_from_this(), serviceId, port, value, name);
    Connecting connecting(*this, client);
    client->start(clientType_, apiKey_, vendorId_, vendorName_, clientId_, clientName_);
    std::shared_ptr<VarkoClient> replaced = std::move(clients_[serviceId]);
    clients_[serviceId] = client;
    if (replaced) replaced->close();
    listener_->onConnected(serviceId, client);
  } catch (const std::exception& e) {
    Log(0, std::string("Error in VarkoEngine::onServiceStarted: ") + e.what(), __FILE__, __LINE__, __func__);
    listener_->onConnectionError(serviceId, e.what());
  }
}

VarkoEngine::Connecting::Connecting(VarkoEngine& engine, std::shared_ptr<VarkoClient> client) : engine_(engine) {
  std::lock_guard<std::mutex> lock(engine_.connectingMutex_);
  if (engine_.stopping_) throw std::runtime_error("The client library is stopping");
  engine_.connecting_ = std::move(client);
}

VarkoEngine::Connecting::~Connecting() {
  std::lock_guard<std::mutex> lock(engine_.connectingMutex_);
  engine_.connecting_.reset();
}

void VarkoEngine::onServiceStopped(std::uint32_t serviceId) {
  std::shared_ptr<VarkoClient> client;
  {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    const auto found = clients_.find(serviceId);
    if (found == clients_.end()) return;
    client = found->second;
    clients_.erase(found);
    if (listener_) listener_->onDisconnecting(serviceId);
  }
  client->close();
}

void VarkoEngine::onConnectionLost(std::uint32_t serviceId) {
  std::weak_ptr<VarkoEngine> weak = weak_from_this();
  // Always after the call that found it (also one made on the discovery
  // thread), never on the caller's thread, which may hold locks the
  // listener's teardown takes (a headset button's). Discovery that takes no
  // more work is ending in stop, which closes every connection itself.
  discovery_.post([weak, serviceId] {
    if (auto self = weak.lock()) self->onServiceStopped(serviceId);
  });
}

}  // namespace varko
