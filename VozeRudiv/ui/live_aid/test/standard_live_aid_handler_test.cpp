// The standard notices: what the account's sign-in life, the message counts
// and the emergency-call setting put into the live aid list.
#include "ui/live_aid/standard_live_aid_handler.h"

#include <functional>

#include <boost/make_shared.hpp>
#include <gtest/gtest.h>
#include <wx/datetime.h>

#include "brisolutils/text_conversions.h"
#include "engine/remote_settings/remote_settings.h"
#include "gui/pump.h"
#include "support/doubles/account_double.h"
#include "support/doubles/presence_doubles.h"
#include "ui/live_aid/live_aid_item.h"
#include "ui/live_aid/live_aid_manager.h"

namespace {

using mdl::UserAccountEvent;
using mdl::UserAccountEventInfo;

// Binds one handler to callbacks that read and write the rig's own fields, so a test changes a
// field, sends an event, then reads the notices and the counters. The callbacks hold `this`, so a
// rig must stay where it was built: a copy or move would leave them pointing at the old one. No
// account is set.
struct HandlerRig {
  explicit HandlerRig(const std::string& document = "<user-info/>") {
    // Made before the handler, because the callback below hands out this pointer and would give a
    // null one to a handler that asks during its construction.
    settings = boost::make_shared<mdl::RemoteSettings>(document);
    gui::StandardLiveAidServices services;
    services.manager = manager;
    services.remoteSettings = [this]() -> boost::shared_ptr<const mdl::IRemoteSettings> { return settings; };
    // The view name and the three counts are read anew at each call, which lets a test change them
    // after the handler exists.
    services.viewName = [this] { return viewName; };
    services.newMissedCalls = [this] { return missed; };
    services.newVoiceMessages = [this] { return voice; };
    services.newFaxMessages = [this] { return fax; };
    services.showMissedCalls = [this] { ++missedShown; };
    // Opening a detail returns the function that takes it away again. That function keeps its own
    // copy of the text, because the reference passed in need not outlive this call. Comparing
    // `details` with `detailsGone` then shows which details are still open.
    services.showDetail = [this](const std::wstring& text) {
      details.push_back(text);
      return [this, text] { detailsGone.push_back(text); };
    };
    services.showUserProfile = [this] { ++profileShown; };
    // The handler gets a plain pointer to a member of the rig, so the presence double has to
    // outlive it.
    services.personalPresence = &presence;
    // Built last, once every service a test relies on is filled in, since the services are moved
    // into the handler here.
    handler = std::make_unique<gui::StandardLiveAidHandler>(std::move(services));
  }
  // A failed sign-in at 127.0.0.1:5060 with the registrar's answer.
  void FailSignIn(int status, const wchar_t* reason, mdl::SignInProblem problem, int retryInSeconds);
  // The shown notices' texts in posting order.
  std::vector<std::wstring> Shown() const {
    std::vector<std::wstring> texts;
    for (const auto* item : manager->GetShown()) texts.push_back(item->GetText());
    return texts;
  }

