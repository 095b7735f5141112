// The collaboration tab among a notebook's widget tabs, in the web engine
// with the local stand-in for the collaboration service's pages: the tab
// comes first with the configuration, waits for the access, then shows the
// rooms page with the access's token; the page's queries are answered by
// the tab's manager through the bridge; leaving the tab marks the binder
// read; a new feed alerts only while the user is not looking at the tab;
// the tab goes with the switch, its manager stopped first.
#include "web/collaboration/collaboration_tab.h"

#include <memory>
#include <string>
#include <vector>

#include <boost/make_shared.hpp>
#include <gtest/gtest.h>
#include <wx/frame.h>
#include <wx/sizer.h>
#include <wx/webview.h>

#include "brisolutils/notification_centre.h"
#include "brisolutils/text_conversions.h"
#include "collab_pages.h"
#include "collab_rig.h"
#include "fixtures/fake_server/fake_server.h"
#include "gui/pump.h"
#include "painted.h"
#include "support/doubles/remote_settings_manager_double.h"
#include "test_look.h"
#include "ui/tabs/tab_control.h"
#include "web/engine/webkit_native.h"
#include "web/widgets/web_view_widget_window.h"
#include "web/widgets/widget_tab_manager.h"
#include "web/widgets/widget_tab_page.h"

namespace {

using namespace std::chrono_literals;
using testsupport::gui::PumpUntil;

using collabtest::Has;

// Runs the tab manager in a real frame and web view against a local server, so an answer travels
// from the access through the manager to a page load, and a query from the page's script through
// the bridge and back. The engine works asynchronously: tests pump events until the page's title
// or a counter shows the result. Each test creates `widgetTabs` itself once the fixture has set up
// the services, and the teardown destroys it before the frame. The clock is moved by hand, so
// timers on it do not fire while a test pumps.
testsupport::FakeAnswer TabHtml(const std::string& body) {
  return testsupport::FakeAnswer(200, body).Header("Content-Type", "text/html; charset=utf-8");
}

class CollaborationTab : public testing::Test, protected collabtest::CollabParts {
 protected:
  void SetUp() override {
    // Set ahead of loading the engine; the final 0 leaves a value already in the environment as it
    // is.
    setenv("WEBKIT_DISABLE_COMPOSITING_MODE", "1", 0);
    // A fatal failure here skips the rest of the setup and the test body, but the teardown still
    // runs, which is why it checks `frame` for null.
    ASSERT_EQ(gui::webkit::LoadEngine(), std::wstring()) << "the web engine module";
    site.Script("GET", "/loadingcollab.html", TabHtml(collabtest::kLoadingPage));
    site.Script("GET", "/rooms.html", TabHtml(collabtest::RoomsPage("about:blank")));
    site.Script("GET", "/queue", TabHtml("<html><head><title>Queue board</title></head><body>queues</body></html>"));
    look.SetAllFrom(VOZERUDIV_RESOURCES_SOURCE "/images");  // the program's tab pictures
    Configure(true);
    // The function asks for the server's address when called, and it takes the place of the
    // configured one in the pages' addresses.
    services.overrideBaseUrl = [this] { return brisol::Utf8ToWide(site.Url("")); };
    services.alertMessage = [this] { ++alerts; };
    services.requestAttention = [this] { ++attention; };
    services.appActive = [this] { return active; };

    frame = new wxFrame(nullptr, wxID_ANY, "Collaboration tab", wxDefaultPosition, wxSize(720, 480));
    frame->SetSizer(new wxBoxSizer(wxVERTICAL));
    // The frame is the parent and deletes the control with itself, so `tabs` is a plain pointer
    // that must not be used after the teardown.
    tabs = new gui::TabControl(frame, &clock);  // joins the frame's sizer itself
    frame->Layout();
    frame->Show();
    tabServices.widget.timers = &clock;
    tabServices.widget.remoteSettings = [this] { return settingsManager.current; };
    tabServices.remoteSettings = &settingsManager;
    tabServices.notifications = mdl::NotificationCentre::Instance();
    tabServices.createCollaborationTab = gui::CollaborationTabMaker(services);
  }
  void TearDown() override {
    // The manager works on the tab control, a child of the frame, so it has to go first. `Destroy`
    // on a top-level window puts off the deletion, and pumping until idle lets it happen before
    // the fixture's members go.
    widgetTabs.reset();
    if (frame) frame->Destroy();
    testsupport::gui::PumpIdle();
  }
  // The configuration with the queue board widget, the collaboration
  // service switched on or off; the tabs hear of it as of a new document.
  void Configure(bool collaboration) {
    const std::string document = collabtest::Document(
        collaboration ? collabtest::Features({"collaboration"}) : "",
        collaboration ? "<rudove-url>" + site.Url("") + "</rudove-url>" : "");
    const std::string widgets = "<widgets><widget url=\"" + site.Url("/queue") + "\"/></widgets></user-info>";
    // The document ends with `</user-info>`; those 12 characters are cut off so that the widgets
    // go inside the root element, and `widgets` brings the closing tag back.
    const std::string full = document.substr(0, document.size() - std::string("</user-info>").size()) + widgets;
    // The same text is parsed twice: `remote` serves the collaboration services and the shared
    // copy serves the tabs. Both are replaced before the change is announced, so a listener that
    // asks either one gets the new document.
    remote = std::make_unique<mdl::RemoteSettings>(full);
    // Keeps the old document alive while listeners compare it with the new one. In the first call,
    // from the setup, it is null and nothing is announced.
    const auto before = settingsManager.current;
    settingsManager.current = boost::make_shared<mdl::RemoteSettings>(full);
    if (before) settingsManager.changed(*settingsManager.current, *before, nullptr);
  }
  gui::WidgetTabPage* CollaborationPage() const {
    return widgetTabs ? dynamic_cast<gui::WidgetTabPage*>(
                            widgetTabs->FindTabPage(gui::WidgetTabManager::kCollaborationPageKey))
                      : nullptr;
  }
  // Looked up afresh at each call, since the page and its view go and come with the configuration.
  // A missing link gives null, which `Title` turns into an empty string, so polling may start
  // before the view exists.
  wxWebView* WebView() const {
    gui::WidgetTabPage* page = CollaborationPage();
    auto* window = page ? dynamic_cast<gui::WebViewWidgetWindow*>(page->GetWidgetPanel()->GetWidgetWindow()) : nullptr;
    return window ? window->GetWebView() : nullptr;
  }
  std::string Title() const {
    wxWebView* view = WebView();
    return view ? view->GetCurrentTitle().utf8_string() : std::string();
  }
  // Just starts the query: `ask` is a function of the rooms page, so that page must have loaded,
  // and the reply shows up later in the title. The argument is a script object literal, which the
  // page turns into JSON.
  void Ask(const std::string& query) { CollaborationPage()->RunScript(brisol::Utf8ToWide("ask(" + query + ");")); }

