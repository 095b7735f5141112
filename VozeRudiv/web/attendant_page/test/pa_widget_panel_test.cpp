// The attendant panel with a stand-in attendant page: its address, the
// queries it serves itself and those it hands on, and the page events it
// runs in the page exactly as they were posted.
#include "web/attendant_page/pa_widget_panel.h"

#include <memory>
#include <string>
#include <vector>

#include <boost/make_shared.hpp>
#include <boost/property_tree/ptree.hpp>
#include <gtest/gtest.h>
#include <wx/frame.h>
#include <wx/sizer.h>
#include <wx/webview.h>

#include "brisolutils/json_input.h"
#include "brisolutils/notification_base.h"
#include "brisolutils/notification_centre.h"
#include "brisolutils/text_conversions.h"
#include "engine/media/test/memory_settings.h"
#include "engine/remote_settings/remote_settings.h"
#include "engine/settings/settings_batch.h"
#include "fixtures/fake_server/fake_server.h"
#include "gui/input.h"
#include "gui/pump.h"
#include "gui/screenshot.h"
#include "platform/linux/user_key_security.h"
#include "settings/settings_manager.h"
#include "support/doubles/local_call_channel_double.h"
#include "support/manual_timer_source.h"
#include "support/temp_dir.h"
#include "ui/controls/test/test_look.h"
#include "ui/dial_pad/dial_pad_panel.h"
#include "ui/dial_pad/dial_pad_view.h"
#include "web/collaboration/web_widget_view.h"
#include "web/engine/webkit_native.h"

namespace {

using namespace std::chrono_literals;
using testsupport::gui::PumpUntil;

// Shows each event's type and keeps the last event's text for the test.
const char kAttendantPage[] = R"(<!doctype html><html><head><meta charset="utf-8"><title>attendant</title></head>
<body><h2>Attendant</h2><ul id="events"></ul><script>
var seen=[];window.vozerudivEventService={vozerudivEvent:function(text){var e=JSON.parse(text);seen.push(e.eventType);
var li=document.createElement('li');li.textContent=e.eventType;document.getElementById('events').appendChild(li);
window.lastEvent=text;document.title='events|'+seen.join('|');}};
function ask(o){window.cefQuery({request:JSON.stringify(o),onSuccess:function(r){document.title='answer ok ['+r+']';},
  onFailure:function(c,m){document.title='answer failed '+c+' ['+m+']';}});}
document.title='ready';
</script></body></html>)";

class PaPanel : public testing::Test {
 protected:
  void SetUp() override {
    setenv("WEBKIT_DISABLE_COMPOSITING_MODE", "1", 0);
    ASSERT_EQ(gui::webkit::LoadEngine(), std::wstring()) << "the web engine module";
    site.Script("GET", "/pa/index.html", testsupport::FakeAnswer(200, kAttendantPage).Header("Content-Type", "text/html"));
    Configure("<webattendant-url>" + site.Url("/pa/index.html") + "</webattendant-url>");
    services.remoteSettings = [this] { return remote.get(); };
    services.settings = &settings;
    services.callsTicket = [] { return std::wstring(L"tk"); };
    services.timeZoneId = [] { return std::wstring(L"Europe/Stockholm"); };
    services.uses12HourClock = [] { return false; };
    services.engineQuery = [this](const boost::property_tree::wptree& q) {
      handedOn.push_back(q.get<std::wstring>(L"eventType"));
      return mdl::JavascriptQueryResult(std::wstring(L"{}"));
    };
    services.sendQueues = [this] { Post(LR"({"eventType":"queueEvent"})"); };
    services.sendOngoingCalls = [this] { Post(LR"({"eventType":"callStatus"})"); };
    services.sendRemoteCalls = [this] { Post(LR"({"eventType":"remoteCallCreated"})"); };
    services.showCalls = [this] { return mainWindow; };
    services.keyBindings = [] {
      return std::vector<gui::PaServices::KeyBinding>{
          {L"call-answer", 2, 65}, {L"view-dialfield", 2, 70}, {L"pa-blind-transfer", 5, 84}};
    };
    services.connectKeyBindingsChanged = [this](const std::function<void()>& slot) {
      return bindingsChanged.connect(slot);
    };
  }
  void TearDown() override {
    if (frame) frame->Destroy();
    testsupport::gui::PumpIdle();
  }
  void Configure(const std::string& configuration) {
    remote = std::make_unique<mdl::RemoteSettings>(
        "<user-info><user-settings><user-id>u1</user-id><locale><country>GB</country><language>en</language>"
        "</locale></user-settings><sip-server-settings><domain>dom</domain></sip-server-settings>"
        "<configuration-settings><set-presence-url>https://pbx.example.org/p</set-presence-url>" +
        configuration + "</configuration-settings></user-info>");
  }
  void Set(const std::wstring& key, const std::wstring& value) {
    mdl::SettingsBatch batch(settings, true);
    batch.SetString(key, value);
  }
  static void Post(const std::wstring& json) {
    mdl::NotificationCentre::Instance()->Post(boost::make_shared<mdl::NotificationBase>(L"JAVASCRIPT_EVENT", boost::any(json)));
  }
  gui::PAWidgetPanel& Open() {
    frame = new wxFrame(nullptr, wxID_ANY, "Attendant", wxDefaultPosition, wxSize(640, 480));
    panel = new gui::PAWidgetPanel(frame, services);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(panel, 1, wxEXPAND);
    frame->SetSizer(sizer);
    frame->Show();
    EXPECT_TRUE(PumpUntil([&] { return Title() == "ready"; }, 30s)) << Title();
    return *panel;
  }
  std::string Title() { return panel->GetView().GetWebView()->GetCurrentTitle().utf8_string(); }
  std::string Run(const std::string& script) {
    wxString out;
    panel->GetView().GetWebView()->RunScript(wxString::FromUTF8(script), &out);
    return out.utf8_string();
  }

