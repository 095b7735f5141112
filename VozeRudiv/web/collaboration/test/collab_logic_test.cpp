// The collaboration pages' addresses, their loader and the tab's manager
// over a collaboration access the test answers, on a clock the test moves.
#include <memory>
#include <string>

#include <boost/make_shared.hpp>
#include <boost/property_tree/ptree.hpp>
#include <gtest/gtest.h>

#include "brisolutils/json_input.h"
#include "brisolutils/text_conversions.h"
#include "collab_rig.h"
#include "engine/settings/settings_batch.h"
#include "platform/linux/user_key_security.h"
#include "settings/settings_manager.h"
#include "support/temp_dir.h"
#include "web/collaboration/collab_urls.h"
#include "web/collaboration/collaboration_manager.h"
#include "web/collaboration/rudove_loader.h"

namespace {

using collabtest::Bad;
using collabtest::Good;

// Drives the address builder, the loader and the tab's manager with no window or network: a
// recording page collects what they load and run, and vectors collect the addresses, calls and
// alerts they hand to the services. A test starts a component, which shows the waiting page and
// asks for a fetch; `access->Answer` then delivers the outcome synchronously, and `clock.Advance`
// brings on retries and refreshes. The services' functions read the fixture's members when called,
// so a test can change `overrideUrl`, `active` or the configuration midway. Checks compare
// addresses, `access->fetches` and the time of the next timer.
bool Has(const std::wstring& text, const std::wstring& part) { return text.find(part) != std::wstring::npos; }
bool StartsWith(const std::wstring& text, const std::wstring& part) { return text.rfind(part, 0) == 0; }

// The base class is built first and has already filled in the access, settings, ticket and timers,
// so the constructor here adds just the remaining services. They capture `this`, so components
// made in a test body, which die before the fixture does, can call them throughout their life.
class Collab : public testing::Test, protected collabtest::CollabParts {
 protected:
  Collab() {
    services.overrideBaseUrl = [this] { return overrideUrl; };
    services.timeZoneId = [] { return std::wstring(L"Europe/Stockholm"); };
    services.uses12HourClock = [] { return false; };
    services.openInBrowser = [this](const std::wstring& url) { opened.push_back(url); };
    services.placeCall = [this](const std::wstring& uri) { calls.push_back(uri); };
    services.requestAttention = [this] { alerts.push_back(L"attention"); };
    services.alertMessage = [this] { alerts.push_back(L"message"); };
    services.appActive = [this] { return active; };
    // Until this call `remote` is null and the settings service would hand out a null pointer. The
    // trailing slash of the base address is deliberate: the expected addresses have a single slash
    // before the page name.
    Configure(collabtest::Document(collabtest::Features({"rudoveCollaboration"}),
                                   "<rudove-url>https://collab.example.org/</rudove-url><brand-name>Br and</brand-name>"
                                   "<start-rudove-url>https://collab.example.org/start</start-rudove-url>"));
  }

  // Replaces the whole document and destroys the one before it. The settings service returns
  // `remote.get()` afresh at each call, so a later question sees the new document, while a pointer
  // kept from an earlier one would dangle.
  void Configure(const std::string& document) { remote = std::make_unique<mdl::RemoteSettings>(document); }
  void Set(const std::wstring& key, const std::wstring& value) {
    mdl::SettingsBatch batch(settings, true);
    batch.SetString(key, value);
  }
  static boost::property_tree::wptree Query(const std::wstring& json) { return brisol::ReadJsonTree(json); }

