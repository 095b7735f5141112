/*
 * Connects to a client's event server and carries encoded events there. Both constructors choose a
 * transport and hand it to build, which sets up three senders over one encoder and one queue and
 * then opens the connection. The queue sends its bytes back through tryWrite, which does not wait
 * on a socket, and write, which may. Shutting down has a fixed order: abort a waiting send, stop
 * the queue, close the transport.
 */
#include "rpc/server/eventrelay.h"

#include <fcntl.h>
#include <sys/socket.h>

#include <algorithm>
#include <climits>
#include <cstdint>

#include <thrift/protocol/TMultiplexedProtocol.h>
#include <thrift/transport/TSocket.h>

#include "rpc/events/calllifecycleevents.h"
#include "rpc/events/callstateevents.h"
#include "rpc/events/engineevents.h"
#include "rpc/server/callservicehandler.h"
#include "rpc/server/enginehandler.h"
#include "rpc/transport/ipc_transport.h"

namespace api {

using apache::thrift::protocol::TMultiplexedProtocol;
using apache::thrift::transport::TSocket;
using apache::thrift::transport::TTransportException;

EventRelay::EventRelay(std::uint16_t port, std::uint32_t id, std::size_t queueBound)
    : id_(id), queue_(id, queueBound, *this) {
  // The loopback address itself: "localhost" may name another address first.
  auto socket = std::make_shared<TSocket>("127.0.0.1", port);
  socket->setConnTimeout(kConnectTimeoutMs);
  socket->setSendTimeout(kSendTimeoutMs);
  build(socket);
}

EventRelay::EventRelay(const std::string& channelName, std::int32_t serviceId, std::uint32_t id,
                       std::size_t queueBound)
    : id_(id), queue_(id, queueBound, *this) {
  build(std::make_shared<varko::priv::IpcTransport>(channelName, serviceId));
}

void EventRelay::build(std::shared_ptr<apache::thrift::transport::TTransport> byteTransport) {
  byteTransport_ = std::move(byteTransport);
  // The senders share one protocol; the service name each wrapper adds tells the client's side
  // which service an event is for.
  const auto protocol = encoder_.protocol();
  engineEvents_ = std::make_shared<EngineEvents>(std::make_shared<TMultiplexedProtocol>(protocol, "EngineEvents"),
                                                 queue_, encoder_, id_);
  callStateEvents_ = std::make_shared<CallStateEvents>(
      std::make_shared<TMultiplexedProtocol>(protocol, "CallStateEvents"), queue_, encoder_, id_);
  callLifecycleEvents_ = std::make_shared<CallLifecycleEvents>(
      std::make_shared<TMultiplexedProtocol>(protocol, "CallLifecycleEvents"), queue_, encoder_, id_);
  // A failed open throws out of the constructor, so a relay that exists has been connected once.
  byteTransport_->open();
  if (auto* socket = dynamic_cast<TSocket*>(byteTransport_.get()); socket && socket->getSocketFD() >= 0) {
    socket_ = socket->getSocketFD();
    // Thrift connects inheritable: the web engine's processes would keep the
    // client's event connection open.
    ::fcntl(socket_, F_SETFD, ::fcntl(socket_, F_GETFD) | FD_CLOEXEC);
  }
  ipc_ = dynamic_cast<varko::priv::IpcTransport*>(byteTransport_.get());
}

// Returns how many bytes were taken, which may be fewer than asked. A full buffer and a failed
// send both give 0. MSG_NOSIGNAL makes a connection the client has closed an error and not a
// SIGPIPE that ends the process.
std::size_t EventRelay::tryWrite(const std::uint8_t* data, std::size_t size) noexcept {
  if (ipc_) return ipc_->tryWrite(data, static_cast<std::uint32_t>(std::min<std::size_t>(size, UINT32_MAX)));
  if (socket_ < 0) return 0;
  const ssize_t sent = ::send(socket_, data, size, MSG_DONTWAIT | MSG_NOSIGNAL);
  return sent > 0 ? static_cast<std::size_t>(sent) : 0;
}

void EventRelay::write(const std::uint8_t* data, std::size_t size) {
  // In pieces a transport's length takes; the shared-memory one waits for room
  // before each chunk, a socket for its send timeout.
  while (size > 0) {
    // A piece is at most 1 GiB, which fits the 32-bit length: 2.5 GiB goes out as 1, 1 and 0.5.
    const auto piece = static_cast<std::uint32_t>(std::min<std::size_t>(size, 1u << 30));
    byteTransport_->write(data, piece);
    data += piece;
    size -= piece;
  }
}

EventRelay::~EventRelay() {
  // A send that waits for a client that does not read ends now.
  aborter()();
  // A relay that was closed earlier comes through here too, so stopping the queue has to bear
  // being repeated.
  queue_.stop();
}

// The handlers get raw pointers, so they must be given other listeners or null before this relay
// goes.
void EventRelay::bindEngineHandler(EngineHandler& handler) { handler.setEngineListener(engineEvents_.get()); }

void EventRelay::bindCallService(CallServiceHandler& handler) {
  handler.setCallStateListener(callStateEvents_.get());
  handler.setCallLifecycleListener(callLifecycleEvents_.get());
}

bool EventRelay::isOpen() const { return byteTransport_ && byteTransport_->isOpen(); }

void EventRelay::close() {
  // The pump ends before the transport goes: no send runs on a closed socket.
  aborter()();
  queue_.stop();
  try {
    byteTransport_->close();
  } catch (const TTransportException& e) {
    // The abort above interrupts the shared-memory transport itself, so that error is expected
    // here; others go to the caller.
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
      // Shutting down wakes a blocked send but keeps the descriptor number taken until close, so
      // the pump cannot write to an unrelated file that reused it.
      if (socket->getSocketFD() >= 0) ::shutdown(socket->getSocketFD(), SHUT_RDWR);
    } else if (auto* ipc = dynamic_cast<varko::priv::IpcTransport*>(transport.get())) {
      ipc->interrupt();
    }
  };
}

}  // namespace api
