#include "brisolutils/log_mask.h"
#include "resip/stack/sofia_agent.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <glib.h>
#include <openssl/x509_vfy.h>
#include <sofia-sip/nta_tag.h>
#include <sofia-sip/nua_tag.h>
#include <sofia-sip/su_glib.h>
#include <sofia-sip/su_log.h>
#include <sofia-sip/tport_tag.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstdarg>
#include <cstring>
#include <mutex>

#include "resip/sofia_message.h"
#include "resip/stack/connection_flows.h"
#include "resip/stack/dns_util.h"
#include "resip/stack/log.h"
#include "resip/stack/security.h"
#include "resip/stack/sip_message_class.h"
#include "resip/stack/tls_identity.h"
#include "resip/stack/unreadable_streams.h"

extern "C" {
extern su_log_t tport_log[];
extern su_log_t nta_log[];
extern su_log_t nua_log[];
extern su_log_t su_log_default[];
}

namespace resip {
namespace sofia {

namespace {

// The largest message sofia reads whole. One over it is answered 413 as
// soon as its headers are in, and sofia then reads nothing more on that
// connection (it cannot find the next message without the body it will not
// keep); one below it is read whole, so a request the dialog usage manager
// refuses for its body (over 1 MiB) leaves the connection in step. The
// largest the program takes is a presence list's full state, which sofia
// answers itself: 2000 members with documents of up to 4 KB.
constexpr unsigned kMaxMessageBytes = 8u << 20;

// sofia's T1 when the parameters name none.
constexpr unsigned kDefaultT1Ms = 500;

// sofia's library state is process-wide: the first agent starts it, the
// last one ends it, and sofia's log output goes to the layer's log.
std::mutex g_libraryMutex;
int g_libraryUsers = 0;

// The securities of the running agents, told of failed certificate checks.
std::mutex g_observersMutex;
std::vector<Security*> g_observers;

void ReportVerificationFailure(long error, int depth, const std::string& subject) {
  std::lock_guard<std::mutex> lock(g_observersMutex);
  for (Security* security : g_observers) security->onVerificationFailure(error, depth, subject);
}

// sofia reports a refused certificate only in its log, as
//   "-Error with certificate at depth: 0", "  issuer   = …",
//   "  subject  = /O=…/CN=…", "  err 20:unable to get local issuer certificate"
// and a verified certificate that does not name the server it was asked for
// as "tls_post_connection_check(0x…): Peer Subject Mismatch (<server>)",
// so those lines are read back into a report to the securities.
void WatchForVerificationFailure(const std::string& line) {
  thread_local int depth = -1;
  thread_local std::string subject;
  static const std::string kDepth = "-Error with certificate at depth: ";
  static const std::string kSubject = "  subject  = ";
  static const std::string kError = "  err ";
  static const std::string kMismatch = ": Peer Subject Mismatch (";
  const std::string::size_type mismatch = line.find(kMismatch);
  if (mismatch != std::string::npos && line.back() == ')') {
    const std::string::size_type from = mismatch + kMismatch.size();
    ReportVerificationFailure(X509_V_ERR_HOSTNAME_MISMATCH, 0, line.substr(from, line.size() - 1 - from));
  } else if (line.compare(0, kDepth.size(), kDepth) == 0) {
    depth = std::atoi(line.c_str() + kDepth.size());
    subject.clear();
  } else if (depth >= 0 && line.compare(0, kSubject.size(), kSubject) == 0) {
    subject = line.substr(kSubject.size());
  } else if (depth >= 0 && line.compare(0, kError.size(), kError) == 0) {
    ReportVerificationFailure(std::atol(line.c_str() + kError.size()), depth, subject);
    depth = -1;
  }
}

void Redirect(void* /*stream*/, const char* format, va_list args) {
  // sofia writes a line in one or several pieces; keep them per thread.
  thread_local std::string pending;
  char buffer[1024];
  std::vsnprintf(buffer, sizeof buffer, format, args);
  pending += buffer;
  std::string::size_type end;
  while ((end = pending.find('\n')) != std::string::npos) {
    const std::string line = pending.substr(0, end);
    pending.erase(0, end + 1);
    if (line.empty()) continue;
    WatchForVerificationFailure(line);
    WatchForUnreadableStream(line);
    // sofia's lines carry whole messages when it dumps them.
    RESIP_LOG(Log::Stack, Log::Subsystem::TRANSPORT, brisol::MaskCredentials(line));
  }
}

void AcquireLibrary() {
  std::lock_guard<std::mutex> lock(g_libraryMutex);
  if (g_libraryUsers++ > 0) return;
  su_init();
  for (su_log_t* log : {su_log_default, tport_log, nta_log, nua_log}) su_log_redirect(log, Redirect, nullptr);
  // The line naming a connection that cannot be read any further is on
  // level 3 of sofia's transaction log (its default); a quieter level
  // asked for by environment would leave such connections open.
  su_log_init(nta_log);
  const unsigned level = nta_log->log_init > 1 ? nta_log->log_level : su_log_default->log_level;
  if (level < 3) su_log_set_level(nta_log, 3);
}

void ReleaseLibrary() {
  std::lock_guard<std::mutex> lock(g_libraryMutex);
  if (--g_libraryUsers > 0) return;
  su_deinit();
}

}  // namespace

PortHold::PortHold(IpVersion version, int port, const std::string& ipInterface) {
  const int family = version == V4 ? AF_INET : AF_INET6;
  const int fd = socket(family, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return;
  const int on = 1;
  setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  bool ok = false;
  if (version == V4) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_ANY);
    if (ipInterface.empty() || inet_pton(AF_INET, ipInterface.c_str(), &address.sin_addr) == 1) {
      ok = bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    }
  } else {
    setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, &on, sizeof on);
    sockaddr_in6 address{};
    address.sin6_family = AF_INET6;
    address.sin6_port = htons(static_cast<std::uint16_t>(port));
    address.sin6_addr = in6addr_any;
    if (ipInterface.empty() || inet_pton(AF_INET6, ipInterface.c_str(), &address.sin6_addr) == 1) {
      ok = bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    }
  }
  // Listening is what keeps others off: a port that is only bound can be
  // bound again by any program that asks for address reuse.
  if (ok && listen(fd, 1) == 0) {
    fd_ = fd;
  } else {
    close(fd);
  }
}