  collabtest::RecordingPage page;
  std::wstring overrideUrl;
  bool active = true;
  std::vector<std::wstring> opened, calls, alerts;
};

TEST_F(Collab, TheRoomsPageCarriesEveryKeyInOrderEncodedTicketLastAndNoSecret) {
  // The expected address shows where the values come from: the token `T0k&n` is escaped to
  // `T0k%26n` so that its ampersand cannot split the query, `host` is the presence address cut
  // back to scheme, host and port before encoding, and `locale` joins language `en` and country
  // `GB`. The order is part of the check, since the whole string is compared.
  const gui::CollabUrls panel(services, gui::CollabUrls::Flavour::Panel);
  EXPECT_EQ(L"https://collab.example.org/rooms.html?access_token=T0k%26n&client_id=C&org_id=O&mode=M"
            L"&host=https%3A%2F%2Fpbx.example.org%3A8443&userId=1001&domain=example.org&uniqueId=1001%40example.org"
            L"&locale=en-GB&rudove=1&confUrl=https%3A%2F%2Fcollab.example.org%2Fstart&collabApiUrl=A&collabJsUrl=J"
            L"&sdkVersion=3&collabAppUrl=P&timezone=Europe%2FStockholm&hour12=false&brandName=Br%20and"
            L"&selectedDevice=soft&t=K",
            panel.PageUrl(L"rooms.html", Good()));
  // Same services and same document, with a brand name configured: the flavour alone decides that
  // the tab's address leaves it out.
  const gui::CollabUrls tab(services, gui::CollabUrls::Flavour::Tab);
  const std::wstring tabUrl = tab.PageUrl(L"rooms.html", Good());
  EXPECT_FALSE(Has(tabUrl, L"brandName")) << tabUrl;
  EXPECT_FALSE(Has(tabUrl, L"S3CRET"));
  // The length is tested first because `size() - 4` is unsigned: on a shorter string it would wrap
  // to a huge offset and `substr` would throw instead of letting the expectation fail.
  EXPECT_TRUE(tabUrl.size() > 4 && tabUrl.substr(tabUrl.size() - 4) == L"&t=K") << tabUrl;
}

TEST_F(Collab, BaseStreamsDeviceAndInstanceRules) {
  // An empty `answerPlace` stands for `soft`, and an empty `devicePart` means the row does not
  // look at the query. The streams address equals the base address where there is one; in the
  // reseller row the base is empty, so the streams address is the reseller's with `/streams`
  // added.
  const struct {
    const char* name;
    std::string configuration;
    std::wstring override, answerPlace, instance;
    std::wstring base, streams, devicePart;
  } rows[] = {
      {"one trailing slash off", "<rudove-url>https://c.example/</rudove-url>", L"", L"", L"", L"https://c.example",
       L"https://c.example", L"&selectedDevice=soft&t="},
      {"two keep one", "<rudove-url>https://c.example//</rudove-url>", L"", L"", L"", L"https://c.example/",
       L"https://c.example/", L"&selectedDevice=soft&t="},
      {"another scheme gives none", "<rudove-url>ftp://c.example</rudove-url>", L"", L"", L"", L"", L"", L""},
      {"the override as it stands", "<rudove-url>https://c.example</rudove-url>", L"http://127.0.0.1:1/x/", L"", L"",
       L"http://127.0.0.1:1/x/", L"http://127.0.0.1:1/x/", L""},
      {"reseller before system", "<reseller-external-http-url>https://r.example</reseller-external-http-url>"
       "<system-http-url>https://s.example</system-http-url>", L"", L"", L"", L"", L"https://r.example/streams", L""},
      {"instance for soft", "", L"", L"soft", L"<abc> ", L"", L"", L"&selectedDevice=soft&instanceId=abc&t="},
      {"no instance for another place", "", L"", L"mobile", L"<abc> ", L"", L"", L"&selectedDevice=mobile&t="},
  };
  // The settings file is shared by all rows, so both keys are written each time, even when the
  // instance is empty; otherwise a value such as `<abc> ` would carry over into the next row. The
  // document and the override are likewise set before the addresses are built.
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    Configure(collabtest::Document("", row.configuration));
    overrideUrl = row.override;
    Set(L"/advanced-call-options/answer-place-type", row.answerPlace.empty() ? L"soft" : row.answerPlace);
    Set(L"/server/instance", row.instance);
    const gui::CollabUrls urls(services, gui::CollabUrls::Flavour::Panel);
    EXPECT_EQ(row.base, urls.GetBaseUrl());
    EXPECT_EQ(row.streams, urls.GetStreamsUrl());
    // The expected part runs up to `&t=`, so a match also proves that nothing stands between the
    // device and the ticket. For `mobile` this shows that `instanceId` is absent; for `soft`, that
    // `<abc> ` was reduced to `abc`, without brackets and space.
    if (!row.devicePart.empty()) {
      EXPECT_TRUE(Has(urls.PageQuery(Good()), row.devicePart)) << urls.PageQuery(Good());
    }
  }
}