  // Members are destroyed in reverse order, so the handler, declared last, goes first. While it
  // clears its notices it may still call back into `detailsGone`, and the presence double it
  // points to is still there. Moving `handler` up would break that.
  std::shared_ptr<mdl::LiveAidManager> manager = std::make_shared<mdl::LiveAidManager>();
  doubles::PersonalPresenceDouble presence;
  boost::shared_ptr<mdl::RemoteSettings> settings;
  // With this name missed calls are not offered; the test of the message counts switches to "ACD"
  // to get them.
  std::wstring viewName = L"Standard2";
  unsigned missed = 0;
  unsigned voice = 0;
  unsigned fax = 0;
  int missedShown = 0;
  int profileShown = 0;
  std::vector<std::wstring> details;
  // The shown details taken away again, in order.
  std::vector<std::wstring> detailsGone;
  std::unique_ptr<gui::StandardLiveAidHandler> handler;
};

// Runs `fill` at once on a fresh record, so lambdas that capture locals by reference are fine
// here. Fields that `fill` leaves alone keep their defaults, and several rows depend on that.
boost::shared_ptr<UserAccountEventInfo> Info(std::function<void(UserAccountEventInfo&)> fill) {
  auto info = boost::make_shared<UserAccountEventInfo>();
  fill(*info);
  return info;
}

// What a handler of `account`'s notices is given, with an empty user-info.
gui::StandardLiveAidServices AccountServices(mdl::IUserAccount& account,
                                             const std::shared_ptr<mdl::LiveAidManager>& manager) {
  // The view name, the counts and the show callbacks stay unset, so this suits tests that neither
  // send message counts nor open a detail. The account is passed as a bare pointer and must
  // outlive the handler.
  gui::StandardLiveAidServices services;
  services.manager = manager;
  services.account = &account;
  services.remoteSettings = []() -> boost::shared_ptr<const mdl::IRemoteSettings> {
    return boost::make_shared<mdl::RemoteSettings>("<user-info/>");
  };
  return services;
}

// Defined outside the struct because it needs Info, which is declared after it. The event goes to
// the handler synchronously, so a caller can look at the notices on the next line.
void HandlerRig::FailSignIn(int status, const wchar_t* reason, mdl::SignInProblem problem, int retryInSeconds) {
  handler->OnUserAccountEvent(boost::make_shared<UserAccountEvent>(UserAccountEvent::SignInFailed, Info([&](auto& i) {
    i.statusCode = status;
    i.reasonPhrase = reason;
    i.failure.problem = problem;
    i.failure.host = L"127.0.0.1:5060";
    i.failure.retryInSeconds = retryInSeconds;
  })));
}

TEST(StandardLiveAidHandler, EachAccountEventSaysWhereTheSignInStands) {
  // One row is one event and the two lines expected after it: the state line and the detail line
  // below it. In the expected texts a link stands in square brackets, while FindMember takes its
  // words without them.
  struct Row {
    const char* what;
    int kind;
    boost::shared_ptr<UserAccountEventInfo> info;
    std::wstring state;   // empty: hidden
    std::wstring detail;  // empty: hidden
  };
  mdl::SignInFailure lost;
  lost.problem = mdl::SignInProblem::ConnectionLost;
  lost.host = L"127.0.0.1:5060";
  lost.detail = L"the connection broke";
  lost.retryInSeconds = 20;
  // Copied from `lost`, so the host and the 20 s retry stay the same and the two rows differ in
  // problem and detail alone.
  mdl::SignInFailure unreachable = lost;
  unreachable.problem = mdl::SignInProblem::ServerUnreachable;
  unreachable.detail = L"the connection was refused";
  // The order of the rows matters, since one handler takes them all: "signed in" has to clear what
  // "signing in" put up, and the configuration failure without a record has to clear both lines of
  // the row before it.
  const Row rows[] = {
      {"signing in", UserAccountEvent::SigningIn, nullptr, L"Signing in... ", L""},
      {"signed in", UserAccountEvent::SignedIn, nullptr, L"", L""},
      {"signed out without information", UserAccountEvent::SignedOut, nullptr, L"[Sign in]", L""},
      {"password expired at sign-out", UserAccountEvent::SignedOut,
       Info([](auto& i) { i.signOutReason = 3; }), L"Your password has expired. [Click to reset]", L""},
      {"password expired while signing out", UserAccountEvent::SigningOut,
       Info([](auto& i) { i.signOutReason = 3; }), L"Your password has expired. ", L""},
      {"registration lost", UserAccountEvent::SigningOut,
       Info([&](auto& i) {
         // The detail is put together from the failure record: the problem with its host, then the
         // record's own detail in parentheses, then the wait of 20 s. The state line says that the
         // network is gone, not that a sign-in failed.
         i.signOutReason = 4;
         i.failure = lost;
       }),
       L"Network disconnected ",
       L"The connection to 127.0.0.1:5060 was lost. (the connection broke) Retrying in 20 s. "},
      {"registrar unreachable", UserAccountEvent::SignInFailed,
       Info([&](auto& i) {
         // An unreachable registrar reads as still connecting, although the status is 503; the 401
         // and 404 rows below read "Sign in failed". The link lets the user try without waiting
         // out the 20 s.
         i.statusCode = 503;
         i.reasonPhrase = L"Service Unavailable";
         i.failure = unreachable;
       }),
       L"Connecting, please wait ... [Sign in]",
       L"Cannot reach 127.0.0.1:5060. (the connection was refused) Retrying in 20 s. [more...]"},
      {"credentials refused, tried again", UserAccountEvent::SignInFailed,
       Info([&](auto& i) {
         // Neither host nor detail is set, so the line has no address and no parentheses, just the
         // problem, the wait and the link.
         i.statusCode = 401;
         i.reasonPhrase = L"Unauthorized";
         i.failure.problem = mdl::SignInProblem::WrongCredentials;
         i.failure.retryInSeconds = 10;
       }),
       L"Sign in failed [Sign in]", L"The user name or password was refused. Retrying in 10 s. [more...]"},
      {"registrar refusing for good", UserAccountEvent::SignInFailed,
       Info([&](auto& i) {
         // With no problem and no retry in the record, the line falls back to the general sentence
         // and promises no further try.
         i.statusCode = 404;
         i.reasonPhrase = L"Not Found";
       }),
       L"Sign in failed [Sign in]", L"Failed to register with the telephony server [more...]"},
      {"old version", UserAccountEvent::SignInFailed,
       Info([](auto& i) {
         // A 403 with this phrase gets a state line without the "Sign in" link, unlike the other
         // refusals in this table.
         i.statusCode = 403;
         i.reasonPhrase = L"Bad user agent version";
       }),
       L"Sign in failed ", L"Please install version . "},
      {"disabled", UserAccountEvent::SignInFailed, Info([](auto& i) { i.registrationFailure = 1; }),
       L"Your account is disabled. [Sign in]", L""},
      {"untrusted configuration server", UserAccountEvent::ConfigurationFailed,
       Info([](auto& i) {
         // No retry time is set, so no "Retrying in" sentence is expected between the problem and
         // the link.
         i.failure.problem = mdl::SignInProblem::CertificateNotTrusted;
         i.failure.host = L"config.example.com";
       }),
       L"Not signed in ", L"The certificate of config.example.com is not trusted. [more...]"},
      {"configuration answer that cannot be read", UserAccountEvent::ConfigurationFailed,
       Info([](auto& i) {
         i.configurationFailure = 4;
         i.statusCode = 200;
         i.failure.problem = mdl::SignInProblem::UnusableAnswer;
         i.failure.host = L"config.example.com";
         i.failure.detail = L"the answer is no configuration document";
         i.failure.retryInSeconds = 10;
       }),
       L"Not signed in ",
       L"The answer of config.example.com could not be read. (the answer is no configuration document) Retrying in "
       L"10 s. [more...]"},
      {"configuration failure without a record", UserAccountEvent::ConfigurationFailed, Info([](auto&) {}), L"", L""},
      {"network lost", UserAccountEvent::NetworkConnectionFailed, nullptr, L"Searching for network connection... ", L""},
  };
  // Shared by all rows on purpose: a notice left over from an earlier row makes a later one fail.
  HandlerRig rig;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    // Rows without a record pass a null pointer, so the handler has to cope with an event that
    // carries no information.
    rig.handler->OnUserAccountEvent(boost::make_shared<UserAccountEvent>(row.kind, row.info));
    const auto& state = rig.handler->GetNetworkStateItem();
    const auto& detail = rig.handler->GetNetworkDetailItem();
    // Visibility is asked first, so text that a hidden item may still hold does not count as
    // shown.
    EXPECT_EQ(state.IsShown() ? state.GetText() : L"", row.state);
    EXPECT_EQ(detail.IsShown() ? detail.GetText() : L"", row.detail);
  }
}