PortHold::~PortHold() { release(); }

PortHold::PortHold(PortHold&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }

PortHold& PortHold::operator=(PortHold&& other) noexcept {
  if (this != &other) {
    release();
    fd_ = other.fd_;
    other.fd_ = -1;
  }
  return *this;
}

void PortHold::release() {
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
}

Agent::Agent(Security* security) : security_(security) {
  AcquireLibrary();
  root_ = su_glib_root_create(this);
  if (!root_) {
    ReleaseLibrary();
    throw Transport::Exception("cannot create the sofia root", __FILE__, __LINE__);
  }
  GSource* source = su_glib_root_gsource(root_);
  g_source_attach(source, g_main_context_default());
}

Agent::~Agent() {
  sink_ = nullptr;
  if (nua_ && runShutdown(5000)) destroy();
  {
    std::lock_guard<std::mutex> lock(g_observersMutex);
    g_observers.erase(std::remove(g_observers.begin(), g_observers.end(), security_), g_observers.end());
  }
  if (nua_) {
    // sofia did not finish: its thread may still use the root, so both are
    // left to the process's end rather than freed under it. The root stays
    // on the main loop, so that sofia ends its shutdown (and lets its
    // sockets go), but what it still dispatches (the shutdown's end, a late
    // answer) must reach nothing of this agent: the next engine's loop
    // crashed on it.
    target_->agent = nullptr;
    static_cast<void>(target_.release());
    flows::ForgetAgent(nua_);
    RESIP_LOG(Log::Crit, Log::Subsystem::STACK, "sofia did not shut down in time; leaving it");
  } else {
    su_root_destroy(root_);
  }
  ReleaseLibrary();
}

