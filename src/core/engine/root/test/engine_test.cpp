#include "engine/root/engine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <utility>
#include <vector>

#include <boost/make_shared.hpp>
#include <glib.h>

#include "../../../brisolutils/test/log_capture.h"
#include "brisolutils/log.h"
#include "engine/cert_store.h"
#include "engine/http/http_manager.h"
#include "engine/http/test/fake_account.h"
#include "engine/media/audio/audio_manager.h"
#include "engine/media/test/memory_settings.h"
#include "engine/root/engine_options.h"
#include "engine/sip/iua_services.h"
#include "engine/webserver/http_server.h"
#include "engine/sip/registration_manager.h"
#include "kamailio_peer.h"
#include "platform/ipower_monitor.h"
#include "resip/dum/master_profile.h"
#include "resip/dum/user_profile.h"
#include "resip/sip_message.h"
#include "resip/stack/log.h"
#include "sip_manager/session.h"
#include "sip_manager/session_factory.h"
#include "sip_manager/sip_vocabulary.h"
#include "sipp_peer.h"
#include "pulse_daemon.h"
#include "support/free_port.h"
#include "support/scoped_env.h"
#include "support/glib_loop.h"
#include "support/temp_dir.h"
#include "web_test_support.h"

namespace {

using namespace std::chrono_literals;

bool AnyLineHas(const std::vector<std::string>& lines, const std::string& text) {
  return std::any_of(lines.begin(), lines.end(), [&](const std::string& l) { return l.find(text) != std::string::npos; });
}

std::size_t LinesWith(const std::vector<std::string>& lines, const std::string& text) {
  return std::count_if(lines.begin(), lines.end(), [&](const std::string& l) { return l.find(text) != std::string::npos; });
}

// A network monitor the test speaks for.
class ScriptedNetwork : public mdl::network::INetworkMonitor {
 public:
  void Start() override { ++starts; }
  void Start(const std::wstring& target) override {
    probeTarget = target;
    ++starts;
  }
  int GetDefaultState() const override { return 3; }
  int GetStoredState() const override { return 3; }
  void SetStoredState(int) override {}
  mdl::network::ConnectionState GetConnectionState() const override { return state; }
  std::string GetLocalIp() const override { return address; }

  void Report(mdl::network::ConnectionState s, const std::string& ip) {
    state = s;
    address = ip;
    OnConnectionStateChanged(s);
    OnIpChanged(ip);
  }

  mdl::network::ConnectionState state = mdl::network::NotConnected;
  std::string address;
  std::wstring probeTarget;
  int starts = 0;
};

class EngineTest : public ::testing::Test {
 protected:
  EngineTest() {
    engine_->SetCertificateDirectory((dir_.Path() / "certs").wstring());
    engine_->SetUserAgentString("VozeRudiv/1.0 (engine tests)");
    options_.sipPort = static_cast<std::uint16_t>(testsupport::FreeTcpPorts(6));
    options_.powerMonitor = [] { return std::make_unique<IPowerMonitor>(); };
    options_.networkMonitor = [this] {
      auto network = std::make_unique<ScriptedNetwork>();
      network_ = network.get();
      return network;
    };
  }

  // An account filed in the engine, with its own profile.
  boost::shared_ptr<httptest::FakeAccount> AccountWithId(const std::wstring& id) {
    auto account = boost::make_shared<httptest::FakeAccount>(*engine_, settings_);
    account->accountId = id;
    account->profile = std::make_shared<resip::UserProfile>(engine_->GetUserAgent()->GetMasterProfile());
    engine_->AddUserAccount(account);
    return account;
  }

  static resip::SipMessage InviteTo(const std::string& uri) {
    return resip::SipMessage::parse(resip::Data(
        "INVITE " + uri + " SIP/2.0\r\n"
        "Via: SIP/2.0/TCP 127.0.0.1:5070;branch=z9hG4bK-1\r\n"
        "From: <sip:bob@127.0.0.1>;tag=1\r\nTo: <sip:alice@127.0.0.1>\r\n"
        "Call-ID: engine-test-1\r\nCSeq: 1 INVITE\r\nMax-Forwards: 70\r\nContent-Length: 0\r\n\r\n"));
  }

