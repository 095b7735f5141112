#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "rpc/events/asynceventqueue.h"
#include "rpc/events/event_sender.h"

namespace apache {
namespace thrift {
namespace protocol {
class TProtocol;
}
namespace transport {
class TTransport;
}
}  // namespace thrift
}  // namespace apache

namespace varko {
namespace priv {
class IpcTransport;
}
}  // namespace varko

namespace api {

class CallLifecycleEvents;
class CallServiceHandler;
class CallStateEvents;
class EngineEvents;
class EngineHandler;

// The engine-to-client event channel of one client: the connection to the
// client's event server, the three senders on it and the queue they share.
// The senders encode each event into a frame of its own; the queue writes the
// frames' bytes straight to the connection, without a second buffering.
class EventRelay : private IEventWriter {
 public:
  // How long one event may wait for the client to take it before the send fails.
  static constexpr int kSendTimeoutMs = 5000;
  static constexpr int kConnectTimeoutMs = 3000;

  // Connects to the client's event server at 127.0.0.1 on the port. Throws the transport's error.
  EventRelay(std::uint16_t port, std::uint32_t id, std::size_t queueBound);
  // Connects over the shared-memory channel. Throws the transport's error.
  EventRelay(const std::string& channelName, std::int32_t serviceId, std::uint32_t id, std::size_t queueBound);
  // The queue stops first: no task runs against a released sender.
  ~EventRelay();
  EventRelay(const EventRelay&) = delete;
  EventRelay& operator=(const EventRelay&) = delete;

  void bindEngineHandler(EngineHandler& handler);
  void bindCallService(CallServiceHandler& handler);
  bool isOpen() const;
  // Closes the channel; an interruption is no failure.
  void close();
  // What to do, on the thread that raised the event, when the client has let
  // its queue fill up: the engine handler drops the client.
  void setOverflowHandler(std::function<void()> handler);
  // Ends a send that waits for the client, from any thread, without locks.
  std::function<void()> aborter() const;

 private:
  void build(std::shared_ptr<apache::thrift::transport::TTransport> byteTransport);
  std::size_t tryWrite(const std::uint8_t* data, std::size_t size) noexcept override;
  void write(const std::uint8_t* data, std::size_t size) override;

  const std::uint32_t id_;
  AsyncEventQueue queue_;
  EventEncoder encoder_;
  std::shared_ptr<apache::thrift::transport::TTransport> byteTransport_;
  // Set once the connection is made: the queue's writes go to one of them.
  int socket_ = -1;
  varko::priv::IpcTransport* ipc_ = nullptr;
  std::shared_ptr<EngineEvents> engineEvents_;
  std::shared_ptr<CallStateEvents> callStateEvents_;
  std::shared_ptr<CallLifecycleEvents> callLifecycleEvents_;
};

}  // namespace api
