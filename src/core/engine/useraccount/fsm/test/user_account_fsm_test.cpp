/*
 * Feeds events to the account's sign-in state machine and checks the state it reaches, the calls
 * it makes on a journalling fake host and the account events it fires. Configuration answers come
 * from remoteSettings.Deliver or Fail, registrar answers are submitted as events, and waits pass
 * on the manual clock in host.timers. Service stops are reported through the GUI loop, so tests
 * that leave a registration have to run it with Drive. Tables build a fresh machine per row, and
 * host.Clear() marks where the judged part of a journal begins.
 */
#include "engine/useraccount/fsm/user_account_fsm.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "fake_fsm_host.h"
#include "support/glib_loop.h"

namespace {

using namespace std::chrono_literals;
using fsmtest::FakeFsmHost;
using testing::Contains;
using testing::ElementsAre;
using testing::ElementsAreArray;
using testing::Not;

using namespace mdl;

// Builds a registrar's refusal. The host and text are filled in only along with a warning code, so
// a plain status looks like a response that had no Warning header.
boost::shared_ptr<UserAccountEventInfo> Answer(int status, std::wstring warningCode = std::wstring()) {
  auto info = boost::make_shared<UserAccountEventInfo>();
  info->statusCode = status;
  info->warningCode = std::move(warningCode);
  if (!info->warningCode.empty()) {
    info->warningHost = L"registrar.test";
    info->warningText = L"\"refused\"";
  }
  return info;
}

// Whether `calls` appear in the journal in this order (others may come between).
bool InOrder(const fsmtest::Journal& journal, const std::vector<std::string>& calls) {
  // An empty list of calls is in order in any journal.
  auto at = journal.begin();
  for (const std::string& call : calls) {
    // The search goes on from the last match, not from the start. With the journal Stop, Close,
    // Get the list Stop, Get is found, while Get, Stop fails because nothing follows Get.
    at = std::find(at, journal.end(), call);
    if (at == journal.end()) return false;
    // Stepping past the match makes a name listed twice need two entries in the journal.
    ++at;
  }
  return true;
}

// A journalling account and its machine, signed out.
struct Rig {
  Rig() : fsm(host) {
    // The host is built before the machine that takes it by reference, so the way back is set
    // here. It must precede Initiate, which already makes calls on the host and fires the first
    // SignedOut.
    host.fsm = &fsm;
    fsm.Initiate();
  }

  // The event is taken by reference to its base, so its own type survives and the machine can
  // choose the reaction by it.
  void Submit(const boost::statechart::event_base& event) { fsm.ProcessEvent(event); }
  std::string State() const { return fsm.GetStateName(); }

  // Service stop reports arrive from the GUI loop; the registrar's answer to
  // the removal is given whenever the machine waits for it.
  ::testing::AssertionResult Drive(const std::string& state) {
    const bool reached = testsupport::RunLoopUntil(
        [&] {
          // Stands in for the registrar: whenever the machine waits in Unregistering, the removal
          // is confirmed. If that state is the goal itself, the answer is held back, so a test can
          // act while the machine is still there.
          if (State() == "Unregistering" && state != "Unregistering") Submit(EvUnregistered());
          return State() == state;
        },
        5s);
    if (reached) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "still in " << State() << ", wanted " << state;
  }

  // Takes a signed-out machine to RegisteredStable without running the loop, since none of these
  // steps waits for a service to stop.
  void ToRegistered() {
    Submit(EvSignIn());
    host.remoteSettings.Deliver();
    Submit(EvRegistrationOk());
    ASSERT_EQ(State(), "RegisteredStable");
  }

  // The machine refers to the host, so the host is declared first and is destroyed last.
  FakeFsmHost host;
  UserAccountFsm fsm;
};

class UserAccountFsmTest : public testing::Test {
 protected:
  void Submit(const boost::statechart::event_base& event) { rig.Submit(event); }
  std::string State() const { return rig.State(); }
  ::testing::AssertionResult Drive(const std::string& state) { return rig.Drive(state); }
  // Clears the sign-in's own calls and events, so a test's counts start at the registration.
  void SignInToRegistered() {
    rig.ToRegistered();
    host.Clear();
  }

