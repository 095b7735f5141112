// The browser frame: closing through its menu, and the calls its pages ask
// for, placed only for the server's own pages and after the user said yes.
#include <string>
#include <vector>

#include <boost/make_shared.hpp>
#include <boost/property_tree/ptree.hpp>
#include <gtest/gtest.h>
#include <wx/menu.h>
#include <wx/webview.h>

#include "brisolutils/json_input.h"
#include "brisolutils/text_conversions.h"
#include "fixtures/fake_server/fake_server.h"
#include "gui/pump.h"
#include "gui/screenshot.h"
#include "resip/data.h"
#include "resip/name_addr.h"
#include "support/doubles/local_call_channel_double.h"
#include "support/doubles/local_call_manager_double.h"
#include "support/doubles/sound_settings_double.h"
#include "support/temp_dir.h"
#include "test_look.h"
#include "web/browser_frame/browser_frame_impl.h"
#include "web/engine/browser_panel.h"
#include "web/engine/web_origin.h"
#include "web/engine/webkit_native.h"

namespace {

using testsupport::gui::PumpUntil;

struct CallsDouble : doubles::LocalCallManagerDouble {
  mdl::ILocalCallChannel::Ptr CreateOutgoing(const resip::NameAddr& target, bool holdOthers) override {
    calls.push_back(std::string(target.uri().user().c_str()) + "@" + target.uri().host().c_str() +
                    (holdOthers ? " hold" : ""));
    if (refuse) return {};
    return boost::make_shared<doubles::LocalCallChannelDouble>();
  }
  // As the engine answers while another call is being set up.
  bool refuse = false;
  std::vector<std::string> calls;
};

class BrowserFrameTest : public testing::Test {
 protected:
  gui::BrowserFrameImpl* Frame() {
    return new gui::BrowserFrameImpl(nullptr, wxID_ANY, "Services", wxDefaultPosition, wxSize(600, 400),
                                     wxDEFAULT_FRAME_STYLE, "browserframe", Services());
  }
  gui::BrowserFrameServices Services() {
    gui::BrowserFrameServices s;
    s.localCallManager = [this] { return &calls; };
    s.serverAddress = [this] { return server; };
    s.confirmCall = [this](wxWindow*, const std::wstring& uri, std::function<void()> yes) {
      asked.push_back(uri);
      if (answerYes) yes();
    };
    s.tellNotPlaced = [this](wxWindow*, const std::wstring& why) { told.push_back(why); };
    s.sound = [this] { return &sound; };
    return s;
  }

