#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "resip/stack/dns_stub.h"
#include "resip/stack/fd_poll_grp.h"
#include "resip/stack/transport.h"

namespace resip {

class AsyncProcessHandler;
class DialogUsageManager;
class KeepAliveMessage;
class Message;
class Security;

namespace sofia {
class Agent;
}

// The SIP stack: transports, transactions, timers and name resolution. It
// runs over sofia-sip's user agent, whose own thread does the socket and
// transaction work; the dialog usage manager above it drives it from the
// thread that owns the default GLib main context (the GUI thread), where
// the stack is also built.
class SipStack {
 public:
  // `security` (may be null: no TLS) and `handler` are kept, not owned.
  // The remaining arguments exist for callers written against the full
  // stack and must keep their defaults.
  explicit SipStack(Security* security = nullptr,
                    const DnsStub::NameserverList& additionalNameservers = DnsStub::NameserverList(),
                    AsyncProcessHandler* handler = nullptr, bool stateless = false,
                    void* socketFunc = nullptr, void* compression = nullptr, FdPollGrp* pollGrp = nullptr);
  ~SipStack();
  SipStack(const SipStack&) = delete;
  SipStack& operator=(const SipStack&) = delete;

  // Adds a TCP or TLS transport listening on `port` of one IP family
  // (`ipInterface` empty: every address of it). Throws Transport::Exception
  // when the port cannot be bound, when a UDP transport is asked for, or
  // when the same type already listens on another port of the other family
  // (sofia serves both families of one type on one port). Only before the
  // stack starts, that is before the dialog usage manager first runs. The
  // port is bound at once and stays taken until sofia binds it at start;
  // when another program takes it in between, the transport moves to the
  // next free port (its `port()` follows).
  // `transportFlags` is not applied: the transport listens even with
  // RESIP_TRANSPORT_FLAG_NOBIND, since sofia binds its outward connections
  // to the listener's address (a loopback listener could reach no other
  // host) and without a listener names an unreachable host in Via and
  // Contact.
  Transport* addTransport(TransportType type, int port, IpVersion version = V4,
                          StunSetting stun = StunDisabled, const std::string& ipInterface = std::string(),
                          const std::string& sipDomainname = std::string(),
                          const std::string& privateKeyPassPhrase = std::string(),
                          SecurityTypes::SSLType sslType = SecurityTypes::SSLv23, unsigned transportFlags = 0,
                          const std::string& certificateFilename = std::string(),
                          const std::string& privateKeyFilename = std::string(),
                          SecurityTypes::TlsClientVerificationMode cvm = SecurityTypes::None,
                          bool useEmailAsSIP = false, void* wsConnectionValidator = nullptr,
                          void* wsCookieContextFactory = nullptr, const std::string& netNs = std::string());

  // The stack thread's loop: the time until the stack needs `processTimers`
  // again (sofia keeps its own timers, so this is long), the poll group the
  // thread waits on, and the timer step.
  unsigned int getTimeTillNextProcessMS() const;
  FdPollGrp* getPollGrp() { return pollGrp_; }
  void processTimers();

  DnsStub& getDnsStub() { return dnsStub_; }

  // Ends the stack's own work; the transports close when the user agent
  // above it has shut down. Safe to call from the stack thread.
  void shutdown();
  bool isShutdown() const;

  // Tells the stack's asynchronous handler that work was queued.
  void wakeUp();

  // A keep-alive for `target` now. sofia's transports send their double
  // CRLF on every idle connection at the stream keep-alive interval and
  // offer no way to send one at another moment, so the request is only
  // counted (and logged); the connection's own schedule covers it.
  void sendTo(const KeepAliveMessage& message, const Tuple& target, DialogUsageManager* tu);
  int keepAlivesRequested() const { return keepAlivesRequested_.load(); }

  // Closes the connection `flow` names (its flow key; without one, the
  // open connection with its address), as a TerminateFlow posted to the
  // stack asks. Nothing happens when it is gone already. Safe on any thread.
  void terminateFlow(const Tuple& flow);
  // A message for the stack; a TerminateFlow closes its connection, others
  // are ignored.
  void post(std::unique_ptr<Message> message);

  // Where the stack's own waits get their timers and read the time (the
  // default main context's GLib timers and monotonic clock unless set
  // before the stack starts): the watch over silent connections peers
  // opened (stack/inbound_connections.h). `start` runs its action once
  // after the delay unless the handle it returns is dropped first; `now`
  // gives the milliseconds of the timers' clock, on any thread.
  using StartTimer = std::function<std::shared_ptr<void>(unsigned delayMs, std::function<void()> action)>;
  using Clock = std::function<std::uint64_t()>;
  void setTimerSource(StartTimer start, Clock now);

  // The sofia side, for the dialog usage manager only.
  sofia::Agent& agent() { return *agent_; }

 private:
  std::unique_ptr<FdPollGrp> ownPollGrp_;
  FdPollGrp* pollGrp_;
  AsyncProcessHandler* handler_;
  DnsStub dnsStub_;
  std::unique_ptr<sofia::Agent> agent_;
  std::vector<std::unique_ptr<TcpBaseTransport>> transports_;
  mutable std::mutex mutex_;
  bool shutdown_ = false;
  std::atomic<int> keepAlivesRequested_{0};
};

}  // namespace resip
