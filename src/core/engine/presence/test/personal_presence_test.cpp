// The user's own presence: this device's publication and the mirror of the
// user's presentity against kamailio, the change requests against the fake
// server.
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include <boost/date_time/posix_time/posix_time.hpp>

#include "brisolutils/text_conversions.h"
#include "engine/date_time_text.h"
#include "engine/http/http_manager.h"
#include "engine/presence/personal_presence_manager.h"
#include "engine/publication/ipublication_usage.h"
#include "engine/sip/iua_services.h"
#include "engine/subscription/presentity_subscription.h"
#include "engine/subscription/test/presence_rig.h"
#include "fixtures/fake_server/fake_server.h"
#include "kamailio_peer.h"
#include "platform/idle_detector.h"
#include "presence_account.h"
#include "support/glib_loop.h"
#include "support/manual_timer_source.h"
#include "support/scoped_tz.h"
#include "support/temp_dir.h"

namespace {

using namespace std::chrono_literals;
using boost::posix_time::ptime;
using subscriptiontest::PresenceRig;
using testsupport::FakeAnswer;

// The SIP side the manager asks of the engine: the rig's dialog usage
// manager with factories on the test's clock.
class RigAgent : public mdl::IUAServices {
 public:
  // Both factories share the rig's one dialog usage manager but take their timers from the test's
  // source, so the deadlines they set there pass when a test advances it, not with real time.
  RigAgent(PresenceRig& rig, mdl::ITimerSource& timers)
      : rig_(rig),
        presence_(rig.rig.dum, timers, mdl::NotificationCentre::Instance()),
        publish_(rig.rig.dum, timers) {}
  // The getters that return null stand for services these tests do not provide. The dialog usage
  // manager, the master profile and the two factories are real.
  mdl::SessionFactory* GetSessionFactory() override { return nullptr; }
  mdl::RegistrationHandler* GetRegistrationHandler() override { return nullptr; }
  mdl::IKeepAliveManager* GetKeepAliveManager() override { return nullptr; }
  void CloseConnections() override {}
  void Shutdown() override {}
  resip::DialogUsageManager* GetDum() override { return &rig_.rig.dum; }
  void InitDnsResolver() override {}
  resip::SharedPtr<resip::MasterProfile> GetMasterProfile() override { return rig_.rig.master; }
  mdl::AppConfigDataUac* GetAppConfigDataUac() override { return nullptr; }
  mdl::IAdHocConferenceUac* GetAdHocConferenceUac() override { return nullptr; }
  mdl::IPresenceUac* GetPresenceUac() override { return &presence_; }
  mdl::IPublishUac* GetPublishUac() override { return &publish_; }

 private:
  // Held by reference, so the rig has to outlive the agent. The fixture declares it first for that
  // reason.
  PresenceRig& rig_;
  mdl::PresenceUac presence_;
  mdl::PublishUac publish_;
};

// HTTP comes from the base class. Overriding the user agent alone lets the manager reach the rig's
// SIP side through the same engine.
class RigEngine : public httptest::FakeEngine {
 public:
  RigEngine(const boost::shared_ptr<mdl::HttpManager>& http, mdl::IUAServices& agent) : FakeEngine(http), agent_(agent) {}
  mdl::IUAServices* GetUserAgent() override { return &agent_; }

 private:
  mdl::IUAServices& agent_;
};

// The machine's idle watch as the test tells it.
class ToldIdleDetector : public IdleDetector {
 public:
  bool IsIdle() override { return idle; }
  // The flag is set before the signal is raised, so a listener that calls IsIdle from its slot
  // reads the new state.
  void Tell(bool value) {
    idle = value;
    idleStateChanged_(value);
  }
  // Each detector starts out not idle. An idle state seen after a restart can therefore not come
  // from a freshly made one.
  bool idle = false;
};

class PersonalPresenceTest : public testing::Test {
 protected:
  // The HTTP settings point at the fake server while profile and address of record come from the
  // rig, so REST requests and SIP traffic reach different peers for the same alice. The feature
  // and the set-presence URL are both on by default; a test that wants something else calls
  // Configure again before it starts the manager.
  PersonalPresenceTest() {
    settings_.values[L"/server/user-name"] = L"alice";
    settings_.values[L"/server/user-pwd"] = L"secret";
    settings_.values[L"/server/address"] = brisol::Utf8ToWide(server_.Url(""));
    account_.profile = rig_.Profile("alice");
    account_.addressOfRecord = resip::NameAddr(PresenceRig::Aor("alice"));
    Configure("<feature><name>presenceUntilNextWorkingDay</name><enabled>true</enabled></feature>", true, "");
  }

