#include "rpc/server/eventrelay.h"

#include <fcntl.h>
#include <sys/socket.h>

#include <thrift/protocol/TBinaryProtocol.h>
#include <thrift/protocol/TMultiplexedProtocol.h>
#include <thrift/transport/TBufferTransports.h>
#include <thrift/transport/TSocket.h>

#include "rpc/events/calllifecycleevents.h"
#include "rpc/events/callstateevents.h"
#include "rpc/events/engineevents.h"
#include "rpc/server/callservicehandler.h"
#include "rpc/server/enginehandler.h"
#include "rpc/transport/ipc_transport.h"

namespace api {

using apache::thrift::protocol::TBinaryProtocol;
using apache::thrift::protocol::TMultiplexedProtocol;
using apache::thrift::transport::TFramedTransport;
using apache::thrift::transport::TSocket;
using apache::thrift::transport::TTransportException;

EventRelay::EventRelay(std::uint16_t port, std::uint32_t id, std::size_t queueBound) : id_(id), queue_(id, queueBound) {
  // The loopback address itself: "localhost" may name another address first.
  auto socket = std::make_shared<TSocket>("127.0.0.1", port);
  socket->setConnTimeout(kConnectTimeoutMs);
  socket->setSendTimeout(kSendTimeoutMs);
  build(socket);
}

EventRelay::EventRelay(const std::string& channelName, std::int32_t serviceId, std::uint32_t id,
                       std::size_t queueBound)
    : id_(id), queue_(id, queueBound) {
  build(std::make_shared<varko::priv::IpcTransport>(channelName, serviceId));
}

void EventRelay::build(std::shared_ptr<apache::thrift::transport::TTransport> byteTransport) {
  byteTransport_ = std::move(byteTransport);
  transport_ = std::make_shared<TFramedTransport>(byteTransport_);
  protocol_ = std::make_shared<TBinaryProtocol>(transport_);
  engineEvents_ =
      std::make_shared<EngineEvents>(std::make_shared<TMultiplexedProtocol>(protocol_, "EngineEvents"), queue_, id_);
  callStateEvents_ = std::make_shared<CallStateEvents>(
      std::make_shared<TMultiplexedProtocol>(protocol_, "CallStateEvents"), queue_, id_);
  callLifecycleEvents_ = std::make_shared<CallLifecycleEvents>(
      std::make_shared<TMultiplexedProtocol>(protocol_, "CallLifecycleEvents"), queue_, id_);
  transport_->open();
  // Thrift connects inheritable: the web engine's processes would keep the
  // client's event connection open.
  if (auto* socket = dynamic_cast<TSocket*>(byteTransport_.get()); socket && socket->getSocketFD() >= 0) {
    ::fcntl(socket->getSocketFD(), F_SETFD, ::fcntl(socket->getSocketFD(), F_GETFD) | FD_CLOEXEC);
  }
}

EventRelay::~EventRelay() {
  // A send that waits for a client that does not read ends now.
  aborter()();
  queue_.stop();
}

void EventRelay::bindEngineHandler(EngineHandler& handler) { handler.setEngineListener(engineEvents_.get()); }

void EventRelay::bindCallService(CallServiceHandler& handler) {
  handler.setCallStateListener(callStateEvents_.get());
  handler.setCallLifecycleListener(callLifecycleEvents_.get());
}

bool EventRelay::isOpen() const { return transport_ && transport_->isOpen(); }

void EventRelay::close() {
  // The pump ends before the transport goes: no send runs on a closed socket.
  aborter()();
  queue_.stop();
  try {
    transport_->close();
  } catch (const TTransportException& e) {
    if (e.getType() != TTransportException::INTERRUPTED) throw;
  }
}

void EventRelay::setOverflowHandler(std::function<void()> handler) { queue_.setOverflowHandler(std::move(handler)); }

std::function<void()> EventRelay::aborter() const {
  std::weak_ptr<apache::thrift::transport::TTransport> weak = byteTransport_;
  return [weak] {
    const auto transport = weak.lock();
    if (!transport) return;
    if (auto* socket = dynamic_cast<TSocket*>(transport.get())) {
      if (socket->getSocketFD() >= 0) ::shutdown(socket->getSocketFD(), SHUT_RDWR);
    } else if (auto* ipc = dynamic_cast<varko::priv::IpcTransport*>(transport.get())) {
      ipc->interrupt();
    }
  };
}

}  // namespace api
