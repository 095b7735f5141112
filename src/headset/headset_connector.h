#pragma once

#include <boost/noncopyable.hpp>

namespace mdl {

// A built-in headset connector: an RPC client of this process's engine that
// makes a vendor's headsets follow the calls. It starts looking for the
// engine when it is made.
class HeadsetConnector : private boost::noncopyable {
 public:
  virtual ~HeadsetConnector() = default;
  // Ends the connector's RPC client: no call reaches the engine afterwards.
  // Called once, before the connector is destroyed.
  virtual void stop() = 0;
};

}  // namespace mdl
