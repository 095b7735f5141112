// Web widgets under Xvfb against pages of the fake server: a widget tab shows
// its page, a failing widget backs off on a hand-moved clock, the tabs follow
// the configuration, the reseller page shows.
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <boost/any.hpp>
#include <boost/make_shared.hpp>
#include <gtest/gtest.h>
#include <wx/frame.h>
#include <wx/sizer.h>
#include <wx/weakref.h>
#include <wx/webview.h>

#include "brisolutils/notification_base.h"
#include "brisolutils/notification_centre.h"
#include "brisolutils/text_conversions.h"
#include "engine/account/user_account_event.h"
#include "engine/remote_settings/remote_settings.h"
#include "fixtures/fake_server/fake_server.h"
#include "gui/pump.h"
#include "gui/screenshot.h"
#include "resip/data.h"
#include "resip/name_addr.h"
#include "support/doubles/call_manager_double.h"
#include "support/doubles/remote_settings_manager_double.h"
#include "support/manual_timer_source.h"
#include "support/temp_dir.h"
#include "test_look.h"
#include "ui/tabs/tab_control.h"
#include "web/engine/browser_panel.h"
#include "web/engine/web_engine.h"
#include "web/engine/webkit_native.h"
#include "web/widgets/reload_backoff.h"
#include "web/widgets/reseller_web_page.h"
#include "web/widgets/web_view_widget_window.h"
#include "web/widgets/widget_panel.h"
#include "web/widgets/widget_tab_manager.h"
#include "web/widgets/widget_tab_page.h"

namespace {

using testsupport::gui::PumpIdle;
using testsupport::gui::PumpUntil;
// The limit for waits that depend on a page being loaded. Waits on something that should follow
// soon after leave it out and take PumpUntil's own default.
constexpr std::chrono::seconds kFirstLoad(30);

// The title is what a tab or a title handler gets, the text is what PageText reads back. Both go
// into the markup unescaped, so callers pass plain words without markup characters.
std::string WidgetPage(const std::string& title, const std::string& text) {
  return "<html><head><title>" + title + "</title></head><body style='font-family:sans-serif'><h1>" + text +
         "</h1><p>Served by the test's server.</p></body></html>";
}

testsupport::FakeAnswer WidgetHtml(const std::string& body) {
  return testsupport::FakeAnswer(200, body).Header("Content-Type", "text/html; charset=utf-8");
}

// What the page shows, read from the page itself (its text as the user
// sees it, once the page's own script has run).
std::wstring PageText(gui::WidgetWindow* window) {
  // No window, another kind of window or one whose view has ended all give an empty text. Callers
  // poll with find, so they simply ask again instead of failing here.
  auto* web = dynamic_cast<gui::WebViewWidgetWindow*>(window);
  if (!web || !web->GetWebView()) return std::wstring();
  wxWebView* view = web->GetWebView();
  bool done = false;
  std::wstring text;
  // The handler writes to locals of this function by reference, so it must not stay bound after
  // the return. A script error also sets done, with the text left empty, so the wait does not run
  // to its limit.
  const auto take = [&](wxWebViewEvent& event) {
    if (!event.IsError()) text = event.GetString().ToStdWstring();
    done = true;
  };
  // Bound before the script is started, so that its result cannot arrive unheard.
  view->Bind(gui::webkit::ViewEvent(&gui::webkit::ViewEventTypes::scriptResult), take);
  view->RunScriptAsync("document.body ? document.body.innerText : ''");
  // This pumps events itself, and callers use it inside the condition of another PumpUntil, so the
  // waits nest. Without a result in 2 s the text stays empty and the caller's next round runs the
  // script again.
  PumpUntil([&] { return done; }, std::chrono::milliseconds(2000));
  // wxWidgets finds a bound functor again by the object itself, which is why the lambda has a
  // name: an equal one written out here would not be unbound.
  view->Unbind(gui::webkit::ViewEvent(&gui::webkit::ViewEventTypes::scriptResult), take);
  return text;
}

// Builds the configuration the engine would receive, with one widget element for each address in
// the given order. Addresses are inserted as they are, so one with a quote or an ampersand would
// spoil the XML.
std::string Document(const std::vector<std::string>& widgets, const std::string& collaborationUrl = "") {
  std::string list;
  for (const std::string& url : widgets) list += "<widget url=\"" + url + "\"/>";
  // The feature switch and the address of the collaboration service come and go together: an empty
  // address leaves out both elements.
  const bool collaboration = !collaborationUrl.empty();
  return "<user-info><user-settings><user-id>alice</user-id><locale><language>en</language></locale>" +
         std::string(collaboration
                         ? "<features><feature><name>collaboration</name><enabled>true</enabled></feature></features>"
                         : "") +
         "</user-settings><sip-server-settings><domain>example.com</domain></sip-server-settings>" +
         (collaboration ? "<configuration-settings><rudove-url>" + collaborationUrl +
                              "</rudove-url></configuration-settings>"
                        : std::string()) +
         "<widgets>" + list + "</widgets></user-info>";
}

// What the widget tests share: a frame to put windows in, a fake server for their pages and the
// services a widget is given. The services point at the fixture's own clock and settings, so a
// test steers its widgets by changing those members.
class WidgetTest : public testing::Test {
 protected:
  WidgetTest() {
    // Xvfb has no GL: composited, the engine's pages never reach the
    // screen's pixels the screenshots read.
    setenv("WEBKIT_DISABLE_COMPOSITING_MODE", "1", 0);
    frame = new wxFrame(nullptr, wxID_ANY, "Widgets", wxDefaultPosition, wxSize(640, 420));
    frame->SetSizer(new wxBoxSizer(wxVERTICAL));
    // Retries are timed on this clock, which moves only when a test calls Advance. A wait of 20 s
    // therefore costs no real time, and no retry comes between two checks.
    services.timers = &clock;
    services.resourcesFolder = brisol::Utf8ToWide(VOZERUDIV_TEST_RESOURCES);
    services.localesFolder = services.resourcesFolder + L"/locales";
    services.timeZone = [] { return std::wstring(L"Europe/Zurich"); };
    // Reads the member at each call instead of capturing its present value, so a test may replace
    // settings after the constructor and its widgets get the new document.
    services.remoteSettings = [this] { return settings; };
  }
  ~WidgetTest() override {
    // Destroy only schedules the frame's end; pumping carries it out here, while the clock, the
    // server and the services are still alive. Members are destroyed after this body has run.
    frame->Destroy();
    PumpIdle();
  }
  // LoadEngine reports success by an empty result. Tests that need a real page skip themselves
  // when it is anything else.
  bool HasWebEngine() const { return gui::webkit::LoadEngine().empty(); }
  // For windows made directly in the frame. A TabControl puts itself in the sizer, so the tab
  // tests call Layout and Show themselves instead.
  void Add(wxWindow* window) {
    frame->GetSizer()->Add(window, 1, wxEXPAND);
    frame->Layout();
    frame->Show();
  }
  std::wstring Url(const std::string& path) const { return brisol::Utf8ToWide(server.Url(path)); }