TEST_F(Collab, AStoredPageAddressWithAQueryGetsAnAmpersand) {
  // The setting named after the page replaces the base address and page name together. As its
  // value already has a `?`, the parameters must continue with `&`; a second `?` would become part
  // of the value of `x`.
  Set(L"/collaboration/rooms.html", L"https://mine.example/r.html?x=1");
  const gui::CollabUrls urls(services, gui::CollabUrls::Flavour::Tab);
  EXPECT_TRUE(StartsWith(urls.PageUrl(L"rooms.html", Good()), L"https://mine.example/r.html?x=1&access_token="));
}

TEST(CollabRefresh, NinetyPercentOfTheLifetimeCappedAtSixHours) {
  // The cap applies to the lifetime before the ninety percent is taken: 3600 s gives 3600 * 900 =
  // 3240000 ms, while 86400 s is first cut to 21600 s and gives 19440000 ms, not six full hours. A
  // negative lifetime gives 0, as the unsigned result would otherwise wrap to a very long wait.
  EXPECT_EQ(3240000u, gui::RudoveLoader::RefreshPeriodMs(3600));
  EXPECT_EQ(19440000u, gui::RudoveLoader::RefreshPeriodMs(21600));
  EXPECT_EQ(19440000u, gui::RudoveLoader::RefreshPeriodMs(86400));
  EXPECT_EQ(0u, gui::RudoveLoader::RefreshPeriodMs(-5));
}

TEST_F(Collab, TheLoaderWaitsFailsRetriesAndLoadsOnTheTestClock) {
  gui::RudoveLoader loader(page, services);
  loader.LoadInitPage(L"Requesting session credentials, please wait...", false);
  EXPECT_TRUE(StartsWith(page.Last(), L"https://collab.example.org/loadingcollab.html?message=Requesting%20session"));
  EXPECT_EQ(gui::RudoveLoader::Shown::Waiting, loader.GetShown());
  EXPECT_EQ(1, access->fetches);

  // This answer has neither token nor credentials. The loader is still on its waiting page, so the
  // failure changes the message and starts the retry timer.
  access->Answer(Bad());
  EXPECT_TRUE(Has(page.Last(), L"message=Something%20went%20wrong")) << page.Last();
  EXPECT_TRUE(loader.IsRetryPending());
  access->Answer(Bad());  // a second failure replaces the retry
  // Both failures come at the same clock time, so a leftover first timer would fall due together
  // with the second and could cause an extra fetch.
  EXPECT_EQ(1u, clock.Pending());
  // Stopping at 9999 ms and then adding 1 pins the delay to exactly 10000 ms.
  clock.Advance(9999);
  EXPECT_EQ(1, access->fetches);
  clock.Advance(1);
  EXPECT_EQ(2, access->fetches) << "10 s after the failure the loader asks again";
  EXPECT_TRUE(Has(page.Last(), L"message=Requesting"));

  access->Answer(Good(3600));
  EXPECT_TRUE(StartsWith(page.Last(), L"https://collab.example.org/rooms.html?access_token=T0k%26n"));
  EXPECT_FALSE(loader.IsRetryPending());
  // The successful answer has put the refresh timer in place of the retry: 3600 s of lifetime
  // makes it due in 3240000 ms.
  EXPECT_EQ(std::optional<std::uint64_t>(3240000), clock.NextDueIn());

  int reloads = 0;
  // When the token is due the loader merely raises this signal and keeps `NeedsReload` true. The
  // flag stays until the next `LoadInitPage`, so an owner may postpone the reload and ask later.
  loader.ConnectOnRequiresReload([&](gui::RudoveLoader&) { ++reloads; });
  clock.Advance(3240000);
  EXPECT_EQ(1, reloads);
  EXPECT_TRUE(loader.NeedsReload());
  EXPECT_EQ(2, access->fetches) << "the panel decides when to fetch";
  loader.LoadInitPage(L"again", false);
  EXPECT_FALSE(loader.NeedsReload());
}

