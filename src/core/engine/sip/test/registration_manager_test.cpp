#include "engine/sip/registration_manager.h"

#include <gtest/gtest.h>
#include <netinet/in.h>

#include <algorithm>
#include <chrono>

#include <boost/make_shared.hpp>

#include "../../../brisolutils/test/log_capture.h"
#include "engine/cert_store.h"
#include "engine/http/test/fake_account.h"
#include "engine/sip/user_agent.h"
#include "kamailio_peer.h"
#include "resip/dum/user_profile.h"
#include "resip/stack/connection_flows.h"
#include "resip/sip_message.h"
#include "sip_manager/iuser_account_lookup.h"
#include "sip_manager/iuser_profile_selector.h"
#include "no_accounts.h"
#include "sipp_peer.h"
#include "support/free_port.h"
#include "support/glib_loop.h"
#include "support/manual_timer_source.h"
#include "support/temp_dir.h"

namespace {
namespace registration {

using namespace std::chrono_literals;

using sipfixture::NoAccounts;

std::size_t Count(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

bool AnyLineHas(const std::vector<std::string>& lines, const std::string& text) {
  return std::any_of(lines.begin(), lines.end(), [&](const std::string& l) { return l.find(text) != std::string::npos; });
}

// One account on a user agent of its own, its registration manager on a
// clock the test moves, and what the manager reported.
class RegistrationManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ua_ = std::make_unique<mdl::UserAgent>(selector_, selector_, static_cast<std::uint16_t>(testsupport::FreeTcpPorts(6)), certs_,
                                           "tests");
    account_.profile = std::make_shared<resip::UserProfile>(ua_->GetMasterProfile());
    account_.profile->setDigestCredential("127.0.0.1", "alice", sipfixture::KamailioPeer::Password());
    account_.accountId = L"3f0e2a9c-5b1d-4e7a-9c2f-0123456789ab";
    manager_ = boost::make_shared<mdl::RegistrationManager>(account_, *ua_->GetRegistrationHandler(), timers_);
    connections_.push_back(manager_->ConnectRegistered([this](const resip::SipMessage& r) {
      registered_.push_back(r.header(resip::h_StatusLine).responseCode());
    }));
    connections_.push_back(manager_->ConnectRegistrationFailed([this](const resip::SipMessage& r) {
      failed_.push_back(r.header(resip::h_StatusLine).responseCode());
    }));
    stoppedConnection_ = manager_->ConnectOnStopped([this](mdl::IStoppable&) { ++stopped_; });
  }

  void TearDown() override {
    manager_.reset();
    ua_.reset();
  }

  void RegisterAt(const std::string& hostPort) {
    account_.addressOfRecord = resip::NameAddr(resip::Data("<sip:alice@" + hostPort + ";transport=tcp>"));
  }

  bool Pump(const std::function<bool()>& done, std::chrono::milliseconds limit = 10s) {
    return testsupport::RunLoopUntil([&] {
      ua_->Process();
      return done();
    }, limit);
  }
  // Runs the stack for a while, for what must not happen.
  void PumpFor(std::chrono::milliseconds span) {
    const auto until = std::chrono::steady_clock::now() + span;
    Pump([&] { return std::chrono::steady_clock::now() >= until; }, span + 1s);
  }

