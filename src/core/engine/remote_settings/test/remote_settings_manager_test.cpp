/*
 * Drives the remote settings manager through whole fetches against a fake HTTP server, with real
 * settings, ticket, activation and label managers and a hand-driven timer. The fixture counts
 * applied documents and recorded failures; a test starts a fetch, runs the event loop until the
 * expected total is reached, then inspects requests, stored settings and the next timer. Most
 * cases are free functions listed in scenario tables and run by one parameterised test. Options
 * such as the download timeout must be set before the manager is first used, since that creates
 * and starts it.
 */
#include "engine/remote_settings/remote_settings_manager.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <fstream>
#include <functional>
#include <optional>
#include <ostream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <boost/make_shared.hpp>
#include <gtest/gtest.h>

#include "brisolutils/text_conversions.h"
#include "engine/account/device_activation_manager.h"
#include "engine/account/user_ticket_manager.h"
#include "engine/activation/activation_data.h"
#include "engine/http/http_manager.h"
#include "engine/http/test/fake_account.h"
#include "engine/labels/phone_label_manager.h"
#include "engine/remote_settings/rsm_data.h"
#include "fixtures/fake_server/fake_server.h"
#include "platform/linux/user_key_security.h"
#include "settings/settings_manager.h"
#include "support/glib_loop.h"
#include "support/manual_timer_source.h"
#include "support/files.h"
#include "support/temp_dir.h"

namespace {

using testsupport::FakeAnswer;
using testsupport::JsonString;
using testsupport::RecordedRequest;

// FirstFetch compares the request header with this whole text, so the order and the repeated last
// entry are part of what is expected.
const char kSupported[] =
    "scheduledPresence, presenceUntilNextWorkingDay, calendarIntegration, availabilityOverride, diversion, "
    "activityDiversion, contactStatus, federatedQueues, directoryFields, transferDiversionBypass, "
    "transferToVoicemail, cti, outboundCallerId, b2buaMode, groupsCallLog, oneTimeTicket, ctiv5, collaboration, "
    "rudoveCollaboration, groupsCallLog";
// Differs from the login password "pw", so a test can tell which of the two was used or stored.
const char kSipPassword[] = "sip-s3cret";
// A ticket the configuration server takes; neither it nor the SIP password
// can occur in Base64 text by chance.
const char kTicket[] = "TICKET-7f3a+/=";
// The ticket as it must stand in an address: plus, slash and equals sign are escaped as %2B, %2F
// and %3D.
const char kEscapedTicket[] = "TICKET-7f3a%2B%2F%3D";
// The part that reads the same in the plain and the escaped ticket, so one search finds either
// form.
const char kTicketCore[] = "TICKET-7f3a";

// A configuration document as the server writes it.
struct Document {
  std::string userId = "alice";
  std::string domain = "example.org";
  std::string language = "de";
  // An empty address leaves its element out of the document altogether; the same holds for the
  // reconfigure address.
  std::string ticketsUrl;
  std::string reconfigureUrl;
  // Unset leaves the element out, which is not the same as a validity of zero.
  std::optional<int> expires;

  // Values are put in without XML escaping, so they must not contain markup characters such as an
  // ampersand.
  std::string Xml() const {
    std::string xml = "<user-info><user-settings><user-id>" + userId + "</user-id><user-password>" + kSipPassword +
                      "</user-password><locale><language>" + language +
                      "</language></locale></user-settings><sip-server-settings><domain>" + domain +
                      "</domain></sip-server-settings>";
    if (!ticketsUrl.empty()) {
      xml += "<configuration-settings><tickets-url>" + ticketsUrl + "</tickets-url></configuration-settings>";
    }
    if (expires) xml += "<configuration-expires>" + std::to_string(*expires) + "</configuration-expires>";
    if (!reconfigureUrl.empty()) xml += "<reconfigure-url>" + reconfigureUrl + "</reconfigure-url>";
    return xml + "</user-info>";
  }
};

std::wstring Wide(const std::string& text) { return brisol::Utf8ToWide(text); }

// The engine's device activation, on the engine's HTTP manager.
class Engine : public httptest::FakeEngine {
 public:
  explicit Engine(const boost::shared_ptr<mdl::HttpManager>& http)
      : FakeEngine(http), activation_(boost::make_shared<mdl::DeviceActivationManager>(http)) {}
  boost::shared_ptr<mdl::IDeviceActivationManager> GetDeviceActivationManager() override {
    // Thrown from a getter the manager calls in the middle of a fetch; ErrorInsideTheFetch uses it
    // to raise an exception at that point.
    if (activationBroken) throw std::runtime_error("no device activation today");
    return activation_;
  }

  // The engine cannot make its device activation manager.
  bool activationBroken = false;

 private:
  const boost::shared_ptr<mdl::DeviceActivationManager> activation_;
};

class Account : public httptest::FakeAccount {
 public:
  using FakeAccount::FakeAccount;
  // Requests to sign out are only recorded, in order, so that a test can check their reason and
  // their number.
  std::vector<mdl::SignOutReason> signOuts;
  void SignOut(const mdl::SignOutReason& reason) override { signOuts.push_back(reason); }
};

// Everything a fetch meets, real but for the clock of the long waits. Public:
// the scenarios below are written as free functions over it.
class RemoteSettingsManagerTest : public ::testing::Test {
 public:
  // Prepares a signed-in user's settings, a default document and the label service. The manager is
  // not made here, so a test can still change settings or the timeout first.
  RemoteSettingsManagerTest() {
    settings_.SetString(L"/debug/allow-http", L"1");
    settings_.SetString(L"/server/address", Wide(server_.Url("")));
    settings_.SetString(L"/server/instance", L"<inst-1>");
    settings_.SetString(L"/server/user-name", L"alice");
    settings_.SetString(L"/server/user-pwd", L"pw");
    // The password is stored under two keys; the activation tests check whether both are kept or
    // erased.
    settings_.SetString(L"/activationdlg/server/user-pwd", L"pw");
    SetDocument(Document());
    api_->baseUrl = Wide(server_.Url(""));
    api_->ticket = L"LABELS";
    api_->domain = L"example.org";
    // Names the same ticket as the API access above, so the label request made after a document
    // was applied is accepted.
    server_.SetState(R"({"phoneLabels": {"tickets": ["LABELS"]}})");
  }

