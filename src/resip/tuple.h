#pragma once

#include <iosfwd>

#include "resip/data.h"

namespace resip {

enum TransportType { UNKNOWN_TRANSPORT, TLS, TCP, UDP };

// Where a message came from or goes to: address, port, transport, and the
// connection it travelled on. The default tuple is empty (no address, no
// flow).
class Tuple {
 public:
  Tuple() = default;
  Tuple(const Data& address, int port, TransportType type) : address_(address), port_(port), type_(type) {}

  const Data& presentationFormat() const { return address_; }
  int getPort() const { return port_; }
  TransportType getType() const { return type_; }
  bool isV6() const;

  // The connection's identity; 0 for none.
  unsigned long mFlowKey = 0;
  // Send only on the existing connection of mFlowKey, never open one.
  bool onlyUseExistingConnection = false;

  friend bool operator==(const Tuple& a, const Tuple& b);
  friend bool operator<(const Tuple& a, const Tuple& b);

 private:
  Data address_;
  int port_ = 0;
  TransportType type_ = UNKNOWN_TRANSPORT;
};

std::ostream& operator<<(std::ostream& out, const Tuple& tuple);
const char* toData(TransportType type);

}  // namespace resip
