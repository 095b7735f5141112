#include "resip/stack/sip_stack.h"

#include <arpa/inet.h>
#include <netinet/in.h>

#include <climits>

#include "resip/stack/async_process_handler.h"
#include "resip/stack/connection_flows.h"
#include "resip/stack/connection_terminated.h"
#include "resip/stack/log.h"
#include "resip/stack/sofia_agent.h"

namespace resip {

SipStack::SipStack(Security* security, const DnsStub::NameserverList& /*additionalNameservers*/,
                   AsyncProcessHandler* handler, bool /*stateless*/, void* /*socketFunc*/, void* /*compression*/,
                   FdPollGrp* pollGrp)
    : ownPollGrp_(pollGrp ? nullptr : new FdPollGrp),
      pollGrp_(pollGrp ? pollGrp : ownPollGrp_.get()),
      handler_(handler),
      agent_(new sofia::Agent(security)) {
  agent_->setPortMoved([this](TransportType type, int port) {
    for (const std::unique_ptr<TcpBaseTransport>& transport : transports_) {
      if (transport->transport() == type) transport->setPort(port);
    }
  });
}

SipStack::~SipStack() = default;

Transport* SipStack::addTransport(TransportType type, int port, IpVersion version, StunSetting /*stun*/,
                                  const std::string& ipInterface, const std::string& /*sipDomainname*/,
                                  const std::string& /*privateKeyPassPhrase*/, SecurityTypes::SSLType /*sslType*/,
                                  unsigned /*transportFlags*/, const std::string& /*certificateFilename*/,
                                  const std::string& /*privateKeyFilename*/,
                                  SecurityTypes::TlsClientVerificationMode /*cvm*/, bool /*useEmailAsSIP*/,
                                  void* /*wsConnectionValidator*/, void* /*wsCookieContextFactory*/,
                                  const std::string& /*netNs*/) {
  agent_->addTransport(type, version, port, ipInterface);
  transports_.push_back(std::make_unique<TcpBaseTransport>(*this, type, version, port, ipInterface));
  return transports_.back().get();
}

void SipStack::setTimerSource(StartTimer start, Clock now) { agent_->setTimerSource(std::move(start), std::move(now)); }

unsigned int SipStack::getTimeTillNextProcessMS() const {
  // sofia's own thread runs every transaction and transport timer.
  return UINT_MAX;
}

void SipStack::processTimers() {}

void SipStack::shutdown() {
  std::lock_guard<std::mutex> lock(mutex_);
  shutdown_ = true;
}

bool SipStack::isShutdown() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return shutdown_;
}

void SipStack::wakeUp() {
  if (handler_) handler_->handleProcessNotification();
}

void SipStack::sendTo(const KeepAliveMessage& /*message*/, const Tuple& target, DialogUsageManager* /*tu*/) {
  ++keepAlivesRequested_;
  RESIP_LOG(Log::Debug, Log::Subsystem::TRANSPORT, "keep-alive for " << target << " left to the connection's schedule");
}

namespace {

// `agent`'s connection with the address of `flow`, for a tuple without a key.
unsigned long KeyByAddress(const Tuple& flow, const void* agent) {
  const std::string host = flow.presentationFormat().str();
  sockaddr_storage address{};
  if (flow.isV6()) {
    auto& v6 = reinterpret_cast<sockaddr_in6&>(address);
    v6.sin6_family = AF_INET6;
    v6.sin6_port = htons(static_cast<std::uint16_t>(flow.getPort()));
    if (inet_pton(AF_INET6, host.c_str(), &v6.sin6_addr) != 1) return 0;
    return flows::KeyOf(reinterpret_cast<sockaddr*>(&v6), sizeof v6, agent);
  }
  auto& v4 = reinterpret_cast<sockaddr_in&>(address);
  v4.sin_family = AF_INET;
  v4.sin_port = htons(static_cast<std::uint16_t>(flow.getPort()));
  if (inet_pton(AF_INET, host.c_str(), &v4.sin_addr) != 1) return 0;
  return flows::KeyOf(reinterpret_cast<sockaddr*>(&v4), sizeof v4, agent);
}

}  // namespace

void SipStack::terminateFlow(const Tuple& flow) {
  const unsigned long key = flow.mFlowKey ? flow.mFlowKey : KeyByAddress(flow, agent_->nua());
  const bool closed = key && flows::Close(key);
  RESIP_LOG(Log::Info, Log::Subsystem::TRANSPORT,
            "terminate flow " << flow << (closed ? ": closed" : ": no such connection"));
}

void SipStack::post(std::unique_ptr<Message> message) {
  if (const auto* terminate = dynamic_cast<const TerminateFlow*>(message.get())) terminateFlow(terminate->getFlow());
}

void ConnectionManager::gc(unsigned thresholdMs, unsigned maxToRemove, unsigned long madeUpTo) {
  stack_.agent().retireConnections();
  // sofia sees each one end as a broken connection and opens a new one
  // for the next request. Only this stack's: another user agent in the
  // process keeps its own.
  const unsigned closed = flows::CloseIdle(thresholdMs, maxToRemove, stack_.agent().nua(), madeUpTo);
  RESIP_LOG(Log::Info, Log::Subsystem::TRANSPORT,
            "closed " << closed << " connection(s) idle for more than " << thresholdMs << " ms");
}

unsigned long ConnectionManager::NewestConnection() { return flows::NewestKey(); }

void DnsStub::reloadDnsServers() {
  // sofia's resolver reads /etc/resolv.conf again whenever the file has
  // changed, before its next query; nothing is cached past that.
  ++reloads_;
  RESIP_LOG(Log::Debug, Log::Subsystem::DNS, "name servers reloaded");
}

}  // namespace resip
