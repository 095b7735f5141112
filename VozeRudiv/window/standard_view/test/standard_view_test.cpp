// The plain standard view under Xvfb: its notebook's pages by the log
// setting, the rule that calls bring the Calls page forward, the view's
// show requests and closing.
#include "window/standard_view/standard_view.h"

#include <string>
#include <vector>

#include <boost/make_shared.hpp>
#include <gtest/gtest.h>
#include <wx/frame.h>

#include "engine/contact/list_contact.h"
#include "engine/remote_settings/remote_settings.h"
#include "engine/subscription/presentity.h"
#include "gui/pump.h"
#include "gui/screenshot.h"
#include "ui/tabs/tab_page.h"
#include "view_parts.h"
#include "web/widgets/widget_tab_manager.h"
#include "web/widgets/widget_tab_page.h"
#include "window/standard_view/standard_view_tab_control.h"

namespace {

using testsupport::gui::PumpIdle;
using Tabs = gui::StandardViewTabControl;

class StandardViewTest : public ::testing::Test, protected viewtest::ViewParts {
 protected:
  StandardViewTest() { owner = new wxFrame(nullptr, wxID_ANY, "owner"); }
  ~StandardViewTest() override {
    if (view) view->Destroy();
    owner->Destroy();
    PumpIdle();
  }

  gui::StandardView& Make(gui::StandardViewServices viewServices = {}) {
    view = new gui::StandardView(owner, Services(), std::move(viewServices));
    view->ConstructCallWindow();
    view->SetSize(400, 560);
    view->Show();
    PumpIdle();
    return *view;
  }
  Tabs& Control() { return *static_cast<Tabs*>(view->GetTabControl()); }
  std::vector<std::wstring> Pages() {
    std::vector<std::wstring> ids;
    for (gui::TabPage* page : Control().GetTabPages()) ids.push_back(page->GetTabId());
    return ids;
  }

