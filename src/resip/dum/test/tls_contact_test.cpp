// A user registered over TLS is reached over TLS: its Contact names the TLS
// transport, so the registrar's requests for it (an incoming call, with the
// caller's SDES keys in its offer) never travel in the clear.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "baresip_peer.h"
#include "dum_rig.h"
#include "inert_invite_handler.h"
#include "kamailio_peer.h"
#include "resip/dum/client_registration_handler.h"
#include "resip/dum/invite_session.h"
#include "resip/sip_message.h"
#include "support/glib_loop.h"
#include "support/temp_dir.h"
#include "support/test_pki.h"

namespace {

using namespace std::chrono_literals;

class Registered : public resip::ClientRegistrationHandler {
 public:
  void onSuccess(resip::ClientRegistrationHandle, const resip::SipMessage&) override { ++successes; }
  void onRemoved(resip::ClientRegistrationHandle, const resip::SipMessage&) override {}
  int onRequestRetry(resip::ClientRegistrationHandle, int, const resip::SipMessage&) override { return -1; }
  void onFailure(resip::ClientRegistrationHandle, const resip::SipMessage& response) override {
    failures.push_back(response.header(resip::h_StatusLine).statusCode());
  }
  int successes = 0;
  std::vector<int> failures;
};

// Takes note of how each call came (the top Via: the hop that delivered
// it) and turns it away.
class CallCatcher : public sipfixture::InertInviteHandler {
 public:
  void onNewSession(resip::ServerInviteSessionHandle h, OfferAnswerType, const resip::SipMessage& invite) override {
    vias.push_back(invite.header(resip::h_Vias).front().value().str());
    h->reject(486);
  }
  std::vector<std::string> vias;
};

// How the user reaches the registrar over TLS: the address of record names
// TLS, or a TLS outbound proxy does (as the program's accounts do).
enum class Route { TlsAddressOfRecord, TlsOutboundProxy };

class TlsContactTest : public ::testing::TestWithParam<Route> {};

TEST_P(TlsContactTest, AUserRegisteredOverTlsIsCalledOverTls) {
  testsupport::TempDir dir;
  testsupport::TestPki pki(dir.Path() / "pki");
  sipfixture::KamailioPeer kamailio({pki.ServerCert(), pki.ServerKey()});
  resip::Security security("HIGH:-COMPLEMENTOFDEFAULT");
  security.setPeerVerification(true, pki.CaDir().string());
  dumtest::DumRig rig(dumtest::DumRig::V4, &security);
  Registered registered;
  CallCatcher calls;
  rig.dum.setClientRegistrationHandler(&registered);
  rig.dum.setInviteSessionHandler(&calls);

  const std::string tls = "127.0.0.1:" + std::to_string(kamailio.TlsPort()) + ";transport=tls";
  std::string aor = "<sip:alice@" + tls + ">";
  if (GetParam() == Route::TlsOutboundProxy) {
    aor = "<sip:alice@127.0.0.1>";
    rig.profile->setOutboundProxy(resip::Uri(resip::Data("sip:" + tls)));
    rig.profile->clientOutboundEnabled() = true;
    rig.profile->setInstanceId(resip::Data("<urn:uuid:6f2a2d3e-1b0c-4e57-9a3c-2f1d0e9b8a71>"));
    rig.profile->setRegId(1);
  }
  rig.dum.send(rig.dum.makeRegistration(resip::NameAddr(resip::Data(aor)), rig.profile));
  ASSERT_TRUE(testsupport::RunLoopUntil([&] { return registered.successes || !registered.failures.empty(); }, 10s))
      << kamailio.Log();
  ASSERT_EQ(registered.successes, 1) << kamailio.Log();

  const std::vector<std::string> bindings = kamailio.Bindings("alice@127.0.0.1");
  ASSERT_EQ(bindings.size(), 1u);
  EXPECT_NE(bindings.front().find(":" + std::to_string(rig.port + 1)), std::string::npos) << bindings.front();
  const bool namesTls =
      bindings.front().rfind("sips:", 0) == 0 || bindings.front().find("transport=tls") != std::string::npos;
  EXPECT_TRUE(namesTls) << bindings.front();

  // Through kamailio, which finds alice's binding.
  sipfixture::BaresipPeer carol(kamailio.TcpPort(), sipfixture::KamailioPeer::Password(),
                                "sip:alice@127.0.0.1:" + std::to_string(kamailio.TcpPort()));
  ASSERT_TRUE(testsupport::RunLoopUntil([&] { return !calls.vias.empty(); }, 15s)) << kamailio.Log() << carol.Log();
  EXPECT_EQ(calls.vias.front().rfind("SIP/2.0/TLS ", 0), 0u) << calls.vias.front();
}

INSTANTIATE_TEST_SUITE_P(Routes, TlsContactTest, ::testing::Values(Route::TlsAddressOfRecord, Route::TlsOutboundProxy),
                         [](const ::testing::TestParamInfo<Route>& info) {
                           return info.param == Route::TlsAddressOfRecord ? "AddressOfRecord" : "OutboundProxy";
                         });

}  // namespace
