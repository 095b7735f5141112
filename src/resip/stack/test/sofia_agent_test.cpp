#include "resip/stack/sofia_agent.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <sofia-sip/nta_tag.h>
#include <sofia-sip/nua_tag.h>
#include <sofia-sip/sip_status.h>

#include <algorithm>
#include <memory>
#include <mutex>
#include <ostream>
#include <tuple>
#include <utility>
#include <vector>

#include "kamailio_peer.h"
#include "resip/stack/log.h"
#include "resip/stack/security.h"
#include "resip/stack/sip_stack.h"
#include "support/free_port.h"
#include "support/glib_loop.h"
#include "support/temp_dir.h"
#include "support/test_pki.h"

namespace {

// Records the final answer of one OPTIONS request.
class AnswerSink : public resip::sofia::EventSink {
 public:
  void onSofiaEvent(const resip::sofia::Event& e) override {
    if (e.event == nua_r_options && e.status >= 200) status = e.status;
  }
  int status = 0;
};

// Keeps the reports of refused certificates.
class RecordingSecurity : public resip::Security {
 public:
  using resip::Security::Security;
  void onVerificationFailure(long error, int depth, const std::string& subject) override {
    failures.push_back({error, depth, subject});
  }
  struct Failure {
    long error;
    int depth;
    std::string subject;
    bool operator==(const Failure& o) const { return error == o.error && depth == o.depth && subject == o.subject; }
  };
  std::vector<Failure> failures;
};

std::ostream& operator<<(std::ostream& out, const RecordingSecurity::Failure& f) {
  return out << "{" << f.error << ", " << f.depth << ", " << f.subject << "}";
}

// Asks a TLS peer on loopback of the given family for OPTIONS through a
// stack with the given security and returns the final status (0: none
// within the time).
int OptionsOverTls(resip::Security& security, int tlsPort, bool v6 = false) {
  // The program's T1: a request that is not failed at once would only end
  // at its transaction timeout, 32 s later, past the wait below.
  const tagi_t params[] = {{NTATAG_SIP_T1(500)}, {TAG_END()}};
  resip::SipStack stack(&security);
  const int base = testsupport::FreeTcpPorts(2);
  const char* address = v6 ? "::1" : "127.0.0.1";
  const resip::IpVersion version = v6 ? resip::V6 : resip::V4;
  stack.addTransport(resip::TCP, base, version, resip::StunDisabled, address);
  stack.addTransport(resip::TLS, base + 1, version, resip::StunDisabled, address);
  AnswerSink sink;
  stack.agent().start(&sink, params);
  const std::string host = v6 ? "[::1]" : "127.0.0.1";
  const std::string target = "sip:" + host + ":" + std::to_string(tlsPort) + ";transport=tls";
  nua_handle_t* nh = nua_handle(stack.agent().nua(), nullptr, SIPTAG_TO_STR(target.c_str()), TAG_END());
  nua_options(nh, NUTAG_URL(target.c_str()), TAG_END());
  testsupport::RunLoopUntil([&] { return sink.status != 0; }, std::chrono::milliseconds(5000));
  nua_handle_destroy(nh);
  return sink.status;
}

enum class ServerCert { Trusted, TrustedForAnotherServer, TrustedAddressOnly, Foreign, SelfSigned };

struct TlsCase {
  const char* name;
  ServerCert cert;
  bool verify;
  bool v6;
  int status;  // 503: failed at once, as a refused connection is
  std::vector<RecordingSecurity::Failure> failures;
};

class SofiaAgentTlsTest : public ::testing::TestWithParam<TlsCase> {
 protected:
  testsupport::TempDir dir_;
  testsupport::TestPki pki_{dir_.Path() / "pki"};
};

TEST_P(SofiaAgentTlsTest, ChecksTheServersChainAndNameOnlyWhileVerifying) {
  const TlsCase& c = GetParam();
  const std::pair<boost::filesystem::path, boost::filesystem::path> files[] = {
      {pki_.ServerCert(), pki_.ServerKey()},
      {pki_.ElsewhereCert(), pki_.ElsewhereKey()},
      {pki_.AddressOnlyCert(), pki_.AddressOnlyKey()},
      {pki_.ForeignCert(), pki_.ForeignKey()},
      {pki_.SelfSignedCert(), pki_.SelfSignedKey()}};
  const auto& [cert, key] = files[static_cast<int>(c.cert)];
  sipfixture::KamailioPeer kamailio({cert, key});
  RecordingSecurity security("HIGH:-COMPLEMENTOFDEFAULT");
  security.setPeerVerification(c.verify, c.verify ? pki_.CaDir().string() : std::string());

  EXPECT_EQ(OptionsOverTls(security, kamailio.TlsPort(), c.v6), c.status);
  EXPECT_EQ(security.failures, c.failures);
  EXPECT_EQ(kamailio.Log().find("REQ OPTIONS") != std::string::npos, c.status == 200);
}

const RecordingSecurity::Failure kNoIssuer{20, 0, "/O=VozeRudiv tests/CN=localhost"};  // unable to get local issuer certificate
const RecordingSecurity::Failure kNotNamed4{62, 0, "127.0.0.1"};                       // hostname mismatch
const RecordingSecurity::Failure kNotNamed6{62, 0, "[::1]"};

INSTANTIATE_TEST_SUITE_P(
    Certificates, SofiaAgentTlsTest,
    ::testing::Values(
        TlsCase{"Trusted", ServerCert::Trusted, true, false, 200, {}},
        TlsCase{"TrustedOverIpv6", ServerCert::Trusted, true, true, 200, {}},
        TlsCase{"TrustedForAnotherServer", ServerCert::TrustedForAnotherServer, true, false, 503, {kNotNamed4}},
        TlsCase{"TrustedForAnotherServerOverIpv6", ServerCert::TrustedForAnotherServer, true, true, 503, {kNotNamed6}},
        // sofia reads no IP-address name: an address must be a DNS name or
        // the common name of the certificate.
        TlsCase{"TrustedNamingTheAddressOnlyAsIp", ServerCert::TrustedAddressOnly, true, false, 503, {kNotNamed4}},
        TlsCase{"ForeignAuthority", ServerCert::Foreign, true, false, 503, {kNoIssuer}},
        TlsCase{"SelfSignedUnverified", ServerCert::SelfSigned, false, false, 200, {}},
        TlsCase{"AnotherServerUnverified", ServerCert::TrustedForAnotherServer, false, false, 200, {}}),
    [](const ::testing::TestParamInfo<TlsCase>& info) { return std::string(info.param.name); });

TEST(SofiaAgentTest, ARefusedConnectionFailsTheRequestAtOnce) {
  resip::Security security("HIGH:-COMPLEMENTOFDEFAULT");
  EXPECT_EQ(OptionsOverTls(security, testsupport::FreeTcpPort()), 503);
}

TEST(SofiaAgentTest, UdpAndASecondListenerOfOneFamilyAreRefused) {
  resip::SipStack stack;
  const int port = testsupport::FreeTcpPorts(4);
  EXPECT_THROW(stack.addTransport(resip::UDP, port), resip::Transport::Exception);
  stack.addTransport(resip::TCP, port, resip::V4);
  EXPECT_THROW(stack.addTransport(resip::TCP, port + 2, resip::V4), resip::Transport::Exception);
  EXPECT_THROW(stack.addTransport(resip::TCP, port + 2, resip::V6), resip::Transport::Exception);
  EXPECT_NO_THROW(stack.addTransport(resip::TCP, port, resip::V6));
}

TEST(SofiaAgentTest, ATransportHoldsItsPortFromTheMomentItIsAddedUntilSofiaHasIt) {
  struct Family {
    resip::IpVersion version;
    const char* address;
  };
  for (const Family family : {Family{resip::V4, "127.0.0.1"}, Family{resip::V6, "::1"}}) {
    SCOPED_TRACE(family.address);
    resip::SipStack stack;
    const int port = testsupport::FreeTcpPort();
    stack.addTransport(resip::TCP, port, family.version, resip::StunDisabled, family.address);

    // Another program that wants the port before the stack starts, and
    // would keep it.
    const resip::sofia::PortHold other(family.version, port, family.address);
    EXPECT_FALSE(other.held());

    AnswerSink sink;
    EXPECT_NO_THROW(stack.agent().start(&sink, nullptr));
    EXPECT_TRUE(stack.agent().started());
    EXPECT_FALSE(resip::sofia::PortHold(family.version, port, family.address).held());
  }
}

// The SIP layer's records of one test, kept while it runs.
class RecordingLog : public resip::Log::ExternalLogger {
 public:
  RecordingLog() { resip::Log::initialize(resip::Log::OnlyExternal, resip::Log::Info, "test", nullptr, this); }
  ~RecordingLog() override { resip::Log::reset(); }
  bool operator()(resip::Log::Level, const resip::Log::Subsystem&, const std::string&, const char*, int,
                  const std::string& message, const std::string&) override {
    std::lock_guard<std::mutex> lock(mutex_);
    lines_.push_back(message);
    return false;
  }
  int Count(const std::string& text) const {
    std::lock_guard<std::mutex> lock(mutex_);
    return static_cast<int>(std::count_if(lines_.begin(), lines_.end(),
                                          [&](const std::string& l) { return l.find(text) != std::string::npos; }));
  }

