/*
 * Drives the settings manager through real files in a temporary folder and checks what callers,
 * listeners and the file itself get to see. Most tests write through one manager, then open a
 * second on the same path, which knows only what reached the disk. Batches commit when they go out
 * of scope, so the inner braces mark the moment of the commit and must stay where they are.
 * Protection comes from a fake whose sealed form can be computed, and the last tests break writes
 * off part way to check that the previous file survives.
 */
#include "settings/settings_manager.h"

#include <algorithm>
#include <climits>
#include <csignal>
#include <fstream>
#include <map>
#include <memory>
#include <regex>
#include <sstream>
#include <stdexcept>

#include <boost/filesystem.hpp>
#include <boost/make_shared.hpp>
#include <gtest/gtest.h>
#include <sys/resource.h>

#include "brisolutils/base64.h"
#include "brisolutils/engine_constants.h"
#include "brisolutils/text_conversions.h"
#include "engine/settings/setting_not_found.h"
#include "engine/settings/settings_batch.h"
#include "fake_security.h"
#include "platform/linux/user_key_security.h"
#include "support/files.h"
#include "support/temp_dir.h"

namespace {

namespace fs = boost::filesystem;
using settingstest::FakeSecurity;

// Sorted, because directory iteration has no defined order and the callers compare whole lists or
// pick an entry by its index.
std::vector<std::string> FolderEntries(const fs::path& folder) {
  std::vector<std::string> names;
  for (fs::directory_iterator it(folder), end; it != end; ++it) {
    names.push_back(it->path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

void DoNothing() {}

class SettingsManagerTest : public ::testing::Test {
 protected:
  // The concrete type is kept, not the interface, so that a test can make encryption fail while a
  // manager is already using this same object.
  SettingsManagerTest() : alice_(boost::make_shared<FakeSecurity>("alice")) {}

  // The configuration folder does not exist yet: the first write makes it.
  fs::path Folder() const { return dir_.Path() / "config"; }
  fs::path File() const { return Folder() / "config.dat"; }
  std::string FileText() const { return testsupport::ReadFile(File()); }

  // Each call builds a new manager on the same file, so a value found through a second one has
  // passed through the disk. Without an argument it shares alice_; passing another object
  // simulates a different user opening the same file.
  std::unique_ptr<mdl::SettingsManager> Open(boost::shared_ptr<mdl::ISecurity> security = nullptr) const {
    return std::make_unique<mdl::SettingsManager>(mdl::SettingsLocation{File(), dir_.Path() / "data"},
                                                  security ? security : alice_);
  }

  testsupport::TempDir dir_;
  boost::shared_ptr<FakeSecurity> alice_;
};

TEST_F(SettingsManagerTest, ValuesSurviveAReopenExactlyAsWritten) {
  const std::map<std::wstring, std::wstring> values = {
      {L"/general/view", L"Standard2"},
      {L"/general/empty", L""},
      {L"/general/spaces", L"  leading and trailing  "},
      {L"/general/escapes", L"line1\nline2\ttab \"quoted\" back\\slash"},
      {L"/general/variables", L"$HOME ${USER} %PATH%"},
      {L"/general/markers", L"#not a comment ;nor this =nor [this]"},
      {L"/general/unicode", L"Grüße ☎ 电话"},
      {L"/shortcuts/presenceShortcuts", L"<ss><s id=\"1\"/></ss>"},
      {L"/view/main/x", L"-20"},
  };
  {
    // Destruction runs in reverse order: the batch commits first, while the manager it refers to
    // still exists, and then the manager goes. The reopened one below can therefore draw on
    // nothing but the file.
    auto settings = Open();
    mdl::SettingsBatch batch(*settings, true);
    for (const auto& value : values) {
      batch.SetString(value.first, value.second);
    }
  }
  auto reopened = Open();
  for (const auto& value : values) {
    EXPECT_EQ(reopened->GetString(value.first), value.second) << brisol::WideToUtf8(value.first);
  }
  EXPECT_EQ(reopened->GetInt(L"/view/main/x", 0), -20);
}

TEST_F(SettingsManagerTest, KeysNameOneSettingWithOrWithoutLeadingSlashAndInAnyCase) {
  auto settings = Open();
  settings->SetString(L"general/test-mode-proxy", L"proxy.example");
  EXPECT_EQ(settings->GetString(L"/general/test-mode-proxy"), L"proxy.example");
  EXPECT_EQ(settings->GetString(L"/GENERAL/Test-Mode-Proxy"), L"proxy.example");
  // Overwriting under a third spelling must hit the same entry. Were it stored as a second one,
  // the reopened file could return either value.
  settings->SetString(L"/General/TEST-MODE-PROXY", L"other.example");
  EXPECT_EQ(Open()->GetString(L"general/test-mode-proxy"), L"other.example");
}

TEST_F(SettingsManagerTest, ReadsGiveTheDefaultForMissingOrUnfitValues) {
  struct Row {
    const wchar_t* stored;  // null: no value
    int intDefault;
    int expectedInt;
    bool boolDefault;
    bool expectedBool;
  };
  // The limits of int decide the last two rows: 2147483648 is one more than INT_MAX and gives the
  // default 7, while -2147483648 is exactly INT_MIN and is returned. As a bool, the oversized
  // number still reads as true, so the two readers don't share one range check.
  const Row rows[] = {
      {nullptr, 7, 7, true, true},     {L"42", 7, 42, false, true},         {L"-5", 7, -5, false, true},
      {L"0", 7, 0, true, false},       {L"true", 7, 7, false, true},        {L"FALSE", 7, 7, true, false},
      {L"yes", 7, 7, true, true},      {L"", 7, 7, false, false},           {L"12abc", 7, 7, true, true},
      {L" 3", 7, 7, false, false},     {L"2147483648", 7, 7, false, true},  {L"-2147483648", 7, INT_MIN, false, true},
  };
  auto settings = Open();
  int index = 0;
  for (const Row& row : rows) {
    // Every row gets a key of its own, value1, value2 and so on, so the row without a stored value
    // really reads a key that was never set.
    const std::wstring key = L"/general/value" + std::to_wstring(++index);
    if (row.stored) {
      settings->SetString(key, row.stored);
    }
    const std::string label = row.stored ? brisol::WideToUtf8(row.stored) : "(none)";
    EXPECT_EQ(settings->GetInt(key, row.intDefault), row.expectedInt) << label;
    EXPECT_EQ(settings->GetBool(key, row.boolDefault), row.expectedBool) << label;
  }
  EXPECT_THROW(settings->GetString(L"/general/missing"), mdl::SettingNotFound);
  EXPECT_EQ(settings->GetString(L"/general/missing", L"fallback"), L"fallback");
}

TEST_F(SettingsManagerTest, KeysThatWouldLeaveTheirSectionAreRefused) {
  auto settings = Open();
  const std::wstring escapes[] = {
      L"/configuration/tickets/../../server/user-pwd",
      L"/view/./x",
      L"/view//x",
      L"/view/x/",
      L"/view/a b/x",
      L"/view/ä/x",
      L"",
  };
  for (const std::wstring& key : escapes) {
    const std::string label = brisol::WideToUtf8(key);
    EXPECT_THROW(settings->SetString(key, L"planted"), std::invalid_argument) << label;
    mdl::SettingsBatch batch(*settings, true);
    // The batch refuses the key at the call and not at the commit, which happens in a destructor
    // where an exception could not reach the caller.
    EXPECT_THROW(batch.SetString(key, L"planted"), std::invalid_argument) << label;
    EXPECT_THROW(settings->GetString(key), std::invalid_argument) << label;
    // Reads that are given a default treat a malformed key like a missing value, while the read
    // without one throws std::invalid_argument, distinct from SettingNotFound.
    EXPECT_EQ(settings->GetString(key, L"default"), L"default") << label;
    EXPECT_EQ(settings->GetInt(key, 3), 3) << label;
    EXPECT_THROW(settings->ConnectOnChanged(key, &DoNothing), std::invalid_argument) << label;
  }
  // The first key in the table would resolve to this one if ".." were followed. Both lookups must
  // find nothing, which shows that the refused writes were not stored under a shortened key
  // either.
  EXPECT_THROW(settings->GetString(L"/server/user-pwd"), mdl::SettingNotFound);
  EXPECT_THROW(settings->GetString(L"/view/x"), mdl::SettingNotFound);
}

TEST_F(SettingsManagerTest, ABatchTakesEffectWhenItEndsWithItsLastValuePerKey) {
  auto settings = Open();
  settings->SetString(L"/general/view", L"Standard2");
  {
    mdl::SettingsBatch batch(*settings, true);
    batch.SetString(L"/general/view", L"Attendant");
    batch.SetInt(L"/view/main/w", 800);
    batch.SetBool(L"/general/handle-callto", false);
    // A null pointer is stored as an empty string. The key then exists, so the read without a
    // default further down returns "" and does not throw.
    batch.SetString(L"/general/label", static_cast<const wchar_t*>(nullptr));
    // The same key as the first write once case is folded, so this value replaces "Attendant"
    // inside the batch.
    batch.SetString(L"/GENERAL/VIEW", L"AcdAgent");
    // Until the batch ends, reads give the old state: the earlier value for a changed key, and
    // SettingNotFound for a new one.
    EXPECT_EQ(settings->GetString(L"/general/view"), L"Standard2");
    EXPECT_THROW(settings->GetString(L"/view/main/w"), mdl::SettingNotFound);
  }
  auto reopened = Open();
  EXPECT_EQ(reopened->GetString(L"/general/view"), L"AcdAgent");
  EXPECT_EQ(reopened->GetInt(L"/view/main/w", 0), 800);
  EXPECT_FALSE(reopened->GetBool(L"/general/handle-callto", true));
  EXPECT_EQ(reopened->GetString(L"/general/label"), L"");
}

TEST_F(SettingsManagerTest, ListenersHearOnceForEachCommitThatChangesTheirKeys) {
  auto settings = Open();
  // "/server/addr" is the start of "/server/address" as text but not a parent component, so it
  // must stay silent throughout. The upper-case entry checks that listeners are matched by folded
  // key.
  const std::wstring watched[] = {L"/server", L"/server/address", L"/SERVER/USER-NAME", L"/server/addr", L"/general"};
  std::map<std::wstring, int> calls;
  std::vector<mdl::ISettingsManager::ChangeSignal::Connection> connections;
  for (const std::wstring& key : watched) {
    // The key is captured by value, since the lambda outlives the loop pass. Counts are kept under
    // the spelling used for registering, which is why the expected maps contain
    // "/SERVER/USER-NAME".
    connections.push_back(settings->ConnectOnChanged(key, [&calls, key] { ++calls[key]; }));
  }

  struct Step {
    const char* what;
    std::vector<std::pair<std::wstring, std::wstring>> writes;
    bool persist;
    std::map<std::wstring, int> expected;
  };
  const Step steps[] = {
      {"two server keys",
       {{L"/server/address", L"https://pbx"}, {L"/server/user-name", L"bob"}},
       true,
       {{L"/server", 1}, {L"/server/address", 1}, {L"/SERVER/USER-NAME", 1}}},
      {"the same values again", {{L"/server/address", L"https://pbx"}, {L"/server/user-name", L"bob"}}, true, {}},
      {"a key that only shares the prefix text", {{L"/server/address2", L"x"}}, true, {{L"/server", 1}}},
      {"in memory only", {{L"/server/address", L"https://other"}}, false, {{L"/server", 1}, {L"/server/address", 1}}},
      {"persisting the value held in memory", {{L"/server/address", L"https://other"}}, true, {}},
      {"a deeper key", {{L"/general/sub/key", L"1"}}, true, {{L"/general", 1}}},
  };
  for (const Step& step : steps) {
    calls.clear();
    {
      mdl::SettingsBatch batch(*settings, step.persist);
      for (const auto& write : step.writes) {
        batch.SetString(write.first, write.second);
      }
    }
    // A listener enters the map with its first call, so comparing whole maps also catches calls
    // that no row expects.
    EXPECT_EQ(calls, step.expected) << step.what;
  }

  // Dropping the connection objects ends the subscriptions; the write that follows must reach
  // nobody.
  connections.clear();
  calls.clear();
  settings->SetString(L"/server/address", L"https://third");
  EXPECT_TRUE(calls.empty());
}

TEST_F(SettingsManagerTest, ListenersSeeTheCommittedValuesAndOneFailingListenerStopsNoOther) {
  auto settings = Open();
  std::wstring seenAddress;
  std::wstring seenName;
  int failingCalls = 0;
  // The returned connection has to be held in a variable, since a discarded one would disconnect
  // at once. This listener is registered ahead of the reading one, and its exception must neither
  // stop the other nor come out of the batch.
  auto failing = settings->ConnectOnChanged(L"/server/address", [&failingCalls] {
    ++failingCalls;
    throw std::runtime_error("listener fault");
  });
  // Reads back through the manager from inside the notification. Both values have to be there, so
  // listeners may run only after the whole batch is applied, and reading from a listener must not
  // block.
  auto reading = settings->ConnectOnChanged(L"/server", [&] {
    seenAddress = settings->GetString(L"/server/address");
    seenName = settings->GetString(L"/server/user-name");
  });
  {
    mdl::SettingsBatch batch(*settings, true);
    batch.SetString(L"/server/address", L"https://pbx");
    batch.SetString(L"/server/user-name", L"bob");
  }
  EXPECT_EQ(failingCalls, 1);
  EXPECT_EQ(seenAddress, L"https://pbx");
  EXPECT_EQ(seenName, L"bob");
}

TEST_F(SettingsManagerTest, CredentialsAreStoredProtectedAndOpenOnlyWithTheUsersKey) {
  const std::wstring keys[] = {
      L"/server/user-pwd",
      L"/activationdlg/server/user-pwd",
      L"/server/exchange/user-pwd",
      L"/configuration/tickets/CALLS",
      L"/configuration/tickets/CALL_RECORDING",
      L"/configuration/tickets/ANY_API_THE_SERVER_NAMES",
      L"/server/device-activation-info",
      L"/engine/confData",
      L"server/user-name",
      L"/SERVER/USER-PWD",
  };
  auto settings = Open();
  settings->SetString(L"/server/address", L"https://clear.example");
  for (const std::wstring& key : keys) {
    const std::string label = brisol::WideToUtf8(key);
    // The key is part of the secret, so a search of the file can't be satisfied by the value of an
    // earlier row.
    const std::wstring secret = L"s3cr€t-" + key;
    settings->SetString(key, secret);

    const std::string file = FileText();
    EXPECT_EQ(file.find(brisol::WideToUtf8(secret)), std::string::npos) << label;
    // Not finding the clear text would also be true of a value that was never written. Finding the
    // Base64 form of the sealed text proves that it was stored, and stored through the security
    // object.
    EXPECT_NE(file.find(mdl::EncodeBase64(alice_->Seal(secret))), std::string::npos) << label;
    EXPECT_EQ(settings->GetString(key), secret) << label;
    EXPECT_EQ(Open()->GetString(key), secret) << label;

    auto asMallory = Open(boost::make_shared<FakeSecurity>("mallory"));
    // A value sealed for someone else reads as if it were not set: the plain read throws
    // SettingNotFound and the other one returns its default. No undecipherable text is handed to
    // the caller.
    EXPECT_THROW(asMallory->GetString(key), mdl::SettingNotFound) << label;
    EXPECT_EQ(asMallory->GetString(key, L"default"), L"default") << label;
  }
  // An ordinary setting stays readable in the file, so the checks above do not pass merely because
  // everything is encoded.
  EXPECT_NE(FileText().find("https://clear.example"), std::string::npos);
}

TEST_F(SettingsManagerTest, CredentialsOpenWithTheRealUserKeyOnly) {
  // The same round trip with the real implementation, its key file placed in the temporary folder.
  // A second object on "own.key" opens the value again, while one on "other.key" gets the default.
  const auto own = boost::make_shared<mdl::UserKeySecurity>(dir_.Path() / "keys" / "own.key");
  Open(own)->SetString(L"/server/user-pwd", L"pässwörd $HOME");
  EXPECT_EQ(FileText().find("pässwörd"), std::string::npos);
  EXPECT_EQ(Open(own)->GetString(L"/server/user-pwd"), L"pässwörd $HOME");
  const auto other = boost::make_shared<mdl::UserKeySecurity>(dir_.Path() / "keys" / "other.key");
  EXPECT_EQ(Open(other)->GetString(L"/server/user-pwd", L"none"), L"none");
}

TEST_F(SettingsManagerTest, ACredentialThatCannotBeProtectedIsNotWrittenAndReplacesTheOldOne) {
  auto settings = Open();
  settings->SetString(L"/server/user-pwd", L"old-password");
  alice_->FailEncryption(true);
  // Returns normally although nothing could be sealed; callers learn of the failure only by
  // reading the value back.
  settings->SetString(L"/server/user-pwd", L"new-password");
  alice_->FailEncryption(false);

  EXPECT_EQ(FileText().find("new-password"), std::string::npos);
  // The old password has to disappear too, from memory and from the file. Keeping it would leave a
  // credential in use that the user has just replaced.
  EXPECT_EQ(settings->GetString(L"/server/user-pwd", L"none"), L"none");
  EXPECT_EQ(Open()->GetString(L"/server/user-pwd", L"none"), L"none");
}

TEST_F(SettingsManagerTest, ClearedCredentialsReadAsEmpty) {
  auto settings = Open();
  settings->SetString(L"/server/user-pwd", L"password");
  settings->SetString(L"/server/user-pwd", L"");
  // Opening as another user shows how the empty value is kept: text sealed for alice would fail to
  // open here and throw, so an empty credential must be readable without the key.
  EXPECT_EQ(Open(boost::make_shared<FakeSecurity>("mallory"))->GetString(L"/server/user-pwd"), L"");
}

TEST_F(SettingsManagerTest, ValuesKeptInMemoryNeverReachTheFile) {
  auto settings = Open();
  settings->SetString(L"/engine/confData", L"{\"persisted\":1}");
  {
    // The second argument decides whether the batch is persisted. With false, its values cover the
    // stored ones for readers of this manager only.
    mdl::SettingsBatch batch(*settings, false);
    batch.SetString(L"/engine/confData", L"{\"cached\":1}");
    batch.SetString(L"/general/session-only", L"yes");
  }
  // This unrelated write produces the whole file anew, the point at which values held in memory
  // could slip into it. The manager must therefore still know the persisted text of
  // "/engine/confData" while a different one covers it.
  settings->SetString(L"/general/other", L"written");  // writes the file again

  EXPECT_EQ(settings->GetString(L"/engine/confData"), L"{\"cached\":1}");
  EXPECT_EQ(settings->GetString(L"/general/session-only"), L"yes");
  auto reopened = Open();
  EXPECT_EQ(reopened->GetString(L"/engine/confData"), L"{\"persisted\":1}");
  EXPECT_THROW(reopened->GetString(L"/general/session-only"), mdl::SettingNotFound);

  // A persisted write ends the covering: the new text is what the file holds from now on.
  settings->SetString(L"/engine/confData", L"{\"cached\":2}");
  EXPECT_EQ(Open()->GetString(L"/engine/confData"), L"{\"cached\":2}");
}

TEST_F(SettingsManagerTest, ServerAddressIsNormalisedAndTakenFromTheDeviceActivation) {
  const std::wstring activated =
      L"{\"userId\":\"u-17\",\"ticket\":\"T-1\",\"baseUrl\":\"http://act.example:8443\",\"domain\":\"example\"}";
  struct Row {
    const char* what;
    const wchar_t* activation;  // null: none stored
    const wchar_t* allowHttp;   // null: not set
    bool activatedExpected;
    std::wstring address;
    std::wstring userName;
    std::wstring password;
  };
  // An activation counts only if it parses as JSON and its userId, ticket, baseUrl and domain are
  // usable; an empty ticket or a missing domain falls back to the stored server settings. When it
  // counts, baseUrl and userId replace address and user name, and the password reads as empty. The
  // change to https applies to either source, unless "/debug/allow-http" is on; then even the
  // upper-case "HTTP" is kept as written.
  const Row rows[] = {
      {"plain http becomes https", nullptr, nullptr, false, L"https://pbx.example/api", L"bob", L"pwd"},
      {"allowed http stays", nullptr, L"1", false, L"HTTP://pbx.example/api", L"bob", L"pwd"},
      {"allow-http off", nullptr, L"0", false, L"https://pbx.example/api", L"bob", L"pwd"},
      {"activated", activated.c_str(), nullptr, true, L"https://act.example:8443", L"u-17", L""},
      {"activated, http allowed", activated.c_str(), L"true", true, L"http://act.example:8443", L"u-17", L""},
      {"empty ticket", L"{\"userId\":\"u\",\"ticket\":\"\",\"baseUrl\":\"https://b\",\"domain\":\"d\"}", nullptr,
       false, L"https://pbx.example/api", L"bob", L"pwd"},
      {"member missing", L"{\"userId\":\"u\",\"ticket\":\"T\",\"baseUrl\":\"https://b\"}", nullptr, false,
       L"https://pbx.example/api", L"bob", L"pwd"},
      {"not JSON", L"ticket=T", nullptr, false, L"https://pbx.example/api", L"bob", L"pwd"},
  };
  for (const Row& row : rows) {
    // A folder for each row, because an activation or allow-http value left over from one row
    // would change the results of the next.
    testsupport::TempDir dir;
    mdl::SettingsManager settings(mdl::SettingsLocation{dir.Path() / "config.dat", dir.Path()}, alice_);
    {
      mdl::SettingsBatch batch(settings, true);
      batch.SetString(L"/server/address", L"HTTP://pbx.example/api");
      batch.SetString(L"/server/user-name", L"bob");
      batch.SetString(L"/server/user-pwd", L"pwd");
      if (row.activation) batch.SetString(L"/server/device-activation-info", row.activation);
      if (row.allowHttp) batch.SetString(L"/debug/allow-http", row.allowHttp);
    }
    EXPECT_EQ(settings.HasActivationTicket(), row.activatedExpected) << row.what;
    EXPECT_EQ(settings.GetActivationInfo(), row.activatedExpected ? std::wstring(row.activation) : L"") << row.what;
    EXPECT_EQ(settings.GetString(L"/server/address"), row.address) << row.what;
    // The read with a default must go through the same substitution; "default" would come back
    // only if the address were missing.
    EXPECT_EQ(settings.GetString(L"/server/address", L"default"), row.address) << row.what;
    EXPECT_EQ(settings.GetString(L"/server/user-name"), row.userName) << row.what;
    EXPECT_EQ(settings.GetString(L"/server/user-pwd"), row.password) << row.what;
  }
}

TEST_F(SettingsManagerTest, ActivationDialogAddressIsNormalisedButStoredAsGiven) {
  auto settings = Open();
  settings->SetString(L"/activationdlg/server/address", L"Http://pbx.example");
  settings->SetString(L"/general/homepage", L"http://kept.example");
  EXPECT_EQ(settings->GetString(L"/activationdlg/server/address"), L"https://pbx.example");
  // The scheme is changed for the server addresses only. Other settings that happen to hold a URL
  // come back untouched.
  EXPECT_EQ(settings->GetString(L"/general/homepage"), L"http://kept.example");
  // The change happens on reading, so the file keeps the user's spelling, capital letter included.
  // Allowing http later can then still give the address as it was entered.
  EXPECT_NE(FileText().find("Http://pbx.example"), std::string::npos);
}

TEST_F(SettingsManagerTest, LegacyProtectedValuesAreDeletedFromTheFile) {
  auto settings = Open();
  {
    mdl::SettingsBatch batch(*settings, true);
    batch.SetString(L"/server/user-pwd_2", L"AQAAANCMnd8B");
    batch.SetString(L"/activationdlg/server/user-pwd_2", L"AQAAANCMnd8C");
    batch.SetString(L"/engine/confData_2", L"AQAAANCMnd8D");
    batch.SetString(L"/server/address", L"https://pbx");
  }
  // Only the listed "_2" keys go; the server address written in the same batch has to remain.
  settings->DeleteLegacyProtectedValues();
  auto reopened = Open();
  for (const wchar_t* key : {L"/server/user-pwd_2", L"/activationdlg/server/user-pwd_2", L"/engine/confData_2"}) {
    EXPECT_THROW(reopened->GetString(key), mdl::SettingNotFound) << brisol::WideToUtf8(key);
  }
  EXPECT_EQ(reopened->GetString(L"/server/address"), L"https://pbx");
  // Looks for the common start of the three values in the raw text, since a key could be hidden
  // from readers and still be in the file.
  EXPECT_EQ(FileText().find("AQAAANCMnd8"), std::string::npos);
}

TEST_F(SettingsManagerTest, InstallationFacts) {
  auto settings = Open();
  EXPECT_TRUE(std::regex_match(settings->GetClientVersion(), std::regex("[0-9]+\\.[0-9]+\\.[0-9]+\\.[0-9]+")));
  EXPECT_EQ(settings->GetDataDirectory(false), brisol::Utf8ToWide((dir_.Path() / "data").string()));

  struct Row {
    const wchar_t* stored;
    std::string expected;
  };
  // The rows share one manager and one key, so the row without a value must come first: a stored
  // value would stay set for it. An empty value counts as not set and gives the default key.
  const Row rows[] = {{nullptr, mdl::configcache::kDefaultKey}, {L"", mdl::configcache::kDefaultKey},
                      {L"0123456789abcd", "0123456789abcd"}};
  for (const Row& row : rows) {
    if (row.stored) settings->SetString(L"/engine/config-cache-key", row.stored);
    EXPECT_EQ(settings->GetConfigCacheKey(), row.expected) << (row.stored ? "stored" : "none");
  }
}

TEST_F(SettingsManagerTest, AnUnreadableFileIsNeverReplaced) {
  fs::create_directories(File());  // open() succeeds for root too, read() fails
  auto settings = Open();
  // The write can't reach the disk, yet the call does not throw and the value can be read for the
  // rest of the session.
  settings->SetString(L"/general/view", L"Standard2");
  EXPECT_EQ(settings->GetString(L"/general/view"), L"Standard2");
  // The path that couldn't be read is left as it is. Replacing it would swap unknown contents for
  // the few values known to this session.
  EXPECT_TRUE(fs::is_directory(File()));
  EXPECT_EQ(FolderEntries(Folder()), std::vector<std::string>{"config.dat"});
}

// Limits the size of files this process may write, so that the next write
// of a settings file breaks off part way, as on a full disk.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &saved_);
    // Only the soft limit is lowered. The hard limit keeps its value, because a process without
    // privileges could not raise it again and the destructor would fail to restore the old state.
    const rlimit limited{bytes, saved_.rlim_max};
    setrlimit(RLIMIT_FSIZE, &limited);
  }
  ~FileSizeLimit() { setrlimit(RLIMIT_FSIZE, &saved_); }
  // A copy would put the old limit back when it is destroyed, while the first object is still
  // meant to hold it down.
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  rlimit saved_{};
};

TEST_F(SettingsManagerTest, AWriteThatBreaksOffLeavesThePreviousFileAndIsRetriedLater) {
  auto settings = Open();
  settings->SetString(L"/general/view", L"Standard2");
  const std::string before = FileText();
  const std::wstring large(4000, L'x');
  {
    const auto previous = std::signal(SIGXFSZ, SIG_IGN);  // the write then fails with EFBIG
    // The file may grow by 100 bytes, but the new value alone has 4000 characters, so the write
    // starts and then fails. The limit is per process and lasts to the end of the block, so only
    // this one write belongs inside it.
    FileSizeLimit limit(before.size() + 100);
    settings->SetString(L"/general/large", large);
    std::signal(SIGXFSZ, previous);
  }
  EXPECT_EQ(FileText(), before);
  EXPECT_EQ(FolderEntries(Folder()), std::vector<std::string>{"config.dat"});
  // The failed write loses nothing for the running program: the value stays in memory as one that
  // is due to be persisted.
  EXPECT_EQ(settings->GetString(L"/general/large"), large);

  // A small write of another key is enough to bring the large value along, because each write
  // carries the complete set.
  settings->SetString(L"/general/after", L"1");
  auto reopened = Open();
  EXPECT_EQ(reopened->GetString(L"/general/large"), large);
  EXPECT_EQ(reopened->GetString(L"/general/after"), L"1");
}

// The same fixture under a second name. GoogleTest runs suites whose names end in "DeathTest"
// before the others, as forking is best done while the process has no extra threads.
typedef SettingsManagerTest SettingsManagerDeathTest;

TEST_F(SettingsManagerDeathTest, ACrashWhileWritingKeepsThePreviousFileAndItsRemainsAreRemoved) {
  auto settings = Open();
  // Both writes finish before the crash, one clear and one protected, so the reopened file can
  // show that each kind is still intact.
  settings->SetString(L"/general/view", L"Standard2");
  settings->SetString(L"/server/user-pwd", L"password");
  const std::string before = FileText();

  // The child dies of the size limit's signal in the middle of write().
  EXPECT_EXIT(
      {
        std::signal(SIGXFSZ, SIG_DFL);
        FileSizeLimit limit(before.size() + 100);
        settings->SetString(L"/general/large", std::wstring(4000, L'x'));
      },
      ::testing::KilledBySignal(SIGXFSZ), "");

  // The child works on its own copy of memory but on the same folder, so its broken write is
  // visible here while this process's manager knows nothing of the large value.
  EXPECT_EQ(FileText(), before);
  const std::vector<std::string> remains = FolderEntries(Folder());
  ASSERT_EQ(remains.size(), 2u);
  // In sorted order "config.dat" precedes the longer name that starts with it, so index 1 is the
  // temporary file.
  EXPECT_EQ(remains[1].rfind("config.dat.tmp.", 0), 0u) << remains[1];

  // Opening is what clears the remains; no write follows before the folder is listed again at the
  // end.
  auto reopened = Open();
  EXPECT_EQ(reopened->GetString(L"/general/view"), L"Standard2");
  EXPECT_EQ(reopened->GetString(L"/server/user-pwd"), L"password");
  EXPECT_THROW(reopened->GetString(L"/general/large"), mdl::SettingNotFound);
  EXPECT_EQ(FolderEntries(Folder()), std::vector<std::string>{"config.dat"});
}

}  // namespace