  // The configuration: features, whether a set-presence URL is given, and
  // further configuration settings.
  void Configure(const std::string& features, bool setPresenceUrl, const std::string& more) {
    // Each call builds a whole new document, so nothing of an earlier configuration carries over.
    // "available" and "sales" are marked as defaults, and the tests expect them wherever the
    // server has named no activity or role.
    account_.Configure(presencetest::UserInfo(
        "<activities><activity id=\"available\" default=\"true\" available=\"1\">Available</activity>"
        "<activity id=\"busy\" available=\"0\">Busy</activity></activities>"
        "<roles><role id=\"sales\" default=\"true\">Sales</role><role id=\"support\">Support</role></roles>"
        "<features>" + features + "</features>",
        (setPresenceUrl ? "<set-presence-url>" + server_.Url("/setpresence") + "</set-presence-url>" : std::string()) +
            more));
  }

  mdl::presence::PersonalPresenceParts Parts() {
    mdl::presence::PersonalPresenceParts parts;
    parts.timers = &timers_;
    // The time is read through the fixture at each call, so a test can move now_ while the manager
    // is running.
    parts.now = [this] { return now_; };
    // A fixed value keeps the test independent of the hardware it runs on.
    parts.machineId = [] { return std::wstring(L"00-11-22-33-44-55"); };
    parts.makeIdleDetector = [this](int poll, int threshold) {
      // Recording each creation lets a test check how many detectors were made as well as their
      // arguments.
      detectorArguments_.emplace_back(poll, threshold);
      auto detector = std::make_unique<ToldIdleDetector>();
      // The raw pointer is taken before ownership passes to the manager. It is valid only as long
      // as the manager keeps the detector, and the fixture must not delete it.
      detector_ = detector.get();
      return detector;
    };
    return parts;
  }

  // Only for tests in which the server accepts alice; where it refuses her the wait would run its
  // full ten seconds and fail. A failed assertion here leaves this helper but not the test that
  // called it.
  void Start() {
    manager_ = std::make_unique<mdl::presence::PersonalPresenceManager>(account_, Parts());
    manager_->Start();
    // Published, and the user's own presence mirrored (its defaults at least).
    ASSERT_TRUE(testsupport::RunLoopUntil(
        [&] {
          // The publication may not exist yet, so it is tested before its entity tag. The tag
          // comes from the server's answer to the publication, so having one proves that the
          // document was accepted and not merely sent.
          return manager_->GetPublication() && manager_->GetPublication()->GetEntityTag() &&
                 !manager_->GetActivity().id.empty();
        },
        10s))
        << kamailio_.Log();
  }

  void StopAndWait() {
    bool stopped = false;
    // The slot is connected before Stop, so a stop that finishes inside the call is noticed too.
    auto connection = manager_->ConnectOnStopped([&](mdl::IStoppable&) { stopped = true; });
    manager_->Stop();
    ASSERT_TRUE(testsupport::RunLoopUntil([&] { return stopped; }, 10s));
  }

  // A watcher of alice's presence, as bob.
  std::unique_ptr<mdl::PresentitySubscription> Watch() {
    // Bob has his own profile and subscription, so what he sees has gone through kamailio and is
    // not read from the manager's own state.
    return rig_.presence.CreatePresentitySubscription(PresenceRig::Aor("alice"), rig_.Profile("bob"));
  }