TEST(StandardLiveAidHandler, AFailedSignInTellsItsRetryAndTheRegistrarsAnswerBehindMore) {
  HandlerRig rig;
  rig.FailSignIn(500, L"Server Internal Error", mdl::SignInProblem::ServerError, 30);
  auto* more = rig.handler->GetNetworkDetailItem().FindMember(L"more...");
  // Stops the test here if the link is missing, because the next line would go through a null
  // pointer.
  ASSERT_NE(more, nullptr);
  more->Click();
  ASSERT_EQ(rig.details.size(), 1u);
  // Read after the click: opening the detail leaves the notice's own line as it was.
  EXPECT_EQ(rig.handler->GetNetworkDetailItem().GetText(),
            L"127.0.0.1:5060 answered with an error. Retrying in 30 s. [more...]")
      << "the account's own words and retry are the line";
  // The status and phrase stand on the first line of the detail and the general sentence on the
  // second; neither is part of the notice itself.
  EXPECT_EQ(rig.details[0],
            L"The registrar returned an error: 500 Server Internal Error\nFailed to register with the telephony server");
  rig.handler->OnUserAccountEvent(boost::make_shared<UserAccountEvent>(UserAccountEvent::SignedIn));
  EXPECT_FALSE(rig.handler->GetNetworkStateItem().IsShown()) << "signing in clears the failure";
  EXPECT_FALSE(rig.handler->GetNetworkDetailItem().IsShown());
}

