// The sign-in machine with the real registration manager and user agent,
// registering at sipp registrars: how it judges what a registrar answers.

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include <boost/make_shared.hpp>

#include "brisolutils/text_conversions.h"
#include "engine/cert_store.h"
#include "engine/http/test/fake_account.h"
#include "engine/sip/registration_manager.h"
#include "engine/sip/user_agent.h"
#include "fake_fsm_host.h"
#include "resip/dum/master_profile.h"
#include "resip/dum/user_profile.h"
#include "resip/sip_message.h"
#include "resip/warning_category.h"
#include "sip_manager/iuser_account_lookup.h"
#include "sip_manager/iuser_profile_selector.h"
#include "no_accounts.h"
#include "sipp_peer.h"
#include "support/free_port.h"
#include "support/glib_loop.h"
#include "support/manual_timer_source.h"
#include "support/temp_dir.h"

namespace {

using namespace std::chrono_literals;

using sipfixture::NoAccounts;

// The failed answer as the account hands it to the machine.
boost::shared_ptr<mdl::UserAccountEventInfo> FailureInfo(const resip::SipMessage& response) {
  auto info = boost::make_shared<mdl::UserAccountEventInfo>();
  info->statusCode = response.header(resip::h_StatusLine).responseCode();
  info->reasonPhrase = brisol::Utf8ToWide(response.header(resip::h_StatusLine).reason().c_str());
  // front() needs an element, so both the header and a first entry are checked. A response without
  // a Warning leaves the three warning fields as they were made, which is why the 407 row expects
  // an empty code.
  if (response.exists(resip::h_Warnings) && !response.header(resip::h_Warnings).empty()) {
    // Later Warnings in the same response are not looked at.
    const resip::WarningCategory& warning = response.header(resip::h_Warnings).front();
    info->warningCode = std::to_wstring(warning.code());
    info->warningHost = brisol::Utf8ToWide(warning.hostname().c_str());
    info->warningText = brisol::Utf8ToWide(warning.text().c_str());
  }
  return info;
}

// One account on a user agent of its own; its registration manager's
// outcomes become the machine's events as the account turns them.
class RegistrationTest : public ::testing::Test {
 protected:
  // The order matters: the profile derives from the user agent's master profile, and the manager
  // takes the user agent's registration handler. Initiate comes last because the machine calls its
  // host as soon as it starts.
  void SetUp() override {
    ua_ = std::make_unique<mdl::UserAgent>(selector_, selector_, static_cast<std::uint16_t>(testsupport::FreeTcpPorts(6)),
                                           certs_, "tests");
    account_.profile = std::make_shared<resip::UserProfile>(ua_->GetMasterProfile());
    account_.profile->setDigestCredential("127.0.0.1", "alice", "secret");
    manager_ = boost::make_shared<mdl::RegistrationManager>(account_, *ua_->GetRegistrationHandler(), timers_);
    connections_.push_back(
        manager_->ConnectRegistered([this](const resip::SipMessage&) { fsm_.ProcessEvent(mdl::EvRegistrationOk()); }));
    connections_.push_back(manager_->ConnectRegistrationFailed(
        [this](const resip::SipMessage& response) { fsm_.ProcessEvent(mdl::EvRegistrationFailed(FailureInfo(response))); }));
    // This event is what lets the machine leave its wait for the registrar's answer after a
    // StopRegistration.
    stoppedConnection_ = manager_->ConnectOnStopped([this](mdl::IStoppable&) { fsm_.ProcessEvent(mdl::EvUnregistered()); });
    // These hooks close the loop: the machine asks the host, the host asks the real manager, and
    // the manager's signals come back as events.
    host_.registration.start = [this] { manager_->Start(); };
    host_.registration.stop = [this] { manager_->Stop(); };
    host_.registration.remove = [this] { manager_->Remove(); };
    fsm_.Initiate();
  }

  // The hooks go first, so nothing the machine does while it is destroyed reaches the manager. The
  // manager goes before the user agent, whose registration handler it was given by reference.
  void TearDown() override {
    host_.registration = {};
    manager_->Remove();
    manager_.reset();
    ua_.reset();
  }

  // The manager was built in SetUp without an address of record, and the registrar's port is known
  // only once the peer exists, so this has to come before the sign-in.
  void RegisterAt(const sipfixture::SippPeer& registrar) {
    account_.addressOfRecord = resip::NameAddr(resip::Data("<sip:alice@" + registrar.Address() + ";transport=tcp>"));
  }

  bool Pump(const std::function<bool()>& done, std::chrono::milliseconds limit = 10s) {
    return testsupport::RunLoopUntil(
        [&] {
          // The user agent handles its pending SIP work first, so the predicate sees the state
          // that results from this round.
          ua_->Process();
          return done();
        },
        limit);
  }
  bool PumpTo(const std::string& state) {
    return Pump([&] { return fsm_.GetStateName() == state; });
  }
  // A failed assertion ends this helper alone; the calling test runs on from there.
  void SignInUpToRegistration() {
    fsm_.ProcessEvent(mdl::EvSignIn());
    ASSERT_EQ(fsm_.GetStateName(), "GettingConfiguration");
    host_.remoteSettings.Deliver();
    ASSERT_EQ(fsm_.GetStateName(), "InRegister");
  }
  std::vector<fsmtest::FiredEvent> SignInFailures() const {
    std::vector<fsmtest::FiredEvent> failures;
    for (const fsmtest::FiredEvent& event : host_.events) {
      if (event.kind == mdl::UserAccountEvent::SignInFailed) failures.push_back(event);
    }
    return failures;
  }