  wxFrame* owner = nullptr;
  gui::StandardView* view = nullptr;
};

TEST_F(StandardViewTest, TheLogSettingDecidesTheLogPagesAndWhatTheShowRequestsDo) {
  struct Case {
    bool logApi2;
    std::vector<std::wstring> pages;
    int afterInbox;
    int afterVoicemail;
  };
  const Case cases[] = {
      {false, {L"CONTACTS_TAB_PAGE", L"CALLS_TAB", L"LOG_TAB_PAGE"}, 0, 0},
      {true, {L"CONTACTS_TAB_PAGE", L"CALLS_TAB", L"COMM_HIST_LOG_TAB", L"VOICEMAIL_TAB"}, 2, 3},
  };
  for (const Case& c : cases) {
    settings.SetString(L"/configuration/logapi2", c.logApi2 ? L"1" : L"0");
    Make();
    EXPECT_EQ(Pages(), c.pages) << c.logApi2;
    EXPECT_EQ(Control().GetSelection(), 0);
    view->DoShowInbox();
    EXPECT_EQ(Control().GetSelection(), c.afterInbox) << c.logApi2;
    view->DoShowVoicemail();
    EXPECT_EQ(Control().GetSelection(), c.afterVoicemail) << c.logApi2;
    view->ShowMissedCalls();
    EXPECT_EQ(Control().GetSelection(), 2) << c.logApi2;
    view->ShowContacts(false);
    EXPECT_EQ(Control().GetSelection(), 0);
    view->ShowCalls();
    EXPECT_EQ(Control().GetSelection(), 1);
    view->ShowLog();
    EXPECT_EQ(Control().GetSelection(), 2);
    view->Destroy();
    view = nullptr;
    PumpIdle();
  }
}

TEST_F(StandardViewTest, CallsBringTheCallsPageForwardAndTheLastEndBringsBackThePageBefore) {
  using namespace viewtest;
  Make();
  Play({{"from Contacts", 0, {{In1, 0, 1}, {End1, 0, 0}}},
        {"from Log", 2, {{In1, 0, 1}, {End1, 0, 2}}},
        {"from Calls, Contacts comes back", 1, {{In1, 0, 1}, {End1, 0, 0}}},
        {"two calls", 2, {{In1, 0, 1}, {UserSelects, 0, 0}, {In2, 0, 1}, {End1, 0, 1}, {End2, 0, 2}}},
        {"the user moved on", 0, {{In1, 0, 1}, {UserSelects, 2, 2}, {End1, 0, 2}}}},
       calls, [&](int page) { Control().SetSelection(page); }, [&] { return Control().GetSelection(); });
}

TEST_F(StandardViewTest, AViewMadeDuringACallShowsCalls) {
  auto call = calls.CallIn(L"one");
  Make();
  EXPECT_EQ(Control().GetSelection(), 1);
  calls.End(call);
  EXPECT_EQ(Control().GetSelection(), 0) << "Contacts stands for the page before";
}

TEST_F(StandardViewTest, ItCannotGetSmallerThan370By500AndClosingEndsItWithItsPlaceSaved) {
  Make();
  EXPECT_EQ(view->GetMinSize(), wxSize(370, 500));
  testsupport::gui::SaveScreenshot(*view, "plain-standard-view");
  bool destroyed = false;
  view->Bind(wxEVT_DESTROY, [&](wxWindowDestroyEvent& e) {
    if (e.GetEventObject() == view) destroyed = true;
    e.Skip();
  });
  wxCloseEvent close(wxEVT_CLOSE_WINDOW, view->GetId());
  close.SetEventObject(view);
  close.SetCanVeto(true);
  view->ProcessWindowEvent(close);
  ASSERT_TRUE(testsupport::gui::PumpUntil([&] { return destroyed; }));
  view = nullptr;
  EXPECT_NE(settings.GetInt(L"/view/Standard/w", -1), -1);
}

// The call window's collaboration page: a script runs in it, the queue
// view's button brings it forward, and a page's "chat" opens a contact's
// conversation there; without the page nothing runs and the chat is not
// taken.
TEST_F(StandardViewTest, TheCollaborationPageRunsScriptsAndShowsAContactsConversation) {
  struct RecordingPage : gui::WidgetTabPage {
    using gui::WidgetTabPage::WidgetTabPage;
    void RunScript(const std::wstring& script) override { scripts.push_back(script); }
    std::vector<std::wstring> scripts;
  };
  struct Unmanaged : gui::IWidgetTabPageManager {
    void Start() override {}
    void Stop() override {}
    mdl::JavascriptQueryResult OnJavascriptQueryCallback(const boost::property_tree::wptree&) override { return {}; }
    void OnTabPageActivated(gui::TabPage*, bool) override {}
    void DoHandleCallback(const std::wstring&, const boost::property_tree::wptree&) override {}
  };
  const auto contact = [&](const char* uri) {
    auto presentity = boost::make_shared<mdl::Presentity>(resip::Uri(resip::Data(uri)));
    return boost::make_shared<mdl::ListContact>(&account, mdl::RemoteId(resip::NameAddr(presentity->GetUri()), false),
                                                presentity, brisol::Utf8ToWide(uri));
  };
  for (const bool collaboration : {false, true}) {
    SCOPED_TRACE(collaboration ? "with the page" : "without it");
    const auto remote = boost::make_shared<mdl::RemoteSettings>(
        std::string("<user-info><user-settings><user-id>alice</user-id>") +
        (collaboration ? "<features><feature><name>collaboration</name><enabled>true</enabled></feature></features>"
                       : "") +
        "</user-settings><configuration-settings><rudove-url>http://127.0.0.1:9/rooms</rudove-url>"
        "</configuration-settings></user-info>");
    RecordingPage* page = nullptr;
    gui::StandardViewServices viewServices;
    viewServices.widgetTabs = [&](gui::TabControl* tabs) {
      gui::WidgetTabServices services;
      services.widget.remoteSettings = [remote] { return boost::shared_ptr<mdl::IRemoteSettings>(remote); };
      services.createCollaborationTab = [&](gui::WidgetTabManager& owner, gui::TabControl& control,
                                            gui::WidgetTabPage*& made) {
        made = page = new RecordingPage(&control, L"", L"", L"", gui::WidgetTabManager::kCollaborationPageKey,
                                        owner.GetServices().widget);
        return std::unique_ptr<gui::IWidgetTabPageManager>(new Unmanaged);
      };
      return std::make_unique<gui::WidgetTabManager>(tabs, std::move(services));
    };
    Make(std::move(viewServices));
    ASSERT_EQ(page != nullptr, collaboration);
    gui::AbstractView& asView = *view;
    asView.RunRudoveScript(L"updateSelectedDeviceID(\"d1\")");
    EXPECT_EQ(Control().GetSelection(), 0) << "a script alone leaves the page where it is";
    asView.ShowMoxtraRudove(L"");
    const int collaborationIndex = 3;  // after Contacts, Calls and the log
    EXPECT_EQ(Control().GetSelection(), collaboration ? collaborationIndex : 0);
    Control().SetSelection(0);
    EXPECT_EQ(asView.ShowMoxtraCollaboration(*contact("sip:ann@example.com:5070")), collaboration);
    EXPECT_EQ(Control().GetSelection(), collaboration ? collaborationIndex : 0);
    ASSERT_NE(asView.GetMoxtraDetails(), nullptr);
    if (page) {
      EXPECT_EQ(page->scripts, (std::vector<std::wstring>{L"updateSelectedDeviceID(\"d1\")",
                                                          L"showOrCreateBinder(\"ann@example.com\")"}));
    }
    view->Destroy();
    view = nullptr;
    PumpIdle();
  }
}

}  // namespace