 private:
  mutable std::mutex mutex_;
  std::vector<std::string> lines_;
};

// A TCP peer on loopback that takes connections and never answers.
class SilentPeer {
 public:
  SilentPeer() : port_(testsupport::FreeTcpPort()) {
    listener_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port_));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    listening_ = bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 && listen(listener_, 4) == 0;
  }
  ~SilentPeer() {
    Hang();
    close(listener_);
  }
  bool Listening() const { return listening_; }
  int Port() const { return port_; }
  // Whether a connection came (taken here, and kept open without a word).
  bool Connected() {
    pollfd ready = {listener_, POLLIN, 0};
    if (poll(&ready, 1, 0) == 1) connection_ = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    return connection_ >= 0;
  }
  // Closes the connection: what sofia had pending on it fails at once.
  void Hang() {
    if (connection_ >= 0) close(connection_);
    connection_ = -1;
  }

 private:
  int port_;
  int listener_ = -1;
  int connection_ = -1;
  bool listening_ = false;
};

// An agent ended while sofia still shuts down (a registration no registrar
// answers) leaves sofia running on the main loop. What it dispatches later
// (here: the registration failing once its connection closes, and the
// shutdown's end) must not reach the agent's freed memory, which another
// object already holds.
TEST(SofiaAgentTest, WhatSofiaDispatchesAfterItsAgentEndedReachesNothing) {
  SilentPeer registrar;
  ASSERT_TRUE(registrar.Listening());
  auto agent = std::make_unique<resip::sofia::Agent>(nullptr);
  const int port = testsupport::FreeTcpPort();
  agent->addTransport(resip::TCP, resip::V4, port, "127.0.0.1");
  AnswerSink sink;
  agent->start(&sink, nullptr);
  const std::string target = "sip:127.0.0.1:" + std::to_string(registrar.Port()) + ";transport=tcp";
  nua_handle_t* nh = nua_handle(agent->nua(), nullptr, SIPTAG_TO_STR("sip:alice@127.0.0.1"), TAG_END());
  nua_register(nh, NUTAG_REGISTRAR(target.c_str()), SIPTAG_FROM_STR("sip:alice@127.0.0.1"), TAG_END());
  ASSERT_TRUE(testsupport::RunLoopUntil([&] { return registrar.Connected(); }, std::chrono::milliseconds(10000)));
  // The registration is still waiting: the shutdown waits for it, and the
  // handle goes with the user agent left running.
  {
    RecordingLog log;
    agent.reset();
    EXPECT_EQ(log.Count("sofia did not shut down in time; leaving it"), 1);
  }
  // The freed agent's memory in other hands, as it soon is in a program.
  std::vector<std::unique_ptr<char[]>> others;
  for (int i = 0; i < 8; ++i) {
    others.push_back(std::make_unique<char[]>(sizeof(resip::sofia::Agent)));
    std::fill_n(others.back().get(), sizeof(resip::sofia::Agent), '\xff');
  }
  registrar.Hang();
  // Until sofia's shutdown has ended: it lets its port go.
  EXPECT_TRUE(testsupport::RunLoopUntil([&] { return resip::sofia::PortHold(resip::V4, port, "127.0.0.1").held(); },
                                        std::chrono::milliseconds(20000)));
  for (const auto& other : others) {
    EXPECT_EQ(std::count(other.get(), other.get() + sizeof(resip::sofia::Agent), '\xff'),
              static_cast<std::ptrdiff_t>(sizeof(resip::sofia::Agent)))
        << "written to after the agent ended";
  }
}

