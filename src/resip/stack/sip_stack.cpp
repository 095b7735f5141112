#include "resip/stack/sip_stack.h"

#include <climits>

#include "resip/stack/async_process_handler.h"
#include "resip/stack/log.h"
#include "resip/stack/sofia_agent.h"

namespace resip {

SipStack::SipStack(Security* security, const DnsStub::NameserverList& /*additionalNameservers*/,
                   AsyncProcessHandler* handler, bool /*stateless*/, void* /*socketFunc*/, void* /*compression*/,
                   FdPollGrp* pollGrp)
    : ownPollGrp_(pollGrp ? nullptr : new FdPollGrp),
      pollGrp_(pollGrp ? pollGrp : ownPollGrp_.get()),
      handler_(handler),
      agent_(new sofia::Agent(security)) {}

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

void ConnectionManager::gc(unsigned /*thresholdMs*/, unsigned /*maxToRemove*/) {
  // sofia closes its connections itself (idle or broken); see
  // Agent::retireConnections.
  stack_.agent().retireConnections();
  RESIP_LOG(Log::Debug, Log::Subsystem::TRANSPORT, "connection recycling requested; sofia closes them when idle");
}

void DnsStub::reloadDnsServers() {
  // sofia's resolver reads /etc/resolv.conf again whenever the file has
  // changed, before its next query; nothing is cached past that.
  ++reloads_;
  RESIP_LOG(Log::Debug, Log::Subsystem::DNS, "name servers reloaded");
}

}  // namespace resip