  // The order of the members matters: the server needs the temporary directory, and the rig,
  // agent, engine and account hold references to members above them. The manager comes last, so it
  // is destroyed first, while all that it uses still exists.
  sipfixture::KamailioPeer kamailio_;
  testsupport::TempDir temp_;
  testsupport::FakeServer server_{temp_.Path()};
  testsupport::ManualTimerSource timers_;
  PresenceRig rig_{kamailio_};
  RigAgent agent_{rig_, timers_};
  boost::shared_ptr<mdl::HttpManager> http_ = boost::make_shared<mdl::HttpManager>(nullptr, "VozeRudiv-test/1.0");
  RigEngine engine_{http_, agent_};
  httptest::FakeSettings settings_;
  presencetest::PresenceAccount account_{engine_, settings_};
  // Whole seconds keep fractions out of the date texts the tests compare. The value stands still
  // until a test changes it.
  ptime now_ = boost::posix_time::second_clock::universal_time();
  // Poll interval first, then threshold, in the order in which the factory receives them.
  std::vector<std::pair<int, int>> detectorArguments_;
  ToldIdleDetector* detector_ = nullptr;
  std::unique_ptr<mdl::presence::PersonalPresenceManager> manager_;
};

// The server's own account of alice, as a presence change made there
// would leave it.
std::unique_ptr<mdl::PidfContents> ServerState(const std::wstring& activity, const std::wstring& available,
                                               const std::wstring& note, const std::wstring& role,
                                               const std::wstring& until) {
  // The callers dereference the returned pointer inside a larger expression, so the document lives
  // only until that expression ends.
  auto document = std::make_unique<mdl::PidfContents>();
  document->SetEntity(PresenceRig::Aor("alice"));
  mdl::PidfPresence& person = document->ResetPresence();
  person.SetActivity(activity);
  person.SetAvailable(available);
  person.SetNote(note);
  person.SetRole(role);
  // An empty end leaves the element out altogether, while the other fields are set even when they
  // are empty.
  if (!until.empty()) person.SetUntil(until);
  return document;
}

// This device's document reaches the user's watchers; what the server says
// of the user's own presentity is mirrored, the configuration's defaults
// standing in for what it leaves out.
TEST_F(PersonalPresenceTest, PublishesThisDeviceAndMirrorsTheUsersPresentity) {
  Start();
  const auto watch = Watch();
  ASSERT_TRUE(testsupport::RunLoopUntil([&] { return watch->IsOpen(); }, 10s)) << kamailio_.Log();
  EXPECT_TRUE(watch->HasMessageCapability());
  EXPECT_TRUE(watch->IsIntercomCapable());
  EXPECT_FALSE(watch->IsIdle());
  // Nothing has been published for alice's own person yet, so these values come from the entries
  // marked as default in the configuration.
  EXPECT_EQ(manager_->GetActivity().id, L"available");
  EXPECT_FALSE(manager_->GetActivity().expiration.has_value());
  EXPECT_EQ(manager_->GetRole(), L"sales");
  EXPECT_EQ(manager_->GetRoles(), (mdl::presence::IPersonalPresenceManager::Roles{{L"sales", L"Sales"},
                                                                                  {L"support", L"Support"}}));

  // Connected after the start, so changes told while the first state was being mirrored are not
  // counted.
  int changes = 0;
  std::vector<std::wstring> roles;
  auto changed = manager_->ConnectOnPresenceChanged([&] { ++changes; });
  auto role = manager_->ConnectOnRoleChanged([&](const std::wstring& r) { roles.push_back(r); });
  const std::wstring until = mdl::ToIsoDateTimeString(now_ + boost::posix_time::hours(1));
  // The test plays the server's part here by publishing a second document for alice's address,
  // beside the one this device publishes.
  const auto told = rig_.publish.CreatePublication(resip::NameAddr(PresenceRig::Aor("alice")), rig_.Profile("alice"),
                                                   *ServerState(L"busy", L"false", L"in a meeting", L"support", until),
                                                   L"presence", 600, std::nullopt);
  // Activity, role and note travel in one document, so once the new note is there the other values
  // can be checked without further waiting.
  ASSERT_TRUE(testsupport::RunLoopUntil([&] { return manager_->GetNote() == L"in a meeting"; }, 10s))
      << kamailio_.Log();
  EXPECT_EQ(manager_->GetActivity().id, L"busy");
  EXPECT_EQ(manager_->GetActivity().expiration, std::optional<std::wstring>(until));
  EXPECT_EQ(manager_->GetAvailability(), mdl::presence::kNotAvailable);
  EXPECT_EQ(manager_->GetRole(), L"support");
  // The role moved once, from sales to support, and has to be told exactly once. How many general
  // change signals go with it is left open, so for those at least one is enough.
  EXPECT_EQ(roles, std::vector<std::wstring>{L"support"});
  EXPECT_FALSE(manager_->IsActivityExpired());
  EXPECT_GE(changes, 1);
}

// The server applies alice's future presences as its (the test's) clock
// reaches them: each becomes her presence, which she and her watchers see;
// one it keeps but does not apply (priority 0) is left alone.
TEST_F(PersonalPresenceTest, AFuturePresenceBecomesTheUsersWhenTheServersClockReachesIt) {
  Start();
  const auto watch = Watch();
  ASSERT_TRUE(testsupport::RunLoopUntil([&] { return watch->IsOpen(); }, 10s)) << kamailio_.Log();
  // Every body is appended, so the searches below cover all that bob has been sent and not just
  // his latest document.
  std::string watched;
  const auto heard = watch->ConnectOnUpdated([&](const resip::Contents* body) {
    // An update can come without a document, and then there is nothing to append.
    if (!body) return;
    const resip::Data text = body->getBodyData();
    watched += std::string(text.data(), text.size());
  });
  // Minutes count from now_, so at(60) is the UTC text for one hour after the start of the test.
  const auto at = [this](int minutes) {
    return brisol::WideToUtf8(mdl::ToIsoDateTimeString(now_ + boost::posix_time::minutes(minutes)));
  };
  // Each event lasts an hour: dentist runs from minute 60 to 120, standby from 120 to 180 and
  // lunch from 180 to 240. The extra XML goes between the name and the source.
  const auto event = [&](const std::string& id, int from, const std::string& note, const std::string& extra) {
    return testsupport::JsonString("<presence presenceId=\"" + id + "\"><name>" + id + "</name>" + extra +
                                   "<source>INTERNAL</source><activity>busy</activity><dt-start>" + at(from) +
                                   "</dt-start><dt-end>" + at(from + 60) + "</dt-end><note>" + note +
                                   "</note></presence>");
  };
  const std::string users = R"("users": {"127.0.0.1/alice@127.0.0.1": [)" + event("dentist", 60, "Dentist", "") +
                            ", " + event("standby", 120, "Covering", "<priority>0</priority>") + ", " +
                            event("lunch", 180, "Lunch", "") + "]}";
  // The first state tells the fake server where kamailio listens and which password to publish
  // with for alice. It sets no clock yet, so the steps below decide when time moves.
  server_.SetState(R"({"presence": {"publish": {"host": "127.0.0.1", "port": )" +
                   std::to_string(kamailio_.TcpPort()) + R"(, "secrets": {"alice": ")" +
                   sipfixture::KamailioPeer::Password() + R"("}}}, "schedule": {)" + users + "}}");
  // The same three events go along with each step, so that only the clock differs from one state
  // to the next.
  const auto clock = [&](int minutes) {
    server_.SetState(R"({"schedule": {)" + users + R"(, "clock": ")" + at(minutes) + "\"}}");
  };
  // Minute 59 is just before the dentist event and minute 90 is in the middle of it, so its start
  // at 60 is crossed between the two steps.
  clock(59);
  clock(90);
  ASSERT_TRUE(testsupport::RunLoopUntil([&] { return manager_->GetNote() == L"Dentist"; }, 10s))
      << watched << server_.Log();
  EXPECT_EQ(manager_->GetActivity().id, L"busy");
  // The end of the event becomes the end of the activity: it starts at 60 and lasts 60 minutes,
  // which gives 120.
  EXPECT_EQ(manager_->GetActivity().expiration, std::optional<std::wstring>(brisol::Utf8ToWide(at(120))));
  // Bob's subscription is separate from alice's own and may hear later, so it gets its own wait.
  ASSERT_TRUE(testsupport::RunLoopUntil([&] { return watched.find("<dm:note>Dentist</dm:note>") != std::string::npos; },
                                        10s))
      << watched;
  // The inactive one is left alone.
  clock(90);
  // Minute 150 falls inside the standby event and minute 210 inside lunch, so the clock passes
  // through the event with priority 0 before the next one applies.
  clock(150);
  clock(210);
  ASSERT_TRUE(testsupport::RunLoopUntil([&] { return manager_->GetNote() == L"Lunch"; }, 10s)) << watched;
  ASSERT_TRUE(testsupport::RunLoopUntil([&] { return watched.find("<dm:note>Lunch</dm:note>") != std::string::npos; },
                                        10s))
      << watched;
  // Looked for only after Lunch has arrived. A document for the standby event would have been due
  // before that one, so it has had its time to show up.
  EXPECT_EQ(watched.find("Covering"), std::string::npos) << watched;
}