  // The manager is made on first use, so that a test can shorten its waits.
  mdl::RemoteSettingsManager& Manager() {
    // The first call creates, connects and starts the manager; later calls return the same one.
    // The timeout is copied at that moment, so changing it afterwards has no effect.
    if (!manager_) {
      mdl::RemoteSettingsTiming timing;
      timing.timers = &timers_;
      timing.downloadTimeoutSeconds = downloadTimeoutSeconds_;
      manager_ = std::make_unique<mdl::RemoteSettingsManager>(account_, tickets_, *labels_, timing);
      connections_.push_back(manager_->ConnectSettingsChanged(
          [this](const mdl::IRemoteSettings&, const mdl::IRemoteSettings&, mdl::RemoteSettingsAction* action) {
            // Counted before the test's own listener runs, so a listener that reads the counter
            // already sees the current document included.
            ++changes_;
            if (onChanged_) onChanged_(*action);
          }));
      stateConnection_ = manager_->ConnectStateChanged([this] {
        ++failures_;
        if (onFailed_) onFailed_();
      });
      // Started after both signals are connected, so no outcome can go uncounted.
      manager_->Start();
    }
    return *manager_;
  }

  // Replaces the document and the tickets the server takes for it. The defaults cover the ticketed
  // address, the activation ticket and a second ticket for the cache tests.
  void SetDocument(const Document& document, const std::vector<std::string>& tickets = {kTicket, "ACT", "T2"}) {
    std::string list;
    for (const std::string& ticket : tickets) list += (list.empty() ? "" : ", ") + JsonString(ticket);
    server_.SetState(R"({"configuration": {"tickets": [)" + list + R"(], "document": )" +
                     JsonString(document.Xml()) + "}}");
  }

  std::string ConfigPath() const { return "/vozerudiv/userinfo.xml"; }
  std::wstring ConfigUrl(const std::string& query = std::string()) const {
    return Wide(server_.Url(ConfigPath() + query));
  }
  std::wstring TicketedUrl() const { return ConfigUrl(std::string("?t=") + kEscapedTicket); }

  // Forced by default, which passes over the cache. The flag stands before the credentials here
  // but goes last in the manager's call.
  void GetConfig(const std::wstring& url, bool force = true, const std::wstring& user = L"",
                 const std::wstring& password = L"") {
    Manager().GetConfig(url, user, password, force);
  }
  // Until the manager has applied that many documents or recorded that many
  // failures in all.
  bool WaitForOutcomes(int outcomes) {
    // The number is a running total since the fixture was made, not a count from this call: after
    // one document and one failure, waiting for 2 returns at once. It gives up after ten seconds.
    return testsupport::RunLoopUntil([&] { return changes_ + failures_ >= outcomes; }, std::chrono::seconds(10));
  }
  std::vector<RecordedRequest> Downloads() const { return server_.RequestsTo(ConfigPath()); }
  // Fires the manager's pending timer; false without one.
  bool FireTimer() {
    // Moves the manual clock by just the time still due, so long waits cost no real time and
    // nothing later is reached.
    const std::optional<std::uint64_t> due = timers_.NextDueIn();
    if (!due) return false;
    timers_.Advance(*due);
    return true;
  }
  // Gives "none" as long as the settings in force name no user, which is how the tests recognise
  // that no document was applied.
  std::wstring DocumentUserId() { return Manager().GetRemoteSettings()->GetUserId(L"none"); }
  std::string Version() const { return settings_.GetClientVersion(); }

  // Members are built in this order and destroyed in reverse. The directory must exist before the
  // server and the settings that use its path, and the manager must go before the account,
  // tickets, labels and timers it was given.
  testsupport::TempDir temp_;
  testsupport::FakeServer server_{temp_.Path()};
  boost::shared_ptr<mdl::HttpManager> http_ = boost::make_shared<mdl::HttpManager>(nullptr, "VozeRudiv-test/1.0");
  mdl::SettingsManager settings_{mdl::SettingsLocation{temp_.Path() / "config" / "config.dat", temp_.Path() / "data"},
                                 boost::make_shared<mdl::UserKeySecurity>(temp_.Path() / "config" / "protection.key")};
  Engine engine_{http_};
  Account account_{engine_, settings_};
  mdl::UserTicketManager tickets_{http_, settings_};
  boost::shared_ptr<httptest::FakeApiAccess> api_ = boost::make_shared<httptest::FakeApiAccess>();
  boost::shared_ptr<mdl::labels::PhoneLabelManager> labels_ = mdl::labels::PhoneLabelManager::Create(http_, api_);
  // Replaces the clock for the manager's waits only; downloads still run on the real event loop.
  testsupport::ManualTimerSource timers_;
  long downloadTimeoutSeconds_ = 10;
  std::unique_ptr<mdl::RemoteSettingsManager> manager_;