// A wait of minutes (a server's Retry-After, followed up to 10 min; refused
// credentials waiting 30 min; a registrar that lost the registration too
// often) is told as the time of the next try, and the status line offers
// to try now, which signs in at once; a wait of seconds keeps its count.
TEST(StandardLiveAidHandler, AWaitOfMinutesSaysWhenTheNextTryIsAndOffersToTryNow) {
  // Replaces SignIn with a counter, so a click on the status line's link can be checked without a
  // real sign-in.
  struct CountingAccount : doubles::AccountDouble {
    using AccountDouble::AccountDouble;
    void SignIn() override { ++signIns; }
    int signIns = 0;
  };
  struct Row {
    const char* what;
    UserAccountEvent::Kind kind;
    mdl::SignInProblem problem;
    std::int32_t retry;
    const wchar_t* words;  // the detail before the wait
    const wchar_t* link;   // the status line's link, empty for none
  };
  // The last two rows close in on the switch from seconds to a clock time: 59 s must still be
  // counted and 80 s must not, so kNextTryAtSeconds has to lie from 60 to 80 for both to pass.
  const Row rows[] = {
      {"a day's Retry-After, followed for 10 min", UserAccountEvent::SignInFailed, mdl::SignInProblem::ServerError,
       600, L"127.0.0.1:5060 answered with an error.", L"Try now"},
      {"credentials refused for half an hour", UserAccountEvent::SignInFailed, mdl::SignInProblem::WrongCredentials,
       1800, L"The user name or password was refused.", L"Try now"},
      {"registrations lost too often", UserAccountEvent::SigningOut, mdl::SignInProblem::ConnectionLost, 80,
       L"The connection to 127.0.0.1:5060 was lost.", L"Try now"},
      {"seconds", UserAccountEvent::SignInFailed, mdl::SignInProblem::ServerError, 59,
       L"127.0.0.1:5060 answered with an error. Retrying in 59 s.", L"Sign in"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    httptest::FakeSettings settings;
    // A new account for each row starts its counter at 0. It is declared before the handler, which
    // points to it, and so is destroyed after it.
    CountingAccount account(settings);
    auto manager = std::make_shared<mdl::LiveAidManager>();
    gui::StandardLiveAidHandler handler(AccountServices(account, manager));
    // The minute the next try falls in, read before and after the notice.
    const auto nextTry = [&row] {
      // The clock can pass into a new minute between this reading and the handler's own. With 600
      // s to wait, a notice posted as 10:59 turns into 11:00 may say 11:09 or 11:10, hence one
      // reading on either side of the event.
      return (wxDateTime::Now() + wxTimeSpan::Seconds(row.retry)).Format(L"%H:%M").ToStdWstring();
    };
    const std::wstring before = nextTry();
    // One record serves both kinds of event: it holds a status code for the failed sign-ins and a
    // sign-out reason for the lost registration.
    handler.OnUserAccountEvent(boost::make_shared<UserAccountEvent>(row.kind, Info([&](auto& i) {
                                                                      i.statusCode = 503;
                                                                      i.signOutReason = 4;
                                                                      i.failure.problem = row.problem;
                                                                      i.failure.host = L"127.0.0.1:5060";
                                                                      i.failure.retryInSeconds = row.retry;
                                                                    })));
    const std::wstring after = nextTry();
    std::wstring detail = handler.GetNetworkDetailItem().GetText();
    const std::wstring more = L"[more...]";
    // The link is cut off if it is there, so rows with and without it compare alike. The size
    // check comes first because the subtraction would wrap for a shorter text and compare would
    // throw.
    if (detail.size() > more.size() && detail.compare(detail.size() - more.size(), more.size(), more) == 0) {
      detail.resize(detail.size() - more.size());
    }
    while (!detail.empty() && detail.back() == L' ') detail.pop_back();
    // The handler's own constant picks the branch. From it upwards the wait is told as a clock
    // time after the words, and either minute read above is accepted.
    if (row.retry >= gui::StandardLiveAidHandler::kNextTryAtSeconds) {
      const std::wstring words = row.words;
      EXPECT_TRUE(detail == words + L" Next try at " + before + L"." || detail == words + L" Next try at " + after + L".")
          << brisol::WideToUtf8(detail);
    } else {
      // Below the threshold the row's words already contain the wait, as in "Retrying in 59 s.",
      // so the whole line can be compared.
      EXPECT_EQ(detail, std::wstring(row.words));
    }
    auto* link = handler.GetNetworkStateItem().FindMember(row.link);
    ASSERT_NE(link, nullptr) << brisol::WideToUtf8(handler.GetNetworkStateItem().GetText());
    // "Try now" and "Sign in" must do the same thing: start one sign-in at once, not wait for the
    // timer.
    link->Click();
    EXPECT_EQ(account.signIns, 1);
  }
}

// A failed fetch of the configuration is told by what its record says
// went wrong, each transfer code, status and answer in words of its own;
// libcurl's words for the other codes are behind "more...".
TEST(StandardLiveAidHandler, AFailedConfigurationFetchIsToldByItsRecord) {
  // `record` sets just the fields a failure needs on a fresh error record, so the rest of the
  // record stays at its defaults.
  struct Row {
    const char* what;
    std::function<void(mdl::ConfigurationFetchError&)> record;
    std::wstring state;
    std::wstring detail;
    std::wstring more;  // empty: no "more..."
  };
  // Builds the filler for a failed transfer. A certificate value of -1 stands for no reason given,
  // which the first row uses. The filler copies its arguments because they are gone by the time it
  // runs; the text pointer stays valid since the rows pass string literals.
  const auto transport = [](int code, int certificate = -1, const wchar_t* text = L"") {
    return [=](mdl::ConfigurationFetchError& e) {
      e.transportFailed = true;
      e.transportErrorCode = code;
      e.transportErrorText = text;
      e.certificateProblem = certificate;
    };
  };
  const auto http = [](int status) {
    return [=](mdl::ConfigurationFetchError& e) {
      e.httpFailed = true;
      e.httpStatus = status;
    };
  };
  const std::wstring unverified = L"Security alert: Unable to verify configuration server ";
  const std::wstring invalid = L"Security alert: Invalid configuration server certificate ";
  // For code 60 the certificate reason picks the words: 18, 20 or none say the server could not be
  // verified, 1 and 10 call the certificate invalid. Code 51 says invalid without a reason. The
  // "Sign in" link is expected for codes 6 and 7 and the HTTP statuses, not for certificates,
  // timeouts or unusable answers.
  const Row rows[] = {
      {"certificate refused, no reason named", transport(60), L"Not signed in ", unverified, L""},
      {"issuer unknown", transport(60, 20), L"Not signed in ", unverified, L""},
      {"self-signed", transport(60, 18), L"Not signed in ", unverified, L""},
      {"for another name", transport(60, 1), L"Not signed in ", invalid, L""},
      {"expired", transport(60, 10), L"Not signed in ", invalid, L""},
      {"older libcurl's refusal", transport(51), L"Not signed in ", invalid, L""},
      {"connection refused", transport(7), L"Not signed in [Sign in]", L"Can't connect to configuration server ", L""},
      {"no answer in time", transport(28), L"Not signed in ", L"The configuration server is not responding ", L""},
      {"name not resolved", transport(6, -1, L"Couldn't resolve host name"), L"Not signed in [Sign in]",
       L"Failed to contact the configuration server [more...]", L"CURL error code: Couldn't resolve host name(6)"},
      {"answer no configuration file", [](auto& e) { e.invalidFile = true; }, L"Not signed in ",
       L"Invalid configuration file obtained from server ", L""},
      {"401", http(401), L"Not signed in [Sign in]", L"The sign in failed due to invalid credentials ", L""},
      {"403", http(403), L"Not signed in [Sign in]", L"The sign in failed due to invalid credentials ", L""},
      {"404", http(404), L"Not signed in [Sign in]", L"The sign in failed due to invalid credentials ", L""},
      {"503", http(503), L"Not signed in [Sign in]", L"Failed to contact the configuration server [more...]",
       L"Received an http error message: 503"},
      {"activation answer without its ticket", [](auto& e) { e.invalidConfiguration = true; }, L"Not signed in ",
       L"The server returned an invalid configuration. The server address may be incorrect. ", L""},
      {"a record of nothing", [](auto&) {}, L"", L"", L""},
  };
  HandlerRig rig;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    auto info = Info([&](auto& i) {
      // The record has to be created before the row fills it. It also sets the last row apart from
      // the earlier test's event without one: a record that names no failure must show nothing
      // either.
      i.fetchError.emplace();
      row.record(*i.fetchError);
    });
    rig.handler->OnUserAccountEvent(boost::make_shared<UserAccountEvent>(UserAccountEvent::ConfigurationFailed, info));
    const auto& state = rig.handler->GetNetworkStateItem();
    const auto& detail = rig.handler->GetNetworkDetailItem();
    EXPECT_EQ(state.IsShown() ? state.GetText() : L"", row.state);
    EXPECT_EQ(detail.IsShown() ? detail.GetText() : L"", row.detail);
    // The rig is shared, so details opened by an earlier row are dropped before this row's link is
    // clicked.
    rig.details.clear();
    // Without a link nothing is opened and the list stays empty, which matches an empty `more`. A
    // link in a row that expects none would open a detail and fail the comparison.
    if (auto* more = detail.FindMember(L"more...")) more->Click();
    EXPECT_EQ(rig.details.empty() ? L"" : rig.details.front(), row.more);
  }
}