// The end of an activity is a UTC time: it is compared with UTC, wherever
// the machine is, and looked for every minute until it has passed.
TEST_F(PersonalPresenceTest, AnActivitysEndIsUtcAndIsNoticedWhenItPasses) {
  // Berlin is one or two hours ahead of UTC. Compared with local time, an end one minute ahead in
  // UTC would already look past, and the first check below would fail.
  testsupport::ScopedTz berlin("Europe/Berlin");
  now_ = boost::posix_time::second_clock::universal_time();
  Start();
  int changes = 0;
  auto changed = manager_->ConnectOnPresenceChanged([&] { ++changes; });
  auto told = rig_.publish.CreatePublication(
      resip::NameAddr(PresenceRig::Aor("alice")), rig_.Profile("alice"),
      *ServerState(L"busy", L"", L"soon", L"", mdl::ToIsoDateTimeString(now_ + boost::posix_time::minutes(1))),
      L"presence", 600, std::nullopt);
  ASSERT_TRUE(testsupport::RunLoopUntil([&] { return manager_->GetNote() == L"soon"; }, 10s)) << kamailio_.Log();
  EXPECT_FALSE(manager_->IsActivityExpired());
  // Taken after the new note has been mirrored, so that the signals it caused are not mistaken for
  // the one about the end.
  const int before = changes;
  // The timers and now_ are separate clocks. This runs the periodic check while now_ stays put, so
  // the check finds the end still a minute ahead and tells nothing.
  timers_.Advance(mdl::presence::PersonalPresenceManager::kExpirationCheckMs);
  EXPECT_FALSE(manager_->IsActivityExpired());
  // The end was one minute after the old now_, so two minutes put it one minute in the past. The
  // flag is read only after the timer has run, because the change signal has to come from that
  // check.
  now_ += boost::posix_time::minutes(2);
  timers_.Advance(mdl::presence::PersonalPresenceManager::kExpirationCheckMs);
  EXPECT_TRUE(manager_->IsActivityExpired());
  EXPECT_EQ(changes, before + 1);

  // The same publication is updated with an end five minutes before now_, so the activity is over
  // from the moment it is mirrored.
  told->Update(*ServerState(L"busy", L"", L"over", L"", mdl::ToIsoDateTimeString(now_ - boost::posix_time::minutes(5))));
  ASSERT_TRUE(testsupport::RunLoopUntil([&] { return manager_->GetNote() == L"over"; }, 10s)) << kamailio_.Log();
  EXPECT_TRUE(manager_->IsActivityExpired());
  // The presence and publication factories use this timer source as well, so this also requires
  // that none of their timers is pending.
  EXPECT_EQ(timers_.NextDueIn(), std::nullopt) << "no check for an end that has passed";
}