  testlook::TestLook look;
  CallsDouble calls;
  doubles::SoundSettingsDouble sound;
  std::wstring server = L"https://pbx.example.org";
  std::vector<std::wstring> asked;
  std::vector<std::wstring> told;
  bool answerYes = true;
};

TEST(BrowserFrameOrigin, OnlyTheSameSchemeHostAndPort) {
  const struct {
    const wchar_t* page;
    bool same;
  } rows[] = {
      {L"https://pbx.example.org/portal/index.html?x=1", true},
      {L"HTTPS://PBX.example.org:443/", true},
      {L"https://pbx.example.org:8443/", false},
      {L"http://pbx.example.org/", false},
      {L"https://pbx.example.org.evil.test/", false},
      {L"https://evil.test/?https://pbx.example.org", false},
      {L"https://pbx.example.org@evil.test/", false},
      {L"file:///tmp/page.html", false},
      {L"", false},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(row.same, gui::IsSameOrigin(row.page, L"https://pbx.example.org")) << brisol::WideToUtf8(row.page);
  }
}

TEST_F(BrowserFrameTest, ThePagesCallIsPlacedOnceAfterTheUserSaidYes) {
  auto* frame = Frame();
  const struct {
    const char* name;
    std::wstring page, message;
    bool yes;
    std::vector<std::wstring> asked;
    std::vector<std::string> calls;
    bool refused;
    std::vector<std::wstring> told;
    // Why the sound server is not there; empty: it is.
    std::wstring soundProblem = L"";
  } rows[] = {
      {"the server's page, yes", L"https://pbx.example.org/app", LR"({"eventType": "CallUri", "uri": "sip:bob@example.org"})",
       true, {L"sip:bob@example.org"}, {"bob@example.org hold"}, false, {}},
      {"the server's page, no", L"https://pbx.example.org/app", LR"({"eventType": "CallUri", "uri": "sip:bob@example.org"})",
       false, {L"sip:bob@example.org"}, {}, false, {}},
      {"another site's page", L"https://evil.test/", LR"({"eventType": "CallUri", "uri": "sip:premium@example.org"})",
       true, {}, {}, false, {}},
      {"not a name-address", L"https://pbx.example.org/", LR"({"eventType": "CallUri", "uri": "<<not"})", true,
       {L"<<not"}, {}, false, {L"That is no number or address to call."}},
      {"no uri", L"https://pbx.example.org/", LR"({"eventType": "CallUri"})", true, {}, {}, false, {}},
      {"yes, but the engine places none now", L"https://pbx.example.org/app",
       LR"({"eventType": "CallUri", "uri": "sip:bob@example.org"})", true, {L"sip:bob@example.org"},
       {"bob@example.org hold"}, true, {L"The call could not be placed now."}},
      {"yes, but the sound server is gone", L"https://pbx.example.org/app",
       LR"({"eventType": "CallUri", "uri": "sip:bob@example.org"})", true, {L"sip:bob@example.org"},
       {"bob@example.org hold"}, true, {L"The call could not be placed: no sound server."}, L"Connection refused"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    asked.clear();
    told.clear();
    calls.calls.clear();
    calls.refuse = row.refused;
    sound.soundCard = row.soundProblem.empty();
    sound.serverProblem = row.soundProblem;
    answerYes = row.yes;
    EXPECT_FALSE(frame->HandlePageQuery(row.page, brisol::ReadJsonTree(row.message)).handled) << "never answered";
    EXPECT_EQ(row.asked, asked);
    EXPECT_EQ(row.calls, calls.calls);
    EXPECT_EQ(row.told, told);
  }
  EXPECT_TRUE(frame->IsShownOnScreen() || !frame->IsShown()) << "the frame stays";
  frame->Destroy();
  testsupport::gui::PumpIdle();
}

TEST_F(BrowserFrameTest, CloseFromTheMenuTellsTheOwnerOnceWhileTheFrameStillExists) {
  for (bool fromMenu : {true, false}) {
    SCOPED_TRACE(fromMenu ? "menu" : "close box");
    auto* frame = Frame();
    frame->CreateMenu();
    ASSERT_NE(nullptr, frame->GetMenuBar());
    EXPECT_EQ("&File", frame->GetMenuBar()->GetMenuLabel(0));
    EXPECT_EQ("&Close\tCtrl+W", frame->GetMenuBar()->FindItem(gui::BrowserFrame::kCloseMenuId)->GetItemLabel());
    frame->Show();
    std::vector<std::wstring> told;
    frame->ConnectOnClosed([&](gui::BrowserFrame* f) { told.push_back(f->GetTitle().ToStdWstring()); });
    if (fromMenu) {
      wxCommandEvent menu(wxEVT_MENU, gui::BrowserFrame::kCloseMenuId);
      frame->GetEventHandler()->ProcessEvent(menu);
    } else {
      frame->Close();
    }
    EXPECT_EQ(std::vector<std::wstring>{L"Services"}, told);
    ASSERT_TRUE(PumpUntil([&] { return !wxPendingDelete.Member(frame); }));
  }
}

// The whole way: a page of the fake server asks through the web engine.
TEST_F(BrowserFrameTest, APageOfTheServerAsksThroughTheWebEngine) {
  ASSERT_EQ(gui::webkit::LoadEngine(), std::wstring()) << "the web engine module";
  testsupport::TempDir folder;
  testsupport::FakeServer fake{folder.Path()};
  fake.Script("GET", "/portal",
              testsupport::FakeAnswer(200, "<html><body style='font:18px sans-serif'><h2>Portal</h2>"
                                           "<p>Call Carol from the server's page</p><script>"
                                           "KwendVozerudiv.CallUri('sip:carol@example.org');"
                                           "requestAnimationFrame(function(){requestAnimationFrame(function(){"
                                           "document.title='painted';});});"
                                           "</script></body></html>")
                  .Header("Content-Type", "text/html"));
  server = brisol::Utf8ToWide(fake.Url(""));
  auto* frame = Frame();
  frame->Show();
  std::wstring pageTitle;
  boost::signals2::scoped_connection titles = frame->GetBrowserPanel()->Client().ConnectOnTitleChange(
      [&](const std::wstring& title) { pageTitle = title; });
  frame->LoadUrl(brisol::Utf8ToWide(fake.Url("/portal")));
  ASSERT_TRUE(PumpUntil([&] { return !calls.calls.empty(); }, std::chrono::seconds(30)));
  EXPECT_EQ(std::vector<std::string>{"carol@example.org hold"}, calls.calls);
  ASSERT_TRUE(PumpUntil([&] { return pageTitle == L"painted"; }, std::chrono::seconds(30)));
  EXPECT_EQ("Services", frame->GetTitle()) << "a page's title is not the frame's";
  testsupport::gui::SaveScreenshot(*frame, "browser-frame-server-page");
  frame->Destroy();
  testsupport::gui::PumpIdle();
}

// A page asks its frame to close; copy and paste from the menu reach no one.
TEST_F(BrowserFrameTest, APageClosesItsFrame) {
  ASSERT_EQ(gui::webkit::LoadEngine(), std::wstring()) << "the web engine module";
  testsupport::TempDir folder;
  testsupport::FakeServer fake{folder.Path()};
  fake.Script("GET", "/done",
              testsupport::FakeAnswer(200, "<html><body>Done<script>KwendVozerudiv.CloseWindow();</script></body></html>")
                  .Header("Content-Type", "text/html"));
  server = brisol::Utf8ToWide(fake.Url(""));
  auto* frame = Frame();
  frame->Show();
  for (int id : {wxID_COPY, wxID_PASTE}) {
    wxCommandEvent menu(wxEVT_MENU, id);
    EXPECT_TRUE(frame->GetEventHandler()->ProcessEvent(menu)) << "consumed";
  }
  int closed = 0;
  frame->ConnectOnClosed([&](gui::BrowserFrame*) { ++closed; });
  frame->LoadUrl(brisol::Utf8ToWide(fake.Url("/done")));
  ASSERT_TRUE(PumpUntil([&] { return closed == 1; }, std::chrono::seconds(30)));
  ASSERT_TRUE(PumpUntil([&] { return !wxPendingDelete.Member(frame); }));
  EXPECT_EQ(1, closed);
}

}  // namespace