  int changes_ = 0;
  int failures_ = 0;
  std::function<void(mdl::RemoteSettingsAction&)> onChanged_;
  std::function<void()> onFailed_;
  std::vector<mdl::IRemoteSettingsManager::SettingsChangedSignal::Connection> connections_;
  mdl::IRemoteSettingsManager::StateChangedSignal::Connection stateConnection_;
};

// One way through a fetch: what the test sets up, and what it then finds.
struct Scenario {
  const char* name;
  // Takes the fixture as an argument, so a plain function can serve as a table row. A failed
  // ASSERT inside leaves that function, which ends the scenario.
  std::function<void(RemoteSettingsManagerTest&)> run;
};

// Gives the row its name in test listings (and so in CTest's names).
void PrintTo(const Scenario& scenario, std::ostream* out) { *out << scenario.name; }

class RemoteSettingsScenarioTest : public RemoteSettingsManagerTest,
                                   public ::testing::WithParamInterface<Scenario> {};

typedef RemoteSettingsManagerTest Test;

const mdl::RemoteSettingsFailure& Failure(Test& t) {
  // Gives the reference something to point to when there is no failure, so the caller's checks go
  // on and fail instead of dereferencing nothing.
  static const mdl::RemoteSettingsFailure none;
  EXPECT_TRUE(t.Manager().HasFailure());
  return t.Manager().HasFailure() ? *t.Manager().GetFailure() : none;
}

// Holds only where no document was applied earlier in the test, since it expects a count of zero
// and no user.
void ExpectNothingApplied(Test& t) {
  EXPECT_EQ(t.changes_, 0);
  EXPECT_EQ(t.DocumentUserId(), L"none");
  EXPECT_FALSE(t.timers_.NextDueIn()) << "no refresh without a document";
}

// The server refused the download: its status and header lines are kept.
void ExpectRefusal(Test& t, long status, const char* warningCode) {
  ASSERT_TRUE(t.WaitForOutcomes(1));
  const mdl::RemoteSettingsFailure& failure = Failure(t);
  EXPECT_EQ(failure.responseCode, status);
  EXPECT_EQ(failure.parseError, false);
  EXPECT_FALSE(failure.curlCode);
  ASSERT_FALSE(failure.headers.empty());
  // Searching backwards from position 0 can match only at the start, so this tests for a prefix.
  // The first kept line is the status line.
  EXPECT_EQ(failure.headers.front().rfind(L"HTTP/1.1 " + std::to_wstring(status), 0), 0u);
  // Exactly one line must parse as a warning; the other header lines are passed over.
  int warnings = 0;
  for (const std::wstring& line : failure.headers) {
    std::wstring code, agent, text;
    if (brisol::ParseWarningHeader(line, code, agent, text)) {
      ++warnings;
      EXPECT_EQ(code, Wide(warningCode));
      EXPECT_EQ(agent, L"pbx");
    }
  }
  EXPECT_EQ(warnings, 1);
  ExpectNothingApplied(t);
}

// A transfer that got no answer: the curl code alone.
void ExpectTransferFailure(Test& t, long curlCode) {
  ASSERT_TRUE(t.WaitForOutcomes(1));
  const mdl::RemoteSettingsFailure& failure = Failure(t);
  EXPECT_EQ(failure.curlCode, curlCode);
  // Without an answer there is no status at all: the field is unset, not zero.
  EXPECT_FALSE(failure.responseCode);
  EXPECT_FALSE(failure.parseError);
  EXPECT_TRUE(failure.headers.empty());
  ExpectNothingApplied(t);
}

// Downloads, applies and caches a document whose address carries a ticket.
void FetchTicketed(Test& t, bool force = true) {
  t.GetConfig(t.TicketedUrl(), force);
  // The target is worked out after the call has returned, so it relies on the outcome arriving
  // from the loop and not from inside GetConfig. That way the helper works at any point of a test.
  ASSERT_TRUE(t.WaitForOutcomes(t.changes_ + t.failures_ + 1));
}

// Puts a finished activation into the settings, so a fetch finds a ticket without asking the
// activation service.
void StoreActivation(Test& t, const std::wstring& ticket) {
  t.settings_.SetString(L"/server/device-activation-info",
                        mdl::SerializeActivationData({L"alice", ticket, Wide(t.server_.Url("")), L"example.org"}));
}

void FirstFetch(Test& t) {
  FetchTicketed(t);
  EXPECT_EQ(t.changes_, 1);
  EXPECT_FALSE(t.Manager().HasFailure());
  EXPECT_EQ(t.DocumentUserId(), L"alice");
  EXPECT_EQ(t.Manager().GetConfigurationText(), Document().Xml());
  const std::vector<RecordedRequest> downloads = t.Downloads();
  ASSERT_EQ(downloads.size(), 1u);
  // The address already has a query, so the version is appended behind it and the ticket goes out
  // escaped, as given.
  EXPECT_EQ(downloads[0].query, std::string("t=") + kEscapedTicket + "&version=" + t.Version());
  EXPECT_EQ(downloads[0].Header("X-Brisol-Supported"), kSupported);
  EXPECT_FALSE(downloads[0].Header("Authorization"));

  // The cache holds the document, yet neither the ticket nor the password
  // in the clear, neither in the record nor in the file.
  const std::string entry = brisol::WideToUtf8(t.settings_.GetString(mdl::RSMData::kSettingsKey));
  const auto cached = mdl::RSMData::FromJson(entry);
  EXPECT_EQ(cached->Document(t.settings_.GetConfigCacheKey()), Document().Xml());
  // The document names no validity, so the record is given a day: 86400 seconds.
  EXPECT_EQ(cached->expires, L"86400");
  const std::string file = testsupport::ReadFile(t.temp_.Path() / "config" / "config.dat");
  // Both the decoded settings value and the raw file are searched, since a secret could show in
  // one and not in the other.
  for (const char* secret : {kTicketCore, kSipPassword}) {
    EXPECT_EQ(entry.find(secret), std::string::npos) << secret;
    EXPECT_EQ(file.find(secret), std::string::npos) << secret;
  }

  // No tickets without a tickets service; the labels in the document's language.
  ASSERT_TRUE(testsupport::RunLoopUntil([&t] {
    return !t.server_.RequestsTo("/api/personal_contacts/phone_labels/example.org").empty();
  }));
  EXPECT_EQ(t.server_.RequestsTo("/api/personal_contacts/phone_labels/example.org")[0].QueryValue("locale"), "de");
  // The download and the label request are all there is, so no request went to a tickets service.
  EXPECT_EQ(t.server_.Requests().size(), 2u);
}

void CacheHit(Test& t) {
  FetchTicketed(t);
  // Forgets the first download, so any request seen below comes from the second fetch.
  t.server_.Reset();
  // Not forced, which allows the record stored by the first fetch to be used.
  FetchTicketed(t, false);
  EXPECT_EQ(t.changes_, 2);
  EXPECT_TRUE(t.Downloads().empty()) << "the cached document serves";
  EXPECT_EQ(t.DocumentUserId(), L"alice");
  EXPECT_EQ(t.Manager().GetConfigurationText(), Document().Xml());

  // Only for the start: the server's document, changed since, is fetched at
  // once and put in force.
  Document changed;
  changed.userId = "alice2";
  t.SetDocument(changed);
  // Due at once: a document from the cache is followed by a download without waiting for its
  // validity to run down.
  EXPECT_EQ(t.timers_.NextDueIn(), 0u);
  ASSERT_TRUE(t.FireTimer());
  // The third outcome: the first download, the cached document, and now the changed document.
  ASSERT_TRUE(t.WaitForOutcomes(3));
  EXPECT_EQ(t.changes_, 3);
  EXPECT_EQ(t.Downloads().size(), 1u);
  EXPECT_EQ(t.DocumentUserId(), L"alice2");
  EXPECT_EQ(t.Manager().GetConfigurationText(), changed.Xml());
  // Then the refresh by the new document's validity (a day).
  ASSERT_TRUE(t.timers_.NextDueIn());
  EXPECT_GE(*t.timers_.NextDueIn(), 86399000u);
}

void CacheMissExpired(Test& t) {
  // Must equal the address the manager builds, version included. Otherwise the record would be
  // passed over for its address and the expiry would go untested.
  const std::wstring url = t.TicketedUrl() + L"&version=" + Wide(t.Version());
  const auto stale = mdl::RSMData::Create(t.settings_.GetConfigCacheKey(), Document().Xml(),
                                          mdl::UtcNowSeconds() - 86401, 86400, url);
  // Downloaded 86401 seconds ago with a validity of 86400, the record has -1 second left, so Load
  // refuses it.
  t.settings_.SetString(mdl::RSMData::kSettingsKey, Wide(stale->ToJson()));
  FetchTicketed(t, false);
  EXPECT_EQ(t.Downloads().size(), 1u);
  EXPECT_EQ(t.changes_, 1);
}

void CacheMissOtherTicket(Test& t) {
  FetchTicketed(t);
  // The server takes this ticket too, but its digest differs from the one in the record's address,
  // so the cached document must not serve.
  t.GetConfig(t.ConfigUrl("?t=T2"), false);
  ASSERT_TRUE(t.WaitForOutcomes(2));
  EXPECT_EQ(t.Downloads().size(), 2u);
}

void CacheMissCorrupt(Test& t) {
  FetchTicketed(t);
  auto entry = mdl::RSMData::FromJson(brisol::WideToUtf8(t.settings_.GetString(mdl::RSMData::kSettingsKey)));
  // Not Base64. User, password, address and times still match, so Load accepts the record and the
  // damage shows only when the document is deciphered. The fetch must then download instead of
  // failing.
  entry->userInfo = L"!!";
  t.settings_.SetString(mdl::RSMData::kSettingsKey, Wide(entry->ToJson()));
  FetchTicketed(t, false);
  EXPECT_EQ(t.Downloads().size(), 2u);
  EXPECT_EQ(t.changes_, 2);
}

void CacheIgnoredWhenForced(Test& t) {
  FetchTicketed(t);
  FetchTicketed(t);
  // The second fetch finds a matching record and must download all the same.
  EXPECT_EQ(t.Downloads().size(), 2u);
}

// Applies a document of that validity; the refresh is then pending.
void FetchValidFor(Test& t, std::optional<int> seconds) {
  Document document;
  document.expires = seconds;
  t.SetDocument(document);
  FetchTicketed(t);
  // Counts from the start of the test, so this helper has to be the first fetch.
  ASSERT_EQ(t.changes_, 1);
}

void RefreshBeforeExpiry(Test& t) {
  FetchValidFor(t, 1800);
  // 1800 seconds give a wait of 1620 seconds, nine tenths of the validity, so the new document
  // arrives 180 seconds before the old one expires.
  EXPECT_EQ(t.timers_.NextDueIn(), 1620000u);
  ASSERT_TRUE(t.FireTimer());
  ASSERT_TRUE(t.WaitForOutcomes(2));
  EXPECT_EQ(t.changes_, 2);
  EXPECT_EQ(t.Downloads().size(), 2u) << "a refresh downloads even though the cache matches";
  // The applied refresh arms the next one with the same wait, so refreshing goes on by itself.
  EXPECT_EQ(t.timers_.NextDueIn(), 1620000u);
}

void RefreshAfterADay(Test& t) {
  FetchValidFor(t, std::nullopt);
  ASSERT_TRUE(t.timers_.NextDueIn());
  // A day is not cut to nine tenths, which would be 77760 seconds. The window runs from one second
  // below a day to 29 seconds above it.
  EXPECT_GE(*t.timers_.NextDueIn(), 86399000u);
  EXPECT_LE(*t.timers_.NextDueIn(), 86429000u);
}

void RefreshOfAShortValidity(Test& t) {
  FetchValidFor(t, 10);
  // 54 seconds is nine tenths of a minute, so 10 seconds are treated like 60. Nine tenths of the
  // real value would mean a download every 9 seconds.
  EXPECT_EQ(t.timers_.NextDueIn(), 54000u);
}

void RefreshBeyondTheTimersRange(Test& t) {
  FetchValidFor(t, INT_MAX);
  // As milliseconds this validity would far exceed the range of an int; the wait is held at the
  // largest int, a little under 25 days.
  EXPECT_EQ(t.timers_.NextDueIn(), static_cast<std::uint64_t>(INT_MAX));
}

void RefreshFailuresBackOff(Test& t) {
  FetchValidFor(t, 1800);
  // From here on the address answers with status 500, while the document applied before stays in
  // force.
  t.server_.Script("GET", t.ConfigPath(), FakeAnswer(500));
  // Doubling from 30 s reaches the 30-minute ceiling at the seventh failure
  // (30 s · 2^6 = 32 min) and stays there.
  const int failures = 9;
  for (int n = 0; n < failures; ++n) {
    ASSERT_TRUE(t.FireTimer());
    ASSERT_TRUE(t.WaitForOutcomes(t.changes_ + t.failures_ + 1));
    // The shift doubles the wait: 30000 ms for n = 0, 60000 for n = 1, 960000 for n = 5. For n = 6
    // it would be 1920000, so the ceiling of 1800000 applies.
    EXPECT_EQ(t.timers_.NextDueIn(), std::min<std::uint64_t>(30000ull << n, 1800000)) << "failure " << n + 1;
  }
  EXPECT_EQ(t.failures_, failures);
  EXPECT_EQ(t.DocumentUserId(), L"alice") << "the document in force stays";

  // Drops the scripted 500; the document is then set again for the next download.
  t.server_.Reset();
  Document document;
  document.expires = 1800;
  t.SetDocument(document);
  ASSERT_TRUE(t.FireTimer());
  // One first document, nine failures and this success make eleven outcomes.
  ASSERT_TRUE(t.WaitForOutcomes(failures + 2));
  EXPECT_FALSE(t.Manager().HasFailure());
  // Success ends the back-off: the wait follows the document's validity again.
  EXPECT_EQ(t.timers_.NextDueIn(), 1620000u);
}

// A document that moves the client to `reconfigure`, which fails once the
// refresh goes there; the fallback to the initial address is armed.
void MoveToAFailingAddress(Test& t, const std::string& reconfigure) {
  StoreActivation(t, L"ACT");
  Document document;
  document.reconfigureUrl = t.server_.Url(reconfigure);
  t.SetDocument(document);
  t.server_.Script("GET", reconfigure, FakeAnswer(503));
  // The address carries no ticket, so the stored activation has to supply one.
  t.GetConfig(t.ConfigUrl());
  ASSERT_TRUE(t.WaitForOutcomes(1));
  ASSERT_TRUE(t.FireTimer());
  // Waits for the 500 ms timer and not for an outcome, because falling back is counted neither as
  // a change nor as a failure.
  ASSERT_TRUE(testsupport::RunLoopUntil([&t] { return t.timers_.NextDueIn() == 500u; }));
}

void ReconfigureFallbackOnce(Test& t) {
  const std::string reconfigure = "/reconf/userinfo.xml";
  MoveToAFailingAddress(t, reconfigure);
  // An ASSERT that fails in the helper returns from the helper alone, so the caller has to check
  // and stop by itself.
  if (::testing::Test::HasFatalFailure()) return;

  // The refresh went to the new address, with the version and the ticket.
  const std::vector<RecordedRequest> moved = t.server_.RequestsTo(reconfigure);
  ASSERT_EQ(moved.size(), 1u);
  EXPECT_EQ(moved[0].query, "version=" + t.Version() + "&t=ACT");
  EXPECT_EQ(t.failures_, 0) << "a fallback is no failure";

  // Back to the initial address, which names the failed one again: it is not
  // taken up a second time.
  ASSERT_TRUE(t.FireTimer());
  // The second outcome is the document fetched again from the initial address.
  ASSERT_TRUE(t.WaitForOutcomes(2));
  ASSERT_TRUE(t.FireTimer());
  // The refresh after it goes to the initial address too, which makes three downloads there, while
  // the failed address keeps its single request.
  ASSERT_TRUE(t.WaitForOutcomes(3));
  EXPECT_EQ(t.server_.RequestsTo(reconfigure).size(), 1u);
  EXPECT_EQ(t.Downloads().size(), 3u);
  EXPECT_EQ(t.failures_, 0);
}

void ReconfigureFallbackThenFailure(Test& t) {
  const std::string reconfigure = "/reconf/userinfo.xml";
  MoveToAFailingAddress(t, reconfigure);
  if (::testing::Test::HasFatalFailure()) return;
  ASSERT_EQ(t.server_.RequestsTo(reconfigure).size(), 1u);

  // The initial address fails as well: no second fallback, the fetch fails.
  t.server_.Script("GET", t.ConfigPath(), FakeAnswer(500));
  ASSERT_TRUE(t.FireTimer());
  // One document applied at the start and one failure now; the failed request to the new address
  // in between adds nothing.
  ASSERT_TRUE(t.WaitForOutcomes(2));
  EXPECT_EQ(t.failures_, 1);
  EXPECT_EQ(Failure(t).responseCode, 500);
  // After the failure the manager is back on the initial address, so the next try does not go to
  // the one that failed.
  EXPECT_FALSE(t.Manager().IsUsingReconfigureUrl());
  EXPECT_EQ(t.server_.RequestsTo(reconfigure).size(), 1u);
  EXPECT_EQ(t.Downloads().size(), 2u);
  EXPECT_EQ(t.DocumentUserId(), L"alice") << "the document in force stays";
  // The refresh was the manager's own, so it is retried by the back-off.
  EXPECT_EQ(t.timers_.NextDueIn(), 30000u);
}

// An activated device whose address already names a ticket: that one is sent.
void OwnTicketKeptWhenActivated(Test& t) {
  // Two tickets are on offer, the stored "ACT" and "T2" in the address, and the server takes both.
  // The query alone shows which was chosen.
  StoreActivation(t, L"ACT");
  t.GetConfig(t.ConfigUrl("?t=T2"));
  ASSERT_TRUE(t.WaitForOutcomes(1));
  EXPECT_EQ(t.changes_, 1);
  ASSERT_EQ(t.Downloads().size(), 1u);
  EXPECT_EQ(t.Downloads()[0].query, "t=T2&version=" + t.Version());
  EXPECT_TRUE(t.server_.RequestsTo("/api/device/activation/basic").empty());
}

void ActivationByCode(Test& t) {
  t.server_.SetState(R"({"activation": {"users": {"alice": {"code": "123456",
      "record": {"userId": "alice", "ticket": "ACT", "baseUrl": "x", "domain": "example.org"}}}}})");
  const boost::shared_ptr<mdl::IDeviceActivationManager> activation = t.engine_.GetDeviceActivationManager();
  activation->Activate(Wide(t.server_.Url("")), L"alice", L"inst-1", L"VOZERUDIV", L"123456", false);
  // Activation answers through the loop, so its data can be stored only after this wait.
  ASSERT_TRUE(testsupport::RunLoopUntil([&activation] { return activation->HasActivationData(); }));
  // As the activation dialog keeps it.
  t.settings_.SetString(L"/server/device-activation-info",
                        mdl::SerializeActivationData(activation->GetActivationData()));
  Document document;
  // The document names a tickets service, which would normally be asked for a ticket; the last
  // check shows that it is not.
  document.ticketsUrl = t.server_.Url("/api/tickets");
  t.SetDocument(document);

  t.GetConfig(t.ConfigUrl());
  ASSERT_TRUE(t.WaitForOutcomes(1));
  EXPECT_EQ(t.changes_, 1);
  ASSERT_EQ(t.Downloads().size(), 1u);
  // No ticket was in the address, so the version comes first and the activation ticket is
  // appended.
  EXPECT_EQ(t.Downloads()[0].query, "version=" + t.Version() + "&t=ACT");
  EXPECT_TRUE(t.server_.RequestsTo("/api/tickets/example.org/alice").empty()) << "the activation ticket serves";
}