void Agent::addTransport(TransportType type, IpVersion version, int port, const std::string& ipInterface) {
  if (nua_) throw Transport::Exception("transports are added before the stack starts", __FILE__, __LINE__);
  if (type != TCP && type != TLS) throw Transport::Exception("only TCP and TLS are supported", __FILE__, __LINE__);
  if (port <= 0 || port > 65535) throw Transport::Exception("port out of range", __FILE__, __LINE__);
  for (const Listener& l : listeners_) {
    if (l.type == type && l.version == version) {
      throw Transport::Exception("transport already added", __FILE__, __LINE__);
    }
    if (l.type == type && l.port != port) {
      throw Transport::Exception("this transport listens on another port of the other family", __FILE__, __LINE__);
    }
  }
  PortHold hold(version, port, ipInterface);
  if (!hold.held()) {
    throw Transport::Exception("port " + std::to_string(port) + " cannot be bound", __FILE__, __LINE__);
  }
  listeners_.push_back({type, version, port, ipInterface, std::move(hold)});
}

int Agent::portOf(TransportType type) const {
  for (const Listener& l : listeners_) {
    if (l.type == type) return l.port;
  }
  return 0;
}

bool Agent::hasFamily(TransportType type, IpVersion version) const {
  for (const Listener& l : listeners_) {
    if (l.type == type && l.version == version) return true;
  }
  return false;
}

std::string Agent::UrlFor(TransportType type) const {
  const bool v4 = hasFamily(type, V4);
  const bool v6 = hasFamily(type, V6);
  std::string host = "*";
  for (const Listener& l : listeners_) {
    // An explicit interface names one address; sofia cannot mix that with
    // the other family on the same transport.
    if (l.type == type && !l.ipInterface.empty()) {
      host = l.version == V6 ? "[" + l.ipInterface + "]" : l.ipInterface;
    }
  }
  if (host == "*" && v4 != v6) host = v4 ? "0.0.0.0" : "[::]";
  const std::string scheme = type == TLS ? "sips:" : "sip:";
  const std::string transport = type == TLS ? "tls" : "tcp";
  return scheme + host + ":" + std::to_string(portOf(type)) + ";transport=" + transport;
}

std::string Agent::Urls(bool tcp, bool tls) const {
  return tcp && tls ? UrlFor(TCP) + " " + UrlFor(TLS) : UrlFor(tcp ? TCP : TLS);
}

