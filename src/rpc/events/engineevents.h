#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "rpc_idl/EngineEvents.h"
#include "rpc/events/event_sender.h"

namespace api {

// The engine's sender of EngineEvents to one client: every call is queued and
// written later on the client's event queue; nothing is sent on the calling thread.
class EngineEvents : public varko::remoting::EngineEventsClient, private EventSender {
 public:
  EngineEvents(std::shared_ptr<apache::thrift::protocol::TProtocol> protocol, AsyncEventQueue& queue, std::uint32_t id)
      : varko::remoting::EngineEventsClient(protocol), EventSender(queue, id) {}

  void onSigningIn() override;
  void onSigningInFailed(varko::remoting::SigningInFailure reason) override;
  void onSignedIn() override;
  void onSigningOut(varko::remoting::SignoutReason reason) override;
  void onSignedOut(varko::remoting::SignoutReason reason) override;
};

}  // namespace api