  testsupport::TempDir dir_;
  httptest::FakeSettings settings_;
  boost::shared_ptr<mdl::Engine> engine_ = boost::make_shared<mdl::Engine>(nullptr);
  mdl::EngineOptions options_;
  ScriptedNetwork* network_ = nullptr;
};

TEST_F(EngineTest, StartsOnceWithItsServicesAndTheHttpManagerOfTheOptions) {
  EXPECT_FALSE(engine_->IsRunning());
  EXPECT_EQ(engine_->GetUserAgent(), nullptr);
  mdl::CertStore certs((dir_.Path() / "given").wstring(), true);
  options_.httpManager = boost::make_shared<mdl::HttpManager>(&certs, "given");
  testsupport::LogCapture capture;

  engine_->StartWithOptions(options_);
  ASSERT_TRUE(engine_->IsRunning());
  EXPECT_EQ(engine_->GetHttpManagerImpl(), options_.httpManager);
  EXPECT_EQ(engine_->GetHttpManager(), options_.httpManager);
  ASSERT_NE(engine_->GetUserAgent(), nullptr);
  EXPECT_EQ(engine_->GetUserAgent()->GetMasterProfile()->getUserAgent(), "VozeRudiv/1.0 (engine tests)");
  EXPECT_NE(engine_->GetKeepAliveManager(), nullptr);
  EXPECT_NE(engine_->GetPowerMonitor(), nullptr);
  EXPECT_EQ(engine_->GetNetworkMonitor(), network_);
  EXPECT_NE(engine_->GetVersion(), nullptr);
  EXPECT_EQ(engine_->GetDeviceActivationManager(), engine_->GetDeviceActivationManager());
  // The monitor waits for the server's address.
  EXPECT_EQ(network_->starts, 0);

  mdl::IUAServices* ua = engine_->GetUserAgent();
  engine_->StartWithOptions(options_);
  engine_->Start();
  EXPECT_EQ(engine_->GetUserAgent(), ua);
  const auto lines = capture.Lines();
  EXPECT_EQ(LinesWith(lines, "Starting up the engine"), 1u);
  EXPECT_EQ(LinesWith(lines, "Engine was already started"), 2u);

  int stopped = 0;
  auto connection = engine_->ConnectOnStopped([&](mdl::IStoppable&) { ++stopped; });
  engine_->Stop();
  EXPECT_TRUE(engine_->IsRunning());
  EXPECT_EQ(stopped, 0);
}

TEST_F(EngineTest, FindsTheAccountOfARequestByItsTinstance) {
  engine_->StartWithOptions(options_);
  auto first = AccountWithId(L"acct-1");
  auto other = AccountWithId(L"acct-2");
  auto replaced = AccountWithId(L"acct-3");
  auto second = AccountWithId(L"acct-3");  // the same id again: only this one is filed
  auto gone = AccountWithId(L"acct-4");
  const auto goneProfile = gone->profile;
  gone.reset();

  struct Case {
    const char* uri;
    resip::SharedPtr<resip::UserProfile> profile;
  };
  const Case cases[] = {
      {"sip:alice@127.0.0.1;transport=tcp;tinstance=acct-1", first->profile},
      {"sip:alice@127.0.0.1;tinstance=acct-2", other->profile},
      {"sip:alice@127.0.0.1;tinstance=acct-3", second->profile},
      {"sip:alice@127.0.0.1;tinstance=acct-4", nullptr},
      {"sip:alice@127.0.0.1;tinstance=acct-9", nullptr},
      {"sip:alice@127.0.0.1;tinstance=ACCT-1", nullptr},
      {"sip:alice@127.0.0.1", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.uri);
    EXPECT_EQ(engine_->GetUserProfileForRequest(InviteTo(c.uri)), c.profile);
    EXPECT_EQ(engine_->SelectUserProfile(InviteTo(c.uri)), c.profile);
  }

  EXPECT_EQ(engine_->GetUserAccountByProfile(first->profile), first);
  EXPECT_EQ(engine_->GetUserAccountByProfile(replaced->profile), nullptr);
  EXPECT_EQ(engine_->GetUserAccountByProfile(goneProfile), nullptr);
  // An equal profile is not the account's.
  EXPECT_EQ(engine_->GetUserAccountByProfile(std::make_shared<resip::UserProfile>(*first->profile)), nullptr);
  EXPECT_TRUE(engine_->HasUserAccount(second->profile));
  EXPECT_FALSE(engine_->HasUserAccount(replaced->profile));
  EXPECT_FALSE(engine_->HasUserAccount(nullptr));
  EXPECT_EQ(engine_->GetUserAccounts().size(), 4u);
}

TEST_F(EngineTest, FollowsTheNetworkTowardsTheServer) {
  engine_->StartWithOptions(options_);
  engine_->SetServerUrl(L"https://pbx.example.com:8443/vozerudiv");
  EXPECT_EQ(network_->probeTarget, L"pbx.example.com");
  EXPECT_EQ(engine_->GetLocalIp(), "");

  struct Step {
    mdl::network::ConnectionState state;
    const char* address;
    const char* localIp;  // the engine's afterwards
    bool dnsAgain;        // name resolution set up anew
  };
  const Step steps[] = {
      {mdl::network::Connected, "192.0.2.10", "192.0.2.10", false},  // the state brought the address first
      {mdl::network::Connected, "192.0.2.10", "192.0.2.10", false},  // nothing new
      {mdl::network::Connected, "192.0.2.11", "192.0.2.11", true},
      {mdl::network::NoRoute, "", "", false},
      {mdl::network::Connected, "192.0.2.11", "192.0.2.11", false},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.address);
    testsupport::LogCapture capture;
    network_->Report(s.state, s.address);
    EXPECT_EQ(engine_->GetLocalIp(), s.localIp);
    EXPECT_EQ(AnyLineHas(capture.Lines(), "UserAgent::InitDnsResolver"), s.dnsAgain);
  }
}

