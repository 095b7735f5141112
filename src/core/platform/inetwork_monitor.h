#pragma once

#include <exception>
#include <string>

#include <boost/exception/exception.hpp>
#include <boost/exception/info.hpp>
#include <boost/noncopyable.hpp>

#include "brisolutils/signal.h"

namespace mdl {
namespace network {

// The result of one look at the network towards the probe target. Everything but Connected is a kind
// of disconnection; listeners tell NameNotResolved and NoRoute apart.
enum ConnectionState {
  // No usable network, the address in use has gone, or the check failed.
  NotConnected = 0,
  // The probe target does not resolve, although an interface towards the internet is up.
  NameNotResolved = 1,
  // The probe target resolves, but there is no route towards it.
  NoRoute = 2,
  // The local address towards the probe target is known.
  Connected = 3,
};

typedef boost::error_info<struct tag_network_err_code, int> err_code;
typedef boost::error_info<struct tag_network_err_msg, std::string> err_msg;

// A check that could not look at the network (the interface list could not be read).
struct NetworkMonitorException : virtual boost::exception, virtual std::exception {};

// Tells the engine whether the machine can reach the probe target (the configuration server's host)
// and which local address it would use for that, and announces changes of both. Every operation
// belongs to the thread that created the monitor (the GUI thread); the signals fire there too.
class INetworkMonitor : private boost::noncopyable {
 public:
  typedef Signal<void(const ConnectionState&)> ConnectionStateSignal;
  // Carries the local address as numeric text, empty when there is none.
  typedef Signal<void(const std::string&)> IpSignal;

  virtual ~INetworkMonitor() = default;

  // Starts again with the probe target of the last start.
  virtual void Start() = 0;
  // Stores the probe target (a host name or numeric address) and starts monitoring it afresh.
  virtual void Start(const std::wstring& probeTarget) = 0;

  // 3 (Connected), fixed at construction.
  virtual int GetDefaultState() const = 0;
  // An integer kept for callers, initially 3; the monitor itself never reads it.
  virtual int GetStoredState() const = 0;
  virtual void SetStoredState(int state) = 0;

  virtual ConnectionState GetConnectionState() const = 0;
  virtual std::string GetLocalIp() const = 0;
  // What the latest look at the network found, before any bridging of short losses: a monitor
  // that bridges them may still report Connected while this is already a failure. Read it in a
  // slot of OnConnectionStateChanged, which fires after every look.
  virtual ConnectionState GetLastCheckState() const { return GetConnectionState(); }

  virtual ConnectionStateSignal::Connection ConnectOnConnectionStateChanged(
      const ConnectionStateSignal::Slot& slot) {
    return OnConnectionStateChanged.Connect(slot);
  }
  virtual IpSignal::Connection ConnectOnIpChanged(const IpSignal::Slot& slot) { return OnIpChanged.Connect(slot); }

  // The monitor has nothing to pause: the machine's suspend and resume are seen as a loss and a
  // return of the network.
  virtual void Suspend() {}
  virtual void Resume() {}

  void Restart() { Start(); }

 protected:
  ConnectionStateSignal OnConnectionStateChanged;
  IpSignal OnIpChanged;
};

// The probe target for a server URL: the host of an "http://" or "https://" URL, without port, in
// lower case; empty when the URL is not of that form. Scheme and host match in any letter case, as
// host names do.
std::wstring ProbeTargetFromUrl(const std::wstring& url);

}  // namespace network
}  // namespace mdl