void ActivationByPassword(Test& t) {
  t.server_.SetState(R"({"activation": {"users": {"alice": {"password": "pw",
      "record": {"userId": "alice", "ticket": "ACT", "baseUrl": "x", "domain": "example.org"}}}}})");
  // User and password are passed and no activation is stored, so the manager has to activate the
  // device before it can download.
  t.GetConfig(t.ConfigUrl(), false, L"alice", L"pw");
  ASSERT_TRUE(t.WaitForOutcomes(1));
  EXPECT_EQ(t.changes_, 1);

  const std::vector<RecordedRequest> activations = t.server_.RequestsTo("/api/device/activation/basic");
  ASSERT_EQ(activations.size(), 1u);
  EXPECT_EQ(activations[0].method, "POST");
  EXPECT_EQ(activations[0].QueryValue("uid"), "alice");
  EXPECT_EQ(activations[0].QueryValue("password"), "pw");
  EXPECT_EQ(activations[0].QueryValue("deviceType"), "VOZERUDIV");
  // The recorded query is still escaped: the angle brackets of the configured instance appear as
  // %3C and %3E.
  EXPECT_EQ(activations[0].QueryValue("instanceId"), "%3Cinst-1%3E");

  // From here the stored ticket takes the place of the password, which is why the password can be
  // erased.
  EXPECT_TRUE(t.settings_.HasActivationTicket());
  EXPECT_EQ(t.settings_.GetString(L"/activationdlg/server/user-pwd"), L"") << "the stored passwords are erased";
  ASSERT_EQ(t.Downloads().size(), 1u);
  EXPECT_EQ(t.Downloads()[0].QueryValue("t"), "ACT");
}

