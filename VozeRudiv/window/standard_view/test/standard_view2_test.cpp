// The standard main window under Xvfb: its layouts, its tabs and the rule
// that calls bring the Calls tab forward, the server's tabs, the badges and
// screenshots of the three layouts with a ringing call.
#include "window/standard_view/standard_view2.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include <boost/make_shared.hpp>
#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/datetime.h>
#include <wx/menu.h>
#include <wx/splitter.h>
#include <wx/stattext.h>
#include <wx/webview.h>

#include "brisolutils/text_conversions.h"
#include "calls/call_list/call_list_window.h"
#include "calls/local_call_row/call_row_services.h"
#include "calls/local_call_row/local_call_list_item.h"
#include "calls/queue_info/queue_info_panel.h"
#include "calls/target_info/target_info_panel.h"
#include "engine/account/sign_out_reason.h"
#include "engine/account/user_account_event.h"
#include "engine/app_state_manager.h"
#include "engine/contact/list_contact.h"
#include "engine/media/test/memory_settings.h"
#include "engine/remote_settings/remote_settings.h"
#include "engine/subscription/presentity.h"
#include "fixtures/fake_server/fake_server.h"
#include "gui/input.h"
#include "gui/pump.h"
#include "gui/screenshot.h"
#include "history/comm_history_list_item.h"
#include "history/comm_history_list_window.h"
#include "history/history_panels.h"
#include "history_doubles.h"
#include "shown_view.h"
#include "support/doubles/call_manager_double.h"
#include "support/doubles/rest_account_double.h"
#include "support/doubles/sound_settings_double.h"
#include "ui/base/command_ids.h"
#include "ui/controls/badge_bitmap_ex.h"
#include "ui/controls/bitmap_button_ex.h"
#include "ui/controls/text_ctrl_ex.h"
#include "ui/kwend_tabs/kwend_tab_control.h"
#include "ui/live_aid/live_aid_list_item.h"
#include "ui/live_aid/live_aid_panel.h"
#include "ui/live_aid/live_aid_window.h"
#include "view_parts.h"
#include "web/collaboration/collab_events.h"
#include "web/collaboration/widget_page.h"
#include "web/engine/webkit_native.h"
#include "web/widgets/widget_panel.h"
#include "window/audio_controls/audio_control_panel.h"
#include "window/dial_field/dial_control_panel.h"

namespace {

using testsupport::gui::PumpIdle;
using View = gui::StandardView2;
std::vector<gui::WidgetWindow::TitleChangeSignal::Connection> titleConnections;

std::string Document(const std::string& widgets, const std::string& reseller, bool collaboration = false) {
  return "<user-info><user-settings><display-name>Alice Example</display-name><user-id>alice</user-id>" +
         std::string(collaboration
                         ? "<features><feature><name>collaboration</name><enabled>true</enabled></feature></features>"
                         : "") +
         "</user-settings><sip-server-settings><domain>example.com</domain></sip-server-settings>"
         "<configuration-settings><reseller-webpage-url>" + reseller + "</reseller-webpage-url>" +
         (collaboration ? "<rudove-url>https://rudove.example.com</rudove-url>" : "") +
         "</configuration-settings><widgets>" + widgets + "</widgets></user-info>";
}

class StandardView2Test : public ::testing::Test, protected viewtest::ViewParts {
 protected:
  ~StandardView2Test() override {
    if (view) view->Destroy();
    PumpIdle();
  }

  void UseTheProgramsPictures() { viewtest::UseTheProgramsPictures(look); }

  View& Make(View::ViewLayout layout = View::LayoutStandard) {
    view = viewtest::ShowStandardView(Services(), viewServices, layout);
    return *view;
  }
  // The configuration `document` replaces `before`.
  void Configure(const std::string& document) {
    const auto before = account.remoteSettings;
    const mdl::RemoteSettings none;
    account.remoteSettings = boost::make_shared<mdl::RemoteSettings>(document);
    view->OnRemoteSettingsUpdated(*account.remoteSettings,
                                  before ? static_cast<const mdl::IRemoteSettings&>(*before) : none);
  }
  void SignIn(const std::string& document = Document("", "")) {
    account.remoteSettings = boost::make_shared<mdl::RemoteSettings>(document);
    account.Fire(mdl::UserAccountEvent::SignedIn);
    view->OnUserAccountEvent(account.lastEvent);
    view->OnRemoteSettingsUpdated(*account.remoteSettings, mdl::RemoteSettings());
  }

  // `text` typed into the dial field and Return pressed.
  void TypeAndDial(const std::wstring& text) {
    view->GetDialControlPanel()->SetText(text);
    wxCommandEvent dial(gui::EVT_DIAL);
    dial.SetString(text);
    view->GetEventHandler()->ProcessEvent(dial);
  }
  // The standard layout over `services`, shown and signed in.
  void MakeSignedIn(const gui::FrameServices& services) {
    view = new View(services, viewServices);
    view->Construct();
    view->SetLayout(View::LayoutStandard);
    view->Show();
    SignIn();
    PumpIdle();
  }

  // The ids of the tabs on the bar, top to bottom.
  std::vector<int> Tabs() const {
    std::vector<int> ids;
    // The tabs' buttons, not the strip's arrows.
    for (wxWindow* child : view->GetKwendTabControl()->GetTabBar()->GetChildren())
      if (child->GetName() == "staticBitmap") ids.push_back(child->GetId());
    return ids;
  }
  int Selected() const { return view->GetKwendTabControl()->GetSelectedTabId(); }
  // The texts of the live aid panel's rows (rows of one type and second may
  // stand in either order: a set).
  std::set<std::wstring> LiveAidTexts() const {
    std::set<std::wstring> shown;
    for (auto* row : view->GetLiveAidPanel()->GetLiveAidWindow()->GetRows()) shown.insert(row->GetShownText());
    return shown;
  }

  boost::shared_ptr<doubles::LocalCallChannelDouble> CallIn(const std::wstring& id) { return calls.CallIn(id); }
  void End(const boost::shared_ptr<doubles::LocalCallChannelDouble>& call) { calls.End(call); }
  std::wstring MenuTitle(size_t position) const {
    wxMenuBar* bar = view->GetMenuBar();
    return position < bar->GetMenuCount() ? bar->GetMenuLabel(position).ToStdWstring() : L"";
  }

