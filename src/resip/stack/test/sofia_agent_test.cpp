#include "resip/stack/sofia_agent.h"

#include <gtest/gtest.h>
#include <sofia-sip/nta_tag.h>
#include <sofia-sip/nua_tag.h>
#include <sofia-sip/sip_status.h>

#include <memory>

#include "kamailio_peer.h"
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

// Asks a TLS peer for OPTIONS through a stack with the given security and
// returns the final status (0: none within the time).
int OptionsOverTls(resip::Security& security, int tlsPort) {
  // The program's T1: a request that is not failed at once would only end
  // at its transaction timeout, 32 s later, past the wait below.
  const tagi_t params[] = {{NTATAG_SIP_T1(500)}, {TAG_END()}};
  resip::SipStack stack(&security);
  const int base = testsupport::FreeTcpPorts(2);
  stack.addTransport(resip::TCP, base, resip::V4, resip::StunDisabled, "127.0.0.1");
  stack.addTransport(resip::TLS, base + 1, resip::V4, resip::StunDisabled, "127.0.0.1");
  AnswerSink sink;
  stack.agent().start(&sink, params);
  const std::string target = "sip:127.0.0.1:" + std::to_string(tlsPort) + ";transport=tls";
  nua_handle_t* nh = nua_handle(stack.agent().nua(), nullptr, SIPTAG_TO_STR(target.c_str()), TAG_END());
  nua_options(nh, NUTAG_URL(target.c_str()), TAG_END());
  testsupport::RunLoopUntil([&] { return sink.status != 0; }, std::chrono::milliseconds(5000));
  nua_handle_destroy(nh);
  return sink.status;
}

class SofiaAgentTlsTest : public ::testing::Test {
 protected:
  testsupport::TempDir dir_;
  testsupport::TestPki pki_{dir_.Path() / "pki"};
};

TEST_F(SofiaAgentTlsTest, AServerSignedByTheTrustedAuthorityIsAccepted) {
  sipfixture::KamailioPeer kamailio({pki_.ServerCert(), pki_.ServerKey()});
  resip::Security security("HIGH:-COMPLEMENTOFDEFAULT");
  security.setPeerVerification(true, pki_.CaDir().string());
  EXPECT_EQ(OptionsOverTls(security, kamailio.TlsPort()), 200);
}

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
  };
  std::vector<Failure> failures;
};

TEST_F(SofiaAgentTlsTest, AServerOfAForeignAuthorityIsRefusedAndReportedWhileVerifying) {
  sipfixture::KamailioPeer kamailio({pki_.ForeignCert(), pki_.ForeignKey()});
  RecordingSecurity security("HIGH:-COMPLEMENTOFDEFAULT");
  security.setPeerVerification(true, pki_.CaDir().string());
  // Failed at once, with the code a refused connection gets.
  EXPECT_EQ(OptionsOverTls(security, kamailio.TlsPort()), 503);
  EXPECT_EQ(kamailio.Log().find("REQ OPTIONS"), std::string::npos);
  ASSERT_EQ(security.failures.size(), 1u);
  EXPECT_EQ(security.failures[0].error, 20);  // unable to get local issuer certificate
  EXPECT_EQ(security.failures[0].depth, 0);
  EXPECT_EQ(security.failures[0].subject, "/O=VozeRudiv tests/CN=localhost");
}

TEST_F(SofiaAgentTlsTest, ARefusedConnectionFailsTheRequestAtOnce) {
  resip::Security security("HIGH:-COMPLEMENTOFDEFAULT");
  security.setPeerVerification(true, pki_.CaDir().string());
  EXPECT_EQ(OptionsOverTls(security, testsupport::FreeTcpPort()), 503);
}

TEST_F(SofiaAgentTlsTest, WithoutVerificationASelfSignedServerIsAccepted) {
  sipfixture::KamailioPeer kamailio({pki_.SelfSignedCert(), pki_.SelfSignedKey()});
  resip::Security security("HIGH:-COMPLEMENTOFDEFAULT");
  security.setPeerVerification(false, std::string());
  EXPECT_EQ(OptionsOverTls(security, kamailio.TlsPort()), 200);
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

}  // namespace
