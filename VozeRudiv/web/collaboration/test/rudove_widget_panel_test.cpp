// The collaboration side panel in the web engine, with the local stand-in
// for the collaboration service's pages: the waiting page, then the rooms
// page once the access answers; the page's queries answered through the
// bridge; a frame of another site gets nothing; the liveness check;
// window.open goes to the desktop's browser.
#include "web/collaboration/rudove_widget_panel.h"

#include <memory>
#include <string>
#include <vector>

#include <boost/make_shared.hpp>
#include <gtest/gtest.h>
#include <wx/frame.h>
#include <wx/sizer.h>
#include <wx/webview.h>

#include "brisolutils/text_conversions.h"
#include "collab_pages.h"
#include "collab_rig.h"
#include "engine/settings/settings_batch.h"
#include "fixtures/fake_server/fake_server.h"
#include "gui/input.h"
#include "gui/pump.h"
#include "gui/screenshot.h"
#include "painted.h"
#include "platform/linux/user_key_security.h"
#include "settings/settings_manager.h"
#include "support/temp_dir.h"
#include "web/collaboration/web_widget_view.h"
#include "web/engine/outside_browser.h"
#include "web/engine/webkit_native.h"

namespace {

using namespace std::chrono_literals;
using testsupport::gui::PumpUntil;

std::string Title(gui::RudoveWidgetPanel& panel) {
  return panel.GetView().GetWebView()->GetCurrentTitle().utf8_string();
}
using collabtest::Has;

using collabtest::SavePainted;

class RudovePanel : public testing::Test, protected collabtest::CollabParts {
 protected:
  void SetUp() override {
    // Without a compositor (Xvfb) the engine's accelerated mode paints a
    // page once and not its later changes: the screenshots would be stale.
    setenv("WEBKIT_DISABLE_COMPOSITING_MODE", "1", 0);
    ASSERT_EQ(gui::webkit::LoadEngine(), std::wstring()) << "the web engine module";
    other.Script("GET", "/frame", testsupport::FakeAnswer(200, collabtest::kForeignFrame).Header("Content-Type", "text/html"));
    site.Script("GET", "/loadingcollab.html",
                testsupport::FakeAnswer(200, collabtest::kLoadingPage).Header("Content-Type", "text/html"));
    site.Script("GET", "/rooms.html",
                testsupport::FakeAnswer(200, collabtest::RoomsPage(other.Url("/frame"))).Header("Content-Type", "text/html"));
    remote = std::make_unique<mdl::RemoteSettings>(collabtest::Document());
    services.overrideBaseUrl = [this] { return brisol::Utf8ToWide(site.Url("")); };
    services.openInBrowser = [this](const std::wstring& url) { outside.push_back(url); };
    gui::SetUserBrowserOpener([this](const std::wstring& url) {
      outside.push_back(url);
      return true;
    });
    services.placeCall = [this](const std::wstring& uri) { calls.push_back(uri); };
    services.appActive = [] { return true; };
    frame = new wxFrame(nullptr, wxID_ANY, "Collaboration", wxDefaultPosition, wxSize(640, 480));
    panel = new gui::RudoveWidgetPanel(frame, services);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(panel, 1, wxEXPAND);
    frame->SetSizer(sizer);
    frame->Show();
  }
  void TearDown() override {
    if (frame) frame->Destroy();
    testsupport::gui::PumpIdle();
    gui::SetUserBrowserOpener(nullptr);
  }
  void Ask(const std::string& query) { panel->RunScript(brisol::Utf8ToWide("ask(" + query + ");")); }

