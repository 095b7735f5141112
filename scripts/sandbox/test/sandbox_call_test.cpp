// Calls through the sandbox on the real engine, without the GUI: the
// account signs in to the sandbox, its call manager calls "tone" on the
// program's media leg (the voice engine records what it plays out into a
// file), the tone is found in the recording, a DTMF digit reaches the party,
// the call is hung up and the account signs out; "echo" says back what it
// hears, also after a hold and a resume. Over TCP with plain RTP (bob) and
// over TLS with SRTP (alice); the account's settings choose both. And alice
// watches her presence list while bob calls "echo".
#include <signal.h>

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <ostream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <boost/make_shared.hpp>

#include "brisolutils/text_conversions.h"
#include "engine/account/user_account_event.h"
#include "engine/call/ilocal_call_channel.h"
#include "engine/call/ilocal_call_manager.h"
#include "engine/media/voice_engine/voice_engine.h"
#include "engine/root/engine.h"
#include "engine/root/engine_options.h"
#include "engine/settings/settings_batch.h"
#include "engine/useraccount/user_account.h"
#include "media_harness.h"
#include "platform/isecurity.h"
#include "resip/name_addr.h"
#include "sandbox_runner.h"
#include "settings/settings_manager.h"
#include "sip_manager/session.h"
#include "sonvex/engine_control.h"
#include "sonvex/null_device.h"
#include "sonvex/wave_file_device.h"
#include "support/glib_loop.h"
#include "support/scoped_env.h"
#include "support/spawned_process.h"
#include "voice_test_fixture.h"

namespace {

namespace fs = boost::filesystem;
using namespace std::chrono_literals;
using namespace sandboxtest;

struct SandboxCall {
  const char* name;
  const char* user;
  mdl::RTPEncryptionLevel expected;
};

// Test names and failure messages show the row's name, not its bytes.
void PrintTo(const SandboxCall& row, std::ostream* out) { *out << row.name; }

// The account signed in to a sandbox of the test's own as the row's user,
// its calls on the program's media leg over a voice engine whose
// microphone plays 440 Hz.
class SandboxCallTest : public ::testing::TestWithParam<SandboxCall> {
 protected:
  void SetUp() override {
    const SandboxCall& row = GetParam();
    const Outcome started = sandbox.Start();
    ASSERT_EQ(started.status, 0) << started.output;
    // The program trusts the sandbox through its certificate store, as the
    // run command sets it up.
    trust.emplace("SSL_CERT_FILE", sandbox.Env()["VOZERUDIV_SANDBOX_TRUST"]);
    const mdl::SettingsLocation location{home.Path() / "config.dat", home.Path() / "data"};
    const auto settings = boost::make_shared<mdl::SettingsManager>(location, mdl::CreateSecurity());
    {
      mdl::SettingsBatch batch(*settings, false);
      batch.SetString(L"/server/address", brisol::Utf8ToWide(sandbox.Env()["VOZERUDIV_SANDBOX_SERVER"]));
      batch.SetString(L"/server/user-name", brisol::Utf8ToWide(row.user));
      batch.SetString(L"/server/user-pwd", brisol::Utf8ToWide(sandbox.Password(row.user)));
    }
    voice = vctest::MakeEngine({"pcmu/8000", "pcma/8000", "g722/16000", "opus/48000", "telephone-event/8000"});
    control = voice->GetEngineControl();
    control->SetCaptureDevice(std::make_unique<mediatest::ToneCapture>(440, 0.3));
    engine = boost::make_shared<mdl::Engine>(settings);
    engine->SetCertificateDirectory((location.dataFolder / "certs").wstring());
    mdl::EngineOptions options;
    options.sipPort = testsupport::FreeTcpPorts(6);
    const auto ours = voice;
    options.voiceEngine = [ours] { return ours; };
    engine->StartWithOptions(options);
    account = engine->CreateUserAccount(nullptr, nullptr, nullptr);
    events = account->ConnectOnEvent([this](const mdl::UserAccountEventPtr& event) { last = event->kind; });
    stoppedConnection = account->ConnectOnStopped([this](mdl::IStoppable&) { stopped = true; });
    account->SignIn();
    ASSERT_TRUE(testsupport::RunLoopUntil([&] { return account->IsSignedIn(); }, 30s)) << sandbox.Logs();
    calls = account->GetLocalCallManager();
    ASSERT_NE(calls, nullptr);
  }