TEST_F(Collab, AFetchAskedForElsewhereKeepsTheRoomsPageTheUserWorksIn) {
  gui::RudoveLoader loader(page, services);
  loader.LoadInitPage(L"wait", false);
  access->Answer(Good(3600, L"first"));
  // Loads are counted rather than addresses compared, because loading the same address again would
  // also throw away what the user has open.
  const std::size_t loads = page.loaded.size();
  // The access tells each connected slot of each completion, so the loader also hears answers to
  // fetches it did not start. With the rooms page shown it stores the result and moves its
  // refresh, here to 7200 * 900 = 6480000 ms, but leaves the page alone.
  access->Answer(Good(7200, L"second"));  // the contact rows' details asked
  EXPECT_EQ(loads, page.loaded.size());
  EXPECT_EQ(L"second", loader.LastResult().token.accessToken);
  EXPECT_EQ(std::optional<std::uint64_t>(6480000), clock.NextDueIn()) << "the refresh follows the newer token";
  // The same failure on the waiting page would show the error and start a retry. Here the page
  // stays up and no retry begins.
  access->Answer(Bad());
  EXPECT_EQ(loads, page.loaded.size()) << "nor does another's failure";
  EXPECT_FALSE(loader.IsRetryPending());
}

TEST_F(Collab, DestroyingTheLoaderCancelsItsTimers) {
  {
    gui::RudoveLoader loader(page, services);
    loader.LoadInitPage(L"wait", false);
    access->Answer(Bad());
  }
  // The loader died with its retry pending. 20000 ms is twice the retry delay, so a timer that
  // survived would have raised the count to 2.
  clock.Advance(20000);
  EXPECT_EQ(1, access->fetches);
  access->Answer(Good());  // reaches nobody
}

TEST_F(Collab, TheTabRestartsRefreshesWhenLeftAndMarksReadOtherwise) {
  bool selected = true;
  // `selected` is captured by reference and stays true throughout this test; the moves between
  // tabs are told through `OnTabPageActivated`.
  gui::RudoveManager manager(page, services, [&] { return selected; }, nullptr);
  manager.Start();
  EXPECT_TRUE(Has(page.Last(), L"loadingcollab.html?message=Requesting"));
  EXPECT_EQ(1, access->fetches);
  clock.Advance(10000);
  EXPECT_EQ(2, access->fetches) << "no answer in 10 s: the manager starts again";
  access->Answer(Good(3600));
  EXPECT_TRUE(StartsWith(page.Last(), L"https://collab.example.org/rooms.html?access_token="));
  EXPECT_FALSE(Has(page.Last(), L"brandName"));
  // The answer must end the 10 s wait, or the long advance below would set off another start.
  EXPECT_FALSE(manager.IsRetryPending());

  // Passing false means the tab was left. With no refresh waiting, leaving marks the current
  // binder read in the page; with one waiting, it starts the fetch instead.
  manager.OnTabPageActivated(false);
  EXPECT_EQ(std::vector<std::wstring>{L"markCurrentStreamBinderAsReadUsingService();"}, page.scripts);
  // The token falls due while the tab is selected, so the manager just notes it. Coming back to
  // the tab does not fetch either; the next leaving does.
  clock.Advance(3240000);
  EXPECT_TRUE(manager.IsRefreshPending());
  EXPECT_EQ(2, access->fetches) << "the refresh waits for the user to leave the tab";
  manager.OnTabPageActivated(true);
  EXPECT_EQ(2, access->fetches);
  manager.OnTabPageActivated(false);
  EXPECT_EQ(3, access->fetches);
  EXPECT_FALSE(manager.IsRefreshPending());
  access->Answer(Good(3600));
  clock.Advance(3240000);
  // The user stays on the tab this time. The first advance makes the refresh due, the second lets
  // the hour's grace run out, and the count goes from 3 to 4.
  clock.Advance(3600000);
  EXPECT_EQ(4, access->fetches) << "an hour later it fetches anyway";
}