  testsupport::TempDir siteDir, otherDir;
  testsupport::FakeServer site{siteDir.Path()};
  testsupport::FakeServer other{otherDir.Path()};
  std::vector<std::wstring> outside, calls;
  wxFrame* frame = nullptr;
  gui::RudoveWidgetPanel* panel = nullptr;
};

TEST_F(RudovePanel, WaitsThenShowsTheRoomsAndAnswersThePagesQueriesThroughTheBridge) {
  ASSERT_TRUE(PumpUntil([&] { return Has(Title(*panel), "waiting: Requesting session credentials"); }, 30s))
      << Title(*panel);
  EXPECT_TRUE(SavePainted(*frame, "collaboration-panel-waiting"));
  access->Answer(collabtest::Good());
  ASSERT_TRUE(PumpUntil([&] { return Has(Title(*panel), "bridge object token string"); }, 30s)) << Title(*panel);
  const std::string rooms = site.RequestsTo("/rooms.html").at(0).query;
  EXPECT_TRUE(Has(rooms, "access_token=T0k%26n&client_id=C")) << rooms;
  EXPECT_FALSE(Has(rooms, "S3CRET"));

  int countsTold = 0;
  panel->ConnectOnUnreadCountsChanged([&](gui::RudoveWidgetPanel*) { ++countsTold; });
  const struct {
    const char* query;
    const char* answer;
  } rows[] = {
      {R"({eventType:'fetchChatBinders_done',event:{unread_feeds:'2',unread_chats:'5'}})", "fetchChatBinders_done ok []"},
      {R"({eventType:'markAsReadDone'})", "markAsReadDone ok []"},
      {R"({eventType:'receive_feed',event:{feed_unread_count:'3'}})",
       "receive_feed failed 1 [Got json parse exception for doc]"},
      {R"({eventType:'onConferenceJoinClick',uri:'sip:conf@example.org'})", "onConferenceJoinClick ok []"},
      {R"({eventType:'onJoinMeetClick',sessionKey:'k1'})", "onJoinMeetClick ok []"},
      {R"({eventType:'CallUri'})", "CallUri failed 1 [Got json parse exception for doc]"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.query);
    Ask(row.query);
    ASSERT_TRUE(PumpUntil([&] { return Has(Title(*panel), row.answer); }, 10s)) << Title(*panel);
  }
  EXPECT_TRUE(Has(Title(*panel), "getStreams ran"));
  EXPECT_EQ(1, countsTold);
  EXPECT_EQ(5, panel->GetUnreadChatCount());
  EXPECT_EQ(std::vector<std::wstring>{L"sip:conf@example.org"}, calls);
  ASSERT_EQ(1u, outside.size());
  EXPECT_TRUE(Has(brisol::WideToUtf8(outside[0]), site.Url("/startmeet.html?access_token=")));
  EXPECT_TRUE(Has(brisol::WideToUtf8(outside[0]), "&t=K&session_key=k1&landingPage=true"));

  // The other site's frame tried the handler with a guessed token.
  ASSERT_TRUE(PumpUntil([&] { return panel->GetView().DroppedQueries() >= 1; }, 10s));
  EXPECT_EQ(std::vector<std::wstring>{L"sip:conf@example.org"}, calls) << "nothing of the other site was placed";

  panel->CheckRudoveAlive();
  EXPECT_TRUE(panel->IsAnswerPending());
  ASSERT_TRUE(PumpUntil([&] { return !panel->IsAnswerPending(); }, 10s)) << Title(*panel);
  EXPECT_EQ(1, access->fetches) << "a live page is not reloaded";
  EXPECT_TRUE(SavePainted(*frame, "collaboration-panel-rooms"));
}

TEST_F(RudovePanel, AnUnansweredLivenessCheckReloadsAndWindowOpenGoesOutside) {
  access->Answer(collabtest::Good());
  ASSERT_TRUE(PumpUntil([&] { return Has(Title(*panel), "bridge object"); }, 30s)) << Title(*panel);
  // A window opens on the user's press only: a button over the whole page.
  panel->RunScript(L"var b = document.createElement('button'); b.style.cssText = 'position:fixed;left:0;top:0;"
                   L"width:100%;height:100%;z-index:99'; b.onclick = function () {"
                   L"window.open('https://elsewhere.example/doc'); }; document.body.appendChild(b);"
                   L"document.title += '|pressable';");
  ASSERT_TRUE(PumpUntil([&] { return Has(Title(*panel), "|pressable"); }, 10s)) << Title(*panel);
  testsupport::gui::ClickOn(*panel->GetView().GetWebView());
  ASSERT_TRUE(PumpUntil([&] { return !outside.empty(); }, 10s));
  EXPECT_EQ(L"https://elsewhere.example/doc", outside.back());
  EXPECT_TRUE(Has(Title(*panel), "rooms|")) << "the page stays";

  panel->RunScript(L"rudoveCheckStatus=function(){};");
  panel->CheckRudoveAlive();
  clock.Advance(4999);
  EXPECT_EQ(1, access->fetches);
  clock.Advance(1);
  EXPECT_EQ(2, access->fetches) << "no answer in 5 s: the page is loaded again";
  ASSERT_TRUE(PumpUntil([&] { return Has(Title(*panel), "waiting: "); }, 30s)) << Title(*panel);
}

}  // namespace