void ActivationRefused(Test& t) {
  // The server knows the user under another password, so the activation with "pw" is refused.
  t.server_.SetState(R"({"activation": {"users": {"alice": {"password": "other"}}}})");
  t.GetConfig(t.ConfigUrl(), true, L"alice", L"pw");
  ASSERT_TRUE(t.WaitForOutcomes(1));
  const mdl::RemoteSettingsFailure& failure = Failure(t);
  // The refusal's status, for the user to hear the password was wrong.
  ASSERT_TRUE(failure.responseCode);
  EXPECT_GE(*failure.responseCode, 400);
  EXPECT_NE(failure.parseError, true);
  EXPECT_FALSE(failure.curlCode);
  EXPECT_FALSE(t.settings_.HasActivationTicket());
  // Erasing them is tied to a successful activation; a refusal must leave the user's settings as
  // they were.
  EXPECT_EQ(t.settings_.GetString(L"/activationdlg/server/user-pwd"), L"pw") << "the passwords stay";
  EXPECT_TRUE(t.Downloads().empty());
  ExpectNothingApplied(t);
}

// The server answers the activation without a ticket: the device is not
// activated, and the stored passwords, the only way to sign in again, stay.
void ActivationWithoutTicket(Test& t, const FakeAnswer& answer) {
  t.server_.Script("POST", "/api/device/activation/basic", answer);
  t.GetConfig(t.ConfigUrl(), true, L"alice", L"pw");
  ASSERT_TRUE(t.WaitForOutcomes(1));
  // One request only: an answer without a ticket is not tried again.
  EXPECT_EQ(t.server_.RequestsTo("/api/device/activation/basic").size(), 1u);
  const mdl::RemoteSettingsFailure& failure = Failure(t);
  // A success without a ticket is an answer that cannot be used.
  ASSERT_TRUE(failure.responseCode);
  // Integer division leaves the class of the status, so 200 with an empty object and 204 without a
  // body pass alike.
  EXPECT_EQ(*failure.responseCode / 100, 2);
  EXPECT_EQ(failure.parseError, true);
  EXPECT_FALSE(failure.curlCode);
  EXPECT_FALSE(t.settings_.HasActivationTicket());
  // Nothing may be stored, or later fetches would take the device for activated.
  EXPECT_EQ(t.settings_.GetString(L"/server/device-activation-info", L""), L"");
  EXPECT_EQ(t.settings_.GetString(L"/server/user-pwd"), L"pw");
  EXPECT_EQ(t.settings_.GetString(L"/activationdlg/server/user-pwd"), L"pw");
  EXPECT_TRUE(t.Downloads().empty());
  ExpectNothingApplied(t);
}