// Behind "more..." of a failed registration: the registrar's answer when it
// gave one, never the SIP stack's own 503 for a registrar nobody reached.
TEST(StandardLiveAidHandler, TheRegistrarsAnswerIsBehindMoreOnlyWhenItAnswered) {
  struct Row {
    const char* what;
    mdl::SignInProblem problem;
    std::wstring more;
  };
  // All three rows send the same 503 and phrase, so the problem alone can tell the handler whether
  // the registrar really answered.
  const Row rows[] = {
      {"nobody took the connection", mdl::SignInProblem::ServerUnreachable,
       L"The registrar did not answer.\nFailed to register with the telephony server"},
      {"its certificate refused", mdl::SignInProblem::CertificateNotTrusted,
       L"The registrar did not answer.\nFailed to register with the telephony server"},
      {"the registrar in trouble", mdl::SignInProblem::ServerError,
       L"The registrar returned an error: 503 Service Unavailable\nFailed to register with the telephony server"},
  };
  HandlerRig rig;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    rig.handler->OnUserAccountEvent(boost::make_shared<UserAccountEvent>(
        UserAccountEvent::SignInFailed, Info([&](auto& i) {
          i.statusCode = 503;
          i.reasonPhrase = L"Service Unavailable";
          i.failure.problem = row.problem;
          i.failure.host = L"127.0.0.1:5060";
        })));
    rig.details.clear();
    auto* more = rig.handler->GetNetworkDetailItem().FindMember(L"more...");
    ASSERT_NE(more, nullptr);
    // The detail is opened before the next line counts it; the count of one also guards the access
    // to the first element.
    more->Click();
    ASSERT_EQ(rig.details.size(), 1u);
    EXPECT_EQ(rig.details[0], row.more);
  }
}

