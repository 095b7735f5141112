#pragma once

#include <atomic>
#include <cstdint>
#include <stdexcept>
#include <string>

#include "resip/base_exception.h"
#include "resip/tuple.h"

namespace resip {

enum IpVersion { V4, V6 };
enum StunSetting { StunDisabled, StunEnabled };

namespace SecurityTypes {
enum SSLType { SSLv23, TLSv1 };
enum TlsClientVerificationMode { None, Optional, Mandatory };
}  // namespace SecurityTypes

// Transport flag: the transport is not meant to take connections in.
constexpr unsigned RESIP_TRANSPORT_FLAG_NOBIND = 1;

class SipStack;

// The connections of one connection-oriented transport.
class ConnectionManager {
 public:
  explicit ConnectionManager(SipStack& stack) : stack_(stack) {}
  // Closes the connections that carried no data for more than
  // `thresholdMs`, the longest idle first, at most `maxToRemove` of them
  // (0: no limit). sofia's transports share their connections and hand out
  // no handle, so this acts on every connection of the stack that has
  // carried a message in, whichever transport it is called on. Safe to
  // call from the stack thread. With `madeUpTo` (from NewestConnection)
  // only the connections made by then are looked at: a request queued for
  // the stack thread leaves alone what was connected while it waited (a
  // registration sent meanwhile).
  void gc(unsigned thresholdMs, unsigned maxToRemove, unsigned long madeUpTo = ~0UL);
  // Where the connections made so far end, for gc. Safe on any thread.
  static unsigned long NewestConnection();

 private:
  SipStack& stack_;
};

class Transport {
 public:
  class Exception : public BaseException {
   public:
    using BaseException::BaseException;
    const char* name() const noexcept override { return "Transport::Exception"; }
  };

  Transport(TransportType type, IpVersion version, int port, std::string ipInterface)
      : type_(type), version_(version), port_(port), interface_(std::move(ipInterface)) {}
  virtual ~Transport() = default;

  TransportType transport() const { return type_; }
  IpVersion ipVersion() const { return version_; }
  // The port listened on; it moves when the stack had to start on another
  // one (the port was taken between the check and the bind).
  int port() const { return port_.load(); }
  const std::string& interfaceName() const { return interface_; }

 private:
  friend class SipStack;
  void setPort(int port) { port_.store(port); }

  TransportType type_;
  IpVersion version_;
  std::atomic<int> port_;
  std::string interface_;
};

// TCP and TLS.
class TcpBaseTransport : public Transport {
 public:
  TcpBaseTransport(SipStack& stack, TransportType type, IpVersion version, int port, std::string ipInterface)
      : Transport(type, version, port, std::move(ipInterface)), connections_(stack) {}
  ConnectionManager& getConnectionManager() { return connections_; }

 private:
  ConnectionManager connections_;
};

}  // namespace resip
