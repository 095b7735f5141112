#include "engine/sip/user_agent.h"

#include <gtest/gtest.h>

#include <boost/filesystem/operations.hpp>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string>

#include "../../../brisolutils/test/log_capture.h"
#include "brisolutils/text_conversions.h"
#include "engine/cert_store.h"
#include "engine/http/test/fake_account.h"
#include "engine/sip/ikeep_alive_manager.h"
#include "engine/sip/registration_manager.h"
#include "inert_invite_handler.h"
#include "kamailio_peer.h"
#include "raw_sip_peer.h"
#include "resip/dum/dialog_usage_manager.h"
#include "resip/dum/invite_session.h"
#include "resip/dum/invite_session_handler.h"
#include "resip/dum/master_profile.h"
#include "resip/dum/user_profile.h"
#include "resip/extension_header.h"
#include "resip/sdp_contents.h"
#include "resip/sip_message.h"
#include "resip/stack/log.h"
#include "sip_manager/iuser_account_lookup.h"
#include "sip_manager/iuser_profile_selector.h"
#include "sip_manager/registration_handler.h"
#include "no_accounts.h"
#include "sipp_peer.h"
#include "support/free_port.h"
#include "support/glib_loop.h"
#include "support/manual_timer_source.h"
#include "support/temp_dir.h"
#include "support/test_pki.h"

namespace {

using namespace std::chrono_literals;

using sipfixture::NoAccounts;

// The SIP layer's own records of one subsystem while it exists.
class StackLog : public resip::Log::ExternalLogger {
 public:
  explicit StackLog(resip::Log::Level level = resip::Log::Debug, std::string subsystem = "RESIP:DUM")
      : subsystem_(std::move(subsystem)) {
    resip::Log::initialize(resip::Log::Cerr, level, "tests", nullptr, this);
  }
  ~StackLog() override {
    resip::Log::reset();
    resip::Log::setLevel(resip::Log::Warning);
  }
  bool operator()(resip::Log::Level, const resip::Log::Subsystem& subsystem, const std::string&, const char*, int,
                  const std::string& message, const std::string&) override {
    if (subsystem.getSubsystem() == subsystem_) lines.push_back(message);
    return false;
  }
  std::vector<std::string> lines;