  testlook::TestLook look;
  // Declared before `site`, which is built from its path and must be destroyed before the
  // directory.
  testsupport::TempDir siteDir;
  testsupport::FakeServer site{siteDir.Path()};
  doubles::RemoteSettingsManagerDouble settingsManager;
  gui::WidgetTabServices tabServices;
  std::unique_ptr<gui::WidgetTabManager> widgetTabs;
  wxFrame* frame = nullptr;
  gui::TabControl* tabs = nullptr;
  int alerts = 0, attention = 0;
  bool active = true;
};

TEST_F(CollaborationTab, ComesFirstWaitsThenShowsTheRoomsWithTheToken) {
  widgetTabs = std::make_unique<gui::WidgetTabManager>(tabs, tabServices);
  ASSERT_EQ(2u, tabs->GetPageCount());
  ASSERT_NE(nullptr, CollaborationPage());
  EXPECT_EQ(tabs->GetPage(0), CollaborationPage()) << "before the widget tabs";
  EXPECT_EQ(1, access->fetches) << "the tab asks the shared access";
  // The access is answered only after this wait; an earlier answer could replace the waiting page
  // before it was seen.
  ASSERT_TRUE(PumpUntil([&] { return Has(Title(), "waiting: Requesting session credentials"); }, 30s)) << Title();
  EXPECT_TRUE(collabtest::SavePainted(*frame, "collaboration-tab-waiting"));

  access->Answer(collabtest::Good());
  // The rooms page's first note gives the types of the bridge object and of the token parameter,
  // so this one text proves that both arrived.
  ASSERT_TRUE(PumpUntil([&] { return Has(Title(), "bridge object token string"); }, 30s)) << Title();
  const std::string rooms = site.RequestsTo("/rooms.html").at(0).query;
  EXPECT_TRUE(Has(rooms, "access_token=T0k%26n&client_id=C")) << rooms;
  EXPECT_TRUE(Has(rooms, "&selectedDevice=soft&t=K")) << rooms;
  EXPECT_FALSE(Has(rooms, "S3CRET")) << "never the client secret";
  EXPECT_EQ("Rudove", tabs->GetPageText(0)) << "not the page's title";

  // Its queries are the tab manager's: served, a required member missing failed.
  const struct {
    const char* query;
    const char* answer;
  } rows[] = {
      {R"({eventType:'markAsReadDone'})", "markAsReadDone ok []"},
      {R"({eventType:'receive_feed',event:{feed_unread_count:'3'}})",
       "receive_feed failed 1 [Exception occurred while handling json event]"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.query);
    Ask(row.query);
    // The rooms page appends to its title, so a text once noted stays there. Each row therefore
    // needs an answer that has not appeared before.
    ASSERT_TRUE(PumpUntil([&] { return Has(Title(), row.answer); }, 10s)) << Title();
  }
  // The page's `markAsReadDone` makes the manager run `getStreams();` in it, which leaves this
  // note besides the query's own answer.
  EXPECT_TRUE(Has(Title(), "getStreams ran"));
  EXPECT_TRUE(collabtest::SavePainted(*frame, "collaboration-tab-rooms"));
}

TEST_F(CollaborationTab, LeavingTheTabMarksReadAndFeedsAlertOnlyWhenNotLooking) {
  widgetTabs = std::make_unique<gui::WidgetTabManager>(tabs, tabServices);
  access->Answer(collabtest::Good());
  ASSERT_TRUE(PumpUntil([&] { return Has(Title(), "bridge object"); }, 30s)) << Title();
  tabs->SetSelection(0);
  // Lets the events of the selection be handled before the first feed is judged.
  testsupport::gui::PumpIdle();

  const std::string feed = R"({eventType:'receive_feed',event:{feed_unread_count:'1',binder_id:'b1'}})";
  Ask(feed);
  ASSERT_TRUE(PumpUntil([&] { return Has(Title(), "receive_feed ok []"); }, 10s)) << Title();
  EXPECT_EQ(0, alerts) << "the user is looking at the tab";

  tabs->SetSelection(1);
  ASSERT_TRUE(PumpUntil([&] { return Has(Title(), "marked read"); }, 10s)) << Title() << ": leaving the tab";
  Ask(feed);
  // Waits for the counter, not the title, which already holds `receive_feed ok []` from the first
  // feed and would match at once.
  ASSERT_TRUE(PumpUntil([&] { return alerts == 1; }, 10s)) << "another tab shown: the message alert";
  EXPECT_EQ(0, attention);
  active = false;
  Ask(feed);
  // The counters add up over the test: this feed takes `alerts` from 1 to 2 and `attention` from 0
  // to 1.
  ASSERT_TRUE(PumpUntil([&] { return alerts == 2 && attention == 1; }, 10s)) << "away: attention too";
}

TEST_F(CollaborationTab, GoesWithTheSwitchItsManagerStoppedFirst) {
  widgetTabs = std::make_unique<gui::WidgetTabManager>(tabs, tabServices);
  // Makes sure the tab has started, so its fetch is still unanswered when the switch goes off.
  ASSERT_TRUE(PumpUntil([&] { return Has(Title(), "waiting: "); }, 30s)) << Title();
  Configure(false);
  EXPECT_EQ(nullptr, CollaborationPage());
  ASSERT_EQ(1u, tabs->GetPageCount()) << "the widget tab stays";
  // A completion and the retry time after the tab went reach nobody.
  access->Answer(collabtest::Good());
  // The clock passes the moment at which a manager still running would start again and raise the
  // count to 2.
  clock.Advance(gui::CollaborationManager::kRetryMs);
  EXPECT_EQ(1, access->fetches);
  EXPECT_TRUE(site.RequestsTo("/rooms.html").empty());

  Configure(true);
  ASSERT_NE(nullptr, CollaborationPage()) << "back with the switch";
  EXPECT_EQ(tabs->GetPage(0), CollaborationPage());
  // The new tab has a manager of its own, which asks the access at once: one fetch from the first
  // tab, one from this.
  EXPECT_EQ(2, access->fetches);
}

}  // namespace