  // The order of these members counts: certs_ reads dir_, account_ refers to engine_ and
  // settings_, and fsm_ refers to host_. Destruction runs backwards, so the machine goes while its
  // host still exists.
  testsupport::TempDir dir_;
  mdl::CertStore certs_{(dir_.Path() / "certs").wstring(), true};
  NoAccounts selector_;
  // Time for the registration manager. The machine's own waits run on host_.timers, a separate
  // clock.
  testsupport::ManualTimerSource timers_;
  httptest::FakeSettings settings_;
  httptest::FakeEngine engine_{nullptr};
  httptest::FakeAccount account_{engine_, settings_};
  std::unique_ptr<mdl::UserAgent> ua_;
  boost::shared_ptr<mdl::RegistrationManager> manager_;
  std::vector<mdl::RegistrationManager::ResponseSignal::Connection> connections_;
  mdl::IStoppable::StoppedSignal::Connection stoppedConnection_;
  fsmtest::FakeFsmHost host_;
  mdl::UserAccountFsm fsm_{host_};
};

// One sipp scenario and what the second, reported refusal must carry. A Warning of 702 is judged
// as registration failure 2; a refusal without a Warning as 0.
struct Refusal {
  const char* scenario;
  int status;
  const wchar_t* warningCode;
  int registrationFailure;
};

// GoogleTest finds this by argument-dependent lookup and names the row by its scenario in a
// failure message instead of dumping bytes.
void PrintTo(const Refusal& refusal, std::ostream* out) { *out << refusal.scenario; }

class CredentialRefusalTest : public RegistrationTest, public ::testing::WithParamInterface<Refusal> {};

// A refusal for credentials is answered with one forced configuration fetch;
// the same refusal after it is reported and retried in 10 s.
TEST_P(CredentialRefusalTest, OneForcedRefetchThenTheTenSecondRetry) {
  const Refusal& row = GetParam();
  // The peer ends after two calls: the registration before the forced fetch and the one after it.
  // The wait for its end at the bottom relies on this count.
  sipfixture::SippPeer registrar(row.scenario, {"-m", "2"});
  RegisterAt(registrar);
  SignInUpToRegistration();

  // The helper left the machine in InRegister, so seeing this state again means that the refusal
  // has arrived and been judged.
  ASSERT_TRUE(PumpTo("GettingConfiguration")) << fsm_.GetStateName() << registrar.Messages();
  EXPECT_TRUE(host_.remoteSettings.requests.back().force);
  EXPECT_TRUE(SignInFailures().empty());

  // Delivering the forced fetch's answer sends the account to the registrar again, where it meets
  // the same refusal.
  host_.remoteSettings.Deliver();
  ASSERT_TRUE(PumpTo("RegisterFailedTimerRunning")) << fsm_.GetStateName() << registrar.Messages();
  ASSERT_EQ(SignInFailures().size(), 1u);
  const mdl::UserAccountEventInfo& info = *SignInFailures()[0].info;
  EXPECT_EQ(info.statusCode, row.status);
  EXPECT_EQ(info.warningCode, row.warningCode);
  EXPECT_EQ(info.registrationFailure, row.registrationFailure);
  EXPECT_EQ(host_.remoteSettings.requests.size(), 2u);
  // The wait is in milliseconds on a clock this test does not advance, so no third registration is
  // sent to the peer.
  EXPECT_EQ(host_.timers.NextDueIn(), std::optional<std::uint64_t>(10000));
  // The user agent must still be pumped while sipp finishes; its verdict is read after it has
  // ended.
  ASSERT_TRUE(Pump([&] { return !registrar.Running(); }));
  EXPECT_TRUE(registrar.Passed()) << registrar.Messages() << registrar.Errors();
}

// The proxy challenges the REGISTER and the REGISTER with the digest answer;
// the registrar says the password has expired.
INSTANTIATE_TEST_SUITE_P(Registrars, CredentialRefusalTest,
                         ::testing::Values(Refusal{"uas_register_407_always.xml", 407, L"", 0},
                                           Refusal{"uas_register_403_702.xml", 403, L"702", 2}));

TEST_F(RegistrationTest, ARefreshAnswered430IsAFailedFlow) {
  sipfixture::SippPeer registrar("uas_register_430_refresh.xml");
  RegisterAt(registrar);
  SignInUpToRegistration();
  ASSERT_TRUE(PumpTo("RegisteredStable")) << fsm_.GetStateName() << registrar.Messages();
  // From here the journal and the events cover the refresh alone, so front() below is the first
  // thing the 430 caused.
  host_.Clear();

  manager_->Refresh();
  ASSERT_TRUE(PumpTo("GettingConfiguration")) << fsm_.GetStateName() << registrar.Messages();
  // A failed flow is dropped with RemoveRegistration and a forced stop. StopRegistration would
  // instead have the machine wait for an answer to the removal.
  EXPECT_EQ(host_.Count("child.ForceStop"), 1);
  EXPECT_EQ(host_.Count("RemoveRegistration"), 1);
  EXPECT_EQ(host_.Count("StopRegistration"), 0);
  ASSERT_FALSE(host_.events.empty());
  EXPECT_EQ(host_.events.front().kind, mdl::UserAccountEvent::SigningOut);
  ASSERT_TRUE(Pump([&] { return !registrar.Running(); }));
  EXPECT_TRUE(registrar.Passed()) << registrar.Messages() << registrar.Errors();
}

}  // namespace
