#pragma once

namespace mdl {

// The engine's view of SIP keep-alive: the stream interval and a refresh of
// every connection kept alive.
class IKeepAliveManager {
 public:
  virtual ~IKeepAliveManager() = default;
  // The master profile's keep-alive interval for TCP and TLS, in seconds.
  virtual int GetKeepAliveTime() = 0;
  virtual void SetKeepAliveTime(int seconds) = 0;
  // Asks for a keep-alive to every current association now. sofia sends
  // keep-alives only on its own schedule, so each is logged and left to it.
  virtual void RefreshKeepAlives() = 0;
};

}  // namespace mdl
