/*
 * Drives client registrations through a whole SIP stack against real peers on loopback and checks
 * what the application is told and what the registrar sees. The usual path is the same: a rig
 * builds a REGISTER for an address of record, sends it, and the GLib loop runs until a recording
 * handler holds a success or a failure, so nothing is reported unless the loop turns. The first
 * tests cover contents, credentials and transports. The later ones take the flow key from the 2xx
 * and follow that connection as it is closed by the registrar, by request, for idleness, for
 * missing keep-alive answers or for unreadable input. Where a test says that something does not
 * happen, it lets the loop run on for a fixed time before looking.
 */
#include <gtest/gtest.h>

#include <sofia-sip/msg.h>
#include <sofia-sip/msg_header.h>
#include <sofia-sip/sip.h>
#include <sofia-sip/sip_header.h>
#include <sofia-sip/url.h>

#include <cstring>
#include <memory>
#include <optional>
#include <ostream>
#include <utility>
#include <vector>

#include "dum_rig.h"
#include "kamailio_peer.h"
#include "raw_sip_peer.h"
#include "sipp_peer.h"
#include "resip/dum/client_registration.h"
#include "resip/dum/client_registration_handler.h"
#include "resip/dum/dum_internal.h"
#include "resip/extension_header.h"
#include "resip/sip_message.h"
#include "resip/sofia_message.h"
#include "resip/stack/connection_flows.h"
#include "resip/stack/connection_terminated.h"
#include "resip/stack/sofia_agent.h"
#include "resip/stack/transport.h"
#include "support/free_port.h"
#include "support/glib_loop.h"
#include "support/temp_dir.h"
#include "support/test_pki.h"

namespace {

using namespace std::chrono_literals;

// Turns the callbacks into counters and lists that a loop predicate can poll. It decides nothing
// except in onRequestRetry, so whatever follows a report comes from the stack or from the test
// itself.
class RecordingHandler : public resip::ClientRegistrationHandler {
 public:
  // Refreshes arrive here as well as first registrations, so a size of 2 means either a refresh or
  // a second registration, depending on the test. The handle is overwritten each time and refers
  // to the registration reported last.
  void onSuccess(resip::ClientRegistrationHandle h, const resip::SipMessage& response) override {
    last = h;
    successes.push_back(response);
  }
  // Leaves `last` alone, so that a test can still ask the old handle whether it is valid after the
  // removal.
  void onRemoved(resip::ClientRegistrationHandle, const resip::SipMessage&) override { ++removed; }
  // Returning -1 declines the retry. The stack then reports the same response through onFailure,
  // so a declined retry shows up both in `retries` and in `failures`.
  int onRequestRetry(resip::ClientRegistrationHandle, int seconds, const resip::SipMessage&) override {
    ++retries;
    retryAfter = seconds;
    return -1;
  }
  // The two lists grow together: entry i of `failures` is the status code of entry i of
  // `failureResponses`.
  void onFailure(resip::ClientRegistrationHandle, const resip::SipMessage& response) override {
    failures.push_back(response.header(resip::h_StatusLine).responseCode());
    failureResponses.push_back(response);
  }
  // Like the program's handler: only notes it (no REGISTER of its own).
  void onFlowTerminated(resip::ClientRegistrationHandle) override { ++flowsTerminated; }