// Another program that takes the ports of the given transport types in
// the moment between the stack letting them go and sofia binding them, on
// each of the stack's first `times` tries.
struct PortThief {
  PortThief(resip::sofia::Agent& agent, std::vector<resip::TransportType> types, int times)
      : agent(agent), types(std::move(types)), times(times) {
    agent.setBeforeBind([this] { Take(); });
  }
  void Take() {
    if (tries++ >= times) return;
    for (const resip::TransportType type : types) {
      taken.emplace_back(resip::V4, agent.portOf(type), "127.0.0.1");
      EXPECT_TRUE(taken.back().held()) << "port " << agent.portOf(type);
    }
  }
  resip::sofia::Agent& agent;
  std::vector<resip::TransportType> types;
  int times;
  int tries = 0;
  std::vector<resip::sofia::PortHold> taken;
};

struct RaceCase {
  const char* name;
  std::vector<resip::TransportType> taken;
  int times;  // tries on which the ports are taken
  bool starts;
};

class SofiaAgentPortRaceTest : public ::testing::TestWithParam<RaceCase> {};

TEST_P(SofiaAgentPortRaceTest, APortTakenBeforeSofiaBindsItMovesTheTransportToTheNextFreePort) {
  const RaceCase& c = GetParam();
  RecordingLog log;
  resip::Security security("HIGH:-COMPLEMENTOFDEFAULT");
  resip::SipStack stack(&security);
  const int base = testsupport::FreeTcpPorts(2);
  resip::Transport* tcp = stack.addTransport(resip::TCP, base, resip::V4, resip::StunDisabled, "127.0.0.1");
  resip::Transport* tls = stack.addTransport(resip::TLS, base + 1, resip::V4, resip::StunDisabled, "127.0.0.1");
  resip::sofia::Agent& agent = stack.agent();
  PortThief thief(agent, c.taken, c.times);
  AnswerSink sink;

  if (!c.starts) {
    EXPECT_THROW(agent.start(&sink, nullptr), resip::Transport::Exception);
    EXPECT_FALSE(agent.started());
    EXPECT_EQ(thief.tries, resip::sofia::Agent::kStartTries);
    EXPECT_EQ(log.Count("sofia could not start on "), resip::sofia::Agent::kStartTries);
    EXPECT_EQ(log.Count("giving up"), 1);
    return;
  }
  ASSERT_NO_THROW(agent.start(&sink, nullptr));
  ASSERT_TRUE(agent.started());
  EXPECT_EQ(thief.tries, c.times + 1);
  EXPECT_EQ(log.Count("sofia could not start on "), c.times);
  for (const auto& [type, first, transport] :
       {std::tuple{resip::TCP, base, tcp}, std::tuple{resip::TLS, base + 1, tls}}) {
    SCOPED_TRACE(type == resip::TLS ? "TLS" : "TCP");
    const int port = agent.portOf(type);
    const bool moved = std::find(c.taken.begin(), c.taken.end(), type) != c.taken.end();
    if (moved) {
      // On in steps of 2 past every port taken.
      EXPECT_GE(port, first + 2 * c.times);
      EXPECT_EQ((port - first) % 2, 0);
    } else {
      EXPECT_EQ(port, first);
    }
    EXPECT_EQ(transport->port(), port);
    // sofia listens there now.
    EXPECT_FALSE(resip::sofia::PortHold(resip::V4, port, "127.0.0.1").held());
  }
  EXPECT_EQ(agent.contactPort(false), agent.portOf(resip::TCP));
  EXPECT_EQ(agent.contactPort(true), agent.portOf(resip::TLS));
}

INSTANTIATE_TEST_SUITE_P(
    Races, SofiaAgentPortRaceTest,
    ::testing::Values(RaceCase{"TcpTakenOnce", {resip::TCP}, 1, true},
                      RaceCase{"TlsTakenOnce", {resip::TLS}, 1, true},
                      RaceCase{"BothTakenTwice", {resip::TCP, resip::TLS}, 2, true},
                      // The last try fails like a start that never tried again.
                      RaceCase{"TcpTakenOnEveryTry", {resip::TCP}, 1000, false}),
    [](const ::testing::TestParamInfo<RaceCase>& info) { return std::string(info.param.name); });

}  // namespace
