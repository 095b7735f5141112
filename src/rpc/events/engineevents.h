#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "rpc_idl/EngineEvents.h"
#include "rpc/events/event_sender.h"

namespace api {

// The engine's sender of EngineEvents to one client: every call is encoded on the
// calling thread and handed to the client's event queue, which never waits there for the client.
class EngineEvents : public varko::remoting::EngineEventsClient, private EventSender {
 public:
  EngineEvents(std::shared_ptr<apache::thrift::protocol::TProtocol> protocol, AsyncEventQueue& queue,
               EventEncoder& encoder, std::uint32_t id)
      : varko::remoting::EngineEventsClient(protocol), EventSender(queue, encoder, id) {}

  void onSigningIn() override;
  void onSigningInFailed(varko::remoting::SigningInFailure reason) override;
  void onSignedIn() override;
  void onSigningOut(varko::remoting::SignoutReason reason) override;
  void onSignedOut(varko::remoting::SignoutReason reason) override;
};

}  // namespace api