  // Set by a success alone. Tests dereference it after checking that one has come, and use
  // isValid() to learn whether the registration behind it has ended.
  resip::ClientRegistrationHandle last;
  std::vector<resip::SipMessage> successes;
  std::vector<int> failures;
  std::vector<resip::SipMessage> failureResponses;
  int removed = 0;
  int retries = 0;
  // Stays -1 until a retry is offered, which tells "not asked" from an offered wait of 0 seconds.
  int retryAfter = -1;
  int flowsTerminated = 0;
};

// A component listening for ended connections.
class ConnectionListener : public resip::Postable {
 public:
  // Takes ownership of the message, so the key is copied out before the message is destroyed on
  // return. Messages of other types fail the cast and are dropped.
  void post(std::unique_ptr<resip::Message> message) override {
    if (auto* ended = dynamic_cast<resip::ConnectionTerminated*>(message.get())) keys.push_back(ended->getFlowKey());
  }
  // One entry for each report, repeats included, so comparing with a one-element vector also
  // proves that the end was reported once.
  std::vector<unsigned long> keys;
};

// An IPv6 host must come with its brackets, since the port is joined on with a colon: "[::1]" and
// 5060 give <sip:alice@[::1]:5060;transport=tcp>. The angle brackets matter too: without them the
// transport would be read as a parameter of the header and not of the URI.
std::string Aor(const std::string& host, int port, const char* transport = "tcp") {
  return "<sip:alice@" + host + ":" + std::to_string(port) + ";transport=" + transport + ">";
}

TEST(RegistrationTest, DigestRegistrationOverTcpIsRefreshedBeforeItExpires) {
  sipfixture::KamailioPeer kamailio;
  dumtest::DumRig rig;
  RecordingHandler handler;
  rig.dum.setClientRegistrationHandler(&handler);
  // Five seconds is short enough for a refresh to fall inside the 10 s wait further down.
  rig.profile->setDefaultRegistrationTime(5);

  auto reg = rig.dum.makeRegistration(resip::NameAddr(resip::Data(Aor("127.0.0.1", kamailio.TcpPort()))), rig.profile);
  // Set on the Contact's URI, not on the header, so it belongs to the binding's address and is
  // expected back in the 2xx.
  reg->header(resip::h_Contacts).front().uri().param(resip::ExtensionParameter("tinstance")) = "acct-1";
  reg->header(resip::ExtensionHeader("X-Brisol-Session-Id")).push_back(resip::StringCategory("s-42"));
  rig.dum.send(reg);

  // Waiting for either outcome ends the wait as soon as a failure is reported, and the size check
  // after it then says which one came. Waiting for success alone would sit out the full 10 s on a
  // refusal.
  ASSERT_TRUE(testsupport::RunLoopUntil([&] { return !handler.successes.empty() || !handler.failures.empty(); }, 10s))
      << kamailio.Log();
  ASSERT_EQ(handler.successes.size(), 1u) << kamailio.Log();
  const resip::SipMessage& ok = handler.successes.front();
  ASSERT_TRUE(ok.exists(resip::h_Contacts));
  EXPECT_EQ(ok.header(resip::h_Contacts).front().uri().param(resip::ExtensionParameter("tinstance")), "acct-1");
  EXPECT_EQ(handler.last->myContacts().size(), 1u);
  // The REGISTER that answers the challenge belongs to the same registration, so the Call-ID in
  // the 2xx must still be the one the program's own message object shows.
  EXPECT_EQ(ok.header(resip::h_CallId).value(), reg->header(resip::h_CallId).value());

  // sofia refreshes on its own before the 5 s run out.
  EXPECT_TRUE(testsupport::RunLoopUntil([&] { return handler.successes.size() >= 2; }, 10s)) << kamailio.Log();
  EXPECT_TRUE(handler.failures.empty());

  // The removal goes through the registrar, so it is awaited like a registration. It is reported
  // by onRemoved, and by then the handle has lost its registration.
  handler.last->removeMyBindings(true);
  EXPECT_TRUE(testsupport::RunLoopUntil([&] { return handler.removed == 1; }, 10s)) << kamailio.Log();
  EXPECT_FALSE(handler.last.isValid());
}

// Another program takes the stack's port after its holder let go and before
// sofia bound it: the stack starts on the next free port, and the Contact
// and Via the registrar sees name that port.
TEST(RegistrationTest, AStackWhosePortIsTakenAsItStartsRegistersFromThePortItBound) {
  sipfixture::KamailioPeer kamailio;
  dumtest::DumRig rig;
  std::vector<resip::sofia::PortHold> taken;
  // The hook runs just before a bind and takes the very port the rig chose. The emptiness check
  // limits this to the first call: the stack's next attempt, on another port, must find nothing
  // new in its way.
  rig.stack.agent().setBeforeBind([&] {
    if (taken.empty()) taken.emplace_back(resip::V4, rig.port, "127.0.0.1");
  });
  RecordingHandler handler;
  rig.dum.setClientRegistrationHandler(&handler);

  auto reg = rig.dum.makeRegistration(resip::NameAddr(resip::Data(Aor("127.0.0.1", kamailio.TcpPort()))), rig.profile);
  rig.dum.send(reg);

  // No loop has run yet at this point. These checks therefore also show that the stack had bound
  // its port, and written it into the REGISTER's Contact, by the time send() returned.
  ASSERT_TRUE(taken.front().held());
  const int bound = rig.tcp->port();
  EXPECT_GT(bound, rig.port);
  EXPECT_EQ(reg->header(resip::h_Contacts).front().uri().port(), bound);
  ASSERT_TRUE(testsupport::RunLoopUntil([&] { return !handler.successes.empty() || !handler.failures.empty(); }, 10s))
      << kamailio.Log();
  ASSERT_EQ(handler.successes.size(), 1u) << kamailio.Log();
  const resip::SipMessage& ok = handler.successes.front();
  ASSERT_TRUE(ok.exists(resip::h_Contacts));
  EXPECT_EQ(ok.header(resip::h_Contacts).front().uri().port(), bound);
  ASSERT_TRUE(ok.exists(resip::h_Vias));
  EXPECT_NE(ok.header(resip::h_Vias).front().value().str().find("127.0.0.1:" + std::to_string(bound) + ";"),
            std::string::npos)
      << ok.header(resip::h_Vias).front().value().str();
}

// The Contact's parameters reach the wire through sofia, which writes the
// Contact itself: what arrives reads back to the values set, through
// sofia's parser and the program's own.
TEST(RegistrationTest, ContactParameterValuesReachTheWireAsTheyWereSet) {
  // In a URI parameter the semicolons and equals signs of this value would end it early or split
  // it, so it arrives whole only if they are escaped on the way out and unescaped on the way in.
  const char kPush[] = "https://push.example/v1?app=vr;dev=7;auth-token=c2TulaL3+bC9vMI2=";
  // A header parameter needs a quoted string for this one, with the inner quotes and the backslash
  // escaped. The two values thus exercise two different kinds of escaping.
  const char kFeature[] = "say \"hi\"; a\\b";
  sipfixture::SippPeer registrar("uas_register_ok.xml");
  dumtest::DumRig rig;
  RecordingHandler handler;
  rig.dum.setClientRegistrationHandler(&handler);
  auto reg = rig.dum.makeRegistration(resip::NameAddr(resip::Data("<sip:alice@" + registrar.Address() +
                                                                  ";transport=tcp>")), rig.profile);
  resip::NameAddr& contact = reg->header(resip::h_Contacts).front();
  contact.uri().param(resip::ExtensionParameter("pn-uri")) = kPush;
  contact.param(resip::ExtensionParameter("x-feature")) = kFeature;
  rig.dum.send(reg);
  ASSERT_TRUE(testsupport::RunLoopUntil([&] { return !handler.successes.empty() || !handler.failures.empty(); }, 10s))
      << registrar.Messages();
  // sipp ends with its scenario. Reading what it received after that means its record is no longer
  // growing.
  ASSERT_TRUE(testsupport::RunLoopUntil([&] { return !registrar.Running(); }, 5s));
  const std::string wire = registrar.FirstReceived();

  // First reading, by the program's own parser. The comparison is with the unescaped values, so
  // the parser has to undo both kinds of escaping.
  const resip::SipMessage ours = resip::SipMessage::parse(resip::Data(wire));
  const resip::NameAddr& sent = ours.header(resip::h_Contacts).front();
  EXPECT_EQ(sent.uri().param(resip::ExtensionParameter("pn-uri")), kPush) << wire;
  EXPECT_EQ(sent.param(resip::ExtensionParameter("x-feature")), kFeature) << wire;

  // Second reading, by sofia. The sip_t belongs to the message, so `msg` has to stay alive for as
  // long as `sip` and the pointers taken from it are used.
  resip::sofia::MsgPtr msg(msg_make(sip_default_mclass(), 0, wire.data(), static_cast<ssize_t>(wire.size())));
  const sip_t* sip = msg ? sip_object(msg.get()) : nullptr;
  // A null m_next means there is a single Contact, so the values below cannot come from a second
  // one.
  ASSERT_TRUE(sip && sip->sip_contact && !sip->sip_contact->m_next) << wire;
  char value[256] = {};
  // url_param returns 0 when the parameter is absent. It copies the value still escaped, which is
  // why url_unescape follows, working in place.
  ASSERT_GT(url_param(sip->sip_contact->m_url->url_params, "pn-uri", value, sizeof value), 0u) << wire;
  url_unescape(value, value);
  EXPECT_STREQ(value, kPush) << wire;
  // With the equals sign in the name, the result points at the value itself, opening quote
  // included.
  const char* feature = msg_params_find(sip->sip_contact->m_params, "x-feature=");
  ASSERT_TRUE(feature && feature[0] == '"') << wire;
  // Unquoting cannot lengthen a string, so a quoted form that fits the 256 bytes guarantees that
  // the result fits as well.
  ASSERT_LT(std::strlen(feature), sizeof value);
  EXPECT_STREQ(msg_unquote(value, feature), kFeature) << wire;
}

TEST(RegistrationTest, AnA1HashCredentialRegistersOverIpv6AndIsRefreshed) {
  sipfixture::KamailioPeer kamailio;
  dumtest::DumRig rig(dumtest::DumRig::V6);
  RecordingHandler handler;
  rig.dum.setClientRegistrationHandler(&handler);
  // MD5("alice:[::1]:secret"): the registrar's realm is the AOR's domain.
  rig.profile->clearDigestCredentials();
  // The last argument says that the string is a finished hash and not a password. The hash covers
  // the realm, so the realm given here must match the challenge to the letter, brackets included.
  rig.profile->setDigestCredential("[::1]", "alice", "3bd78e91bc91c5d16fb6d4f28256993b", true);
  rig.profile->setDefaultRegistrationTime(5);

  rig.dum.send(rig.dum.makeRegistration(resip::NameAddr(resip::Data(Aor("[::1]", kamailio.TcpPort()))), rig.profile));

  ASSERT_TRUE(testsupport::RunLoopUntil([&] { return !handler.successes.empty() || !handler.failures.empty(); }, 10s));
  EXPECT_EQ(handler.successes.size(), 1u) << kamailio.Log();
  // Looks at the registrar's own log, so that success is not judged by the client's side alone.
  EXPECT_NE(kamailio.Log().find("REQ REGISTER"), std::string::npos);
  // The refresh before the 5 s run out answers the registrar's new
  // challenge with the hash too.
  EXPECT_TRUE(testsupport::RunLoopUntil([&] { return handler.successes.size() >= 2; }, 10s)) << kamailio.Log();
  EXPECT_TRUE(handler.failures.empty());
}

TEST(RegistrationTest, ARetryAfterTheHandlerDeclinesIsReportedAsAFailure) {
  sipfixture::SippPeer registrar("uas_register_retry.xml");
  dumtest::DumRig rig;
  RecordingHandler handler;
  rig.dum.setClientRegistrationHandler(&handler);

  const std::string aor = "<sip:alice@" + registrar.Address() + ";transport=tcp>";
  rig.dum.send(rig.dum.makeRegistration(resip::NameAddr(resip::Data(aor)), rig.profile));

  ASSERT_TRUE(testsupport::RunLoopUntil([&] { return !handler.failures.empty(); }, 10s)) << registrar.Messages();
  // One offer to retry, then the failure: declining ends the matter, and the 503 appears once in
  // the list.
  EXPECT_EQ(handler.retries, 1);
  EXPECT_EQ(handler.retryAfter, 30);
  EXPECT_EQ(handler.failures, std::vector<int>{503});
  EXPECT_TRUE(handler.successes.empty());
  EXPECT_TRUE(testsupport::RunLoopUntil([&] { return !registrar.Running(); }, 5s));
  // The verdict is asked for after sipp has stopped running, when the scenario's outcome is
  // settled.
  EXPECT_TRUE(registrar.Passed()) << registrar.Messages() << registrar.Errors();
}

// Both answers read "503 Service Unavailable": the registrar's own, and
// the one the stack makes when nobody takes the connection. The second is
// marked as the stack's.
TEST(RegistrationTest, TheStacksOwnAnswerIsToldFromTheRegistrars) {
  sipfixture::SippPeer registrar("uas_register_retry.xml");
  // Each row pairs an address with the expected origin of the 503. The second address is a port
  // found free, with no listener on it, so the connection is refused and no registrar can have
  // written the answer.
  const struct {
    const char* what;
    std::string address;
    bool locallyGenerated;
  } rows[] = {
      {"the registrar's", registrar.Address(), false},
      {"nobody listening", "127.0.0.1:" + std::to_string(testsupport::FreeTcpPort()), true},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    // A new rig and handler for each row: `failures` is compared with a list of exactly one code,
    // which a 503 left over from the first row would break.
    dumtest::DumRig rig;
    RecordingHandler handler;
    rig.dum.setClientRegistrationHandler(&handler);
    const std::string aor = "<sip:alice@" + row.address + ";transport=tcp>";
    rig.dum.send(rig.dum.makeRegistration(resip::NameAddr(resip::Data(aor)), rig.profile));
    ASSERT_TRUE(testsupport::RunLoopUntil([&] { return !handler.failureResponses.empty(); }, 10s))
        << registrar.Messages();
    EXPECT_EQ(handler.failures, std::vector<int>{503});
    // The status code is equal in both rows, so this flag is what tells them apart.
    EXPECT_EQ(handler.failureResponses.front().isLocallyGenerated(), row.locallyGenerated);
  }
}

TEST(RegistrationTest, AWrongPasswordFailsAfterTheSecondChallenge) {
  sipfixture::KamailioPeer kamailio;
  dumtest::DumRig rig;
  RecordingHandler handler;
  rig.dum.setClientRegistrationHandler(&handler);
  // Removes the credentials the rig came with. Left in place, they could answer the challenge and
  // let the registration succeed.
  rig.profile->clearDigestCredentials();
  rig.profile->setDigestCredential("", "alice", "wrong");

  rig.dum.send(rig.dum.makeRegistration(resip::NameAddr(resip::Data(Aor("127.0.0.1", kamailio.TcpPort()))), rig.profile));

  ASSERT_TRUE(testsupport::RunLoopUntil([&] { return !handler.failures.empty(); }, 10s));
  // 401 is also the status of an ordinary challenge. It reaches the handler here because the
  // answer to the first one was refused, while in the tests with good credentials no failure is
  // reported.
  EXPECT_EQ(handler.failures.front(), 401);
  EXPECT_TRUE(handler.successes.empty());
}

TEST(RegistrationTest, RegistersOverTlsOnEitherFamilyWithTheServerCertificateChecked) {
  testsupport::TempDir dir;
  testsupport::TestPki pki(dir.Path() / "pki");
  sipfixture::KamailioPeer kamailio({pki.ServerCert(), pki.ServerKey()});
  // Declared outside the loop because each rig gets a pointer to it, so it has to outlive them.
  resip::Security security("HIGH:-COMPLEMENTOFDEFAULT");
  // The server's certificate comes from a CA made for this test, so verification can succeed only
  // with that CA's directory given here.
  security.setPeerVerification(true, pki.CaDir().string());
  // One registrar serves both passes, and its log keeps the lines of the first. The searches below
  // therefore use text that differs by family where the family matters.
  for (const auto& [family, host] : {std::pair{dumtest::DumRig::V4, "127.0.0.1"}, std::pair{dumtest::DumRig::V6, "[::1]"}}) {
    SCOPED_TRACE(host);
    dumtest::DumRig rig(family, &security);
    RecordingHandler handler;
    rig.dum.setClientRegistrationHandler(&handler);

    rig.dum.send(rig.dum.makeRegistration(
        resip::NameAddr(resip::Data(Aor(host, kamailio.TlsPort(), "tls"))), rig.profile));

    ASSERT_TRUE(testsupport::RunLoopUntil([&] { return !handler.successes.empty() || !handler.failures.empty(); }, 10s))
        << kamailio.Log();
    EXPECT_EQ(handler.successes.size(), 1u) << kamailio.Log();
    // The log writes the IPv6 source without brackets, while the request URI carries them: "from
    // ::1:" here, but "sip:[::1]" in the search below.
    const std::string from = family == dumtest::DumRig::V4 ? "from 127.0.0.1:" : "from ::1:";
    const std::string log = kamailio.Log();
    EXPECT_NE(log.find("REQ REGISTER sip:" + std::string(host)), std::string::npos) << log;
    EXPECT_NE(log.find(from), std::string::npos) << log;
    EXPECT_NE(log.find("proto=tls"), std::string::npos);
  }
}

// A registration over TCP, with the connection's flow key taken from its 2xx.
class RegistrationFlowTest : public ::testing::Test {
 protected:
  // A fatal assertion in SetUp keeps the test body from running, so the tests can rely on one
  // successful registration, a valid handle and a nonzero flow key.
  void SetUp() override {
    rig.dum.setClientRegistrationHandler(&handler);
    rig.dum.registerForConnectionTermination(&listener);
    rig.dum.registerForConnectionTermination(&gone);
    // Registered and at once unregistered, to show later that a listener which has left hears
    // nothing.
    rig.dum.unRegisterForConnectionTermination(&gone);
    rig.dum.send(rig.dum.makeRegistration(
        resip::NameAddr(resip::Data(Aor("127.0.0.1", kamailio->TcpPort()))), rig.profile));
    ASSERT_TRUE(testsupport::RunLoopUntil([&] { return !handler.successes.empty() || !handler.failures.empty(); }, 10s));
    ASSERT_EQ(handler.successes.size(), 1u) << kamailio->Log();
    // The 2xx's source carries the key of the connection it came in on. The registration must name
    // the same flow, or closing one would not end the other.
    flow = handler.successes.front().getSource();
    ASSERT_NE(flow.mFlowKey, 0u) << flow;
    ASSERT_EQ(handler.last->getFlow(), flow);
  }

