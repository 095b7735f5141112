// The address-book store against Evolution Data Server of the test's own:
// one service start per suite, books the suite fills.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include <boost/filesystem/operations.hpp>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "eds_session.h"
#include "engine/addressbook/eds_address_books.h"
#include "engine/addressbook/address_book_helper.h"
#include "engine/addressbook/eds_contact_store.h"
#include "engine/addressbook/number_match.h"
#include "memory_settings.h"
#include "support/glib_loop.h"
#include "support/manual_timer_source.h"
#include "support/temp_dir.h"

namespace {

using mdl::addressbook::EdsContactStore;

// Where the searches run: in the test's process, or in the helper process
// the program uses.
enum class Books { kInProcess, kHelper };

std::shared_ptr<mdl::addressbook::IAddressBookSearcher> Searcher(Books books) {
  return books == Books::kInProcess ? mdl::addressbook::MakeAddressBookSession()
                                    : mdl::addressbook::MakeAddressBookHelper(VOZERUDIV_ADDRESSBOOK_HELPER);
}

std::string BooksName(const ::testing::TestParamInfo<Books>& info) {
  return info.param == Books::kInProcess ? "InProcess" : "Helper";
}

constexpr const char* kSecondBook = "vozerudiv-test-work";

struct Answer {
  std::vector<std::wstring> names;
  std::wstring text;
  std::size_t count = 0;
};

// Every answer and failure a store gives, in order.
struct Recorder {
  std::vector<Answer> answers;
  std::vector<std::wstring> failures;

  ContactStore::ResultSignal::Slot Slot() {
    return [this](const std::vector<Contact>& records, const std::wstring& text) {
      Answer answer;
      answer.text = text;
      answer.count = records.size();
      for (const Contact& record : records) answer.names.push_back(record.fullName);
      std::sort(answer.names.begin(), answer.names.end());
      answers.push_back(answer);
    };
  }
  bool WaitFor(std::size_t n) {
    return testsupport::RunLoopUntil([&] { return answers.size() >= n; }, std::chrono::seconds(20));
  }
};

std::vector<edstest::Person> People() {
  std::vector<edstest::Person> people;
  const auto add = [&people](const std::string& given, const std::string& family, edstest::Person person) {
    person.givenName = given;
    person.familyName = family;
    person.fullName = given + " " + family;
    people.push_back(person);
  };
  edstest::Person p;
  p = {};
  p.business = "+44 20 7946 0018";
  add("Anna", "Berg", p);
  p = {};
  p.mobile = "020 7946 0019";
  add("Annika", "Lund", p);
  p = {};
  p.home = "(020) 7946-0020";
  add("Liam", "O'Brien", p);
  p = {};
  p.org = "50% Discounts";
  p.other = "+1 (555) 010-4477";
  add("Eve", "Percent", p);
  p = {};
  p.org = "500 Club";
  add("Frank", "Fivezero", p);
  p = {};
  p.nickname = "a_b";
  add("Gus", "Under", p);
  p = {};
  p.nickname = "axb";
  add("Hal", "Axb", p);
  p = {};
  p.business = "12345";
  add("Oscar", "Short", p);
  p = {};
  p.business = "794-6021";
  add("Sven", "Seven", p);
  // Names that would end a pasted query.
  p = {};
  add("Quinn", "\") (exists \"uid", p);
  return people;
}

// 1001 people sharing one switchboard number: more than a number search
// keeps.
std::vector<edstest::Person> Bulk() {
  std::vector<edstest::Person> people;
  for (int i = 0; i < 1001; ++i) {
    edstest::Person person;
    const std::string n = std::to_string(10000 + i).substr(1);
    person.givenName = "Bulk";
    person.familyName = "Person" + n;
    person.fullName = "Bulk Person" + n;
    person.business = "+46 70 100 " + n;
    person.other = "08-555 000 00";
    people.push_back(person);
  }
  return people;
}

// The service and its books, started once per process (CTest runs each suite
// in a process of its own) and left to the process's end.
edstest::EdsSession& Eds() {
  static const std::unique_ptr<edstest::EdsSession> eds = [] {
    auto session = std::make_unique<edstest::EdsSession>();
    session->Add(People());
    session->Add(Bulk());
    edstest::Person hidden;
    hidden.givenName = "Zed";
    hidden.familyName = "Hidden";
    hidden.fullName = "Zed Hidden";
    hidden.business = "+41 44 668 1800";
    session->Add({hidden}, kSecondBook);
    return session;
  }();
  return *eds;
}

class AddressBookSearch : public ::testing::TestWithParam<Books> {
 protected:
  static void SetUpTestSuite() { Eds(); }