// When the configuration asks, the user's idle state is published; a
// start while the user is idle publishes them idle from the first document.
TEST_F(PersonalPresenceTest, PublishesTheIdleStateAndKeepsItAcrossARestart) {
  Configure("", false, "<publish-idle>1</publish-idle><publish-idle-threshold>120</publish-idle-threshold>");
  Start();
  // The configured threshold of 120 is handed on as 120 * 1000 = 120000, next to a poll interval
  // of 1000, and just one detector has been made by now.
  EXPECT_EQ(detectorArguments_, (std::vector<std::pair<int, int>>{{1000, 120000}}));
  const auto watch = Watch();
  ASSERT_TRUE(testsupport::RunLoopUntil([&] { return watch->IsOpen(); }, 10s)) << kamailio_.Log();
  EXPECT_FALSE(watch->IsIdle());
  detector_->Tell(true);
  ASSERT_TRUE(testsupport::RunLoopUntil([&] { return watch->IsIdle(); }, 10s)) << kamailio_.Log();

  StopAndWait();
  // Waiting until bob sees alice closed makes sure that the old idle document is gone, so what he
  // sees next comes from the restart.
  ASSERT_TRUE(testsupport::RunLoopUntil([&] { return !watch->IsOpen(); }, 10s)) << kamailio_.Log();
  // The manager itself is started again. The Start helper would replace it with a new one, and no
  // state could be carried across.
  manager_->Start();
  ASSERT_TRUE(testsupport::RunLoopUntil([&] { return watch->IsOpen(); }, 10s)) << kamailio_.Log();
  // Checked at once, without a wait, because the document that opens alice again has to say idle
  // already.
  EXPECT_TRUE(watch->IsIdle());
}