void Agent::start(EventSink* sink, const tagi_t* params) {
  if (nua_) return;
  sink_ = sink;
  const bool tcp = portOf(TCP) != 0;
  const bool tls = portOf(TLS) != 0 && security_ != nullptr;
  if (!tcp && !tls) throw Transport::Exception("no transport to start", __FILE__, __LINE__);
  if (security_) {
    security_->preload();
    std::lock_guard<std::mutex> lock(g_observersMutex);
    g_observers.push_back(security_);
  }
  // Without a certificate folder sofia would read the user's own. The
  // folder given holds the trusted certificates and a key of the run's own,
  // so that peers (the registrar calling a user registered over TLS) can
  // open TLS connections to the listener (tls_identity.h).
  const std::string trusted = security_ ? security_->caDirectory() : std::string();
  std::string certificates = !trusted.empty() ? trusted : std::string("/nonexistent");
  if (tls && !identity_) {
    try {
      identity_ = std::make_unique<TlsIdentity>(trusted, DnsUtil::getLocalHostName());
    } catch (const std::exception& e) {
      RESIP_LOG(Log::Err, Log::Subsystem::STACK,
                "the TLS listener has no certificate (" << e.what() << "): it takes no connections");
    }
  }
  if (identity_) certificates = identity_->directory();
  // Verifying means the chain and the name: the server's certificate must
  // name (subject alternative name, or common name) the host or address the
  // request went to, so a certificate of any other server fails.
  const unsigned policy =
      security_ && security_->verifiesPeer() ? TPTLS_VERIFY_SUBJECTS_OUT : TPTLS_VERIFY_NONE;
  // A message whose end never comes is given up 64·T1 after its last bytes
  // (RFC 4475), and a connection peers opened is closed once it has framed
  // no message for as long (inbound_connections.h).
  const tagi_t* t1 = params ? tl_find(params, ntatag_sip_t1) : nullptr;
  const unsigned boundMs = 64u * (t1 && t1->t_value ? static_cast<unsigned>(t1->t_value) : kDefaultT1Ms);
  InboundConnections::Limits limits = inbound_.limits();
  limits.silenceMs = boundMs;
  inbound_.setLimits(limits);
  InboundConnections::RaiseDescriptorLimit();

  for (int attempt = 1;; ++attempt) {
    const std::string tcpUrl = tcp ? UrlFor(TCP) : std::string();
    const std::string tlsUrl = tls ? UrlFor(TLS) : std::string();
    // With no TCP transport sofia would bind its defaults (UDP included), so
    // the TLS URL then takes the first place.
    const char* first = tcp ? tcpUrl.c_str() : tlsUrl.c_str();
    const char* second = tcp && tls ? tlsUrl.c_str() : nullptr;
    const std::string urls = Urls(tcp, tls);

    // sofia can neither take over a bound socket nor report the port of a
    // second transport it picked itself: the ports are let go just before
    // it binds them again.
    for (Listener& l : listeners_) l.hold.release();
    if (beforeBind_) beforeBind_();

    // The thread sofia runs this agent on tells its connections from those
    // of other agents in the process.
    flows::AgentStart start;
    nua_ = nua_create(root_, &Agent::Callback, static_cast<nua_magic_t*>(target_.get()),
                      NUTAG_URL(first),
                      TAG_IF(second != nullptr, NUTAG_SIPS_URL(second)),
                      TAG_IF(tls, NUTAG_CERTIFICATE_DIR(certificates.c_str())),
                      TAG_IF(tls, TPTAG_TLS_VERIFY_POLICY(policy)),
                      // A connection that closes under a request fails it
                      // at once (503, as a refused connection does) instead
                      // of at its transaction timeout: a TLS handshake whose
                      // server certificate was refused ends that way.
                      TPTAG_SDWN_ERROR(1),
                      TPTAG_TIMEOUT(boundMs),
                      NTATAG_MAXSIZE(kMaxMessageBytes),
                      NTATAG_MCLASS(MessageClass()),
                      // The text of each received header is kept, so the
                      // program reads a message from what arrived.
                      NTATAG_SIPFLAGS(sofia::kReceiveFlags),
                      TAG_NEXT(params));
    if (nua_) {
      if (!start.name(nua_)) {
        RESIP_LOG(Log::Warning, Log::Subsystem::STACK, "the stack's thread was not seen: its connections are not told apart");
      }
      RESIP_LOG(Log::Info, Log::Subsystem::STACK, "stack started: " << urls);
      inbound_.listenOn({portOf(TCP), portOf(TLS)}, {portOf(TLS)});
      if (startTimer_ && clock_) {
        inbound_.watch(startTimer_, clock_);
      } else {
        inbound_.watch(InboundConnections::StartGlibTimer, InboundConnections::GlibClock);
      }
      return;
    }
    if (attempt == kStartTries || !MoveTakenPorts(tcp, tls)) {
      RESIP_LOG(Log::Err, Log::Subsystem::STACK,
                "sofia could not start on " << urls << " (try " << attempt << " of " << kStartTries
                                            << "); giving up");
      throw Transport::Exception("sofia refused to start its user agent", __FILE__, __LINE__);
    }
    // Its ports are held again (the moved ones on their new ports): the
    // next try binds what the records now name.
    RESIP_LOG(Log::Warning, Log::Subsystem::STACK,
              "sofia could not start on " << urls << " (try " << attempt << " of " << kStartTries
                                          << "); trying " << Urls(tcp, tls));
  }
}

bool Agent::HoldAll(TransportType type, int port) {
  std::vector<PortHold> holds;
  for (const Listener& l : listeners_) {
    if (l.type != type) continue;
    holds.emplace_back(l.version, port, l.ipInterface);
    if (!holds.back().held()) return false;
  }
  auto hold = holds.begin();
  for (Listener& l : listeners_) {
    if (l.type == type) l.hold = std::move(*hold++);
  }
  return true;
}