TEST(StandardLiveAidHandler, TheEmergencyWarningFollowsTheSettingWhileSignedIn) {
  struct Row {
    const char* document;
    int kind;
    std::wstring shown;
  };
  // An empty element gives the standard words, text inside the element replaces them, and
  // enabled="false" turns the warning off. The last row repeats the first document with another
  // event, so its empty result comes from the event and not from the setting.
  const Row rows[] = {
      {"<user-info><user-settings><emergency-warning/></user-settings></user-info>", UserAccountEvent::SignedIn,
       L"Do not use for emergency calls!"},
      {"<user-info><user-settings><emergency-warning enabled=\"false\"/></user-settings></user-info>",
       UserAccountEvent::SignedIn, L""},
      {"<user-info><user-settings><emergency-warning>Dial 112 on the desk phone</emergency-warning></user-settings>"
       "</user-info>",
       UserAccountEvent::SignedIn, L"Dial 112 on the desk phone"},
      {"<user-info><user-settings><emergency-warning/></user-settings></user-info>", UserAccountEvent::SigningOut,
       L""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.document);
    // The settings document is fixed when a rig is built, so each row needs its own. The
    // signing-out row thus starts without a warning and checks that none appears.
    HandlerRig rig(row.document);
    rig.handler->OnUserAccountEvent(boost::make_shared<UserAccountEvent>(row.kind));
    const auto& item = rig.handler->GetEmergencyItem();
    EXPECT_EQ(item.IsShown() ? item.GetText() : L"", row.shown);
  }
}

TEST(StandardLiveAidHandler, ADuePasswordExpiryIsToldWhileSignedInWithAWayToChangeIt) {
  // The warning date has passed and the expiry is far ahead, so the warning is due while the
  // password is still valid.
  HandlerRig rig(
      "<user-info><password-expire-date>2099-01-01T00:00:00Z</password-expire-date>"
      "<password-expire-warning-date>2020-01-01T00:00:00Z</password-expire-warning-date></user-info>");
  rig.handler->OnUserAccountEvent(boost::make_shared<UserAccountEvent>(UserAccountEvent::SignedIn));
  const auto& item = rig.handler->GetPasswordExpiryItem();
  ASSERT_TRUE(item.IsShown());
  const std::wstring text = item.GetText();
  // Finding the words at position 0 checks the start of the text. The date that follows is left
  // out of the comparison.
  EXPECT_EQ(text.rfind(L"Your password will expire on ", 0), 0u) << text;
  EXPECT_NE(text.find(L". [Click to change your password]"), std::wstring::npos) << text;
  EXPECT_TRUE(item.IsClosable());
  // The link leads to the user's profile, which the rig counts.
  item.FindMember(L"Click to change your password")->Click();
  EXPECT_EQ(rig.profileShown, 1);
  rig.handler->OnUserAccountEvent(boost::make_shared<UserAccountEvent>(UserAccountEvent::SigningOut));
  // `item` still refers to a live object, since the notice belongs to the handler and is hidden
  // here, not deleted.
  EXPECT_FALSE(item.IsShown()) << "signed out, no warning";

  // Without a warning date the warning is due two weeks before the expiry. For 2099-01-01 that is
  // 2098-12-18, so nothing is shown yet.
  HandlerRig later("<user-info><password-expire-date>2099-01-01T00:00:00Z</password-expire-date></user-info>");
  later.handler->OnUserAccountEvent(boost::make_shared<UserAccountEvent>(UserAccountEvent::SignedIn));
  EXPECT_FALSE(later.handler->GetPasswordExpiryItem().IsShown()) << "not due before two weeks ahead";
}