// Which request each change makes, by the configuration.
struct ChangeRow {
  const char* name;
  // Turns presenceUntilNextWorkingDay on or off in the configuration.
  bool feature;
  bool setPresenceUrl;
  // Receives the running manager, so a row can call whichever setter it is about.
  std::function<void(mdl::presence::PersonalPresenceManager&)> change;
  const char* method;  // nullptr: nothing is sent
  // Compared for PUT rows only; the POST row leaves it empty.
  const char* query;
  // For a PUT this is all that follows the opening tag, for a POST just a fragment that has to
  // occur in the document.
  const char* body;
};

// GoogleTest finds this by the type of its argument and prints the name of a failing row instead
// of its raw bytes.
void PrintTo(const ChangeRow& row, std::ostream* out) { *out << row.name; }

// The domain appears twice, as a segment of its own and inside alice's address.
const char kRestPath[] = "/api/contacts/info/127.0.0.1/alice@127.0.0.1/presence";
const char kNamespace[] = "<presence xmlns=\"urn:brisol:params:xml:ns:contact-3.4\">";

// A PUT carries the whole presence even when one value changes: the note row still sends the
// activity "available" that never expires and the role "sales", which are the mirrored defaults.
// For a note the feature decides the route, PUT with it and POST to the set-presence address
// without it.
const ChangeRow kChangeRows[] = {
    {"a note by the REST resource", true, true, [](auto& m) { m.SetNote(L"lunch & <more>"); }, "PUT",
     "t=TICKET8&forcePremappedDiversion=false",
     "<activity><id>available</id><expiration>never</expiration></activity><note>lunch &amp; &lt;more&gt;</note>"
     "<role>sales</role></presence>"},
    {"an activity with diversion", false, false,
     [](auto& m) { m.SetActivity(L"busy", mdl::presence::kNotAvailable, false, ptime(), true); }, "PUT",
     "t=TICKET8&forcePremappedDiversion=true",
     "<activity><id>busy</id><expiration>never</expiration><available>false</available></activity><note></note>"
     "<role>sales</role></presence>"},
    {"an activity until the next working day", true, false,
     [](auto& m) {
       // With the next-working-day flag set, the time passed along does not appear in the body;
       // the expiration is the word nextworkingday.
       m.SetActivity(L"busy", mdl::presence::kAvailable, true, boost::posix_time::time_from_string("2024-05-01 10:00:00"),
                     false);
     },
     "PUT", "t=TICKET8&forcePremappedDiversion=false",
     "<activity><id>busy</id><expiration>nextworkingday</expiration><available>true</available></activity>"
     "<note></note><role>sales</role></presence>"},
    {"an activity until a time", true, false,
     [](auto& m) {
       // With the flag off the time is written as UTC, 2024-05-01T10:00:00Z. An availability that
       // was not given leaves its element out of the body.
       m.SetActivity(L"busy", mdl::presence::kAvailabilityNotGiven, false,
                     boost::posix_time::time_from_string("2024-05-01 10:00:00"), false);
     },
     "PUT", "t=TICKET8&forcePremappedDiversion=false",
     "<activity><id>busy</id><expiration>2024-05-01T10:00:00Z</expiration></activity><note></note><role>sales</role>"
     "</presence>"},
    {"an expiration without a set-presence address", true, false,
     [](auto& m) { m.SetActivityWithExpiration(L"busy", L""); }, nullptr, nullptr, nullptr},
    {"a role without the feature or an address", false, false, [](auto& m) { m.SetRole(L"support"); }, nullptr,
     nullptr, nullptr},
    {"a note by the set-presence address", false, true, [](auto& m) { m.SetNote(L"away"); }, "POST", "", "<dm:note>away</dm:note>"},
};

