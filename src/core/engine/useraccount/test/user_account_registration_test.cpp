// The account against real peers: its configuration from the fake server,
// its registration at kamailio and at sipp registrars, its
// configuration-data subscription.
#include "engine/useraccount/user_account.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iostream>
#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "account_rig.h"
#include "brisolutils/notification_base.h"
#include "brisolutils/notification_centre.h"
#include "brisolutils/text_conversions.h"
#include "engine/activation/activation_data.h"
#include "engine/iservice.h"
#include "engine/presence/ipersonal_presence_manager.h"
#include "engine/publication/ipublication_usage.h"
#include "engine/subscription/presentity_subscription.h"
#include "engine/subscription/test/presence_rig.h"
#include "engine/remote_settings/iremote_settings.h"
#include "engine/rest/account_service_events.h"
#include "engine/settings/settings_batch.h"
#include "engine/sip/iua_services.h"
#include "engine/sip/registration_manager.h"
#include "fixtures/fake_server/fake_server.h"
#include "kamailio_peer.h"
#include "resip/dum/user_profile.h"
#include "sipp_peer.h"
#include "support/glib_loop.h"

namespace {

using namespace std::chrono_literals;
using testsupport::JsonString;

std::size_t Count(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// The account on a real engine with its configuration document served by
// the fake server to an activated device.
class RegistrationTest : public ::testing::Test, public accounttest::AccountRig {
 protected:
  void SetUp() override {
    mdl::SettingsBatch batch(*settings_, false);
    batch.SetString(L"/server/address", brisol::Utf8ToWide(server_.Url("")));
    batch.SetString(L"/server/user-name", L"alice");
    batch.SetString(L"/server/device-activation-info",
                    mdl::SerializeActivationData({L"alice", L"ACT", brisol::Utf8ToWide(server_.Url("")), L"127.0.0.1"}));
  }

  // The document names the registrar as the domain's proxy, and the SIP
  // password as the digest of "alice:127.0.0.1:" and kamailio's password.
  void ServeConfiguration(int registrarPort, const std::string& displayName = "Alice Example",
                          int registrationExpires = 600) {
    const std::string document =
        "<user-info><user-settings><user-id>alice</user-id><user-password>18af59e93bb3331aac9fe77419a6ec78"
        "</user-password><display-name>" + displayName + "</display-name></user-settings>"
        "<sip-server-settings><proxy>sip:127.0.0.1:" + std::to_string(registrarPort) +
        ";transport=tcp</proxy><realm>127.0.0.1</realm><domain>127.0.0.1</domain></sip-server-settings>"
        "<configuration-settings><registration-expires>" + std::to_string(registrationExpires) +
        "</registration-expires></configuration-settings></user-info>";
    server_.SetState(R"({"configuration": {"tickets": ["ACT"], "document": )" + JsonString(document) + "}}");
  }

  // What the sign-in machine does first: fetch the configuration, then
  // configure the account with it.
  void FetchAndConfigure(mdl::UserAccount& account) {
    int changes = 0;
    const auto connection = account.GetRemoteSettingsManager()->ConnectSettingsChanged(
        [&](const mdl::IRemoteSettings&, const mdl::IRemoteSettings&, mdl::RemoteSettingsAction*) { ++changes; });
    account.GetRemoteSettingsManager()->Start();
    account.SignIn();
    account.GetRemoteSettingsManager()->GetConfig(account.GetUserInfoUrl(), account.GetUserName(), account.GetPassword(),
                                                  true);
    ASSERT_TRUE(testsupport::RunLoopUntil([&] { return changes > 0; }, 10s)) << "no configuration";
    account.Configure();
  }

  bool Pump(const std::function<bool()>& done, std::chrono::milliseconds limit = 10s) {
    return testsupport::RunLoopUntil(done, limit);
  }

  // Runs the loop for a while, for what must not happen.
  void PumpFor(std::chrono::milliseconds span) {
    const auto until = std::chrono::steady_clock::now() + span;
    testsupport::RunLoopUntil([&] { return std::chrono::steady_clock::now() >= until; }, span + 1s);
  }

  testsupport::FakeServer server_{dir_.Path()};
};

TEST_F(RegistrationTest, RegistersAtKamailioWithTheServersConfigurationAndRemovesItsBindingOnStop) {
  sipfixture::KamailioPeer kamailio;
  ServeConfiguration(kamailio.TcpPort());
  const auto account = MakeAccount();
  FetchAndConfigure(*account);
  EXPECT_EQ(account->GetAddressOfRecord().uri().getAor(), "alice@127.0.0.1");
  EXPECT_EQ(account->GetUserProfile()->getDefaultRegistrationTime(), 600u);
  const auto* credential = account->GetUserProfile()->getDigestCredential("127.0.0.1");
  ASSERT_NE(credential, nullptr);
  EXPECT_EQ(credential->user, "alice");
  EXPECT_TRUE(credential->isA1Hash);

  account->GetRegistrationManager()->Start();
  ASSERT_TRUE(Pump([&] { return Posted(typeid(mdl::EvRegistrationOk)) || Posted(typeid(mdl::EvRegistrationFailed)); }))
      << kamailio.Log();
  ASSERT_TRUE(Posted(typeid(mdl::EvRegistrationOk)))
      << "refused " << (Last<mdl::EvRegistrationFailed>() ? Last<mdl::EvRegistrationFailed>()->info->statusCode : 0)
      << kamailio.Log();
  const auto bindings = kamailio.Bindings("alice@127.0.0.1");
  ASSERT_EQ(bindings.size(), 1u) << kamailio.Log();
  EXPECT_NE(bindings[0].find(";tinstance=" + brisol::WideToUtf8(account->GetAccountId())), std::string::npos)
      << bindings[0];
  EXPECT_EQ(bindings[0].find("pn-uri"), std::string::npos) << bindings[0];
  EXPECT_EQ(bindings[0].find("auth-token"), std::string::npos) << bindings[0];
  // kamailio names no location.
  EXPECT_EQ(account->GetLocation(), L"Unknown");
  EXPECT_NE(account->GetRegisteredFlow().mFlowKey, 0u);

  account->GetRegistrationManager()->Stop();
  ASSERT_TRUE(Pump([&] { return Posted(typeid(mdl::EvUnregistered)); })) << kamailio.Log();
  EXPECT_TRUE(kamailio.Bindings("alice@127.0.0.1").empty());
  const std::string log = kamailio.Log();
  EXPECT_TRUE(log.find("BINDING expires=0") != std::string::npos || log.find(";expires=0") != std::string::npos)
      << log;
  const std::size_t registers = Count(log, "REQ REGISTER");
  PumpFor(1500ms);
  EXPECT_EQ(Count(kamailio.Log(), "REQ REGISTER"), registers) << kamailio.Log();
}

// The whole way, as the program goes it: the sign-in machine fetches the
// configuration from the server, registers at kamailio, starts the
// account's services, and on sign-out and stop undoes all of it.
TEST_F(RegistrationTest, SignsInAtKamailioWithTheServersConfigurationAndSignsOutCleanly) {
  sipfixture::KamailioPeer kamailio;
  ServeConfiguration(kamailio.TcpPort());
  std::vector<std::string> notes;
  mdl::UserAccountParts parts;
  parts.services[static_cast<std::size_t>(mdl::AccountService::PersonalPresence)] =
      std::make_shared<accounttest::RecordingService>("presence", notes);
  parts.localCallManager = std::make_shared<accounttest::RecordingService>("local calls", notes);
  const auto account = MakeAccount(parts, nullptr, true);
  std::vector<int> events;
  const auto connection = account->ConnectOnEvent([&](const mdl::UserAccountEventPtr& e) { events.push_back(e->kind); });
  int stopped = 0;
  const auto stoppedConnection = account->ConnectOnStopped([&](mdl::IStoppable&) { ++stopped; });

  account->SignIn();
  ASSERT_TRUE(Pump([&] { return account->IsSignedIn(); }, 20s)) << ::testing::PrintToString(events) << kamailio.Log();
  const auto bindings = kamailio.Bindings("alice@127.0.0.1");
  ASSERT_EQ(bindings.size(), 1u) << kamailio.Log();
  EXPECT_NE(bindings[0].find(";tinstance=" + brisol::WideToUtf8(account->GetAccountId())), std::string::npos)
      << bindings[0];
  // The account's services first, then the local calls, each once: a stop
  // and a new start would withdraw and send again every SUBSCRIBE and the
  // PUBLISH of the account.
  EXPECT_EQ(notes, (std::vector<std::string>{"start presence", "start local calls"}));
  const std::vector<int> signIn = events;
  std::cout << "account events while signing in: " << ::testing::PrintToString(signIn) << std::endl;
  EXPECT_EQ(signIn.front(), mdl::UserAccountEvent::GettingConfiguration) << ::testing::PrintToString(signIn);
  EXPECT_EQ(signIn.back(), mdl::UserAccountEvent::SignedIn) << ::testing::PrintToString(signIn);

  notes.clear();
  account->SignOut(mdl::SignOutUserLogout);
  ASSERT_TRUE(Pump([&] { return events.back() == mdl::UserAccountEvent::SignedOut; }, 20s))
      << ::testing::PrintToString(events) << kamailio.Log();
  std::cout << "account events while signing out: "
            << ::testing::PrintToString(std::vector<int>(events.begin() + signIn.size(), events.end())) << std::endl;
  EXPECT_EQ(events[signIn.size()], mdl::UserAccountEvent::SigningOut);
  EXPECT_TRUE(kamailio.Bindings("alice@127.0.0.1").empty());
  EXPECT_NE(kamailio.Log().find("BINDING expires=0"), std::string::npos) << kamailio.Log();
  EXPECT_NE(std::find(notes.begin(), notes.end(), "stop presence"), notes.end());
  EXPECT_NE(std::find(notes.begin(), notes.end(), "stop local calls"), notes.end());

  account->Stop();
  timers_.Advance(0);
  ASSERT_TRUE(Pump([&] {
    timers_.Advance(0);
    return stopped > 0;
  })) << ::testing::PrintToString(events);
  EXPECT_EQ(stopped, 1);
  const std::size_t registers = Count(kamailio.Log(), "REQ REGISTER");
  PumpFor(1500ms);
  EXPECT_EQ(Count(kamailio.Log(), "REQ REGISTER"), registers) << kamailio.Log();
}

// Signed in, the account publishes this device's presence and watches the
// user's own; signed out, the publication is removed. A colleague watching
// alice sees both.
TEST_F(RegistrationTest, SignedInTheUsersPresenceIsPublishedAndSignedOutItIsRemoved) {
  sipfixture::KamailioPeer kamailio;
  ServeConfiguration(kamailio.TcpPort());
  const auto account = MakeAccount(mdl::UserAccountParts(), nullptr, true);
  ASSERT_NE(account->GetPersonalPresenceManager(), nullptr);
  EXPECT_NE(account->GetShortcutManager(), nullptr);
  EXPECT_NE(account->GetPresenceManager(), nullptr);
  std::vector<int> events;
  const auto connection = account->ConnectOnEvent([&](const mdl::UserAccountEventPtr& e) { events.push_back(e->kind); });
  subscriptiontest::PresenceRig colleague(kamailio);
  const auto watch =
      colleague.presence.CreatePresentitySubscription(subscriptiontest::PresenceRig::Aor("alice"), colleague.Profile("bob"));
  // The embedded pages hear the own presence the server tells.
  std::vector<std::wstring> pageEvents;
  const boost::signals2::scoped_connection pages =
      mdl::NotificationCentre::Instance()->Connect([&](const boost::shared_ptr<mdl::NotificationBase>& n) {
        if (n->GetName() != sdk::rest::kJavascriptEvent) return;
        const boost::any data = n->GetData();
        const auto* text = boost::any_cast<std::wstring>(&data);
        if (text && text->find(L"\"eventType\": \"presence\"") != std::wstring::npos) pageEvents.push_back(*text);
      });
  sdk::rest::AccountServiceEvents feed(*account);
  feed.ConnectEvents();
  account->SignIn();
  ASSERT_TRUE(Pump([&] { return account->IsSignedIn() && watch->IsOpen(); }, 20s))
      << "signed in " << account->IsSignedIn() << ", events " << ::testing::PrintToString(events) << "\n"
      << kamailio.Log();
  EXPECT_TRUE(watch->IsIntercomCapable());
  // Another device of alice's tells she is away: the server's next
  // document of her reaches the pages.
  const auto away = subscriptiontest::PresenceRig::Document("alice", L"away", L"back at 3", L"other");
  const auto other = colleague.publish.CreatePublication(resip::NameAddr(subscriptiontest::PresenceRig::Aor("alice")),
                                                         colleague.Profile("alice"), *away, L"presence", 600,
                                                         std::nullopt);
  ASSERT_TRUE(Pump([&] { return !pageEvents.empty(); }, 10s)) << kamailio.Log();
  EXPECT_NE(pageEvents.back().find(L"\"user\": \"alice@127.0.0.1\",\n    \"activity\": \"away\""),
            std::wstring::npos)
      << brisol::WideToUtf8(pageEvents.back());
  EXPECT_NE(pageEvents.back().find(L"\"note\": \"back at 3\""), std::wstring::npos)
      << brisol::WideToUtf8(pageEvents.back());
  // The other device's state is gone at the server before the sign-out:
  // kamailio's workers notify the watchers of two removals at once in
  // either order, and the older document may arrive last.
  std::string lastSeen;
  const auto seen = watch->ConnectOnUpdated([&](const resip::Contents* body) {
    if (body) lastSeen = body->getBodyData().str();
  });
  int removed = 0;
  const auto removal = other->ConnectOnStopped([&](mdl::IStoppable&) { ++removed; });
  other->Stop();
  ASSERT_TRUE(Pump([&] { return removed > 0; }, 10s)) << kamailio.Log();
  ASSERT_TRUE(Pump([&] { return !lastSeen.empty() && lastSeen.find("dev-other") == std::string::npos; }, 10s))
      << lastSeen << kamailio.Log();

  account->SignOut(mdl::SignOutUserLogout);
  ASSERT_TRUE(Pump([&] { return !events.empty() && events.back() == mdl::UserAccountEvent::SignedOut; }, 20s))
      << kamailio.Log();
  ASSERT_TRUE(Pump([&] { return !watch->IsOpen(); }, 10s)) << kamailio.Log();
  // Whatever the account published on its way in and out is gone: a new
  // watcher finds no open presence.
  const auto late =
      colleague.presence.CreatePresentitySubscription(subscriptiontest::PresenceRig::Aor("alice"), colleague.Profile("carol"));
  int heard = 0;
  const auto heardConnection = late->ConnectOnUpdated([&](const resip::Contents*) { ++heard; });
  ASSERT_TRUE(Pump([&] { return heard > 0; }, 10s)) << kamailio.Log();
  EXPECT_FALSE(late->IsOpen()) << kamailio.Log();
}

// A registrar restart: the account's connection drops and kamailio forgets
// its binding; while kamailio is away the account's registration fails and
// waits to be tried again. Once kamailio accepts again the account registers
// again by itself. Its waits for a retry run on the test's clock, moved on as
// soon as they are set; longer ones (refreshes) are left alone.
TEST_F(RegistrationTest, RegistersAgainWhenKamailioRestarts) {
  sipfixture::KamailioPeer kamailio;
  ServeConfiguration(kamailio.TcpPort());
  const auto account = MakeAccount(mdl::UserAccountParts(), nullptr, true);
  std::vector<int> events;
  const auto connection = account->ConnectOnEvent([&](const mdl::UserAccountEventPtr& e) { events.push_back(e->kind); });
  account->SignIn();
  ASSERT_TRUE(Pump([&] { return account->IsSignedIn(); }, 20s)) << ::testing::PrintToString(events) << kamailio.Log();
  ASSERT_EQ(kamailio.Bindings("alice@127.0.0.1").size(), 1u) << kamailio.Log();
  // Her own presence is watched on the registrar's connection, as the
  // program's is when a server restarts.
  ASSERT_TRUE(Pump([&] { return kamailio.Log().find("on behalf of sip:alice@127.0.0.1 for event presence") !=
                                std::string::npos; }))
      << kamailio.Log();
  const std::size_t signIn = events.size();
  const auto since = [&](std::size_t from, int kind) {
    return std::find(events.begin() + from, events.end(), kind) != events.end();
  };

  kamailio.Stop();
  ASSERT_TRUE(Pump([&] { return since(signIn, mdl::UserAccountEvent::SignInFailed); }, 20s))
      << ::testing::PrintToString(events);
  EXPECT_FALSE(account->IsSignedIn());
  const std::size_t away = events.size();
  // The user is told of the loss once, and never that she is signed in
  // while kamailio is away: the subscriptions on the registrar's connection
  // lost it with the registration (no service node of theirs restarted).
  const std::vector<int> stopped(events.begin() + signIn, events.end());
  EXPECT_EQ(std::count(stopped.begin(), stopped.end(), mdl::UserAccountEvent::SigningOut), 1)
      << ::testing::PrintToString(stopped);
  EXPECT_EQ(std::count(stopped.begin(), stopped.end(), mdl::UserAccountEvent::SignedIn), 0)
      << ::testing::PrintToString(stopped);

  kamailio.Start();
  const auto accepting = std::chrono::steady_clock::now();
  std::uint64_t waited = 0;
  const bool again = Pump(
      [&] {
        if (since(away, mdl::UserAccountEvent::SignedIn)) return true;
        const std::optional<std::uint64_t> due = timers_.NextDueIn();
        if (due && *due <= 60000) {
          timers_.Advance(*due);
          waited += *due;
        }
        return false;
      },
      30s);
  const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - accepting);
  const std::vector<int> restart(events.begin() + signIn, events.end());
  std::cout << "account events over the restart: " << ::testing::PrintToString(restart) << std::endl;
  std::cout << "signed in again " << took.count() << " ms after kamailio accepted again, past " << waited
            << " ms of the account's own retry waits" << std::endl;
  ASSERT_TRUE(again) << ::testing::PrintToString(restart) << kamailio.Log();
  EXPECT_TRUE(account->IsSignedIn());
  const auto bindings = kamailio.Bindings("alice@127.0.0.1");
  ASSERT_EQ(bindings.size(), 1u) << kamailio.Log();
  EXPECT_NE(bindings[0].find(";tinstance=" + brisol::WideToUtf8(account->GetAccountId())), std::string::npos)
      << bindings[0];
}

// A later document changes the name and times the SIP layer uses; the
// account's own address of record stays as configured.
TEST_F(RegistrationTest, ALaterDocumentRenamesTheUserAndChangesTheRegistrationTime) {
  ServeConfiguration(5060);
  const auto account = MakeAccount();
  FetchAndConfigure(*account);
  ServeConfiguration(5060, "Alice Other", 900);
  int changes = 0;
  const auto connection = account->GetRemoteSettingsManager()->ConnectSettingsChanged(
      [&](const mdl::IRemoteSettings&, const mdl::IRemoteSettings&, mdl::RemoteSettingsAction*) { ++changes; });
  account->GetRemoteSettingsManager()->GetConfig(account->GetUserInfoUrl(), L"", L"", true);
  ASSERT_TRUE(Pump([&] { return changes > 0; }));
  EXPECT_EQ(account->GetUserProfile()->getDefaultFrom().displayName(), "Alice Other");
  EXPECT_EQ(account->GetUserProfile()->getDefaultRegistrationTime(), 900u);
  EXPECT_EQ(account->GetAddressOfRecord().displayName(), "Alice Example");
}

TEST_F(RegistrationTest, TakesTheLocationTheRegistrarNames) {
  sipfixture::SippPeer registrar("uas_register_location.xml");
  ServeConfiguration(registrar.Port());
  const auto account = MakeAccount();
  FetchAndConfigure(*account);
  account->GetRegistrationManager()->Start();
  ASSERT_TRUE(Pump([&] { return Posted(typeid(mdl::EvRegistrationOk)); })) << registrar.Messages();
  EXPECT_EQ(account->GetLocation(), L"Z\u00fcrich B\u00fcro 3");
}

// The configuration-data server's NOTIFYs: the device list for
// "DEVICE_INFO", the call routing for anything else, and neither while
// the account is not signed in.
class ConfigurationDataTest : public RegistrationTest, public ::testing::WithParamInterface<bool> {};

TEST_P(ConfigurationDataTest, RefreshesWhatTheServerSaysChangedWhileSignedIn) {
  const bool signedIn = GetParam();
  sipfixture::SippPeer server("uas_app_config_data.xml");
  ServeConfiguration(server.Port());
  int deviceRefreshes = 0;
  std::vector<std::vector<std::wstring>> routing;
  mdl::UserAccountParts parts;
  parts.refreshDeviceList = [&] { ++deviceRefreshes; };
  parts.refreshCallRouting = [&](const std::wstring& address, const std::wstring& domain, const std::wstring& user,
                                 const std::wstring&) { routing.push_back({address, domain, user}); };
  const auto account = MakeAccount(parts);
  FetchAndConfigure(*account);
  if (signedIn) account->FireEvent(boost::make_shared<mdl::UserAccountEvent>(mdl::UserAccountEvent::SignedIn));

  account->SubscribeApplicationConfiguration();
  // The stack answers each NOTIFY before the account hears of it, so sipp
  // can be done first; the account has heard them all once the last one,
  // which ends the subscription, has set the wait before the next
  // SUBSCRIBE. (Any timer due at once, as the ended usage's deletion, can
  // stand there before that NOTIFY is in.)
  ASSERT_TRUE(Pump([&] { return !server.Running() && timers_.DueIn(2000); }, 20s))
      << server.Messages() << server.Output() << server.Errors();
  EXPECT_TRUE(server.Passed()) << server.Messages() << server.Errors();
  EXPECT_EQ(deviceRefreshes, signedIn ? 1 : 0);
  const std::vector<std::wstring> expected = {brisol::Utf8ToWide(server_.Url("")), L"127.0.0.1", L"alice"};
  // Another field, then a body that is no JSON.
  const std::vector<std::vector<std::wstring>> none;
  EXPECT_EQ(routing, signedIn ? std::vector<std::vector<std::wstring>>(2, expected) : none);
  // The server ended the dialog: the ended usage goes on a later turn, and
  // the next SUBSCRIBE waits for the back-off.
  timers_.Advance(0);
  EXPECT_EQ(timers_.NextDueIn(), std::optional<std::uint64_t>(2000));
}

INSTANTIATE_TEST_SUITE_P(Account, ConfigurationDataTest, ::testing::Bool(),
                         [](const auto& info) { return std::string(info.param ? "signedIn" : "notSignedIn"); });

// What a refused REGISTER leaves in the failure the machine is told of.
struct Refusal {
  const char* name;
  const char* scenario;
  int code;
  const wchar_t* warningCode;
  const wchar_t* warningHost;
  const wchar_t* warningText;
  std::int32_t retryAfter;
  // What the user is told.
  mdl::SignInProblem problem;
  const wchar_t* detail;
};

void PrintTo(const Refusal& refusal, std::ostream* out) { *out << refusal.name; }

class RefusalTest : public RegistrationTest, public ::testing::WithParamInterface<Refusal> {};

TEST_P(RefusalTest, TellsTheMachineTheAnswerAndItsWarning) {
  const Refusal& refusal = GetParam();
  sipfixture::SippPeer registrar(refusal.scenario);
  ServeConfiguration(registrar.Port());
  const auto account = MakeAccount();
  FetchAndConfigure(*account);
  account->GetRegistrationManager()->Start();
  ASSERT_TRUE(Pump([&] { return Posted(typeid(mdl::EvRegistrationFailed)); }, 20s)) << registrar.Messages();
  ASSERT_TRUE(Pump([&] { return !registrar.Running(); })) << registrar.Messages();
  EXPECT_TRUE(registrar.Passed()) << registrar.Messages() << registrar.Errors();
  const mdl::EvRegistrationFailed* failed = Last<mdl::EvRegistrationFailed>();
  ASSERT_TRUE(failed && failed->info);
  EXPECT_EQ(failed->info->statusCode, refusal.code);
  EXPECT_EQ(failed->info->warningCode, refusal.warningCode);
  EXPECT_EQ(failed->info->warningHost, refusal.warningHost);
  EXPECT_EQ(failed->info->warningText, refusal.warningText);
  EXPECT_EQ(failed->info->retryAfterSeconds, refusal.retryAfter);
  EXPECT_EQ(failed->info->failure.problem, refusal.problem);
  EXPECT_EQ(failed->info->failure.detail, refusal.detail);
  EXPECT_EQ(failed->info->failure.host, L"127.0.0.1:" + std::to_wstring(registrar.Port()));
  // A dead flow (430) is closed and forgotten before the machine hears of it.
  if (refusal.code == 430) {
    EXPECT_EQ(account->GetUserProfile()->getClientOutboundFlowTuple().mFlowKey, 0u);
  }
  EXPECT_FALSE(Posted(typeid(mdl::EvRegistrationOk)));
}

INSTANTIATE_TEST_SUITE_P(Registrar, RefusalTest,
                         ::testing::Values(Refusal{"forbidden", "uas_register_forbidden.xml", 403, L"702", L"srv1",
                                                   L"two words", 0, mdl::SignInProblem::PasswordExpired,
                                                   L"403 Forbidden"},
                                           Refusal{"flowFailed", "uas_register_flow_failed.xml", 430, L"", L"", L"", 0,
                                                   mdl::SignInProblem::ConnectionLost, L"430 Flow Failed"},
                                           Refusal{"busy", "uas_register_retry.xml", 503, L"", L"", L"", 30,
                                                   mdl::SignInProblem::ServerError, L"503 Service Unavailable"}),
                         [](const auto& info) { return std::string(info.param.name); });

// No registrar where the configuration points: the stack answers for it,
// and the user hears the registrar could not be reached, by its name.
TEST_F(RegistrationTest, ARegistrarThatIsNotThereIsToldAsUnreachable) {
  const int port = testsupport::FreeTcpPort();
  ServeConfiguration(port);
  const auto account = MakeAccount();
  FetchAndConfigure(*account);
  account->GetRegistrationManager()->Start();
  ASSERT_TRUE(Pump([&] { return Posted(typeid(mdl::EvRegistrationFailed)); }, 40s));
  const mdl::EvRegistrationFailed* failed = Last<mdl::EvRegistrationFailed>();
  ASSERT_TRUE(failed && failed->info);
  EXPECT_EQ(failed->info->failure.problem, mdl::SignInProblem::ServerUnreachable) << failed->info->statusCode;
  EXPECT_EQ(failed->info->failure.host, L"127.0.0.1:" + std::to_wstring(port));
}

}  // namespace