// The SIP layer's records reach the log only while its logging is on.
TEST_F(EngineTest, LeadsTheSipLayersRecordsIntoTheLogOnlyWhileEnabled) {
  engine_->StartWithOptions(options_);
  for (bool enabled : {false, true}) {
    SCOPED_TRACE(enabled);
    engine_->SetSipStackLogging(enabled);
    testsupport::LogCapture capture;
    resip::Log::write(resip::Log::Warning, resip::Log::Subsystem::DUM, "engine_test.cpp", 7, "héllo from the stack");
    const auto lines = capture.Lines();
    EXPECT_EQ(AnyLineHas(lines, "|resiprocate|"), enabled);
    EXPECT_EQ(AnyLineHas(lines, "héllo from the stack"), enabled);
  }
}

// How long the GUI loop would sleep now, with nothing ready: -1 when no
// source of the default context has a time of its own.
int LoopTimeoutMs() {
  GMainContext* context = g_main_context_default();
  while (g_main_context_iteration(context, FALSE)) {
  }
  EXPECT_TRUE(g_main_context_acquire(context));
  gint priority = 0;
  g_main_context_prepare(context, &priority);
  std::vector<GPollFD> fds(512);
  gint timeout = -1;
  const gint count = g_main_context_query(context, priority, &timeout, fds.data(), static_cast<gint>(fds.size()));
  fds.resize(static_cast<std::size_t>(std::min<gint>(count, static_cast<gint>(fds.size()))));
  if (g_main_context_check(context, priority, fds.data(), static_cast<gint>(fds.size()))) {
    g_main_context_dispatch(context);
  }
  g_main_context_release(context);
  return timeout;
}