// An exception out of a step of the fetch ends it as a failure the account
// hears of; the next fetch runs normally.
void ErrorInsideTheFetch(Test& t) {
  t.engine_.activationBroken = true;
  t.GetConfig(t.ConfigUrl(), true, L"alice", L"pw");
  ASSERT_TRUE(t.WaitForOutcomes(1));
  const mdl::RemoteSettingsFailure& failure = Failure(t);
  // The error came from neither the server, the transfer nor the parser, so a listener has to cope
  // with a failure that has none of these details.
  EXPECT_FALSE(failure.responseCode);
  EXPECT_FALSE(failure.curlCode);
  EXPECT_FALSE(failure.parseError);
  EXPECT_TRUE(t.server_.RequestsTo("/api/device/activation/basic").empty());
  ExpectNothingApplied(t);

  t.engine_.activationBroken = false;
  FetchTicketed(t);
  EXPECT_EQ(t.changes_, 1);
  EXPECT_FALSE(t.Manager().HasFailure());
}

// The ticket requests that carried credentials (curl sends each first without,
// to learn the way the server wants them).
std::size_t TicketRequests(Test& t) {
  std::size_t count = 0;
  for (const RecordedRequest& request : t.server_.RequestsTo("/api/tickets/example.org/alice")) {
    // Requests without the header are the first tries and are left out, so one ticket fetch counts
    // as 1.
    if (request.Header("Authorization")) ++count;
  }
  return count;
}

void TicketFetch(Test& t) {
  Document document;
  document.ticketsUrl = t.server_.Url("/api/tickets");
  t.SetDocument(document);
  // The service knows the user as user and domain of the document, and takes "pw", the stored
  // login password, not the SIP password in the document.
  t.server_.SetState(R"({"tickets": {"passwords": {"alice@example.org": "pw"}, "token": "TOKEN-1"}})");
  FetchTicketed(t);
  EXPECT_EQ(t.changes_, 1);
  EXPECT_EQ(TicketRequests(t), 1u);
  EXPECT_EQ(t.tickets_.GetTicket(mdl::TicketContact), L"TOKEN-1");

  // The same document again, and a CONTACT ticket held: none is asked for.
  FetchTicketed(t);
  // The document was applied a second time, so the unchanged ticket count means that none was
  // needed, not that the fetch stopped early.
  EXPECT_EQ(t.changes_, 2);
  EXPECT_EQ(TicketRequests(t), 1u);
}

// Only the tickets service moved: the tickets are fetched from the new one.
void TicketServiceMoved(Test& t) {
  Document document;
  document.ticketsUrl = t.server_.Url("/api/tickets");
  t.SetDocument(document);
  t.server_.SetState(R"({"tickets": {"passwords": {"alice@example.org": "pw"}, "token": "TOKEN-1"}})");
  FetchTicketed(t);
  ASSERT_EQ(TicketRequests(t), 1u);
  // Counts requests with and without credentials, so that the later comparison notices even an
  // unanswered first try at the old service.
  const std::size_t toTheOldService = t.server_.RequestsTo("/api/tickets/example.org/alice").size();

  const std::string moved = "/v2/tickets/example.org/alice";
  // The scripted answer accepts the first request without demanding credentials, so exactly one
  // request is expected at the new address.
  t.server_.Script("POST", moved,
                   FakeAnswer(200, "<?xml version=\"1.0\" encoding=\"UTF-8\"?><userTicket><name></name>"
                                   "<token>TOKEN-2</token><allowedApis><api>CONTACT</api></allowedApis></userTicket>")
                       .Header("Content-Type", "application/xml"));
  document.ticketsUrl = t.server_.Url("/v2/tickets");
  t.SetDocument(document);
  FetchTicketed(t);
  EXPECT_EQ(t.changes_, 2);
  EXPECT_FALSE(t.Manager().HasFailure());
  EXPECT_EQ(t.server_.RequestsTo(moved).size(), 1u);
  EXPECT_EQ(t.server_.RequestsTo("/api/tickets/example.org/alice").size(), toTheOldService)
      << "not asked of the old service again";
  // The new token replaces the held one; holding a CONTACT ticket does not prevent the fetch once
  // the service has moved.
  EXPECT_EQ(t.tickets_.GetTicket(mdl::TicketContact), L"TOKEN-2");
}

void TicketFetchRefused(Test& t) {
  Document document;
  document.ticketsUrl = t.server_.Url("/api/tickets");
  t.SetDocument(document);
  t.server_.SetState(R"({"tickets": {"passwords": {"alice@example.org": "another"}}})");
  FetchTicketed(t);
  // The status comes from the tickets service, as the document itself was downloaded. That
  // document is not applied without its tickets.
  EXPECT_EQ(Failure(t).responseCode, 401);
  EXPECT_TRUE(Failure(t).headers.empty());
  ExpectNothingApplied(t);
}

