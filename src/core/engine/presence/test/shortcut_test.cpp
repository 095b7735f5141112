// Presence shortcuts: the record, its two XML forms, and the manager that
// keeps them on a server that has them (the fake server) or locally.
#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <boost/date_time/posix_time/posix_time.hpp>
#include <boost/make_shared.hpp>

#include "engine/http/http_manager.h"
#include "engine/http/test/fake_account.h"
#include "engine/presence/shortcut.h"
#include "engine/presence/shortcut_documents.h"
#include "engine/presence/shortcut_manager.h"
#include "engine/settings/settings_batch.h"
#include "fixtures/fake_server/fake_server.h"
#include "support/glib_loop.h"
#include "support/manual_timer_source.h"
#include "support/temp_dir.h"

namespace {

using namespace std::chrono_literals;
using mdl::presence::IShortcut;
using mdl::presence::Shortcut;
using mdl::presence::Shortcuts;
using testsupport::FakeAnswer;

// Every field comes from the arguments or a constant, so two calls with the same arguments write
// the same XML. The move test relies on this: it compares a posted body with the document of a
// freshly made shortcut.
boost::shared_ptr<Shortcut> Make(const std::wstring& id, const std::wstring& name, int mode = IShortcut::NoDiversion,
                                 const std::wstring& number = L"") {
  auto s = boost::make_shared<Shortcut>();
  s->SetId(id);
  s->SetName(name);
  s->SetActivityId(L"lunch");
  s->SetAvailable(true);
  s->SetDurationType(IShortcut::Minutes);
  s->SetDurationMinutes(30);
  s->SetOrder(2);
  s->SetDiversionMode(mode);
  s->SetDiversionPhoneNumber(number);
  s->SetImageId(L"ic_shortcut_coffee");
  return s;
}

// Keeps the order of the list, so a comparison with a literal vector checks the sorting as well as
// the contents.
std::vector<std::wstring> Names(const Shortcuts& shortcuts) {
  std::vector<std::wstring> names;
  for (const auto& s : shortcuts) names.push_back(s->GetName());
  return names;
}

// Default construction gives each shortcut its own 36-character id, while assignment copies the id
// along with the rest.
TEST(ShortcutTest, IsAValueWithANewIdAndItsTextsCut) {
  const Shortcut a;
  const Shortcut b;
  EXPECT_EQ(a.GetId().size(), 36u);
  EXPECT_NE(a.GetId(), b.GetId());
  Shortcut s;
  // One character over the limit: 65 go in and the first 64 stay. The text is cut, not refused.
  s.SetName(std::wstring(65, L'n'));
  EXPECT_EQ(s.GetName(), std::wstring(64, L'n'));
  // The other side of the limit: a number of exactly 64 characters stays whole.
  s.SetDiversionPhoneNumber(std::wstring(64, L'1'));
  EXPECT_EQ(s.GetDiversionPhoneNumber(), std::wstring(64, L'1'));
  // The setter stores a type it has no meaning for as it is. Mapping unknown types to NoEndTime is
  // the work of the reader, as the d value 3 in the local form shows further down.
  s.SetDurationType(7);
  EXPECT_EQ(s.GetDurationType(), 7);
  const auto made = Make(L"x", L"Lunch");
  s = *made;
  EXPECT_EQ(s.GetId(), L"x");
  // Comparing the written XML covers the fields the server's form carries without a check for each
  // one.
  EXPECT_EQ(mdl::presence::ShortcutToXml(s), mdl::presence::ShortcutToXml(*made));
}

TEST(ShortcutDocumentsTest, WritesTheServersFormExactly) {
  // The id holds a quote and the name holds an ampersand and angle brackets, so both attribute and
  // text escaping show in the expected bytes. The plus sign and the space in the number pass
  // through unchanged.
  const auto s = Make(L"i\"d", L"Tea & <biscuits>", IShortcut::DiversionNumber, L"+49 30");
  EXPECT_EQ(mdl::presence::ShortcutToXmlDocument(*s),
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?><presenceShortcut id=\"i&quot;d\"><name>Tea &amp; "
            "&lt;biscuits&gt;</name><activityId>lunch</activityId><available>true</available><durationType>MINUTES"
            "</durationType><durationMinutes>30</durationMinutes><applyDiversionNumber>true</applyDiversionNumber>"
            "<diversionPhoneNumber>+49 30</diversionPhoneNumber><order>2</order><imageId>ic_shortcut_coffee</imageId>"
            "</presenceShortcut>");
  // An empty list still writes its root element. The manager tests look for these same bytes in
  // the store once the last shortcut has left it.
  EXPECT_EQ(mdl::presence::ShortcutsToV1Xml({}), "<ss></ss>");
  // The local form has no XML declaration and uses codes where the server's form has words: 1 for
  // available, 2 for MINUTES. It also writes the diversion mode itself as divmode, which the
  // server's form does not.
  EXPECT_EQ(mdl::presence::ShortcutsToV1Xml({s}),
            "<ss><s id=\"i&quot;d\"><n>Tea &amp; &lt;biscuits&gt;</n><a>lunch</a><availability>1</availability><d>2"
            "</d><dm>30</dm><o>2</o><ii>ic_shortcut_coffee</ii><divmode>1</divmode><diversionPhoneNumber>+49 30"
            "</diversionPhoneNumber></s></ss>");
  // Without an id each document names a new one.
  const auto anonymous = Make(L"", L"a");
  const std::string first = mdl::presence::ShortcutToXml(*anonymous);
  EXPECT_NE(first, mdl::presence::ShortcutToXml(*anonymous));
  // The 18 characters before the id are "<presenceShortcut " with its space, so ShortcutToXml,
  // unlike ShortcutToXmlDocument, starts without an XML declaration.
  EXPECT_EQ(first.find("id=\""), 18u);
  // The new id goes into the document only; the shortcut itself keeps its empty one. A caller that
  // needs to know the id has to set it before writing.
  EXPECT_EQ(anonymous->GetId(), L"");
}

// What a diversion mode reads back as from the server's form.
struct ModeRow {
  int mode;
  const wchar_t* number;
  int readBack;
};

class DiversionModeTest : public testing::TestWithParam<ModeRow> {};

TEST_P(DiversionModeTest, ReadsBackFromTheServersForm) {
  const auto written = Make(L"x", L"a", GetParam().mode, GetParam().number);
  const Shortcuts read = mdl::presence::ParseXml(mdl::presence::ShortcutToXmlDocument(*written));
  ASSERT_EQ(read.size(), 1u);
  EXPECT_EQ(read[0]->GetDiversionMode(), GetParam().readBack);
}

// The third row is the one that changes: DiversionNumber with an empty number comes back as
// DiversionWithoutNumber. In the fourth, a leftover number 123 does not turn
// DiversionWithoutNumber into DiversionNumber.
INSTANTIATE_TEST_SUITE_P(Modes, DiversionModeTest,
                         testing::Values(ModeRow{IShortcut::NoDiversion, L"", IShortcut::NoDiversion},
                                         ModeRow{IShortcut::DiversionNumber, L"123", IShortcut::DiversionNumber},
                                         ModeRow{IShortcut::DiversionNumber, L"", IShortcut::DiversionWithoutNumber},
                                         ModeRow{IShortcut::DiversionWithoutNumber, L"123",
                                                 IShortcut::DiversionWithoutNumber}));

TEST(ShortcutDocumentsTest, ReadsBothFormsWithTheirRules) {
  // A single presenceShortcut may be the root, without a list around it. Elements that are absent
  // leave the defaults: no end time and not available.
  const Shortcuts one = mdl::presence::ParseXml("<presenceShortcut id=\"x\"><name>A</name></presenceShortcut>");
  ASSERT_EQ(one.size(), 1u);
  EXPECT_EQ(one[0]->GetId(), L"x");
  EXPECT_EQ(one[0]->GetName(), L"A");
  EXPECT_EQ(one[0]->GetDurationType(), IShortcut::NoEndTime);
  EXPECT_FALSE(one[0]->IsAvailable());

  // The values are uneven on purpose: TRUE and minutes differ in case from what the writer
  // produces, one 15 has blanks around it, and "15 min" and "x" are not whole numbers.
  const std::string list =
      "<presenceShortcuts><presenceShortcut id=\"1\"><name>beta</name><available>TRUE</available>"
      "<durationMinutes> 15 </durationMinutes><durationType>minutes</durationType></presenceShortcut>"
      "<presenceShortcut id=\"2\"><name>Alpha</name><durationMinutes>15 min</durationMinutes><order>x</order>"
      "</presenceShortcut><presenceShortcut id=\"3\"><name>gamma</name></presenceShortcut></presenceShortcuts>";
  // ParseXml sorts a complete list by name, while ReadShortcuts below keeps the document's order.
  // For a list that breaks off, ParseXml returns the shortcuts read so far in document order, as
  // the last check of this test shows.
  const Shortcuts sorted = mdl::presence::ParseXml(list);
  EXPECT_EQ(Names(sorted), (std::vector<std::wstring>{L"Alpha", L"beta", L"gamma"}));
  EXPECT_TRUE(sorted[1]->IsAvailable());
  // Blanks around a number are ignored, so " 15 " reads as 15.
  EXPECT_EQ(sorted[1]->GetDurationMinutes(), 15);
  EXPECT_EQ(sorted[1]->GetDurationType(), IShortcut::Minutes);
  // Text after the digits spoils the whole number: "15 min" reads as 0, not as 15.
  EXPECT_EQ(sorted[0]->GetDurationMinutes(), 0);
  bool wellFormed = false;
  EXPECT_EQ(Names(mdl::presence::ReadShortcuts(list, wellFormed)),
            (std::vector<std::wstring>{L"beta", L"Alpha", L"gamma"}));

  const Shortcuts local = mdl::presence::ReadShortcuts(
      "<ss><s id=\"a\"><n>Car</n><availability></availability><ii>car</ii><diversionPhoneNumber>7</diversionPhoneNumber>"
      "</s><s id=\"b\"><availability>0</availability><ii>ic_shortcut_car</ii><d>3</d></s></ss>",
      wellFormed);
  ASSERT_EQ(local.size(), 2u);
  // In the local form an empty availability element counts as available; the second shortcut's 0
  // does not.
  EXPECT_TRUE(local[0]->IsAvailable());
  // A bare image name gets the ic_shortcut_ prefix. The second shortcut has the prefix already and
  // does not get it twice.
  EXPECT_EQ(local[0]->GetImageId(), L"ic_shortcut_car");
  // Without a divmode element, a phone number alone is enough to make the mode DiversionNumber.
  EXPECT_EQ(local[0]->GetDiversionMode(), IShortcut::DiversionNumber);
  EXPECT_FALSE(local[1]->IsAvailable());
  EXPECT_EQ(local[1]->GetImageId(), L"ic_shortcut_car");
  // The duration code 3 is not one the reader knows, so it falls back to NoEndTime.
  EXPECT_EQ(local[1]->GetDurationType(), IShortcut::NoEndTime);

  // Cut off: what was read before the error.
  EXPECT_EQ(Names(mdl::presence::ParseXml(list.substr(0, list.find("<presenceShortcut id=\"3\"")) + "<pre")),
            (std::vector<std::wstring>{L"beta", L"Alpha"}));
}

// The two times are texts for time_from_string; minutes is the duration added to now before
// rounding.
struct EndRow {
  const char* now;
  long minutes;
  const char* end;
};

class EndTimeTest : public testing::TestWithParam<EndRow> {};

TEST_P(EndTimeTest, IsTheFirstFiveMinuteBoundaryAfterTheDuration) {
  using boost::posix_time::time_from_string;
  EXPECT_EQ(mdl::presence::ShortcutManager::EndTimeFrom(time_from_string(GetParam().now), GetParam().minutes),
            time_from_string(GetParam().end));
}

// In the first row 10:02:30 plus 30 minutes is 10:32:30, which goes up to 10:35. The second starts
// exactly on a boundary and still moves on to 10:40, so the end is later than the sum even for a
// duration of 0. The last row carries over into the next day.
INSTANTIATE_TEST_SUITE_P(Times, EndTimeTest,
                         testing::Values(EndRow{"2024-03-01 10:02:30", 30, "2024-03-01 10:35:00"},
                                         EndRow{"2024-03-01 10:35:00", 0, "2024-03-01 10:40:00"},
                                         EndRow{"2024-03-01 10:04:59", 0, "2024-03-01 10:05:00"},
                                         EndRow{"2024-03-01 23:58:10", 0, "2024-03-02 00:00:00"}));

// Local settings that keep what a batch writes.
class Settings : public httptest::FakeSettings {
 public:
  // Takes the entries out of the batch and writes each over the value of the same key; keys the
  // batch does not name keep their values. Stored() and a second manager on the same settings read
  // the result from here.
  void Commit(mdl::SettingsBatch& batch) override {
    for (const auto& [key, value] : batch.TakeEntries()) values[key] = value;
  }
};

class ShortcutManagerTest : public testing::Test {
 protected:
  // The manager already exists when this body runs, so the account's values reach it through the
  // shared api_ object. The domain and user are the end of the path in kAll, and the slash in the
  // ticket makes its escaping visible in the query.
  ShortcutManagerTest() {
    api_->baseUrl = brisol::Utf8ToWide(server_.Url(""));
    api_->ticket = L"tic/ket";
    api_->domain = L"example.org";
    api_->userId = L"alice";
  }

