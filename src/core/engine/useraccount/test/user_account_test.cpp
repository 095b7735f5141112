/*
 * Drives a real account inside a rig that stands in for the engine's surroundings: settings,
 * network and power monitors, timers and a recorder for the events the account posts. A test makes
 * an account, pushes on one of its entry points (a call, a settings write, a notice, a monitor
 * signal) and compares the recorded event types, in order, with what it expects. The recorder
 * takes the events in place of the sign-in machine, so the machine stays in its first state while
 * these tests run. Time moves by hand through the rig's timers, except where a service container
 * is stopped and the main loop has to turn.
 */
#include "engine/useraccount/user_account.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include <boost/any.hpp>
#include <boost/make_shared.hpp>

#include "engine/call/local_call_manager.h"
#include "engine/contactlistmanager/icontact_list_manager.h"
#include "engine/media/voice_engine/voice_engine.h"
#include "resip/contents.h"
#include "resip/mime.h"
#include "resip/sdp_contents.h"
#include "voice_test_fixture.h"
#include "../../../brisolutils/test/log_capture.h"
#include "account_rig.h"
#include "brisolutils/notification_base.h"
#include "brisolutils/notification_centre.h"
#include "brisolutils/text_conversions.h"
#include "engine/iservice.h"
#include "engine/orvelapi/iapi_access.h"
#include "engine/service_manager.h"
#include "engine/settings/settings_batch.h"
#include "engine/useraccount/api_access_impl.h"
#include "engine/sip/iua_services.h"
#include "resip/dum/user_profile.h"
#include "resip/sip_message.h"
#include "resip/stack/connection_terminated.h"
#include "support/glib_loop.h"