  testsupport::TempDir dir_;
  mdl::CertStore certs_{(dir_.Path() / "certs").wstring(), true};
  NoAccounts selector_;
  testsupport::ManualTimerSource timers_;
  httptest::FakeSettings settings_;
  httptest::FakeEngine engine_{nullptr};
  httptest::FakeAccount account_{engine_, settings_};
  std::unique_ptr<mdl::UserAgent> ua_;
  boost::shared_ptr<mdl::RegistrationManager> manager_;
  std::vector<mdl::RegistrationManager::ResponseSignal::Connection> connections_;
  mdl::IStoppable::StoppedSignal::Connection stoppedConnection_;
  std::vector<int> registered_, failed_;
  int stopped_ = 0;
};

TEST_F(RegistrationManagerTest, RegistersAtTheRegistrarWithTheAccountIdAsInstanceAndRemovesTheBindingOnStop) {
  sipfixture::KamailioPeer kamailio;
  RegisterAt("127.0.0.1:" + std::to_string(kamailio.TcpPort()));
  testsupport::LogCapture capture;

  manager_->Start();
  EXPECT_TRUE(manager_->IsStarted());
  ASSERT_TRUE(Pump([&] { return !registered_.empty(); })) << kamailio.Log();
  EXPECT_EQ(registered_, std::vector<int>{200});

  const auto bindings = kamailio.Bindings("alice@127.0.0.1");
  ASSERT_EQ(bindings.size(), 1u) << kamailio.Log();
  EXPECT_NE(bindings[0].find(";tinstance=3f0e2a9c-5b1d-4e7a-9c2f-0123456789ab"), std::string::npos) << bindings[0];
  // Empty push settings put nothing of theirs into the Contact.
  EXPECT_EQ(bindings[0].find("pn-uri"), std::string::npos) << bindings[0];
  EXPECT_EQ(bindings[0].find("auth-token"), std::string::npos) << bindings[0];
  const auto lines = capture.Lines();
  EXPECT_TRUE(AnyLineHas(lines, "User Profile Instance Id is empty"));
  EXPECT_TRUE(AnyLineHas(lines, "Server Instance id is empty"));

  // kamailio challenged the REGISTER: the answer went over the connection
  // the challenge came on, and only over it.
  const resip::Tuple& flow = account_.profile->getClientOutboundFlowTuple();
  EXPECT_TRUE(flow.onlyUseExistingConnection);
  EXPECT_EQ(flow.getPort(), kamailio.TcpPort());
  EXPECT_EQ(flow.presentationFormat(), "127.0.0.1");

  manager_->Stop();
  EXPECT_FALSE(manager_->IsStarted());
  ASSERT_TRUE(Pump([&] { return stopped_ > 0; })) << kamailio.Log();
  EXPECT_TRUE(kamailio.Bindings("alice@127.0.0.1").empty());
  EXPECT_EQ(timers_.Pending(), 0u);
  PumpFor(300ms);
  EXPECT_EQ(stopped_, 1);
  EXPECT_TRUE(failed_.empty());
}

TEST_F(RegistrationManagerTest, PutsTheSessionIdAndThePushSettingsIntoTheRegister) {
  sipfixture::SippPeer registrar("uas_register_session.xml");
  RegisterAt(registrar.Address());
  account_.accountId = L"acct-1";
  settings_.values[L"/general/push-notification-uri"] = L"https://push.example/p1";
  settings_.values[L"/general/authentication-token"] = L"tok1";
  settings_.values[L"/server/instance"] = L"<urn:uuid:3f0e2a9c-5b1d-4e7a-9c2f-0123456789ab>";
  account_.profile->setInstanceId("<urn:uuid:3f0e2a9c-5b1d-4e7a-9c2f-0123456789ab>");
  testsupport::LogCapture capture;

  manager_->InitialRegister(L"sess-1");
  ASSERT_TRUE(Pump([&] { return !registered_.empty() || !failed_.empty(); })) << registrar.Messages();
  EXPECT_EQ(registered_, std::vector<int>{200});
  // Only Start marks the manager started.
  EXPECT_FALSE(manager_->IsStarted());
  ASSERT_TRUE(Pump([&] { return !registrar.Running(); }));
  EXPECT_TRUE(registrar.Passed()) << registrar.Messages() << registrar.Errors();
  const auto lines = capture.Lines();
  EXPECT_TRUE(AnyLineHas(lines, "User Profile Instance Id is : <urn:uuid:3f0e2a9c-5b1d-4e7a-9c2f-0123456789ab>"));
  EXPECT_TRUE(AnyLineHas(lines, "Server Instance id is : <urn:uuid:3f0e2a9c-5b1d-4e7a-9c2f-0123456789ab>"));
}

// The account waits for the stop report before it goes on: a removal the
// registrar refuses still ends the stop, and is no registration failure.
TEST_F(RegistrationManagerTest, ARefusedRemovalStillReportsTheStop) {
  sipfixture::SippPeer registrar("uas_register_removal_refused.xml");
  RegisterAt(registrar.Address());
  manager_->Start();
  ASSERT_TRUE(Pump([&] { return !registered_.empty(); })) << registrar.Messages();
  manager_->Stop();
  ASSERT_TRUE(Pump([&] { return !registrar.Running(); }));
  EXPECT_TRUE(registrar.Passed()) << registrar.Messages() << registrar.Errors();
  EXPECT_TRUE(Pump([&] { return stopped_ > 0; }, 2s));
  EXPECT_EQ(stopped_, 1);
  EXPECT_TRUE(failed_.empty());
}

// Stop with nothing to remove sends nothing and still reports, from a
// timer of its own (never inside Stop).
TEST_F(RegistrationManagerTest, StopWithoutARegistrationReportsThroughItsTimerAndSendsNothing) {
  sipfixture::KamailioPeer kamailio;
  RegisterAt("127.0.0.1:" + std::to_string(kamailio.TcpPort()));
  struct Case {
    const char* name;
    bool registerFirst;  // registered, then Remove: the registration is forgotten
  };
  for (const Case& c : {Case{"never registered", false}, Case{"removed", true}}) {
    SCOPED_TRACE(c.name);
    stopped_ = 0;
    if (c.registerFirst) {
      registered_.clear();
      manager_->Start();
      ASSERT_TRUE(Pump([&] { return !registered_.empty(); })) << kamailio.Log();
      testsupport::LogCapture capture;
      manager_->Remove();
      EXPECT_FALSE(manager_->IsStarted());
      EXPECT_TRUE(AnyLineHas(capture.Lines(), "RegistrationManager::Remove"));
      // sofia un-registers a handle as it destroys it; over a connection
      // that is gone (why the account removes) that goes nowhere.
      PumpFor(300ms);
    }
    const std::size_t sent = Count(kamailio.Log(), "REQ REGISTER");
    testsupport::LogCapture capture;
    manager_->Stop();
    EXPECT_TRUE(AnyLineHas(capture.Lines(),
                           "RegistrationManager::Stop, no valid clientRegistration handle, but shooting onStopped "
                           "signal anyway."));
    EXPECT_EQ(stopped_, 0);
    EXPECT_EQ(timers_.NextDueIn(), std::optional<std::uint64_t>(0));
    timers_.Advance(0);
    EXPECT_EQ(stopped_, 1);
    PumpFor(300ms);
    EXPECT_EQ(Count(kamailio.Log(), "REQ REGISTER"), sent) << kamailio.Log();
    EXPECT_EQ(stopped_, 1);
  }
}

// A second Start while the first REGISTER is still out: the first one's
// answer is not reported and leaves no second registration behind.
TEST_F(RegistrationManagerTest, StartTwiceSendsTwoRegistersAndKeepsOneRegistration) {
  sipfixture::KamailioPeer kamailio;
  RegisterAt("127.0.0.1:" + std::to_string(kamailio.TcpPort()));
  manager_->Start();
  manager_->Start();
  ASSERT_TRUE(Pump([&] { return !registered_.empty(); })) << kamailio.Log();
  PumpFor(500ms);
  EXPECT_EQ(registered_, std::vector<int>{200});
  const std::string log = kamailio.Log();
  // Each REGISTER is challenged once and sent again with credentials; the
  // first one's late registration (a Contact of its own) is removed again.
  EXPECT_EQ(Count(log, "REQ REGISTER"), 5u) << log;
  EXPECT_EQ(kamailio.Bindings("alice@127.0.0.1").size(), 1u);

  manager_->Stop();
  ASSERT_TRUE(Pump([&] { return stopped_ > 0; }));
  EXPECT_TRUE(kamailio.Bindings("alice@127.0.0.1").empty());
}

// The network goes, or the account signs out, while the REGISTER is still
// waiting for its answer, which then comes after all: the account hears
// nothing of it (the stop is reported all the same), and the registration
// is removed again at once instead of being refreshed.
TEST_F(RegistrationManagerTest, ARegisterAnsweredAfterRemoveOrStopLeavesNoRegistrationRunning) {
  struct Case {
    const char* scenario;  // what the account does meanwhile
    bool stop;
  };
  for (const Case& c : {Case{"Remove", false}, Case{"Stop", true}}) {
    SCOPED_TRACE(c.scenario);
    sipfixture::SippPeer registrar("uas_register_late_removed.xml");
    RegisterAt(registrar.Address());
    registered_.clear();
    stopped_ = 0;
    manager_->Start();
    PumpFor(300ms);
    if (c.stop) {
      manager_->Stop();
      timers_.Advance(0);
      EXPECT_EQ(stopped_, 1);
    } else {
      manager_->Remove();
    }
    ASSERT_TRUE(Pump([&] { return !registrar.Running(); }, 15s));
    EXPECT_TRUE(registrar.Passed()) << registrar.Messages() << registrar.Errors();
    EXPECT_TRUE(registered_.empty());
    EXPECT_TRUE(failed_.empty()) << failed_.front();
    EXPECT_EQ(stopped_, c.stop ? 1 : 0);
  }
}

// The connection drops while the removal waits for its answer: the SIP
// layer gives the registration up (and sends the removal again on a new
// connection of its own), and the stop is over all the same instead of
// holding the sign-out for ever.
TEST_F(RegistrationManagerTest, AConnectionLostDuringTheRemovalStillReportsTheStop) {
  sipfixture::SippPeer registrar("uas_register_removal_unanswered.xml");
  RegisterAt(registrar.Address());
  manager_->Start();
  ASSERT_TRUE(Pump([&] { return !registered_.empty(); })) << registrar.Messages();
  manager_->Stop();
  ASSERT_TRUE(Pump([&] { return Count(registrar.Messages(), "REGISTER sip:") >= 2; })) << registrar.Messages();
  sockaddr_in peer{};
  peer.sin_family = AF_INET;
  peer.sin_port = htons(static_cast<std::uint16_t>(registrar.Port()));
  peer.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_TRUE(resip::flows::CloseWith(reinterpret_cast<const sockaddr*>(&peer), sizeof peer));
  EXPECT_TRUE(Pump([&] { return stopped_ > 0; }, 5s)) << registrar.Messages();
  PumpFor(300ms);
  EXPECT_EQ(stopped_, 1);
  EXPECT_TRUE(failed_.empty());
}

}  // namespace registration
}  // namespace