  // The two references below are bound to parts of the rig, so it must be declared before them.
  Rig rig;
  FakeFsmHost& host = rig.host;
  UserAccountFsm& fsm = rig.fsm;
};

TEST_F(UserAccountFsmTest, StartsSignedOut) {
  EXPECT_EQ(State(), "NotSignedIn");
  EXPECT_THAT(host.Kinds(), ElementsAre(UserAccountEvent::SignedOut));
  EXPECT_TRUE(InOrder(host.journal, {"CloseConnections", "ResetHttpTransport", "RestartNetworkCheck"}));
  // There is no flow before a registration; the key changes to the host's 7 once registered.
  EXPECT_EQ(fsm.GetFlowKey(), -1);
}

TEST_F(UserAccountFsmTest, SignsInThroughConfigurationAndRegistration) {
  // Drops the SignedOut that the start fired, so that the list of kinds at the end holds the
  // sign-in alone.
  host.Clear();
  Submit(EvSignIn());
  EXPECT_EQ(State(), "GettingConfiguration");
  EXPECT_THAT(host.journal, Contains("SetNetworkCheckAddress https://config.test/vozerudiv/userinfo.xml"));
  // Asserted rather than expected, because the lines below index the first request.
  ASSERT_EQ(host.remoteSettings.requests.size(), 1u);
  EXPECT_EQ(host.remoteSettings.requests[0].url, L"https://config.test/vozerudiv/userinfo.xml");
  EXPECT_EQ(host.remoteSettings.requests[0].userName, L"alice");
  EXPECT_EQ(host.remoteSettings.requests[0].password, L"secret");
  EXPECT_FALSE(host.remoteSettings.requests[0].force);

  host.remoteSettings.Deliver();
  EXPECT_EQ(State(), "InRegister");
  EXPECT_TRUE(InOrder(host.journal, {"InitDnsResolver", "GetConfig", "Configure", "CloseConnections",
                                     "TerminateAndClearFlow", "StartRegistration"}));

  Submit(EvRegistrationOk());
  EXPECT_EQ(State(), "RegisteredStable");
  EXPECT_THAT(host.Kinds(), ElementsAre(UserAccountEvent::GettingConfiguration, UserAccountEvent::ConfigurationReceived,
                                        UserAccountEvent::SigningIn, UserAccountEvent::SignedIn));
  EXPECT_TRUE(InOrder(host.journal, {"SubscribeApplicationConfiguration", "main.Start", "child.Start"}));
  EXPECT_EQ(fsm.GetFlowKey(), 7);
}

// Each way into a registration starts the account's services once: a stop
// right after the start would withdraw every SUBSCRIBE and the PUBLISH and
// send them again.
TEST_F(UserAccountFsmTest, EachRegistrationStartsTheServicesOnce) {
  // A row says whether its way begins at an existing registration, and brings the machine to
  // RegisteredStable from there.
  struct Row {
    const char* what;
    bool registeredFirst;
    std::function<void(Rig&)> toRegistered;
  };
  const Row rows[] = {
      {"first sign-in", false, [](Rig& rig) { rig.ToRegistered(); }},
      {"settings change", true,
       [](Rig& rig) {
         rig.Submit(EvSettingsChanged());
         // The settings change stops the services and unregisters before it fetches, so the loop
         // must run until the fetch begins. Delivering earlier would answer a request that had not
         // been made.
         ASSERT_TRUE(rig.Drive("GettingConfiguration"));
         rig.host.remoteSettings.Deliver();
         rig.Submit(EvRegistrationOk());
       }},
      {"registration refused, then accepted", true,
       [](Rig& rig) {
         rig.Submit(EvRegistrationFailed(Answer(503)));
         ASSERT_TRUE(rig.Drive("GettingConfiguration"));
         rig.host.remoteSettings.Deliver();
         rig.Submit(EvRegistrationOk());
       }},
      {"proxy settings change", true,
       [](Rig& rig) {
         rig.Submit(EvProxySettingsChanged());
         // New proxy settings need no new configuration: the machine goes back to InRegister by
         // itself, and the test gives only the registrar's answer.
         ASSERT_TRUE(rig.Drive("InRegister"));
         rig.Submit(EvRegistrationOk());
       }},
      {"service node restart", true, [](Rig& rig) { rig.Submit(EvServiceNodeRestart()); }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    Rig rig;
    if (row.registeredFirst) rig.ToRegistered();
    // The rows that start registered have already started the services once, which must not be
    // counted.
    rig.host.Clear();
    row.toRegistered(rig);
    ASSERT_EQ(rig.State(), "RegisteredStable");
    // From the registration's entry on.
    const fsmtest::Journal& journal = rig.host.journal;
    // The backward search finds the last entry into a registration. Stops made while leaving the
    // earlier one lie before it and are allowed.
    const auto entry = std::find(journal.rbegin(), journal.rend(), "SubscribeApplicationConfiguration");
    ASSERT_NE(entry, journal.rend());
    // base() of the reverse iterator points just behind the match, so this copy begins with the
    // first call after the subscription.
    const fsmtest::Journal since(entry.base(), journal.end());
    EXPECT_EQ(std::count(since.begin(), since.end(), "child.Start"), 1) << testing::PrintToString(since);
    EXPECT_EQ(std::count(since.begin(), since.end(), "child.Stop"), 0) << testing::PrintToString(since);
    // None is right too: a proxy settings change leaves the main service running, so it is not
    // started again.
    EXPECT_LE(std::count(since.begin(), since.end(), "main.Start"), 1) << testing::PrintToString(since);
  }
}

TEST_F(UserAccountFsmTest, CredentialsCheck) {
  // The state is where a sign-in leads with these settings. An address is needed in each case; a
  // name and a password are needed unless the device was activated.
  struct Row {
    const char* what;
    const wchar_t* userName;
    const wchar_t* password;
    const wchar_t* address;
    bool activation;
    const char* state;
  };
  const Row rows[] = {
      {"name, password and address", L"alice", L"secret", L"https://config.test", false, "GettingConfiguration"},
      {"no address", L"alice", L"secret", L"", false, "NotSignedIn"},
      {"no password", L"alice", L"", L"https://config.test", false, "NotSignedIn"},
      {"no name", L"", L"secret", L"https://config.test", false, "NotSignedIn"},
      // An activated device keeps no credentials of its own.
      {"activated device", L"", L"", L"https://config.test", true, "GettingConfiguration"},
      {"activated device without address", L"", L"", L"", true, "NotSignedIn"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    // Built by hand rather than as a Rig, whose constructor would start the machine before these
    // settings are in place.
    FakeFsmHost host;
    host.settings[L"/server/user-name"] = row.userName;
    host.settings[L"/server/user-pwd"] = row.password;
    host.settings[L"/server/address"] = row.address;
    host.deviceActivation = row.activation;
    UserAccountFsm fsm(host);
    fsm.Initiate();
    fsm.ProcessEvent(EvSignIn());
    EXPECT_EQ(fsm.GetStateName(), row.state);
    // Refused credentials report the sign-out once more.
    const std::vector<int> kinds = host.Kinds();
    // Starting the machine reports kind 4, the sign-out, once. A sign-in refused for lack of
    // credentials reports it again, which makes two; one that goes on to fetch leaves it at one.
    EXPECT_EQ(std::count(kinds.begin(), kinds.end(), 4), std::string(row.state) == "NotSignedIn" ? 2 : 1);
  }
}

TEST_F(UserAccountFsmTest, WaitsForTheNetworkBeforeFetching) {
  // The machine asks the host about the network when it signs in, so this must be set before the
  // event.
  host.network = network::NotConnected;
  host.Clear();
  Submit(EvSignIn());
  EXPECT_EQ(State(), "NetworkDisconnected");
  EXPECT_TRUE(InOrder(host.journal, {"SetNetworkCheckAddress https://config.test/vozerudiv/userinfo.xml",
                                     "KeepCallsThroughNetworkLoss",
                                     "RemoveRegistration", "CloseConnections", "ResetHttpTransport",
                                     "RestartNetworkCheck", "TerminateAndClearFlow"}));
  // No fetch is tried while the network is down; the address for the network check is set
  // nevertheless, so that the check has something to look for.
  EXPECT_EQ(host.Count("GetConfig"), 0);

  // Further loss reports leave the state alone but are passed on to the listeners, with the kind
  // of event depending on the reason.
  Submit(EvNetworkDisconnected(network::NameNotResolved));
  Submit(EvNetworkDisconnected(network::NoRoute));
  Submit(EvNetworkDisconnected(network::NotConnected));
  EXPECT_THAT(host.Kinds(), ElementsAre(UserAccountEvent::NetworkDisconnected, UserAccountEvent::NetworkConnectionFailed,
                                        UserAccountEvent::NetworkStateUnknown));

  host.network = network::Connected;
  // The wish to sign in was kept through the wait: the fetch begins without a second EvSignIn.
  Submit(EvNetworkConnected());
  EXPECT_EQ(State(), "GettingConfiguration");
}

TEST_F(UserAccountFsmTest, NetworkLossWhileFetchingAbortsTheFetch) {
  Submit(EvSignIn());
  host.Clear();
  // Set before the event, because the machine goes by the host's view of the network as well as by
  // the event. With the server still reachable a loss report can lead to a new fetch instead.
  host.network = network::NotConnected;
  Submit(EvNetworkDisconnected(network::NoRoute));
  EXPECT_EQ(State(), "NetworkDisconnected");
  EXPECT_THAT(host.journal, Contains("RemoteSettings.ForceStop"));
  EXPECT_THAT(host.Kinds(), ElementsAre(UserAccountEvent::NetworkConnectionFailed));
}

// A configuration server that keeps failing is asked less and less often,
// but at least every 5 minutes for as long as the account wants to sign in;
// its Retry-After is the least wait.
TEST_F(UserAccountFsmTest, FailedFetchesAreRetriedLessOftenButAtLeastEveryFiveMinutes) {
  // The waits are in milliseconds, one for each failure in a row. The step starts at 10 s and
  // doubles up to 300 s, and the longer of step and Retry-After is used. With 90 s the steps 10,
  // 20, 40 and 80 all give 90, and the fifth, 160, is past it.
  struct Row {
    const char* what;
    long status;
    std::list<std::wstring> headers;
    std::vector<std::uint64_t> waits;
    std::optional<bool> parseError;
  };
  // Header names are matched whatever their case and with or without a space after the colon. A
  // Retry-After given as a date is passed over, leaving the plain steps. A 401 goes beyond the 300
  // s cap: 320, 640, 1280, then 1800 instead of 2560.
  const Row rows[] = {
      {"server error", 500, {}, {10000, 20000, 40000, 80000, 160000, 300000, 300000, 300000}},
      // A proxy's error page or a document cut short mends with the server.
      {"an answer that cannot be read", 200, {}, {10000, 20000, 40000, 80000, 160000, 300000, 300000}, true},
      {"an answer that cannot be read, come back in 90 s", 200, {L"Retry-After: 90"},
       {90000, 90000, 90000, 90000, 160000}, true},
      {"busy, come back in 90 s", 503, {L"HTTP/1.1 503 Busy", L"Retry-After: 90"}, {90000, 90000, 90000, 90000, 160000}},
      {"a Retry-After in other letters", 503, {L"retry-after:45"}, {45000, 45000, 45000}},
      {"a Retry-After that is a date", 503, {L"Retry-After: Fri, 31 Dec 1999 23:59:59 GMT"}, {10000, 20000}},
      // A refusal may lock the user out if asked too often.
      {"credentials refused", 401, {}, {10000, 20000, 40000, 80000, 160000, 320000, 640000, 1280000, 1800000}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    Rig rig;
    FakeFsmHost& host = rig.host;
    UserAccountFsm& fsm = rig.fsm;
    fsm.ProcessEvent(EvSignIn());
    for (const std::uint64_t wait : row.waits) {
      SCOPED_TRACE(wait);
      host.Clear();
      // Each turn answers the fetch that the previous turn's timer began, so the failures count as
      // consecutive.
      host.remoteSettings.Fail(row.status, row.headers, row.parseError);
      EXPECT_EQ(fsm.GetStateName(), "GetConfigurationFailedTimerRunning");
      ASSERT_EQ(host.Kinds(), std::vector<int>{UserAccountEvent::ConfigurationFailed});
      EXPECT_EQ(host.Last().info->statusCode, row.status);
      EXPECT_EQ(host.Last().info->failure.retryInSeconds, static_cast<std::int32_t>(wait / 1000));
      ASSERT_EQ(host.timers.NextDueIn(), std::optional<std::uint64_t>(wait));
      // One millisecond short of the wait nothing may happen, and the last one starts the fetch;
      // together they pin the moment exactly.
      host.timers.Advance(wait - 1);
      EXPECT_EQ(fsm.GetStateName(), "GetConfigurationFailedTimerRunning");
      host.timers.Advance(1);
      EXPECT_EQ(fsm.GetStateName(), "GettingConfiguration");
    }
  }
}

TEST_F(UserAccountFsmTest, SigningInAgainFetchesAtOnceAndASuccessStartsTheWaitsOver) {
  Submit(EvSignIn());
  // Three failures use up the waits of 10, 20 and 40 s. The fourth one below arms 80 s, which the
  // user's sign-in cuts short.
  for (int i = 0; i < 3; ++i) {
    host.remoteSettings.Fail(500);
    host.timers.Advance(*host.timers.NextDueIn());
  }
  // The user asks again: a fetch at once, and the count goes on.
  host.remoteSettings.Fail(500);
  Submit(EvSignIn());
  EXPECT_EQ(State(), "GettingConfiguration");
  // The fifth failure in a row: the wait is 160 s, so the user's sign-in did not reset the count.
  host.remoteSettings.Fail(500);
  EXPECT_EQ(host.timers.NextDueIn(), std::optional<std::uint64_t>(160000));

  // A fetch that succeeds starts the count again.
  Submit(EvSignIn());
  host.remoteSettings.Deliver();
  Submit(EvRegistrationOk());
  // This fails a refresh of the configuration while registered. The machine has to leave the
  // registration first, hence the Drive, and then waits 10 s as after a first failure.
  host.remoteSettings.Fail(500);
  ASSERT_TRUE(Drive("GetConfigurationFailedTimerRunning"));
  EXPECT_EQ(host.timers.NextDueIn(), std::optional<std::uint64_t>(10000));
}

TEST_F(UserAccountFsmTest, ConfigurationFailureCategories) {
  // What the server answered, followed by the verdict: the category, the warning code passed on,
  // whether another fetch is planned and the problem told to the listeners.
  struct Row {
    const char* what;
    std::optional<long> status;
    std::list<std::wstring> headers;
    std::optional<bool> parseError;
    bool passwordDatePassed;
    int category;
    const wchar_t* warningCode;
    bool retried;
    SignInProblem problem;
  };
  // Category 1 is a 701, 2 a 702 or a refusal after the password's date, 3 another refusal, 4 an
  // unreadable answer and 0 the rest. Warnings behind the first count too, and a code such as 399
  // is not passed on. Category 4 wins over the others, but a 701 or 702 beside it still prevents
  // the retry.
  const Row rows[] = {
      {"server error", 500, {}, std::nullopt, false, 0, L"", true, SignInProblem::ServerError},
      {"403, user disabled", 403, {L"HTTP/1.1 403 Forbidden", L"Warning: 701 config.test \"User disabled\""},
       std::nullopt, false, 1, L"701", false, SignInProblem::UserDisabled},
      {"401, password expired", 401, {L"Warning: 399 config.test other", L"Warning: 702 config.test \"Expired\""},
       std::nullopt, false, 2, L"702", false, SignInProblem::PasswordExpired},
      {"403, refused", 403, {L"Warning: 399 config.test other"}, std::nullopt, false, 3, L"", true,
       SignInProblem::WrongCredentials},
      {"403, the password date has passed", 403, {}, std::nullopt, true, 2, L"", false, SignInProblem::PasswordExpired},
      // A server error is no verdict on the password, whatever the cached
      // document says about its date.
      {"server error, the password date has passed", 500, {}, std::nullopt, true, 0, L"", true,
       SignInProblem::ServerError},
      {"an answer that is no document", 200, {}, true, false, 4, L"", true, SignInProblem::UnusableAnswer},
      // The server said why, even if the rest could not be read.
      {"refused with 701 and unreadable", 403, {L"Warning: 701 config.test \"User disabled\""}, true, false, 4,
       L"701", false, SignInProblem::UnusableAnswer},
      {"refused with 702 and unreadable", 401, {L"Warning: 702 config.test \"Expired\""}, true, false, 4, L"702",
       false, SignInProblem::UnusableAnswer},
      {"refused and unreadable", 403, {}, true, false, 4, L"", true, SignInProblem::UnusableAnswer},
      {"no answer at all", std::nullopt, {}, std::nullopt, true, 0, L"", true, SignInProblem::ServerUnreachable},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    Rig rig;
    FakeFsmHost& host = rig.host;
    UserAccountFsm& fsm = rig.fsm;
    fsm.ProcessEvent(EvSignIn());
    // The expiry date comes from the document at hand, not from the failed answer, so it has to be
    // put in place before the failure.
    if (row.passwordDatePassed) host.remoteSettings.UsePasswordExpiredDocument();
    host.Clear();
    auto record = std::make_unique<RemoteSettingsFailure>();
    record->responseCode = row.status;
    record->headers = row.headers;
    record->parseError = row.parseError;
    host.remoteSettings.Fail(std::move(record));

    ASSERT_EQ(host.Kinds(), std::vector<int>{UserAccountEvent::ConfigurationFailed});
    EXPECT_EQ(host.Last().info->configurationFailure, row.category);
    EXPECT_EQ(host.Last().info->warningCode, row.warningCode);
    // The text keeps the quotation marks it had in the header.
    if (std::wstring(row.warningCode) == L"701") {
      EXPECT_EQ(host.Last().info->warningText, L"\"User disabled\"");
    }
    // A user who is disabled or whose password has expired gets no timer: asking again would not
    // change the answer.
    EXPECT_EQ(host.timers.Pending(), row.retried ? 1u : 0u);
    EXPECT_EQ(host.Last().info->failure.problem, row.problem);
    EXPECT_EQ(host.Last().info->failure.host, L"config.test");
    // -1 tells the listeners that no retry is planned; 10 is the first step of the waits.
    EXPECT_EQ(host.Last().info->failure.retryInSeconds, row.retried ? 10 : -1);
  }
}

TEST_F(UserAccountFsmTest, AFailureWithoutARecordIsRetried) {
  Submit(EvSignIn());
  host.Clear();
  // A null record says nothing about the cause, so it is judged like a server error: category 0
  // and the first wait of 10 s.
  host.remoteSettings.Fail(std::unique_ptr<RemoteSettingsFailure>());
  ASSERT_EQ(host.Kinds(), std::vector<int>{UserAccountEvent::ConfigurationFailed});
  EXPECT_EQ(host.Last().info->configurationFailure, 0);
  EXPECT_EQ(host.timers.NextDueIn(), std::optional<std::uint64_t>(10000));
}

TEST_F(UserAccountFsmTest, CredentialRefusalsFetchTheConfigurationOnceForced) {
  struct Row {
    const char* what;
    int status;
    const wchar_t* warning;
  };
  const Row rows[] = {{"407", 407, L""}, {"403 with 702", 403, L"702"}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    Rig rig;
    FakeFsmHost& host = rig.host;
    UserAccountFsm& fsm = rig.fsm;
    fsm.ProcessEvent(EvSignIn());
    host.remoteSettings.Deliver();
    host.Clear();

    // The refusal may come from credentials that the server has since replaced, so the first one
    // leads to a fetch and not to a failure: SignInFailed is missing from the kinds below.
    fsm.ProcessEvent(EvRegistrationFailed(Answer(row.status, row.warning)));
    EXPECT_EQ(fsm.GetStateName(), "GettingConfiguration");
    EXPECT_THAT(host.journal, Contains("GetConfig forced"));
    EXPECT_THAT(host.Kinds(), ElementsAre(UserAccountEvent::GettingConfiguration));

    host.remoteSettings.Deliver();
    host.Clear();
    // The forced fetch has been used by now. The same refusal is reported and followed by a timed
    // retry, so the machine cannot circle between fetching and registering without a pause.
    fsm.ProcessEvent(EvRegistrationFailed(Answer(row.status, row.warning)));
    EXPECT_EQ(fsm.GetStateName(), "RegisterFailedTimerRunning");
    ASSERT_EQ(host.Kinds(), std::vector<int>{UserAccountEvent::SignInFailed});
    EXPECT_EQ(host.Last().info->statusCode, row.status);
    EXPECT_EQ(host.timers.NextDueIn(), std::optional<std::uint64_t>(10000));
    host.timers.Advance(10000);
    // The retry goes straight to the registrar and does not fetch the configuration again.
    EXPECT_EQ(fsm.GetStateName(), "InRegister");
    EXPECT_EQ(host.Count("StartRegistration"), 1);

    // The next round fetches without the force mark.
    fsm.ProcessEvent(EvSettingsChanged());
    EXPECT_EQ(host.remoteSettings.requests.back().force, false);
  }
}

// How long the machine waits before the next REGISTER, and what the
// listeners are told: a server that is down or busy is asked less and less
// often but at least every 5 min, never sooner than its Retry-After (up to
// 10 min);
// credentials that were refused stay refused until someone changes them, so
// the registrar is asked less and less often, up to 30 min.
TEST_F(UserAccountFsmTest, RegistrationRetryWaits) {
  // The wait is the longer of the current step and the Retry-After, the latter cut to 600 s. With
  // 60 s the steps 10, 20 and 40 give 60 and the next gives 80; with 86400 s each wait shown is
  // 600. Zero stands for no Retry-After.
  struct Row {
    const char* what;
    int status;
    std::int32_t retryAfter;
    std::vector<std::uint64_t> waits;
    SignInProblem problem;
  };
  // 480 s is kept as it is: the steps' cap of 300 s does not shorten a Retry-After, only the 10
  // min limit does.
  const Row rows[] = {
      {"registrar unavailable", 503, 0, {10000, 20000, 40000, 80000, 160000, 300000, 300000},
       SignInProblem::ServerError},
      {"timed out", 408, 0, {10000, 20000, 40000}, SignInProblem::ServerError},
      {"busy, come back in 2 min", 503, 120, {120000, 120000, 120000, 120000, 160000, 300000},
       SignInProblem::ServerError},
      {"a Retry-After past the steps' cap", 500, 480, {480000, 480000}, SignInProblem::ServerError},
      // A day, or an hour, is followed for 10 min at most: then the steps go on.
      {"busy for a day", 503, 86400, {600000, 600000, 600000}, SignInProblem::ServerError},
      {"refused for an hour", 403, 3600, {600000, 600000}, SignInProblem::WrongCredentials},
      {"refused", 403, 0, {10000, 20000, 40000, 80000}, SignInProblem::WrongCredentials},
      {"unauthorized", 401, 0, {10000, 20000}, SignInProblem::WrongCredentials},
      {"refused, come back in 1 min", 403, 60, {60000, 60000, 60000, 80000}, SignInProblem::WrongCredentials},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    Rig rig;
    FakeFsmHost& host = rig.host;
    UserAccountFsm& fsm = rig.fsm;
    fsm.ProcessEvent(EvSignIn());
    host.remoteSettings.Deliver();
    for (const std::uint64_t wait : row.waits) {
      SCOPED_TRACE(wait);
      host.Clear();
      // The answer carries no warning code. A 403 with 701 would sign the user out, and one with
      // 702 would first force a fetch.
      const auto answer = Answer(row.status);
      answer->retryAfterSeconds = row.retryAfter;
      fsm.ProcessEvent(EvRegistrationFailed(answer));
      ASSERT_EQ(fsm.GetStateName(), "RegisterFailedTimerRunning");
      EXPECT_EQ(host.timers.NextDueIn(), std::optional<std::uint64_t>(wait));
      ASSERT_EQ(host.Kinds(), std::vector<int>{UserAccountEvent::SignInFailed});
      EXPECT_EQ(host.Last().info->failure.problem, row.problem);
      EXPECT_EQ(host.Last().info->failure.retryInSeconds, static_cast<std::int32_t>(wait / 1000));
      // Back in InRegister without a success, so the next refusal takes the next step.
      host.timers.Advance(wait);
      ASSERT_EQ(fsm.GetStateName(), "InRegister");
    }
  }
}

// A registration that worked starts the waits over.
TEST_F(UserAccountFsmTest, ARegistrationStartsTheFailureWaitsOver) {
  Submit(EvSignIn());
  host.remoteSettings.Deliver();
  // These refusals take the waits of 10, 20 and 40 s, so a fourth in a row would wait 80 s. The 10
  // s at the end shows that the success in between reset the count.
  for (int i = 0; i < 3; ++i) {
    Submit(EvRegistrationFailed(Answer(503)));
    host.timers.Advance(*host.timers.NextDueIn());
  }
  Submit(EvRegistrationOk());
  // Used to get back to InRegister from a registration without fetching a configuration.
  Submit(EvProxySettingsChanged());
  ASSERT_TRUE(Drive("InRegister"));
  Submit(EvRegistrationFailed(Answer(503)));
  EXPECT_EQ(host.timers.NextDueIn(), std::optional<std::uint64_t>(10000));
}

TEST_F(UserAccountFsmTest, TheRefusalBackOffIsCappedAndEndsWithASuccess) {
  Submit(EvSignIn());
  host.remoteSettings.Deliver();
  // Marks the forced fetch as used already. Otherwise the first 407 would start a fetch instead of
  // the timed wait that this loop reads.
  host.refreshUsed = true;
  std::uint64_t last = 0;
  // The steps double from 10 s; the eighth is 1280 s and the ninth would be 2560 s but is held at
  // 1800 s. Twelve rounds therefore go well past the cap.
  for (int i = 0; i < 12; ++i) {
    Submit(EvRegistrationFailed(Answer(407)));
    last = *host.timers.NextDueIn();
    host.timers.Advance(last);
  }
  EXPECT_EQ(last, 1800000u);
  // Registered, then back to registering without a new connection.
  Submit(EvRegistrationOk());
  Submit(EvProxySettingsChanged());
  ASSERT_TRUE(Drive("InRegister"));
  Submit(EvRegistrationFailed(Answer(403)));
  EXPECT_EQ(host.timers.NextDueIn(), std::optional<std::uint64_t>(10000));
}

TEST_F(UserAccountFsmTest, ADisabledUserIsSignedOutInsteadOfRetried) {
  Submit(EvSignIn());
  host.remoteSettings.Deliver();
  host.Clear();
  Submit(EvRegistrationFailed(Answer(403, L"701")));
  // A 701 ends the attempt: the failure is reported first, then the sign-out with its reason. Idle
  // is the signed-out state that a verdict of the server leads to, NotSignedIn the one the user
  // asks for.
  EXPECT_EQ(State(), "Idle");
  ASSERT_THAT(host.Kinds(), ElementsAre(UserAccountEvent::SignInFailed, UserAccountEvent::SignedOut));
  EXPECT_EQ(host.events[0].info->registrationFailure, 1);
  EXPECT_EQ(host.events[1].info->signOutReason, SignOutUserDisabled);
  EXPECT_EQ(host.timers.Pending(), 0u);
}

TEST_F(UserAccountFsmTest, SignInWhileRegisteringEndsTheRetryWait) {
  Submit(EvSignIn());
  host.remoteSettings.Deliver();
  // The registration under way is neither repeated nor aborted. The request is remembered, so the
  // refusal that follows sends a new REGISTER at once instead of waiting 10 s.
  Submit(EvSignIn());
  EXPECT_EQ(State(), "InRegister");
  Submit(EvRegistrationFailed(Answer(503)));
  EXPECT_EQ(State(), "InRegister");
  EXPECT_EQ(host.Count("StartRegistration"), 2);
  EXPECT_EQ(host.timers.Pending(), 0u);
}

TEST_F(UserAccountFsmTest, SuspendWhileRegistering) {
  Submit(EvSignIn());
  host.remoteSettings.Deliver();
  host.Clear();
  Submit(EvSuspend());
  // No service is running yet and nothing is registered, so the machine is suspended at once,
  // without the loop.
  EXPECT_EQ(State(), "Suspended");
  EXPECT_THAT(host.journal, Contains("RemoveRegistration"));
  Submit(EvResume());
  EXPECT_EQ(State(), "Resuming");
  // After a resume the machine stays 10 s in Resuming before it fetches.
  host.timers.Advance(10000);
  EXPECT_EQ(State(), "GettingConfiguration");
}

// Every way of leaving a registration, from RegisteredStable to where the
// machine settles.
TEST_F(UserAccountFsmTest, LeavingRegistered) {
  // The trigger acts on a registered machine. Kinds must match exactly, calls must appear in this
  // order with others allowed between, and absent ones must not appear at all. In the kinds 3 is
  // SigningOut and 4 is SignedOut.
  struct Row {
    const char* what;
    std::function<void(FakeFsmHost&, UserAccountFsm&)> trigger;
    const char* end;
    std::vector<int> kinds;
    int signingOutReason;
    std::vector<std::string> calls;
    std::vector<std::string> absent;
  };
  // The auto parameter keeps each event's own type in the copy that the returned function holds;
  // stored as the base class it would lose its type and its data.
  auto submit = [](auto event) {
    return [event](FakeFsmHost&, UserAccountFsm& fsm) { fsm.ProcessEvent(event); };
  };
  // An orderly leave stops the services and unregisters with StopRegistration. Where the flow is
  // gone, as with a 430, they are stopped by force and the registration is just removed, since
  // there is no connection left to ask over. A 503 lies between: an ordinary child stop, but
  // nothing to unregister.
  const Row rows[] = {
      {"user sign-out", submit(EvSignOut(SignOutUserLogout)), "NotSignedIn", {3, 4}, 4,
       {"HangUpAllCalls", "TerminateCtiCalls", "main.Stop", "StopRegistration"}, {"child.ForceStop"}},
      {"server sign-out", submit(EvSignOut(SignOutPasswordExpired)), "Idle", {3, 4}, 3,
       {"HangUpAllCalls", "main.Stop", "StopRegistration"}, {}},
      {"settings change", submit(EvSettingsChanged()), "GettingConfiguration", {3, 5}, 6,
       {"main.Stop", "StopRegistration", "ResetHttpTransport", "GetConfig"}, {"HangUpAllCalls"}},
      {"proxy settings change", submit(EvProxySettingsChanged()), "InRegister", {3, 0}, 6,
       {"child.Stop", "StopRegistration", "Configure", "StartRegistration"}, {"main.Stop", "GetConfig"}},
      {"configuration refresh failed", [](FakeFsmHost& host, UserAccountFsm&) { host.remoteSettings.Fail(500); },
       "GetConfigurationFailedTimerRunning", {3, 6}, 6, {"main.Stop", "StopRegistration"}, {}},
      {"registration refused", submit(EvRegistrationFailed(Answer(503))), "GettingConfiguration", {3, 5}, 6,
       {"child.Stop", "GetConfig"}, {"StopRegistration", "main.Stop"}},
      {"registration refused with 430", submit(EvRegistrationFailed(Answer(430))), "GettingConfiguration", {3, 5}, 6,
       {"TerminateCtiCalls", "child.ForceStop", "RemoveRegistration", "TerminateAndClearFlow", "GetConfig"},
       {"StopRegistration", "child.Stop"}},
      {"flow terminated", submit(EvFlowTerminated()), "GettingConfiguration", {3, 5}, 6,
       {"TerminateCtiCalls", "child.ForceStop", "RemoveRegistration", "TerminateAndClearFlow", "GetConfig"},
       {"StopRegistration"}},
      {"service node restart", submit(EvServiceNodeRestart()), "RegisteredStable", {3, 2}, 1,
       {"child.ForceStop", "child.Start"}, {"StopRegistration", "StartRegistration", "GetConfig"}},
      {"suspend", submit(EvSuspend()), "Suspended", {3}, 5,
       {"HangUpAllCalls", "TerminateCtiCalls", "main.Stop", "RemoveRegistration", "CloseConnections", "TerminateAndClearFlow"},
       {"StopRegistration"}},
      {"network lost",
       [](FakeFsmHost& host, UserAccountFsm& fsm) {
         // The event alone does not decide. If the host still reports a connection, as in the row
         // with the reachable server, the machine signs in again instead of waiting in
         // NetworkDisconnected.
         host.network = network::NoRoute;
         fsm.ProcessEvent(EvNetworkDisconnected(network::NoRoute));
       },
       "NetworkDisconnected", {13, 3}, 6,
       {"child.ForceStop", "RemoveRegistration", "KeepCallsThroughNetworkLoss", "TerminateCtiCalls"},
       {"StopRegistration", "HangUpAllCalls", "EndCallsKeptThroughNetworkLoss"}},
      {"connection lost while the server is reachable", submit(EvNetworkDisconnected(network::NotConnected)),
       "GettingConfiguration", {3, 5}, 1, {"child.ForceStop", "RemoveRegistration", "GetConfig"},
       {"StopRegistration"}},
      {"stop", submit(EvStopAccount()), "Stopped", {3, 4}, 6,
       {"HangUpAllCalls", "TerminateCtiCalls", "main.Stop", "StopRegistration", "ScheduleOnStopped"}, {}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    Rig rig;
    FakeFsmHost& host = rig.host;
    UserAccountFsm& fsm = rig.fsm;
    rig.ToRegistered();
    host.Clear();

    row.trigger(host, fsm);
    ASSERT_TRUE(rig.Drive(row.end));
    EXPECT_THAT(host.Kinds(), ElementsAreArray(row.kinds));
    // Searched for rather than taken from the front, because the network-loss row fires another
    // event before SigningOut.
    const auto signingOut = std::find_if(host.events.begin(), host.events.end(),
                                         [](const fsmtest::FiredEvent& e) { return e.kind == 3; });
    ASSERT_NE(signingOut, host.events.end());
    EXPECT_EQ(signingOut->info->signOutReason, row.signingOutReason);
    EXPECT_TRUE(InOrder(host.journal, row.calls)) << testing::PrintToString(host.journal);
    for (const std::string& call : row.absent) EXPECT_THAT(host.journal, Not(Contains(call)));
    // The app-config-data subscription ends with the registration; only a
    // new registration subscribes again.
    if (std::string(row.end) == "RegisteredStable") {
      EXPECT_TRUE(InOrder(host.journal, {"EndApplicationConfiguration", "SubscribeApplicationConfiguration"}));
    } else {
      EXPECT_THAT(host.journal, Contains("EndApplicationConfiguration"));
      EXPECT_THAT(host.journal, Not(Contains("SubscribeApplicationConfiguration")));
    }
  }
}

// A registration that was lost, not left, tells its listeners why with
// account event 3; the account signs in again at once.
TEST_F(UserAccountFsmTest, ALostRegistrationSaysWhy) {
  // A retry of 0 means that the account signs in again at once. -1 goes with a change that was
  // asked for, where nothing was lost.
  struct Row {
    const char* what;
    std::function<void(UserAccountFsm&)> trigger;
    SignInProblem problem;
    std::int32_t retry;
  };
  const Row rows[] = {
      {"connection ended", [](UserAccountFsm& fsm) { fsm.ProcessEvent(EvFlowTerminated()); },
       SignInProblem::ConnectionLost, 0},
      {"430", [](UserAccountFsm& fsm) { fsm.ProcessEvent(EvRegistrationFailed(Answer(430))); },
       SignInProblem::ConnectionLost, 0},
      {"refresh refused", [](UserAccountFsm& fsm) { fsm.ProcessEvent(EvRegistrationFailed(Answer(503))); },
       SignInProblem::ServerError, 0},
      {"settings change", [](UserAccountFsm& fsm) { fsm.ProcessEvent(EvSettingsChanged()); }, SignInProblem::None, -1},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    Rig rig;
    rig.ToRegistered();
    rig.host.Clear();
    row.trigger(rig.fsm);
    ASSERT_TRUE(rig.Drive("GettingConfiguration"));
    ASSERT_FALSE(rig.host.events.empty());
    // The reason travels with the first event of the leave, so listeners hear it before the new
    // fetch begins.
    ASSERT_EQ(rig.host.events.front().kind, UserAccountEvent::SigningOut);
    EXPECT_EQ(rig.host.events.front().info->failure.problem, row.problem);
    EXPECT_EQ(rig.host.events.front().info->failure.retryInSeconds, row.retry);
    // A lost one keeps the BYEs of calls ended meanwhile for the next,
    // through the sign-in's restart on the way there (which let them go:
    // the BYE of a call hung up then went over the refused connection).
    EXPECT_EQ(rig.host.Count("HoldCallEndsUntilRegistered"), row.problem == SignInProblem::None ? 0 : 1);
    EXPECT_EQ(rig.host.Count("LetCallEndsGo"), 0);
  }
}

// An account that no longer signs in lets go of the BYEs kept for its next
// registration, which will not come: they go as they can.
TEST_F(UserAccountFsmTest, ASignOutAfterALostRegistrationLetsTheHeldEndsGo) {
  // The two reasons lead to different signed-out states, and both must release what the lost
  // registration held.
  struct Row {
    const char* what;
    SignOutReason reason;
    const char* end;
  };
  const Row rows[] = {
      {"the user signs out", SignOutUserLogout, "NotSignedIn"},
      {"the server signs the user out", SignOutPasswordExpired, "Idle"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    Rig rig;
    rig.ToRegistered();
    rig.host.Clear();
    rig.Submit(EvFlowTerminated());
    ASSERT_TRUE(rig.Drive("GettingConfiguration"));
    // Signing in again is not yet a reason to let go: the next registration may still come.
    EXPECT_EQ(rig.host.Count("LetCallEndsGo"), 0);
    rig.Submit(EvSignOut(row.reason));
    ASSERT_TRUE(rig.Drive(row.end));
    // At least once, since more than one step on the way out may release them.
    EXPECT_GE(rig.host.Count("LetCallEndsGo"), 1);
  }
}

// A registrar that drops each connection right after it registered the
// account (short of memory, or a border controller that closes at once):
// each registration lost before it lasted a minute makes the next sign-in
// wait longer, as refusals do, and the listeners hear when it comes; the
// first loss signs in again at once, a registration that lasted a minute
// starts the count over, and signing in does not wait. Before, each loss
// signed in again at once: twice a second.
TEST_F(UserAccountFsmTest, RegistrationsLostAsSoonAsMadeWaitLongerEachTime) {
  struct Row {
    const char* what;
    std::function<void(Rig&)> loss;
  };
  const Row rows[] = {
      {"connection ended", [](Rig& rig) { rig.Submit(EvFlowTerminated()); }},
      {"430", [](Rig& rig) { rig.Submit(EvRegistrationFailed(Answer(430))); }},
      {"refresh refused", [](Rig& rig) { rig.Submit(EvRegistrationFailed(Answer(503))); }},
  };
  // The wait before the sign-in after each loss in a row, in milliseconds: none for the first,
  // then 10 s, doubling each time.
  const std::vector<std::uint64_t> holds = {0, 10000, 20000, 40000, 80000};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    Rig rig;
    rig.ToRegistered();
    // Completes one sign-in without moving the clock, so the registration has lasted 0 ms when the
    // next loss comes and counts as short.
    const auto signIn = [&rig] {
      ASSERT_EQ(rig.State(), "GettingConfiguration");
      rig.host.remoteSettings.Deliver();
      rig.Submit(EvRegistrationOk());
      ASSERT_EQ(rig.State(), "RegisteredStable");
    };
    for (const std::uint64_t hold : holds) {
      SCOPED_TRACE(hold);
      rig.host.Clear();
      row.loss(rig);
      // With no wait the machine goes on to the fetch directly; otherwise it stays in Reconfigure
      // until the hold is over.
      ASSERT_TRUE(rig.Drive(hold == 0 ? "GettingConfiguration" : "Reconfigure"));
      ASSERT_FALSE(rig.host.events.empty());
      ASSERT_EQ(rig.host.events.front().kind, UserAccountEvent::SigningOut);
      EXPECT_EQ(rig.host.events.front().info->failure.retryInSeconds, static_cast<std::int32_t>(hold / 1000));
      if (hold != 0) {
        // Just before the end of the hold nothing has been fetched. The time passes before the new
        // registration is made, so even the 80 s hold does not count as time registered.
        rig.host.timers.Advance(hold - 1);
        EXPECT_EQ(rig.State(), "Reconfigure");
        EXPECT_EQ(rig.host.Count("GetConfig"), 0);
        rig.host.timers.Advance(1);
      }
      signIn();
    }
    // Lasted a minute: its loss signs in again at once, and the count starts over.
    rig.host.timers.Advance(60000);
    row.loss(rig);
    ASSERT_TRUE(rig.Drive("GettingConfiguration"));
    signIn();
    rig.host.Clear();
    // The new registration was short, but it is the first short one since the count was reset, so
    // it still costs no wait. The third loss, further down, does.
    row.loss(rig);
    ASSERT_TRUE(rig.Drive("GettingConfiguration"));
    signIn();
    // Waiting, the user signs in: at once.
    row.loss(rig);
    ASSERT_TRUE(rig.Drive("Reconfigure"));
    // The 10 s hold is dropped without the clock being moved.
    rig.Submit(EvSignIn());
    EXPECT_EQ(rig.State(), "GettingConfiguration");
  }
}

// A call outlives a loss of the network: kept when the registration goes,
// resumed once it is back, ended when the account stops waiting for it.
TEST_F(UserAccountFsmTest, CallsKeptThroughANetworkLoss) {
  // What happens after the network was lost with calls kept. Each row names where it ends, the
  // calls that must be made by then and those that must not.
  struct Row {
    const char* what;
    std::function<void(Rig&)> then;
    const char* end;
    std::vector<std::string> calls;
    std::vector<std::string> absent;
  };
  auto submit = [](auto event) { return [event](Rig& rig) { rig.Submit(event); }; };
  const Row rows[] = {
      {"the network comes back",
       [](Rig& rig) {
         // Both parts are needed: the host's view of the network, which the machine consults, and
         // the event that makes it look.
         rig.host.network = network::Connected;
         rig.Submit(EvNetworkConnected());
         rig.host.remoteSettings.Deliver();
         rig.Submit(EvRegistrationOk());
       },
       "RegisteredStable", {"GetConfig", "StartRegistration", "ResumeCallsAfterNetworkLoss"},
       {"HangUpAllCalls", "EndCallsKeptThroughNetworkLoss"}},
      {"the network comes back, the registration is refused",
       [](Rig& rig) {
         rig.host.network = network::Connected;
         rig.Submit(EvNetworkConnected());
         rig.host.remoteSettings.Deliver();
         // A refusal neither resumes the kept calls nor ends them: the account is still trying, so
         // they stay kept for the retry.
         rig.Submit(EvRegistrationFailed(Answer(503)));
       },
       "RegisterFailedTimerRunning", {"StartRegistration"},
       {"HangUpAllCalls", "ResumeCallsAfterNetworkLoss", "EndCallsKeptThroughNetworkLoss"}},
      {"the user signs out", submit(EvSignOut(SignOutUserLogout)), "NotSignedIn",
       {"EndCallsKeptThroughNetworkLoss"}, {"ResumeCallsAfterNetworkLoss"}},
      {"the server signs the user out", submit(EvSignOut(SignOutUserDisabled)), "Idle",
       {"EndCallsKeptThroughNetworkLoss"}, {"ResumeCallsAfterNetworkLoss"}},
      {"the account stops", submit(EvStopAccount()), "Stopped", {"EndCallsKeptThroughNetworkLoss"},
       {"ResumeCallsAfterNetworkLoss"}},
      {"the machine sleeps", submit(EvSuspend()), "Suspended", {"EndCallsKeptThroughNetworkLoss"},
       {"ResumeCallsAfterNetworkLoss"}},
      {"the settings change", submit(EvSettingsChanged()), "NetworkDisconnected",
       {"EndCallsKeptThroughNetworkLoss", "KeepCallsThroughNetworkLoss"}, {"ResumeCallsAfterNetworkLoss"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    Rig rig;
    rig.ToRegistered();
    rig.host.network = network::NoRoute;
    rig.Submit(EvNetworkDisconnected(network::NoRoute));
    ASSERT_TRUE(rig.Drive("NetworkDisconnected"));
    EXPECT_EQ(rig.host.Count("KeepCallsThroughNetworkLoss"), 1);
    // The KeepCallsThroughNetworkLoss counted above is cleared, so the one expected in the
    // settings-change row is a new one: the old calls are ended and the machine waits for the
    // network afresh.
    rig.host.Clear();

    row.then(rig);
    ASSERT_TRUE(rig.Drive(row.end));
    EXPECT_TRUE(InOrder(rig.host.journal, row.calls)) << testing::PrintToString(rig.host.journal);
    for (const std::string& call : row.absent) EXPECT_THAT(rig.host.journal, Not(Contains(call)));
  }
}

TEST_F(UserAccountFsmTest, StopWhileStoppingForASettingsChangeEndsStopped) {
  SignInToRegistered();
  Submit(EvSettingsChanged());
  // The services' stop reports have not been delivered, as the loop has not run, so the machine is
  // still here when the stop arrives.
  EXPECT_EQ(State(), "StoppingServices");
  Submit(EvStopAccount());
  ASSERT_TRUE(Drive("Stopped"));
  // A settings change by itself leaves calls alone; the stop that overtakes it must still hang
  // them up.
  EXPECT_THAT(host.journal, Contains("HangUpAllCalls"));
  EXPECT_EQ(host.Count("GetConfig"), 0);
  // SigningOut is not repeated for the second request.
  EXPECT_THAT(host.Kinds(), ElementsAre(3, 4));
}

TEST_F(UserAccountFsmTest, ResumeWhileStoppingForSuspendIsHandledOnceSuspended) {
  SignInToRegistered();
  Submit(EvSuspend());
  // The machine is still stopping its services. The resume is held until Suspended is reached and
  // then takes effect, so the machine is not left asleep.
  Submit(EvResume());
  ASSERT_TRUE(Drive("Resuming"));
  // Another resume while already resuming changes nothing.
  Submit(EvResume());
  EXPECT_EQ(State(), "Resuming");
  host.timers.Advance(9999);
  EXPECT_EQ(State(), "Resuming");
  host.timers.Advance(1);
  EXPECT_EQ(State(), "GettingConfiguration");
}

TEST_F(UserAccountFsmTest, SignInWhileResumingGoesOnAtOnce) {
  SignInToRegistered();
  Submit(EvSuspend());
  ASSERT_TRUE(Drive("Suspended"));
  Submit(EvResume());
  Submit(EvSignIn());
  EXPECT_EQ(State(), "GettingConfiguration");
  // The 10 s wait is cancelled, not just overtaken; left armed, its timer would fire into a later
  // state.
  EXPECT_EQ(host.timers.Pending(), 0u);
}

// A sign-out that arrives while the machine cannot act on it is not lost:
// the account does not sign in again against the user's or the server's will.
TEST_F(UserAccountFsmTest, ASignOutIsKeptUntilItCanBeHonoured) {
  // Each row begins registered and brings a sign-out at a moment when the machine is busy with
  // something else.
  struct Row {
    const char* what;
    std::function<void(Rig&)> run;
    SignOutReason reason;
    const char* end;
  };
  const Row rows[] = {
      {"while stopping for suspend",
       [](Rig& rig) {
         rig.Submit(EvSuspend());
         rig.Submit(EvSignOut(SignOutUserLogout));
         ASSERT_TRUE(rig.Drive("Suspended"));
         rig.Submit(EvResume());
         // Ends the wait after the resume. Without the kept sign-out the machine would now fetch a
         // configuration.
         rig.host.timers.Advance(10000);
       },
       SignOutUserLogout, "NotSignedIn"},
      {"while suspended",
       [](Rig& rig) {
         rig.Submit(EvSuspend());
         ASSERT_TRUE(rig.Drive("Suspended"));
         rig.Submit(EvSignOut(SignOutUserDisabled, L"701", L"server.test", L"disabled"));
         rig.Submit(EvResume());
         rig.host.timers.Advance(10000);
       },
       SignOutUserDisabled, "Idle"},
      {"while unregistering for a settings change",
       [](Rig& rig) {
         rig.Submit(EvSettingsChanged());
         ASSERT_TRUE(rig.Drive("Unregistering"));
         rig.Submit(EvSignOut(SignOutUserLogout));
         ASSERT_TRUE(rig.Drive("NotSignedIn"));
       },
       SignOutUserLogout, "NotSignedIn"},
      {"while stopping after a refused refresh",
       [](Rig& rig) {
         rig.Submit(EvRegistrationFailed(Answer(503)));
         rig.Submit(EvSignOut(SignOutPasswordExpired));
         ASSERT_TRUE(rig.Drive("Idle"));
       },
       SignOutPasswordExpired, "Idle"},
      {"a user sign-out overrides the server's while unregistering",
       [](Rig& rig) {
         rig.Submit(EvSignOut(SignOutPasswordExpired));
         ASSERT_TRUE(rig.Drive("Unregistering"));
         // Both ask for a sign-out, but the user's decides the final state: NotSignedIn instead of
         // Idle.
         rig.Submit(EvSignOut(SignOutUserLogout));
         ASSERT_TRUE(rig.Drive("NotSignedIn"));
       },
       SignOutUserLogout, "NotSignedIn"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    Rig rig;
    FakeFsmHost& host = rig.host;
    UserAccountFsm& fsm = rig.fsm;
    rig.ToRegistered();
    host.Clear();
    row.run(rig);
    EXPECT_EQ(fsm.GetStateName(), row.end);
    ASSERT_FALSE(host.events.empty());
    EXPECT_EQ(host.Last().kind, UserAccountEvent::SignedOut);
    // For a sign-out by the user only the kind of the last event is checked; a server's reason
    // must also reach the listeners unchanged.
    if (row.reason != SignOutUserLogout) {
      EXPECT_EQ(host.Last().info->signOutReason, row.reason);
    }
    // A fetch at any point would mean that the account had started to sign in again.
    EXPECT_EQ(host.Count("GetConfig"), 0);
  }
}

TEST_F(UserAccountFsmTest, SigningInAgainDropsAKeptSignOut) {
  SignInToRegistered();
  Submit(EvSuspend());
  ASSERT_TRUE(Drive("Suspended"));
  Submit(EvSignOut(SignOutUserLogout));
  // The newer wish wins, and a sign-in while suspended goes to the fetch without a resume or its
  // wait.
  Submit(EvSignIn());
  EXPECT_EQ(State(), "GettingConfiguration");
}

TEST_F(UserAccountFsmTest, NetworkLossWhileLeavingStillEndsWhereAsked) {
  // The row says in which of the two waiting states the network goes, after the services' stop or
  // during the removal.
  struct Row {
    const char* what;
    std::function<void(UserAccountFsm&)> trigger;
    bool duringUnregistering;
    const char* end;
  };
  const Row rows[] = {
      {"stop, while stopping services", [](UserAccountFsm& fsm) { fsm.ProcessEvent(EvStopAccount()); }, false,
       "Stopped"},
      {"stop, while unregistering", [](UserAccountFsm& fsm) { fsm.ProcessEvent(EvStopAccount()); }, true, "Stopped"},
      {"user sign-out, while stopping services",
       [](UserAccountFsm& fsm) { fsm.ProcessEvent(EvSignOut(SignOutUserLogout)); }, false, "NotSignedIn"},
      {"user sign-out, while unregistering",
       [](UserAccountFsm& fsm) { fsm.ProcessEvent(EvSignOut(SignOutUserLogout)); }, true, "NotSignedIn"},
      {"suspend, while stopping services", [](UserAccountFsm& fsm) { fsm.ProcessEvent(EvSuspend()); }, false,
       "Suspended"},
      {"settings change, while stopping services", [](UserAccountFsm& fsm) { fsm.ProcessEvent(EvSettingsChanged()); },
       false, "NetworkDisconnected"},
      {"settings change, while unregistering", [](UserAccountFsm& fsm) { fsm.ProcessEvent(EvSettingsChanged()); },
       true, "NetworkDisconnected"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    Rig rig;
    FakeFsmHost& host = rig.host;
    UserAccountFsm& fsm = rig.fsm;
    rig.ToRegistered();
    row.trigger(fsm);
    if (row.duringUnregistering) {
      // Drive does not confirm the removal when this state is its goal, so the machine is still
      // waiting for the registrar.
      ASSERT_TRUE(rig.Drive("Unregistering"));
    } else {
      ASSERT_EQ(fsm.GetStateName(), "StoppingServices");
    }
    host.network = network::NotConnected;
    fsm.ProcessEvent(EvNetworkDisconnected(network::NotConnected));
    // Checked without running the loop: the loss ends the wait at once, as an answer may not come
    // any more. A settings change ends in NetworkDisconnected because it needs the network to go
    // on.
    EXPECT_EQ(fsm.GetStateName(), row.end);
    EXPECT_THAT(host.journal, Contains("RemoveRegistration"));
  }
}

TEST_F(UserAccountFsmTest, ServerSignOutWhileTheNetworkIsDown) {
  host.network = network::NotConnected;
  Submit(EvSignIn());
  ASSERT_EQ(State(), "NetworkDisconnected");
  host.Clear();
  Submit(EvSignOut(SignOutUserDisabled));
  EXPECT_EQ(State(), "Idle");
  // Nothing was registered, so there is no SigningOut before the SignedOut.
  EXPECT_THAT(host.Kinds(), ElementsAre(UserAccountEvent::SignedOut));
  EXPECT_EQ(host.Last().info->signOutReason, SignOutUserDisabled);
  // Re-entered through NetworkConnected, not NetworkDisconnected.
  EXPECT_THAT(host.journal, Contains("InitDnsResolver"));
  EXPECT_THAT(host.journal, Not(Contains("HangUpAllCalls")));

  // Idle is a soft sign-out: a new connection signs in again.
  Submit(EvNetworkDisconnected(network::NotConnected));
  EXPECT_EQ(State(), "NetworkDisconnected");
  host.network = network::Connected;
  Submit(EvNetworkConnected());
  EXPECT_EQ(State(), "GettingConfiguration");
}

TEST_F(UserAccountFsmTest, UserSignOutBeforeRegistering) {
  Submit(EvSignIn());
  host.Clear();
  Submit(EvSignOut(SignOutUserLogout));
  EXPECT_EQ(State(), "NotSignedIn");
  EXPECT_THAT(host.Kinds(), ElementsAre(UserAccountEvent::SignedOut));
}

TEST_F(UserAccountFsmTest, TheRemoteSettingsSignOutGoesThroughTheAccount) {
  Submit(EvSignIn());
  host.remoteSettings.AskSignOut(SignOutPasswordExpired);
  // The test submits no sign-out itself: the request from the remote settings reaches the account,
  // which journals it with reason 3 and passes it to the machine.
  EXPECT_THAT(host.journal, Contains("SignOut 3"));
  EXPECT_EQ(State(), "Idle");
}

TEST_F(UserAccountFsmTest, DroppedEvents) {
  // Stopped, and stopped once only.
  Submit(EvSettingsChanged());
  EXPECT_EQ(State(), "NotSignedIn");
  Submit(EvStopAccount());
  Submit(EvStopAccount());
  EXPECT_EQ(State(), "Stopped");
  // One SignedOut comes from the start in the fixture and one from the first stop. The second stop
  // reports nothing.
  EXPECT_THAT(host.Kinds(), ElementsAre(4, 4));
  EXPECT_EQ(host.Count("ScheduleOnStopped"), 1);

  // A settings change starts the account again.
  Submit(EvSettingsChanged());
  EXPECT_EQ(State(), "GettingConfiguration");

  host.remoteSettings.Deliver();
  Submit(EvRegistrationOk());
  host.Clear();
  // None of these three has a meaning for a registered account, so neither the state nor the
  // listeners may notice them.
  Submit(EvResume());
  Submit(EvSignIn());
  Submit(EvNetworkConnected());
  EXPECT_EQ(State(), "RegisteredStable");
  EXPECT_TRUE(host.events.empty());
}

TEST_F(UserAccountFsmTest, AFailingReactionLeavesTheAccountSignedOutNotDead) {
  Submit(EvSignIn());
  // The fake throws at the next call of this name and then works again, so the sign-in further
  // down can succeed.
  host.failOnce = "StartRegistration";
  host.Clear();
  // Submitted directly instead of through Deliver, this leads to InRegister, whose
  // StartRegistration fails.
  Submit(EvConfigurationGetOk());
  EXPECT_EQ(State(), "NotSignedIn");
  ASSERT_FALSE(host.events.empty());
  EXPECT_EQ(host.Last().kind, UserAccountEvent::SignedOut);

  Submit(EvSignIn());
  host.remoteSettings.Deliver();
  Submit(EvRegistrationOk());
  EXPECT_EQ(State(), "RegisteredStable");
}

// A reaction that throws on the way into, within or out of a registration:
// the fresh start owns no running service, registration or flow of the old
// one, and signs in again as usual.
TEST_F(UserAccountFsmTest, AFailingReactionAroundARegistrationLeavesNothingOfIt) {
  // The operation that throws and an event whose reaction reaches it.
  struct Row {
    const char* what;
    const char* failing;
    std::function<void(Rig&)> trigger;
  };
  auto submit = [](auto event) {
    return [event](Rig& rig) { rig.Submit(event); };
  };
  const Row rows[] = {
      {"entering Registered", "SubscribeApplicationConfiguration", submit(EvRegistrationOk())},
      {"stop", "HangUpAllCalls", submit(EvStopAccount())},
      {"lost flow", "TerminateCtiCalls", submit(EvFlowTerminated())},
      {"server sign-out, unregistering", "StopRegistration", submit(EvSignOut(SignOutPasswordExpired))},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    Rig rig;
    FakeFsmHost& host = rig.host;
    rig.Submit(EvSignIn());
    host.remoteSettings.Deliver();
    // The first row fails while entering the registration, so it has to begin one step earlier:
    // its trigger is the registrar's acceptance.
    if (std::string(row.failing) != "SubscribeApplicationConfiguration") {
      rig.Submit(EvRegistrationOk());
      ASSERT_EQ(rig.State(), "RegisteredStable");
    }
    host.Clear();
    host.failOnce = row.failing;
    row.trigger(rig);
    // The loop is needed because StopRegistration, for one, is reached only after the services
    // have reported their stop.
    ASSERT_TRUE(rig.Drive("NotSignedIn"));
    // The fake clears the name when it throws, so a name still set means that the row tested
    // nothing.
    EXPECT_TRUE(host.failOnce.empty()) << "the operation was not reached";
    EXPECT_EQ(host.Last().kind, UserAccountEvent::SignedOut);
    EXPECT_FALSE(host.mainService.IsRunning());
    EXPECT_FALSE(host.childService.IsRunning());
    EXPECT_THAT(host.journal, Contains("EndApplicationConfiguration"));
    // The registration and its flow are dropped before the connections are closed.
    EXPECT_TRUE(InOrder(host.journal, {"RemoveRegistration", "TerminateAndClearFlow", "CloseConnections"}))
        << testing::PrintToString(host.journal);
    EXPECT_EQ(rig.fsm.GetFlowKey(), -1);

    // The second sign-in shows that the restarted machine is whole: services start and no stale
    // state is in the way.
    host.Clear();
    rig.Submit(EvSignIn());
    host.remoteSettings.Deliver();
    rig.Submit(EvRegistrationOk());
    EXPECT_EQ(rig.State(), "RegisteredStable");
    EXPECT_TRUE(InOrder(host.journal, {"StartRegistration", "SubscribeApplicationConfiguration", "main.Start"}));
    EXPECT_TRUE(host.mainService.IsRunning());
  }
}

TEST_F(UserAccountFsmTest, EventsSubmittedFromAListenerAreQueued) {
  // A listener that signs out as soon as the account reports it is signed in.
  host.onEvent = [this](int kind) {
    // Runs inside the reaction that fires SignedIn. The machine must finish that step before it
    // takes the sign-out, or it would leave a state it is still entering.
    if (kind == UserAccountEvent::SignedIn) fsm.ProcessEvent(EvSignOut(SignOutUserLogout));
  };
  Submit(EvSignIn());
  host.remoteSettings.Deliver();
  Submit(EvRegistrationOk());
  ASSERT_TRUE(Drive("NotSignedIn"));
  EXPECT_EQ(host.Kinds().back(), UserAccountEvent::SignedOut);
}

TEST_F(UserAccountFsmTest, DestroyingTheMachineTellsTheAccountNothing) {
  {
    FakeFsmHost other;
    auto machine = std::make_unique<UserAccountFsm>(other);
    machine->Initiate();
    machine->ProcessEvent(EvSignIn());
    other.remoteSettings.Deliver();
    machine->ProcessEvent(EvRegistrationOk());
    other.Clear();
    // Destroyed while registered, when leaving the states in the ordinary way would report a
    // sign-out. The host outlives the machine, so what it was told can still be read.
    machine.reset();
    EXPECT_TRUE(other.events.empty());
    EXPECT_THAT(other.journal, Not(Contains("DisconnectSettingsChanged")));
  }
}

}  // namespace
