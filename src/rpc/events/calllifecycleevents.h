#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "rpc_idl/CallLifecycleEvents.h"
#include "rpc/events/event_sender.h"

namespace api {

// The engine's sender of CallLifecycleEvents to one client: every call is encoded on the
// calling thread and handed to the client's event queue, which never waits there for the client.
class CallLifecycleEvents : public varko::remoting::CallLifecycleEventsClient, private EventSender {
 public:
  CallLifecycleEvents(std::shared_ptr<apache::thrift::protocol::TProtocol> protocol, AsyncEventQueue& queue,
                      EventEncoder& encoder, std::uint32_t id)
      : varko::remoting::CallLifecycleEventsClient(protocol), EventSender(queue, encoder, id) {}

  void onCallCreated(const std::string& callId) override;
  void onCallTerminated(const std::string& callId) override;
};

}  // namespace api