  // A call to the sandbox's party, once it is answered and carries audio.
  mdl::ILocalCallChannel::Ptr Call(const std::string& party) {
    const auto channel =
        calls->CreateOutgoing(resip::NameAddr(resip::Data("<sip:" + party + "@127.0.0.1>")), false);
    if (!channel) return nullptr;
    ended = false;
    levels.clear();
    callConnections.push_back(channel->ConnectOnEncryptionChanged(
        [this](mdl::ILocalCallChannel::Ptr, const mdl::RTPEncryptionLevel& l) { levels.push_back(l); }));
    callConnections.push_back(channel->ConnectOnStopped([this](mdl::IStoppable&) { ended = true; }));
    testsupport::RunLoopUntil([&] { return channel->IsTalking() || ended; }, 15s);
    return channel;
  }

  // How much of the time from 0.5 s to 2.8 s of what the program plays out
  // over the next three seconds (audio time, not a wait for an event) holds
  // the tone.
  double HeardTone(int hertz, const std::string& name) {
    const std::string heard = (home.Path() / name).string();
    control->SetPlayoutDevice(std::make_unique<sonvex::WaveFilePlayoutDevice>(heard));
    testsupport::RunLoopFor(3000ms);
    control->SetPlayoutDevice(std::make_unique<sonvex::NullPlayoutDevice>());
    const auto report = mediatest::AnalyseTone(mediatest::ReadWave(heard), hertz, 500, 2800);
    return report.present;
  }

  void HangUpAndSignOut(const mdl::ILocalCallChannel::Ptr& channel) {
    channel->Hangup();
    EXPECT_TRUE(testsupport::RunLoopUntil([&] { return ended; }, 10s));
    EXPECT_TRUE(calls->GetChannels().empty());
    account->SignOut(mdl::SignOutUserLogout);
    EXPECT_TRUE(testsupport::RunLoopUntil([&] { return last == mdl::UserAccountEvent::SignedOut; }, 10s));
    account->Stop();
    EXPECT_TRUE(testsupport::RunLoopUntil([&] { return stopped; }, 10s));
  }