  // "(none)" tells a key that was never written from a stored empty list, which reads "<ss></ss>".
  std::string Stored() const {
    const auto found = settings_.values.find(mdl::presence::ShortcutManager::kStoreKey);
    return found == settings_.values.end() ? "(none)" : brisol::WideToUtf8(found->second);
  }

  // Starts the manager and waits until the server's first answer is judged.
  void Start() {
    manager_->Start();
    // A failed ASSERT leaves only this function, not the test that called it. A test in which the
    // version stays unknown cannot use this helper, as it would wait the full ten seconds and
    // fail.
    ASSERT_TRUE(testsupport::RunLoopUntil(
        [&] { return manager_->GetVersion() != mdl::presence::ShortcutManager::SHORTCUT_VERSION_UNKNOWN; }, 10s));
  }

  // Waits for a local answer (10 ms on the test's clock).
  void LocalAnswer() {
    // Two clocks are at work: the loop runs for 20 ms of real time, then the test's own clock
    // moves by exactly the delay of a local answer.
    testsupport::RunLoopFor(20ms);
    timers_.Advance(mdl::presence::ShortcutManager::kLocalReplyMs);
  }

  // Members are built in this order and destroyed in reverse. The server needs the directory, and
  // the manager gets a plain pointer to settings_ as well as timers_, so it has to stay last to be
  // gone before them.
  testsupport::TempDir temp_;
  testsupport::FakeServer server_{temp_.Path()};
  Settings settings_;
  testsupport::ManualTimerSource timers_;
  boost::shared_ptr<mdl::HttpManager> http_ = boost::make_shared<mdl::HttpManager>(nullptr, "VozeRudiv-test/1.0");
  boost::shared_ptr<httptest::FakeApiAccess> api_ = boost::make_shared<httptest::FakeApiAccess>();
  boost::shared_ptr<mdl::presence::ShortcutManager> manager_ =
      mdl::presence::ShortcutManager::Create(&settings_, http_, api_, timers_);
};

// The path of the whole list; a single shortcut is at this path followed by a slash and its id.
const char kAll[] = "/api/presence/shortcut/example.org/alice";

// A server that keeps no shortcuts (404): they live in the local settings,
// and every answer comes from there, later than the call.
TEST_F(ShortcutManagerTest, WithoutTheServersShortcutsTheyAreKeptLocally) {
  server_.Script("GET", kAll, FakeAnswer(404));
  Start();
  EXPECT_EQ(manager_->GetVersion(), mdl::presence::ShortcutManager::SHORTCUT_VERSION_V1);
  // The slash of "tic/ket" arrives as %2F; the value compared is the query text before decoding.
  EXPECT_EQ(server_.RequestsTo(kAll).at(0).QueryValue("t"), std::optional<std::string>("tic%2Fket"));

  std::vector<std::pair<long, std::wstring>> results;
  // A deletion answers without a shortcut, so the null case gets a text of its own instead of
  // being dereferenced.
  const auto record = [&](long status, const boost::shared_ptr<IShortcut>& s) {
    results.emplace_back(status, s ? s->GetName() : L"(null)");
  };
  auto created = manager_->CreateShortcut(Make(L"s1", L"Lunch"), record);
  std::vector<std::wstring> listed;
  auto list = manager_->GetShortcuts([&](long status, Shortcuts& shortcuts) {
    results.emplace_back(status, L"list");
    listed = Names(shortcuts);
  });
  // The loop has not run since the two calls, so an answer here could only have come from within
  // them.
  EXPECT_TRUE(results.empty()) << "answered inside the call";
  LocalAnswer();
  // Both answers arrive in the order of the calls, and the list already has the shortcut created
  // just before it. A local creation answers 200, where the server's answer is 201.
  EXPECT_EQ(results, (std::vector<std::pair<long, std::wstring>>{{200, L"Lunch"}, {200, L"list"}}));
  EXPECT_EQ(listed, std::vector<std::wstring>{L"Lunch"});
  EXPECT_NE(Stored().find("<s id=\"s1\"><n>Lunch</n>"), std::string::npos) << Stored();

  results.clear();
  // An update does not create: an unknown id answers 404 and hands back the caller's shortcut, and
  // the cache checked below does not gain it.
  auto unknown = manager_->UpdateShortcut(Make(L"s9", L"Other"), record);
  auto changed = manager_->UpdateShortcut(Make(L"s1", L"Late lunch"), record);
  LocalAnswer();
  EXPECT_EQ(results, (std::vector<std::pair<long, std::wstring>>{{404, L"Other"}, {200, L"Late lunch"}}));
  EXPECT_EQ(Names(manager_->GetCachedShortcuts()), std::vector<std::wstring>{L"Late lunch"});

  results.clear();
  auto deleted = manager_->DeleteShortcut(L"s1", record);
  // The second deletion of the same id is made before the first has answered, and it still finds
  // the shortcut gone: 200, then 404.
  auto again = manager_->DeleteShortcut(L"s1", record);
  LocalAnswer();
  EXPECT_EQ(results, (std::vector<std::pair<long, std::wstring>>{{200, L"(null)"}, {404, L"(null)"}}));
  EXPECT_EQ(Stored(), "<ss></ss>");
  EXPECT_EQ(server_.RequestsTo(kAll).size(), 1u) << "nothing more went to the server";
}

// A server that keeps them: the local ones are created there one by one,
// leave the local store, and the server's list is asked for at the end.
TEST_F(ShortcutManagerTest, TheLocalShortcutsMoveToAServerThatKeepsThem) {
  // The store is filled after the manager was created but before it starts, which is early enough
  // for these shortcuts to be found and moved.
  settings_.values[mdl::presence::ShortcutManager::kStoreKey] =
      brisol::Utf8ToWide(mdl::presence::ShortcutsToV1Xml({Make(L"s1", L"Lunch"), Make(L"s2", L"Home")}));
  const std::string serverList =
      "<presenceShortcuts><presenceShortcut id=\"s2\"><name>Home</name></presenceShortcut>"
      "<presenceShortcut id=\"s1\"><name>Lunch</name></presenceShortcut></presenceShortcuts>";
  // The first answer, an empty list, shows that the server keeps shortcuts; the second is the list
  // asked for after the move.
  server_.Script("GET", kAll, {FakeAnswer(200, "<presenceShortcuts/>"), FakeAnswer(200, serverList)});
  server_.Script("POST", std::string(kAll) + "/<id>", FakeAnswer(201, "<presenceShortcut id=\"s1\"/>"));
  server_.Script("POST", std::string(kAll) + "/s2", FakeAnswer(201, "<presenceShortcut id=\"s2\"/>"));
  Start();
  EXPECT_EQ(manager_->GetVersion(), mdl::presence::ShortcutManager::SHORTCUT_VERSION_V2);
  // The version is known from the first answer, while the move still goes on, so this needs a wait
  // of its own. The local order is Lunch, Home, so seeing Home first means the server's list has
  // arrived.
  ASSERT_TRUE(testsupport::RunLoopUntil(
      [&] { return Names(manager_->GetCachedShortcuts()) == std::vector<std::wstring>{L"Home", L"Lunch"}; }, 10s));
  EXPECT_EQ(Stored(), "<ss></ss>");
  // One request found the version and one followed the whole move; there is none for each shortcut
  // moved.
  EXPECT_EQ(server_.RequestsTo(kAll).size(), 2u);
  const auto posted = server_.RequestsTo(std::string(kAll) + "/s1");
  ASSERT_EQ(posted.size(), 1u);
  EXPECT_EQ(posted[0].method, "POST");
  EXPECT_EQ(posted[0].Header("Content-Type"), std::optional<std::string>("application/xml; charset=utf-8"));
  // The shortcut went through the local store before it was posted, so equal bytes also show that
  // the local form lost none of the fields the server gets.
  EXPECT_EQ(posted[0].body, mdl::presence::ShortcutToXmlDocument(*Make(L"s1", L"Lunch")));
}

// A server that keeps shortcuts and already has some: the first answer,
// the one that finds the server keeps them, is already the user's list,
// with the local ones that are moving there.
TEST_F(ShortcutManagerTest, TheFirstAnswerOfAServerThatKeepsShortcutsIsTheList) {
  settings_.values[mdl::presence::ShortcutManager::kStoreKey] =
      brisol::Utf8ToWide(mdl::presence::ShortcutsToV1Xml({Make(L"s2", L"Home")}));
  server_.Script("GET", kAll,
                 FakeAnswer(200, "<presenceShortcuts><presenceShortcut id=\"s1\"><name>Lunch</name>"
                                 "</presenceShortcut></presenceShortcuts>"));
  server_.Script("POST", std::string(kAll) + "/s2", FakeAnswer(201, "<presenceShortcut id=\"s2\"/>"));
  std::optional<long> status;
  std::vector<std::wstring> listed;
  // Start is not called here: with the version still unknown, asking for the list is enough to
  // send the first request.
  auto list = manager_->GetShortcuts([&](long s, Shortcuts& shortcuts) {
    status = s;
    listed = Names(shortcuts);
  });
  ASSERT_TRUE(testsupport::RunLoopUntil([&] { return status.has_value(); }, 10s));
  EXPECT_EQ(*status, 200);
  EXPECT_EQ(manager_->GetVersion(), mdl::presence::ShortcutManager::SHORTCUT_VERSION_V2);
  // The server's shortcuts come first and the ones still moving follow. By name, Home would come
  // before Lunch, so this joined list is not sorted again.
  EXPECT_EQ(listed, (std::vector<std::wstring>{L"Lunch", L"Home"}));
  EXPECT_EQ(Names(manager_->GetCachedShortcuts()), (std::vector<std::wstring>{L"Lunch", L"Home"}));
}

// A server that fails to answer the first list: nothing is decided, and the
// next list asks it again.
TEST_F(ShortcutManagerTest, AFailedFirstAnswerDecidesNothing) {
  server_.Script("GET", kAll, {FakeAnswer(503), FakeAnswer(404)});
  // Calls the manager directly, because the fixture's Start waits for a version that this test
  // expects to stay unknown.
  manager_->Start();
  ASSERT_TRUE(testsupport::RunLoopUntil([&] { return server_.RequestsTo(kAll).size() == 1; }, 10s));
  // The request is counted before its answer has come back, so the loop runs on for a while to let
  // the manager see the 503.
  testsupport::RunLoopFor(100ms);
  EXPECT_EQ(manager_->GetVersion(), mdl::presence::ShortcutManager::SHORTCUT_VERSION_UNKNOWN);
  std::optional<long> status;
  auto list = manager_->GetShortcuts([&](long s, Shortcuts&) { status = s; });
  ASSERT_TRUE(testsupport::RunLoopUntil([&] { return status.has_value(); }, 10s));
  // The caller gets 200 for the local list, not the server's 404. That 404 only settles the
  // version as V1.
  EXPECT_EQ(*status, 200);
  EXPECT_EQ(manager_->GetVersion(), mdl::presence::ShortcutManager::SHORTCUT_VERSION_V1);
}

// Shortcuts unlike each other in every field the server keeps: what the
// manager posts, served back as the server's list, reads into shortcuts
// that write the same bytes again; and the same through the local store.
boost::shared_ptr<Shortcut> Varied(const std::wstring& id, int durationType, long minutes, int mode,
                                   const std::wstring& number, bool available) {
  auto s = Make(id, L"Caf\u00e9 \u2615 \u00abPause\u00bb & <tea> \"now\"", mode, number);
  s->SetActivityId(L"on-the-phone");
  s->SetAvailable(available);
  s->SetDurationType(durationType);
  s->SetDurationMinutes(minutes);
  // Derives an order from the minutes: 1440 % 7 gives 5, and 0 gives 0.
  s->SetOrder(static_cast<int>(minutes % 7));
  // The prefix is there from the start, so reading the local form does not add to the image id and
  // change the bytes.
  s->SetImageId(L"ic_shortcut_" + id);
  return s;
}

TEST_F(ShortcutManagerTest, WhatIsKeptOnTheServerOrLocallyComesBackByteForByte) {
  // Between them the three use three duration types, three diversion modes and both
  // availabilities. Each pair of mode and number is one that reads back unchanged; DiversionNumber
  // without a number, for example, would come back as another mode.
  const Shortcuts made = {Varied(L"r1", IShortcut::NoEndTime, 0, IShortcut::NoDiversion, L"", true),
                          Varied(L"r2", IShortcut::UntilNextWorkingDay, 0, IShortcut::DiversionNumber,
                                 L"+49 (30) 123-45 \u00e4", false),
                          Varied(L"r3", IShortcut::Minutes, 1440, IShortcut::DiversionWithoutNumber, L"", true)};
  server_.Script("GET", kAll, FakeAnswer(200, "<presenceShortcuts/>"));
  for (const auto& s : made) {
    server_.Script("POST", std::string(kAll) + "/" + brisol::WideToUtf8(s->GetId()), FakeAnswer(201));
  }
  Start();
  ASSERT_EQ(manager_->GetVersion(), mdl::presence::ShortcutManager::SHORTCUT_VERSION_V2);
  int created = 0;
  std::vector<mdl::presence::IShortcutManager::ShortcutSignal::Connection> pending;
  for (const auto& s : made) {
    pending.push_back(manager_->CreateShortcut(s, [&](long status, const boost::shared_ptr<IShortcut>&) {
      // Only a 201 counts, so any other status keeps the total below 3 and the wait below fails.
      created += status == 201;
    }));
  }
  ASSERT_TRUE(testsupport::RunLoopUntil([&] { return created == 3; }, 10s));
  std::map<std::wstring, std::string> posted;
  std::string list = "<presenceShortcuts>";
  for (const auto& s : made) {
    const auto requests = server_.RequestsTo(std::string(kAll) + "/" + brisol::WideToUtf8(s->GetId()));
    ASSERT_EQ(requests.size(), 1u);
    const std::string& body = requests[0].body;
    posted[s->GetId()] = body;
    // An XML declaration may stand only at the start of a document, so each body is cut after its
    // "?>" before it goes into the list.
    list += body.substr(body.find("?>") + 2);
  }
  server_.Script("GET", kAll, FakeAnswer(200, list + "</presenceShortcuts>"));
  std::optional<long> listed;
  auto got = manager_->GetShortcuts([&](long status, Shortcuts&) { listed = status; });
  ASSERT_TRUE(testsupport::RunLoopUntil([&] { return listed.has_value(); }, 10s));
  ASSERT_EQ(*listed, 200);
  // Checked before the loop, which would pass without comparing anything if the cache were empty.
  ASSERT_EQ(manager_->GetCachedShortcuts().size(), made.size());
  for (const auto& s : manager_->GetCachedShortcuts()) {
    // Matched by id, since the list's order need not be the order of posting. An id that was never
    // posted makes at() throw, which fails the test.
    EXPECT_EQ(mdl::presence::ShortcutToXmlDocument(*s), posted.at(s->GetId()));
  }

  // The local store: what was saved there, a manager reads, and saves
  // again unchanged.
  settings_.values[mdl::presence::ShortcutManager::kStoreKey] =
      brisol::Utf8ToWide(mdl::presence::ShortcutsToV1Xml(made));
  const std::string stored = Stored();
  server_.Script("GET", kAll, FakeAnswer(404));
  // A second manager on the same settings finds its version for itself: the server now answers
  // 404, so this one becomes V1 although manager_ is V2.
  auto local = mdl::presence::ShortcutManager::Create(&settings_, http_, api_, timers_);
  local->Start();
  // The fixture's Start works on manager_, so this manager's version is waited for here.
  ASSERT_TRUE(testsupport::RunLoopUntil(
      [&] { return local->GetVersion() == mdl::presence::ShortcutManager::SHORTCUT_VERSION_V1; }, 10s));
  EXPECT_EQ(mdl::presence::ShortcutsToV1Xml(local->GetCachedShortcuts()), stored);
  std::optional<long> updated;
  // Updating with an identical shortcut makes the manager save without changing any content. It is
  // the middle one of three, so the bytes compared below also show that an update keeps its place
  // in the list.
  auto kept = local->UpdateShortcut(made[1], [&](long status, const boost::shared_ptr<IShortcut>&) { updated = status; });
  LocalAnswer();
  EXPECT_EQ(updated, std::optional<long>(200));
  EXPECT_EQ(Stored(), stored);
}

}  // namespace
