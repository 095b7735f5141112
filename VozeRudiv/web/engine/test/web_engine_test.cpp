// The web engine against pages of a local HTTP server: the bridge's queries
// and page events, who gets no answer, window.open, load outcomes.
#include "web/engine/web_engine.h"

#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <boost/make_shared.hpp>
#include <boost/property_tree/ptree.hpp>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>
#include <wx/frame.h>
#include <wx/sizer.h>
#include <wx/uiaction.h>
#include <wx/weakref.h>
#include <wx/webview.h>

#include "brisolutils/notification_base.h"
#include "brisolutils/notification_centre.h"
#include "brisolutils/test/log_capture.h"
#include "brisolutils/text_conversions.h"
#include "engine/remote_settings/remote_settings.h"
#include "engine/rest/account_service_events.h"
#include "engine/server_chain_check.h"
#include "engine/webquery/call_handler.h"
#include "engine/webquery/call_service.h"
#include "engine/webquery/contact_handler.h"
#include "engine/webquery/query_router.h"
#include "fake_account.h"
#include "fixtures/fake_server/fake_server.h"
#include "gui/input.h"
#include "gui/pump.h"
#include "gui/screenshot.h"
#include "support/doubles/account_double.h"
#include "support/doubles/local_call_channel_double.h"
#include "support/doubles/local_call_manager_double.h"
#include "support/free_port.h"
#include "support/manual_timer_source.h"
#include "support/process_tree.h"
#include "support/temp_dir.h"
#include "support/test_pki.h"
#include "web/engine/browser_panel.h"
#include "web/engine/outside_browser.h"
#include "web/engine/page_bridge.h"
#include "web/engine/page_scripts.h"
#include "web/engine/user_gestures.h"
#include "web/engine/webkit_native.h"

namespace {

using testsupport::FakeAnswer;
using testsupport::gui::PumpUntil;
using namespace std::chrono_literals;

std::wstring W(const std::string& text) { return brisol::Utf8ToWide(text); }

FakeAnswer Html(const std::string& body, int status = 200) {
  return FakeAnswer(status, body).Header("Content-Type", "text/html; charset=utf-8");
}

// What a test page tells the test: report(text) writes the text into the
// page (id "out") and posts it to the test's own handler.
const std::string kReport =
    "<script>function report(t){document.getElementById('out').textContent += t + '\\n';"
    "window.webkit.messageHandlers.testReport.postMessage(String(t));}</script>";

std::string Page(const std::string& heading, const std::string& script) {
  return "<html><head><title>" + heading + "</title></head><body style='font:16px sans-serif'><h2>" + heading +
         "</h2><pre id='out'></pre>" + kReport + "<script>" + script + "</script></body></html>";
}

struct Account : doubles::AccountDouble {
  explicit Account(mdl::ISettingsManager& settings) : doubles::AccountDouble(settings) {}
  mdl::ILocalCallManager* GetLocalCallManager() override { return &calls; }
  doubles::LocalCallManagerDouble calls;
};

class WebEngineTest : public testing::Test {
 protected:
  void SetUp() override {
    opened.clear();
    gui::SetUserBrowserOpener([this](const std::wstring& url) {
      opened.push_back(url);
      return true;
    });
    frame = new wxFrame(nullptr, wxID_ANY, "Web engine", wxDefaultPosition, wxSize(640, 420));
    frame->SetSizer(new wxBoxSizer(wxVERTICAL));
    frame->Show();
    account.signedIn = true;
    router.Add(L"callAPI", &callQueries);
    router.Add(L"contactAPI", &contactQueries);
  }
  void TearDown() override {
    gui::SetUserBrowserOpener(nullptr);
    frame->Destroy();
    testsupport::gui::PumpIdle();
  }

  // A panel in the frame whose test handler records what its page reports.
  // The engine's timers are `timers`, moved by hand, until the case
  // configures it again.
  void UseTimers(testsupport::ManualTimerSource& timers) {
    gui::WebEngineSettings settings;
    settings.version = L"1.0.0.0[1.0.0]";
    settings.timers = &timers;
    gui::WebEngine::Configure(settings);
  }
  gui::BrowserPanel* Panel(gui::WebClientHandler::Options options = gui::WebClientHandler::Options()) {
    auto* panel = new gui::BrowserPanel(frame, wxID_ANY, L"4.2.0.17[3.1.4]", options);
    frame->GetSizer()->Add(panel, 1, wxEXPAND);
    frame->Layout();
    wxWebView* view = panel->GetWebView();
    EXPECT_TRUE(gui::webkit::AddMessageHandler(*view, "testReport"));
    view->Bind(gui::webkit::ViewEvent(&gui::webkit::ViewEventTypes::scriptMessage), [this](wxWebViewEvent& event) {
      // wx does not say which handler a message came through: the page's
      // reports are plain texts, the bridge's messages JSON objects.
      const std::wstring text = event.GetString().ToStdWstring();
      if (text.rfind(L"{", 0) != 0) reports.push_back(text);
      event.Skip();
    });
    return panel;
  }
  // The consumer the widget windows will have: every query to the router.
  boost::signals2::scoped_connection Serve(gui::BrowserPanel& panel) {
    return panel.Bridge().ConnectOnScriptQuery([this](const boost::property_tree::wptree& query) {
      ++queriesSeen;
      return router.Dispatch(query);
    });
  }
  bool Reported(const std::wstring& text, std::chrono::milliseconds timeout = 30s) {
    return PumpUntil([&] { return std::find(reports.begin(), reports.end(), text) != reports.end(); }, timeout);
  }
  bool ReportedStarting(const std::wstring& prefix, std::wstring* found = nullptr) {
    return PumpUntil([&] {
      for (const std::wstring& r : reports) {
        if (r.rfind(prefix, 0) == 0) {
          if (found) *found = r;
          return true;
        }
      }
      return false;
    }, 30s);
  }
  // The page's text, read through a script.
  std::wstring Eval(wxWebView& view, const std::wstring& script) {
    std::wstring result;
    bool done = false;
    auto handler = [&](wxWebViewEvent& event) {
      done = true;
      result = event.GetString().ToStdWstring();
    };
    view.Bind(gui::webkit::ViewEvent(&gui::webkit::ViewEventTypes::scriptResult), handler);
    view.RunScriptAsync(script);
    EXPECT_TRUE(PumpUntil([&] { return done; }, 30s));
    view.Unbind(gui::webkit::ViewEvent(&gui::webkit::ViewEventTypes::scriptResult), handler);
    return result;
  }