void UserDisabled(Test& t) {
  // The warning splits into code 701, agent "pbx" and the quoted text. ExpectRefusal checks the
  // first two.
  t.server_.Script("GET", t.ConfigPath(), FakeAnswer(401).Header("Warning", "701 pbx \"User disabled\""));
  t.GetConfig(t.TicketedUrl());
  ExpectRefusal(t, 401, "701");
}

void PasswordExpired(Test& t) {
  t.server_.Script("GET", t.ConfigPath(), FakeAnswer(403).Header("Warning", "702 pbx \"Password expired\""));
  t.GetConfig(t.TicketedUrl());
  ExpectRefusal(t, 403, "702");
}

void TimeOut(Test& t) {
  // Has to come before GetConfig, which makes the manager and fixes its timeout. The answer is
  // held back 3 seconds against a limit of 1, so the transfer ends first.
  t.downloadTimeoutSeconds_ = 1;
  t.server_.Script("GET", t.ConfigPath(), FakeAnswer(200, Document().Xml()).Delay(3000));
  t.GetConfig(t.TicketedUrl());
  ExpectTransferFailure(t, 28);  // CURLE_OPERATION_TIMEDOUT
}

void ConnectionRefused(Test& t) {
  // The server stops accepting connections but keeps its address, so the connection fails at once
  // and no timeout is involved.
  t.server_.SetListening(false);
  t.GetConfig(t.TicketedUrl());
  ExpectTransferFailure(t, 7);  // CURLE_COULDNT_CONNECT
}

void UnparsableSuccess(Test& t) {
  // Well-formed XML, but "soon" stands where a number is required, so the reader rejects the whole
  // document.
  t.server_.Script("GET", t.ConfigPath(),
                   FakeAnswer(200, "<user-info><configuration-settings><session-expires>soon</session-expires>"
                                   "</configuration-settings></user-info>"));
  t.GetConfig(t.TicketedUrl());
  ASSERT_TRUE(t.WaitForOutcomes(1));
  const mdl::RemoteSettingsFailure& failure = Failure(t);
  // The download itself succeeded, so status and headers are kept beside the parse error; this
  // tells the case from a refusal.
  EXPECT_EQ(failure.responseCode, 200);
  EXPECT_EQ(failure.parseError, true);
  ASSERT_FALSE(failure.headers.empty());
  EXPECT_EQ(failure.headers.front().rfind(L"HTTP/1.1 200", 0), 0u);
  // A document has to be read successfully before it is cached. Otherwise the next unforced fetch
  // would find the unusable one again.
  EXPECT_EQ(t.settings_.GetString(mdl::RSMData::kSettingsKey, L""), L"") << "nothing cached";
  ExpectNothingApplied(t);
}

// The name becomes part of the test's name, so it must be unique in its table and consist of
// letters, digits and underscores.
const Scenario kScenarios[] = {
    {"FirstFetch", FirstFetch},
    {"CacheHit", CacheHit},
    {"CacheMissExpired", CacheMissExpired},
    {"CacheMissOtherTicket", CacheMissOtherTicket},
    {"CacheMissCorrupt", CacheMissCorrupt},
    {"CacheIgnoredWhenForced", CacheIgnoredWhenForced},
    {"RefreshBeforeExpiry", RefreshBeforeExpiry},
    {"RefreshAfterADay", RefreshAfterADay},
    {"RefreshOfAShortValidity", RefreshOfAShortValidity},
    {"RefreshBeyondTheTimersRange", RefreshBeyondTheTimersRange},
    {"RefreshFailuresBackOff", RefreshFailuresBackOff},
    {"ReconfigureFallbackOnce", ReconfigureFallbackOnce},
    {"ReconfigureFallbackThenFailure", ReconfigureFallbackThenFailure},
    {"OwnTicketKeptWhenActivated", OwnTicketKeptWhenActivated},
    {"ActivationByCode", ActivationByCode},
    {"ActivationByPassword", ActivationByPassword},
    {"ActivationRefused", ActivationRefused},
    {"ActivationWithoutTicket", [](Test& t) { ActivationWithoutTicket(t, FakeAnswer(200).Json("{}")); }},
    {"ActivationWithoutTicketNoContent", [](Test& t) { ActivationWithoutTicket(t, FakeAnswer(204)); }},
    {"ErrorInsideTheFetch", ErrorInsideTheFetch},
    {"TicketFetch", TicketFetch},
    {"TicketServiceMoved", TicketServiceMoved},
    {"TicketFetchRefused", TicketFetchRefused},
    {"UserDisabled", UserDisabled},
    {"PasswordExpired", PasswordExpired},
    {"TimeOut", TimeOut},
    {"ConnectionRefused", ConnectionRefused},
    {"UnparsableSuccess", UnparsableSuccess},
};

// Each row gets a fixture of its own, so scenarios share neither server state nor settings.
TEST_P(RemoteSettingsScenarioTest, Runs) { GetParam().run(*this); }

INSTANTIATE_TEST_SUITE_P(Fetches, RemoteSettingsScenarioTest, ::testing::ValuesIn(kScenarios),
                         [](const ::testing::TestParamInfo<Scenario>& info) { return std::string(info.param.name); });

TEST_F(RemoteSettingsManagerTest, StopEndsWhatIsUnderWayAndReportsOnlyWhenStarted) {
  int stops = 0;
  // A second manager, used directly and never started, since the fixture's own is started as soon
  // as it is made.
  mdl::RemoteSettingsManager idle(account_, tickets_, *labels_);
  const auto idleConnection = idle.ConnectOnStopped([&stops](mdl::IStoppable&) { ++stops; });
  idle.Stop();
  EXPECT_EQ(stops, 0) << "never started";
  EXPECT_FALSE(idle.IsRunning());
  EXPECT_FALSE(idle.IsStarted());

  server_.Script("GET", ConfigPath(), FakeAnswer(200, Document().Xml()).Delay(300));
  const auto connection = Manager().ConnectOnStopped([&stops](mdl::IStoppable&) { ++stops; });
  GetConfig(TicketedUrl());
  // Waits until the server has seen the request, so that Stop meets a transfer under way and not
  // one still to begin.
  ASSERT_TRUE(testsupport::RunLoopUntil([this] { return !Downloads().empty(); }));
  // Asks through the interface, as the account does, so the answer given there is checked as well.
  const mdl::IRemoteSettingsManager& asTheAccountSeesIt = Manager();
  EXPECT_TRUE(asTheAccountSeesIt.IsStarted());
  Manager().Stop();
  EXPECT_EQ(stops, 1);
  EXPECT_FALSE(Manager().IsRunning());
  EXPECT_FALSE(asTheAccountSeesIt.IsStarted());
  // Longer than the 300 ms the answer is held back, so a download that was not cancelled would
  // show up in the counters.
  testsupport::RunLoopFor(std::chrono::milliseconds(500));
  EXPECT_EQ(changes_ + failures_, 0) << "the download was cancelled";
  Manager().ForceStop();
  EXPECT_EQ(stops, 1) << "a forced stop reports nothing";
}

