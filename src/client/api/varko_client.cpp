#include "client/api/varko_client.h"

#include <fcntl.h>
#include <sys/socket.h>

#include <stdexcept>

#include <thrift/protocol/TBinaryProtocol.h>
#include <thrift/protocol/TMultiplexedProtocol.h>
#include <thrift/transport/TBufferTransports.h>
#include <thrift/transport/TSocket.h>

#include "client/api/log_sink.h"
#include "client/api/varko_engine.h"
#include "client/priv/event_router.h"
#include "client/priv/transport_monitor.h"
#include "rpc/registry/rpc_service.h"
#include "rpc/transport/ipc_transport.h"

namespace varko {

using apache::thrift::protocol::TBinaryProtocol;
using apache::thrift::protocol::TMultiplexedProtocol;

VarkoClient::VarkoClient(std::weak_ptr<VarkoEngine> engine, std::uint32_t serviceId, std::uint16_t port,
                         std::uint64_t, const std::string&)
    : serviceId_(serviceId), useIpc_(port == kSharedMemoryPort), engine_(engine) {
  Log(4, "Starting client " + std::to_string(serviceId) + " on port " + std::to_string(port), __FILE__, __LINE__,
      __func__);
  if (auto owner = engine.lock()) sharedMemoryEvents_ = owner->sharedMemoryEvents();
  std::shared_ptr<apache::thrift::transport::TTransport> inner;
  if (useIpc_) {
    inner = std::make_shared<priv::IpcTransport>(kRpcServiceName, static_cast<std::int32_t>(serviceId), &ipcChannel_);
  } else {
    socket_ = std::make_shared<apache::thrift::transport::TSocket>("127.0.0.1", port);
    inner = socket_;
  }
  // The broken connection is handled after the call that found it, on the discovery thread.
  auto monitor = std::make_shared<priv::TransportMonitor>(inner, [engine, serviceId] {
    if (auto owner = engine.lock()) owner->onConnectionLost(serviceId);
  });
  transport_ = std::make_shared<apache::thrift::transport::TFramedTransport>(monitor);
  protocol_ = std::make_shared<TBinaryProtocol>(transport_);
  rpcEngine_ = std::make_unique<remoting::priv::RpcEngineClient>(std::make_shared<TMultiplexedProtocol>(protocol_, "RpcEngine"));
  callService_ = std::make_unique<CallService>(std::make_shared<TMultiplexedProtocol>(protocol_, "CallService"), *this);
  transport_->open();
  // Thrift connects inheritable: a program started by this one would keep
  // the connection to the engine open.
  if (socket_ && socket_->getSocketFD() >= 0) {
    ::fcntl(socket_->getSocketFD(), F_SETFD, ::fcntl(socket_->getSocketFD(), F_GETFD) | FD_CLOEXEC);
  }
}

VarkoClient::~VarkoClient() { close(); }

bool VarkoClient::isOpen() const { return !closed_ && transport_ && transport_->isOpen() && rpcEngine_; }

void VarkoClient::checkOpen() const {
  if (!isOpen()) throw std::runtime_error("Not connected to server");
}

void VarkoClient::start(remoting::ClientType clientType, const std::string& apiKey, const std::string& vendorId,
                        const std::string& vendorName, const std::string& clientId, const std::string& clientName) {
  std::lock_guard<std::recursive_mutex> lock(callMutex_);
  checkOpen();
  rpcEngine_->start(kApiVersion, apiKey, vendorId, vendorName, clientType, clientId, clientName);
}

CallService* VarkoClient::getCallService() { return closed_ ? nullptr : callService_.get(); }

remoting::priv::RpcEngineClient* VarkoClient::getRpcEngine() { return closed_ ? nullptr : rpcEngine_.get(); }

priv::EventRouter& VarkoClient::router() {
  openEventChannel();
  return *eventRouter_;
}

void VarkoClient::openEventChannel() {
  std::lock_guard<std::recursive_mutex> lock(callMutex_);
  checkOpen();
  if (eventRouter_) return;
  eventRouter_ = std::make_shared<priv::EventRouter>();
  if (useIpc_ || sharedMemoryEvents_) {
    // Over TCP the engine gave no channel number: the service id serves.
    const std::uint32_t channel = useIpc_ ? static_cast<std::uint32_t>(ipcChannel_) : serviceId_;
    eventRouter_->startWithIpc(serviceId_, channel);
    rpcEngine_->openIpcEventChannel(eventRouter_->getChannelName(serviceId_), static_cast<std::int32_t>(channel));
  } else {
    eventRouter_->startWithTcp();
    rpcEngine_->openTcpEventChannel(static_cast<std::int16_t>(eventRouter_->getPort()));
  }
}

void VarkoClient::close() {
  std::shared_ptr<priv::EventRouter> router;
  {
    std::lock_guard<std::recursive_mutex> lock(callMutex_);
    if (closed_) return;
    closed_ = true;
    router = std::move(eventRouter_);
    if (transport_) {
      try {
        if (transport_->isOpen()) transport_->close();
      } catch (const std::exception& e) {
        Log(0, std::string("Error when closing the connection: ") + e.what(), __FILE__, __LINE__, __func__);
      }
    }
  }
  // The router's thread is waited for outside the call lock: an event's
  // handler may be waiting for a lock whose holder waits for this one to
  // make a request (a headset's button), and that request, refused now,
  // lets both go on.
  if (router) router->stop();
  // The stubs stay until the client goes: a call still running on another
  // thread keeps using them and fails with the closed transport's error.
}

void VarkoClient::interrupt() {
  if (!socket_) return;
  const auto fd = socket_->getSocketFD();
  if (fd >= 0) ::shutdown(fd, SHUT_RDWR);
}

void CallService::setCallStateEventsHandler(remoting::CallStateEventsIf* handler) {
  client_.router().setCallStateEvents(handler);
}

void CallService::setCallLifecycleEventsHandler(remoting::CallLifecycleEventsIf* handler) {
  client_.router().setCallLifecycleEvents(handler);
}

void CallService::setEngineEventsHandler(remoting::EngineEventsIf* handler) {
  client_.router().setEngineEvents(handler);
}

}  // namespace varko