bool Agent::MoveTakenPorts(bool tcp, bool tls) {
  // Every port still free is taken back first, so that a search below
  // cannot land on a port of another of the stack's own transports.
  for (Listener& l : listeners_) l.hold = PortHold(l.version, l.port, l.ipInterface);
  for (const TransportType type : {TCP, TLS}) {
    if (!(type == TCP ? tcp : tls)) continue;
    const bool taken = std::any_of(listeners_.begin(), listeners_.end(),
                                   [type](const Listener& l) { return l.type == type && !l.hold.held(); });
    if (!taken) continue;
    const int from = portOf(type);
    const char* name = type == TLS ? "TLS" : "TCP";
    for (Listener& l : listeners_) {
      if (l.type == type) l.hold.release();
    }
    int port = from + 2;
    while (port < 65535 && !HoldAll(type, port)) port += 2;
    if (port >= 65535) {
      RESIP_LOG(Log::Err, Log::Subsystem::STACK,
                "port " << from << " of " << name << " was taken and no port above it is free");
      return false;
    }
    for (Listener& l : listeners_) {
      if (l.type == type) l.port = port;
    }
    RESIP_LOG(Log::Warning, Log::Subsystem::STACK,
              "port " << from << " of " << name << " was taken before sofia bound it; moving to " << port);
    if (portMoved_) portMoved_(type, port);
  }
  return true;
}

int Agent::step() {
  const int before = events_;
  su_root_step(root_, 0);
  return events_ - before;
}

void Agent::beginShutdown() {
  if (!nua_ || shutdownStarted_) return;
  shutdownStarted_ = true;
  nua_shutdown(nua_);
}

void Agent::destroy() {
  if (!nua_ || !shutdownDone_) return;
  flows::ForgetAgent(nua_);
  nua_destroy(nua_);
  nua_ = nullptr;
}

bool Agent::runShutdown(int timeoutMs) {
  if (!nua_) return true;
  beginShutdown();
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (!shutdownDone_ && std::chrono::steady_clock::now() < deadline) su_root_step(root_, 20);
  return shutdownDone_;
}

namespace {

// The source address the kernel picks for datagrams to `to`: connecting a
// datagram socket sends nothing. Empty when there is no route.
std::string SourceTowards(const sockaddr* to, socklen_t length) {
  const int fd = socket(to->sa_family, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return std::string();
  sockaddr_storage local{};
  socklen_t localLength = sizeof local;
  std::string address;
  if (connect(fd, to, length) == 0 && getsockname(fd, reinterpret_cast<sockaddr*>(&local), &localLength) == 0) {
    char text[INET6_ADDRSTRLEN] = {};
    const void* bytes = local.ss_family == AF_INET6
                            ? static_cast<const void*>(&reinterpret_cast<const sockaddr_in6*>(&local)->sin6_addr)
                            : static_cast<const void*>(&reinterpret_cast<const sockaddr_in*>(&local)->sin_addr);
    // Without brackets, as a URI keeps its host.
    if (inet_ntop(local.ss_family, bytes, text, sizeof text)) address = text;
  }
  close(fd);
  return address;
}

}  // namespace

std::string Agent::contactHost(const std::string& towards) const {
  for (const Listener& l : listeners_) {
    if (!l.ipInterface.empty()) return l.ipInterface;
  }
  std::string host = towards;
  if (host.size() > 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
  sockaddr_in v4{};
  v4.sin_family = AF_INET;
  v4.sin_port = htons(5060);
  sockaddr_in6 v6{};
  v6.sin6_family = AF_INET6;
  v6.sin6_port = htons(5060);
  std::string source;
  if (inet_pton(AF_INET6, host.c_str(), &v6.sin6_addr) == 1) {
    source = SourceTowards(reinterpret_cast<const sockaddr*>(&v6), sizeof v6);
  } else {
    // A name, or nothing: where the default route leads (a documentation
    // address, never one of this machine's own).
    if (inet_pton(AF_INET, host.c_str(), &v4.sin_addr) != 1) inet_pton(AF_INET, "203.0.113.1", &v4.sin_addr);
    source = SourceTowards(reinterpret_cast<const sockaddr*>(&v4), sizeof v4);
  }
  return source.empty() ? std::string("127.0.0.1") : source;
}

void Agent::Callback(nua_event_t event, int status, const char* phrase, nua_t* /*nua*/, nua_magic_t* magic,
                     nua_handle_t* nh, nua_hmagic_t* hmagic, const sip_t* sip, tagi_t tags[]) {
  Agent* self = static_cast<CallbackTarget*>(magic)->agent;
  if (self == nullptr) return;
  ++self->events_;
  if (event == nua_r_shutdown && status >= 200) self->shutdownDone_ = true;
  if (self->sink_) self->sink_->onSofiaEvent({event, status, phrase, nh, hmagic, sip, tags});
}

}  // namespace sofia
}  // namespace resip