namespace {

using accounttest::AccountRig;

// Matches a substring, so the expectations hold whatever prefix the logger puts before the text.
// With no lines at all the answer is false.
bool AnyLineHas(const std::vector<std::string>& lines, const std::string& text) {
  return std::any_of(lines.begin(), lines.end(), [&](const std::string& l) { return l.find(text) != std::string::npos; });
}

using accounttest::RecordingService;

// Having the rig as a base lets a test body name its members (settings_, events_, timers_, power_)
// directly. GoogleTest builds a new object for each test, so accounts and recorded events do not
// carry over from one test to the next.
class UserAccountTest : public ::testing::Test, public AccountRig {};

TEST_F(UserAccountTest, IsMadeByTheEngineFiledUnderItsIdAndNotSignedIn) {
  // The capture has to start before the account is made, because the instance id is generated and
  // logged inside the constructor.
  testsupport::LogCapture capture;
  const auto account = MakeAccount();

  // A UUID in text form has 32 hexadecimal digits and 4 hyphens, hence 36 characters.
  ASSERT_EQ(account->GetAccountId().size(), 36u);
  // The sign-in machine has started: it says the account is signed out.
  EXPECT_EQ(account->GetLastEvent()->kind, mdl::UserAccountEvent::SignedOut);
  EXPECT_FALSE(account->IsSignedIn());
  EXPECT_FALSE(account->IsConfigurationReceived());
  EXPECT_EQ(account->GetLocation(), L"Unknown");
  EXPECT_EQ(account->GetAccountServiceEvents(), nullptr);
  EXPECT_NE(account->GetRegistrationManager(), nullptr);
  EXPECT_EQ(account->GetEngine(), engine_.get());
  EXPECT_EQ(engine_->GetUserAccounts().count(account->GetAccountId()), 1u);
  // Its profile is what the SIP layer finds for a request with its id.
  EXPECT_TRUE(engine_->HasUserAccount(account->GetUserProfile()));
  EXPECT_EQ(account->GetUserProfile()->getUserAgent(), "VozeRudiv/1.0 (account tests)");
  const resip::SipMessage invite = resip::SipMessage::parse(resip::Data(
      "INVITE sip:alice@127.0.0.1;tinstance=" + brisol::WideToUtf8(account->GetAccountId()) +
      " SIP/2.0\r\nVia: SIP/2.0/TCP 127.0.0.1:5070;branch=z9hG4bK-1\r\nFrom: <sip:bob@127.0.0.1>;tag=1\r\n"
      "To: <sip:alice@127.0.0.1>\r\nCall-ID: account-1\r\nCSeq: 1 INVITE\r\nMax-Forwards: 70\r\nContent-Length: 0\r\n\r\n"));
  // The request names the account in the tinstance parameter of its request URI. The user part,
  // alice, belongs to no configured identity yet, so the id alone has to lead to the profile.
  EXPECT_EQ(engine_->GetUserProfileForRequest(invite), account->GetUserProfile());

  // The REST queue and the collaboration access are made once, on demand.
  const auto queue = account->GetApiRequestQueue();
  // Checked first, because two null pointers would also pass the comparison on the next line.
  ASSERT_NE(queue, nullptr);
  EXPECT_EQ(account->GetApiRequestQueue(), queue);
  EXPECT_EQ(account->GetMoxtra(), account->GetMoxtra());
  EXPECT_THROW(account->ForceStop(), mdl::ForceException);
  EXPECT_TRUE(AnyLineHas(capture.Lines(), "Generated new Instance Id"));
}

TEST_F(UserAccountTest, WritesTheInstanceIdOnceAndReadsItBackLater) {
  const auto first = MakeAccount();
  const std::wstring id = settings_->GetString(L"/server/instance", L"");
  // The wrapper "<urn:uuid:>" has 11 characters, so with the 36 of the UUID the stored text is 47
  // long.
  ASSERT_EQ(id.size(), std::wstring(L"<urn:uuid:>").size() + 36) << id;
  EXPECT_EQ(id.rfind(L"<urn:uuid:", 0), 0u);
  EXPECT_EQ(id.back(), L'>');

  // Starts after the first account, so the "Generated" line the first one logged cannot be
  // mistaken for one from the second.
  testsupport::LogCapture capture;
  const auto second = MakeAccount();
  EXPECT_EQ(second->GetInstanceId(), id);
  EXPECT_FALSE(AnyLineHas(capture.Lines(), "Generated new Instance Id"));
  // The account id is the run's own; the instance id stays with the machine.
  EXPECT_NE(second->GetAccountId(), first->GetAccountId());
}

// The REST answers come from the account unless the application gives its own.
TEST_F(UserAccountTest, AnswersRestRequestsFromItsSettingsUnlessGivenAnAccess) {
  {
    // The inner block ends the batch before the account is made, so the constructor already finds
    // the address.
    mdl::SettingsBatch batch(*settings_, false);
    batch.SetString(L"/server/address", L"https://pbx.example.org");
  }
  const auto account = MakeAccount();
  // The account's own access reads the settings and the document in force
  // on every call: no document yet, so no domain or user.
  mdl::ApiAccessImpl access(account.get());
  // The access is built here by hand on the same account pointer the constructor would pass, which
  // lets the test ask it directly.
  EXPECT_EQ(access.GetBaseUrl(), L"https://pbx.example.org");
  EXPECT_EQ(access.GetDomain(), L"");
  EXPECT_EQ(access.GetUserId(), L"");
  EXPECT_EQ(access.GetTicket(), L"");

  // Overrides the whole interface with fixed answers. Nothing here calls them: the test looks at
  // who holds the object, not at what it says.
  struct Given : mdl::orvelapi::IApiAccess {
    std::wstring GetBaseUrl() override { return L"given"; }
    std::wstring GetTicket() override { return L""; }
    std::wstring GetDomain() override { return L""; }
    std::wstring GetUserId() override { return L""; }
  };
  const auto given = boost::make_shared<Given>();
  // The count is taken as a number before the second account exists. That account stays alive in a
  // local until the end, so a copy it keeps shows as a higher count.
  const long before = given.use_count();
  const auto other = MakeAccount(mdl::UserAccountParts(), given);
  EXPECT_GT(given.use_count(), before) << "the account keeps the access it was given";
}

TEST_F(UserAccountTest, StartsItsServicesInTheirOrderThenTheLocalCallManagerAndStopsThemAll) {
  std::vector<std::string> record;
  // The position of a name is the slot it is put in, and the account adds its services by walking
  // the slots from the first to the last. This list therefore has to follow the order of
  // AccountService; a service moved in that enumeration has to move here too.
  const std::vector<std::string> names = {
      "personal presence", "contact list", "my calls",         "cti calls",          "message waiting", "queues",
      "event log",         "sms",          "history",          "contacts",           "presence schedule",
      "time zones",        "shortcuts",    "diversion",        "diversion mapping", "call control"};
  mdl::UserAccountParts parts;
  for (std::size_t i = 0; i < names.size(); ++i) {
    // The services share one record, so the order of the entries is the order across services and
    // not just within one.
    parts.services[i] = std::make_shared<RecordingService>(names[i], record);
  }
  // Kept apart from the slots: the account adds it to the root container after the container of
  // the services, which is why it is expected last.
  parts.localCallManager = std::make_shared<RecordingService>("local calls", record);
  const auto account = MakeAccount(parts);

  account->GetRootServiceManager().Start();
  // Built from the same names, 16 services followed by the local calls, so the comparison covers
  // the order and also rules out a second start.
  std::vector<std::string> expected;
  for (const std::string& name : names) expected.push_back("start " + name);
  expected.push_back("start local calls");
  EXPECT_EQ(record, expected);
  EXPECT_TRUE(account->GetServiceManager()->IsRunning());

  // Emptied so that the entries counted below come from the stop alone.
  record.clear();
  int stopped = 0;
  const auto connection = account->GetRootServiceManager().ConnectOnStopped([&](mdl::IStoppable&) { ++stopped; });
  account->GetRootServiceManager().Stop();
  // The report of a finished stop comes from the main loop, so the loop has to turn until it
  // arrives. The exact count is checked afterwards, as the wait would also end on two reports.
  ASSERT_TRUE(testsupport::RunLoopUntil([&] { return stopped > 0; }));
  EXPECT_EQ(stopped, 1);
  // The 16 services and the local calls make 17 entries. Their order is left open here: the loop
  // below just looks for each name.
  EXPECT_EQ(record.size(), names.size() + 1);
  for (const std::string& name : names) {
    EXPECT_NE(std::find(record.begin(), record.end(), "stop " + name), record.end()) << name;
  }
  EXPECT_FALSE(account->GetServiceManager()->IsRunning());
}

// Without a call manager of the test's, the account has the engine's: on the
// engine's session factory and devices, started after the services.
TEST_F(UserAccountTest, OwnsTheEnginesCallManagerStartedWithItsServices) {
  const auto account = MakeAccount();
  // The account answers with an interface pointer. The cast shows that the engine's class is
  // behind it, and gives null both for another class and for no manager.
  auto* calls = dynamic_cast<mdl::LocalCallManager*>(account->GetLocalCallManager());
  ASSERT_NE(calls, nullptr);
  // Making the account adds the manager to the root container but does not start it; that takes
  // the Start call on the next line.
  EXPECT_FALSE(calls->IsStarted());
  account->GetRootServiceManager().Start();
  EXPECT_TRUE(calls->IsStarted());
  EXPECT_TRUE(calls->IsIdle());
  EXPECT_TRUE(calls->CanAcceptIncomingCall());
}

// What the account hands out beside its managers: the voice engine its
// calls use (made when none is alive, kept while held), and its contact
// list for the look-ups of a contact by address.
TEST(UserAccountHubTest, HandsOutTheVoiceEngineOfItsCallsAndItsContactList) {
  // Watches the engine without keeping it alive, so the test can tell when the last real holder
  // has let go.
  std::weak_ptr<mdl::VoiceEngine> made;
  // The factory notes the engine it made. If it ran again, made would point to the newer one and
  // the comparisons below would show it.
  AccountRig rig([&made] {
    std::shared_ptr<mdl::VoiceEngine> engine = vctest::MakeEngine({"pcmu/8000"});
    made = engine;
    return engine;
  });
  const auto account = rig.MakeAccount();
  // A boost pointer around an engine that the rest of the code holds by std::shared_ptr. Its
  // deleter owns the share, so this local alone can keep the engine alive.
  boost::shared_ptr<mdl::VoiceEngine> voice = account->GetVoiceEngine();
  ASSERT_TRUE(voice);
  EXPECT_EQ(voice.get(), made.lock().get());
  auto* calls = dynamic_cast<mdl::LocalCallManager*>(account->GetLocalCallManager());
  ASSERT_NE(calls, nullptr);
  // Asking the call manager directly has to lead to the same object, otherwise calls and look-ups
  // would work on two engines.
  EXPECT_EQ(calls->GetVoiceEngine().get(), voice.get()) << "the calls' engine, not one of its own";
  // It works: it judges an offer as a call's media would.
  const std::unique_ptr<resip::Contents> offer = resip::Contents::createContents(
      resip::Mime("application", "sdp"),
      resip::Data(std::string("v=0\r\no=- 1 1 IN IP4 127.0.0.1\r\ns=-\r\nc=IN IP4 127.0.0.1\r\nt=0 0\r\n"
                              "m=audio 40000 RTP/AVP 0\r\na=rtpmap:0 PCMU/8000\r\n")));
  ASSERT_NE(dynamic_cast<const resip::SdpContents*>(offer.get()), nullptr);
  EXPECT_TRUE(voice->IsMediaPossible(dynamic_cast<const resip::SdpContents&>(*offer), mdl::Off));
  // Held by the caller alone, it stays the one handed out again; let go,
  // the next caller gets a new one.
  EXPECT_EQ(account->GetVoiceEngine().get(), voice.get());
  // This was the last share. That made expires at once shows that neither the account nor its call
  // manager holds on to the engine while nobody uses it.
  voice.reset();
  EXPECT_TRUE(made.expired());

  mdl::IContactLookup* lookup = account->GetContactLookup();
  ASSERT_NE(lookup, nullptr);
  // Both getters lead to one object. The cast brings the two pointers to the same interface type,
  // since pointers to different bases of one object may differ in value.
  EXPECT_EQ(lookup, static_cast<mdl::IContactLookup*>(account->GetContactListManager()));
  EXPECT_TRUE(lookup->GetRemoteContacts().empty()) << "nothing before the list came";
  EXPECT_TRUE(lookup->GetLocalContacts().empty());
}

TEST_F(UserAccountTest, LeavesServicesThatDoNotExistOutOfTheContainer) {
  std::vector<std::string> record;
  mdl::UserAccountParts parts;
  // The slot is chosen by its enumerator, so this test does not depend on the order of the
  // services. Only a service made with this record writes to it.
  parts.services[static_cast<std::size_t>(mdl::AccountService::Sms)] = std::make_shared<RecordingService>("sms", record);
  const auto account = MakeAccount(parts);
  account->GetRootServiceManager().Start();
  EXPECT_EQ(record, std::vector<std::string>{"start sms"});
}

// What each of the account's entry points hands the machine.
struct InputRow {
  // Printed on a failure and also used as the last part of the test's name, so it has to be unique
  // in the table and made of letters, digits and underscores.
  const char* name;
  // Does the one thing under test. It gets the rig as well as the account, because some causes
  // come from a monitor or from the notification centre and not from a call on the account.
  std::function<void(AccountRig&, mdl::UserAccount&)> cause;
  // The event types expected, in order and complete: an empty list says that the cause must post
  // nothing.
  std::vector<std::type_index> kinds;
  // Looks into the events once their types are right. Rows whose event carries nothing worth
  // checking leave it null.
  std::function<void(const AccountRig&)> check;
};

// GoogleTest finds this function by the type of its argument and prints the row's name in messages
// in place of the raw bytes of the struct.
void PrintTo(const InputRow& row, std::ostream* out) { *out << row.name; }

// The payload has to hold the exact types its readers ask for, since boost::any does not convert.
// The status is a long by way of the parameter: a literal 403 put in directly would be stored as
// an int, and a reader asking for long would get nothing.
mdl::NotificationPtr HttpCompletion(long status, const std::list<std::wstring>& headers, const std::string& url) {
  std::map<std::wstring, boost::any> payload;
  payload[L"responseCode"] = status;
  payload[L"headers"] = headers;
  payload[L"url"] = url;
  return boost::make_shared<mdl::NotificationBase>(L"HTTP_REQUEST_COMPLETED_EVENT", payload);
}

// The posting rows go through the process-wide notification centre, as the engine's own notices
// do. The ones that imitate an HTTP answer differ in status, address or warnings, and so mark out
// which answers end a session.
const InputRow kInputRows[] = {
    {"signIn", [](AccountRig&, mdl::UserAccount& a) { a.SignIn(); }, {typeid(mdl::EvSignIn)}, nullptr},
    {"signOut",
     [](AccountRig&, mdl::UserAccount& a) { a.SignOut(mdl::SignOutUserLogout); },
     {typeid(mdl::EvSignOut)},
     [](const AccountRig& r) {
       // A sign-out the user asks for carries its reason but no warning code, as no server answer
       // stands behind it.
       EXPECT_EQ(r.At<mdl::EvSignOut>(0).reason, mdl::SignOutUserLogout);
       EXPECT_TRUE(r.At<mdl::EvSignOut>(0).warningCode.empty());
     }},
    {"stop", [](AccountRig&, mdl::UserAccount& a) { a.Stop(); }, {typeid(mdl::EvStopAccount)}, nullptr},
    {"endOfSessionStopsLikeStop", [](AccountRig& r, mdl::UserAccount&) { r.power_->FireOnQueryEndSession(); },
     {typeid(mdl::EvStopAccount)}, nullptr},
    {"proxySettings", [](AccountRig&, mdl::UserAccount& a) { a.NotifyProxySettingsChanged(); },
     {typeid(mdl::EvProxySettingsChanged)}, nullptr},
    {"serviceNodeRestart", [](AccountRig&, mdl::UserAccount& a) { a.NotifyServiceNodeRestart(); },
     {typeid(mdl::EvServiceNodeRestart)}, nullptr},
    {"networkStates",
     [](AccountRig& r, mdl::UserAccount&) {
       // State 3 is the connected one and comes first. The states 0, 1 and 2 each become a
       // disconnect of their own, with no merging of repeated losses.
       for (int state : {3, 0, 1, 2}) r.network_->Report(static_cast<mdl::network::ConnectionState>(state));
     },
     {typeid(mdl::EvNetworkConnected), typeid(mdl::EvNetworkDisconnected), typeid(mdl::EvNetworkDisconnected), typeid(mdl::EvNetworkDisconnected)},
     [](const AccountRig& r) {
       // The index counts through all recorded events, not through those of one type. Index 0 is
       // the connected event, so the three disconnects sit at 1, 2 and 3.
       EXPECT_EQ(r.At<mdl::EvNetworkDisconnected>(1).connectionState, 0);
       EXPECT_EQ(r.At<mdl::EvNetworkDisconnected>(2).connectionState, 1);
       EXPECT_EQ(r.At<mdl::EvNetworkDisconnected>(3).connectionState, 2);
     }},
    {"suspendAndResume",
     [](AccountRig& r, mdl::UserAccount&) {
       // Reset here so that a start made while the account was set up does not count towards the
       // one expected after the resume.
       r.network_->starts = 0;
       r.power_->FireOnSuspend();
       r.power_->FireOnResume();
     },
     {typeid(mdl::EvSuspend), typeid(mdl::EvResume)},
     [](const AccountRig& r) {
       // The monitor has to be paused and woken in this order, once each.
       EXPECT_EQ(r.network_->calls, (std::vector<std::string>{"suspend", "resume"}));
       EXPECT_EQ(r.network_->starts, 1) << "the monitor checks again after the resume";
     }},
    {"presentityOfADisabledUser",
     [](AccountRig&, mdl::UserAccount&) {
       // This notice has no payload. The account supplies the reason and the code 701 itself.
       mdl::NotificationCentre::Instance()->Post(
           boost::make_shared<mdl::NotificationBase>(L"PRESENTITY_TERMINATED_USER_DISABLED"));
     },
     {typeid(mdl::EvSignOut)},
     [](const AccountRig& r) {
       EXPECT_EQ(r.At<mdl::EvSignOut>(0).reason, mdl::SignOutUserDisabled);
       EXPECT_EQ(r.At<mdl::EvSignOut>(0).warningCode, L"701");
     }},
    {"serverWarning701AfterAnother",
     [](AccountRig&, mdl::UserAccount&) {
       // The 199 warning means no sign-out and must be stepped over. Of the two that do, the first
       // one in the list, 701, decides, and the 702 behind it changes nothing.
       mdl::NotificationCentre::Instance()->Post(HttpCompletion(
           403,
           {L"HTTP/1.1 403 Forbidden", L"Set-Cookie: session=abc", L"Warning: 199 srv1 \"miscellaneous\"",
            L"Warning: 701 srv1 \"user disabled\"", L"Warning: 702 srv1 \"expired\""},
           "https://pbx.example.org/api/x"));
     },
     {typeid(mdl::EvSignOut)},
     [](const AccountRig& r) {
       EXPECT_EQ(r.At<mdl::EvSignOut>(0).reason, mdl::SignOutUserDisabled);
       EXPECT_EQ(r.At<mdl::EvSignOut>(0).warningCode, L"701");
       // The agent is the second word of the header line: "Warning: 701 srv1 ..." gives srv1.
       EXPECT_EQ(r.At<mdl::EvSignOut>(0).warningAgent, L"srv1");
       // The text as the header carries it, quotes and all.
       EXPECT_EQ(r.At<mdl::EvSignOut>(0).warningText, L"\"user disabled\"");
     }},
    {"warningFromAnotherServer",
     [](AccountRig&, mdl::UserAccount&) {
       mdl::NotificationCentre::Instance()->Post(
           HttpCompletion(403, {L"Warning: 701 srv1 \"user disabled\""}, "https://mail.example.com/ews"));
     },
     {}, nullptr},
    {"unauthorisedIsNoSignOut",
     [](AccountRig&, mdl::UserAccount&) {
       // The right server and the right warning, but status 401: here the status alone keeps the
       // answer from signing the user out.
       mdl::NotificationCentre::Instance()->Post(
           HttpCompletion(401, {L"Warning: 701 srv1 \"user disabled\""}, "https://pbx.example.org/api/x"));
     },
     {}, nullptr},
    {"forbiddenWithoutWarningWhileThePasswordIsInDate",
     [](AccountRig&, mdl::UserAccount&) {
       mdl::NotificationCentre::Instance()->Post(
           HttpCompletion(403, {L"HTTP/1.1 403 Forbidden"}, "https://pbx.example.org/api/x"));
     },
     {}, nullptr},
};

// The fixture's rig is reached through UserAccountTest; the second base adds GetParam. Each row
// runs as a test with its own rig.
class AccountInputTest : public UserAccountTest, public ::testing::WithParamInterface<InputRow> {};

TEST_P(AccountInputTest, PostsWhatTheCauseMeans) {
  {
    // The rows with an HTTP answer need a configured server to compare the answer's address with.
    // The other rows do not use it.
    mdl::SettingsBatch batch(*settings_, false);
    batch.SetString(L"/server/address", L"https://pbx.example.org");
  }
  const auto account = MakeAccount();
  GetParam().cause(*this, *account);
  EXPECT_EQ(Kinds(), GetParam().kinds);
  // Skipped when the types differ: the check reads events by index and type, and would then reach
  // for one that is not there.
  if (GetParam().check && Kinds() == GetParam().kinds) GetParam().check(*this);
}

// The function names each instance after its row, so a failure reads
// Inputs/AccountInputTest.PostsWhatTheCauseMeans/signIn and not just a number.
INSTANTIATE_TEST_SUITE_P(Inputs, AccountInputTest, ::testing::ValuesIn(kInputRows),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(UserAccountTest, LogsOnlyTheWarningLinesOfAServerAnswer) {
  {
    mdl::SettingsBatch batch(*settings_, false);
    batch.SetString(L"/server/address", L"https://pbx.example.org");
  }
  const auto account = MakeAccount();
  // Starts after the account is made, so the captured lines are those the answer causes.
  testsupport::LogCapture capture;
  // One header line that must stay out of the log and one that matters, in the same answer. The
  // cookie text is a marker that can be searched for.
  mdl::NotificationCentre::Instance()->Post(HttpCompletion(
      403, {L"Set-Cookie: session=SECRETCOOKIE", L"Warning: 702 srv1 \"two words\""}, "https://pbx.example.org/a"));
  const auto lines = capture.Lines();
  EXPECT_FALSE(AnyLineHas(lines, "SECRETCOOKIE"));
  // The 702 warning is logged as condition 3 and reaches the machine as SignOutPasswordExpired.
  EXPECT_TRUE(AnyLineHas(lines, "Detected sign out condition 3"));
  ASSERT_EQ(events_.size(), 1u);
  EXPECT_EQ(At<mdl::EvSignOut>(0).reason, mdl::SignOutPasswordExpired);
  EXPECT_EQ(At<mdl::EvSignOut>(0).warningText, L"\"two words\"");
}

TEST_F(UserAccountTest, SignInTakesTheStoredCredentialsAndFollowsTheirChangesUntilSignOut) {
  {
    mdl::SettingsBatch batch(*settings_, true);
    batch.SetString(L"/server/address", L"https://pbx.example.org");
    batch.SetString(L"/server/user-name", L"alice");
    batch.SetString(L"/server/user-pwd", L"first");
  }
  const auto account = MakeAccount();
  account->SignIn();
  // The address from the settings with the fixed path of the user information document appended.
  EXPECT_EQ(account->GetUserInfoUrl(), L"https://pbx.example.org/vozerudiv/userinfo.xml");
  EXPECT_EQ(account->GetUserName(), L"alice");
  EXPECT_EQ(account->GetPassword(), L"first");

  {
    mdl::SettingsBatch batch(*settings_, true);
    batch.SetString(L"/server/user-pwd", L"second");
  }
  // Nobody called SignIn again: the account listens to "/server" from the sign-in on and reloads
  // the credentials by itself.
  EXPECT_EQ(account->GetPassword(), L"second");
  EXPECT_EQ(Kinds(), (std::vector<std::type_index>{typeid(mdl::EvSignIn), typeid(mdl::EvSettingsChanged)}));

  // Ends the listening as well as posting the event. The write of a third password below therefore
  // adds no event, and the account still holds the second one.
  account->SignOut(mdl::SignOutUserLogout);
  {
    mdl::SettingsBatch batch(*settings_, true);
    batch.SetString(L"/server/user-pwd", L"third");
  }
  EXPECT_EQ(Kinds(), (std::vector<std::type_index>{typeid(mdl::EvSignIn), typeid(mdl::EvSettingsChanged), typeid(mdl::EvSignOut)}));
  EXPECT_EQ(account->GetPassword(), L"second");
}

// What the engine writes under "/server" while signing in leaves the
// connection as it is; what the user changes there signs the account in again.
TEST_F(UserAccountTest, SignsInAgainOnlyWhenTheConnectionsSettingsChange) {
  // One write under "/server" and whether it counts as a change of the connection. The writes of a
  // row go out in a single batch, so the account sees their joint result.
  struct Row {
    const char* what;
    std::vector<std::pair<std::wstring, std::wstring>> writes;
    bool signsInAgain;
  };
  // Stands for what an activation stores: having it turns the account to signing in by ticket. The
  // row that uses it also clears the password, which must not be taken for a change of
  // credentials.
  const std::wstring ticket = L"{\"userId\":\"alice\",\"ticket\":\"T\",\"baseUrl\":\"https://pbx\",\"domain\":\"d\"}";
  const std::vector<Row> rows = {
      {"the SIP instance id", {{L"/server/instance", L"<urn:uuid:00000000-0000-4000-8000-000000000001>"}}, false},
      {"a password activation's ticket", {{L"/server/device-activation-info", ticket}, {L"/server/user-pwd", L""}}, false},
      {"a new password", {{L"/server/user-pwd", L"new"}}, true},
      {"another user", {{L"/server/user-name", L"bob"}}, true},
      {"another server", {{L"/server/address", L"https://other.example.org"}}, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    {
      // The settings outlive a round of the loop, so what the row before wrote is put back to the
      // same start. This happens before the account exists and so posts nothing.
      mdl::SettingsBatch batch(*settings_, true);
      batch.SetString(L"/server/address", L"https://pbx.example.org");
      batch.SetString(L"/server/user-name", L"alice");
      batch.SetString(L"/server/user-pwd", L"pw");
      batch.SetString(L"/server/device-activation-info", L"");
    }
    // The recorder belongs to the rig and not to the account. Without this the events of the row
    // before would be in the comparison.
    events_.clear();
    const auto account = MakeAccount();
    account->SignIn();
    {
      mdl::SettingsBatch batch(*settings_, true);
      // The batch takes effect as this block closes, before the events are compared.
      for (const auto& [key, value] : row.writes) batch.SetString(key, value);
    }
    std::vector<std::type_index> expected = {typeid(mdl::EvSignIn)};
    if (row.signsInAgain) expected.push_back(typeid(mdl::EvSettingsChanged));
    EXPECT_EQ(Kinds(), expected);
    // Ends the account's listening to "/server" before the next round rewrites those settings.
    account->SignOut(mdl::SignOutUserLogout);
  }
}

TEST_F(UserAccountTest, AnActivatedDeviceKeepsTheCredentialsItHad) {
  {
    mdl::SettingsBatch batch(*settings_, true);
    batch.SetString(L"/server/user-name", L"alice");
    batch.SetString(L"/server/user-pwd", L"pw");
    batch.SetString(L"/server/device-activation-info",
                    L"{\"userId\":\"alice\",\"ticket\":\"T\",\"baseUrl\":\"https://pbx\",\"domain\":\"d\"}");
  }
  const auto account = MakeAccount();
  account->SignIn();
  // The account is new, so what it had is empty. The stored name and password are not taken over
  // while a ticket is present.
  EXPECT_EQ(account->GetUserName(), L"");
  EXPECT_EQ(account->GetPassword(), L"");
}

TEST_F(UserAccountTest, FiresEventsToEveryListenerEvenWhenOneThrows) {
  const auto account = MakeAccount();
  std::vector<int> heard;
  const auto a = account->ConnectOnEvent([&](const mdl::UserAccountEventPtr& e) { heard.push_back(e->kind); });
  // Connected between the two that listen: the one after it hears the event only if the exception
  // stops at this listener.
  const auto b = account->ConnectOnEvent([](const mdl::UserAccountEventPtr&) { throw std::runtime_error("listener"); });
  const auto c = account->ConnectOnEvent([&](const mdl::UserAccountEventPtr& e) { heard.push_back(100 + e->kind); });

  account->FireEvent(boost::make_shared<mdl::UserAccountEvent>(mdl::UserAccountEvent::SignedIn));
  // SignedIn has the value 2. The first listener notes 2 and the third 100 + 2 = 102, so the list
  // shows that both were called, and in which order.
  EXPECT_EQ(heard, (std::vector<int>{2, 102}));
  EXPECT_TRUE(account->IsSignedIn());
  account->FireEvent(boost::make_shared<mdl::UserAccountEvent>(mdl::UserAccountEvent::ConfigurationReceived));
  // The answer comes from the last event alone: a later event of another kind ends the signed-in
  // state.
  EXPECT_FALSE(account->IsSignedIn());
  EXPECT_TRUE(account->IsConfigurationReceived());
}

TEST_F(UserAccountTest, ReportsItsStopFromALaterTurnAndOnlyOnceForTwoRequests) {
  const auto account = MakeAccount();
  int stopped = 0;
  const auto connection = account->ConnectOnStopped([&](mdl::IStoppable& s) {
    EXPECT_EQ(&s, static_cast<mdl::IStoppable*>(account.get()));
    ++stopped;
  });
  // Two requests before the loop turns. The second replaces the timer of the first, so one report
  // remains.
  account->ScheduleOnStopped();
  account->ScheduleOnStopped();
  EXPECT_EQ(stopped, 0) << "never inside the call";
  // Runs what is due with no delay, which is the zero timer set above. The later step of 1000
  // shows that no second report is waiting.
  timers_.Advance(0);
  EXPECT_EQ(stopped, 1);
  timers_.Advance(1000);
  EXPECT_EQ(stopped, 1);
}

TEST_F(UserAccountTest, HoldsOffSleepAndTheSessionsEndUntilSignedOutOrStopped) {
  const auto account = MakeAccount();
  // The suspend takes a hold on the power monitor. SigningOut does not release it, as the account
  // has not left its registration yet; SignedOut does.
  power_->FireOnSuspend();
  EXPECT_TRUE(power_->Held());
  account->FireEvent(boost::make_shared<mdl::UserAccountEvent>(mdl::UserAccountEvent::SigningOut));
  EXPECT_TRUE(power_->Held());
  account->FireEvent(boost::make_shared<mdl::UserAccountEvent>(mdl::UserAccountEvent::SignedOut));
  EXPECT_FALSE(power_->Held());

  // The other way in and out: the end of the session takes the hold, and the report of the
  // finished stop releases it without any SignedOut event.
  power_->FireOnQueryEndSession();
  EXPECT_TRUE(power_->Held());
  account->ScheduleOnStopped();
  timers_.Advance(0);
  EXPECT_FALSE(power_->Held());
}

// The connection the registration runs over, as a REGISTER 2xx arriving on
// it would name it.
resip::SipMessage RegisteredOver(unsigned long flowKey) {
  // The flow key is no header and cannot be parsed. It is set on the source address afterwards, as
  // the transport does for a message it receives.
  resip::SipMessage ok = resip::SipMessage::parse(resip::Data(
      "SIP/2.0 200 OK\r\nVia: SIP/2.0/TCP 127.0.0.1:5070;branch=z9hG4bK-1\r\nFrom: <sip:alice@127.0.0.1>;tag=1\r\n"
      "To: <sip:alice@127.0.0.1>;tag=2\r\nCall-ID: reg-1\r\nCSeq: 1 REGISTER\r\nContent-Length: 0\r\n\r\n"));
  resip::Tuple source;
  source.mFlowKey = flowKey;
  ok.setSource(source);
  return ok;
}

TEST_F(UserAccountTest, TheEndOfTheRegistrationsConnectionPostsFlowTerminatedAndAnotherOneNothing) {
  const auto account = MakeAccount();
  // Calls the handler directly, with the answer the registration manager's signal would pass on.
  // The account now takes 77 as its connection.
  account->RegistrationManagerOnRegistered(RegisteredOver(77));
  ASSERT_EQ(Kinds(), std::vector<std::type_index>{typeid(mdl::EvRegistrationOk)});
  events_.clear();

  resip::Tuple other;
  other.mFlowKey = 78;
  account->post(std::make_unique<resip::ConnectionTerminated>(other));
  // Key 78 belongs to some other connection. The notice is dropped, and the registered flow stays
  // at 77.
  EXPECT_TRUE(events_.empty());
  EXPECT_EQ(account->GetRegisteredFlow().mFlowKey, 77u);

  resip::Tuple same;
  same.mFlowKey = 77;
  account->post(std::make_unique<resip::ConnectionTerminated>(same));
  EXPECT_EQ(Kinds(), std::vector<std::type_index>{typeid(mdl::EvFlowTerminated)});
  // A key of 0 stands for no connection. The account has forgotten the flow along with posting the
  // event.
  EXPECT_EQ(account->GetRegisteredFlow().mFlowKey, 0u);

  // Once forgotten, the same notice again means nothing.
  account->post(std::make_unique<resip::ConnectionTerminated>(same));
  // Still the one event from before: with no flow registered, no key can match.
  EXPECT_EQ(events_.size(), 1u);
}

TEST_F(UserAccountTest, GoneAccountsHearNoNotices) {
  {
    // Locals go in reverse order, so the account is destroyed first, while the rig and its engine
    // still exist. The destructor of the account needs them.
    auto rig = std::make_unique<AccountRig>();
    const auto account = rig->MakeAccount();
  }
  // Posting after the account and its engine went reaches nobody.
  mdl::NotificationCentre::Instance()->Post(
      boost::make_shared<mdl::NotificationBase>(L"PRESENTITY_TERMINATED_USER_DISABLED"));
  // Nothing is left to compare. The test passes if the post returns without a call into the
  // destroyed account.
  SUCCEED();
}

}  // namespace