TEST_F(Collab, TheTabsPageQueries) {
  bool selected = true;
  gui::RudoveManager manager(page, services, [&] { return selected; }, nullptr);
  manager.Start();
  access->Answer(Good());
  // `opened` holds beginnings of addresses, as their queries are long; the other lists must match
  // exactly, order included. In the row without a binder the program is inactive and yet no alert
  // comes, so a failing query has no side effect there.
  const struct {
    const char* name;
    std::wstring query;
    bool activeApp, tabSelected;
    int code;
    std::vector<std::wstring> alerts, opened, calls, scripts;
  } rows[] = {
      {"feed while looking", LR"({"eventType":"receive_feed","event":{"feed_unread_count":"3","binder_id":"b1"}})",
       true, true, 0, {}, {}, {}, {}},
      {"feed on another tab", LR"({"eventType":"receive_feed","event":{"feed_unread_count":"3","binder_id":"b1"}})",
       true, false, 0, {L"message"}, {}, {}, {}},
      {"feed while away", LR"({"eventType":"receive_feed","event":{"feed_unread_count":"3","binder_id":"b1"}})",
       false, true, 0, {L"attention", L"message"}, {}, {}, {}},
      {"feed without binder", LR"({"eventType":"receive_feed","event":{"feed_unread_count":"3"}})", false, true, 1,
       {}, {}, {}, {}},
      {"count not a number", LR"({"eventType":"fetchChatBinders_done","event":{"unread_feeds":"x2"}})", true, true,
       1, {}, {}, {}, {}},
      {"read", LR"({"eventType":"markAsReadDone"})", true, true, 0, {}, {}, {}, {L"getStreams();"}},
      {"join", LR"({"eventType":"onJoinMeetClick","sessionKey":"k1 &x"})", true, true, 0, {},
       {L"https://collab.example.org/startmeet.html?"}, {}, {}},
      {"clip without page", LR"({"eventType":"onCreateClipClick","event":{"binder_id":"b"}})", true, true, 0, {},
       {}, {}, {}},
      {"conference", LR"({"eventType":"onConferenceJoinClick","uri":"sip:conf@example.org"})", true, true, 0, {}, {},
       {L"sip:conf@example.org"}, {}},
      {"no event type", LR"({"uri":"sip:x@example.org"})", true, true, 1, {}, {}, {}, {}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    // One manager serves all rows and the recorders only grow, so each row starts from empty
    // lists.
    alerts.clear();
    opened.clear();
    calls.clear();
    page.scripts.clear();
    active = row.activeApp;
    selected = row.tabSelected;
    const mdl::JavascriptQueryResult answer = manager.OnJavascriptQuery(Query(row.query));
    // Failed queries count as handled too; the failure shows in `errorCode`.
    EXPECT_EQ(1, answer.handled);
    EXPECT_EQ(row.code, answer.errorCode) << answer.text;
    EXPECT_EQ(row.alerts, alerts);
    // A fatal check, because the loop below indexes `row.opened` by the size of `opened`.
    ASSERT_EQ(row.opened.size(), opened.size());
    for (std::size_t i = 0; i < opened.size(); ++i) EXPECT_TRUE(StartsWith(opened[i], row.opened[i])) << opened[i];
    EXPECT_EQ(row.calls, calls);
    EXPECT_EQ(row.scripts, page.scripts);
  }
}

TEST_F(Collab, AMeetingPageEndsWithItsKeyAfterTheTicket) {
  gui::RudoveManager manager(page, services, [] { return true; }, nullptr);
  manager.Start();
  access->Answer(Good());
  manager.OnJavascriptQuery(Query(LR"({"eventType":"onJoinMeetClick","sessionKey":"k1"})"));
  ASSERT_EQ(1u, opened.size());
  // Unlike the rooms page, a meeting address does not end with the ticket: the session key and the
  // landing flag follow it.
  EXPECT_TRUE(Has(opened[0], L"&t=K&session_key=k1&landingPage=true")) << opened[0];
  EXPECT_TRUE(Has(opened[0], L"access_token=T0k%26n"));
}

TEST_F(Collab, InvalidTokenRestartsTheTab) {
  gui::RudoveManager manager(page, services, [] { return true; }, nullptr);
  manager.Start();
  access->Answer(Good());
  // The page's report alone sends the tab back to the waiting page and fetches again, with the
  // retry armed in case no answer comes.
  manager.OnJavascriptQuery(Query(LR"({"eventType":"invalid_token"})"));
  EXPECT_TRUE(Has(page.Last(), L"loadingcollab.html?message=Requesting"));
  EXPECT_EQ(2, access->fetches);
  EXPECT_TRUE(manager.IsRetryPending());
}

}  // namespace
