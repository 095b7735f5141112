#include "rpc/events/calllifecycleevents.h"

#include <boost/current_function.hpp>

namespace api {

void CallLifecycleEvents::onCallCreated(const std::string& callId) {
  queue(BOOST_CURRENT_FUNCTION, [this, callId] { varko::remoting::CallLifecycleEventsClient::onCallCreated(callId); });
}

void CallLifecycleEvents::onCallTerminated(const std::string& callId) {
  queue(BOOST_CURRENT_FUNCTION, [this, callId] { varko::remoting::CallLifecycleEventsClient::onCallTerminated(callId); });
}

}  // namespace api