// A started engine with nothing to do leaves the GUI loop asleep: no timer
// of its own polls the SIP layer (it woke the loop four times a second).
TEST_F(EngineTest, LeavesTheLoopAsleepWhileThereIsNothingToDo) {
  engine_->StartWithOptions(options_);
  const int timeout = LoopTimeoutMs();
  EXPECT_TRUE(timeout < 0 || timeout > 500) << "the loop would wake in " << timeout << " ms";
}

// No one calls Process here: sofia's events reach the dialogs through the
// loop, with no timer of the engine's polling for them.
TEST_F(EngineTest, DrivesTheSipDialogsOnTheLoopByItself) {
  sipfixture::KamailioPeer kamailio;
  engine_->StartWithOptions(options_);
  auto account = AccountWithId(L"8d4b7c1e-2f3a-4b5c-9d6e-7f8091a2b3c4");
  account->profile->setDigestCredential("127.0.0.1", "alice", sipfixture::KamailioPeer::Password());
  account->addressOfRecord = resip::NameAddr(
      resip::Data("<sip:alice@127.0.0.1:" + std::to_string(kamailio.TcpPort()) + ";transport=tcp>"));
  auto manager =
      boost::make_shared<mdl::RegistrationManager>(*account, *engine_->GetUserAgent()->GetRegistrationHandler());
  int registered = 0;
  auto connection = manager->ConnectRegistered([&](const resip::SipMessage&) { ++registered; });
  manager->Start();
  ASSERT_TRUE(testsupport::RunLoopUntil([&] { return registered > 0; }, 10s)) << kamailio.Log();
  EXPECT_EQ(kamailio.Bindings("alice@127.0.0.1").size(), 1u);
}

// A call to the contact an account registered reaches the call layer
// through the session factory of the engine's user agent; one for an
// instance the engine has not filed is refused before anyone hears of it.
// The first call comes as soon as the engine has started: its ports must be
// sofia's by then.
TEST_F(EngineTest, AnIncomingCallReachesTheSessionFactoryOnlyForAFiledAccount) {
  engine_->StartWithOptions(options_);
  auto account = AccountWithId(L"acct-1");
  mdl::SessionFactory* factory = engine_->GetUserAgent()->GetSessionFactory();
  ASSERT_NE(factory, nullptr);
  std::vector<std::string> announced;  // the tinstance of each announced call
  boost::shared_ptr<mdl::Session> kept;
  auto connection = factory->ConnectOnNewSession([&](const resip::SipMessage& invite, boost::shared_ptr<mdl::Session> s) {
    const resip::Uri& uri = invite.header(resip::h_RequestLine).uri();
    announced.push_back(uri.exists(mdl::p_tinstance) ? uri.param(mdl::p_tinstance).str() : std::string());
    kept = std::move(s);
  });

  struct Case {
    const char* tinstance;
    bool announced;
    const char* status;  // of the final response on the wire
  };
  const Case cases[] = {
      {"acct-1", true, "SIP/2.0 486 "},
      {"acct-9", false, "SIP/2.0 404 "},
  };
  const std::string target = "127.0.0.1:" + std::to_string(options_.sipPort);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tinstance);
    announced.clear();
    sipfixture::SippPeer sipp("uac_invite_tinstance.xml", {"-key", "tinstance", c.tinstance, target});
    ASSERT_TRUE(testsupport::RunLoopUntil(
        [&] {
          // The account's session refuses once it has been announced.
          if (kept) std::exchange(kept, nullptr)->Reject(486);
          return !sipp.Running();
        },
        15s))
        << sipp.Messages();
    EXPECT_TRUE(sipp.Passed()) << sipp.Messages() << sipp.Errors();
    EXPECT_EQ(announced, c.announced ? std::vector<std::string>{c.tinstance} : std::vector<std::string>{});
    EXPECT_NE(sipp.Messages().find(c.status), std::string::npos) << sipp.Messages();
  }
}

}  // namespace

