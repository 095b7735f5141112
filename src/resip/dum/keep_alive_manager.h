#pragma once

#include <map>

#include "resip/tuple.h"

namespace resip {

class DialogUsageManager;

// The keep-alive a stream transport sends: a double CRLF.
class KeepAliveMessage {
 public:
  static constexpr const char* text() { return "\r\n\r\n"; }
};

// The network associations the usages depend on, each kept alive at its
// interval. sofia's transports send the double CRLF on every idle
// connection at the master profile's stream interval; this map tells which
// targets the usages rely on and how often they are shared.
class KeepAliveManager {
 public:
  struct NetworkAssociationInfo {
    int refCount = 0;
    int keepAliveInterval = 0;
    unsigned int id = 0;
    bool supportsOutbound = false;
  };
  using NetworkAssociationMap = std::map<Tuple, NetworkAssociationInfo>;

  virtual ~KeepAliveManager() = default;

  void setDialogUsageManager(DialogUsageManager* dum) { mDum = dum; }
  // A usage depends on `target`; a target already known is shared.
  virtual void add(const Tuple& target, int keepAliveInterval, bool targetSupportsOutbound);
  // A usage no longer depends on `target`.
  virtual void remove(const Tuple& target);
  // The peer answered a keep-alive of an outbound flow.
  virtual void receivedPong(const Tuple& flow);

 protected:
  DialogUsageManager* mDum = nullptr;
  NetworkAssociationMap mNetworkAssociations;
  unsigned int mCurrentId = 0;
};

}  // namespace resip