 private:
  std::string subsystem_;
};

// sofia writes every message it sends or receives into its log while
// TPORT_LOG is set when its transports are made.
class SofiaMessageLog {
 public:
  SofiaMessageLog() { setenv("TPORT_LOG", "1", 1); }
  ~SofiaMessageLog() { unsetenv("TPORT_LOG"); }
};

// A push address whose query holds every character that ends or splits a
// URI parameter, and a token with base64's '+' and '='.
const char kPushUri[] = "https://push.example/v1?app=vr;dev=7;auth-token=c2VjcmV0+dG9rZW4=";
const char kPushUriOnTheWire[] = "pn-uri=https://push.example/v1%3Fapp%3Dvr%3Bdev%3D7%3Bauth-token%3Dc2VjcmV0+dG9rZW4%3D";
const char kToken[] = "c2VjcmV0+dG9rZW4=";
const char kTokenOnTheWire[] = "auth-token=c2VjcmV0+dG9rZW4%3D";
const resip::ExtensionParameter kPnUri("pn-uri");
const resip::ExtensionParameter kAuthToken("auth-token");
const resip::ExtensionHeader kSessionHeader("X-Brisol-Session-Id");

bool AnyLineHas(const std::vector<std::string>& lines, const std::string& text) {
  return std::any_of(lines.begin(), lines.end(), [&](const std::string& l) { return l.find(text) != std::string::npos; });
}

// Counts the calls that come up; nothing else.
class CallCounter : public sipfixture::InertInviteHandler {
 public:
  void onNewSession(resip::ServerInviteSessionHandle, OfferAnswerType, const resip::SipMessage&) override { ++offered; }
  void onConnected(resip::ClientInviteSessionHandle, const resip::SipMessage&) override { ++connected; }
  int connected = 0;
  int offered = 0;
};

// The account a registration manager registers for.
struct Account {
  explicit Account(mdl::UserAgent& ua, std::wstring id, std::string aor) {
    account.profile = std::make_shared<resip::UserProfile>(ua.GetMasterProfile());
    account.profile->setDigestCredential("127.0.0.1", "alice", sipfixture::KamailioPeer::Password());
    account.addressOfRecord = resip::NameAddr(resip::Data(aor));
    account.accountId = std::move(id);
  }
  // The push address and token the registration manager reads from the settings.
  void Push(const std::string& uri, const std::string& token) {
    if (!uri.empty()) settings.values[L"/general/push-notification-uri"] = brisol::Utf8ToWide(uri);
    if (!token.empty()) settings.values[L"/general/authentication-token"] = brisol::Utf8ToWide(token);
  }
  httptest::FakeSettings settings;
  httptest::FakeEngine engine{nullptr};
  httptest::FakeAccount account{engine, settings};
};

class UserAgentTest : public ::testing::Test {
 protected:
  testsupport::TempDir dir_;
  mdl::CertStore certs_{(dir_.Path() / "certs").wstring(), true};
  NoAccounts engine_;
  const int base_ = testsupport::FreeTcpPorts(6);
};

TEST_F(UserAgentTest, BuildsRunningWithItsTransportsAndTheProgramsProfile) {
  mdl::UserAgent ua(engine_, engine_, static_cast<std::uint16_t>(base_), certs_, "VozeRudiv/1.0 (tests)");
  EXPECT_EQ(ua.TransportPort(0), base_);
  EXPECT_EQ(ua.TransportPort(1), base_ + 1);
  const auto profile = ua.GetMasterProfile();
  EXPECT_EQ(profile->getUserAgent(), "VozeRudiv/1.0 (tests)");
  EXPECT_TRUE(profile->isMethodSupported(resip::PRACK));
  EXPECT_FALSE(profile->isMethodSupported(resip::SUBSCRIBE));
  EXPECT_TRUE(profile->isMimeTypeSupported(resip::MESSAGE, resip::Mime("application", "im-iscomposing+xml")));
  EXPECT_TRUE(profile->isMimeTypeSupported(resip::MESSAGE, resip::Mime("message", "imdn+xml")));
  EXPECT_TRUE(profile->isMimeTypeSupported(resip::NOTIFY, resip::Mime("application", "brisol-queue-statistics+xml")));
  EXPECT_FALSE(profile->isMimeTypeSupported(resip::MESSAGE, resip::Mime("application", "pidf+xml")));
  EXPECT_EQ(profile->getKeepAliveTimeForStream(), 30);
  ASSERT_NE(ua.GetKeepAliveManager(), nullptr);
  ua.GetKeepAliveManager()->SetKeepAliveTime(60);
  EXPECT_EQ(ua.GetKeepAliveManager()->GetKeepAliveTime(), 60);
  EXPECT_EQ(profile->getKeepAliveTimeForDatagram(), 30);

  // Nothing registered: nothing to keep alive, nothing logged.
  StackLog log;
  ua.GetKeepAliveManager()->RefreshKeepAlives();
  EXPECT_TRUE(log.lines.empty());
}

// Nobody drives the user agent: sofia's report of the end comes through the
// loop and the user agent takes its last step on its own timer.
TEST_F(UserAgentTest, ShutsDownByItselfOnceSofiaIsDoneAndProcessThenDoesNothing) {
  testsupport::ManualTimerSource timers;
  mdl::UserAgent ua(engine_, engine_, static_cast<std::uint16_t>(base_), certs_, "tests", nullptr, timers);
  testsupport::LogCapture capture;
  ua.Shutdown();
  ASSERT_TRUE(testsupport::RunLoopUntil([&] {
    timers.Advance(0);
    return ua.GetDum() == nullptr;
  }));
  EXPECT_TRUE(AnyLineHas(capture.Lines(), "UserAgent::OnDumShutdown"));
  EXPECT_EQ(ua.GetKeepAliveManager(), nullptr);
  ua.Process();
}

TEST_F(UserAgentTest, RegistersThroughItsHandlerAndKeepsTheRegistrarAlive) {
  sipfixture::KamailioPeer kamailio;
  auto ua = std::make_unique<mdl::UserAgent>(engine_, engine_, static_cast<std::uint16_t>(base_), certs_, "tests");
  Account account(*ua, L"acct-7",
                  "<sip:alice@127.0.0.1:" + std::to_string(kamailio.TcpPort()) + ";transport=tcp>");
  account.Push(kPushUri, kToken);
  auto manager = boost::make_shared<mdl::RegistrationManager>(account.account, *ua->GetRegistrationHandler());
  std::vector<resip::SipMessage> registered;
  auto connection = manager->ConnectRegistered([&](const resip::SipMessage& ok) { registered.push_back(ok); });
  testsupport::LogCapture capture;

  manager->InitialRegister(L"session-9");
  ASSERT_TRUE(testsupport::RunLoopUntil([&] {
    ua->Process();
    return !registered.empty();
  }, 10s)) << kamailio.Log();

  // The registrar keeps the binding with the push parameters as they were
  // meant, and its 200 gives them back so.
  const resip::NameAddr& binding = registered.front().header(resip::h_Contacts).front();
  EXPECT_EQ(binding.uri().param(resip::ExtensionParameter("tinstance")), "acct-7");
  EXPECT_EQ(binding.uri().param(kPnUri), resip::Data(kPushUri)) << resip::Data::from(binding);
  EXPECT_EQ(binding.uri().param(kAuthToken), resip::Data(kToken)) << resip::Data::from(binding);
  EXPECT_FALSE(binding.uri().hasEmbedded()) << resip::Data::from(binding);
  const auto lines = capture.Lines();
  EXPECT_TRUE(AnyLineHas(lines, "RegistrationHandler::MakeRegistration: sip:alice@127.0.0.1"));
  EXPECT_TRUE(AnyLineHas(lines, "RegistrationHandler::onSuccess: respCallID: "));

  // One association, towards the registrar, refreshed on request; its 2xx
  // names no outbound, so no answer to keep-alives is expected of it.
  {
    StackLog log;
    ua->GetKeepAliveManager()->RefreshKeepAlives();
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_TRUE(log.lines[0].rfind("Forcing refresh of keepalive for id=1: ", 0) == 0) << log.lines[0];
    EXPECT_NE(log.lines[0].find(", interval=30s, supportsOutbound=false, refCount=1"), std::string::npos)
        << log.lines[0];
  }

  // Destroyed with the registration up: the forced shutdown ends it.
  ua.reset();
  EXPECT_TRUE(AnyLineHas(capture.Lines(), "Shutting down stack thread"));
}

// What the REGISTER carries on the wire, read from the registrar's side:
// the instance always, the push address and token escaped as URI
// parameters and the session header only when given.
TEST_F(UserAgentTest, TheRegisterCarriesThePushParametersAndTheSessionOnTheWire) {
  struct Case {
    const char* name;
    const char* instance;
    const char* pushUri;
    const char* token;
    const char* session;
    std::vector<const char*> onTheWire;  // texts of the REGISTER
  };
  const Case cases[] = {
      {"push and session", "acct-7", kPushUri, kToken, "session-9",
       {kPushUriOnTheWire, kTokenOnTheWire, "\r\nX-Brisol-Session-Id: session-9\r\n", ";tinstance=acct-7"}},
      {"a token only", "acct-8", "", "tok", "", {";auth-token=tok", ";tinstance=acct-8"}},
      {"nothing but an empty instance", "", "", "", "", {";tinstance"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    sipfixture::SippPeer registrar("uas_register_ok.xml");
    mdl::UserAgent ua(engine_, engine_, static_cast<std::uint16_t>(base_), certs_, "tests");
    Account account(ua, brisol::Utf8ToWide(c.instance), "<sip:alice@" + registrar.Address() + ";transport=tcp>");
    account.Push(c.pushUri, c.token);
    auto manager = boost::make_shared<mdl::RegistrationManager>(account.account, *ua.GetRegistrationHandler());
    std::vector<resip::SipMessage> registered;
    auto connection = manager->ConnectRegistered([&](const resip::SipMessage& ok) { registered.push_back(ok); });
    manager->InitialRegister(brisol::Utf8ToWide(c.session));
    ASSERT_TRUE(testsupport::RunLoopUntil([&] {
      ua.Process();
      return !registered.empty();
    }, 10s)) << registrar.Messages();
    ASSERT_TRUE(testsupport::RunLoopUntil([&] { return !registrar.Running(); }, 5s));
    EXPECT_TRUE(registrar.Passed()) << registrar.Messages() << registrar.Errors();

    const std::string wire = registrar.FirstReceived();
    ASSERT_EQ(wire.rfind("REGISTER ", 0), 0u) << registrar.Messages();
    for (const char* text : c.onTheWire) EXPECT_NE(wire.find(text), std::string::npos) << text << "\n" << wire;
    const resip::SipMessage request = resip::SipMessage::parse(resip::Data(wire));
    const resip::Uri& contact = request.header(resip::h_Contacts).front().uri();
    EXPECT_EQ(contact.param(resip::ExtensionParameter("tinstance")), resip::Data(c.instance));
    EXPECT_EQ(contact.exists(kPnUri), *c.pushUri != '\0') << wire;
    if (*c.pushUri) {
      EXPECT_EQ(contact.param(kPnUri), resip::Data(c.pushUri));
    }
    EXPECT_EQ(contact.exists(kAuthToken), *c.token != '\0') << wire;
    if (*c.token) {
      EXPECT_EQ(contact.param(kAuthToken), resip::Data(c.token));
    }
    EXPECT_FALSE(contact.hasEmbedded()) << wire;
    ASSERT_EQ(request.exists(kSessionHeader), *c.session != '\0') << wire;
    if (*c.session) {
      EXPECT_EQ(request.header(kSessionHeader).front().value(), resip::Data(c.session));
    }
  }
}

// The push token is a credential: neither the registration's own records
// (its contact on success and failure) nor sofia's copy of the messages
// show it.
TEST_F(UserAgentTest, NoLogRecordShowsThePushToken) {
  sipfixture::SippPeer registrar("uas_register_retry.xml");  // answers 503
  SofiaMessageLog dumps;
  StackLog transport(resip::Log::Stack, "RESIP:TRANSPORT");
  testsupport::LogCapture capture;
  mdl::UserAgent ua(engine_, engine_, static_cast<std::uint16_t>(base_), certs_, "tests");
  Account account(ua, L"acct-7", "<sip:alice@" + registrar.Address() + ";transport=tcp>");
  account.Push(kPushUri, kToken);
  auto manager = boost::make_shared<mdl::RegistrationManager>(account.account, *ua.GetRegistrationHandler());
  std::vector<int> failed;
  auto connection = manager->ConnectRegistrationFailed([&](const resip::SipMessage& r) {
    failed.push_back(r.header(resip::h_StatusLine).responseCode());
  });
  manager->InitialRegister(L"");
  ASSERT_TRUE(testsupport::RunLoopUntil([&] {
    ua.Process();
    return !failed.empty();
  }, 10s)) << registrar.Messages();

  const auto lines = capture.Lines();
  EXPECT_TRUE(AnyLineHas(lines, "RegistrationHandler::onFailure:sip:"));
  EXPECT_TRUE(AnyLineHas(lines, ";auth-token=***"));
  EXPECT_TRUE(AnyLineHas(transport.lines, "REGISTER sip:")) << "sofia wrote no message";
  EXPECT_TRUE(AnyLineHas(transport.lines, ";auth-token=***"));
  std::vector<std::string> all = lines;
  all.insert(all.end(), transport.lines.begin(), transport.lines.end());
  for (const std::string& line : all) EXPECT_EQ(line.find("c2VjcmV0"), std::string::npos) << line;
}

TEST_F(UserAgentTest, AnEmptyInstanceStillNamesTinstanceAndAGoneManagerHearsNothing) {
  sipfixture::KamailioPeer kamailio;
  mdl::UserAgent ua(engine_, engine_, static_cast<std::uint16_t>(base_), certs_, "tests");
  const std::string aor = "<sip:alice@127.0.0.1:" + std::to_string(kamailio.TcpPort()) + ";transport=tcp>";
  Account account(ua, L"", aor);

  auto manager = boost::make_shared<mdl::RegistrationManager>(account.account, *ua.GetRegistrationHandler());
  std::vector<resip::SipMessage> registered;
  auto connection = manager->ConnectRegistered([&](const resip::SipMessage& ok) { registered.push_back(ok); });
  manager->Start();
  ASSERT_TRUE(testsupport::RunLoopUntil([&] {
    ua.Process();
    return !registered.empty();
  }, 10s)) << kamailio.Log();
  const resip::NameAddr& binding = registered.front().header(resip::h_Contacts).front();
  EXPECT_TRUE(binding.uri().exists(resip::ExtensionParameter("tinstance")));
  EXPECT_FALSE(binding.uri().exists(resip::ExtensionParameter("auth-token")));

  // The account goes while its REGISTER is out: the answer reaches no one.
  Account other(ua, L"acct-8", aor);
  auto gone = boost::make_shared<mdl::RegistrationManager>(other.account, *ua.GetRegistrationHandler());
  bool heard = false;
  auto goneConnection = gone->ConnectRegistered([&](const resip::SipMessage&) { heard = true; });
  testsupport::LogCapture capture;
  gone->Start();
  gone.reset();
  EXPECT_TRUE(testsupport::RunLoopUntil([&] {
    ua.Process();
    return AnyLineHas(capture.Lines(), "RegistrationHandler::onSuccess: respCallID: ");
  }, 10s));
  EXPECT_FALSE(heard);
}

// Registers over TLS with a registrar of each certificate: while validating,
// a refused certificate fails the REGISTER at once, as for a refused
// connection, and the reason is logged; without validation the same
// registrar is accepted silently. The test's authority is added to the
// exported store, as a company's own authority would be.
TEST_F(UserAgentTest, ARefusedServerCertificateFailsTheRegistrationAtOnceOnlyWhileValidating) {
  testsupport::TestPki pki(dir_.Path() / "pki");
  const std::string reason = "Error when verifying peer's chain of certificates: ";
  struct Case {
    const char* name;
    boost::filesystem::path cert, key;
    bool validate;
    const char* logged;  // null: registered, nothing logged
  };
  const Case cases[] = {
      {"foreign authority", pki.ForeignCert(), pki.ForeignKey(), true,
       "unable to get local issuer certificate, depth=0 /O=VozeRudiv tests/CN=localhost"},
      {"another server's", pki.ElsewhereCert(), pki.ElsewhereKey(), true, "hostname mismatch, depth=0 127.0.0.1"},
      {"this server's", pki.ServerCert(), pki.ServerKey(), true, nullptr},
      {"foreign, not validating", pki.ForeignCert(), pki.ForeignKey(), false, nullptr},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    sipfixture::KamailioPeer kamailio({c.cert, c.key});
    const boost::filesystem::path store = dir_.Path() / ("store" + std::to_string(n++));
    mdl::CertStore certs(store.wstring(), c.validate);
    for (const auto& entry : boost::filesystem::directory_iterator(pki.CaDir())) {
      boost::filesystem::copy_file(entry.path(), store / entry.path().filename(),
                                   boost::filesystem::copy_options::overwrite_existing);
    }
    mdl::UserAgent ua(engine_, engine_, static_cast<std::uint16_t>(base_), certs, "tests");
    Account account(ua, L"acct-tls",
                    "<sip:alice@127.0.0.1:" + std::to_string(kamailio.TlsPort()) + ";transport=tls>");
    auto manager = boost::make_shared<mdl::RegistrationManager>(account.account, *ua.GetRegistrationHandler());
    std::vector<int> registered, failed;
    auto ok = manager->ConnectRegistered([&](const resip::SipMessage& r) {
      registered.push_back(r.header(resip::h_StatusLine).responseCode());
    });
    auto ko = manager->ConnectRegistrationFailed([&](const resip::SipMessage& r) {
      failed.push_back(r.header(resip::h_StatusLine).responseCode());
    });
    testsupport::LogCapture capture;

    const auto start = std::chrono::steady_clock::now();
    manager->Start();
    ASSERT_TRUE(testsupport::RunLoopUntil([&] {
      ua.Process();
      return !registered.empty() || !failed.empty();
    }, 20s)) << kamailio.Log();

    if (c.logged) {
      // The transaction would only time out after 64 x T1 = 32 s.
      EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
      EXPECT_EQ(failed, std::vector<int>{503});
      EXPECT_TRUE(AnyLineHas(capture.Lines(), reason + c.logged));
      EXPECT_EQ(kamailio.Log().find("REQ REGISTER"), std::string::npos);
    } else {
      EXPECT_EQ(registered, std::vector<int>{200}) << kamailio.Log();
      EXPECT_FALSE(AnyLineHas(capture.Lines(), reason));
    }
  }
}

// An account that reaches its registrar over TLS (the address of record or
// the outbound proxy names it) registers a Contact that names TLS and the
// TLS listener, so the registrar's requests for it come over TLS.
TEST_F(UserAgentTest, ATlsAccountRegistersAContactNamingItsTlsListener) {
  testsupport::TestPki pki(dir_.Path() / "pki");
  sipfixture::KamailioPeer kamailio({pki.ServerCert(), pki.ServerKey()});
  const std::string tls = "127.0.0.1:" + std::to_string(kamailio.TlsPort()) + ";transport=tls";
  for (const bool throughProxy : {false, true}) {
    SCOPED_TRACE(throughProxy ? "outbound proxy" : "address of record");
    const boost::filesystem::path store = dir_.Path() / (throughProxy ? "proxy-store" : "aor-store");
    mdl::CertStore certs(store.wstring(), true);
    for (const auto& entry : boost::filesystem::directory_iterator(pki.CaDir())) {
      boost::filesystem::copy_file(entry.path(), store / entry.path().filename(),
                                   boost::filesystem::copy_options::overwrite_existing);
    }
    mdl::UserAgent ua(engine_, engine_, static_cast<std::uint16_t>(base_), certs, "tests");
    Account account(ua, L"acct-tls", throughProxy ? "<sip:alice@127.0.0.1>" : "<sip:alice@" + tls + ">");
    if (throughProxy) account.account.profile->setOutboundProxy(resip::Uri(resip::Data("sip:" + tls)));
    auto manager = boost::make_shared<mdl::RegistrationManager>(account.account, *ua.GetRegistrationHandler());
    std::vector<resip::SipMessage> registered;
    auto ok = manager->ConnectRegistered([&](const resip::SipMessage& r) { registered.push_back(r); });
    manager->Start();
    ASSERT_TRUE(testsupport::RunLoopUntil([&] {
      ua.Process();
      return !registered.empty();
    }, 20s)) << kamailio.Log();

    const std::vector<std::string> bindings = kamailio.Bindings("alice@127.0.0.1");
    ASSERT_EQ(bindings.size(), 1u);
    EXPECT_NE(bindings.front().find(":" + std::to_string(ua.TransportPort(1)) + ";"), std::string::npos)
        << bindings.front();
    EXPECT_NE(bindings.front().find(";transport=tls"), std::string::npos) << bindings.front();
    EXPECT_EQ(bindings.front().find("transport=tcp"), std::string::npos) << bindings.front();
    manager->Stop();
    ASSERT_TRUE(testsupport::RunLoopUntil([&] {
      ua.Process();
      return kamailio.Bindings("alice@127.0.0.1").empty();
    }, 10s)) << kamailio.Log();
  }
}

TEST_F(UserAgentTest, DestroyedWithACallUpItHangsTheCallUp) {
  sipfixture::SippPeer peer("uas_answer.xml");  // answers, then expects our BYE
  CallCounter calls;  // outlives the user agent
  auto ua = std::make_unique<mdl::UserAgent>(engine_, engine_, static_cast<std::uint16_t>(base_), certs_, "tests");
  ua->GetDum()->setInviteSessionHandler(&calls);
  const auto offer = resip::Contents::createContents(
      resip::Mime("application", "sdp"),
      resip::Data("v=0\r\no=- 1 1 IN IP4 127.0.0.1\r\ns=-\r\nc=IN IP4 127.0.0.1\r\nt=0 0\r\n"
                  "m=audio 40000 RTP/AVP 0\r\na=rtpmap:0 PCMU/8000\r\n"));
  auto profile = std::make_shared<resip::UserProfile>(ua->GetMasterProfile());
  ua->GetDum()->send(ua->GetDum()->makeInviteSession(
      resip::NameAddr(resip::Data("<sip:service@" + peer.Address() + ";transport=tcp>")), profile, offer.get()));
  ASSERT_TRUE(testsupport::RunLoopUntil([&] {
    ua->Process();
    return calls.connected == 1;
  }, 10s)) << peer.Messages();

  // The stack thread's forced shutdown hangs up before the stack goes.
  ua.reset();
  EXPECT_TRUE(testsupport::RunLoopUntil([&] { return !peer.Running(); }, 5s));
  EXPECT_TRUE(peer.Passed()) << peer.Messages() << peer.Errors();
}

// A request to the program from bob over TCP; `extra` are further header
// lines, each ending in CRLF.
std::string RequestToProgram(const std::string& method, const std::string& id, const std::string& extra = "",
                             const std::string& sdp = "") {
  return method + " sip:alice@127.0.0.1 SIP/2.0\r\n"
         "Via: SIP/2.0/TCP 127.0.0.1:5999;branch=z9hG4bK-" + id + "\r\nMax-Forwards: 70\r\n"
         "From: <sip:bob@127.0.0.1>;tag=" + id + "\r\nTo: <sip:alice@127.0.0.1>\r\nCall-ID: " + id + "@127.0.0.1\r\n"
         "CSeq: 1 " + method + "\r\nContact: <sip:bob@127.0.0.1:5999;transport=tcp>\r\n" + extra +
         (sdp.empty() ? std::string() : "Content-Type: application/sdp\r\n") +
         "Content-Length: " + std::to_string(sdp.size()) + "\r\n\r\n" + sdp;
}

TEST_F(UserAgentTest, AdvertisesNoRegisterAndRefusesACallWhoseCallerAcceptsNoSdp) {
  mdl::UserAgent ua(engine_, engine_, static_cast<std::uint16_t>(base_), certs_, "tests");
  CallCounter calls;
  ua.GetDum()->setInviteSessionHandler(&calls);
  ua.Process();
  sipfixture::RawClient peer(base_);
  ASSERT_TRUE(peer.Connected());
  const std::string offer =
      "v=0\r\no=- 1 1 IN IP4 127.0.0.1\r\ns=-\r\nc=IN IP4 127.0.0.1\r\nt=0 0\r\nm=audio 40000 RTP/AVP 0\r\n";
  peer.Send(RequestToProgram("OPTIONS", "o1") + RequestToProgram("REGISTER", "r1") +
            RequestToProgram("INVITE", "i1", "Accept: text/plain\r\n", offer));
  ASSERT_TRUE(testsupport::RunLoopUntil([&] {
    ua.Process();
    peer.Pump();
    return !peer.FinalResponseTo("INVITE").empty() || peer.Closed();
  }, 10s)) << peer.Received();
  const std::string options = peer.FinalResponseTo("OPTIONS");
  const std::string registered = peer.FinalResponseTo("REGISTER");
  EXPECT_EQ(options.substr(0, 12), "SIP/2.0 200 ") << peer.Received();
  EXPECT_EQ(registered.substr(0, 12), "SIP/2.0 405 ") << peer.Received();
  EXPECT_EQ(peer.FinalResponseTo("INVITE").substr(0, 12), "SIP/2.0 406 ") << peer.Received();
  const std::string allow = "MESSAGE, NOTIFY, REFER, INFO, ACK, BYE, INVITE, OPTIONS, CANCEL, UPDATE, PRACK";
  EXPECT_EQ(sipfixture::RawClient::Header(options, "Allow"), allow) << options;
  EXPECT_EQ(sipfixture::RawClient::Header(registered, "Allow"), allow) << registered;
  EXPECT_EQ(calls.offered, 0);
}

}  // namespace
