#pragma once
// The sofia-sip side of the stack. Internal to the SIP layer: only its own
// sources include this (it pulls in sofia's headers).

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <sofia-sip/nua.h>
#include <sofia-sip/su_wait.h>

#include "resip/stack/inbound_connections.h"
#include "resip/stack/transport.h"

namespace resip {

class Security;

namespace sofia {

class TlsIdentity;

// One event of sofia's user agent, valid only while it is being handled.
struct Event {
  nua_event_t event;
  int status;
  const char* phrase;
  nua_handle_t* handle;
  void* handleMagic;
  const sip_t* sip;
  tagi_t* tags;
};

// A listening socket that keeps a port taken, from the moment a transport is
// added until sofia binds its own socket to the port at start.
class PortHold {
 public:
  // Binds and listens the way sofia's transport will (address reuse on, an
  // IPv6 socket for IPv6 only); `held` is false when that fails.
  PortHold(IpVersion version, int port, const std::string& ipInterface);
  ~PortHold();
  PortHold(PortHold&& other) noexcept;
  PortHold& operator=(PortHold&& other) noexcept;
  PortHold(const PortHold&) = delete;
  PortHold& operator=(const PortHold&) = delete;

  bool held() const { return fd_ >= 0; }
  // Lets the port go.
  void release();

 private:
  int fd_ = -1;
};

class EventSink {
 public:
  virtual ~EventSink() = default;
  virtual void onSofiaEvent(const Event& event) = 0;
};

// Owns the sofia root (a GLib source on the default main context, so events
// are dispatched as soon as the GUI thread's loop runs) and the user agent.
class Agent {
 public:
  explicit Agent(Security* security);
  ~Agent();
  Agent(const Agent&) = delete;
  Agent& operator=(const Agent&) = delete;

  // Records a listening transport and takes its port at once (held until
  // `start` hands it to sofia, so no other program can take it meanwhile);
  // throws Transport::Exception when the port cannot be bound.
  void addTransport(TransportType type, IpVersion version, int port, const std::string& ipInterface);
  // The port a transport type listens on, 0 when it has none.
  int portOf(TransportType type) const;
  bool hasFamily(TransportType type, IpVersion version) const;

  // Creates the user agent with the transports recorded so far and the
  // given parameters (may be null); does nothing when it already runs.
  // A port can be taken by another program between its holder letting go
  // and sofia binding it; sofia then refuses to start, and the transports
  // whose ports are taken move on to the next free ports (in steps of 2,
  // as the first search did) for another try, at most `kStartTries` in
  // all. Throws Transport::Exception once when the last try fails.
  void start(EventSink* sink, const tagi_t* params);
  static constexpr int kStartTries = 5;
  // Told of each transport type whose port moved while starting, so every
  // record of the port follows what sofia bound.
  void setPortMoved(std::function<void(TransportType type, int port)> observer) { portMoved_ = std::move(observer); }
  // Runs after the held ports are let go and just before sofia binds them,
  // on every try: where another program can take a port. For tests.
  void setBeforeBind(std::function<void()> hook) { beforeBind_ = std::move(hook); }
  bool started() const { return nua_ != nullptr; }
  // Where the watch over the connections peers open gets its timers and
  // their clock (the default main context's GLib timers unless set before
  // `start`).
  void setTimerSource(InboundConnections::StartTimer start, InboundConnections::Clock now) {
    startTimer_ = std::move(start);
    clock_ = std::move(now);
  }
  InboundConnections& inbound() { return inbound_; }
  // Events go nowhere from now on.
  void detach() { sink_ = nullptr; }
  nua_t* nua() const { return nua_; }
  su_root_t* root() const { return root_; }

  // Runs the root once without waiting; returns the number of events handed
  // to the sink meanwhile.
  int step();

  // Graceful end of the user agent: `beginShutdown` asks, `shutdownDone`
  // tells when sofia reported the end (every usage terminated), after which
  // `destroy` releases it (the handles the application holds must be
  // destroyed before). `runShutdown` asks and runs the root until sofia is
  // done or `timeoutMs` has passed; true when it is done.
  void beginShutdown();
  bool shutdownDone() const { return shutdownDone_; }
  bool runShutdown(int timeoutMs);
  void destroy();

  // The port and address of the transport a Contact names. The address is
  // a number, as sofia's own Contacts are (a registrar need not resolve
  // this machine's name): the listener's interface, else the one this
  // machine would send from towards `towards` (an address; otherwise
  // towards its default route), else the loopback address.
  int contactPort(bool secure) const { return portOf(secure ? TLS : TCP) ? portOf(secure ? TLS : TCP) : portOf(TCP); }
  std::string contactHost(const std::string& towards = std::string()) const;

  // Counts the requests to retire idle connections (ConnectionManager::gc
  // closes them through their sockets: sofia offers no way of its own).
  void retireConnections() { ++connectionEpoch_; }
  unsigned connectionEpoch() const { return connectionEpoch_; }

  // Counts events dispatched (diagnostics and `step`).
  int eventCount() const { return events_; }

 private:
  struct Listener {
    TransportType type;
    IpVersion version;
    int port;
    std::string ipInterface;
    PortHold hold;
  };

  static void Callback(nua_event_t event, int status, const char* phrase, nua_t* nua, nua_magic_t* magic,
                       nua_handle_t* nh, nua_hmagic_t* hmagic, const sip_t* sip, tagi_t tags[]);
  std::string UrlFor(TransportType type) const;
  // The URLs handed to sofia, for the log.
  std::string Urls(bool tcp, bool tls) const;
  // After a refused start: holds every port again and moves each started
  // transport type whose port another program has taken to the next port
  // free for all its families. False when a type finds none below 65535.
  bool MoveTakenPorts(bool tcp, bool tls);
  bool HoldAll(TransportType type, int port);

  // What sofia's callback reaches: the agent, or nothing once the agent
  // went before sofia finished its shutdown. The user agent is then left
  // running (with this, to the process's end), and its late events must
  // find no freed agent.
  struct CallbackTarget {
    Agent* agent;
  };

  Security* security_;
  su_root_t* root_ = nullptr;
  std::unique_ptr<CallbackTarget> target_ = std::make_unique<CallbackTarget>(CallbackTarget{this});
  nua_t* nua_ = nullptr;
  EventSink* sink_ = nullptr;
  std::vector<Listener> listeners_;
  std::function<void(TransportType, int)> portMoved_;
  std::function<void()> beforeBind_;
  bool shutdownStarted_ = false;
  bool shutdownDone_ = false;
  int events_ = 0;
  std::atomic<unsigned> connectionEpoch_{0};
  InboundConnections::StartTimer startTimer_;
  InboundConnections::Clock clock_;
  InboundConnections inbound_;
  // What the TLS listener shows peers that connect to it.
  std::unique_ptr<TlsIdentity> identity_;
};

}  // namespace sofia
}  // namespace resip