TEST(StandardLiveAidHandler, MissedCallsAreOfferedInTheQueueAgentsViewOnly) {
  HandlerRig rig;
  // Set after the handler was built; it is picked up when OnMWIUpdated asks for the counts.
  rig.missed = 3;
  rig.handler->OnMWIUpdated();
  // Nothing of it is the standard view's: no empty notice that could not
  // be closed either.
  EXPECT_FALSE(rig.handler->GetMessagesItem().IsShown());
  rig.viewName = L"ACD";
  rig.handler->OnMWIUpdated();
  EXPECT_EQ(rig.handler->GetMessagesItem().GetText(), L"[3 missed calls]");
  rig.handler->GetMessagesItem().FindMember(L"3 missed calls")->Click();
  EXPECT_EQ(rig.missedShown, 1);
  // One missed call and one fax check both singular forms, and that the fax is told as a plain
  // "new message" after the link.
  rig.missed = 1;
  rig.fax = 1;
  rig.handler->OnMWIUpdated();
  EXPECT_EQ(rig.handler->GetMessagesItem().GetText(), L"[1 missed call]1 new message");
  // Hides the notice although both counts are still 1: the end of the message service outweighs
  // them.
  rig.handler->OnMWITerminated();
  EXPECT_FALSE(rig.handler->GetMessagesItem().IsShown());
  // With all counts at zero an update must not bring the hidden notice back.
  rig.missed = rig.fax = 0;
  rig.handler->OnMWIUpdated();
  EXPECT_FALSE(rig.handler->GetMessagesItem().IsShown());
}

TEST(StandardLiveAidHandler, DestroyingTheHandlerTakesItsNoticesOffTheList) {
  HandlerRig rig;
  rig.handler->OnUserAccountEvent(boost::make_shared<UserAccountEvent>(UserAccountEvent::SigningIn));
  // Makes sure there was something to remove, as the check after the reset would otherwise pass on
  // an empty list.
  EXPECT_FALSE(rig.Shown().empty());
  // Only the handler goes; the rig still holds the manager, so its list can be read afterwards.
  rig.handler.reset();
  EXPECT_TRUE(rig.Shown().empty());
}

// A call hung up while its BYE must wait for a connection the program can
// trust: its row is gone, and this notice is what says the other side may
// still be in the call; it goes once the BYE went or was let go. A handler
// made while such an end waits shows it from the start.
TEST(StandardLiveAidHandler, ACallEndedHereButNotToldToTheFarEndIsToldUntilItsByeGoes) {
  const std::wstring one =
      L"The call was ended here, but the other party may still be connected until the connection to the server "
      L"works and is trusted again.";
  const std::wstring two =
      L"2 calls were ended here, but the other parties may still be connected until the connection to the server "
      L"works and is trusted again.";
  struct Row {
    std::size_t count;
    std::wstring shown;  // empty: no notice
  };
  // The counts go through every kind of change: unchanged from the start, up to the plural, back
  // to the singular, gone, zero told twice, and shown again.
  const Row rows[] = {{1, one}, {2, two}, {1, one}, {0, L""}, {0, L""}, {1, one}};
  httptest::FakeSettings settings;
  doubles::AccountDouble account(settings);
  // Set before the handler is made, so the notice checked right below comes from asking the
  // account and not from a later signal.
  account.untoldCount = 1;
  auto manager = std::make_shared<mdl::LiveAidManager>();
  gui::StandardLiveAidHandler handler(AccountServices(account, manager));
  // The reference is kept through all rows: the same item is shown, reworded and hidden again.
  const mdl::LiveAidItem& item = handler.GetUntoldCallEndsItem();
  EXPECT_TRUE(item.IsShown());
  EXPECT_EQ(item.GetText(), one);
  for (const Row& row : rows) {
    SCOPED_TRACE(row.count);
    account.TellUntoldCallEnds(row.count);
    EXPECT_EQ(item.IsShown() ? item.GetText() : L"", row.shown);
  }
}