  testsupport::TempDir dir, siteDir;
  testsupport::FakeServer site{siteDir.Path()};
  mdl::SettingsManager settings{mdl::SettingsLocation{dir.Path() / "config.dat", dir.Path() / "data"},
                                boost::make_shared<mdl::UserKeySecurity>(dir.Path() / "protection.key")};
  std::unique_ptr<mdl::RemoteSettings> remote;
  gui::PaServices services;
  std::vector<std::wstring> handedOn;
  bool mainWindow = true;
  boost::signals2::signal<void()> bindingsChanged;
  wxFrame* frame = nullptr;
  gui::PAWidgetPanel* panel = nullptr;
};

TEST_F(PaPanel, TheAddressCarriesTheUserAndSettingsEncoded) {
  gui::PAWidgetPanel& pa = Open();
  const std::wstring base = brisol::Utf8ToWide(site.Url("/pa/index.html"));
  const struct {
    const char* name;
    std::string configuration;
    std::wstring device, instance, override, preview;
    bool dev;
    std::wstring expected;
  } rows[] = {
      {"soft with an instance", "", L"soft", L"<abc> ", L"", L"0", false,
       base + L"?host=https%3A%2F%2Fpbx.example.org&userId=u1&domain=dom&uniqueId=u1%40dom&locale=en-GB"
              L"&timezone=Europe%2FStockholm&hour12=false&selectedDevice=soft&instanceId=abc&t=tk"},
      {"another device: no instance; preview", "", L"mobile", L"<abc> ", L"", L"1", false,
       base + L"?host=https%3A%2F%2Fpbx.example.org&userId=u1&domain=dom&uniqueId=u1%40dom&locale=en-GB"
              L"&timezone=Europe%2FStockholm&hour12=false&selectedDevice=mobile&t=tk&previewEnabled=true"},
      {"the command line's address with a query, development before preview", "", L"soft", L"",
       L"http://dev.example/pa?x=1", L"1", true, L"http://dev.example/pa?x=1&host=https%3A%2F%2Fpbx.example.org&userId=u1&domain=dom&uniqueId=u1%40dom"
             L"&locale=en-GB&timezone=Europe%2FStockholm&hour12=false&selectedDevice=soft&t=tk&developmentEnabled=true"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    Set(L"/advanced-call-options/answer-place-type", row.device);
    Set(L"/server/instance", row.instance);
    Set(L"/general/enable-pa-preview-mode", row.preview);
    services.urlOverride = row.override;
    services.developmentEnabled = row.dev;
    EXPECT_EQ(row.expected, pa.BuildWidgetUrl());
  }
  services.urlOverride.clear();
  Configure("");
  EXPECT_EQ(L"", pa.BuildWidgetUrl()) << "no attendant address: nothing to load";
  const std::size_t loads = site.RequestsTo("/pa/index.html").size();
  pa.Reload();
  EXPECT_EQ(loads, site.RequestsTo("/pa/index.html").size());
}

TEST_F(PaPanel, ThePagesQueriesAreServedOrHandedOn) {
  Open();
  const struct {
    const char* query;
    const char* answer;
    bool mainWindow;
  } rows[] = {
      {"{eventType:'eventAPI'}", "answer failed 1 [Invalid Query]", true},
      {"{eventType:'eventAPI',requestType:'Other'}", "answer failed 1 [Unknown request]", true},
      {"{eventType:'eventAPI',requestType:'GetLoadEvents'}", "answer failed 1 [Failed to process]", false},
      {"{eventType:'keyboardShortcutsAPI',requestType:'GetKeyboardShortcuts'}", "answer ok []", true},
      {"{eventType:'callAPI',requestType:'Get',event:{}}", "answer ok [{}]", true},
      {"{requestType:'Get'}", "answer failed 1 [Could not handle json document]", true},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.query);
    mainWindow = row.mainWindow;
    panel->GetView().RunScript(brisol::Utf8ToWide(std::string("ask(") + row.query + ")"));
    ASSERT_TRUE(PumpUntil([&] { return Title() == row.answer; }, 10s)) << Title();
    panel->GetView().RunScript(L"document.title='next'");
    ASSERT_TRUE(PumpUntil([&] { return Title() == "next"; }, 10s));
  }
  EXPECT_EQ(std::vector<std::wstring>{L"callAPI"}, handedOn);
}

