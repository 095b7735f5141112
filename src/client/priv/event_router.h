#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace apache {
namespace thrift {
class TMultiplexedProcessor;
namespace server {
class TSimpleServer;
}
namespace transport {
class TServerTransport;
}
}  // namespace thrift
}  // namespace apache

namespace varko {
namespace remoting {
class CallLifecycleEventsIf;
class CallStateEventsIf;
class EngineEventsIf;
}  // namespace remoting

namespace priv {

// The event server of one connection: the engine connects to it and calls the
// one-way event services, which reach the handlers installed here, on the
// router's own thread, in the order the engine sent them.
class EventRouter {
 public:
  EventRouter();
  ~EventRouter();
  EventRouter(const EventRouter&) = delete;
  EventRouter& operator=(const EventRouter&) = delete;

  // Serves a loopback TCP port: the first from 9000 to 9999 that takes a
  // bind, else one the kernel chooses. Throws when none can be bound.
  void startWithTcp();
  // Serves the shared-memory channel getChannelName() with this number.
  void startWithIpc(std::uint32_t serviceId, std::uint32_t channel);
  // The port served over TCP; 0 before startWithTcp.
  std::uint16_t getPort();
  // "varko-eng-evt_<service id>_<a random part>": nobody else can guess it or take it first.
  std::string getChannelName(std::uint32_t serviceId);

  // Each takes the handler over (null: one that does nothing) and deletes the one it replaces.
  void setCallStateEvents(remoting::CallStateEventsIf* handler);
  void setCallLifecycleEvents(remoting::CallLifecycleEventsIf* handler);
  void setEngineEvents(remoting::EngineEventsIf* handler);

  void stop();

 private:
  class Forwarders;
  void doStart(std::shared_ptr<apache::thrift::transport::TServerTransport> transport);

  std::uint16_t port_ = 0;
  std::string token_;
  std::thread thread_;
  std::shared_ptr<apache::thrift::server::TSimpleServer> server_;
  std::shared_ptr<apache::thrift::TMultiplexedProcessor> processor_;
  std::shared_ptr<Forwarders> forwarders_;
};

}  // namespace priv
}  // namespace varko