  Answer Find(const std::wstring& text, bool byName, bool extended = false) {
    Recorder recorder;
    store_.SetExtendedSearch(extended);
    const auto connection = byName ? store_.Lookup(text, recorder.Slot()) : store_.ReverseLookup(text, recorder.Slot());
    EXPECT_TRUE(recorder.WaitFor(1)) << "no answer for " << brisol::WideToUtf8(text);
    EXPECT_EQ(1u, recorder.answers.size());
    return recorder.answers.empty() ? Answer() : recorder.answers.front();
  }

  mediatest::MemorySettings settings_;
  EdsContactStore store_{Searcher(GetParam()), settings_, mdl::GlibTimerSource()};
};

TEST_P(AddressBookSearch, FindsNamesByTheirBeginningsOrWithExtendedSearchAnywhereInEveryBook) {
  const struct {
    const wchar_t* text;
    bool extended;
    std::vector<std::wstring> names;
  } cases[] = {
      {L"Anna", false, {L"Anna Berg"}},
      {L"ann", false, {L"Anna Berg", L"Annika Lund"}},
      // Two words in two different names, in either order.
      {L"anna berg", false, {L"Anna Berg"}},
      {L"Berg Anna", false, {L"Anna Berg"}},
      {L"Anna Lund", false, {}},
      {L"  Anna  ", false, {L"Anna Berg"}},
      // The company and the nickname are names too.
      {L"500", false, {L"Frank Fivezero"}},
      // Apostrophes, "%" and "_" are plain characters.
      {L"O'Brien", false, {L"Liam O'Brien"}},
      {L"liam o'b", false, {L"Liam O'Brien"}},
      {L"50%", false, {L"Eve Percent"}},
      {L"a_b", false, {L"Gus Under"}},
      {L"%", false, {}},
      // Text that would close a pasted query and match everyone.
      {L"x\") (exists \"uid", false, {}},
      {L"Quinn", false, {L"Quinn \") (exists \"uid"}},
      // Inside a name only with extended search, which also reads the
      // second book.
      {L"erg", false, {}},
      {L"erg", true, {L"Anna Berg"}},
      {L"Zed", false, {}},
      {L"Zed", true, {L"Zed Hidden"}},
      {L"idde", true, {L"Zed Hidden"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(brisol::WideToUtf8(c.text));
    const Answer answer = Find(c.text, true, c.extended);
    EXPECT_EQ(c.names, answer.names);
    EXPECT_EQ(c.text, answer.text);
  }
}

TEST_P(AddressBookSearch, FindsCallersByNumberInItsWrittenForms) {
  const struct {
    const wchar_t* number;
    std::vector<std::wstring> names;
  } cases[] = {
      // Stored "+44 20 7946 0018".
      {L"+442079460018", {L"Anna Berg"}},
      {L"+44 20 7946 0018", {L"Anna Berg"}},
      // The stored international form is longer than the national one
      // looked up: never taken.
      {L"02079460018", {}},
      // Stored "020 7946 0019" and "(020) 7946-0020": the caller's
      // international form ends like them.
      {L"+442079460019", {L"Annika Lund"}},
      {L"+44 (20) 7946-0020", {L"Liam O'Brien"}},
      // A caller's address: its user part is the number.
      {L"sip:+442079460020@example.org", {L"Liam O'Brien"}},
      {L"+442079460019@127.0.0.1", {L"Annika Lund"}},
      {L"tel:+44-20-7946-0018;phone-context=x", {L"Anna Berg"}},
      {L"anna@example.org", {}},
      // Stored "+1 (555) 010-4477".
      {L"+15550104477", {L"Eve Percent"}},
      // Short numbers match only whole.
      {L"12345", {L"Oscar Short"}},
      {L"12346", {}},
      {L"112345", {}},
      // Seven characters stored ("794-6021"): the last six count.
      {L"0207946021", {L"Sven Seven"}},
      {L"0207946022", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(brisol::WideToUtf8(c.number));
    const Answer answer = Find(c.number, false);
    EXPECT_EQ(c.names, answer.names);
    EXPECT_EQ(c.number, answer.text);
  }
}

TEST_P(AddressBookSearch, KeepsTwentyNamesAndAThousandNumbers) {
  EXPECT_EQ(EdsContactStore::kNameLimit, Find(L"Bulk", true).count);
  const Answer switchboard = Find(L"+46 8 555 000 00", false);
  EXPECT_EQ(EdsContactStore::kNumberLimit, switchboard.count);
  EXPECT_EQ(L"Bulk Person0000", switchboard.names.front());
}

TEST_P(AddressBookSearch, AnswersNothingToSearchForFromTheLoopWithAnEmptyText) {
  for (const auto& [text, byName] : {std::pair<std::wstring, bool>{L"", true}, {L"   ", true}, {L"( ) -", false}}) {
    Recorder recorder;
    const auto connection = byName ? store_.Lookup(text, recorder.Slot()) : store_.ReverseLookup(text, recorder.Slot());
    EXPECT_TRUE(recorder.answers.empty()) << "answered inside the call";
    ASSERT_TRUE(recorder.WaitFor(1));
    EXPECT_EQ(0u, recorder.answers.front().count);
    EXPECT_EQ(L"", recorder.answers.front().text);
  }
}

TEST_P(AddressBookSearch, ANewSearchCancelsTheOneBefore) {
  Recorder first;
  Recorder second;
  const auto a = store_.Lookup(L"Anna", first.Slot());
  const auto b = store_.ReverseLookup(L"+442079460019", second.Slot());
  ASSERT_TRUE(second.WaitFor(1));
  // A third search, answered after anything the first could still send.
  Recorder third;
  const auto c = store_.Lookup(L"Liam", third.Slot());
  ASSERT_TRUE(third.WaitFor(1));
  // Every slot still connected hears every answer; the first search never
  // answers.
  ASSERT_EQ(2u, first.answers.size());
  EXPECT_EQ(L"+442079460019", first.answers[0].text);
  EXPECT_EQ(std::vector<std::wstring>{L"Annika Lund"}, first.answers[0].names);
  EXPECT_EQ(L"Liam", first.answers[1].text);
  EXPECT_EQ(1u, third.answers.size());
  EXPECT_TRUE(first.failures.empty());
}

TEST_P(AddressBookSearch, IsInstalledOnceTheServiceAnswersAndFollowsTheUsersSwitch) {
  Find(L"Anna", true);
  EXPECT_TRUE(store_.IsInstalled());
  EXPECT_TRUE(store_.IsEnabled());
  EXPECT_TRUE(store_.SetEnabled(false));
  EXPECT_FALSE(store_.IsEnabled());
  EXPECT_EQ(L"0", settings_.GetString(EdsContactStore::kEnabledKey));
  EXPECT_TRUE(store_.SetEnabled(true));
  EXPECT_TRUE(store_.IsEnabled());
}

// With the program's Evolution module to link, the switch links it; a user
// who never chose gets it with the first store, as installing the program
// would.
TEST_P(AddressBookSearch, TheSwitchPutsTheMailClientsModuleInPlace) {
  namespace fs = boost::filesystem;
  testsupport::TempDir dir;
  for (const char* file : {"module-vozerudiv.so", "appsettings.dat", "vozerudiv"}) {
    std::ofstream((dir.Path() / file).string()) << file;
  }
  fs::create_directories(dir.Path() / "evolution");
  const fs::path user = dir.Path() / "user";
  const auto module = std::make_shared<mdl::addressbook::EvolutionModuleLink>(
      mdl::addressbook::EvolutionModuleLink::Files{(dir.Path() / "module-vozerudiv.so").string(),
                                                    (dir.Path() / "appsettings.dat").string(),
                                                    (dir.Path() / "vozerudiv").string()},
      (dir.Path() / "evolution").string(), user.string());
  mediatest::MemorySettings settings;
  EdsContactStore store(Searcher(GetParam()), settings, mdl::GlibTimerSource(), EdsContactStore::kTimeoutMs, module);
  EXPECT_EQ(L"1", settings.GetString(EdsContactStore::kEnabledKey));
  EXPECT_TRUE(fs::is_symlink(user / "module-vozerudiv.so"));
  Recorder recorder;
  const auto connection = store.Lookup(L"Anna", recorder.Slot());
  ASSERT_TRUE(recorder.WaitFor(1));
  EXPECT_TRUE(store.IsEnabled());

  // Taken away by hand: the switch reads off, and on again links it again.
  fs::remove(user / "module-vozerudiv.so");
  EXPECT_FALSE(store.IsEnabled());
  EXPECT_TRUE(store.SetEnabled(true));
  EXPECT_TRUE(store.IsEnabled());
  EXPECT_TRUE(fs::is_symlink(user / "module-vozerudiv.so"));

  EXPECT_TRUE(store.SetEnabled(false));
  EXPECT_FALSE(store.IsEnabled());
  EXPECT_FALSE(fs::exists(user / "module-vozerudiv.so"));
  EXPECT_EQ(L"0", settings.GetString(EdsContactStore::kEnabledKey));
  // The user's choice holds for the next store.
  EdsContactStore next(Searcher(GetParam()), settings, mdl::GlibTimerSource(), EdsContactStore::kTimeoutMs, module);
  EXPECT_FALSE(fs::exists(user / "module-vozerudiv.so"));
  EXPECT_FALSE(next.IsEnabled());
}

// The service stops answering or goes away while a search waits.
class AddressBookOutage : public ::testing::TestWithParam<Books> {
 protected:
  static void SetUpTestSuite() { Eds(); }
  void SetUp() override {
    failed_ = store_.ConnectOnFailure(
        [this](const std::wstring& text, const std::wstring& message, int) { failures_.push_back({text, message}); });
  }
  void SearchUntilFound() {
    Recorder found;
    const auto connection = store_.ReverseLookup(L"+442079460018", found.Slot());
    ASSERT_TRUE(testsupport::RunLoopUntil([&] {
      return !found.answers.empty();
    }, std::chrono::seconds(20)));
    ASSERT_EQ(std::vector<std::wstring>{L"Anna Berg"}, found.answers.front().names);
  }

  edstest::EdsSession& eds_ = Eds();
  mediatest::MemorySettings settings_;
  testsupport::ManualTimerSource timers_;
  EdsContactStore store_{Searcher(GetParam()), settings_, timers_};
  std::vector<std::pair<std::wstring, std::wstring>> failures_;
  ContactStore::FailureSignal::Connection failed_;
};


TEST_P(AddressBookOutage, ASilentServiceEndsTheSearchAtTheTimeOut) {
  SearchUntilFound();
  const pid_t server = eds_.FactoryPid();
  ASSERT_GT(server, 0);
  ASSERT_EQ(0, kill(server, SIGSTOP));
  Recorder recorder;
  const auto connection = store_.ReverseLookup(L"+44 20 7946 0018", recorder.Slot());
  testsupport::RunLoopFor(std::chrono::milliseconds(50));
  EXPECT_TRUE(recorder.answers.empty());
  timers_.Advance(EdsContactStore::kTimeoutMs);
  kill(server, SIGCONT);
  ASSERT_EQ(1u, recorder.answers.size());
  EXPECT_EQ(0u, recorder.answers.front().count);
  EXPECT_EQ(L"+44 20 7946 0018", recorder.answers.front().text);
  ASSERT_EQ(1u, failures_.size());
  EXPECT_EQ(L"+44 20 7946 0018", failures_.front().first);
  EXPECT_EQ(L"The address book did not answer within 10 s", failures_.front().second);
  // The late answer of the service is dropped; the next search is answered.
  SearchUntilFound();
  EXPECT_EQ(1u, failures_.size());
}

TEST_P(AddressBookOutage, TheServiceGoneMidSearchIsAFailureAndAStartedServiceIsFoundAgain) {
  SearchUntilFound();
  const pid_t server = eds_.FactoryPid();
  ASSERT_GT(server, 0);
  // Held, so the search is surely still waiting when the service dies.
  ASSERT_EQ(0, kill(server, SIGSTOP));
  Recorder recorder;
  const auto connection = store_.Lookup(L"Anna", recorder.Slot());
  testsupport::RunLoopFor(std::chrono::milliseconds(50));
  eds_.KillFactory();
  ASSERT_TRUE(recorder.WaitFor(1));
  EXPECT_EQ(0u, recorder.answers.front().count);
  EXPECT_EQ(L"Anna", recorder.answers.front().text);
  ASSERT_EQ(1u, failures_.size());
  EXPECT_EQ(L"Anna", failures_.front().first);
  EXPECT_NE(std::wstring::npos, failures_.front().second.find(L"The address book failed to search"))
      << brisol::WideToUtf8(failures_.front().second);
  // The time-out never ran: the service's end was reported.
  EXPECT_EQ(0u, timers_.Pending());

  eds_.StartFactory();
  SearchUntilFound();
  EXPECT_EQ(1u, failures_.size());
}

INSTANTIATE_TEST_SUITE_P(Books, AddressBookSearch, ::testing::Values(Books::kInProcess, Books::kHelper), BooksName);
INSTANTIATE_TEST_SUITE_P(Books, AddressBookOutage, ::testing::Values(Books::kInProcess, Books::kHelper), BooksName);

TEST(AddressBookNumbers, MatchTheLastDigitsOfNumbersNoLongerThanTheCallers) {
  const struct {
    const wchar_t* lookedUp;
    const wchar_t* stored;
    bool match;
  } cases[] = {
      // Ten digits looked up, nine stored with blanks: the last eight count.
      {L"0812345678", L"8 12 34 56 78", true},
      {L"0812345678", L"8 12 34 56 79", false},
      // Eleven stored: longer than the caller's.
      {L"0812345678", L"008 12 34 56 78", false},
      // Nine looked up, seven stored with a dash: the last six count.
      {L"012345678", L"234-5678", true},
      {L"012345678", L"134-5678", true},
      {L"012345678", L"234-5679", false},
      // Five: only the same five.
      {L"12345", L"12345", true},
      {L"12345", L"12346", false},
      {L"12345", L"123456", false},
      // The caller's blanks do not count either.
      {L"08 1234 5678", L"0812345678", true},
      {L"", L"12345", false},
      {L"12345", L"(-)", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.match, mdl::addressbook::NumbersMatch(c.lookedUp, c.stored))
        << brisol::WideToUtf8(c.lookedUp) << " / " << brisol::WideToUtf8(c.stored);
  }
}

// The program's helper process itself: it dies, hangs, is missing or sends
// what cannot be read, and every search still ends once.
class AddressBookHelperFaults : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { Eds(); }
  void SetUp() override {
    failed_ = store_.ConnectOnFailure(
        [this](const std::wstring& text, const std::wstring& message, int) { failures_.push_back({text, message}); });
  }
  // Anna Berg found by her number; the helper that answered.
  pid_t SearchUntilFound() {
    Recorder found;
    const auto connection = store_.ReverseLookup(L"+442079460018", found.Slot());
    EXPECT_TRUE(found.WaitFor(1));
    EXPECT_EQ(std::vector<std::wstring>{L"Anna Berg"}, found.answers.empty() ? std::vector<std::wstring>()
                                                                               : found.answers.front().names);
    const std::vector<pid_t> helpers = Helpers();
    EXPECT_EQ(1u, helpers.size());
    return helpers.empty() ? -1 : helpers.front();
  }
  // The helper processes of this process (their names cut to 15 bytes).
  static std::vector<pid_t> Helpers() {
    std::vector<pid_t> found;
    for (const auto& entry : boost::filesystem::directory_iterator("/proc")) {
      std::ifstream stat((entry.path() / "stat").string());
      std::string line;
      if (!std::getline(stat, line)) continue;
      const auto open = line.find('(');
      const auto close = line.rfind(')');
      if (open == std::string::npos || close == std::string::npos) continue;
      std::istringstream rest(line.substr(close + 2));
      char state = 0;
      pid_t parent = 0;
      rest >> state >> parent;
      if (parent == getpid() && state != 'Z' &&
          line.substr(open + 1, close - open - 1) == std::string(mdl::addressbook::kAddressBookHelperName).substr(0, 15)) {
        found.push_back(static_cast<pid_t>(std::stol(entry.path().filename().string())));
      }
    }
    return found;
  }

  edstest::EdsSession& eds_ = Eds();
  mediatest::MemorySettings settings_;
  testsupport::ManualTimerSource timers_;
  EdsContactStore store_{mdl::addressbook::MakeAddressBookHelper(VOZERUDIV_ADDRESSBOOK_HELPER), settings_, timers_};
  std::vector<std::pair<std::wstring, std::wstring>> failures_;
  ContactStore::FailureSignal::Connection failed_;
};

TEST_F(AddressBookHelperFaults, AHelperThatDiesMidSearchEndsItAndTheNextSearchStartsAnother) {
  const pid_t first = SearchUntilFound();
  ASSERT_GT(first, 0);
  // The service held, so the helper's search surely waits when it dies.
  const pid_t server = eds_.FactoryPid();
  ASSERT_EQ(0, kill(server, SIGSTOP));
  Recorder recorder;
  const auto connection = store_.Lookup(L"Anna", recorder.Slot());
  ASSERT_EQ(0, kill(first, SIGKILL));
  ASSERT_TRUE(recorder.WaitFor(1));
  kill(server, SIGCONT);
  EXPECT_EQ(0u, recorder.answers.front().count);
  EXPECT_EQ(L"Anna", recorder.answers.front().text);
  ASSERT_EQ(1u, failures_.size());
  EXPECT_EQ(L"The address-book helper ended", failures_.front().second);
  EXPECT_EQ(0u, timers_.Pending());
  const pid_t second = SearchUntilFound();
  EXPECT_NE(first, second);
  EXPECT_EQ(1u, failures_.size());
}

TEST_F(AddressBookHelperFaults, AHungHelperEndsTheSearchAtTheTimeOutAndIsReplaced) {
  const pid_t first = SearchUntilFound();
  ASSERT_GT(first, 0);
  ASSERT_EQ(0, kill(first, SIGSTOP));
  Recorder recorder;
  const auto connection = store_.ReverseLookup(L"+442079460019", recorder.Slot());
  timers_.Advance(EdsContactStore::kTimeoutMs);
  ASSERT_EQ(1u, recorder.answers.size());
  EXPECT_EQ(0u, recorder.answers.front().count);
  ASSERT_EQ(1u, failures_.size());
  EXPECT_EQ(L"The address book did not answer within 10 s", failures_.front().second);
  // Not left stopped beside the program.
  EXPECT_TRUE(Helpers().empty());
  EXPECT_NE(first, SearchUntilFound());
  EXPECT_EQ(1u, failures_.size());
}

TEST(AddressBookHelperStart, AMissingOrGarbledHelperIsAFailureFromTheLoop) {
  Eds();
  testsupport::TempDir folder;
  // Answers with a length far beyond any frame, then sits.
  const std::string garbled = (folder.Path() / "garbled").string();
  {
    std::ofstream script(garbled);
    script << "#!/bin/sh\nprintf 'zzzzzzzz' >&3\nexec sleep 60\n";
  }
  ASSERT_EQ(0, chmod(garbled.c_str(), 0700));
  const struct {
    std::string program;
    bool installed;
    std::wstring failure;
  } cases[] = {
      {(folder.Path() / "missing").string(), false, L"The address-book helper cannot be started: there is no "},
      {garbled, true, L"The address-book helper sent what cannot be read"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.program);
    mediatest::MemorySettings settings;
    EdsContactStore store(mdl::addressbook::MakeAddressBookHelper(c.program), settings, mdl::GlibTimerSource());
    EXPECT_EQ(c.installed, store.IsInstalled());
    std::vector<std::wstring> failures;
    const auto failed = store.ConnectOnFailure(
        [&failures](const std::wstring&, const std::wstring& message, int) { failures.push_back(message); });
    Recorder recorder;
    const auto connection = store.Lookup(L"Anna", recorder.Slot());
    EXPECT_TRUE(recorder.answers.empty()) << "answered inside the call";
    ASSERT_TRUE(recorder.WaitFor(1));
    EXPECT_EQ(0u, recorder.answers.front().count);
    ASSERT_EQ(1u, failures.size());
    EXPECT_EQ(0u, failures.front().find(c.failure)) << brisol::WideToUtf8(failures.front());
  }
}

}  // namespace