  // Optional so that a test can destroy the registrar halfway with reset(), which is how its
  // disappearance is played.
  std::optional<sipfixture::KamailioPeer> kamailio{std::in_place};
  dumtest::DumRig rig;
  RecordingHandler handler;
  ConnectionListener listener;
  ConnectionListener gone;
  resip::Tuple flow;
};

// Signed in and idle, the connection wakes the loop only when it ends: its
// socket is watched, and no timer waits to look at it.
TEST_F(RegistrationFlowTest, AnIdleRegistrationsConnectionIsWatchedOnItsSocketAloneAndNotOnATimer) {
  EXPECT_EQ(rig.dum.manager().watchedFlows(), 1u);
  // Pairs with the keep-alive tests below, where a registrar that must answer keep-alives does arm
  // this timer.
  EXPECT_FALSE(rig.dum.manager().flowTimerArmed());
}

TEST_F(RegistrationFlowTest, ARegistrarThatGoesAwayEndsTheFlowAndTheRegistrationOnce) {
  kamailio.reset();

  // Waits for both reports, the handler's and the listener's, so the test does not depend on which
  // comes first.
  ASSERT_TRUE(testsupport::RunLoopUntil([&] { return handler.flowsTerminated > 0 && !listener.keys.empty(); }, 10s));
  testsupport::RunLoopFor(1500ms);  // the flow check's next round reports nothing more
  EXPECT_EQ(handler.flowsTerminated, 1);
  // Comparing the whole list checks the key and the count together: a second report of the same
  // flow would fail here.
  EXPECT_EQ(listener.keys, std::vector<unsigned long>{flow.mFlowKey});
  EXPECT_TRUE(gone.keys.empty());
  EXPECT_FALSE(handler.last.isValid());
  // sofia's own REGISTER to the vanished registrar is not reported either.
  EXPECT_EQ(handler.successes.size(), 1u);
  EXPECT_TRUE(handler.failures.empty());
}

TEST_F(RegistrationFlowTest, TerminatingTheFlowEndsTheRegistrationAndTheAccountRegistersOnceMore) {
  const std::string aor = "alice@127.0.0.1";
  // Establishes that there is a binding to begin with. Without this, the later wait for an empty
  // list could be met by a registrar that had none.
  ASSERT_EQ(kamailio->Bindings(aor).size(), 1u);
  // Posted as a message, so the flow ends when the loop handles it and not within this line.
  rig.dum.getSipStack().post(std::make_unique<resip::TerminateFlow>(flow));

  ASSERT_TRUE(testsupport::RunLoopUntil([&] { return handler.flowsTerminated == 1; }, 10s)) << kamailio->Log();
  EXPECT_EQ(listener.keys, std::vector<unsigned long>{flow.mFlowKey});
  EXPECT_FALSE(handler.last.isValid());
  // The REGISTER sofia sends of its own accord on a new connection is
  // never reported, and the binding it renewed is removed.
  EXPECT_TRUE(testsupport::RunLoopUntil([&] { return kamailio->Bindings(aor).empty(); }, 10s)) << kamailio->Log();
  // The count still stands at the first registration's success, although the registrar has
  // meanwhile handled further REGISTERs.
  EXPECT_EQ(handler.successes.size(), 1u);
  EXPECT_TRUE(handler.failures.empty());
  EXPECT_EQ(handler.removed, 0);

  // The account registers again: one registration, on a new flow.
  rig.dum.send(rig.dum.makeRegistration(
      resip::NameAddr(resip::Data(Aor("127.0.0.1", kamailio->TcpPort()))), rig.profile));
  // Two successes in all: the one from SetUp and the new registration's.
  ASSERT_TRUE(testsupport::RunLoopUntil([&] { return handler.successes.size() == 2; }, 10s)) << kamailio->Log();
  const resip::Tuple again = handler.successes.back().getSource();
  EXPECT_NE(again.mFlowKey, 0u);
  EXPECT_NE(again.mFlowKey, flow.mFlowKey);
  EXPECT_EQ(handler.last->getFlow(), again);
  // Gives a stray REGISTER or a late removal time to show up, so that a single binding is the
  // settled state and not a passing one.
  testsupport::RunLoopFor(1500ms);
  EXPECT_EQ(kamailio->Bindings(aor).size(), 1u);

  // The old connection is gone: terminating it again changes nothing.
  rig.dum.getSipStack().terminateFlow(flow);
  testsupport::RunLoopFor(1500ms);
  EXPECT_EQ(handler.flowsTerminated, 1);
  // The second registration has to survive, since ending the old flow must be matched by key: both
  // connections lead to the same registrar address.
  EXPECT_TRUE(handler.last.isValid());
  EXPECT_EQ(handler.last->getFlow(), again);
}

TEST_F(RegistrationFlowTest, IdleConnectionsAreClosedAndTheNextRequestOpensANewOne) {
  ASSERT_NE(rig.tcp, nullptr);
  // Builds up some 50 ms of silence, which lies between the two limits used below: far under
  // 60000, so the first gc keeps the connection, and well over 1, so the second closes it.
  testsupport::RunLoopFor(50ms);
  // Not idle long enough: it stays.
  rig.tcp->getConnectionManager().gc(60000, 0);
  EXPECT_TRUE(resip::flows::IsOpen(flow.mFlowKey));

  rig.tcp->getConnectionManager().gc(1, 0);
  // The connection is closed when gc returns, but the handler hears of it through the loop, hence
  // the wait that follows.
  EXPECT_FALSE(resip::flows::IsOpen(flow.mFlowKey));
  ASSERT_TRUE(testsupport::RunLoopUntil([&] { return handler.flowsTerminated == 1; }, 10s));
  EXPECT_EQ(listener.keys, std::vector<unsigned long>{flow.mFlowKey});
  EXPECT_FALSE(handler.last.isValid());

  // Counting from here makes the wait below end on a new success and not on the one SetUp already
  // stored.
  const std::size_t before = handler.successes.size();
  rig.dum.send(rig.dum.makeRegistration(
      resip::NameAddr(resip::Data(Aor("127.0.0.1", kamailio->TcpPort()))), rig.profile));
  ASSERT_TRUE(testsupport::RunLoopUntil([&] { return handler.successes.size() > before; }, 10s)) << kamailio->Log();
  const resip::Tuple again = handler.successes.back().getSource();
  EXPECT_NE(again.mFlowKey, 0u);
  EXPECT_NE(again.mFlowKey, flow.mFlowKey);
  EXPECT_TRUE(resip::flows::IsOpen(again.mFlowKey));
  EXPECT_TRUE(handler.failures.empty());
}

// A request to close the idle connections waits for the stack thread;
// a registration sent meanwhile opened its connection after the request,
// and that connection stays.
TEST_F(RegistrationFlowTest, AConnectionMadeAfterTheRequestToCloseIdleOnesStays) {
  ASSERT_NE(rig.tcp, nullptr);
  // A registrar at an address of its own, so the new registration needs a second connection and
  // cannot reuse the open one.
  sipfixture::KamailioPeer other;
  // Marks the moment of the request by the newest connection's key. Keys grow with each
  // connection, so anything opened afterwards has a larger one.
  const unsigned long requested = resip::ConnectionManager::NewestConnection();
  const std::size_t before = handler.successes.size();
  rig.dum.send(rig.dum.makeRegistration(
      resip::NameAddr(resip::Data(Aor("127.0.0.1", other.TcpPort()))), rig.profile));
  ASSERT_TRUE(testsupport::RunLoopUntil([&] { return handler.successes.size() > before; }, 10s)) << other.Log();
  const resip::Tuple later = handler.successes.back().getSource();
  // Confirms the order that the limit relies on: this connection is newer than the mark.
  ASSERT_GT(later.mFlowKey, requested);
  // Both idle long enough.
  ASSERT_TRUE(testsupport::RunLoopUntil([&] { return resip::flows::SilentMs(later.mFlowKey) > 2; }, 5s));

  // The third argument spares connections newer than the mark. With keys 7 and 8 and a mark of 7,
  // this call closes 7 and leaves 8, though both have been silent long enough. With the mark taken
  // afresh below, 8 is covered as well.
  rig.tcp->getConnectionManager().gc(1, 0, requested);
  EXPECT_FALSE(resip::flows::IsOpen(flow.mFlowKey));
  EXPECT_TRUE(resip::flows::IsOpen(later.mFlowKey));
  // Asked now, it goes too.
  rig.tcp->getConnectionManager().gc(1, 0, resip::ConnectionManager::NewestConnection());
  EXPECT_FALSE(resip::flows::IsOpen(later.mFlowKey));
}

// Two user agents in one process (the engine tests' two users) registered
// at one registrar, over connections with the same peer address: each
// keeps its own. One closing its idle connections leaves the other's
// registration alone.
TEST_F(RegistrationFlowTest, AnotherStackInTheProcessClosesOnlyItsOwnConnections) {
  // A complete second rig, with a stack and connections of its own. The fixture's registration
  // goes on in the same process and on the same loop.
  dumtest::DumRig bob;
  RecordingHandler bobHandler;
  bob.dum.setClientRegistrationHandler(&bobHandler);
  bob.profile->setDigestCredential("", "bob", "secret");
  bob.dum.send(bob.dum.makeRegistration(
      resip::NameAddr(resip::Data("<sip:bob@127.0.0.1:" + std::to_string(kamailio->TcpPort()) + ";transport=tcp>")),
      bob.profile));
  ASSERT_TRUE(testsupport::RunLoopUntil([&] { return !bobHandler.successes.empty() || !bobHandler.failures.empty(); }, 10s));
  ASSERT_EQ(bobHandler.successes.size(), 1u) << kamailio->Log();
  const resip::Tuple bobFlow = bobHandler.successes.front().getSource();
  EXPECT_NE(bobFlow.mFlowKey, 0u);
  EXPECT_NE(bobFlow.mFlowKey, flow.mFlowKey);

  // Both connections are now silent for longer than the limit of 1, so idleness cannot be what
  // spares the first. It stays because it belongs to the other stack.
  testsupport::RunLoopFor(50ms);
  bob.tcp->getConnectionManager().gc(1, 0);
  EXPECT_FALSE(resip::flows::IsOpen(bobFlow.mFlowKey));
  EXPECT_TRUE(resip::flows::IsOpen(flow.mFlowKey));
  ASSERT_TRUE(testsupport::RunLoopUntil([&] { return bobHandler.flowsTerminated == 1; }, 10s));
  testsupport::RunLoopFor(1500ms);  // the flow check's next round
  // Checked after the extra round, so that a report sent to the wrong stack would have had time to
  // arrive.
  EXPECT_EQ(handler.flowsTerminated, 0);
  EXPECT_TRUE(listener.keys.empty());
  EXPECT_TRUE(handler.last.isValid());
  EXPECT_TRUE(resip::flows::IsOpen(flow.mFlowKey));
}

// A registrar whose 2xx says it supports outbound must answer keep-alives;
// others (sipp never answers) keep their flow however long they stay silent.
struct KeepAliveCase {
  // Becomes part of the test's name, so it must be unique and made of letters and digits, as gtest
  // requires.
  const char* name;
  // A whole header line, name included, which the scenario puts into its 2xx. This is how one
  // scenario can send either Supported or Require.
  const char* optionHeader;
  // Also the expected state of the flow timer, since silence is timed just where an answer is due.
  bool flowClosed;
};

// gtest prints parameters through this operator. Without it a failure would show the struct's raw
// bytes.
std::ostream& operator<<(std::ostream& out, const KeepAliveCase& c) { return out << c.name; }

class RegistrarKeepAliveTest : public ::testing::TestWithParam<KeepAliveCase> {};

TEST_P(RegistrarKeepAliveTest, OnlyARegistrarThatSupportsOutboundMustAnswerKeepAlives) {
  // sipp's -key option defines a keyword that the scenario replaces with the given text, here the
  // header line of the case.
  sipfixture::SippPeer registrar("uas_register_silent.xml", {"-key", "options", GetParam().optionHeader});
  dumtest::DumRig rig;
  // A keep-alive each second, answered within one: silence past 2 s is a
  // dead flow.
  rig.master->setKeepAliveTimeForStream(1);
  // In milliseconds, whereas the keep-alive interval above is in seconds. Together they make the
  // limit of 2 s.
  rig.dum.setKeepAlivePongTimeout(1000);
  RecordingHandler handler;
  rig.dum.setClientRegistrationHandler(&handler);

  const std::string aor = "<sip:alice@" + registrar.Address() + ";transport=tcp>";
  rig.dum.send(rig.dum.makeRegistration(resip::NameAddr(resip::Data(aor)), rig.profile));
  ASSERT_TRUE(testsupport::RunLoopUntil([&] { return !handler.successes.empty() || !handler.failures.empty(); }, 10s))
      << registrar.Messages();
  ASSERT_EQ(handler.successes.size(), 1u) << registrar.Messages();
  const resip::Tuple flow = handler.last->getFlow();
  ASSERT_NE(flow.mFlowKey, 0u);
  // Only a registrar that must answer has a timer wait for its silence.
  EXPECT_EQ(rig.dum.manager().flowTimerArmed(), GetParam().flowClosed);

  if (GetParam().flowClosed) {
    ASSERT_TRUE(testsupport::RunLoopUntil([&] { return handler.flowsTerminated == 1; }, 10s)) << registrar.Messages();
    EXPECT_FALSE(resip::flows::IsOpen(flow.mFlowKey));
    EXPECT_FALSE(handler.last.isValid());
  } else {
    // Five seconds is more than twice the limit of 2 s, so a flow wrongly held to answering would
    // have been closed by now.
    testsupport::RunLoopFor(5s);
    EXPECT_EQ(handler.flowsTerminated, 0);
    EXPECT_TRUE(resip::flows::IsOpen(flow.mFlowKey));
    EXPECT_TRUE(handler.last.isValid());
  }
}

// "path" alone places no duty on the registrar. "outbound" does, whether it is listed as supported
// or as required, and also when it is not the first option in the header.
INSTANTIATE_TEST_SUITE_P(
    Registrars, RegistrarKeepAliveTest,
    ::testing::Values(KeepAliveCase{"WithoutOutbound", "Supported: path", false},
                      KeepAliveCase{"SupportingOutbound", "Supported: path, outbound", true},
                      KeepAliveCase{"RequiringOutbound", "Require: outbound", true}),
    [](const ::testing::TestParamInfo<KeepAliveCase>& info) { return std::string(info.param.name); });

TEST(RegistrationTest, ARegistrarThatSupportsOutboundAndAnswersKeepAlivesKeepsItsFlow) {
  sipfixture::KamailioPeer kamailio;
  dumtest::DumRig rig;
  rig.master->setKeepAliveTimeForStream(1);
  rig.dum.setKeepAlivePongTimeout(1000);
  RecordingHandler handler;
  rig.dum.setClientRegistrationHandler(&handler);

  const std::string aor = "<sip:outbound@127.0.0.1:" + std::to_string(kamailio.TcpPort()) + ";transport=tcp>";
  rig.dum.send(rig.dum.makeRegistration(resip::NameAddr(resip::Data(aor)), rig.profile));
  ASSERT_TRUE(testsupport::RunLoopUntil([&] { return !handler.successes.empty() || !handler.failures.empty(); }, 10s))
      << kamailio.Log();
  ASSERT_EQ(handler.successes.size(), 1u) << kamailio.Log();
  // Guards the meaning of the test: a registrar that announced no options would keep its flow
  // without answering anything.
  ASSERT_TRUE(handler.successes.front().exists(resip::h_Supporteds));
  const resip::Tuple flow = handler.last->getFlow();

  // Long enough for several keep-alives, one each second. The flow lasts beyond 2 s because the
  // answers keep breaking the silence.
  testsupport::RunLoopFor(5s);
  EXPECT_EQ(handler.flowsTerminated, 0);
  EXPECT_TRUE(resip::flows::IsOpen(flow.mFlowKey));
}

// A registrar that sends bytes the stack cannot read as SIP: the stack
// cannot tell where its next message begins, so the connection is closed,
// the registration ends with it and the account registers anew over a new
// connection, on which the registrar is heard again.
class UnreadableRegistrarTest : public ::testing::TestWithParam<const char*> {};

TEST_P(UnreadableRegistrarTest, ItsConnectionIsClosedAndTheRegistrationMadeAnewOnANewOne) {
  // The parameter does double duty: it picks the server and the rig's security here, and goes
  // unchanged into the address as its transport.
  const bool tls = std::string(GetParam()) == "tls";
  testsupport::TempDir dir;
  testsupport::TestPki pki(dir.Path() / "pki");
  resip::Security security("HIGH:-COMPLEMENTOFDEFAULT");
  security.setPeerVerification(true, pki.CaDir().string());
  std::unique_ptr<sipfixture::RawRegistrar> made =
      tls ? std::make_unique<sipfixture::RawRegistrar>(pki.ServerCert().string(), pki.ServerKey().string())
          : std::make_unique<sipfixture::RawRegistrar>();
  sipfixture::RawRegistrar& registrar = *made;
  dumtest::DumRig rig(dumtest::DumRig::V4, tls ? &security : nullptr);
  RecordingHandler handler;
  rig.dum.setClientRegistrationHandler(&handler);
  const std::string aor = Aor("127.0.0.1", registrar.Port(), GetParam());
  rig.dum.send(rig.dum.makeRegistration(resip::NameAddr(resip::Data(aor)), rig.profile));
  // The registrar is pumped from the predicate, so that it takes the connection and answers while
  // the stack's loop runs on the same thread.
  ASSERT_TRUE(testsupport::RunLoopUntil([&] {
    registrar.Pump();
    return !handler.successes.empty() || !handler.failures.empty();
  }, 10s));
  ASSERT_EQ(handler.successes.size(), 1u);
  const resip::Tuple flow = handler.last->getFlow();
  ASSERT_NE(flow.mFlowKey, 0u);
  ASSERT_EQ(registrar.Connections(), 1u);

  // A well-formed request that the stack would answer. It is sent right behind the broken message,
  // and again on the new connection, so the same bytes serve as the check for both.
  const std::string options =
      "OPTIONS sip:alice@127.0.0.1 SIP/2.0\r\nVia: SIP/2.0/" + std::string(tls ? "TLS" : "TCP") +
      " 127.0.0.1;branch=z9hG4bK-o1\r\nMax-Forwards: 70\r\n"
      "From: <sip:registrar@127.0.0.1>;tag=r1\r\nTo: <sip:alice@127.0.0.1>\r\nCall-ID: o1@127.0.0.1\r\n"
      "CSeq: 1 OPTIONS\r\nContent-Length: 0\r\n\r\n";
  // A status line whose code is no number.
  registrar.Connection(0).Send("SIP/2.0 2OO OK\r\nContent-Length: 0\r\n\r\n" + options);
  // The two ends learn of the closing separately: the registrar by reading its socket, the handler
  // through the stack. Both are awaited before the state is checked.
  ASSERT_TRUE(testsupport::RunLoopUntil([&] {
    registrar.Pump();
    return registrar.Connection(0).Closed() && handler.flowsTerminated == 1;
  }, 5s)) << registrar.Connection(0).Received();
  EXPECT_FALSE(handler.last.isValid());
  EXPECT_FALSE(resip::flows::IsOpen(flow.mFlowKey));
  // No response at all means the stack did not skip the broken message and go on to the OPTIONS
  // behind it.
  EXPECT_TRUE(registrar.Connection(0).Statuses().empty()) << registrar.Connection(0).Received();

  rig.dum.send(rig.dum.makeRegistration(resip::NameAddr(resip::Data(aor)), rig.profile));
  ASSERT_TRUE(testsupport::RunLoopUntil([&] {
    registrar.Pump();
    return handler.successes.size() == 2 || !handler.failures.empty();
  }, 10s));
  ASSERT_EQ(handler.successes.size(), 2u);
  const resip::Tuple again = handler.last->getFlow();
  EXPECT_NE(again.mFlowKey, 0u);
  EXPECT_NE(again.mFlowKey, flow.mFlowKey);
  EXPECT_TRUE(resip::flows::IsOpen(again.mFlowKey));
  // At least two and not exactly two, because sofia may open a connection of its own accord when
  // the old one ends. The newest is the one spoken on below.
  ASSERT_GE(registrar.Connections(), 2u);

  // The registrar is heard on the new connection.
  sipfixture::RawClient& now = registrar.Connection(registrar.Connections() - 1);
  now.Send(options);
  // Any status code will do: an answer to the OPTIONS proves that the stack reads this connection
  // again.
  EXPECT_TRUE(testsupport::RunLoopUntil([&] {
    registrar.Pump();
    return !now.Statuses().empty();
  }, 5s)) << now.Received();
}

INSTANTIATE_TEST_SUITE_P(Transports, UnreadableRegistrarTest, ::testing::Values("tcp", "tls"));

}  // namespace