TEST_F(PaPanel, LoadEventsInOrderAndEventsReachThePageExactly) {
  Open();
  panel->GetView().RunScript(L"ask({eventType:'eventAPI',requestType:'GetLoadEvents'})");
  ASSERT_TRUE(PumpUntil([&] { return Title() == "answer ok []"; }, 10s)) << Title();
  EXPECT_EQ("\"voicemailConfiguredEvent|queueEvent|callStatus|remoteCallCreated|ctiConfigDetailsEvent\"",
            Run("JSON.stringify(seen.join('|'))"));

  // A caller's name with a quote, a backslash, a line break and U+2028.
  const std::wstring json = L"{\n  \"eventType\": \"callStatus\",\n  \"name\": \"O'Brien \\\\ \u2028 \\\"x\\\"\"\n}";
  Post(json);
  std::wstring line = json;
  for (wchar_t& c : line) if (c == L'\n') c = L' ';
  ASSERT_TRUE(PumpUntil([&] { const std::string t = Title();
    return t.size() > 32 && t.substr(t.size() - 32) == "ctiConfigDetailsEvent|callStatus"; }, 10s)) << Title();
  EXPECT_EQ(brisol::WideToUtf8(line), Run("window.lastEvent"));

  panel->GetView().RunScript(L"ask({eventType:'keyboardShortcutsAPI',requestType:'GetKeyboardShortcuts'})");
  ASSERT_TRUE(PumpUntil([&] { return Title().find("keyboardShortcutsEvent") != std::string::npos || Title() == "answer ok []"; }, 10s));
  const boost::property_tree::wptree shortcuts = brisol::ReadJsonTree(brisol::Utf8ToWide(Run("window.lastEvent")));
  std::vector<std::wstring> listed;
  for (const auto& [key, element] : shortcuts.get_child(L"keyboardShortcuts")) {
    listed.push_back(element.get<std::wstring>(L"name") + L" " + element.get<std::wstring>(L"flag") + L" " +
                     element.get<std::wstring>(L"keyCode"));
  }
  EXPECT_EQ((std::vector<std::wstring>{L"call-answer 2 65", L"pa-blind-transfer 5 84"}), listed);

  Post(L"{\"eventType\":\"onlyForTheEngine\"}");
  mdl::NotificationCentre::Instance()->Post(boost::make_shared<mdl::NotificationBase>(L"OTHER", boost::any(std::wstring(L"{\"eventType\":\"x\"}"))));
  ASSERT_TRUE(PumpUntil([&] { return Title().find("onlyForTheEngine") != std::string::npos; }, 10s));
  EXPECT_EQ(std::string::npos, Title().find("|x")) << "only page events reach the page";
}

TEST_F(PaPanel, KeyBindingChangesReachThePageOnceFollowed) {
  Open();
  bindingsChanged();
  testsupport::gui::PumpIdle();
  EXPECT_EQ("ready", Title()) << "not followed before the main window asks";
  panel->ConnectKeyBindingChanges();
  panel->ConnectKeyBindingChanges();
  bindingsChanged();
  ASSERT_TRUE(PumpUntil([&] { return Title().find("keyboardShortcutsEvent") != std::string::npos; }, 10s)) << Title();
  // Scripts run in order: once this one answers, every event has arrived.
  EXPECT_EQ("\"keyboardShortcutsEvent\"", Run("JSON.stringify(seen.join('|'))"))
      << "one event for one change, however often the window asked";
}