namespace {

// The engine's audio manager, over the user's sound server (PULSE_SERVER) and data folder.
TEST(EngineAudioTest, TheEngineOwnsTheAudioManagerOfTheUsersDevices) {
  // The program's logging starts before anything else, so its logger outlives the sound server
  // object's watch thread, which logs until the process ends; here the first record makes it.
  BLOG_DEBUG(brisol::log_channel::engine) << L"EngineAudioTest";
  // The program's sound server object lives until the process ends, and its watch must end before
  // the daemon does: libpulse's thread can spin for good on a connection whose server was killed
  // while the process exits. A daemon made first as a static ends after it.
  static testsupport::PulseDaemon daemon({
      "module-null-sink sink_name=speakers sink_properties=device.description=Speakers",
      "module-null-sink sink_name=headphones sink_properties=device.description=Headphones",
      "module-null-source source_name=microphone description=Microphone",
  });
  SKIP_WITHOUT_PULSE(daemon);
  testsupport::TempDir data;
  testsupport::ScopedEnv server("PULSE_SERVER", daemon.Address());
  testsupport::ScopedEnv folder("XDG_DATA_HOME", data.Path().string());
  auto settings = boost::make_shared<mediatest::MemorySettings>();
  settings->SetString(L"/Audio/Speaker/OutputDevice", L"Headphones");

  auto engine = boost::make_shared<mdl::Engine>(settings);
  mdl::ISoundSettings* sound = engine->GetSoundSettings();
  ASSERT_NE(sound, nullptr);
  EXPECT_EQ(static_cast<mdl::ISoundSettings*>(engine->GetAudioManager()), sound);
  EXPECT_TRUE(sound->IsSoundCardPresent());
  EXPECT_EQ(sound->GetSoundDeviceNames(), (mdl::SoundDeviceNames{L"Microphone", L"Headphones", L"Speakers"}));

  int changes = 0;
  const auto connection = sound->ConnectOnSoundDevicesChanged([&] { ++changes; });
  settings->SetString(L"/Audio/Speaker/RingerDevice", L"Headphones");
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(sound->GetSoundDeviceNames().ringer, L"Headphones");
}

TEST_F(EngineTest, StartsTheLocalWebServerWhenTheOptionsAskForIt) {
  auto settings = boost::make_shared<mdl::webserver::HttpServerSettings>(webtest::LoopbackSettings());
  options_.webServer = settings;
  engine_->StartWithOptions(options_);
  ASSERT_NE(engine_->GetWebServer(), nullptr);
  const std::string base = "http://127.0.0.1:" + std::to_string(engine_->GetWebServer()->GetPort());
  // The page queries, the proxy and the audio requests are served.
  const webtest::Reply log = webtest::Curl({"-H", "Content-Type: application/json", "--data",
                                            R"({"eventType": "logAPI", "event": {"message": "from a script"}})",
                                            base + "/api/query"});
  EXPECT_EQ(log.status, 200) << log.head;
  const webtest::Reply calls = webtest::Curl({"-H", "Content-Type: application/json", "--data",
                                              R"({"eventType": "callAPI", "requestType": "Get", "event": {}})",
                                              base + "/api/query"});
  EXPECT_EQ(calls.body, "{}\n");
  EXPECT_EQ(webtest::Curl({"-H", "Content-Type: application/json", "--data",
                           R"({"url": "http://169.254.169.254/", "method": "GET"})", base + "/api/httpproxy/request"})
                .status,
            403);
  EXPECT_EQ(webtest::Curl({base + "/api/system/audio/other"}).status, 404);
}

TEST_F(EngineTest, RunsNoWebServerWithoutAPort) {
  auto settings = boost::make_shared<mdl::webserver::HttpServerSettings>();
  options_.webServer = settings;
  engine_->StartWithOptions(options_);
  EXPECT_EQ(engine_->GetWebServer(), nullptr);
}

}  // namespace
