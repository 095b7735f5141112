#pragma once

#include <cstdint>

namespace mdl {

// Announces the local web server to the other programs of the desktop session, so that they find it
// without a configured port.
class IServiceDiscovery {
 public:
  virtual ~IServiceDiscovery() = default;
  // Announces the port; once per object.
  virtual void Start(std::uint16_t port) = 0;
  // Announces nothing: the announcement ends when the object is destroyed.
  virtual void Stop() = 0;
};

}  // namespace mdl