// The page's dial pads, for the attendant's calls: two slots, each opened
// by a request and closed by the next, by its own close box or by its
// call's end.
class PaDialPads : public PaPanel {
 protected:
  void SetUp() override {
    PaPanel::SetUp();
    if (IsSkipped()) return;
    look.SetAllFrom(VOZERUDIV_RESOURCES_SOURCE "/images");
    ringing->id = L"c1";
    ringing->SetState(mdl::ILocalCallChannel::StateRinging, L"Ringing");
    ringing->SetRemote(L"Rita Ring", L"2001");
    connected->id = L"c2";
    connected->SetState(mdl::ILocalCallChannel::StateConnected, L"Connected");
    connected->SetRemote(L"Anna Berg", L"1234");
    services.localCalls = [this] {
      return std::vector<boost::shared_ptr<mdl::ILocalCallChannel>>{ringing, connected};
    };
    services.dialPadSettings = &padSettings;
    services.dialPadTimers = &clock;
  }
  // The dial pad request goes unanswered: a query answered after it tells
  // that the panel has handled it (the page's queries arrive in order).
  void Ask(const std::string& members) {
    panel->GetView().RunScript(L"document.title='asking'");
    ASSERT_TRUE(PumpUntil([&] { return Title() == "asking"; }, 10s)) << Title();
    panel->GetView().RunScript(brisol::Utf8ToWide("ask({eventType:'dialPadAPI',requestType:'OpenDialPad'" + members +
                                                  "});ask({eventType:'eventAPI',requestType:'Next'})"));
    ASSERT_TRUE(PumpUntil([&] { return Title() == "answer failed 1 [Unknown request]"; }, 10s)) << Title();
    testsupport::gui::PumpIdle();
  }
  static std::string Shown(gui::DialPadView* pad) {
    if (!pad) return "none";
    return (pad->IsShown() ? "" : "hidden ") + pad->GetTitle().utf8_string();
  }

  testlook::TestLook look;
  mediatest::MemorySettings padSettings;
  testsupport::ManualTimerSource clock;
  boost::shared_ptr<doubles::LocalCallChannelDouble> ringing = boost::make_shared<doubles::LocalCallChannelDouble>();
  boost::shared_ptr<doubles::LocalCallChannelDouble> connected = boost::make_shared<doubles::LocalCallChannelDouble>();
};

TEST_F(PaDialPads, ARequestOpensAPadForItsCallAndTheNextClosesIt) {
  Open();
  // One after the other: each row starts where the one before left off.
  const struct {
    const char* members;
    const char* padA;
    const char* padB;
  } rows[] = {
      {"", "Anna Berg", "none"},                              // no call named: the connected one, pad A
      {",bPanelDialPad:'yes'", "Anna Berg", "Anna Berg"},     // B named: pad B, beside A
      {",bPanelDialPad:'yes'", "Anna Berg", "none"},          // the same again closes B
      {",callId:'c1',bPanelDialPad:'x'", "Anna Berg", "Rita Ring"},  // a call by its id
      {",callId:'c1',aPanelDialPad:'true',bPanelDialPad:'x'", "none", "Rita Ring"},  // "true" is A: A closes
      {",callId:'nobody'", "none", "Rita Ring"},              // no such call: nothing opens
      {",aPanelDialPad:'false',bPanelDialPad:''", "none", "none"},  // A not "true": B, which closes
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.members);
    Ask(row.members);
    EXPECT_EQ(row.padA, Shown(panel->GetDialPad(true)));
    EXPECT_EQ(row.padB, Shown(panel->GetDialPad(false)));
  }
}

TEST_F(PaDialPads, APadClosedByItsUserOrItsCallIsForgotten) {
  Open();
  Ask("");
  gui::DialPadView* pad = panel->GetDialPad(true);
  ASSERT_NE(nullptr, pad);
  // The pad sends its digits on the attendant's call.
  testsupport::gui::ClickOn(*pad->GetPanel()->FindWindow(5));
  ASSERT_TRUE(PumpUntil([&] {
    return std::find(connected->actions.begin(), connected->actions.end(), L"SendDtmf:5") != connected->actions.end();
  }, 5s)) << "no digit reached the call";
  testsupport::gui::SaveScreenshot(*pad, "attendant-dial-pad");

  pad->Close();
  EXPECT_EQ(nullptr, panel->GetDialPad(true)) << "closed by its close box";
  testsupport::gui::PumpIdle();
  Ask("");
  pad = panel->GetDialPad(true);
  ASSERT_NE(nullptr, pad) << "a new pad after the old one closed";

  connected->Move(mdl::ILocalCallChannel::StateTerminated, L"Ended");
  EXPECT_EQ(nullptr, panel->GetDialPad(true)) << "its call ended";
  testsupport::gui::PumpIdle();
  Ask("");
  EXPECT_EQ(nullptr, panel->GetDialPad(true)) << "no connected call left: nothing opens";
}

}  // namespace