  testlook::TestLook look;
  // Declared before the server, which is given its path: members are destroyed in reverse order,
  // so the folder outlasts the server that uses it.
  testsupport::TempDir folder;
  testsupport::FakeServer server{folder.Path()};
  testsupport::ManualTimerSource clock;
  boost::shared_ptr<mdl::IRemoteSettings> settings = boost::make_shared<mdl::RemoteSettings>(Document({}));
  gui::WidgetServices services;
  wxFrame* frame = nullptr;
};

// The rows take in both sides of the cap: the sixth failure gives 5000 * 32 = 160000, the seventh
// would give 320000 and is held at 300000. Forty failures show that the doubling stops at the cap,
// since 39 doublings would overflow an unsigned of 32 bits.
TEST(ReloadBackoffTest, WaitsLongerAfterEachFailureUpToFiveMinutes) {
  const struct {
    int failures;
    unsigned delay;
  } rows[] = {{1, 5000}, {2, 10000}, {3, 20000}, {4, 40000}, {6, 160000}, {7, 300000}, {40, 300000}};
  for (const auto& row : rows) EXPECT_EQ(row.delay, gui::ReloadBackoff::DelayAfter(row.failures)) << row.failures;
}

// The port chooses the base: with one, the page comes from the local web server and the file
// address is ignored; with 0 the file address is used. The query is the same in both cases.
TEST(TabLoadingPageUrlTest, TellsThePageWhatFailedWithEveryValueEncoded) {
  const struct {
    const char* name;
    unsigned port;
    std::wstring message, locale, href;
    bool spinner;
    std::wstring url;
  } rows[] = {
      {"plain", 5000, L"Not Found", L"en-US", L"https://w.example.com/board", true,
       L"http://127.0.0.1:5000/loading.html?message=Not%20Found&status=404&locale=en-US&timezone=Europe%2FZurich"
       L"&spinner=1&href=https%3A%2F%2Fw.example.com%2Fboard"},
      // The failed address's own query (its ticket) stays one value.
      {"query in the address", 5000, L"x&y=1", L"de", L"https://w.example.com/b?t=T1&u=2#f", false,
       L"http://127.0.0.1:5000/loading.html?message=x%26y%3D1&status=404&locale=de&timezone=Europe%2FZurich"
       L"&spinner=0&href=https%3A%2F%2Fw.example.com%2Fb%3Ft%3DT1%26u%3D2%23f"},
      {"no local web server", 0, L"\u00e9", L"", L"h", true,
       L"file:///res/html/loading.html?message=%C3%A9&status=404&locale=&timezone=Europe%2FZurich&spinner=1&href=h"},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(row.url, gui::TabLoadingPageUrl(row.port, L"file:///res/html/loading.html", row.message, 404, row.locale,
                                              L"Europe/Zurich", row.spinner, row.href))
        << row.name;
  }
}

TEST_F(WidgetTest, AWidgetTabShowsItsPageAndTakesItsTitle) {
  if (!HasWebEngine()) GTEST_SKIP() << "no web engine";
  server.Script("GET", "/board", WidgetHtml(WidgetPage("Queue board", "Three calls waiting")));
  auto* tabs = new gui::TabControl(frame, &clock);  // joins the frame's sizer itself
  frame->Layout();
  frame->Show();
  auto* page = new gui::WidgetTabPage(tabs, L"", L"", Url("/board"), Url("/board"), services);
  // Nothing has been pumped since the page was made, so no title can have arrived yet and the
  // placeholder is certain to be seen.
  EXPECT_EQ("Loading...", tabs->GetPageText(0)) << "until the page says its title";
  ASSERT_TRUE(PumpUntil([&] { return tabs->GetPageText(0) == "Queue board"; }, kFirstLoad));
  // The title may be known before the body is there, so the text gets a wait of its own.
  ASSERT_TRUE(PumpUntil([&] {
    return PageText(page->GetWidgetPanel()->GetWidgetWindow()).find(L"Three calls waiting") != std::wstring::npos;
  }));
  // A load that worked counts no failure and leaves no retry behind.
  EXPECT_EQ(0, page->GetFailureCount());
  EXPECT_FALSE(page->IsReloadPending());
  testsupport::gui::SaveScreenshot(*frame, "widget-tab-page-loaded");
}

// A server that fails is asked again after 5 s, then 10 s, 20 s...; not
// while nobody sees the widget; and once it answers the widget is back.
TEST_F(WidgetTest, AFailingWidgetBacksOffAndRecovers) {
  if (!HasWebEngine()) GTEST_SKIP() << "no web engine";
  // A server that answers 503 three times (the engine's own failures are
  // the reseller test's: reopening a closed port could find it taken).
  server.Script("GET", "/queue", std::vector<testsupport::FakeAnswer>{testsupport::FakeAnswer(503, "busy"),
                                                                     testsupport::FakeAnswer(503, "busy"),
                                                                     testsupport::FakeAnswer(503, "busy"),
                                                                     WidgetHtml(WidgetPage("Queue", "Queue is back"))});
  auto* panel = new gui::WidgetPanel(frame, Url("/queue"), false, services);
  Add(panel);
  ASSERT_NE(std::wstring::npos, panel->GetLoadingPageUrl().find(L"/html/loading.html")) << "the file beside the program";
  // With what failed: the page said only that it could not be loaded.
  const std::wstring loading = panel->GetLoadingPageUrl() + L"?message=HTTP%20status%20503&status=503";

  // One round for each 503 the server has ready. A round waits for the failure, checks the loading
  // page and the wait, then moves the clock to the retry that produces the next failure.
  for (int failure = 1; failure <= 3; ++failure) {
    SCOPED_TRACE(failure);
    // Both are awaited, because the steps below need the retry to be on the clock already.
    ASSERT_TRUE(PumpUntil([&] { return panel->GetFailureCount() == failure && panel->IsReloadPending(); }, kFirstLoad));
    // The panel keeps two addresses apart: the one that failed, which the retry goes back to, and
    // the one it shows now, which is the loading page.
    EXPECT_EQ(Url("/queue"), panel->GetFailedUrl());
    EXPECT_EQ(loading, panel->GetUrl());
    // With no timer pending, value_or gives 0, which equals none of the delays, so a missing retry
    // fails here too.
    ASSERT_EQ(gui::ReloadBackoff::DelayAfter(failure), clock.NextDueIn().value_or(0));
    ASSERT_TRUE(PumpUntil([&] {
      const std::wstring text = PageText(panel->GetWidgetWindow());
      return text.find(L"could not be loaded") != std::wstring::npos &&
             text.find(L"HTTP status 503") != std::wstring::npos;
    })) << "the loading page is on the screen, with what failed";
    if (failure == 1) testsupport::gui::SaveScreenshot(*frame, "widget-panel-loading-page-after-failure");
    // The third failure's retry is left on the clock, for the part with the hidden panel.
    if (failure < 3) {
      // Stopping 1 ms short and then taking that last step pins the moment down: after the first
      // failure nothing happens at 4999 ms and the load starts at 5000.
      clock.Advance(clock.NextDueIn().value_or(0) - 1);
      EXPECT_EQ(loading, panel->GetUrl()) << "not before its time";
      clock.Advance(1);
      EXPECT_EQ(Url("/queue"), panel->GetUrl()) << "tried again";
    }
  }

  // Hidden, the due retry waits for the panel to be shown.
  panel->Hide();
  // The timer fires and is used up, but no load follows: nothing is pending, the loading page
  // stays and the server has still seen only the three requests that failed.
  clock.Advance(gui::ReloadBackoff::DelayAfter(3));
  EXPECT_FALSE(panel->IsReloadPending());
  EXPECT_EQ(loading, panel->GetUrl());
  EXPECT_EQ(3u, server.RequestsTo("/queue").size());
  panel->Show();
  // Show starts the overdue load itself; the address has changed before any event is pumped. This
  // fourth request gets the good page.
  EXPECT_EQ(Url("/queue"), panel->GetUrl());
  ASSERT_TRUE(PumpUntil([&] { return panel->GetFailureCount() == 0; }, kFirstLoad));
  // Success clears the failed address along with the count, so no later showing can go back to it.
  EXPECT_TRUE(panel->GetFailedUrl().empty());
  ASSERT_TRUE(PumpUntil([&] {
    return PageText(panel->GetWidgetWindow()).find(L"Queue is back") != std::wstring::npos;
  }));
  // After the recovery no timer may remain, or a working page would be loaded again.
  EXPECT_EQ(0u, clock.Pending());
}

// An authentication nobody answers is no reason to ask again by itself:
// the user must act; showing the widget again tries.
TEST_F(WidgetTest, AnUnansweredAuthenticationIsNotRetriedUntilShownAgain) {
  if (!HasWebEngine()) GTEST_SKIP() << "no web engine";
  // A 401 is one of the two codes NeedsTheUser names, the other being 407. The challenge header is
  // what makes it a request for a user and password.
  server.Script("GET", "/secret", testsupport::FakeAnswer(401, "no").Header("WWW-Authenticate", "Basic realm=\"pbx\""));
  auto* panel = new gui::WidgetPanel(frame, Url("/secret"), false, services);
  Add(panel);
  // It counts as a failure like the others; only the retry is left out.
  ASSERT_TRUE(PumpUntil([&] { return panel->GetFailureCount() == 1; }, kFirstLoad));
  EXPECT_FALSE(panel->IsReloadPending());
  EXPECT_EQ(0u, clock.Pending());
  // The number of requests for the first load is taken as it is, not assumed to be one. The last
  // check only needs it to grow.
  const std::size_t asked = server.RequestsTo("/secret").size();
  panel->Hide();
  panel->Show();
  EXPECT_EQ(Url("/secret"), panel->GetUrl()) << "showing it tries again";
  ASSERT_TRUE(PumpUntil([&] { return server.RequestsTo("/secret").size() > asked; }, kFirstLoad));
}

// Closing the window tells its owner and leaves a window that does nothing.
TEST_F(WidgetTest, AClosedWidgetWindowTellsItsOwnerAndStaysQuiet) {
  if (!HasWebEngine()) GTEST_SKIP() << "no web engine";
  gui::WidgetWindow* window =
      gui::CreateWidgetWindow(frame, wxID_ANY, "Loading...", wxDefaultPosition, wxDefaultSize, 0, "WidgetWindow");
  Add(window);
  std::vector<gui::WidgetWindow*> closed;
  auto connection = window->ConnectOnClosed([&](gui::WidgetWindow* w) { closed.push_back(w); });
  window->Close();
  // The owner is told exactly once, with the window that was closed. The window object outlives
  // Close, which the calls below depend on.
  EXPECT_EQ(std::vector<gui::WidgetWindow*>{window}, closed);
  // The browser panel is gone by now, so the window has nothing left to load a page or run a
  // script in.
  EXPECT_EQ(nullptr, static_cast<gui::WebViewWidgetWindow*>(window)->GetBrowserPanel());
  window->LoadUrl(Url("/after-close"));
  window->RunScript(L"document.title = 'x';");
  // Gives a request that was wrongly started the chance to reach the server before the list is
  // checked.
  PumpIdle();
  EXPECT_TRUE(server.RequestsTo("/after-close").empty());
}

// With the limit (the reseller page), three retries by itself, then only
// showing it again tries.
TEST_F(WidgetTest, ALimitedWidgetStopsRetryingAfterThreeAndTriesWhenShown) {
  if (!HasWebEngine()) GTEST_SKIP() << "no web engine";
  // With nobody listening the connection itself fails, so these failures come from the engine and
  // not from an HTTP status.
  server.SetListening(false);
  auto* panel = new gui::ResellerWebPageWidgetPanel(frame, Url("/offers"), services);
  Add(panel);
  // Four failures in all: the first load and its three retries. After the fourth nothing is
  // pending, so the clock is not moved again.
  for (int failure = 1; failure <= 4; ++failure) {
    SCOPED_TRACE(failure);
    ASSERT_TRUE(PumpUntil([&] { return panel->GetFailureCount() == failure; }, kFirstLoad));
    EXPECT_EQ(failure <= 3, panel->IsReloadPending());
    // Moves by just what is due, which the backoff makes 5 s, 10 s and 20 s.
    if (panel->IsReloadPending()) clock.Advance(clock.NextDueIn().value_or(0));
  }
  EXPECT_EQ(0u, clock.Pending());
  panel->Hide();
  panel->Show();
  // The server still does not listen, so the test checks only that the panel went back to the
  // page's address, not that the page came.
  EXPECT_EQ(Url("/offers"), panel->GetUrl()) << "showing it tries again";
}

// A widget tab that fails shows the local web server's loading page, told
// what failed (every value encoded, the failed address with its ticket one
// value), and backs off; a retry due while another tab is shown waits for
// the tab to be selected again.
TEST_F(WidgetTest, AFailingWidgetTabShowsTheServersLoadingPageAndWaitsWhileNotShown) {
  if (!HasWebEngine()) GTEST_SKIP() << "no web engine";
  testsupport::TempDir localFolder;
  // A second server plays the program's local one. With its own request list, what the loading
  // page was asked for stays apart from the requests for the widgets.
  testsupport::FakeServer local{localFolder.Path()};
  std::string loadingPage;
  {
    // The page served is the program's own loading page, so the text looked for further down is
    // the one a user would see.
    std::ifstream file(VOZERUDIV_TEST_RESOURCES "/html/loading.html");
    loadingPage.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
  }
  local.Script("GET", "/loading.html", WidgetHtml(loadingPage));
  // With a port to ask for, the tab page builds its loading address on the local server instead of
  // the file. It is set before the pages are made, as they are handed the services then.
  services.webServerPort = [&local] { return static_cast<unsigned>(local.Port()); };
  // Replaces the fixture's settings, which name no country: language de and country CH are
  // expected to become the locale de-CH.
  settings = boost::make_shared<mdl::RemoteSettings>(
      "<user-info><user-settings><locale><language>de</language><country>CH</country></locale></user-settings></user-info>");
  server.Script("GET", "/board", testsupport::FakeAnswer(503, "busy"));
  // The other tab's page answers: failing too, it put its own retries on the
  // same clock, due from whenever its failure came (the earliest due was
  // its, 5 s, when that came after the first step of the clock).
  server.Script("GET", "/other", WidgetHtml(WidgetPage("Other", "Another widget")));
  auto* tabs = new gui::TabControl(frame, &clock);  // joins the frame's sizer itself
  frame->Layout();
  frame->Show();
  // The address has a query of its own, so the test can see whether its parts stay inside the one
  // href value.
  const std::wstring board = Url("/board?t=TICKET&x=1");
  auto* page = new gui::WidgetTabPage(tabs, L"", L"", board, L"board", services);
  new gui::WidgetTabPage(tabs, L"", L"", Url("/other"), L"other", services);
  // The first tab has to be the selected one, since a tab that is not shown does not carry out its
  // retries.
  tabs->SetSelection(0);

  // The failure is counted apart from the loading page's own request, so both are awaited before
  // the request is read.
  ASSERT_TRUE(PumpUntil([&] { return page->GetFailureCount() == 1 && !local.RequestsTo("/loading.html").empty(); },
                        kFirstLoad));
  EXPECT_EQ(board, page->GetFailedUrl());
  const std::string query = local.RequestsTo("/loading.html").back().query;
  // The search begins at the locale and stops before the port, which differs from run to run.
  EXPECT_NE(std::string::npos, query.find("&locale=de-CH&timezone=Europe%2FZurich&spinner=1&href=http%3A%2F%2F127.0.0.1%3A"))
      << query;
  EXPECT_NE(std::string::npos, query.find("%2Fboard%3Ft%3DTICKET%26x%3D1")) << "the ticket stays in the one value";
  // An unencoded ampersand would have made the ticket a parameter of the loading page itself.
  EXPECT_EQ(std::string::npos, query.find("&t=TICKET")) << query;
  EXPECT_FALSE(page->GetWidgetPanel()->IsReloadPending()) << "only the tab page's retry remains";
  // Panel and tab page share this clock. The earliest timer is the tab page's, at the full first
  // delay.
  EXPECT_EQ(5000u, clock.NextDueIn().value_or(0));
  // The loading page has been through the engine as well, yet the tab keeps its placeholder and
  // takes no title from it.
  EXPECT_EQ(L"Loading...", tabs->GetPageText(0).ToStdWstring()) << "no failure's title";
  ASSERT_TRUE(PumpUntil([&] {
    return PageText(page->GetWidgetPanel()->GetWidgetWindow()).find(L"could not be loaded") != std::wstring::npos;
  }));
  testsupport::gui::SaveScreenshot(*frame, "widget-tab-page-loading-page");

  clock.Advance(5000);
  // The retry meets the 503 again, and the second failure in a row doubles the wait to 10 s.
  ASSERT_TRUE(PumpUntil([&] { return page->GetFailureCount() == 2 && page->IsReloadPending(); }, kFirstLoad));
  EXPECT_EQ(10000u, clock.NextDueIn().value_or(0));

  tabs->SetSelection(1);
  // The retry falls due while the other tab is selected: the timer is used up, and the count stays
  // at 2 because nothing was loaded.
  clock.Advance(10000);
  EXPECT_FALSE(page->IsReloadPending());
  EXPECT_EQ(2, page->GetFailureCount()) << "not tried while not shown";
  // The answer is changed before the tab is selected, because the selection starts the load.
  server.Script("GET", "/board", WidgetHtml(WidgetPage("Board", "Board is back")));
  tabs->SetSelection(0);
  // Success puts the count back to 0, and only then does the tab get the page's own title.
  ASSERT_TRUE(PumpUntil([&] { return page->GetFailureCount() == 0; }, kFirstLoad));
  ASSERT_TRUE(PumpUntil([&] { return tabs->GetPageText(0) == "Board"; }, kFirstLoad));
}

// A tab added behind the selected one was never deactivated, and nobody
// sees it either: its retry that falls due waits until it is selected.
TEST_F(WidgetTest, AWidgetTabNeverSelectedTriesAgainOnlyOnceSelected) {
  if (!HasWebEngine()) GTEST_SKIP() << "no web engine";
  server.Script("GET", "/board", WidgetHtml(WidgetPage("Board", "Board")));
  server.Script("GET", "/queue", std::vector<testsupport::FakeAnswer>{testsupport::FakeAnswer(503, "busy"),
                                                                     WidgetHtml(WidgetPage("Queue", "Queue is back"))});
  auto* tabs = new gui::TabControl(frame, &clock);  // joins the frame's sizer itself
  frame->Layout();
  frame->Show();
  new gui::WidgetTabPage(tabs, L"", L"", Url("/board"), L"board", services);
  auto* behind = new gui::WidgetTabPage(tabs, L"", L"", Url("/queue"), L"queue", services);
  // The first page added is the selected one, and adding a second does not change that. The whole
  // test rests on this, so it ends here if it is not so.
  ASSERT_EQ(0, tabs->GetSelection());
  // Being behind does not keep a page from its first load: it has been asked for, has failed and
  // has put a retry on the clock.
  ASSERT_TRUE(PumpUntil([&] { return behind->GetFailureCount() == 1 && behind->IsReloadPending(); }, kFirstLoad));
  const std::wstring loading = behind->GetWidgetPanel()->GetUrl();
  // Makes sure the address noted is the loading page's. Otherwise the comparison after the clock's
  // step would prove nothing.
  ASSERT_NE(Url("/queue"), loading);

  clock.Advance(gui::ReloadBackoff::DelayAfter(1));
  EXPECT_FALSE(behind->IsReloadPending());
  EXPECT_EQ(loading, behind->GetWidgetPanel()->GetUrl()) << "not tried while behind the selected tab";
  tabs->SetSelection(1);
  // Checked without pumping: SetSelection itself starts the load that was put off.
  EXPECT_EQ(Url("/queue"), behind->GetWidgetPanel()->GetUrl()) << "selecting it tries";
  ASSERT_TRUE(PumpUntil([&] { return behind->GetFailureCount() == 0; }, kFirstLoad));
  ASSERT_TRUE(PumpUntil([&] { return tabs->GetPageText(1) == "Queue"; }, kFirstLoad));
  // One request that failed and one after the selection; the retry that came due in between made
  // none.
  EXPECT_EQ(2u, server.RequestsTo("/queue").size());
}

// The page asks through the bridge: "CallUri" places one call through the
// call manager, and one to no address is told; a query without "eventType"
// is failed with code 1.
TEST_F(WidgetTest, APagesQueriesReachThePanel) {
  if (!HasWebEngine()) GTEST_SKIP() << "no web engine";
  // Notes each target as user@host instead of placing a call, and hands back an empty channel.
  struct Calls : doubles::CallManagerDouble {
    boost::shared_ptr<mdl::ILocalCallChannel> Create(const resip::NameAddr& target) override {
      called.push_back(std::string(target.uri().user().c_str()) + "@" + target.uri().host().c_str());
      return {};
    }
    std::vector<std::string> called;
  } calls;
  services.callManager = &calls;
  std::vector<std::wstring> told;
  // Takes the place of the message to the user, so the test can compare the exact words.
  services.tellNotPlaced = [&](const std::wstring& why) { told.push_back(why); };
  // The page makes three calls and then one query without an event type, whose outcome it writes
  // into its title. The title is thus the way the script's result gets out to the test.
  server.Script("GET", "/widget", WidgetHtml(R"(<html><head><title>start</title></head><body>Widget<script>
    window.KwendVozerudiv.CallUri('sip:bob@example.org');
    window.KwendVozerudiv.CallUri('sip:');
    window.KwendVozerudiv.CallUri('tel:100');
    window.cefQuery({request: JSON.stringify({noType: 1}),
                     onSuccess: function () { document.title = 'answered'; },
                     onFailure: function (code, text) { document.title = 'failed ' + code + ' ' + text; }});
    </script></body></html>)"));
  auto* panel = new gui::WidgetPanel(frame, Url("/widget"), false, services);
  Add(panel);
  std::vector<std::wstring> titles;
  auto connection = panel->ConnectOnTitleChange([&](const std::wstring& title) { titles.push_back(title); });
  // The page's first title, "start", comes before the script's, so it is passed over until another
  // one arrives.
  ASSERT_TRUE(PumpUntil([&] { return !titles.empty() && titles.back() != L"start"; }, kFirstLoad));
  EXPECT_EQ(L"failed 1 Exception occurred while handling json event", titles.back());
  // The calls get their own wait, since the title does not tell that they have reached the
  // manager. Two are expected of the three: tel:100 takes its host from the domain in the
  // fixture's settings, and sip: with nothing behind it is not placed.
  ASSERT_TRUE(PumpUntil([&] { return calls.called.size() >= 2; }));
  EXPECT_EQ((std::vector<std::string>{"bob@example.org", "100@example.com"}), calls.called)
      << "a number is a user of the account's domain";
  EXPECT_EQ(told, std::vector<std::wstring>{L"That is no number or address to call."}) << "no address is told";
}

TEST_F(WidgetTest, TheResellerPageShowsTheConfiguredAddressOnce) {
  if (!HasWebEngine()) GTEST_SKIP() << "no web engine";
  server.Script("GET", "/offers", WidgetHtml(WidgetPage("Offers", "This month's offers")));
  auto* panel = new gui::ResellerWebPageWidgetPanel(frame, Url("/offers"), services);
  Add(panel);
  std::vector<std::wstring> titles;
  // The constructor has already started the load, but its events are handled only once the loop is
  // pumped, so connecting here misses no title.
  auto connection = panel->ConnectOnTitleChange([&](const std::wstring& title) { titles.push_back(title); });
  ASSERT_TRUE(PumpUntil([&] {
    return PageText(panel->GetWidgetWindow()).find(L"This month's offers") != std::wstring::npos;
  }, kFirstLoad));
  ASSERT_TRUE(PumpUntil([&] { return !titles.empty(); }));
  EXPECT_EQ(L"Offers", titles.back());
  const auto requests = server.RequestsTo("/offers");
  // The base is built without an address and the loader then loads the page, so the server must
  // see a single request.
  ASSERT_EQ(1u, requests.size());
  EXPECT_EQ("", requests[0].query) << "the address unchanged";
  testsupport::gui::SaveScreenshot(*frame, "reseller-web-page");
}

// At exit the engine ends every page before the toolkit goes, while the
// windows that hold the pages go later, with their parents: each finds its
// panel still there, empty, and nothing of the page answers any more.
TEST_F(WidgetTest, APageTheEngineEndedLeavesItsWindowToGoWithItsParent) {
  if (!HasWebEngine()) GTEST_SKIP() << "no web engine";
  server.Script("GET", "/page", WidgetHtml(WidgetPage("Page", "A page")));
  // Both kinds of panel go through the same steps, made by a function each because their
  // constructors differ.
  const struct {
    const char* name;
    std::function<gui::WidgetPanel*(wxWindow*)> make;
  } rows[] = {
      {"widget", [&](wxWindow* parent) { return new gui::WidgetPanel(parent, Url("/page"), false, services); }},
      {"reseller page",
       [&](wxWindow* parent) { return new gui::ResellerWebPageWidgetPanel(parent, Url("/page"), services); }},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    gui::WidgetPanel* panel = row.make(frame);
    Add(panel);
    auto* window = dynamic_cast<gui::WebViewWidgetWindow*>(panel->GetWidgetWindow());
    ASSERT_NE(nullptr, window);
    // The page has to be fully there first. The handlers are connected after it, so they can count
    // only what comes once the page has ended.
    ASSERT_TRUE(PumpUntil([&] { return PageText(window).find(L"A page") != std::wstring::npos; }, kFirstLoad));
    int told = 0;
    auto end = panel->ConnectOnDownloadEnd([&] { ++told; });
    auto failed = panel->ConnectOnDownloadFailed([&](long, const std::wstring&) { ++told; });
    // Weak references turn null when their window is destroyed, so the test can ask about windows
    // that may be gone without touching them.
    const wxWeakRef<gui::BrowserPanel> browser(window->GetBrowserPanel());
    const wxWeakRef<wxWebView> view(window->GetWebView());

    gui::WebEngine::Instance().CloseAllBrowsers();
    EXPECT_TRUE(browser) << "the panel is its window's";
    EXPECT_FALSE(view) << "the page's view is gone";
    // The panel survives without its view, and the window then answers with null instead of a
    // stale pointer.
    EXPECT_EQ(nullptr, window->GetWebView());
    const std::size_t asked = server.RequestsTo("/page").size();
    // Both calls must have no effect on a panel whose page has ended: no request reaches the
    // server and neither handler is called.
    panel->LoadUrl(Url("/page"));
    panel->RunScript(L"document.title = 'again';");
    PumpIdle();
    EXPECT_EQ(asked, server.RequestsTo("/page").size());
    EXPECT_EQ(0, told);
    // The window's own end after its page's, as the frame's at exit.
    frame->GetSizer()->Clear();
    // The sizer has already let go of the panel without deleting it, so Destroy ends it just once
    // and the next row starts with an empty frame.
    panel->Destroy();
    PumpIdle();
  }
}

// Adds a tab control and a doubled settings manager to the widget fixture. A test changes the
// configuration through Configure and compares the tabs' keys with what Expected builds from the
// same paths.
class WidgetTabManagerTest : public WidgetTest {
 protected:
  WidgetTabManagerTest() {
    // path + 1 skips the slash, so the page at /a has the title and the text "a".
    for (const char* path : {"/a", "/b", "/c"}) server.Script("GET", path, WidgetHtml(WidgetPage(path + 1, path + 1)));
    tabs = new gui::TabControl(frame, &clock);  // joins the frame's sizer itself
    frame->Layout();
    frame->Show();
    manager.current = settings;
    tabServices.widget = services;
    // Replaces the base fixture's callback, so the widgets read the same document that the manager
    // reports as changed.
    tabServices.widget.remoteSettings = [this] { return manager.current; };
    tabServices.remoteSettings = &manager;
    // The centre is one object for the whole process; a test that posts to it reaches the tab
    // manager through this.
    tabServices.notifications = mdl::NotificationCentre::Instance();
  }
  // Puts a new configuration in place and then announces it, in that order, so whoever reads the
  // current settings while handling the change gets the new ones.
  void Configure(const std::vector<std::string>& paths, bool collaboration = false) {
    std::vector<std::string> urls;
    for (const std::string& path : paths) urls.push_back(server.Url(path));
    // Holds the old document for the length of the call below, which passes a reference to it
    // after the manager has let it go.
    const auto before = manager.current;
    manager.current = boost::make_shared<mdl::RemoteSettings>(Document(urls, collaboration ? server.Url("/rooms") : ""));
    manager.changed(*manager.current, *before, nullptr);
  }
  // Lists the keys in the order of the tabs, so a comparison checks the order as well as the set.
  // The cast relies on the control holding only TabPage windows.
  std::vector<std::wstring> Keys() const {
    std::vector<std::wstring> keys;
    for (size_t i = 0; i < tabs->GetPageCount(); ++i) {
      keys.push_back(static_cast<gui::TabPage*>(tabs->GetPage(i))->GetTabId());
    }
    return keys;
  }
  // A widget tab's key is the full address of its page, as the configuration gives it.
  std::vector<std::wstring> Expected(const std::vector<std::string>& paths) const {
    std::vector<std::wstring> keys;
    for (const std::string& path : paths) keys.push_back(Url(path));
    return keys;
  }

  doubles::RemoteSettingsManagerDouble manager;
  gui::WidgetTabServices tabServices;
  gui::TabControl* tabs = nullptr;
};

TEST_F(WidgetTabManagerTest, TabsComeAndGoWithTheConfiguration) {
  if (!HasWebEngine()) GTEST_SKIP() << "no web engine";
  gui::WidgetTabManager widgetTabs(tabs, tabServices);
  // With no widgets configured the manager still counts as created; it just has no tabs.
  EXPECT_TRUE(widgetTabs.IsCreated());
  EXPECT_TRUE(Keys().empty());

  Configure({"/a", "/b"});
  EXPECT_EQ(Expected({"/a", "/b"}), Keys());
  EXPECT_EQ(2u, widgetTabs.GetPageManagerCount());
  ASSERT_TRUE(PumpUntil([&] { return tabs->GetPageText(0) == "a" && tabs->GetPageText(1) == "b"; }, kFirstLoad));
  testsupport::gui::SaveScreenshot(*frame, "widget-tabs-two-widgets");

  // Nothing of the widgets changed: the pages stay, loaded.
  wxWindow* first = tabs->GetPage(0);
  Configure({"/a", "/b"});
  // The same window pointer shows that the page was kept, and the two requests in all that neither
  // page was loaded again.
  EXPECT_EQ(first, tabs->GetPage(0));
  EXPECT_EQ(2u, server.RequestsTo("/a").size() + server.RequestsTo("/b").size());

  // The rows build on each other: each starts from the tabs the one before it left. In turn they
  // cover moving tabs, adding one, removing all and starting from none.
  const struct {
    const char* name;
    std::vector<std::string> widgets;
  } rows[] = {{"reordered", {"/b", "/a"}}, {"one more", {"/b", "/a", "/c"}}, {"none", {}}, {"one", {"/c"}}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    Configure(row.widgets);
    EXPECT_EQ(Expected(row.widgets), Keys());
    EXPECT_EQ(row.widgets.size(), widgetTabs.GetPageManagerCount());
  }

  // A collaboration tab's notice selects a tab of this manager by its key.
  Configure({"/a", "/b"});
  // Starting on the first tab makes the notice's effect visible, as the tab it names is the
  // second.
  tabs->SetSelection(0);
  auto payload = std::map<std::wstring, std::wstring>{{L"tabId", Url("/b")}, {L"binderId", L"b1"}};
  mdl::NotificationCentre::Instance()->Post(boost::make_shared<mdl::NotificationBase>(L"COLLAB_ACTIVATE_TAB", payload));
  EXPECT_EQ(1, tabs->GetSelection());
  // A key that no tab has changes nothing: the selection stays where the first notice put it.
  payload[L"tabId"] = L"no such tab";
  mdl::NotificationCentre::Instance()->Post(boost::make_shared<mdl::NotificationBase>(L"COLLAB_ACTIVATE_TAB", payload));
  EXPECT_EQ(1, tabs->GetSelection());

  // Signing out for good removes the tabs; a plain sign-out keeps them; the
  // next configuration brings them back.
  auto info = boost::make_shared<mdl::UserAccountEventInfo>();
  // Reason 1 leaves both tabs in place. Reason 3, sent with the same info object, removes them and
  // resets IsCreated.
  info->signOutReason = 1;
  widgetTabs.OnUserAccountEvent(boost::make_shared<mdl::UserAccountEvent>(mdl::UserAccountEvent::SignedOut, info));
  EXPECT_EQ(2u, Keys().size());
  info->signOutReason = 3;
  widgetTabs.OnUserAccountEvent(boost::make_shared<mdl::UserAccountEvent>(mdl::UserAccountEvent::SignedOut, info));
  EXPECT_TRUE(Keys().empty());
  EXPECT_FALSE(widgetTabs.IsCreated());
  // The same configuration as before the sign-out still creates the tabs anew, as none are left to
  // keep.
  Configure({"/a", "/b"});
  EXPECT_EQ(Expected({"/a", "/b"}), Keys());
  // This event carries no info object, and it removes the tabs as well.
  widgetTabs.OnUserAccountEvent(boost::make_shared<mdl::UserAccountEvent>(mdl::UserAccountEvent::NetworkStateUnknown));
  EXPECT_TRUE(Keys().empty());
}

// The collaboration tab comes first, keeps its label whatever its page's
// title, and goes when the configuration switches the service off.
TEST_F(WidgetTabManagerTest, TheCollaborationTabComesFirstAndFollowsTheSwitch) {
  if (!HasWebEngine()) GTEST_SKIP() << "no web engine";
  // The page's title differs from the tab's label on purpose, or the check for the label could not
  // tell the two apart.
  server.Script("GET", "/rooms", WidgetHtml(WidgetPage("Rooms page", "Rooms")));
  // Start and Stop count up and down on an integer outside the object, so the balance can still be
  // read after the tab manager has deleted it.
  struct Collaboration : gui::IWidgetTabPageManager {
    explicit Collaboration(int& runs) : runs(runs) {}
    void Start() override { ++runs; }
    void Stop() override { --runs; }
    mdl::JavascriptQueryResult OnJavascriptQueryCallback(const boost::property_tree::wptree&) override { return {}; }
    void OnTabPageActivated(gui::TabPage*, bool) override {}
    void DoHandleCallback(const std::wstring&, const boost::property_tree::wptree&) override {}
    int& runs;
  };
  int running = 0;
  // The factory gives two things back: the page through the reference parameter and its manager as
  // the result. The page carries the fixed key, by which the notice below finds it.
  tabServices.createCollaborationTab = [&](gui::WidgetTabManager&, gui::TabControl& control, gui::WidgetTabPage*& page) {
    page = new gui::RudoveTabPage(&control, Url("/rooms"), gui::WidgetTabManager::kCollaborationPageKey, services);
    return std::unique_ptr<gui::IWidgetTabPageManager>(new Collaboration(running));
  };
  gui::WidgetTabManager widgetTabs(tabs, tabServices);
  Configure({"/a"}, true);
  const std::vector<std::wstring> withCollaboration{gui::WidgetTabManager::kCollaborationPageKey, Url("/a")};
  EXPECT_EQ(withCollaboration, Keys());
  EXPECT_EQ(1, running);
  // The widget's tab is now at index 1, behind the collaboration tab. Waiting for both pages and
  // then pumping gives the rooms page the chance to deliver its title.
  ASSERT_TRUE(PumpUntil([&] { return server.RequestsTo("/rooms").size() == 1 && tabs->GetPageText(1) == "a"; },
                        kFirstLoad));
  PumpIdle();
  EXPECT_EQ("Rudove", tabs->GetPageText(0)) << "not the page's title";

  // Moves away from the collaboration tab first, so that the notice has a selection to change.
  tabs->SetSelection(1);
  auto payload = std::map<std::wstring, std::wstring>{{L"tabId", gui::WidgetTabManager::kCollaborationPageKey},
                                                      {L"binderId", L"b1"}};
  mdl::NotificationCentre::Instance()->Post(boost::make_shared<mdl::NotificationBase>(L"COLLAB_ACTIVATE_TAB", payload));
  EXPECT_EQ(0, tabs->GetSelection());

  // The widget stays configured and only the service is switched off, so just the first tab may
  // go. The count back at 0 shows that each Start had its Stop.
  Configure({"/a"}, false);
  EXPECT_EQ(Expected({"/a"}), Keys());
  EXPECT_EQ(0, running) << "stopped before its page went";
}

TEST(WidgetScriptsTest, TheBinderIdStaysAStringInTheScript) {
  EXPECT_EQ(L"startTimelineUsingService(\"b1\");", gui::StartTimelineScript(L"b1"));
  // The quote inside the id comes out as \", so everything behind it remains part of the one
  // string argument.
  EXPECT_EQ(L"startTimelineUsingService(\"x\\\");alert(1);//\");", gui::StartTimelineScript(L"x\");alert(1);//"));
  // The flag is written as a bare false, without quotes, so the script passes a boolean and not a
  // string.
  EXPECT_EQ(L"document.getElementById('brisol:enable').setAttribute('content',false);", gui::EnableWidgetScript(false));
}

}  // namespace