class ChangeRequestTest : public PersonalPresenceTest, public testing::WithParamInterface<ChangeRow> {};

TEST_P(ChangeRequestTest, GoesWhereTheConfigurationSays) {
  const ChangeRow& row = GetParam();
  Configure(row.feature ? "<feature><name>presenceUntilNextWorkingDay</name><enabled>true</enabled></feature>" : "",
            row.setPresenceUrl, "");
  // Both routes are scripted for every row, so a request that takes the wrong one is answered and
  // fails the method check, instead of ending in a timeout.
  server_.Script("PUT", kRestPath, FakeAnswer(200));
  server_.Script("POST", "/setpresence", FakeAnswer(200));
  // The mirrored defaults have to be in place before the change is made, since the expected bodies
  // contain them.
  Start();
  std::vector<long> done;
  auto connection = manager_->ConnectOnPresenceSetDone([&](long code) { done.push_back(code); });
  row.change(*manager_);
  if (!row.method) {
    // There is no event to wait for when nothing should be sent, so the loop runs for a fixed time
    // in which an unwanted request would show up.
    testsupport::RunLoopFor(200ms);
    EXPECT_TRUE(server_.Requests().empty());
    EXPECT_TRUE(done.empty());
    return;
  }
  ASSERT_TRUE(testsupport::RunLoopUntil([&] { return !done.empty(); }, 10s));
  // Success is told as 0 and not as the HTTP status 200.
  EXPECT_EQ(done, std::vector<long>{0});
  const auto requests = server_.Requests();
  // Fatal on purpose, because the first element is read below.
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].method, row.method);
  if (std::string(row.method) == "PUT") {
    EXPECT_EQ(requests[0].path, kRestPath);
    EXPECT_EQ(requests[0].query, row.query);
    EXPECT_EQ(requests[0].body, std::string(kNamespace) + row.body);
    EXPECT_EQ(requests[0].Header("Content-Type"), std::optional<std::string>("application/xml; charset=utf-8"));
  } else {
    EXPECT_EQ(requests[0].path, "/setpresence");
    EXPECT_EQ(requests[0].Header("Content-Type"), std::optional<std::string>("text/xml"));
    EXPECT_NE(requests[0].body.find(row.body), std::string::npos) << requests[0].body;
  }
}

// Without a name generator the tests are numbered by row; the printed parameter tells which change
// it was.
INSTANTIATE_TEST_SUITE_P(Changes, ChangeRequestTest, testing::ValuesIn(kChangeRows));