  Sandbox sandbox;
  std::optional<testsupport::ScopedEnv> trust;
  testsupport::TempDir home;
  std::shared_ptr<mdl::VoiceEngine> voice;
  std::shared_ptr<sonvex::EngineControl> control;
  boost::shared_ptr<mdl::Engine> engine;
  boost::shared_ptr<mdl::UserAccount> account;
  mdl::ILocalCallManager* calls = nullptr;
  int last = -1;
  bool stopped = false;
  bool ended = false;
  std::vector<mdl::RTPEncryptionLevel> levels;
  // The slots stay connected while these are held.
  using Held = boost::shared_ptr<boost::signals2::scoped_connection>;
  Held events;
  Held stoppedConnection;
  std::vector<Held> callConnections;
};

TEST_P(SandboxCallTest, CallsToneHearsItSendsDtmfHangsUpAndSignsOut) {
  const SandboxCall& row = GetParam();
  const auto channel = Call("tone");
  ASSERT_TRUE(channel);
  ASSERT_TRUE(channel->IsTalking()) << sandbox.Logs();
  EXPECT_EQ(levels, std::vector<mdl::RTPEncryptionLevel>{row.expected});
  const auto session = channel->GetSession();
  ASSERT_TRUE(session);

  const double tone = HeardTone(1000, "heard.wav");
  EXPECT_GT(tone, 0.8) << "the tone was in " << tone << " of the recording";

  // The party's SIP trace shows the digit's INFO and its answer.
  ASSERT_TRUE(session->SendDtmf(5));
  const auto answered = [&] {
    const std::string log = ReadFile(sandbox.Root() / "logs" / "tone.log");
    const std::string::size_type info = log.find("application/dtmf-relay");
    if (info == std::string::npos || log.find("Signal=5", info) == std::string::npos) return false;
    const std::string::size_type ok = log.find("SIP/2.0 200 OK", info);
    const std::string::size_type cseq = log.find("CSeq:", ok == std::string::npos ? log.size() : ok);
    return cseq != std::string::npos && log.substr(cseq, log.find('\n', cseq) - cseq).find("INFO") != std::string::npos;
  };
  EXPECT_TRUE(testsupport::RunLoopUntil(answered, 10s)) << ReadFile(sandbox.Root() / "logs" / "tone.log");
  HangUpAndSignOut(channel);
}

// "echo" says back what it hears (our microphone's 440 Hz), also after the
// call was held and resumed: each re-INVITE stops and starts the party's
// audio again.
TEST_P(SandboxCallTest, EchoSaysBackWhatItHearsAfterHoldAndResumeToo) {
  const auto channel = Call("echo");
  ASSERT_TRUE(channel);
  ASSERT_TRUE(channel->IsTalking()) << sandbox.Logs();
  // The party starts its audio after the answer and after each re-INVITE
  // in its own time (a second or more on a loaded machine): listen until
  // the echo is there, three recordings at most.
  const auto echo = [&](const std::string& name) {
    double heard = 0;
    for (int take = 1; take <= 3 && heard <= 0.6; ++take) {
      heard = HeardTone(440, name + "-" + std::to_string(take) + ".wav");
    }
    return heard;
  };
  const double before = echo("before");
  EXPECT_GT(before, 0.6) << "before the hold, the echo was in " << before << " of the recording\n"
                         << ReadFile(sandbox.Root() / "logs" / "echo.log");

  for (int round = 1; round <= 2; ++round) {
    SCOPED_TRACE("hold and resume " + std::to_string(round));
    channel->HoldClick();
    ASSERT_TRUE(testsupport::RunLoopUntil([&] { return channel->IsOnLocalHold() || ended; }, 10s)) << sandbox.Logs();
    channel->UnholdClick();
    ASSERT_TRUE(testsupport::RunLoopUntil([&] { return channel->IsTalking() || ended; }, 10s)) << sandbox.Logs();
    const double after = echo("after-" + std::to_string(round));
    EXPECT_GT(after, 0.6) << "after the resume, the echo was in " << after << " of the recording\n"
                          << ReadFile(sandbox.Root() / "logs" / "echo.log");
  }
  HangUpAndSignOut(channel);
}

// alice watches her presence list with the demonstration while the
// sandbox's presence party changes bob's presence and bob calls "echo" on
// the real engine: she sees bob's states change, and both busy lamps light
// while the call lasts and go off once it is hung up.
TEST(SandboxPresence, AliceSeesBobsChangesAndTheLampsOfHisCall) {
  Sandbox sandbox;
  const Outcome started = sandbox.Start("VOZERUDIV_SANDBOX_PRESENCE_SECONDS=1");
  ASSERT_EQ(started.status, 0) << started.output;
  std::map<std::string, std::string> env = sandbox.Env();
  testsupport::ScopedEnv trust("SSL_CERT_FILE", env["VOZERUDIV_SANDBOX_TRUST"]);
  testsupport::TempDir home;

  const std::string said = (home.Path() / "alice.out").string();
  const std::string demo = std::string("XDG_STATE_HOME='") + (home.Path() / "demo").string() + "' '" + VOZERUDIV_DEMO +
                           "' --sign-in '" + env["VOZERUDIV_SANDBOX_SERVER"] + "' --user alice --password '" +
                           sandbox.Password("alice") + "' --config '" + (home.Path() / "demo-settings").string() +
                           "' --sip-port " + std::to_string(testsupport::FreeTcpPorts(6)) + " --seconds 60 --presence";
  testsupport::SpawnedProcess alice({"/bin/sh", "-c", "exec env " + demo}, said);
  const auto saw = [&](const std::string& line) { return ReadFile(said).find(line + "\n") != std::string::npos; };
  const auto bobsStates = [&] {
    std::set<std::string> states;
    std::istringstream lines(ReadFile(said));
    for (std::string line; std::getline(lines, line);) {
      if (line.rfind("presence: bob@127.0.0.1 ", 0) == 0) states.insert(line);
    }
    return states.size();
  };
  // Her list is the list server's, which passes on what kamailio tells it:
  // a state that lasted a second may be passed over for the next one, so
  // she sees the states go round until each has been seen.
  ASSERT_TRUE(testsupport::RunLoopUntil(
      [&] { return bobsStates() >= 3 && saw("presence: bob@127.0.0.1 open, busy, \"in a meeting\""); }, 30s))
      << ReadFile(said) << sandbox.Logs();

  const mdl::SettingsLocation location{home.Path() / "config.dat", home.Path() / "data"};
  const auto settings = boost::make_shared<mdl::SettingsManager>(location, mdl::CreateSecurity());
  {
    mdl::SettingsBatch batch(*settings, false);
    batch.SetString(L"/server/address", brisol::Utf8ToWide(env["VOZERUDIV_SANDBOX_SERVER"]));
    batch.SetString(L"/server/user-name", L"bob");
    batch.SetString(L"/server/user-pwd", brisol::Utf8ToWide(sandbox.Password("bob")));
  }
  const auto voice = vctest::MakeEngine({"pcmu/8000", "pcma/8000", "g722/16000", "opus/48000", "telephone-event/8000"});
  voice->GetEngineControl()->SetCaptureDevice(std::make_unique<mediatest::ToneCapture>(440, 0.3));
  const auto engine = boost::make_shared<mdl::Engine>(settings);
  engine->SetCertificateDirectory((location.dataFolder / "certs").wstring());
  mdl::EngineOptions options;
  options.sipPort = testsupport::FreeTcpPorts(6);
  options.voiceEngine = [voice] { return voice; };
  engine->StartWithOptions(options);
  const auto account = engine->CreateUserAccount(nullptr, nullptr, nullptr);
  int last = -1;
  const auto events = account->ConnectOnEvent([&last](const mdl::UserAccountEventPtr& event) { last = event->kind; });
  account->SignIn();
  ASSERT_TRUE(testsupport::RunLoopUntil([&] { return account->IsSignedIn(); }, 30s)) << sandbox.Logs();

  const auto channel =
      account->GetLocalCallManager()->CreateOutgoing(resip::NameAddr(resip::Data("<sip:echo@127.0.0.1>")), false);
  ASSERT_TRUE(channel);
  bool ended = false;
  const auto stops = channel->ConnectOnStopped([&](mdl::IStoppable&) { ended = true; });
  ASSERT_TRUE(testsupport::RunLoopUntil([&] { return channel->IsTalking() || ended; }, 15s)) << sandbox.Logs();
  ASSERT_TRUE(channel->IsTalking()) << sandbox.Logs();
  EXPECT_TRUE(testsupport::RunLoopUntil(
      [&] { return saw("lamp: echo@127.0.0.1 on (confirmed)") && saw("lamp: bob@127.0.0.1 on (confirmed)"); }, 15s))
      << ReadFile(said) << sandbox.Logs();

  const std::size_t before = ReadFile(said).size();
  channel->Hangup();
  EXPECT_TRUE(testsupport::RunLoopUntil([&] { return ended; }, 10s));
  const auto offSince = [&](const std::string& who) {
    return ReadFile(said).find("lamp: " + who + "@127.0.0.1 off\n", before) != std::string::npos;
  };
  EXPECT_TRUE(testsupport::RunLoopUntil([&] { return offSince("echo") && offSince("bob"); }, 15s))
      << ReadFile(said) << sandbox.Logs();
  account->SignOut(mdl::SignOutUserLogout);
  EXPECT_TRUE(testsupport::RunLoopUntil([&] { return last == mdl::UserAccountEvent::SignedOut; }, 10s));
  // Ctrl+C: the demonstration signs out before it goes.
  ASSERT_EQ(kill(alice.Pid(), SIGINT), 0);
  EXPECT_TRUE(testsupport::RunLoopUntil([&] { return saw("account: signed out"); }, 15s)) << ReadFile(said);
}

INSTANTIATE_TEST_SUITE_P(ThroughTheSandbox, SandboxCallTest,
                         ::testing::Values(SandboxCall{"BobTcpPlainRtp", "bob", mdl::NotEncrypted},
                                           SandboxCall{"AliceTlsSrtp", "alice", mdl::Encrypted}),
                         [](const ::testing::TestParamInfo<SandboxCall>& info) { return std::string(info.param.name); });

}  // namespace
