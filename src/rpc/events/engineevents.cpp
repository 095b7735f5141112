/*
 * Hands each sign-in event of the engine to queue() as a lambda, which is run and encoded before
 * queue() returns.
 */
#include "rpc/events/engineevents.h"

#include <boost/current_function.hpp>

namespace api {

void EngineEvents::onSigningIn() {
  // The base class is named on purpose: a plain onSigningIn() would dispatch back to this override
  // and, inside encode(), wait for a mutex this thread holds.
  queue(BOOST_CURRENT_FUNCTION, [this] { varko::remoting::EngineEventsClient::onSigningIn(); });
}

void EngineEvents::onSigningInFailed(varko::remoting::SigningInFailure reason) {
  queue(BOOST_CURRENT_FUNCTION, [this, reason] { varko::remoting::EngineEventsClient::onSigningInFailed(reason); });
}

void EngineEvents::onSignedIn() {
  queue(BOOST_CURRENT_FUNCTION, [this] { varko::remoting::EngineEventsClient::onSignedIn(); });
}

void EngineEvents::onSigningOut(varko::remoting::SignoutReason reason) {
  queue(BOOST_CURRENT_FUNCTION, [this, reason] { varko::remoting::EngineEventsClient::onSigningOut(reason); });
}

void EngineEvents::onSignedOut(varko::remoting::SignoutReason reason) {
  queue(BOOST_CURRENT_FUNCTION, [this, reason] { varko::remoting::EngineEventsClient::onSignedOut(reason); });
}

}  // namespace api