// Only the latest request's outcome is told; a refusal tells its status, a
// server that cannot be reached the transfer's code.
TEST_F(PersonalPresenceTest, TellsTheLatestRequestsOutcome) {
  Configure("", true, "");
  // The PUT answer is held back for 300 ms, so that an outcome reported for it would arrive after
  // the 403 of the POST.
  server_.Script("PUT", kRestPath, FakeAnswer(200).Delay(300));
  server_.Script("POST", "/setpresence", FakeAnswer(403));
  Start();
  std::vector<long> done;
  auto connection = manager_->ConnectOnPresenceSetDone([&](long code) { done.push_back(code); });
  // Both changes are made without running the loop in between, so the second follows before the
  // test has handled an outcome of the first.
  manager_->SetActivity(L"busy", mdl::presence::kNotAvailable, false, ptime(), false);
  manager_->SetNote(L"second");
  ASSERT_TRUE(testsupport::RunLoopUntil([&] { return !done.empty(); }, 10s));
  // Half a second outlasts the 300 ms delay. Were the older outcome told as well, it would stand
  // in the list by now.
  testsupport::RunLoopFor(500ms);
  EXPECT_EQ(done, std::vector<long>{403});

  done.clear();
  // The manager is not restarted, so the new address has to be picked up when the next change is
  // made. The test counts on nothing listening on port 1.
  account_.Configure(presencetest::UserInfo("", "<set-presence-url>http://127.0.0.1:1/setpresence</set-presence-url>"));
  manager_->SetNote(L"third");
  ASSERT_TRUE(testsupport::RunLoopUntil([&] { return !done.empty(); }, 10s));
  EXPECT_EQ(done, std::vector<long>{7}) << "libcurl's couldn't-connect";
}

// A change the server never follows with a notification of the user's own
// presence ends that subscription: the account is asked to set its services
// up anew, and when that brings no notification either, the next time only
// after a wait, longer each time.
TEST_F(PersonalPresenceTest, LostPresentitiesRestartTheServiceNodeLessAndLessOften) {
  // The fake server accepts the change but publishes nothing to kamailio, so the notification that
  // should follow does not come.
  server_.Script("PUT", kRestPath, FakeAnswer(200));
  Start();
  std::vector<long> done;
  auto connection = manager_->ConnectOnPresenceSetDone([&](long code) { done.push_back(code); });
  manager_->SetNote(L"unheard");
  ASSERT_TRUE(testsupport::RunLoopUntil([&] { return !done.empty(); }, 10s));
  // Moves the manual clock to the deadline, so the test does not have to wait for it. The account
  // double merely counts the request for a restart, so nothing is really set up anew.
  timers_.Advance(mdl::kNoNotifyDeadlineMs);
  EXPECT_EQ(account_.nodeRestarts, 1);

  // The check is scheduled directly on the own presentity, without another change. Its deadline
  // passes while the hold after the first restart is still running, so the count stays at 1 until
  // the hold has been waited out.
  manager_->GetOwnPresentity()->ScheduleNoNotifyCheck();
  timers_.Advance(mdl::kNoNotifyDeadlineMs);
  EXPECT_EQ(account_.nodeRestarts, 1);
  timers_.Advance(mdl::presence::PersonalPresenceManager::kFirstNodeRestartHoldMs);
  EXPECT_EQ(account_.nodeRestarts, 2);
}

// A server that refuses this device's publication and the subscription to
// the user's own presence: both ends reach the manager's listeners.
TEST_F(PersonalPresenceTest, RefusalsReachTheListeners) {
  // The wrong password has to be in the profile before the manager starts, so that it is used for
  // both the publication and the subscription.
  account_.profile->setDigestCredential("", "alice", "not alice's");
  // Built by hand because the Start helper waits for an accepted publication. It also lets the
  // listeners connect before anything is sent, so that no refusal is missed.
  manager_ = std::make_unique<mdl::presence::PersonalPresenceManager>(account_, Parts());
  std::vector<long> publication;
  std::vector<long> presentity;
  auto p1 = manager_->ConnectOnPublicationTerminated([&](long code) { publication.push_back(code); });
  auto p2 = manager_->ConnectOnPresentityTerminated([&](long code) { presentity.push_back(code); });
  manager_->Start();
  ASSERT_TRUE(testsupport::RunLoopUntil([&] { return !publication.empty() && !presentity.empty(); }, 10s))
      << kamailio_.Log();
  // 407 is the SIP status for proxy authentication required. It is told once for each side, with
  // no further attempt reported.
  EXPECT_EQ(publication, std::vector<long>{407});
  EXPECT_EQ(presentity, std::vector<long>{407});
  // A refusal is not treated like a presentity that has gone silent, so no restart is asked for.
  EXPECT_EQ(account_.nodeRestarts, 0);
}

}  // namespace