  gui::StandardViewServices viewServices;
  View* view = nullptr;
};

TEST_F(StandardView2Test, TheViewSettingNamesTheLayout) {
  struct Case {
    const wchar_t* view;
    View::ViewLayout layout;
  };
  for (const Case& c : {Case{L"Standard2", View::LayoutStandard}, Case{L"Attendant", View::LayoutAttendant},
                        Case{L"RazeverIdiravuri", View::LayoutRazeverIdiravuri}, Case{L"AcdAgent", View::LayoutStandard},
                        Case{L"", View::LayoutStandard}}) {
    EXPECT_EQ(View::LayoutOfView(c.view), c.layout) << c.view;
  }
}

// What each layout puts into the one window, switched in the order a user
// may switch them.
TEST_F(StandardView2Test, EachLayoutHasItsTabsPanesMenuAndMinimumSize) {
  struct Expected {
    View::ViewLayout layout;
    std::vector<int> tabs;
    int selected;
    bool split;
    std::wstring menu4;
    int minWidth;
    bool dialField;
    std::wstring viewName;
  };
  const Expected steps[] = {
      // The standard layout opens on the contacts.
      {View::LayoutStandard, {1, 2, 3, 4}, 1, false, L"&Services", 400, true, L"Standard2"},
      {View::LayoutAttendant, {1, 3, 4}, 1, true, L"A&ttendant", 1000, true, L"Attendant"},
      // No attendant page to list the calls: they keep their tab, shown
      // rather than the empty attendant tab.
      {View::LayoutRazeverIdiravuri, {0, 2, 3, 4}, 2, false, L"Razever Idiravuri", 1050, false, L"RazeverIdiravuri"},
      {View::LayoutAttendant, {1, 3, 4}, 1, true, L"A&ttendant", 1000, true, L"Attendant"},
      {View::LayoutStandard, {1, 2, 3, 4}, 1, false, L"&Services", 400, true, L"Standard2"},
  };
  Make(View::LayoutStandard);
  for (const Expected& step : steps) {
    view->SetLayout(step.layout);
    PumpIdle();
    const std::string at = "layout " + std::to_string(step.layout);
    EXPECT_EQ(Tabs(), step.tabs) << at;
    EXPECT_EQ(Selected(), step.selected) << at;
    EXPECT_EQ(view->GetSplitter()->IsSplit(), step.split) << at;
    EXPECT_EQ(MenuTitle(4), step.menu4) << at;
    EXPECT_EQ(view->GetMinSize().GetWidth(), view->FromDIP(step.minWidth)) << at;
    EXPECT_EQ(view->GetMinSize().GetHeight(), view->FromDIP(600)) << at;
    EXPECT_EQ(view->GetDialControlPanel()->IsShown(), step.dialField) << at;
    EXPECT_EQ(view->GetViewName(), step.viewName) << at;
    wxMenuBar* bar = view->GetMenuBar();
    EXPECT_EQ(bar->IsChecked(gui::cmd::kViewStandard), step.layout == View::LayoutStandard) << at;
    EXPECT_EQ(bar->FindMenu("A&ttendant") != wxNOT_FOUND, step.layout == View::LayoutAttendant) << at;
    EXPECT_EQ(bar->FindMenu("Razever Idiravuri") != wxNOT_FOUND, step.layout == View::LayoutRazeverIdiravuri) << at;
  }
}

// The attendant page of the Razever Idiravuri layout, as the program makes
// it for a configured address (a plain panel here).
void GiveAttendantPages(gui::StandardViewServices& services) {
  services.createWebPage = [](const gui::WebPageRequest& request) -> wxWindow* {
    return request.kind == gui::WebPageRequest::Attendant ? new wxPanel(request.parent, wxID_ANY) : nullptr;
  };
}
// A configuration that names the attendant page too.
std::string WithAttendantPage(std::string document) {
  const std::string at = "<configuration-settings>";
  document.insert(document.find(at) + at.size(), "<webattendant-url>https://pa.example.com/pa</webattendant-url>");
  return document;
}
// The plain configuration, naming the attendant page when `page`.
std::string AttendantDocument(bool page) { return page ? WithAttendantPage(Document("", "")) : Document("", ""); }

// Without an attendant page the Razever Idiravuri layout keeps the same
// list in a Calls tab, from the standard layout's tab and from the
// attendant pane; an attendant page lists the calls, and the list goes.
TEST_F(StandardView2Test, TheCallListMovesToTheAttendantPaneAndBackAndIsNewAfterTheAttendantPageHadTheCalls) {
  GiveAttendantPages(viewServices);
  Make(View::LayoutStandard);
  gui::CallListWindow* list = view->GetCallListWindow();
  ASSERT_NE(list, nullptr);
  view->SetLayout(View::LayoutAttendant);
  EXPECT_EQ(view->GetCallListWindow(), list) << "moved, not made again";
  EXPECT_EQ(list->GetParent(), view->GetSplitter()->GetWindow2());
  EXPECT_TRUE(list->IsShown());
  view->SetLayout(View::LayoutStandard);
  EXPECT_EQ(view->GetCallListWindow(), list);
  EXPECT_EQ(list->GetParent(), view->GetKwendTabControl());
  for (View::ViewLayout from : {View::LayoutStandard, View::LayoutAttendant}) {
    view->SetLayout(from);
    view->SetLayout(View::LayoutRazeverIdiravuri);
    EXPECT_EQ(view->GetCallListWindow(), list) << "from " << from;
    EXPECT_EQ(list->GetParent(), view->GetKwendTabControl()) << "from " << from;
    EXPECT_EQ(Tabs(), (std::vector<int>{0, 2, 3, 4})) << "from " << from;
  }
  SignIn(AttendantDocument(true));
  EXPECT_EQ(view->GetCallListWindow(), nullptr);
  EXPECT_EQ(Tabs(), (std::vector<int>{0, 3, 4}));
  view->SetLayout(View::LayoutStandard);
  EXPECT_NE(view->GetCallListWindow(), nullptr);
  EXPECT_EQ(Tabs(), (std::vector<int>{1, 2, 3, 4}));
}

TEST_F(StandardView2Test, TheAttendantSashOpensAtTheSavedPlaceAndClosingSavesIt) {
  settings.SetString(L"/view/Attendant/sash", L"480");
  Make(View::LayoutAttendant);
  EXPECT_EQ(view->GetSplitter()->GetSashPosition(), 480);
  view->SetSashPosition(-1);
  EXPECT_EQ(view->GetSplitter()->GetSashPosition(), 480) << "-1 is no place";
  view->SetSashPosition(520);
  view->SaveLayout();
  EXPECT_EQ(settings.GetInt(L"/view/Attendant/sash", -1), view->GetSplitter()->GetSashPosition());
}

TEST_F(StandardView2Test, TheRazeverIdiravuriMenuIsOffAndLeavingTheLayoutTurnsTheCallMenuBackOn) {
  Make(View::LayoutRazeverIdiravuri);
  SignIn();
  wxMenuBar* bar = view->GetMenuBar();
  for (int id = gui::cmd::kRiBlindTransfer; id <= gui::cmd::kRiTransferBypassDiversion; ++id)
    EXPECT_FALSE(bar->IsEnabled(id)) << id;
  EXPECT_FALSE(bar->IsEnabled(gui::cmd::kAnswer));
  view->SetLayout(View::LayoutStandard);
  EXPECT_TRUE(bar->IsEnabled(gui::cmd::kAnswer));
}

// The first call brings Calls forward; the end of the last one brings back
// the tab shown before, unless the user moved on meanwhile.
// The queue panel over the tabs follows the Options box's key while the
// window is open; the attendant layout has its own under the calls.
TEST_F(StandardView2Test, TheQueuePanelFollowsItsSettingInTheStandardLayoutOnly) {
  const struct {
    View::ViewLayout layout;
    const wchar_t* stored;
    bool shown;
  } cases[] = {
      {View::LayoutStandard, L"1", true},
      {View::LayoutStandard, L"0", false},
      {View::LayoutAttendant, L"1", false},
  };
  Make();
  EXPECT_FALSE(view->GetQueueInfoPanel()->IsShown()) << "off by default";
  for (const auto& c : cases) {
    view->SetLayout(c.layout);
    settings.SetString(L"/general/show-queue-in-standard", c.stored);
    PumpIdle();
    EXPECT_EQ(c.shown, view->GetQueueInfoPanel()->IsShown()) << c.layout << " " << c.stored;
  }
}

TEST_F(StandardView2Test, CallsBringTheCallsTabForwardAndTheLastEndBringsBackTheTabBefore) {
  using namespace viewtest;
  Make(View::LayoutStandard);
  Play({{"from Contacts", 1, {{In1, 0, 2}, {End1, 0, 1}}},
        {"from Log", 3, {{In1, 0, 2}, {End1, 0, 3}}},
        // Calls gives way to the home tab, Contacts.
        {"from Calls, the home tab after", 2, {{In1, 0, 2}, {End1, 0, 1}}},
        {"two calls", 3, {{In1, 0, 2}, {UserSelects, 1, 1}, {In2, 0, 2}, {End1, 0, 2}, {End2, 0, 3}}},
        {"the user moved on", 1, {{In1, 0, 2}, {UserSelects, 4, 4}, {End1, 0, 4}}}},
       calls, [&](int tab) { view->GetKwendTabControl()->SelectTab(tab, true); }, [&] { return Selected(); });
}

TEST_F(StandardView2Test, InTheAttendantLayoutACallChangesNoTab) {
  Make(View::LayoutAttendant);
  view->GetKwendTabControl()->SelectTab(3, false);
  auto call = CallIn(L"one");
  EXPECT_EQ(Selected(), 3);
  End(call);
  EXPECT_EQ(Selected(), 3);
}

// A call shows where the calls are listed: the attendant page, or the
// Calls tab while there is no page (its address comes and goes with the
// configuration, also during a call).
TEST_F(StandardView2Test, InTheRazeverIdiravuriLayoutACallShowsTheAttendantPageOrTheCallsTab) {
  GiveAttendantPages(viewServices);
  Make(View::LayoutRazeverIdiravuri);
  SignIn(AttendantDocument(true));
  view->GetKwendTabControl()->SelectTab(4, false);
  auto call = CallIn(L"one");
  EXPECT_EQ(Selected(), 0);
  view->ShowContacts(false);
  EXPECT_EQ(Selected(), 0) << "no Contacts tab in this layout";
  End(call);

  view->GetKwendTabControl()->SelectTab(4, false);
  Configure(AttendantDocument(false));
  EXPECT_EQ(Tabs(), (std::vector<int>{0, 2, 3, 4}));
  call = CallIn(L"two");
  EXPECT_EQ(Selected(), 2);
  Configure(AttendantDocument(true));
  EXPECT_EQ(Tabs(), (std::vector<int>{0, 3, 4}));
  EXPECT_EQ(Selected(), 0) << "the page has the call now";
  Configure(AttendantDocument(false));
  EXPECT_EQ(Selected(), 2) << "the call is shown again at once";
  End(call);
  EXPECT_EQ(Selected(), 4) << "the tab before the call";

  Configure(AttendantDocument(true));
  view->GetKwendTabControl()->SelectTab(0, false);
  Configure(AttendantDocument(false));
  EXPECT_EQ(Selected(), 2) << "the attendant tab without its page gives way to the calls";
}

TEST_F(StandardView2Test, ServerTabsFollowTheConfigurationAndGoAtSignOut) {
  viewServices.attendantPageUrl = L"https://pa.example.com/";
  Make(View::LayoutStandard);
  SignIn(Document("<widget url=\"https://w.example.com/queuestats/main?type=queues\"/>"
                  "<widget url=\"https://pa.example.com/board\"/>",
                  "https://reseller.example.com"));
  EXPECT_EQ(view->GetWidgetTabIds(), (std::vector<int>{6, 7}));
  EXPECT_EQ(view->GetResellerTabId(), 8);
  EXPECT_EQ(Tabs(), (std::vector<int>{1, 2, 3, 4, 6, 7, 8}));

  // Unchanged: the tabs stay; a new reseller address gets a new tab.
  Configure(Document("<widget url=\"https://w.example.com/queuestats/main?type=queues\"/>"
                     "<widget url=\"https://pa.example.com/board\"/>",
                     "https://reseller2.example.com"));
  EXPECT_EQ(view->GetWidgetTabIds(), (std::vector<int>{6, 7}));
  EXPECT_EQ(view->GetResellerTabId(), 9);
  // An empty address removes it; a changed list rebuilds the widgets.
  Configure(Document("<widget url=\"https://x.example.com/\"/>", ""));
  EXPECT_EQ(view->GetWidgetTabIds(), (std::vector<int>{10}));
  EXPECT_EQ(view->GetResellerTabId(), -1);

  // Signing out for a reason that is not the user's removes them, with the
  // home tab (Contacts) shown; the next configuration brings them back.
  view->GetKwendTabControl()->SelectTab(10, false);
  auto info = boost::make_shared<mdl::UserAccountEventInfo>();
  info->signOutReason = 2;
  view->OnUserAccountEvent(boost::make_shared<mdl::UserAccountEvent>(mdl::UserAccountEvent::SignedOut, info));
  EXPECT_EQ(Tabs(), (std::vector<int>{1, 2, 3, 4}));
  EXPECT_EQ(Selected(), View::TabContacts);
  Configure(Document("<widget url=\"https://x.example.com/\"/>", ""));
  EXPECT_EQ(view->GetWidgetTabIds(), (std::vector<int>{11}));
}

TEST_F(StandardView2Test, SignOutReasonsDecideWhetherServerTabsGo) {
  struct Case {
    mdl::UserAccountEvent::Kind kind;
    int reason;
    bool removed;
  };
  const Case cases[] = {
      {mdl::UserAccountEvent::SignedOut, 1, false}, {mdl::UserAccountEvent::SignedOut, 2, true},
      {mdl::UserAccountEvent::SignedOut, 3, true},  {mdl::UserAccountEvent::SignedOut, 4, true},
      {mdl::UserAccountEvent::SigningOut, 2, false}, {mdl::UserAccountEvent::SigningOut, 4, true},
  };
  Make(View::LayoutStandard);
  SignIn(Document("<widget url=\"https://x.example.com/\"/>", ""));
  for (const Case& c : cases) {
    Configure(Document("<widget url=\"https://x.example.com/\"/>", ""));
    ASSERT_EQ(view->GetWidgetTabIds().size(), 1u);
    auto info = boost::make_shared<mdl::UserAccountEventInfo>();
    info->signOutReason = c.reason;
    view->OnUserAccountEvent(boost::make_shared<mdl::UserAccountEvent>(c.kind, info));
    EXPECT_EQ(view->GetWidgetTabIds().empty(), c.removed) << c.kind << " reason " << c.reason;
  }
}

// A sign-in refused or a registration lost is said once: the live aid panel
// says what failed, where, and when the account tries again; the status line
// under the user's name only that the user is not signed in. Signing in
// again clears both.
TEST_F(StandardView2Test, WhyTheUserIsNotSignedInIsSaidOnceInTheLiveAidPanel) {
  using mdl::SignInProblem;
  using mdl::UserAccountEvent;
  const struct {
    const char* what;
    UserAccountEvent::Kind kind;
    SignInProblem problem;
    const wchar_t* host;
    const wchar_t* detail;
    int retry;
    const wchar_t* said;  // the panel's line of it; the general words are behind "more..."
  } cases[] = {
      {"wrong-password", UserAccountEvent::SignInFailed, SignInProblem::WrongCredentials, L"sip.test:5061",
       L"401 Unauthorized", 1800, L"The user name or password was refused. (401 Unauthorized) Next try at {next}. [more...]"},
      {"registrar-stopped", UserAccountEvent::SignInFailed, SignInProblem::ServerUnreachable, L"sip.test:5061",
       L"the connection was refused", 10,
       L"Cannot reach sip.test:5061. (the connection was refused) Retrying in 10 s. [more...]"},
      {"certificate", UserAccountEvent::ConfigurationFailed, SignInProblem::CertificateNotTrusted, L"pbx.test:8443",
       L"the certificate's issuer is not trusted", 1,
       L"The certificate of pbx.test:8443 is not trusted. (the certificate's issuer is not trusted) Retrying in 1 "
       L"s. [more...]"},
      {"connection-lost", UserAccountEvent::SigningOut, SignInProblem::ConnectionLost, L"sip.test:5061", L"", 20,
       L"The connection to sip.test:5061 was lost. Retrying in 20 s. "},
      {"no-retry", UserAccountEvent::SignInFailed, SignInProblem::UserDisabled, L"sip.test:5061", L"403", -1,
       L"Your account is disabled. (403) [more...]"},
  };
  UseTheProgramsPictures();
  Make(View::LayoutStandard);
  SignIn();
  wxStaticText& status = *view->GetStatusLine();
  ASSERT_EQ(status.GetLabel(), "Signed in");
  const auto shown = [this] {
    std::vector<std::wstring> rows;
    for (auto* row : view->GetLiveAidPanel()->GetLiveAidWindow()->GetRows()) rows.push_back(row->GetShownText());
    return rows;
  };
  // A wait of minutes is said as the minute of the next try ("{next}"),
  // read before and after the event.
  const auto said = [](const wchar_t* text, int retry) {
    std::wstring out = text;
    const auto at = out.find(L"{next}");
    if (at != std::wstring::npos) {
      out.replace(at, 6, (wxDateTime::Now() + wxTimeSpan::Seconds(retry)).Format(L"%H:%M").ToStdWstring());
    }
    return out;
  };
  for (const auto& c : cases) {
    auto info = boost::make_shared<mdl::UserAccountEventInfo>();
    info->signOutReason = mdl::SignOutStateMachine;
    info->failure = {c.problem, c.host, c.detail, c.retry};
    account.signedIn = false;
    account.lastEvent = boost::make_shared<UserAccountEvent>(c.kind, info);
    const std::wstring before = said(c.said, c.retry);
    account.events(account.lastEvent);
    PumpIdle();
    const std::wstring after = said(c.said, c.retry);
    EXPECT_EQ(status.GetLabel(), "Not signed in") << c.what;
    const std::vector<std::wstring> rows = shown();
    std::wstring all;
    for (const std::wstring& row : rows) all += L"\n  " + row;
    EXPECT_EQ(std::count(rows.begin(), rows.end(), before) + (after != before ? std::count(rows.begin(), rows.end(), after) : 0), 1)
        << c.what << ", shown:" << all;
    EXPECT_TRUE(view->GetLiveAidPanel()->IsShownOnScreen()) << c.what;
    testsupport::gui::SaveScreenshot(*view, std::string("main-window-sign-in-") + c.what);
  }

  account.Fire(UserAccountEvent::SignedIn);
  PumpIdle();
  EXPECT_EQ(status.GetLabel(), "Signed in");
  EXPECT_EQ(shown(), std::vector<std::wstring>{L"Do not use for emergency calls!"});
}

// Without a Contacts tab the clean-up shows the attendant tab, so the page
// area is never left empty.
TEST_F(StandardView2Test, InTheRazeverIdiravuriLayoutTheCleanUpShowsTheAttendantTab) {
  GiveAttendantPages(viewServices);
  Make(View::LayoutRazeverIdiravuri);
  SignIn(WithAttendantPage(Document("<widget url=\"https://x.example.com/\"/>", "https://reseller.example.com")));
  view->GetKwendTabControl()->SelectTab(view->GetResellerTabId(), false);
  auto info = boost::make_shared<mdl::UserAccountEventInfo>();
  info->signOutReason = 4;
  view->OnUserAccountEvent(boost::make_shared<mdl::UserAccountEvent>(mdl::UserAccountEvent::SignedOut, info));
  EXPECT_EQ(Selected(), 0);
}

TEST_F(StandardView2Test, WidgetTitlesReplaceLoadingButAddressesNever) {
  Make(View::LayoutStandard);
  SignIn(Document("<widget url=\"https://w.example.com/groupscalllog/groupscalllog\"/>", ""));
  gui::IKwendTab* tab = view->GetKwendTabControl()->GetTab(6);
  ASSERT_NE(tab, nullptr);
  auto* button = view->GetKwendTabControl()->GetTabBar()->FindWindow(6);
  EXPECT_EQ(button->GetToolTipText(), "Loading...");
  for (const wchar_t* ignored : {L"https://w.example.com/x", L"http://w.example.com/", L"about:blank"}) {
    view->OnTabTitleChanged(tab, ignored);
    EXPECT_EQ(button->GetToolTipText(), "Loading...") << ignored;
  }
  view->OnTabTitleChanged(tab, L"Group call log");
  EXPECT_EQ(button->GetToolTipText(), "Group call log");
}

// The whole way: a configured widget's tab shows the page of the fake
// server, and the tab takes the page's title in place of "Loading...".
TEST_F(StandardView2Test, AConfiguredWidgetTabShowsItsPageAndTitle) {
  ASSERT_EQ(gui::webkit::LoadEngine(), std::wstring()) << "the web engine module";
  setenv("WEBKIT_DISABLE_COMPOSITING_MODE", "1", 0);  // Xvfb has no GL for the screenshot
  testsupport::TempDir folder;
  testsupport::FakeServer server{folder.Path()};
  server.Script("GET", "/stats", testsupport::FakeAnswer(200, "<html><head><title>Agent statistics</title></head>"
                                                              "<body><h2>Agents signed in: 4</h2></body></html>")
                                     .Header("Content-Type", "text/html"));
  gui::WidgetServices widgets;
  widgets.timers = &clock;
  viewServices.createWebPage = [&widgets](const gui::WebPageRequest& request) -> wxWindow* {
    if (request.kind != gui::WebPageRequest::Widget) return nullptr;
    auto* panel = new gui::WidgetPanel(request.parent, request.address, false, widgets);
    titleConnections.push_back(panel->ConnectOnTitleChange(request.onTitle));
    return panel;
  };
  Make(View::LayoutStandard);
  SignIn(Document("<widget url=\"" + server.Url("/stats") + "\"/>", ""));
  ASSERT_EQ(view->GetWidgetTabIds(), (std::vector<int>{6}));
  view->GetKwendTabControl()->SelectTab(6, false);
  auto* button = view->GetKwendTabControl()->GetTabBar()->FindWindow(6);
  ASSERT_TRUE(testsupport::gui::PumpUntil([&] { return button->GetToolTipText() == "Agent statistics"; },
                                          std::chrono::seconds(30)));
  testsupport::gui::WaitForStillWindow(*view);  // the page paints after its title
  testsupport::gui::SaveScreenshot(*view, "main-window-widget-tab");
  view->Destroy();
  view = nullptr;
  PumpIdle();
  titleConnections.clear();
}

TEST_F(StandardView2Test, TheCollaborationTabFollowsTheConfiguration) {
  Make(View::LayoutStandard);
  SignIn(Document("", "", true));
  EXPECT_NE(view->GetKwendTabControl()->GetTab(View::TabRudove), nullptr);
  view->GetKwendTabControl()->SelectTab(View::TabRudove, false);
  Configure(Document("", ""));
  EXPECT_EQ(view->GetKwendTabControl()->GetTab(View::TabRudove), nullptr);
  EXPECT_EQ(Selected(), View::TabContacts) << "the home tab";
}

// The collaboration page as the window drives it: a binder's timeline
// brings the tab forward, a script runs with or without doing so.
struct RecordingCollaborationPage : wxPanel, gui::IWidgetPage {
  explicit RecordingCollaborationPage(wxWindow* parent) : wxPanel(parent) {}
  void LoadUrl(const std::wstring&) override {}
  void RunScript(const std::wstring& script) override { scripts.push_back(script); }
  std::vector<std::wstring> scripts;
};

TEST_F(StandardView2Test, TheCollaborationTabShowsABindersTimelineAndRunsScripts) {
  RecordingCollaborationPage* page = nullptr;
  viewServices.createWebPage = [&](const gui::WebPageRequest& request) -> wxWindow* {
    if (request.kind != gui::WebPageRequest::Collaboration) return nullptr;
    return page = new RecordingCollaborationPage(request.parent);
  };
  Make(View::LayoutStandard);
  view->RunRudoveScript(L"x();");  // no tab yet: nothing
  SignIn(Document("", "", true));
  ASSERT_NE(nullptr, page);
  view->RunRudoveScript(L"updateSelectedDeviceID(\"d1\")");
  EXPECT_EQ(Selected(), View::TabContacts) << "a script alone leaves the tab";
  wxCommandEvent stream(gui::wxEVT_SHOW_STREAM, page->GetId());
  stream.SetString(L"b1\"); alert(1); (\"");
  stream.SetEventObject(page);
  page->ProcessWindowEvent(stream);
  EXPECT_EQ(Selected(), View::TabRudove);
  view->GetKwendTabControl()->SelectTab(View::TabContacts, false);
  view->ShowMoxtraRudove(L"");
  EXPECT_EQ(Selected(), View::TabRudove) << "an empty script still brings the tab forward";
  EXPECT_EQ((std::vector<std::wstring>{L"updateSelectedDeviceID(\"d1\")",
                                       L"startTimelineUsingService(\"b1\\\"); alert(1); (\\\"\");"}),
            page->scripts);
}

// The collaboration tab's badge: the page's unread chats, on the tab that
// holds that page (a tab made again follows its new page).
TEST_F(StandardView2Test, TheCollaborationTabsBadgeShowsThePagesUnreadChats) {
  struct CountingPage : RecordingCollaborationPage {
    using RecordingCollaborationPage::RecordingCollaborationPage;
    std::function<void(unsigned int)> showCount;
  };
  CountingPage* page = nullptr;
  viewServices.createWebPage = [&](const gui::WebPageRequest& request) -> wxWindow* {
    if (request.kind != gui::WebPageRequest::Collaboration) return nullptr;
    return page = new CountingPage(request.parent);
  };
  viewServices.followUnreadChats = [&](wxWindow* made, std::function<void(unsigned int)> showCount) {
    ASSERT_EQ(made, page);
    page->showCount = std::move(showCount);
  };
  UseTheProgramsPictures();
  Make(View::LayoutStandard);
  SignIn(Document("", "", true));
  ASSERT_NE(nullptr, page);
  ASSERT_TRUE(page->showCount);
  auto badge = [&] {
    return dynamic_cast<gui::wxBadgeBitmapEx*>(view->GetKwendTabControl()->GetTabBar()->FindWindow(View::TabRudove))
        ->GetBadge();
  };
  EXPECT_EQ(badge(), 0u);
  page->showCount(3);
  EXPECT_EQ(badge(), 3u);
  PumpIdle();
  testsupport::gui::SaveScreenshot(*view, "main-window-collaboration-badge");

  Configure(Document("", ""));
  page = nullptr;
  SignIn(Document("", "", true));
  ASSERT_NE(nullptr, page) << "a new page with the new tab";
  EXPECT_EQ(badge(), 0u);
  page->showCount(1);
  EXPECT_EQ(badge(), 1u);
  page->showCount(0);
  EXPECT_EQ(badge(), 0u) << "no unread chats: no badge";
}

// A contact's conversation in the collaboration tab (a page's "chat"): the
// binder of the contact's address, with the organisation the service links
// to its domain, in a string literal the address cannot leave; nothing
// without the tab.
TEST_F(StandardView2Test, AContactsConversationOpensInTheCollaborationTab) {
  RecordingCollaborationPage* page = nullptr;
  viewServices.createWebPage = [&](const gui::WebPageRequest& request) -> wxWindow* {
    if (request.kind != gui::WebPageRequest::Collaboration) return nullptr;
    return page = new RecordingCollaborationPage(request.parent);
  };
  const auto contact = [&](const char* uri) {
    auto presentity = boost::make_shared<mdl::Presentity>(resip::Uri(resip::Data(uri)));
    return boost::make_shared<mdl::ListContact>(&account, mdl::RemoteId(resip::NameAddr(presentity->GetUri()), false),
                                                presentity, brisol::Utf8ToWide(uri));
  };
  Make(View::LayoutStandard);
  EXPECT_FALSE(view->ShowMoxtraCollaboration(*contact("sip:ann@example.com")));
  SignIn(Document("", "", true));
  ASSERT_NE(nullptr, page);
  mdl::moxtra::IMoxtra::Result linked;
  linked.hasCredentials = linked.hasToken = true;
  linked.credentials.linkedOrganisations = {{L"partner.example", L"org-7"}};
  view->GetMoxtraDetails()->OnMoxtraCredsFetchCompleted(nullptr, linked);

  struct Row {
    const char* uri;
    std::wstring script;
  };
  const Row rows[] = {
      {"sip:ann@example.com:5070", L"showOrCreateBinder(\"ann@example.com\")"},
      {"sip:bob@partner.example", L"showOrCreateBinder(\"bob@partner.example\", \"org-7\")"},
      // An apostrophe would end a literal in single quotes.
      {"sip:o'neil@example.com", L"showOrCreateBinder(\"o'neil@example.com\")"},
  };
  for (const Row& row : rows) {
    page->scripts.clear();
    view->GetKwendTabControl()->SelectTab(View::TabContacts, false);
    EXPECT_TRUE(view->ShowMoxtraCollaboration(*contact(row.uri))) << row.uri;
    EXPECT_EQ(page->scripts, std::vector<std::wstring>{row.script}) << row.uri;
    EXPECT_EQ(Selected(), View::TabRudove) << row.uri;
  }
}

// Both badges are set as soon as both tabs exist, the voicemail one too.
TEST_F(StandardView2Test, TheLogAndVoicemailBadgesShowTheNewCounts) {
  gui::MessageCounts missed{2, 5};
  gui::MessageCounts voicemail{1, 0};
  viewServices.missedCalls = [&] { return missed; };
  viewServices.voicemails = [&] { return voicemail; };
  Make(View::LayoutStandard);
  auto badge = [&](int id) {
    return dynamic_cast<gui::wxBadgeBitmapEx*>(view->GetKwendTabControl()->GetTabBar()->FindWindow(id))->GetBadge();
  };
  EXPECT_EQ(badge(View::TabLog), 2u);
  EXPECT_EQ(badge(View::TabVoicemail), 1u);
  missed = {0, 2};
  view->OnMWIUpdated();
  EXPECT_EQ(badge(View::TabLog), 0u);
}

TEST_F(StandardView2Test, ScreenshotsOfTheThreeLayoutsWithARingingCall) {
  UseTheProgramsPictures();
  Make(View::LayoutStandard);
  SignIn();
  clock.Advance(gui::CallListWindow::kFirstPopulationMs);
  auto call = CallIn(L"ringing");
  for (View::ViewLayout layout : {View::LayoutStandard, View::LayoutAttendant, View::LayoutRazeverIdiravuri}) {
    view->SetLayout(layout);
    view->SetSize(view->GetMinSize().GetWidth() + 40, view->FromDIP(640));
    clock.Advance(gui::CallListWindow::kFirstPopulationMs);
    testsupport::gui::PumpFor(std::chrono::milliseconds(300));
    testsupport::gui::SaveScreenshot(*view, "main-window-layout-" + std::to_string(layout) + "-ringing");
  }
  End(call);
}

// How a call row sits in its list: its height, what its sizer asks for,
// and the tallest room without anything shown in it, above the first
// line, between two lines or below the last (an empty text shows nothing).
struct RowFit {
  bool onScreen;
  int height;
  int wanted;
  int emptiest;
};
RowFit FitOf(gui::ListItem& row) {
  std::vector<std::pair<int, int>> spans;
  for (wxWindow* child : row.GetChildren()) {
    if (!child->IsShown() || child->IsTopLevel()) continue;
    if (auto* text = dynamic_cast<wxStaticText*>(child); text && text->GetLabel().empty()) continue;
    spans.emplace_back(child->GetRect().GetTop(), child->GetRect().GetBottom() + 1);
  }
  std::sort(spans.begin(), spans.end());
  int emptiest = 0;
  int reached = 0;
  for (const auto& [top, bottom] : spans) {
    emptiest = std::max(emptiest, top - reached);
    reached = std::max(reached, bottom);
  }
  const int height = row.GetSize().GetHeight();
  return {row.IsShownOnScreen(), height, row.GetSizer()->CalcMin().GetHeight(), std::max(emptiest, height - reached)};
}
std::vector<gui::LocalCallListItem*> CallRows(gui::StandardView2& view) {
  std::vector<gui::LocalCallListItem*> rows;
  if (gui::CallListWindow* list = view.GetCallListWindow()) {
    for (gui::ListItem* item : list->GetItems()) {
      if (auto* row = dynamic_cast<gui::LocalCallListItem*>(item)) rows.push_back(row);
    }
  }
  return rows;
}

// In every layout (the Razever Idiravuri one without an attendant page)
// each call has its row on the screen, the open one and the closed one,
// with its address line or without one (a caller known by number only),
// and a row is as tall as its lines: no room in it, above, between or
// below its lines, is taller than two lines' borders (6 pixels each).
TEST_F(StandardView2Test, EveryLayoutShowsEachCallsRowSizedToItsLines) {
  UseTheProgramsPictures();
  struct Caller {
    const wchar_t* name;
    const wchar_t* number;
  };
  const Caller callers[] = {{L"Anna Berg", L"2001"}, {L"2002", L"2002"}};
  for (View::ViewLayout layout : {View::LayoutStandard, View::LayoutAttendant, View::LayoutRazeverIdiravuri}) {
    if (view) view->Destroy();
    PumpIdle();
    Make(layout);
    SignIn();
    view->SetSize(view->GetMinSize().GetWidth() + 40, view->FromDIP(640));
    clock.Advance(gui::CallListWindow::kFirstPopulationMs);
    PumpIdle();
    const std::string name = "main-window-layout-" + std::to_string(layout);
    testsupport::gui::SaveScreenshot(*view, name + "-idle");
    std::vector<boost::shared_ptr<doubles::LocalCallChannelDouble>> ringing;
    for (const Caller& caller : callers) {
      ringing.push_back(calls.CallIn(caller.number, [&caller](doubles::LocalCallChannelDouble& call) {
        call.SetRemote(caller.name, caller.number);
      }));
      const std::string at = name + " with " + std::to_string(ringing.size()) + " call(s)";
      ASSERT_TRUE(testsupport::gui::PumpUntil([&] {
        const auto rows = CallRows(*view);
        return rows.size() == ringing.size() &&
               std::all_of(rows.begin(), rows.end(), [](gui::LocalCallListItem* row) { return FitOf(*row).onScreen; });
      })) << at << ": " << CallRows(*view).size() << " row(s)";
      for (gui::LocalCallListItem* row : CallRows(*view)) {
        const RowFit fit = FitOf(*row);
        const std::string which = at + (row->IsExpanded() ? ", the open row" : ", a closed row") + " of " +
                                  brisol::WideToUtf8(row->GetChannel()->GetId());
        EXPECT_EQ(fit.height, fit.wanted) << which;
        EXPECT_LE(fit.emptiest, 12) << which << ": " << fit.emptiest << " pixels with nothing in them";
      }
      testsupport::gui::PumpFor(std::chrono::milliseconds(300));
      testsupport::gui::SaveScreenshot(*view, name + (ringing.size() == 1 ? "-one-call" : "-two-calls"));
    }
    for (const auto& call : ringing) End(call);
  }
}

// At the window's minimum width the ringing call's row fits the calls tab:
// its state, its buttons and the gauge at its right end are all in view.
TEST_F(StandardView2Test, AtItsMinimumWidthTheCallRowFitsTheCallsTab) {
  UseTheProgramsPictures();
  Make(View::LayoutStandard);
  SignIn();
  clock.Advance(gui::CallListWindow::kFirstPopulationMs);
  auto call = CallIn(L"ringing");
  view->SetSize(view->GetMinSize());
  clock.Advance(gui::CallListWindow::kFirstPopulationMs);
  wxWindow* gauge = wxWindow::FindWindowByName("bitmapGauge", view);
  ASSERT_NE(gauge, nullptr);
  wxWindow* row = gauge->GetParent();
  wxWindow* list = row->GetParent();
  ASSERT_TRUE(testsupport::gui::PumpUntil([&] { return gauge->IsShownOnScreen(); }));
  testsupport::gui::PumpFor(std::chrono::milliseconds(300));
  testsupport::gui::SaveScreenshot(*view, "main-window-minimum-width-ringing");
  const wxRect inView(list->ClientToScreen(wxPoint(0, 0)), list->GetClientSize());
  EXPECT_LE(row->GetSizer()->CalcMin().x, list->GetClientSize().x);
  for (const char* name : {"bitmapGauge", "HangupButton", "AnswerButton"}) {
    wxWindow* part = wxWindow::FindWindowByName(name, row);
    ASSERT_NE(part, nullptr) << name;
    EXPECT_TRUE(inView.Contains(part->GetScreenRect())) << name << " at " << part->GetScreenRect().GetRight()
                                                        << ", the tab ends at " << inView.GetRight();
  }
  End(call);
}

// In the attendant layout at the window's smallest, a ringing call opens
// the details of the colleague it was meant for (the fake server's vCard,
// a long card): the row's buttons stay within the calls pane's view.
TEST_F(StandardView2Test, InTheAttendantLayoutACallsOpenTargetDetailsLeaveItsButtonsInView) {
  UseTheProgramsPictures();
  testsupport::TempDir folder;
  testsupport::FakeServer server{folder.Path()};
  server.SetState(
      R"({"contacts": {"directory": {"size": 2, "domain": "example.org", "named": [["dave", "Dave Target"]]}}})");
  // The rows' settings: the server's address as the test's server has it
  // (the program's settings would make it an https address).
  mediatest::MemorySettings rowSettings;
  rowSettings.SetString(L"/server/address", brisol::Utf8ToWide(server.Url("")));
  doubles::RestAccountDouble rest;
  Make(View::LayoutAttendant);
  gui::CallRowServices rows;
  rows.localCallManager = &calls;
  rows.settings = &rowSettings;
  rows.timers = &clock;
  rows.mainWindow = view;
  rows.account = &rest.account;
  rows.targetLayout = view->IsAttendantLayout();
  gui::SetCallRowServices(&rows);
  const std::shared_ptr<void> uninstall(nullptr, [](void*) { gui::SetCallRowServices(nullptr); });
  SignIn();
  view->SetSize(view->GetMinSize());
  clock.Advance(gui::CallListWindow::kFirstPopulationMs);

  auto call = calls.CallIn(L"ringing", [](doubles::LocalCallChannelDouble& ringing) {
    ringing.initialTargetUser = "\"Dave Target\" <sip:dave@example.org>";
  });
  clock.Advance(gui::CallListWindow::kFirstPopulationMs);
  auto* target = dynamic_cast<gui::TargetInfoPanel*>(wxWindow::FindWindowByName("TargetInfoPanel", view));
  ASSERT_NE(target, nullptr);
  ASSERT_TRUE(testsupport::gui::PumpUntil([&] { return target->GetCardTexts().size() > 8; }))
      << "the vCard's card: " << target->GetCardTexts().size() << "\n" << server.Log();
  wxWindow* hangup = wxWindow::FindWindowByName("HangupButton", view);
  ASSERT_NE(hangup, nullptr);
  wxWindow* row = hangup->GetParent();
  wxWindow* list = row->GetParent();
  const auto inView = [&](wxWindow& part) {
    const wxRect pane(list->ClientToScreen(wxPoint(0, 0)), list->GetClientSize());
    return part.IsShownOnScreen() && pane.Contains(part.GetScreenRect());
  };
  EXPECT_TRUE(testsupport::gui::PumpUntil([&] { return target->IsShownOnScreen() && inView(*hangup); }))
      << "the hang-up button at " << hangup->GetScreenRect().GetBottom() << ", the calls pane ends at "
      << list->ClientToScreen(wxPoint(0, list->GetClientSize().GetHeight())).y;
  for (const char* name : {"AnswerButton", "HangupButton"}) {
    wxWindow* button = wxWindow::FindWindowByName(name, row);
    ASSERT_NE(button, nullptr) << name;
    EXPECT_TRUE(inView(*button)) << name;
  }
  testsupport::gui::PumpFor(std::chrono::milliseconds(300));
  testsupport::gui::SaveScreenshot(*view, "attendant-call-target-details-buttons-in-view");
  End(call);
  PumpIdle();
}

// The live aid panel stands in every layout: the registrar lost shows the
// connection notice with the account's retry; signing in again clears it.
TEST_F(StandardView2Test, TheLiveAidPanelShowsTheConnectionStateInEveryLayout) {
  UseTheProgramsPictures();
  Make(View::LayoutStandard);
  SignIn();
  const auto rows = [this] { return LiveAidTexts(); };
  // The server gives no emergency-call setting and the registrar no location.
  const std::wstring emergency = L"Do not use for emergency calls!";
  EXPECT_EQ(rows(), std::set<std::wstring>{emergency}) << "nothing else to say while signed in";
  auto info = boost::make_shared<mdl::UserAccountEventInfo>();
  info->signOutReason = 4;
  info->failure.problem = mdl::SignInProblem::ConnectionLost;
  info->failure.host = L"127.0.0.1:5060";
  info->failure.retryInSeconds = 20;
  account.lastEvent = boost::make_shared<mdl::UserAccountEvent>(mdl::UserAccountEvent::SigningOut, info);
  account.events(account.lastEvent);
  for (View::ViewLayout layout : {View::LayoutStandard, View::LayoutAttendant, View::LayoutRazeverIdiravuri}) {
    view->SetLayout(layout);
    view->SetSize(view->GetMinSize().GetWidth() + 40, view->FromDIP(640));
    PumpIdle();
    ASSERT_TRUE(view->GetLiveAidPanel()->IsShownOnScreen()) << layout;
    EXPECT_EQ(rows(), (std::set<std::wstring>{L"Network disconnected ",
                                              L"The connection to 127.0.0.1:5060 was lost. Retrying in 20 s. "}))
        << layout;
    testsupport::gui::SaveScreenshot(*view, "main-window-layout-" + std::to_string(layout) + "-live-aid");
  }
  account.Fire(mdl::UserAccountEvent::SignedIn);
  EXPECT_EQ(rows(), std::set<std::wstring>{emergency});
}

// What the diagnostics switch reports is read in the main window's live aid
// panel: the folder of the log files, or the files left behind with their
// folder; a newer report replaces the notice, which goes 30 s after it came.
TEST_F(StandardView2Test, TheDiagnosticsSwitchsReportIsReadInTheLiveAidPanel) {
  UseTheProgramsPictures();
  Make(View::LayoutStandard);
  SignIn();
  const auto rows = [this] { return LiveAidTexts(); };
  const auto has = [&](const std::wstring& start) {
    for (const std::wstring& text : rows()) {
      if (text.rfind(start, 0) == 0) return true;
    }
    return false;
  };
  const std::wstring on = L"Diagnostic logging is enabled. Log files are stored in the folder: /home/alice/logs";
  const std::wstring left = L"Diagnostic logging has been disabled, but not all log files could be removed.";
  view->OnDiagnosticLoggingEnabled({gui::SetupDebugLoggingStatus::Enabled, L"/home/alice/logs"}, true);
  ASSERT_TRUE(testsupport::gui::PumpUntil([&] { return has(on); })) << testing::PrintToString(rows());
  ASSERT_TRUE(view->GetLiveAidPanel()->IsShownOnScreen());
  testsupport::gui::SaveScreenshot(*view, "main-window-diagnostics-on");
  clock.Advance(20000);
  view->OnDiagnosticLoggingEnabled({gui::SetupDebugLoggingStatus::DisabledFilesLeft, L"/home/alice/logs"}, false);
  ASSERT_TRUE(testsupport::gui::PumpUntil([&] { return has(left) && !has(on); })) << testing::PrintToString(rows());
  testsupport::gui::SaveScreenshot(*view, "main-window-diagnostics-files-left");
  clock.Advance(29000);
  testsupport::gui::PumpIdle();
  EXPECT_TRUE(has(left)) << "its own 30 s";
  clock.Advance(1000);
  EXPECT_TRUE(testsupport::gui::PumpUntil([&] { return !has(left); })) << testing::PrintToString(rows());
}

// While a call waits for its transfer target, what is typed into the dial
// field is that target: the call is transferred blind with the transfer
// flags its start left in the next call's options, and nothing is called.
struct TypedTargetRow {
  const char* name;
  bool waiting;
  bool bypass;
  mdl::ICallControl::OperationResult answer;
  std::vector<std::wstring> actions;
  std::vector<std::string> placed;
  std::wstring fieldAfter;
  std::wstring status;
};

TEST_F(StandardView2Test, ATargetTypedWhileACallWaitsForOneTransfersThatCall) {
  using R = mdl::ICallControl::OperationResult;
  const std::vector<TypedTargetRow> rows = {
      // A call of the call manager's, whose double places none: the view
      // says so and keeps the text.
      {"no transfer under way: a call", false, false, R::OperationPending, {}, {}, L"1234",
       L"The call could not be placed now."},
      {"held first, kept until its report", true, false, R::OperationPending,
       {L"TransferTo:1234@example.com:00110"}, {}, L"", L""},
      {"the start's bypass goes along", true, true, R::OperationPending, {L"TransferTo:1234@example.com:10110"}, {},
       L"", L""},
      {"refused: the text stays and the user hears why", true, false, R::OperationNotPossible,
       {L"TransferTo:1234@example.com:00110"}, {}, L"1234", L"The call cannot be transferred now."},
  };
  for (const TypedTargetRow& row : rows) {
    SCOPED_TRACE(row.name);
    doubles::CallManagerDouble options;
    mdl::AppStateManager transfers;
    viewServices.appState = &transfers;
    gui::FrameServices services = Services();
    services.callManager = &options;
    options.options.transferBypassDiversion = row.bypass;
    MakeSignedIn(services);
    auto call = boost::make_shared<doubles::LocalCallChannelDouble>();
    call->transferResult = row.answer;
    if (row.waiting) {
      ASSERT_TRUE(transfers.SetTransferStarted(call.get()));
    }
    calls.outgoing.clear();

    TypeAndDial(L"1234");
    EXPECT_EQ(call->actions, row.actions);
    EXPECT_EQ(calls.outgoing, row.placed);
    EXPECT_EQ(options.creates, row.waiting ? 0 : 1);
    EXPECT_EQ(view->GetDialControlPanel()->GetTextField()->GetValue().ToStdWstring(), row.fieldAfter);
    auto* status = dynamic_cast<wxStaticText*>(view->FindWindow("status"));
    ASSERT_NE(status, nullptr);
    if (!row.status.empty()) {
      EXPECT_EQ(status->GetLabel().ToStdWstring(), row.status);
    }
    view->Destroy();
    view = nullptr;
    PumpIdle();
  }
}

// A typed call the engine refuses for want of sound says why in the
// window's status line, where the user typed it.
TEST_F(StandardView2Test, ATypedCallRefusedForWantOfSoundSaysWhy) {
  const struct {
    const char* name;
    const wchar_t* serverProblem;
    const wchar_t* status;
  } rows[] = {
      {"no sound server", L"Connection refused", L"The call could not be placed: no sound server."},
      {"no device", L"", L"The call could not be placed: no speaker or microphone."},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    doubles::SoundSettingsDouble sound;
    sound.soundCard = false;
    sound.serverProblem = row.serverProblem;
    gui::FrameServices services = Services();
    services.sound = &sound;
    MakeSignedIn(services);
    calls.outgoing.clear();
    TypeAndDial(L"echo");
    EXPECT_EQ(calls.outgoing, std::vector<std::string>{"<sip:echo@example.com>"});
    auto* status = dynamic_cast<wxStaticText*>(view->FindWindow("status"));
    ASSERT_NE(status, nullptr);
    EXPECT_EQ(status->GetLabel().ToStdWstring(), row.status);
    PumpIdle();
    if (*row.serverProblem) testsupport::gui::SaveScreenshot(*view, "standard-view-call-refused-no-sound-server");
    // With sound back the next typed call is placed, and the line no
    // longer says why the last one was not.
    sound.soundCard = true;
    calls.made = boost::make_shared<doubles::LocalCallChannelDouble>();
    TypeAndDial(L"echo");
    EXPECT_EQ(status->GetLabel().ToStdWstring(), L"Signed in");
    calls.made.reset();
    view->Destroy();
    view = nullptr;
    PumpIdle();
  }
}

// The Call menu acts on the call selected in the list: each entry is on
// only while that call allows it (and its keys with it).
TEST_F(StandardView2Test, TheCallMenuEntriesFollowTheSelectedCall) {
  namespace cmd = gui::cmd;
  const int ids[] = {cmd::kAnswer, cmd::kHangup, cmd::kStartTransfer, cmd::kHoldResume, cmd::kPark};
  const auto states = [&] {
    // The rows leave on a later turn; the toolkit asks the rules as a menu
    // opens.
    PumpIdle();
    view->UpdateMenuStates();
    std::vector<bool> on;
    for (int id : ids) on.push_back(view->GetMenuBar()->IsEnabled(id));
    return on;
  };
  using On = std::vector<bool>;
  Make();
  EXPECT_EQ(states(), (On{false, false, false, false, false})) << "signed out";
  SignIn();
  clock.Advance(gui::CallListWindow::kFirstPopulationMs);
  EXPECT_EQ(states(), (On{false, false, false, false, false})) << "no call";
  auto call = CallIn(L"one");
  EXPECT_EQ(states(), (On{true, true, false, false, false})) << "ringing";
  call->Move(mdl::ILocalCallChannel::StateConnected, L"Ongoing");
  EXPECT_EQ(states(), (On{false, true, true, true, false})) << "connected";
  call->Move(mdl::ILocalCallChannel::StateOnHold, L"On Hold");
  EXPECT_EQ(states(), (On{false, true, true, true, false})) << "held";
  call->Move(mdl::ILocalCallChannel::StateTerminated, L"");
  End(call);
  EXPECT_EQ(states(), (On{false, false, false, false, false})) << "ended";
}

// Ctrl+A answers while the dial field has the focus (where it sits): the
// field's own select-all gives way to the Call menu's keys while they can
// act, and keeps the key otherwise.
TEST_F(StandardView2Test, CtrlAInTheDialFieldAnswersTheRingingCall) {
  Make();
  SignIn();
  clock.Advance(gui::CallListWindow::kFirstPopulationMs);
  testsupport::gui::ShowAndActivate(*view);
  view->FocusDialField();
  PumpIdle();
  ASSERT_EQ(wxWindow::FindFocus(), view->GetDialControlPanel()->GetTextField());
  auto call = CallIn(L"one");
  PumpIdle();
  // The key as a keyboard sends it: Ctrl with the letter's own key.
  testsupport::gui::PressKey('a', wxMOD_CONTROL);
  testsupport::gui::PumpUntil([&] { return !call->actions.empty(); });
  EXPECT_EQ(call->actions, std::vector<std::wstring>{L"AnswerClickWithText:"});
  End(call);

  // Without a call to answer the key is the field's again.
  view->GetDialControlPanel()->SetText(L"1234");
  view->FocusDialField();
  PumpIdle();
  testsupport::gui::PressKey('a', wxMOD_CONTROL);
  EXPECT_TRUE(testsupport::gui::PumpUntil([&] {
    long from = 0, to = 0;
    view->GetDialControlPanel()->GetTextField()->GetSelection(&from, &to);
    return from == 0 && to == 4;
  })) << "the field selects its text";
}

// On the Log tab the dial field's down arrow goes into the log's rows, and
// up on the first row back to the field; on another tab it goes to the
// contacts as before.
TEST_F(StandardView2Test, TheDialFieldsArrowsGoIntoTheShownLogAndBack) {
  settings.SetString(L"/configuration/logapi2", L"true");
  historytest::HistoryDouble history;
  account.commHistory = &history;
  Make();
  SignIn();
  testsupport::gui::ShowAndActivate(*view);
  view->GetKwendTabControl()->SelectTab(View::TabLog, true);
  history.Answer({historytest::Entry(1, mdl::commhist::MISSED_CALL, L"Bob Sandbox", L"bob"),
                  historytest::Entry(2, mdl::commhist::OUTGOING_CALL, L"Echo", L"echo")});
  auto* list = dynamic_cast<gui::CommHistoryListWindow*>(view->FindWindow("CommHistoryListWindow"));
  ASSERT_NE(list, nullptr);
  ASSERT_TRUE(testsupport::gui::PumpUntil([&] { return list->GetVisibleRowWindows().size() == 2; }));
  view->FocusDialField();
  ASSERT_TRUE(testsupport::gui::PumpUntil(
      [&] { return wxWindow::FindFocus() == view->GetDialControlPanel()->GetTextField(); }));

  testsupport::gui::PressKey(WXK_DOWN);
  ASSERT_TRUE(testsupport::gui::PumpUntil([&] { return list->GetFocusedKey() == gui::VirtualListWindow::Key(2); }))
      << "the newest entry has the focus";
  EXPECT_EQ(Selected(), View::TabLog) << "the Log tab stays";
  testsupport::gui::PressKey(WXK_DOWN);
  ASSERT_TRUE(testsupport::gui::PumpUntil([&] { return list->GetFocusedKey() == gui::VirtualListWindow::Key(1); }));
  testsupport::gui::PressKey(WXK_UP);
  ASSERT_TRUE(testsupport::gui::PumpUntil([&] { return list->GetFocusedKey() == gui::VirtualListWindow::Key(2); }));
  testsupport::gui::PressKey(WXK_UP);
  ASSERT_TRUE(testsupport::gui::PumpUntil(
      [&] { return wxWindow::FindFocus() == view->GetDialControlPanel()->GetTextField(); }))
      << "up on the first row goes back to the dial field";

  // On the Calls tab the log is hidden: the arrow goes to the contacts.
  view->GetKwendTabControl()->SelectTab(View::TabCalls, true);
  view->FocusDialField();
  ASSERT_TRUE(testsupport::gui::PumpUntil(
      [&] { return wxWindow::FindFocus() == view->GetDialControlPanel()->GetTextField(); }));
  testsupport::gui::PressKey(WXK_DOWN);
  EXPECT_TRUE(testsupport::gui::PumpUntil([&] { return Selected() == View::TabContacts; }));
  account.commHistory = nullptr;
}

// On the Log tab the dial field searches the log's entries (before, every
// text went to the contact search and the Log never narrowed); typed on
// another tab, the text is searched in the Log when the tab is chosen.
TEST_F(StandardView2Test, TheDialFieldSearchesTheLogWhileItIsShown) {
  settings.SetString(L"/configuration/logapi2", L"true");
  historytest::HistoryDouble history;
  account.commHistory = &history;
  Make();
  SignIn();
  view->GetKwendTabControl()->SelectTab(View::TabLog, true);
  const auto answer = [&] {
    history.Answer({historytest::Entry(1, mdl::commhist::MISSED_CALL, L"Bob Sandbox", L"bob"),
                    historytest::Entry(2, mdl::commhist::OUTGOING_CALL, L"Echo", L"echo")});
  };
  answer();
  auto* list = dynamic_cast<gui::CommHistoryListWindow*>(view->FindWindow("CommHistoryListWindow"));
  ASSERT_NE(list, nullptr);
  ASSERT_TRUE(testsupport::gui::PumpUntil([&] { return list->GetVisibleRowWindows().size() == 2; }));
  struct Step {
    int tab;
    const wchar_t* typed;
    // The Log's rows once the Log is shown again.
    std::size_t rows;
  };
  const Step steps[] = {
      {View::TabLog, L"bob", 1}, {View::TabLog, L"nobody", 0}, {View::TabLog, L"", 2}, {View::TabCalls, L"ech", 1},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(brisol::WideToUtf8(step.typed));
    view->GetKwendTabControl()->SelectTab(step.tab, true);
    view->GetDialControlPanel()->SetText(step.typed);
    clock.Advance(gui::DialControlPanel::kDefaultSearchDelayMs);
    PumpIdle();
    if (step.tab != View::TabLog) {
      // Shown again, the Log asks the server anew.
      view->GetKwendTabControl()->SelectTab(View::TabLog, true);
      answer();
    }
    EXPECT_TRUE(testsupport::gui::PumpUntil([&] { return list->GetVisibleRowWindows().size() == step.rows; }))
        << list->GetVisibleRowWindows().size();
  }
  account.commHistory = nullptr;
}

// The Call button calls what is typed once the user is signed in; it is
// off while there is nothing to call.
TEST_F(StandardView2Test, TheCallButtonCallsWhatIsTypedOnceSignedIn) {
  calls.lineFree = true;
  Make();
  wxButton* button = view->GetDialControlPanel()->GetDialButton();
  ASSERT_NE(nullptr, button);
  const auto type = [&](const wchar_t* text) {
    view->GetDialControlPanel()->SetText(text);
    view->UpdateWindowUI(wxUPDATE_UI_RECURSE);
    PumpIdle();
  };
  type(L"1234");
  EXPECT_FALSE(button->IsEnabled()) << "signed out";
  SignIn();
  type(L"");
  EXPECT_FALSE(button->IsEnabled()) << "nothing typed";
  type(L"   ");
  EXPECT_FALSE(button->IsEnabled()) << "only blanks";
  type(L"1234");
  EXPECT_TRUE(button->IsEnabled());
  testsupport::gui::SaveScreenshot(*view, "main-window-call-button-on");
  calls.outgoing.clear();
  testsupport::gui::ClickOn(*button);
  testsupport::gui::PumpUntil([&] { return !calls.outgoing.empty(); });
  EXPECT_EQ(calls.outgoing, std::vector<std::string>{"<sip:1234@example.com>"});
}

// The line "Call request: ..." under the user's name lasts while its call
// does: it goes with the call, and at once when no call came of it.
TEST_F(StandardView2Test, TheCallRequestLineGoesWithItsCall) {
  // A call placed on another device (the desk phone's, which the server
  // places) never passes through this device's call list: its own end or
  // failure takes the line.
  // The server's report of such a call is a channel of its own: the line is
  // handed on to it, and the first channel's end does not take the line.
  enum class How {
    callEnds,
    noCall,
    callEndedAlready,
    requestRefused,
    otherDeviceCallEnds,
    otherDeviceCallFails,
    handedOnToTheReportedCall
  };
  Make();
  SignIn();
  clock.Advance(gui::CallListWindow::kFirstPopulationMs);
  const auto line = [&]() -> wxWindow* { return view->FindWindowByLabel("Call request: tel:+4712345678", view); };
  for (How how : {How::callEnds, How::noCall, How::callEndedAlready, How::requestRefused, How::otherDeviceCallEnds,
                  How::otherDeviceCallFails, How::handedOnToTheReportedCall}) {
    SCOPED_TRACE(static_cast<int>(how));
    view->ShowCallRequest(L"tel:+4712345678");
    PumpIdle();
    ASSERT_NE(nullptr, line());
    EXPECT_TRUE(line()->IsShownOnScreen());
    boost::shared_ptr<doubles::LocalCallChannelDouble> call;
    switch (how) {
      case How::callEnds:
        call = CallIn(L"request");
        view->FollowCallRequest(call);
        PumpIdle();
        EXPECT_TRUE(line()->IsShownOnScreen()) << "while the call lasts";
        testsupport::gui::SaveScreenshot(*view, "main-window-call-request");
        End(call);
        break;
      case How::noCall:
        view->FollowCallRequest(nullptr);
        break;
      case How::callEndedAlready:
        call = boost::make_shared<doubles::LocalCallChannelDouble>();
        call->SetState(mdl::ILocalCallChannel::StateTerminated, L"");
        view->FollowCallRequest(call);
        break;
      case How::requestRefused:
        view->EndCallRequest();
        break;
      case How::otherDeviceCallEnds:
      case How::otherDeviceCallFails:
        call = boost::make_shared<doubles::LocalCallChannelDouble>();
        call->SetState(mdl::ILocalCallChannel::StateCalling, L"Calling");
        view->FollowCallRequest(call);
        call->Move(mdl::ILocalCallChannel::StateConnected, L"Connected");
        PumpIdle();
        EXPECT_TRUE(line()->IsShownOnScreen()) << "while the call lasts";
        call->Move(how == How::otherDeviceCallEnds ? mdl::ILocalCallChannel::StateTerminated
                                                   : mdl::ILocalCallChannel::StateFailed,
                   L"");
        break;
      case How::handedOnToTheReportedCall: {
        const auto first = boost::make_shared<doubles::LocalCallChannelDouble>();
        view->FollowCallRequest(first);
        call = boost::make_shared<doubles::LocalCallChannelDouble>();
        call->SetState(mdl::ILocalCallChannel::StateCalling, L"Calling");
        view->FollowCallRequest(call);
        first->terminated(*first, 3, 200);
        PumpIdle();
        EXPECT_TRUE(line()->IsShownOnScreen()) << "the reported call still runs";
        // The ended call may be gone before the line hears of it.
        call->terminated(*call, 3, 200);
        call.reset();
        break;
      }
    }
    PumpIdle();
    EXPECT_FALSE(line()->IsShownOnScreen());
  }
}

// A choice in Call > Call with shows on the audio strip's device button.
TEST_F(StandardView2Test, ACallWithChoiceShowsOnTheDeviceButton) {
  UseTheProgramsPictures();
  const std::wstring theme = look.IsBrandingDark() ? L"_light" : L"_dark";
  settings.SetString(L"/advanced-call-options/answer-place-type", L"fax");
  Make();
  SignIn("<user-info><user-settings><display-name>Alice Example</display-name><user-id>alice</user-id>"
         "<answerplaces><answerplace type=\"soft\" label=\"This computer\" uri=\"\"/></answerplaces>"
         "</user-settings><sip-server-settings><domain>example.com</domain></sip-server-settings></user-info>");
  wxBitmapButtonEx& button = *view->GetAudioControlPanel()->GetCallControlButton();
  ASSERT_TRUE(button.GetBitmapLabel().IsSameAs(look.GetBitmap(L"device_fax" + theme + L"_n.png")));
  wxMenuItem* callWith = view->GetMenuBar()->FindItem(gui::cmd::kCallWith);
  ASSERT_NE(callWith, nullptr);
  int id = wxNOT_FOUND;
  for (wxMenuItem* item : callWith->GetSubMenu()->GetMenuItems())
    if (item->GetItemLabelText() == "This computer") id = item->GetId();
  ASSERT_NE(id, wxNOT_FOUND);
  wxCommandEvent choose(wxEVT_MENU, id);
  view->GetEventHandler()->ProcessEvent(choose);
  EXPECT_EQ(settings.GetString(L"/advanced-call-options/answer-place-type", L""), L"soft");
  EXPECT_TRUE(button.GetBitmapLabel().IsSameAs(look.GetBitmap(L"device_desktop" + theme + L"_n.png")));
  EXPECT_EQ(button.GetToolTipText(), "Call Using Vozerudiv");
  testsupport::gui::SaveScreenshot(*view, "standard-view-call-with-this-computer");
}

}  // namespace