// A failed publication of the user's presence is told for 30 s with its
// code behind "more..."; an end without a code is not, nor a 412 (the
// server lost the tag and the publication is made anew at once).
TEST(StandardLiveAidHandler, AFailedPresencePublicationIsToldWithItsCode) {
  HandlerRig rig;
  // These three ends must leave the list empty, so that the single notice expected below can come
  // from the 403 alone.
  rig.presence.publicationTerminated(0);
  rig.presence.publicationTerminated(-1);
  rig.presence.publicationTerminated(412);
  EXPECT_TRUE(rig.Shown().empty());
  rig.presence.publicationTerminated(403);
  // Compares the whole list, so a second notice would fail too. It stops the test on a mismatch
  // because the next line takes the first element.
  ASSERT_EQ(rig.Shown(), std::vector<std::wstring>{L"An error occurred when contacting the server [more...]"});
  const mdl::ILiveAidItem* notice = rig.manager->GetShown().front();
  EXPECT_TRUE(notice->IsClosable());
  const auto* item = dynamic_cast<const mdl::LiveAidItem*>(notice);
  ASSERT_NE(item, nullptr);
  EXPECT_TRUE(item->IsOwned()) << "it goes when its time is up";
  // The code 403 is not in the notice's line; it appears once the link is followed.
  item->FindMember(L"more...")->Click();
  EXPECT_EQ(rig.details, std::vector<std::wstring>{L"Publish: The request failed: 403"});
}

// A detail opened from a notice's "more..." goes when its notice goes,
// however it goes, and not before: it would tell of a failure that is over.
TEST(StandardLiveAidHandler, ANoticesDetailGoesWithItsNotice) {
  const auto failedSignIn = [](HandlerRig& rig) {
    rig.FailSignIn(503, L"Service Unavailable", mdl::SignInProblem::ServerUnreachable, 20);
  };
  // The handler gives out its item as const, while the rows hand a changeable one to their `end`
  // step.
  const auto networkDetail = [](HandlerRig& rig) {
    return const_cast<mdl::LiveAidItem*>(&rig.handler->GetNetworkDetailItem());
  };
  // Notices are listed in posting order, so the last one is what the row has just posted.
  const auto newest = [](HandlerRig& rig) { return rig.manager->GetShown().back(); };
  // Each row says how to post a notice, where to find it and how to end it. `end` gets both the
  // rig and the notice, because one row destroys the handler and another closes the notice itself.
  const struct {
    const char* what;
    std::function<void(HandlerRig&)> post;
    std::function<mdl::LiveAidItem*(HandlerRig&)> notice;
    std::function<void(HandlerRig&, mdl::LiveAidItem&)> end;
  } rows[] = {
      {"a failed sign-in, then signed in", failedSignIn, networkDetail,
       [](HandlerRig& rig, mdl::LiveAidItem&) {
         rig.handler->OnUserAccountEvent(boost::make_shared<UserAccountEvent>(UserAccountEvent::SignedIn));
       }},
      {"a failed sign-in, the window's handler gone", failedSignIn, networkDetail,
       [](HandlerRig& rig, mdl::LiveAidItem&) { rig.handler.reset(); }},
      // A notice handed over: closing it (as its lifetime's end does) deletes it.
      {"a failed publication, closed by the user", [](HandlerRig& rig) { rig.presence.publicationTerminated(403); },
       newest, [](HandlerRig&, mdl::LiveAidItem& notice) { notice.Close(); }},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    HandlerRig rig;
    row.post(rig);
    // Good until `row.end` runs: dropping the handler or closing an owned notice deletes the item,
    // so the last check reads the rig and not this pointer.
    mdl::LiveAidItem* notice = row.notice(rig);
    ASSERT_TRUE(notice != nullptr && notice->IsShown());
    auto* more = notice->FindMember(L"more...");
    ASSERT_NE(more, nullptr) << notice->GetText();
    more->Click();
    ASSERT_EQ(rig.details.size(), 1u);
    // Checked before the end, so a detail taken away too early is told apart from one that goes
    // with its notice.
    EXPECT_TRUE(rig.detailsGone.empty()) << "the notice is still there";
    row.end(rig, *notice);
    // Equal lists mean that the one opened detail was taken away exactly once, with its own text.
    EXPECT_EQ(rig.detailsGone, rig.details);
  }
}

}  // namespace