TEST_F(RemoteSettingsManagerTest, AListenerThatAsksForSignOutGetsItFromTheLoop) {
  // The listener only fills in the action; the manager carries out the sign-out after the signal
  // has returned.
  onChanged_ = [](mdl::RemoteSettingsAction& action) {
    action.signOut = true;
    action.reason = mdl::SignOutPasswordExpired;
  };
  FetchTicketed(*this);
  EXPECT_TRUE(account_.signOuts.empty()) << "not from inside the signal";
  ASSERT_TRUE(testsupport::RunLoopUntil([this] { return !account_.signOuts.empty(); }));
  // Runs the loop a little longer, so that a second sign-out would be caught by the comparison
  // below.
  testsupport::RunLoopFor(std::chrono::milliseconds(30));
  EXPECT_EQ(account_.signOuts, std::vector<mdl::SignOutReason>{mdl::SignOutPasswordExpired});
  EXPECT_EQ(DocumentUserId(), L"alice") << "applied before";
}

TEST_F(RemoteSettingsManagerTest, ListenersMayStopOrFetchAgainFromInsideTheSignals) {
  // A listener that fetches again while the document is being applied: the
  // second fetch is the one that goes on.
  onChanged_ = [this](mdl::RemoteSettingsAction&) {
    // Limited to the first document; without the condition each applied document would start
    // another fetch.
    if (changes_ == 1) GetConfig(TicketedUrl());
  };
  FetchTicketed(*this);
  ASSERT_TRUE(WaitForOutcomes(2));
  EXPECT_EQ(Downloads().size(), 2u);

  // One that stops the manager on a failed refresh: nothing is retried.
  onChanged_ = nullptr;
  onFailed_ = [this] { Manager().Stop(); };
  server_.Script("GET", ConfigPath(), FakeAnswer(500));
  ASSERT_TRUE(FireTimer());
  // Two documents and one failure. The count includes the failure because it is raised before the
  // listener stops the manager.
  ASSERT_TRUE(WaitForOutcomes(3));
  // The back-off must not be armed after the signal, since the listener has already stopped the
  // manager.
  EXPECT_FALSE(timers_.NextDueIn());
  EXPECT_FALSE(Manager().IsRunning());
  testsupport::RunLoopFor(std::chrono::milliseconds(50));
  EXPECT_EQ(changes_ + failures_, 3);
}

// A lookup the document in force cannot answer.
void LookUpWhatIsMissing(Test& t) {
  mdl::IRemoteSettings::Activity activity;
  // The test documents define no activities, so this fails whichever document is in force.
  EXPECT_FALSE(t.Manager().GetRemoteSettings()->FindActivity(L"lunch", activity));
}

void LookupsAgainDoNotPutTheDownloadOff(Test& t) {
  FetchValidFor(t, 1800);
  LookUpWhatIsMissing(t);
  t.timers_.Advance(3000);
  LookUpWhatIsMissing(t);
  // The first lookup set a wait of 5000 ms, of which 3000 have passed. Were it restarted, repeated
  // lookups could delay the download without end.
  EXPECT_EQ(t.timers_.NextDueIn(), 2000u);
}

void LookupDuringTheBackOff(Test& t) {
  FetchValidFor(t, 1800);
  t.server_.Script("GET", t.ConfigPath(), FakeAnswer(500));
  ASSERT_TRUE(t.FireTimer());
  ASSERT_TRUE(t.WaitForOutcomes(2));
  ASSERT_EQ(t.timers_.NextDueIn(), 30000u);
  LookUpWhatIsMissing(t);
  // A failed lookup would normally bring the next download to 5 seconds; during a back-off the
  // longer wait stands, so lookups cannot press a failing server.
  EXPECT_EQ(t.timers_.NextDueIn(), 30000u);
}

void LookupDuringAFetch(Test& t) {
  t.server_.Script("GET", t.ConfigPath(), FakeAnswer(500).Delay(200));
  t.GetConfig(t.TicketedUrl());
  LookUpWhatIsMissing(t);
  // A download is already on its way, so the lookup arms nothing.
  EXPECT_FALSE(t.timers_.NextDueIn());
  ASSERT_TRUE(t.WaitForOutcomes(1));
  EXPECT_FALSE(t.timers_.NextDueIn()) << "the account's fetch is the account's to retry";
}

void LookupAfterStop(Test& t) {
  FetchValidFor(t, 1800);
  t.Manager().Stop();
  LookUpWhatIsMissing(t);
  // A stopped manager must not be set going again by someone still reading its settings.
  EXPECT_FALSE(t.timers_.NextDueIn());
}

// What a lookup that fails does to what the manager is waiting for.
const Scenario kLookupScenarios[] = {
    {"LookupsAgainDoNotPutTheDownloadOff", LookupsAgainDoNotPutTheDownloadOff},
    {"LookupDuringTheBackOff", LookupDuringTheBackOff},
    {"LookupDuringAFetch", LookupDuringAFetch},
    {"LookupAfterStop", LookupAfterStop},
};

// Runs through the same parameterised test; the prefix keeps these names apart from the fetch
// scenarios.
INSTANTIATE_TEST_SUITE_P(Lookups, RemoteSettingsScenarioTest, ::testing::ValuesIn(kLookupScenarios),
                         [](const ::testing::TestParamInfo<Scenario>& info) { return std::string(info.param.name); });

TEST_F(RemoteSettingsManagerTest, ALookupTheDocumentCannotAnswerFetchesItAgainSoon) {
  FetchTicketed(*this);
  mdl::IRemoteSettings::Activity activity;
  EXPECT_FALSE(Manager().GetRemoteSettings()->FindActivity(L"lunch", activity));
  // The refresh was about a day away; there is one pending timer, and the lookup moves it to 5
  // seconds.
  EXPECT_EQ(timers_.NextDueIn(), 5000u) << "replaces the refresh";
  ASSERT_TRUE(FireTimer());
  ASSERT_TRUE(WaitForOutcomes(2));
  // The record in the cache still matches, yet the document is downloaded, as the cached one would
  // lack the activity too.
  EXPECT_EQ(Downloads().size(), 2u);
}

}  // namespace