  testsupport::TempDir folder;
  testsupport::FakeServer server{folder.Path()};
  testsupport::TempDir otherFolder;
  testsupport::FakeServer foreign{otherFolder.Path()};
  wxFrame* frame = nullptr;
  std::vector<std::wstring> reports;
  std::vector<std::wstring> opened;
  int queriesSeen = 0;
  httptest::FakeSettings settings;
  Account account{settings};
  mdl::CallHandler callQueries{[this]() -> mdl::IUserAccount* { return &account; }};
  mdl::RemoteSettings configuration{
      "<user-info><user-settings><activities><activity id=\"dnd\" available=\"0\">Do not disturb</activity>"
      "</activities></user-settings></user-info>"};
  mdl::ContactHandler contactQueries{{[this]() -> const mdl::IRemoteSettings* { return &configuration; }}};
  mdl::QueryRouter router;
};

// A page of the configured origin asks for the calls and a contact
// activity, gets its answers, and hears of a call as it comes and ends.
TEST_F(WebEngineTest, APageQueriesCallsAndContactsAndHearsCallEvents) {
  auto call = boost::make_shared<doubles::LocalCallChannelDouble>();
  call->id = L"c1";
  call->SetRemote(L"Ann", L"sip:100@example.org");
  call->SetState(mdl::ILocalCallChannel::StateConnected, L"connected");
  account.calls.known = {call};
  server.Script("GET", "/widget", Html(Page("Widget test page", R"(
    window.vozerudivEventService = {vozerudivEvent: function (text) {
      var e = JSON.parse(text); report('event ' + e.eventType + ' ' + e.status);
    }};
    report('version ' + KwendVozerudiv.getVersion());
    cefQuery({request: JSON.stringify({eventType: 'callAPI', requestType: 'Get', event: {}}),
              onSuccess: function (r) { report('calls ' + JSON.parse(r).calls.length + ' ' + JSON.parse(r).calls[0].remotePartyDisplayName); },
              onFailure: function (c, m) { report('calls failed ' + c + ' ' + m); }});
    cefQuery({request: JSON.stringify({eventType: 'contactAPI', event: {action: 'activity', id: 'dnd'}}),
              onSuccess: function (r) { report('activity ' + JSON.parse(r).name); }});
    cefQuery({request: JSON.stringify({eventType: 'contactAPI', event: {action: 'activity', id: 'gone'}}),
              onFailure: function (c, m) { report('activity failed ' + c + ' ' + m); }});
    cefQuery({request: '{"eventType": "callAPI", nope' + 'x'.repeat(4000),
              onFailure: function (c, m) { report('bad ' + c + (m.length < 200 ? ' short' : ' echoed ' + m.length)); }});
    cefQuery({request: JSON.stringify({eventType: 'nobodysAPI'}),
              onSuccess: function () { report('unknown answered'); }, onFailure: function () { report('unknown answered'); }});
    cefQuery({request: JSON.stringify({eventType: 'contactAPI', event: {action: 'activity', id: 'dnd'}}),
              onSuccess: function (r) { report('answered after unknown'); }});
    report('ready');
  )")));
  gui::BrowserPanel* panel = Panel();
  boost::signals2::scoped_connection serving = Serve(*panel);
  // What the attendant page gets: every page event, as its function's argument.
  sdk::CallService callEvents(account.calls, nullptr, mdl::NotificationCentre::Instance(), &account);
  callEvents.EnableNotification(true);
  boost::signals2::scoped_connection relay =
      mdl::NotificationCentre::Instance()->Connect([panel](const mdl::NotificationPtr& notification) {
        if (notification->GetName() != sdk::rest::kJavascriptEvent) return;
        panel->Bridge().CallPageFunction(L"vozerudivEventService.vozerudivEvent",
                                         boost::any_cast<std::wstring>(notification->GetData()));
      });
  panel->LoadUrl(W(server.Url("/widget")));

  ASSERT_TRUE(Reported(L"ready"));
  EXPECT_TRUE(Reported(L"version 4.2.0.17[3.1.4]"));
  EXPECT_TRUE(Reported(L"calls 1 Ann"));
  EXPECT_TRUE(Reported(L"activity Do not disturb"));
  EXPECT_TRUE(Reported(L"activity failed 2 Provided id doesn't exist"));
  EXPECT_TRUE(Reported(L"bad 1 short"))
      << "a request that is no JSON fails before any consumer, repeating only an excerpt of it";
  // Queries are answered in the order they came: the one after the
  // unknown API's is in, so an answer to that would be too.
  ASSERT_TRUE(Reported(L"answered after unknown"));
  EXPECT_EQ(reports.end(), std::find(reports.begin(), reports.end(), L"unknown answered"))
      << "an API nobody serves stays unanswered";

  auto second = boost::make_shared<doubles::LocalCallChannelDouble>();
  second->id = L"c2";
  second->SetRemote(L"Bo", L"sip:tone@example.org");
  second->SetState(mdl::ILocalCallChannel::StateCalling, L"calling");
  account.calls.added(second);
  EXPECT_TRUE(Reported(L"event callStatus created"));
  second->Move(mdl::ILocalCallChannel::StateDisconnected, L"disconnected");
  account.calls.removed(second);
  EXPECT_TRUE(Reported(L"event callStatus finalterminated"));

  // Painted before the picture is taken.
  panel->Bridge().RunScript(
      L"requestAnimationFrame(function(){requestAnimationFrame(function(){report('painted');});});");
  ASSERT_TRUE(Reported(L"painted"));
  testsupport::gui::SaveScreenshot(*frame, "web-engine-bridge-page");
}

// Frames the bridge does not serve: a page of another origin, and another
// origin's frame inside a served page, which can reach the view's message
// handler but holds no token.
TEST_F(WebEngineTest, OtherOriginsGetNoAnswer) {
  const std::string probe = R"(
    report(typeof window.cefQuery + ' ' + typeof window.KwendVozerudiv);
    try {
      window.webkit.messageHandlers.kwendVozerudiv.postMessage(JSON.stringify(
          {kv: 'query', token: 'guessed', doc: 'd', id: 1, request: JSON.stringify({eventType: 'callAPI', requestType: 'Get'})}));
      report('posted');
    } catch (e) { report('no handler'); }
  )";
  foreign.Script("GET", "/foreign", Html(Page("Foreign page", probe)));
  foreign.Script("GET", "/frame", Html(Page("Foreign frame", probe)));
  server.Script("GET", "/host", Html(Page("Host page", "report('host ' + typeof window.cefQuery);") +
                                     "<iframe src='" + foreign.Url("/frame") + "'></iframe>"));
  const struct {
    const char* name;
    std::string url;
    std::vector<std::wstring> reports;
  } rows[] = {
      // Shown here only because its owner does not send other origins to the
      // user's browser.
      {"a page of another origin", foreign.Url("/foreign"), {L"undefined undefined", L"posted"}},
      {"another origin's frame in a served page", server.Url("/host"), {L"host function", L"undefined undefined", L"posted"}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    reports.clear();
    gui::WebClientHandler::Options options;
    options.keepToAllowedOrigins = false;
    gui::BrowserPanel* panel = Panel(options);
    panel->SetAllowedOrigins({W(server.Url(""))});
    boost::signals2::scoped_connection serving = Serve(*panel);
    panel->LoadUrl(W(row.url));
    for (const std::wstring& expected : row.reports) EXPECT_TRUE(Reported(expected)) << brisol::WideToUtf8(expected);
    EXPECT_TRUE(PumpUntil([&] { return panel->Bridge().DroppedMessages() == 1; }, 10s));
    EXPECT_EQ(0, queriesSeen);
    panel->Destroy();
  }
}

// A press of the user's on the view: the mouse's left button at a point
// given as fractions of the view's size.
void PressOn(wxWindow& view, double x, double y) {
  const wxRect area = view.GetScreenRect();
  testsupport::gui::MovePointerTo(area.GetPosition() +
                                  wxPoint(static_cast<int>(area.GetWidth() * x), static_cast<int>(area.GetHeight() * y)));
  wxUIActionSimulator().MouseClick();
  testsupport::gui::PumpIdle();
}

// What a test page's button does when pressed: the page's window.__press.
const std::string kPressButton =
    "<button id='press' onclick='window.__press()' style='position:fixed;left:0;top:0;width:100%;height:100%'>"
    "press</button>";

// window.open ends WebKitGTK 2.50 unless the page's own is replaced: every
// way a page opens a window on the user's press reaches the user's browser
// (web addresses only), and the page stays.
TEST_F(WebEngineTest, WindowsAPageOpensGoToTheUsersBrowser) {
  server.Script("GET", "/opener", Html(Page("Opener page",
      "report('ready');") + "<a id='blank' target='_blank' href='/elsewhere'>new window</a>"
      "<a id='away' href='" + foreign.Url("/away") + "'>another site</a>" + kPressButton));
  foreign.Script("GET", "/away", Html(Page("Away", "")));
  gui::BrowserPanel* panel = Panel();
  panel->LoadUrl(W(server.Url("/opener")));
  ASSERT_TRUE(Reported(L"ready"));
  const struct {
    const char* name;
    std::wstring script;
    std::wstring opened;
  } rows[] = {
      {"window.open", L"report(String(window.open('/popup?x=1')));", W(server.Url("/popup?x=1"))},
      {"window.open of a file", L"window.open('file:///etc/passwd');", L""},
      {"a link aimed at a new window", L"document.getElementById('blank').click();", W(server.Url("/elsewhere"))},
      {"a link to another origin", L"document.getElementById('away').click();", W(foreign.Url("/away"))},
  };
  // Each script runs on a press of its own.
  const auto press = [&](const std::wstring& script) {
    reports.clear();
    panel->Bridge().RunScript(L"window.__press = function () {" + script + L"report('done');}; report('armed');");
    ASSERT_TRUE(Reported(L"armed"));
    PressOn(*panel->GetWebView(), 0.5, 0.5);
    ASSERT_TRUE(Reported(L"done"));
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    opened.clear();
    press(row.script);
    // What is refused is followed by a window that opens: once that one is
    // in, the refused one would have been before it.
    if (row.opened.empty()) press(L"window.open('/after');");
    EXPECT_TRUE(PumpUntil([&] { return !opened.empty(); }, 10s));
    EXPECT_EQ(std::vector<std::wstring>{row.opened.empty() ? W(server.Url("/after")) : row.opened}, opened);
  }
  EXPECT_TRUE(PumpUntil([&] { return panel->GetWebView()->GetCurrentURL() == W(server.Url("/opener")); }));
  EXPECT_EQ(W(server.Url("/opener")), panel->GetWebView()->GetCurrentURL().ToStdWstring()) << "the page stays";
}

// Ending every page (the program's exit) leaves each panel to the parent
// that owns it: its owners hear of the end while the view still exists,
// then the view goes, and the panel, empty, takes calls until its parent
// destroys it.
TEST_F(WebEngineTest, EndingEveryPageTellsTheOwnersFirstAndLeavesThePanelsToTheirParents) {
  server.Script("GET", "/page", Html(Page("Page", "report('ready');")));
  gui::BrowserPanel* panel = Panel();
  panel->LoadUrl(W(server.Url("/page")));
  ASSERT_TRUE(Reported(L"ready"));
  const std::size_t before = gui::WebEngine::Instance().BrowserCount();
  std::vector<bool> viewWhenTold;
  auto told = panel->ConnectOnPageEnd([&] { viewWhenTold.push_back(panel->GetWebView() != nullptr); });
  const wxWeakRef<gui::BrowserPanel> alive(panel);
  const wxWeakRef<wxWebView> view(panel->GetWebView());

  gui::WebEngine::Instance().CloseAllBrowsers();
  EXPECT_TRUE(alive) << "the panel is its parent's";
  EXPECT_FALSE(view);
  EXPECT_EQ(nullptr, panel->GetWebView());
  EXPECT_EQ(std::vector<bool>{true}, viewWhenTold) << "told once, while the view was there";
  EXPECT_EQ(before - 1, gui::WebEngine::Instance().BrowserCount());
  const std::size_t asked = server.RequestsTo("/page").size();
  panel->LoadUrl(W(server.Url("/page")));
  panel->SetPage(L"<p>x</p>", W(server.Url("/")));
  panel->SetFocus();
  gui::WebEngine::Instance().CloseAllBrowsers();
  testsupport::gui::PumpIdle();
  EXPECT_EQ(asked, server.RequestsTo("/page").size());
  EXPECT_EQ(std::vector<bool>{true}, viewWhenTold) << "a page ends once";
}

// A page cannot push the user's browser anywhere by itself: a window opens
// only on the user's press (a key or a button in the view), one per press,
// and never from another origin's frame, whether through window.open or a
// message of its own. The top half of each page is its button, the bottom
// half a frame of another origin with a button of its own.
TEST_F(WebEngineTest, APageOpensAWindowOnlyOnTheUsersPressOncePerPress) {
  enum Press { Top, Frame };
  const std::string forged = "window.webkit.messageHandlers.kwendVozerudiv.postMessage(JSON.stringify("
                             "{kv: 'open', url: '" + server.Url("/forged") + "'}));";
  const struct {
    const char* name;
    std::string atLoad;
    std::string onTop;
    std::string onFrame;
    std::vector<Press> presses;
    std::vector<std::string> opened;
    // Refused by the program.
    int dropped;
  } rows[] = {
      {"asked for at load, unpressed", "window.open('/unasked');", "window.open('/asked');", "", {Top}, {"/asked"}, 1},
      // WebKit's own pop-up blocking refuses it before the program is asked.
      {"a link aimed at a new window clicked by the page", "document.getElementById('blank').click();",
       "window.open('/asked');", "", {Top}, {"/asked"}, 0},
      // The second press's window comes after all the first one did.
      {"links aimed at new windows clicked in a loop after one press", "",
       "window.__n = (window.__n || 0) + 1; if (window.__n > 1) { window.open('/asked'); } else {"
       "for (var i = 0; i < 5; ++i) document.getElementById('blank').click(); }", "", {Top, Top},
       {"/blank", "/asked"}, 4},
      {"a loop after one press", "", "for (var i = 0; i < 5; ++i) window.open('/loop?' + i);", "", {Top},
       {"/loop?0"}, 4},
      {"from another origin's frame, pressed", "", "window.open('/asked');", "window.open('/from-frame');" + forged,
       {Frame, Top}, {"/asked"}, 1},
      {"a press, then a timer of the page's", "", "window.open('/asked'); setTimeout(function () {"
       "window.open('/later'); report('later');}, 0);", "", {Top}, {"/asked"}, 1},
      // The press is the handler's, not the page's for a while after it.
      {"a press its handler leaves unused, then a timer of the page's", "",
       "setTimeout(function () { window.open('/later'); report('later');}, 0);", "", {Top}, {}, 1},
      // WebKit lets the link through (a press's timer is the press's to it).
      {"a link aimed at a new window clicked by a timer after a press", "",
       "setTimeout(function () { document.getElementById('blank').click(); window.open('/later'); }, 0);", "",
       {Top}, {}, 2},
      // What the handler's promise runs at once is part of its handling.
      {"a press whose handler opens the window from its promise", "",
       "Promise.resolve().then(function () { window.open('/asked'); });", "", {Top}, {"/asked"}, 0},
      {"a press each", "", "window.open('/asked?x=1');", "", {Top, Top}, {"/asked?x=1", "/asked?x=1"}, 0},
  };
  int number = 0;
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const std::string page = "/gesture" + std::to_string(++number);
    foreign.Script("GET", page + "-frame",
                   Html(Page("Frame", "window.__press = function () {" + row.onFrame + "report('frame pressed');};"
                                          "report('frame loaded');") +
                        kPressButton));
    server.Script("GET", page,
                  Html(Page("Top", "window.__press = function () {" + row.onTop + "report('top pressed');};") +
                       "<a id='blank' target='_blank' href='/blank'>new window</a>" + kPressButton +
                       "<iframe src='" + foreign.Url(page + "-frame") +
                       "' style='position:fixed;left:0;top:50%;width:100%;height:50%;border:0'></iframe>"
                       "<script>" + row.atLoad + "report('loaded');</script>"));
    opened.clear();
    reports.clear();
    gui::BrowserPanel* panel = Panel();
    panel->LoadUrl(W(server.Url(page)));
    ASSERT_TRUE(Reported(L"loaded"));
    ASSERT_TRUE(Reported(L"frame loaded"));
    for (const Press press : row.presses) {
      reports.clear();
      PressOn(*panel->GetWebView(), 0.5, press == Top ? 0.25 : 0.75);
      ASSERT_TRUE(Reported(press == Top ? L"top pressed" : L"frame pressed"));
    }
    std::vector<std::wstring> expected;
    for (const std::string& path : row.opened) expected.push_back(W(server.Url(path)));
    // Everything the page sent is in once the last window and the last
    // refusal are: the refusals come after the window of their press.
    EXPECT_TRUE(PumpUntil([&] {
      return opened.size() >= expected.size() && panel->Bridge().DroppedMessages() >= row.dropped;
    }, 10s));
    EXPECT_EQ(expected, opened);
    EXPECT_EQ(row.dropped, panel->Bridge().DroppedMessages());
    panel->Destroy();
    testsupport::gui::PumpIdle();
  }
}

// A load is told as failed when the page asked for is not shown, and the
// program's error page keeps outside text inert.
TEST_F(WebEngineTest, AFailedLoadIsToldApartFromSuccess) {
  server.Script("GET", "/fine", Html(Page("Fine", "")));
  server.Script("GET", "/missing", Html(Page("Not here", ""), 404));
  server.Script("GET", "/report.txt",
                FakeAnswer(200, "a report").Header("Content-Disposition", "attachment; filename=\"report.txt\""));
  const std::string closed = "http://127.0.0.1:" + std::to_string(testsupport::FreeTcpPort());
  testsupport::TempDir downloads;
  std::vector<std::wstring> saved;
  gui::WebEngineSettings settings;
  settings.version = L"1.0.0.0[1.0.0]";
  settings.downloadFolder = [&] { return W(downloads.Path().string()); };
  settings.storeDownloadFolder = [&](const std::wstring& f) { saved.push_back(f); };
  settings.chooseDownloadPath = [](wxWebView*, const std::wstring& proposed) { return proposed; };
  gui::WebEngine::Configure(settings);
  const struct {
    const char* name;
    std::string url;
    bool failed;
    long code;
    std::wstring pageText;
  } rows[] = {
      {"a page", server.Url("/fine"), false, 200, L"Fine"},
      {"HTTP 404", server.Url("/missing"), true, 404, L"Not here"},
      {"connection refused", closed + "/x", true, -1, L"Failed to load URL " + W(closed) + L"/x with error"},
      {"an address with markup", closed + "/<b>x</b><script>document.title='owned'</script>", true, -1,
       L"Failed to load URL " + W(closed) + L"/%3Cb%3Ex%3C/b%3E"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    gui::BrowserPanel* panel = Panel();
    int ends = 0;
    std::vector<long> failures;
    boost::signals2::scoped_connection end = panel->Client().ConnectOnLoadEnd([&](int) { ++ends; });
    boost::signals2::scoped_connection failed = panel->Client().ConnectOnLoadFailed(
        [&](long code, const std::wstring&, const std::wstring&) { failures.push_back(code); });
    panel->LoadUrl(W(row.url));
    ASSERT_TRUE(PumpUntil([&] { return ends + failures.size() > 0 && !panel->Client().IsLoading(); }, 30s));
    testsupport::gui::PumpFor(200ms);
    EXPECT_EQ(row.failed, panel->Client().LastLoadFailed());
    EXPECT_EQ(row.failed ? 0 : 1, ends);
    ASSERT_EQ(row.failed ? 1u : 0u, failures.size());
    if (row.failed && row.code != -1) {
      EXPECT_EQ(row.code, failures[0]);
    }
    std::wstring text;
    EXPECT_TRUE(PumpUntil([&] {
      text = Eval(*panel->GetWebView(), L"document.body ? document.body.textContent : ''");
      return text.find(row.pageText) != std::wstring::npos;
    }, 30s)) << brisol::WideToUtf8(text);
    EXPECT_NE(L"owned", Eval(*panel->GetWebView(), L"document.title"));
    if (std::string(row.name) == "connection refused") {
      // As with the page whose process ended: the text is in the page a
      // moment before the view has drawn it (the picture was the frame's
      // empty background), so it is taken once the dark text is on the screen.
      PumpUntil([&] {
        return testsupport::gui::CountColourAround(*frame, *panel->GetWebView(), *wxBLACK,
                                                   "web-engine-failed-load") > 0;
      }, 10s);
    }
    panel->Destroy();
  }

  // A download is no failed load: the file lands where the user said, and
  // the folder is kept for the next one.
  gui::BrowserPanel* panel = Panel();
  std::vector<long> failures;
  boost::signals2::scoped_connection failed = panel->Client().ConnectOnLoadFailed(
      [&](long code, const std::wstring&, const std::wstring&) { failures.push_back(code); });
  std::vector<std::wstring> finished;
  boost::signals2::scoped_connection done = gui::WebEngine::Instance().ConnectOnDownloadFinished(
      [&](wxWebView*, const std::wstring& path) { finished.push_back(path); });
  panel->LoadUrl(W(server.Url("/report.txt")));
  ASSERT_TRUE(PumpUntil([&] { return !finished.empty(); }, 30s));
  EXPECT_EQ(W((downloads.Path() / "report.txt").string()), finished[0]);
  EXPECT_EQ(std::vector<std::wstring>{W(downloads.Path().string())}, saved);
  EXPECT_TRUE(failures.empty());
  gui::WebEngine::Configure(gui::WebEngineSettings());
}

// A download always ends in something the user sees: a file in the folder,
// or a failure told. A name with folder parts ("../") would end WebKit's
// network process, with no file and nothing told: it is refused, and told.
TEST_F(WebEngineTest, ADownloadLandsInTheFolderOrIsToldAsFailed) {
  const struct {
    const char* suggested;
    const char* landed;  // null: told as failed
  } rows[] = {
      {"report.txt", "report.txt"},
      {"../escape.txt", nullptr},
      {"a/../../deep.txt", nullptr},
      {"..", nullptr},
      {"evil\\\\..\\\\escape.txt", nullptr},
      {"semi;../colon.txt", nullptr},
      // The engine downloads on after a refusal.
      {"second.txt", "second.txt"},
  };
  testsupport::TempDir downloads;
  std::vector<std::wstring> told;
  gui::WebEngineSettings settings;
  settings.version = L"1.0.0.0[1.0.0]";
  settings.downloadFolder = [&] { return W(downloads.Path().string()); };
  settings.chooseDownloadPath = [](wxWebView*, const std::wstring& proposed) { return proposed; };
  settings.downloadFailed = [&](const std::wstring& why) { told.push_back(why); };
  gui::WebEngine::Configure(settings);
  for (const auto& row : rows) {
    SCOPED_TRACE(row.suggested);
    server.Script("GET", "/file", FakeAnswer(200, "the file")
                                      .Header("Content-Disposition", std::string("attachment; filename=\"") +
                                                                         row.suggested + "\""));
    told.clear();
    gui::BrowserPanel* panel = Panel();
    std::vector<std::wstring> finished;
    boost::signals2::scoped_connection done = gui::WebEngine::Instance().ConnectOnDownloadFinished(
        [&](wxWebView*, const std::wstring& path) { finished.push_back(path); });
    panel->LoadUrl(W(server.Url("/file")));
    ASSERT_TRUE(PumpUntil([&] { return !finished.empty() || !told.empty(); }, 30s));
    if (row.landed) {
      ASSERT_EQ(finished.size(), 1u);
      EXPECT_EQ(W((downloads.Path() / row.landed).string()), finished[0]);
      EXPECT_TRUE(told.empty());
    } else {
      ASSERT_EQ(told.size(), 1u);
      EXPECT_EQ(told[0].rfind(L"The file's name is not one to save under: ", 0), 0u) << brisol::WideToUtf8(told[0]);
      EXPECT_TRUE(finished.empty());
    }
    panel->Destroy();
  }
  EXPECT_FALSE(std::filesystem::exists((downloads.Path().parent_path() / "escape.txt").string()));
  gui::WebEngine::Configure(gui::WebEngineSettings());
}

// A page whose process is killed says so on the view, and the next load
// brings it back: its end is told (it was not while the error page's own
// load was still to come), whether it is asked for once the error page is
// shown or at once.
TEST_F(WebEngineTest, APageWhoseProcessIsKilledSaysSoAndLoadsAgain) {
  server.Script("GET", "/fine", Html(Page("Fine", "")));
  const struct {
    const char* name;
    bool errorPageShownFirst;
  } rows[] = {{"once the error page is shown", true}, {"at once", false}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    gui::BrowserPanel* panel = Panel();
    std::vector<std::wstring> failures;
    int ends = 0;
    boost::signals2::scoped_connection failed = panel->Client().ConnectOnLoadFailed(
        [&](long, const std::wstring& text, const std::wstring&) { failures.push_back(text); });
    boost::signals2::scoped_connection end = panel->Client().ConnectOnLoadEnd([&](int) { ++ends; });
    const auto text = [&] { return Eval(*panel->GetWebView(), L"document.body ? document.body.textContent : ''"); };
    panel->LoadUrl(W(server.Url("/fine")));
    // The page's text is there a moment before its load ends.
    ASSERT_TRUE(PumpUntil([&] { return ends == 1; }, 30s));
    ASSERT_NE(text().find(L"Fine"), std::wstring::npos);
    const std::vector<pid_t> web = testsupport::DescendantsNamed(::getpid(), "WebKitWebProces");
    ASSERT_FALSE(web.empty()) << "no web process of this program";
    for (const pid_t pid : web) ::kill(pid, SIGKILL);
    ASSERT_TRUE(PumpUntil([&] { return !failures.empty(); }, 30s));
    EXPECT_EQ(failures[0], L"The page's process ended");
    EXPECT_TRUE(panel->Client().LastLoadFailed());
    if (row.errorPageShownFirst) {
      std::wstring shown;
      EXPECT_TRUE(
          PumpUntil([&] { return (shown = text()).find(L"The page's process ended") != std::wstring::npos; }, 30s))
          << brisol::WideToUtf8(shown);
      // The page's text is there a moment before the view has drawn it:
      // the picture is taken once its dark text is on the screen.
      PumpUntil([&] {
        return testsupport::gui::CountColourAround(*frame, *panel->GetWebView(), *wxBLACK,
                                                   "web-engine-process-killed") > 0;
      }, 10s);
    }
    panel->LoadUrl(W(server.Url("/fine")));
    EXPECT_TRUE(PumpUntil([&] { return ends == 2; }, 30s)) << "the new load's end is told";
    EXPECT_FALSE(panel->Client().LastLoadFailed());
    EXPECT_FALSE(panel->Client().IsLoading());
    EXPECT_NE(text().find(L"Fine"), std::wstring::npos);
    panel->Destroy();
    testsupport::gui::PumpIdle();
  }
}

// A page is made while its web process does not answer (one stuck as it
// starts, as under a busy machine or a library that deadlocks it): making
// the page asks the process nothing, and its requests still carry the
// program's token after WebKit's own user agent.
TEST_F(WebEngineTest, APageIsMadeWhileItsWebProcessDoesNotAnswer) {
  server.Script("GET", "/fine", Html(Page("Fine", "")));
  // Every web process of the program is stopped as soon as it is seen, until
  // the page is made; a page whose making waited on one would wait for ever,
  // so they go on after a while and such a fault fails here instead of
  // hanging the suite.
  std::mutex mutex;
  std::condition_variable made;
  bool panelMade = false;
  bool resumedFirst = false;
  std::thread holder([&] {
    std::set<pid_t> stopped;
    std::unique_lock<std::mutex> lock(mutex);
    const auto giveUp = std::chrono::steady_clock::now() + 20s;
    while (!panelMade && std::chrono::steady_clock::now() < giveUp) {
      for (const pid_t pid : testsupport::DescendantsNamed(::getpid(), "WebKitWebProces")) {
        if (stopped.insert(pid).second) ::kill(pid, SIGSTOP);
      }
      made.wait_for(lock, 2ms);
    }
    resumedFirst = !panelMade;
    for (const pid_t pid : stopped) ::kill(pid, SIGCONT);
  });
  gui::BrowserPanel* panel = Panel();
  {
    std::lock_guard<std::mutex> lock(mutex);
    panelMade = true;
  }
  made.notify_one();
  holder.join();
  EXPECT_FALSE(resumedFirst) << "the page was made only once its web process went on";
  int ends = 0;
  boost::signals2::scoped_connection end = panel->Client().ConnectOnLoadEnd([&](int) { ++ends; });
  panel->LoadUrl(W(server.Url("/fine")));
  ASSERT_TRUE(PumpUntil([&] { return ends == 1; }, 30s));
  const std::vector<testsupport::RecordedRequest> requests = server.RequestsTo("/fine");
  ASSERT_EQ(requests.size(), 1u);
  const std::string agent = requests[0].Header("User-Agent").value_or("");
  EXPECT_NE(agent.find("AppleWebKit/"), std::string::npos) << agent;
  EXPECT_TRUE(agent.ends_with(" VURarazirOzurovIve")) << agent;
  panel->Destroy();
  testsupport::gui::PumpIdle();
}

// The view's own blank load whose events come only after its settle time
// (its web process went on late) is still none of the program's: neither
// its start nor its end is a page's, and the address asked for next loads.
// Its time passes here before any of its events is dispatched.
TEST_F(WebEngineTest, TheViewsOwnBlankLoadEndingAfterItsTimeIsNoPagesLoad) {
  testsupport::ManualTimerSource timers;
  UseTimers(timers);
  server.Script("GET", "/fine", Html(Page("Fine", "")));
  std::atomic<bool> blankEnded = false;
  testsupport::LogCapture capture([&](const std::string& line) {
    if (line.find("The view's own blank load has ended") != std::string::npos) blankEnded = true;
  });
  gui::BrowserPanel* panel = Panel();
  int begins = 0, ends = 0;
  boost::signals2::scoped_connection begin = panel->Client().ConnectOnLoadBegin([&] { ++begins; });
  boost::signals2::scoped_connection end = panel->Client().ConnectOnLoadEnd([&](int) { ++ends; });
  timers.Advance(gui::WebClientHandler::kLoadSettleMs);
  ASSERT_TRUE(PumpUntil([&] { return blankEnded || ends > 0; }, 30s));
  testsupport::gui::PumpIdle();
  EXPECT_EQ(0, begins) << "the blank load's start reported as a page's";
  EXPECT_EQ(0, ends) << "the blank load's end reported as a page's";
  panel->LoadUrl(W(server.Url("/fine")));
  ASSERT_TRUE(PumpUntil([&] { return ends > 0; }, 30s));
  EXPECT_EQ(1, begins);
  EXPECT_EQ(1u, server.RequestsTo("/fine").size());
  panel->Destroy();
  testsupport::gui::PumpIdle();
  gui::WebEngine::Configure(gui::WebEngineSettings());
}

// An address asked for while an earlier load is under way is loaded once
// that load has ended (WebKit can lose a navigation sent while it still
// starts the first one's process), and a silent server holds it no longer
// than the settle time.
TEST_F(WebEngineTest, AnAddressAskedForDuringALoadFollowsIt) {
  testsupport::ManualTimerSource timers;
  UseTimers(timers);
  server.Script("GET", "/loading", Html(Page("Loading", "")));
  server.Script("GET", "/rooms", Html(Page("Rooms", "")));
  server.Script("GET", "/silent", Html(Page("Silent", "")).StallAfter(0));
  server.Script("GET", "/later", Html(Page("Later", "")));
  const struct {
    const char* name;
    const char* first;
    const char* second;
    bool silentFirst;
  } rows[] = {
      {"the first page comes", "/loading", "/rooms", false},
      {"the first page never comes", "/silent", "/later", true},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    gui::BrowserPanel* panel = Panel();
    panel->LoadUrl(W(server.Url(row.first)));
    // The view's own blank load comes first: the silent page is asked for
    // once that has ended.
    if (row.silentFirst) {
      ASSERT_TRUE(PumpUntil([&] { return !server.RequestsTo(row.first).empty(); }, 30s));
    }
    panel->LoadUrl(W(server.Url(row.second)));
    EXPECT_EQ(W(server.Url(row.second)), panel->GetCachedUrl());
    if (row.silentFirst) {
      testsupport::gui::PumpFor(300ms);
      EXPECT_TRUE(server.RequestsTo(row.second).empty()) << "waits for the load under way";
      timers.Advance(gui::WebClientHandler::kLoadSettleMs);
    }
    const std::wstring shown = row.silentFirst ? L"Later" : L"Rooms";
    EXPECT_TRUE(PumpUntil([&] {
      return Eval(*panel->GetWebView(), L"document.body ? document.body.textContent : ''").find(shown) !=
             std::wstring::npos;
    }, 30s));
    EXPECT_EQ(1u, server.RequestsTo(row.second).size());
    panel->Destroy();
    testsupport::gui::PumpIdle();
  }
  gui::WebEngine::Configure(gui::WebEngineSettings());
}

// The credentials answer the allowed origin's challenge once; a rejected
// answer is not repeated, and nothing is sent without credentials.
TEST_F(WebEngineTest, AuthenticationIsAnsweredOnceForTheAllowedOrigin) {
  const FakeAnswer challenge = FakeAnswer(401, "no").Header("WWW-Authenticate", "Basic realm=\"pbx\"");
  server.Script("GET", "/answered", {challenge, Html(Page("Private", ""))});
  server.Script("GET", "/anonymous", challenge);
  server.Script("GET", "/rejected", challenge);
  const struct {
    const char* name;
    std::string path;
    bool credentials;
    bool failed;
    std::size_t requests;
  } rows[] = {
      {"answered", "/answered", true, false, 2},
      {"no credentials", "/anonymous", false, true, 1},
      {"rejected", "/rejected", true, true, 2},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    gui::BrowserPanel* panel = Panel();
    if (row.credentials) panel->SetCredentials(L"anna", L"secret");
    std::vector<long> failures;
    int ends = 0;
    boost::signals2::scoped_connection end = panel->Client().ConnectOnLoadEnd([&](int) { ++ends; });
    boost::signals2::scoped_connection failed = panel->Client().ConnectOnLoadFailed(
        [&](long code, const std::wstring&, const std::wstring&) { failures.push_back(code); });
    panel->LoadUrl(W(server.Url(row.path)));
    ASSERT_TRUE(PumpUntil([&] { return ends + failures.size() > 0 && !panel->Client().IsLoading(); }, 30s));
    EXPECT_EQ(row.failed, panel->Client().LastLoadFailed());
    const auto received = server.RequestsTo(row.path);
    EXPECT_EQ(row.requests, received.size());
    if (row.credentials && !received.empty()) {
      EXPECT_EQ("Basic YW5uYTpzZWNyZXQ=", received.back().Header("Authorization"));  // anna:secret
    }
    panel->Destroy();
  }
}

// A page whose server the desktop does not trust loads when the program
// trusts the server's certificate (as a company CA the user accepted), for
// exactly that certificate; one the program does not trust still fails.
TEST_F(WebEngineTest, APageLoadsWhenTheProgramTrustsItsServer) {
  testsupport::TempDir pkiFolder;
  const testsupport::TestPki pki(pkiFolder.Path());
  const std::wstring store = W(pki.CaDir().string());
  std::vector<std::string> asked;
  const auto program = [&](const std::vector<std::string>& chain, const std::string& host) {
    asked.push_back(host);
    return mdl::WhyServerChainIsUntrusted(store, chain, host);
  };
  const struct {
    const char* name;
    boost::filesystem::path certificate;
    boost::filesystem::path key;
    bool judged;
    bool loads;
    // What the failure says (the page that did not load shows it): the
    // refusal and the program's reason; it said only that the certificate
    // was unacceptable.
    std::wstring says;
  } rows[] = {
      // First: nothing was accepted before it.
      {"no judgement of the program's", pki.ServerCert(), pki.ServerKey(), false, false,
       L"The certificate of 127.0.0.1 is not trusted."},
      {"an authority the program does not trust", pki.ForeignCert(), pki.ForeignKey(), true, false,
       L"The certificate of 127.0.0.1 is not trusted. ("},
      {"the program's own authority", pki.ServerCert(), pki.ServerKey(), true, true, L""},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    testsupport::TempDir serverFolder;
    testsupport::FakeServer secure(serverFolder.Path(), testsupport::FakeServer::Tls{row.certificate, row.key});
    secure.Script("GET", "/board", Html(Page("Queue board", "report('secure page');")));
    gui::WebEngineSettings settings;
    settings.version = L"1.0.0.0[1.0.0]";
    if (row.judged) settings.whyUntrusted = program;
    gui::WebEngine::Configure(settings);
    asked.clear();
    reports.clear();
    gui::BrowserPanel* panel = Panel();
    int begins = 0;
    int ends = 0;
    std::vector<long> failures;
    std::wstring said;
    boost::signals2::scoped_connection begin = panel->Client().ConnectOnLoadBegin([&] { ++begins; });
    boost::signals2::scoped_connection end = panel->Client().ConnectOnLoadEnd([&](int) { ++ends; });
    boost::signals2::scoped_connection failed = panel->Client().ConnectOnLoadFailed(
        [&](long code, const std::wstring& text, const std::wstring&) {
          failures.push_back(code);
          said = text;
        });
    panel->LoadUrl(W(secure.Url("/board")));
    ASSERT_TRUE(PumpUntil([&] { return ends + failures.size() > 0 && !panel->Client().IsLoading(); }, 30s));
    EXPECT_EQ(row.judged ? std::vector<std::string>{"127.0.0.1"} : std::vector<std::string>{}, asked);
    EXPECT_EQ(!row.loads, panel->Client().LastLoadFailed()) << brisol::WideToUtf8(said);
    // The second try is part of the one load the owner asked for.
    EXPECT_EQ(1, begins);
    EXPECT_EQ(row.loads ? 1 : 0, ends);
    EXPECT_EQ(row.loads ? 0u : 1u, failures.size());
    if (row.loads) {
      EXPECT_TRUE(Reported(L"secure page"));
      EXPECT_EQ(L"Queue board", Eval(*panel->GetWebView(), L"document.title"));
      EXPECT_EQ(1u, secure.RequestsTo("/board").size());
    } else {
      EXPECT_TRUE(secure.RequestsTo("/board").empty()) << "nothing is sent to a server that is not trusted";
      EXPECT_EQ(row.says, said.substr(0, row.says.size())) << brisol::WideToUtf8(said);
    }
    panel->Destroy();
    testsupport::gui::PumpIdle();
  }
  gui::WebEngine::Configure(gui::WebEngineSettings());
}

// The program's judgement of servers' chains, over an authority of the
// case's own, configured while this lives; `asked`: the hosts it judged.
struct ProgramTrust {
  ProgramTrust() {
    gui::WebEngineSettings settings;
    settings.version = L"1.0.0.0[1.0.0]";
    settings.whyUntrusted = [this, store = W(pki.CaDir().string())](const std::vector<std::string>& chain,
                                                                    const std::string& host) {
      asked.push_back(host);
      return mdl::WhyServerChainIsUntrusted(store, chain, host);
    };
    gui::WebEngine::Configure(settings);
  }
  ~ProgramTrust() { gui::WebEngine::Configure(gui::WebEngineSettings()); }

  testsupport::TempDir folder;
  const testsupport::TestPki pki{folder.Path()};
  std::vector<std::string> asked;
};

// WebKit's network process keeps the certificates the program let through
// for its own life: one started anew (the old one killed, as the system
// kills a process when memory runs out) refuses them again, the page's own
// server's and a frame's. The program, which judged them already, tells it
// again and the page loads whole, without asking the program a second time.
TEST_F(WebEngineTest, AServerTheProgramTrustsStillLoadsOnceTheNetworkProcessIsKilled) {
  ProgramTrust trust;
  const testsupport::TestPki& pki = trust.pki;
  const testsupport::FakeServer::Tls tls{pki.ServerCert(), pki.ServerKey()};
  testsupport::TempDir pageFolder;
  testsupport::TempDir frameFolder;
  testsupport::FakeServer page(pageFolder.Path(), tls);
  testsupport::FakeServer frameServer(frameFolder.Path(), tls);
  const std::string frameUrl = "https://localhost:" + std::to_string(frameServer.Port()) + "/frame";
  frameServer.Script("GET", "/frame", Html("<html><body>the frame</body></html>"));
  page.Script("GET", "/board", Html(Page("Queue board", "report('secure page');")));
  page.Script("GET", "/framed", Html(Page("Framed board", "") + "<iframe src=\"" + frameUrl + "\"></iframe>"));
  const struct {
    const char* name;
    const char* path;
    const wchar_t* title;
    std::size_t frames;
  } rows[] = {
      {"the page's own server, at first", "/board", L"Queue board", 0},
      {"the page's own server, the network process killed", "/board", L"Queue board", 0},
      {"a frame's server, at first", "/framed", L"Framed board", 1},
      {"a frame's server, the network process killed", "/framed", L"Framed board", 2},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    gui::BrowserPanel* panel = Panel();
    int ends = 0;
    std::wstring said;
    boost::signals2::scoped_connection end = panel->Client().ConnectOnLoadEnd([&](int) { ++ends; });
    boost::signals2::scoped_connection failed = panel->Client().ConnectOnLoadFailed(
        [&](long, const std::wstring& text, const std::wstring&) { said = text; });
    panel->LoadUrl(W(page.Url(row.path)));
    ASSERT_TRUE(PumpUntil([&] { return (ends > 0 || !said.empty()) && !panel->Client().IsLoading(); }, 30s));
    EXPECT_FALSE(panel->Client().LastLoadFailed()) << brisol::WideToUtf8(said);
    EXPECT_EQ(row.title, Eval(*panel->GetWebView(), L"document.title"));
    EXPECT_TRUE(PumpUntil([&] { return frameServer.RequestsTo("/frame").size() >= row.frames; }, 30s))
        << frameServer.RequestsTo("/frame").size();
    panel->Destroy();
    testsupport::gui::PumpIdle();
    const std::vector<pid_t> network = testsupport::DescendantsNamed(::getpid(), "WebKitNetworkP");
    ASSERT_FALSE(network.empty()) << "no network process of this program";
    for (const pid_t pid : network) ::kill(pid, SIGKILL);
    ASSERT_TRUE(PumpUntil([&] { return testsupport::DescendantsNamed(::getpid(), "WebKitNetworkP") != network; },
                          30s));
  }
  EXPECT_EQ((std::vector<std::string>{"127.0.0.1", "localhost"}), trust.asked)
      << "the program judged each server once";
}

// A page whose frame comes from a second server the program trusts (of the
// same authority, named by another host): the frame loads too, the
// program's judgement asked for its host; the owner sees one load. WebKit
// tells no failure of the page for a frame it refuses, which stayed blank.
TEST_F(WebEngineTest, AFrameOfASecondServerTheProgramTrustsLoadsToo) {
  ProgramTrust trust;
  const testsupport::TestPki& pki = trust.pki;
  testsupport::TempDir pageFolder;
  testsupport::TempDir frameFolder;
  testsupport::FakeServer page(pageFolder.Path(), testsupport::FakeServer::Tls{pki.ServerCert(), pki.ServerKey()});
  testsupport::FakeServer frameServer(frameFolder.Path(),
                                      testsupport::FakeServer::Tls{pki.ServerCert(), pki.ServerKey()});
  const std::string frameUrl = "https://localhost:" + std::to_string(frameServer.Port()) + "/frame";
  frameServer.Script("GET", "/frame", Html("<html><body>the frame</body></html>"));
  page.Script("GET", "/board",
              Html(Page("Board with a frame", "report('page');") + "<iframe src=\"" + frameUrl + "\"></iframe>"));
  gui::BrowserPanel* panel = Panel();
  int begins = 0;
  int ends = 0;
  boost::signals2::scoped_connection begin = panel->Client().ConnectOnLoadBegin([&] { ++begins; });
  boost::signals2::scoped_connection end = panel->Client().ConnectOnLoadEnd([&](int) { ++ends; });
  panel->LoadUrl(W(page.Url("/board")));
  EXPECT_TRUE(PumpUntil([&] { return !frameServer.RequestsTo("/frame").empty(); }, 30s))
      << "the frame's server was asked; the program was asked for: "
      << (trust.asked.empty() ? std::string("nothing") : trust.asked.back());
  EXPECT_TRUE(PumpUntil([&] { return ends > 0 && !panel->Client().IsLoading(); }, 30s));
  EXPECT_NE(std::find(trust.asked.begin(), trust.asked.end(), "localhost"), trust.asked.end());
  EXPECT_EQ(1, begins);
  EXPECT_FALSE(panel->Client().LastLoadFailed());
  panel->Destroy();
  testsupport::gui::PumpIdle();
}

// What each press grants, told step by step: "P" a press in the view, "B"
// and "E" the page's shim telling that the page begins and ends handling
// the user's input, "N" another page loading, "T" a window asked for (its
// answer in `taken`). No clock: a page on a busy machine handles a press
// seconds late, and its window is still the user's.
TEST(UserGestures, EachPressGrantsOneWindowUntilThePageHasHandledIt) {
  const struct {
    const char* name;
    std::string steps;
    std::vector<bool> taken;
  } rows[] = {
      {"no press", "T", {false}},
      {"no press, the page says it handles one", "BTE", {false}},
      {"a press the page handles", "PBTE", {true}},
      {"a press, before the page tells anything", "PT", {true}},
      {"a press, taken twice", "PBTTE", {true, false}},
      {"a loop after one press", "PBTTTE", {true, false, false}},
      {"a press handled, then a timer of the page's", "PBETE", {false}},
      {"a press the page's handler used, then a timer", "PBTET", {true, false}},
      {"two presses at once", "PPBTTE", {true, false}},
      {"a press each", "PBTEPBTE", {true, true}},
      // The end of the first handling comes after the second press.
      {"a second press before the first handling's end is told", "PBTPEBTE", {true, true}},
      {"the page's end told twice", "PBEBTE", {false}},
      {"a press, then another page", "PNT", {false}},
      {"another page, then a press", "NPBTE", {true}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    gui::UserGestures gestures;
    std::vector<bool> taken;
    for (const char step : row.steps) {
      switch (step) {
        case 'P': gestures.Pressed(); break;
        case 'B': gestures.PageHandling(true); break;
        case 'E': gestures.PageHandling(false); break;
        case 'N': gestures.PageChanged(); break;
        case 'T': taken.push_back(gestures.Take()); break;
      }
    }
    EXPECT_EQ(row.taken, taken);
  }
}

TEST(PageScripts, OutsideTextStaysInert) {
  EXPECT_EQ(L"\"a\\\"b\\\\c\\n\\u003c/script>\\u2028\"", gui::pagescripts::JsonString(L"a\"b\\c\n</script>\u2028"));
  EXPECT_EQ(L"<html><body bgcolor=\"white\"><h2>Failed to load URL http://h/&lt;x&gt;?a=1&amp;b=&quot;2&quot; with "
            L"error no &#39;host&#39; (7).</h2></body></html>",
            gui::pagescripts::ErrorPage(L"http://h/<x>?a=1&b=\"2\"", L"no 'host'", 7));
}

}  // namespace
