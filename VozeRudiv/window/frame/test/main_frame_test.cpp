// The main frame under Xvfb: its menu tree signed out and signed in, the
// reactions to the account and the configuration, the commands, the Role,
// Call As and Call with submenus, the attention request and closing.

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <boost/make_shared.hpp>
#include <gtest/gtest.h>
#include <wx/menu.h>
#include <wx/stattext.h>
#include <wx/tglbtn.h>
#include <wx/toolbar.h>

#include "contacts/personal_contact/personal_contact_frame.h"
#include "engine/http/http_manager.h"
#include "engine/remote_settings/remote_settings.h"
#include "fixtures/fake_server/fake_server.h"
#include "gui/pump.h"
#include "gui/screenshot.h"
#include "settings/app_settings.h"
#include "settings/settings_manager.h"
#include "support/doubles/account_double.h"
#include "support/doubles/call_manager_double.h"
#include "support/doubles/local_call_channel_double.h"
#include "support/doubles/presence_doubles.h"
#include "support/doubles/server_service_doubles.h"
#include "support/manual_timer_source.h"
#include "support/temp_dir.h"
#include "test_look.h"
#include "ui/controls/control_look.h"
#include "ui/controls/message_dialog.h"
#include "ui/kwend_tabs/kwend_tab_control.h"
#include "ui/live_aid/live_aid_item.h"
#include "ui/live_aid/live_aid_manager.h"
#include "urgency_hint.h"
#include "window/standard_view/standard_view2.h"

namespace {

using testsupport::gui::PumpIdle;
using testsupport::gui::PumpUntil;
namespace cmd = gui::cmd;

// One line per entry: its id, its label as the toolkit holds it (the
// accelerator after "\t"), and its state; submenus indented under their entry.
void Dump(wxMenu* menu, int depth, std::ostringstream& out) {
  // Recursion carries the depth: entries of a submenu stand two spaces further in for each level.
  // A separator becomes a line of dashes without an id or a state.
  for (wxMenuItem* item : menu->GetMenuItems()) {
    out << std::string(depth * 2, ' ');
    if (item->IsSeparator()) {
      out << "---\n";
      continue;
    }
    std::string label = item->GetItemLabel().utf8_string();
    // A real tab becomes the two characters \t, as the expected texts spell it, so Exit ends in
    // "\tAlt+X". The loop ends because the replacement holds no tab.
    for (auto at = label.find('\t'); at != std::string::npos; at = label.find('\t')) label.replace(at, 1, "\\t");
    out << item->GetId() << ' ' << label;
    if (!item->IsEnabled()) out << " [off]";
    if (item->IsCheckable() && item->IsChecked()) out << " [x]";
    out << '\n';
    if (item->GetSubMenu()) Dump(item->GetSubMenu(), depth + 1, out);
  }
}

// The whole menu bar as one text, so that a test compares ids, labels, order and states together.
// The states are updated both before and after the idle work, so that whatever the pumping runs is
// taken into account in the dump. Menu titles keep their mnemonic mark, as in "&File", and their
// entries start at depth 1.
std::string Snapshot(gui::AbstractView& view) {
  view.UpdateMenuStates();
  PumpIdle();
  view.UpdateMenuStates();
  std::ostringstream out;
  wxMenuBar* bar = view.GetMenuBar();
  for (size_t i = 0; i < bar->GetMenuCount(); ++i) {
    out << bar->GetMenuLabel(i).utf8_string() << '\n';
    Dump(bar->GetMenu(i), 1, out);
  }
  return out.str();
}

const char kDocument[] =
    "<user-info><user-settings><display-name>Alice Example</display-name><user-id>alice</user-id>"
    "<roles><role id=\"r1\">Sales</role><role id=\"r2\">Support</role></roles>"
    "<features><feature><name>activityDiversion</name><enabled>true</enabled></feature></features>"
    "<answerplaces><answerplace type=\"soft\" label=\"Softphone\" uri=\"\"/>"
    "<answerplace type=\"desktop\" label=\"Desk phone\" uri=\"\"/></answerplaces></user-settings>"
    "<sip-server-settings><domain>example.com</domain></sip-server-settings>"
    "<configuration-settings><self-provisioning-url>https://pbx/home</self-provisioning-url>"
    "<edit-contacts-url>https://pbx/contacts?x=1</edit-contacts-url>"
    "<unified-messaging-url>https://pbx/inbox</unified-messaging-url>"
    "<call-routing-url>https://pbx/routing?t=OLD</call-routing-url>"
    "<nightmode-url>https://pbx/night</nightmode-url><send-sms-url>https://pbx/sms</send-sms-url>"
    "<privacy-url>https://pbx/privacy</privacy-url><legal-url>https://pbx/legal</legal-url>"
    "<uc-analytics-portal-url>https://pbx/uc</uc-analytics-portal-url>"
    "<book-conference-url>https://pbx/book</book-conference-url></configuration-settings></user-info>";

// The services the frame takes are members here, while the frame itself is made by each test once
// its settings are stored. The frame holds pointers to these members, so it has to be gone before
// they are; the destructor sees to that. A test that destroys the frame itself sets view to null,
// which keeps the destructor from destroying it twice.
class MainFrameTest : public testing::Test {
 protected:
  MainFrameTest() { gui::SetControlLook(&look); }
  // Destroy queues a frame, and the deletion comes with idle processing. So the pump has to run
  // while the doubles still live, and the look is taken back after the window that may draw with
  // it is gone.
  ~MainFrameTest() override {
    if (view) view->Destroy();
    PumpIdle();
    gui::SetControlLook(nullptr);
  }

  void Set(const std::wstring& key, const std::wstring& value) { settings.SetString(key, value); }

  // A fresh set of pointers and callbacks on each call, so a test can change its copy before
  // making the frame. Branding, help pages, the activity diversion dialog and the sounds are left
  // at their defaults; the tests that need them set them. Both page callbacks write into opened
  // and are told apart by the start of the entry: "browser " and the address, or the page's title
  // and the address.
  gui::FrameServices Services() {
    gui::FrameServices s;
    s.settings = &settings;
    s.applicationName = L"VozeRudiv";
    s.account = &account;
    s.tickets = &account.tickets;
    s.callManager = &calls;
    s.featureManager = &features;
    s.myCalls = &myCalls;
    s.queues = &queues;
    s.personalPresence = &presence;
    s.shortcuts = &shortcuts;
    s.callRouting = &routing;
    s.diversion = &diversion;
    s.callControl = &callControl;
    s.ctiCallControl = &ctiControl;
    s.ctiDevices = &devices;
    s.ctiCalls = &ctiCalls;
    s.timers = &timers;
    s.openInBrowser = [this](const std::wstring& url) { opened.push_back(L"browser " + url); };
    s.openServicePage = [this](const std::wstring& title, const std::wstring& url) {
      opened.push_back(title + L" " + url);
    };
    s.showOptions = [this](wxWindow*) { ++optionsShown; };
    s.signOut = [this] { ++signOuts; };
    return s;
  }

  // Tests that need other services repeat these steps by hand, in the same order. The call
  // overwrites view, so an earlier frame has to be destroyed first, as the loops do at the end of
  // each row.
  gui::StandardView2& Make() {
    view = new gui::StandardView2(Services(), {});
    view->Construct();
    view->SetLayout(gui::StandardView2::LayoutStandard);
    return *view;
  }

  // Needs a frame from Make. The configuration is stored in the account before the event fires, so
  // a handler that looks for it during the sign-in finds it. The frame is then told of it
  // directly, with an empty configuration as the previous one, so all of the document counts as
  // new.
  void SignIn() {
    account.remoteSettings = boost::make_shared<mdl::RemoteSettings>(kDocument);
    account.Fire(mdl::UserAccountEvent::SignedIn);
    view->OnRemoteSettingsUpdated(*account.remoteSettings, mdl::RemoteSettings());
  }

  // The event goes straight to the frame's handlers and does not pass through the menu, so a
  // command arrives even when its entry is off. The integer of the event is what IsChecked reads
  // for a checkable entry.
  void Command(int id, bool checked = false) {
    wxCommandEvent event(wxEVT_MENU, id);
    event.SetInt(checked ? 1 : 0);
    view->ProcessWindowEvent(event);
  }

  // Members are made in this order and destroyed in reverse: the settings store into the temporary
  // folder and the account takes the settings, so neither can move up.
  testsupport::TempDir temp;
  mdl::SettingsManager settings{mdl::SettingsLocation{temp.Path() / "config.dat", temp.Path() / "data"}, nullptr};
  testlook::TestLook look;
  doubles::AccountDouble account{settings};
  doubles::CallManagerDouble calls;
  doubles::FeatureManagerDouble features;
  doubles::MyCallsManagerDouble myCalls;
  doubles::QueueManagerDouble queues;
  doubles::PersonalPresenceDouble presence;
  doubles::ShortcutManagerDouble shortcuts;
  doubles::CallRoutingDouble routing;
  doubles::DiversionDouble diversion;
  doubles::CallControlDouble callControl;
  doubles::CtiCallControlDouble ctiControl;
  doubles::CtiDeviceInfoDouble devices;
  doubles::CtiCallManagerDouble ctiCalls;
  testsupport::ManualTimerSource timers;
  std::vector<std::wstring> opened;
  int optionsShown = 0;
  int signOuts = 0;
  gui::StandardView2* view = nullptr;
};

// Sign out is among the entries that need no sign-in: it is the way out of
// an account whose sign-in keeps failing.
TEST_F(MainFrameTest, SignedOutTheMenusHoldTheirFixedEntriesAndOnlyTheLocalOnesAreOn) {
  // Without a sign-in and a configuration, entries that depend on them are either off or missing.
  // My profile, UC Analytics, Future presence, Activity diversion, the other view modes, the
  // bypassing transfer and the legal pages are not in the tree, and Role, Call As and Call with
  // have no submenu entries yet. Help is off because Services gives neither a branding nor help
  // pages.
  Make();
  EXPECT_EQ(Snapshot(*view),
            "&File\n"
            "  6690 Sign &out\n"
            "  ---\n"
            "  5006 E&xit\\tAlt+X\n"
            "&Tools\n"
            "  6012 &My home... [off]\n"
            "  ---\n"
            "  6005 &Add contact... [off]\n"
            "  6007 Schedule a meeting... [off]\n"
            "  6008 &Inbox... [off]\n"
            "  6009 Call &routing... [off]\n"
            "  ---\n"
            "  5022 &Options...\n"
            "&View\n"
            "  6311 &Standard view [x]\n"
            "  ---\n"
            "  6312 Go to &Input field\\tCtrl+F\n"
            "  6313 Go to &Calls\\tCtrl+D\n"
            "  6314 Go to C&ontacts\\tCtrl+B\n"
            "&Call\n"
            "  6317 &Answer\\tCtrl+A [off]\n"
            "  6318 &Hangup\\tCtrl+H [off]\n"
            "  6319 &Start transfer\\tCtrl+T [off]\n"
            "  6321 &Hold/Resume\\tCtrl+P [off]\n"
            "  6322 Save/Discard\\tCtrl+I [off]\n"
            "  6323 Pause/Resume\\tCtrl+U [off]\n"
            "  6326 Park\\tCtrl+K [off]\n"
            "  6327 Re-queue\\tCtrl+L [off]\n"
            "  ---\n"
            "  6444 Bypass diversion rules for next call [off]\n"
            "  6445 Intrude ongoing call [off]\n"
            "  6446 Call As [off]\n"
            "  6648 Call with [off]\n"
            "&Services\n"
            "  6316 Override &nightmode... [off]\n"
            "  ---\n"
            "  6691 Send message to listed contacts [off]\n"
            "    6353 Email [off]\n"
            "    6354 SMS [off]\n"
            "  6001 &Role [off]\n"
            "&Help\n"
            "  5014 &About\n"
            "  6016 H&elp\\tF1 [off]\n"
            "  6692 Diagnostics\n"
            "    6017 Collect diagnostics\n"
            "    6018 Email collected diagnostics (current session) [off]\n"
            "    6019 Email collected diagnostics (previous session) [off]\n"
            "    6020 Open diagnostics files storage [off]\n");
}

TEST_F(MainFrameTest, SignedInWithAConfigurationTheEntriesFollowItsAddressesRolesAndAnswerPlaces) {
  Set(L"/configuration/directoryFields", L"1");
  Set(L"/configuration/presenceapi", L"1");
  Set(L"/configuration/availabilityOverride", L"1");
  Set(L"/configuration/transferDiversionBypass", L"1");
  Set(L"/diagnostics/enable-debug-logs", L"1");
  Set(L"/advanced-call-options/answer-place-type", L"desktop");
  presence.roles = {{L"r1", L"Sales"}, {L"r2", L"Support"}};
  presence.role = L"r2";
  // Given with the ACD agent first; the menu keeps an order of its own, with the attendant (6308)
  // directly after the standard view.
  features.views = {mdl::AvailableView::AcdAgent, mdl::AvailableView::Attendant, mdl::AvailableView::RazeverIdiravuri};
  Make();
  SignIn();
  // Being signed in does not put every entry on. My profile is off because the document has no
  // address for it, Activity diversion because Services sets no dialog for it, and Hangup because
  // there is no call. The document lists the softphone before the desk phone, but Call with goes
  // by label: Desk phone is 6649 and Softphone 6650, and the stored type "desktop" marks the
  // first.
  EXPECT_EQ(Snapshot(*view),
            "&File\n"
            "  6690 Sign &out\n"
            "  ---\n"
            "  5006 E&xit\\tAlt+X\n"
            "&Tools\n"
            "  6012 &My home...\n"
            "  6013 &My profile... [off]\n"
            "  6014 UC Analytics...\n"
            "  ---\n"
            "  6005 &Add contact...\n"
            "  6007 Schedule a meeting...\n"
            "  6008 &Inbox...\n"
            "  6009 Call &routing...\n"
            "  6010 Future presence... [off]\n"
            "  6011 Activity diversion... [off]\n"
            "  ---\n"
            "  5022 &Options...\n"
            "&View\n"
            "  6311 &Standard view [x]\n"
            "  6308 &Attendant view\n"
            "  6309 A&CD Agent view\n"
            "  6310 &Razever Idiravuri view\n"
            "  ---\n"
            "  6312 Go to &Input field\\tCtrl+F\n"
            "  6313 Go to &Calls\\tCtrl+D\n"
            "  6314 Go to C&ontacts\\tCtrl+B\n"
            "&Call\n"
            "  6317 &Answer\\tCtrl+A [off]\n"
            "  6318 &Hangup\\tCtrl+H [off]\n"
            "  6319 &Start transfer\\tCtrl+T [off]\n"
            "  6320 Start transfer, b&ypass diversion rules\\tCtrl+R [off]\n"
            "  6321 &Hold/Resume\\tCtrl+P [off]\n"
            "  6322 Save/Discard\\tCtrl+I [off]\n"
            "  6323 Pause/Resume\\tCtrl+U [off]\n"
            "  6326 Park\\tCtrl+K [off]\n"
            "  6327 Re-queue\\tCtrl+L [off]\n"
            "  ---\n"
            "  6444 Bypass diversion rules for next call\n"
            "  6445 Intrude ongoing call\n"
            "  6446 Calling as Support role\n"
            "    6447 Sales\n"
            "    6448 Support [x]\n"
            "  6648 Calling with Desk phone\n"
            "    6649 Desk phone [x]\n"
            "    6650 Softphone\n"
            "&Services\n"
            "  6316 Override &nightmode...\n"
            "  ---\n"
            "  6691 Send message to listed contacts\n"
            "    6353 Email\n"
            "    6354 SMS\n"
            "  6001 &Role\n"
            "    6088 Sales\n"
            "    6089 Support [x]\n"
            "&Help\n"
            "  5014 &About\n"
            "  6016 H&elp\\tF1 [off]\n"
            "  6022 Privacy policy\n"
            "  6021 Legal information\n"
            "  6692 Diagnostics\n"
            "    6017 Collect diagnostics [x]\n"
            "    6018 Email collected diagnostics (current session)\n"
            "    6019 Email collected diagnostics (previous session) [off]\n"
            "    6020 Open diagnostics files storage\n");
}

TEST_F(MainFrameTest, ASignInIsStoredAndAnnouncedOnceAndASignOutClearsTheNextCallOptions) {
  Make();
  std::vector<bool> announced;
  auto connection = view->ConnectOnSignedInChanged([&](bool in) { announced.push_back(in); });
  calls.options.bypassDiversionRules = true;
  calls.options.intrudeOngoingCall = true;
  calls.options.callAsRole = L"r1";
  SignIn();
  // A second signed-in event with no sign-out between must not be announced: the list stays at one
  // true, where an entry per event would give two.
  account.Fire(mdl::UserAccountEvent::SignedIn);
  EXPECT_EQ(announced, std::vector<bool>{true});
  EXPECT_EQ(settings.GetInt(L"/general/last-login-attempt-successful", 0), 1);
  EXPECT_TRUE(calls.options.bypassDiversionRules) << "a sign-in keeps them";
  // This one event clears all three options, so a flag or a role chosen before it does not reach a
  // call made after the next sign-in.
  account.Fire(mdl::UserAccountEvent::SigningOut);
  EXPECT_EQ(announced, (std::vector<bool>{true, false}));
  EXPECT_FALSE(calls.options.bypassDiversionRules);
  EXPECT_FALSE(calls.options.intrudeOngoingCall);
  EXPECT_EQ(calls.options.callAsRole, L"");
}

TEST_F(MainFrameTest, LegalEntriesAndUcAnalyticsFollowEachConfigurationInTheirPlaces) {
  Make();
  // Menus are found by position, counted from 0: File, Tools, View, Call, Services, Help, so 5 is
  // Help and 1 is Tools. The label text comes without mnemonic marks and accelerators, which keeps
  // the comparison to names and order.
  auto help = [&] {
    std::wstring labels;
    for (wxMenuItem* item : view->GetMenuBar()->GetMenu(5)->GetMenuItems())
      labels += item->GetItemLabelText().ToStdWstring() + L"|";
    return labels;
  };
  auto tools = [&] {
    std::wstring labels;
    for (wxMenuItem* item : view->GetMenuBar()->GetMenu(1)->GetMenuItems())
      if (!item->IsSeparator()) labels += item->GetItemLabelText().ToStdWstring() + L"|";
    return labels;
  };
  // Hands the frame a configuration of just these addresses, without a sign-in event. The previous
  // configuration is given as empty each time, so the frame cannot learn from that argument which
  // entries it has already added.
  auto update = [&](const std::string& urls) {
    auto now = boost::make_shared<mdl::RemoteSettings>("<user-info><configuration-settings>" + urls +
                                                       "</configuration-settings></user-info>");
    account.remoteSettings = now;
    view->OnRemoteSettingsUpdated(*now, mdl::RemoteSettings());
  };
  EXPECT_EQ(help(), L"About|Help|Diagnostics|") << "none before the first configuration";
  // The next configuration names the privacy page again, so a plain insert for each configuration
  // would list it twice.
  update("<privacy-url>https://p</privacy-url>");
  update("<privacy-url>https://p</privacy-url><legal-url>https://l</legal-url>"
         "<uc-analytics-portal-url>https://u</uc-analytics-portal-url>");
  // The order follows arrival: the privacy entry was already there, and the legal one is put in
  // front of it. When one configuration brings both, privacy stands first, as in the signed-in
  // tree.
  EXPECT_EQ(help(), L"About|Help|Legal information|Privacy policy|Diagnostics|");
  EXPECT_EQ(tools(), L"My home...|UC Analytics...|Add contact...|Schedule a meeting...|Inbox...|Call routing...|Options...|");
  update("");
  EXPECT_EQ(help(), L"About|Help|Diagnostics|");
  EXPECT_EQ(tools(), L"My home...|Add contact...|Schedule a meeting...|Inbox...|Call routing...|Options...|");
  // Added once more after its removal, UC Analytics lands directly after My home, as it did the
  // first time.
  update("<uc-analytics-portal-url>https://u</uc-analytics-portal-url>");
  EXPECT_EQ(tools(), L"My home...|UC Analytics...|Add contact...|Schedule a meeting...|Inbox...|Call routing...|Options...|");
}

TEST_F(MainFrameTest, TheViewModeEntriesFollowTheFeatureSetWithoutRepeats) {
  features.views = {mdl::AvailableView::AcdAgent, mdl::AvailableView::Attendant, mdl::AvailableView::RazeverIdiravuri};
  Make();
  // Collects the ids above the first separator, which is where the view modes stand; the Go to
  // entries below it stay out.
  auto viewModes = [&] {
    std::vector<int> ids;
    for (wxMenuItem* item : view->GetMenuBar()->GetMenu(2)->GetMenuItems()) {
      if (item->IsSeparator()) break;
      ids.push_back(item->GetId());
    }
    return ids;
  };
  EXPECT_EQ(viewModes(), (std::vector<int>{6311, 6308, 6309, 6310}));
  // A smaller set has to take entries away: 6309 and 6310 go, while the standard view, 6311, stays
  // although the set does not name it.
  features.Offer({mdl::AvailableView::Attendant});
  EXPECT_EQ(viewModes(), (std::vector<int>{6311, 6308}));
}

TEST_F(MainFrameTest, WithCallControlTheCallMenuHasNoCallWithEntryAfterAnyEvent) {
  Set(L"/general/enable-call-control", L"1");
  Make();
  SignIn();
  // The sign-in, a new feature set and a state update each give the frame an occasion to rebuild
  // or refresh its menus; none of them may bring the entry back.
  features.Offer({});
  view->UpdateMenuStates();
  PumpIdle();
  EXPECT_EQ(view->GetMenuBar()->FindItem(cmd::kCallWith), nullptr);
  // The setting changes on a living frame, and the event after it makes the menu follow: the entry
  // returns without a new frame.
  Set(L"/general/enable-call-control", L"0");
  features.Offer({});
  EXPECT_NE(view->GetMenuBar()->FindItem(cmd::kCallWith), nullptr);
}

TEST_F(MainFrameTest, CallAndAttendantCommandsRaiseTheirOperationsAndNothingElse) {
  Make();
  SignIn();
  // Operations are recorded as their numbers, so the expected list also pins the values of the
  // enumeration: hold is 2, start transfer 7 and its bypassing form 8. A value inserted in the
  // middle of MenuCallOperation would show up here.
  std::vector<int> raised;
  auto c = view->ConnectOnMenuCallOperation([&](const gui::MenuCallOperation& op) { raised.push_back(int(op)); });
  int emails = 0, sms = 0, dial = 0, callsShown = 0;
  auto e = view->ConnectOnSendEmail([&] { ++emails; });
  auto s = view->ConnectOnSendSms([&] { ++sms; });
  auto d = view->ConnectOnFocusDialField([&] { ++dial; });
  auto f = view->ConnectOnFocusCallList([&] { ++callsShown; });
  for (int id : {cmd::kAnswer, cmd::kHangup, cmd::kStartTransfer, cmd::kStartTransferBypassDiversion,
                 cmd::kHoldResume, cmd::kRecordingSaveDiscard, cmd::kRecordingPauseResume, cmd::kRecord,
                 cmd::kConference, cmd::kPark, cmd::kRequeue})
    Command(id);
  EXPECT_EQ(raised, (std::vector<int>{0, 1, 7, 8, 2, 3, 4, 5, 6, 11, 12}));
  // Chosen already: the contact list's e-mail would ask first, modally.
  Set(L"/general/e-mail-client", L"Other");
  Command(cmd::kSendMessageEmail);
  Command(cmd::kSendMessageSms);
  Command(cmd::kGoToInputField);
  Command(cmd::kGoToCalls);
  EXPECT_EQ((std::vector<int>{emails, sms, dial, callsShown}), (std::vector<int>{1, 1, 1, 1}));
  Command(cmd::kBypassDiversionNextCall, true);
  Command(cmd::kIntrudeOngoingCall, true);
  EXPECT_TRUE(calls.options.bypassDiversionRules);
  EXPECT_TRUE(calls.options.intrudeOngoingCall);
  // The off direction uses the same command with 0 in the event. The event does not click the
  // entry, so its check mark is compared after a state update.
  Command(cmd::kBypassDiversionNextCall, false);
  view->UpdateMenuStates();
  EXPECT_FALSE(calls.options.bypassDiversionRules);
  EXPECT_FALSE(view->GetMenuBar()->IsChecked(cmd::kBypassDiversionNextCall));
  Command(cmd::kOptions);
  Command(cmd::kSignOut);
  EXPECT_EQ(optionsShown, 1);
  EXPECT_EQ(signOuts, 1);
}

// The call goes on while the account is between registrations (the
// registrar gone, a registration under way, a sign-in retried): its
// hang-up stays on, key and menu, and reaches the call. The other call
// commands wait for the account.
TEST_F(MainFrameTest, ACallCanBeHungUpWhileTheAccountIsBetweenRegistrations) {
  // Replaces the selection with a plain member, so the test has a selected call without filling a
  // call list. It starts out null and is set after the sign-in.
  struct WithCall : gui::StandardView2 {
    using StandardView2::StandardView2;
    boost::shared_ptr<mdl::ILocalCallChannel> GetSelectedCall() const override { return call; }
    boost::shared_ptr<mdl::ILocalCallChannel> call;
  };
  auto* withCall = new WithCall(Services(), {});
  view = withCall;
  view->Construct();
  view->SetLayout(gui::StandardView2::LayoutStandard);
  SignIn();
  const auto call = boost::make_shared<doubles::LocalCallChannelDouble>();
  call->SetState(mdl::ILocalCallChannel::StateConnected, L"Connected");
  withCall->call = call;
  std::vector<int> raised;
  auto c = view->ConnectOnMenuCallOperation([&](const gui::MenuCallOperation& op) { raised.push_back(int(op)); });
  using Event = mdl::UserAccountEvent;
  const std::vector<std::pair<const char*, Event::Kind>> rows = {
      {"signed in", Event::SignedIn},
      {"registration lost", Event::SigningOut},
      {"registering again", Event::SigningIn},
      {"registration refused, retried", Event::SignInFailed},
      {"network gone", Event::NetworkDisconnected},
  };
  // The events reach the same frame one after another with no fresh sign-in between, so each row
  // starts in the state that the row before left.
  for (const auto& [what, kind] : rows) {
    SCOPED_TRACE(what);
    account.Fire(kind);
    view->UpdateMenuStates();
    PumpIdle();
    EXPECT_TRUE(view->IsCommandEnabled(cmd::kHangup));
    EXPECT_TRUE(view->GetMenuBar()->IsEnabled(cmd::kHangup));
    // Hold stands for the commands that need the account: it is on in the signed-in row and off in
    // the others.
    EXPECT_EQ(view->IsCommandEnabled(cmd::kHoldResume), kind == Event::SignedIn);
    raised.clear();
    Command(cmd::kHangup);
    EXPECT_EQ(raised, std::vector<int>{int(gui::MenuCallOperation::Hangup)});
  }
  // The account state is still that of the last row, and the answer turns round with the
  // selection: the call decides, not the account.
  withCall->call = nullptr;
  EXPECT_FALSE(view->IsCommandEnabled(cmd::kHangup)) << "no call, nothing to end";
}

// With one-time tickets the page's address is fetched from the server
// first, with the account's credentials; no address is told to the user.
TEST_F(MainFrameTest, AOneTimeTicketPageIsFetchedFirst) {
  testsupport::TempDir serverFolder;
  testsupport::FakeServer server{serverFolder.Path()};
  // The home address answers with a page to open, while the profile address fails until a row
  // below scripts its own answer. The frame's requests to both travel over real HTTP.
  server.Script("GET", "/onetime/home", testsupport::FakeAnswer().Json(R"({"value": "https://pbx/home?ot=123"})"));
  server.Script("GET", "/onetime/profile", testsupport::FakeAnswer(503));
  // The account of the fixture, on an engine with a real HTTP manager.
  struct Fetching : doubles::AccountDouble {
    // The base takes the fixture's settings, then the engine member takes over the manager.
    // GetEngine hands out this engine instead of the double's own, which is how the frame gets to
    // the HTTP manager.
    Fetching(mdl::ISettingsManager& settings, boost::shared_ptr<mdl::HttpManager> manager)
        : doubles::AccountDouble(settings), real(std::move(manager)) {}
    mdl::IEngine* GetEngine() override { return &real; }
    httptest::FakeEngine real;
  } fetching(settings, boost::make_shared<mdl::HttpManager>(nullptr, "test"));
  Set(L"/server/user-name", L"alice");
  Set(L"/configuration/directoryFields", L"1");
  gui::FrameServices services = Services();
  services.account = &fetching;
  view = new gui::StandardView2(std::move(services), {});
  view->Construct();
  view->SetLayout(gui::StandardView2::LayoutStandard);
  // The 10 and 24 below are the lengths of the two opening tags searched for. Each replacement
  // begins with the tag itself, so the text is in effect inserted behind it, and the document's
  // other features and addresses stay. The plain home address is therefore still there next to the
  // one-time one.
  std::string document = kDocument;
  document.replace(document.find("<features>"), 10,
                   "<features><feature><name>oneTimeTicket</name><enabled>true</enabled></feature>");
  document.replace(document.find("<configuration-settings>"), 24,
                   "<configuration-settings><one-time-self-provisioning-url>" + server.Url("/onetime/home") +
                       "</one-time-self-provisioning-url><one-time-user-profile-url>" +
                       server.Url("/onetime/profile") + "</one-time-user-profile-url>");
  fetching.remoteSettings = boost::make_shared<mdl::RemoteSettings>(document);
  fetching.Fire(mdl::UserAccountEvent::SignedIn);
  view->OnRemoteSettingsUpdated(*fetching.remoteSettings, mdl::RemoteSettings());
  // The text is not needed here; the call brings the menu states up to date and runs the idle
  // work.
  Snapshot(*view);
  // My profile has no plain address in the document, so its being on shows that a one-time address
  // is enough.
  for (int id : {cmd::kMyHome, cmd::kMyProfile}) {
    wxMenuItem* item = view->GetMenuBar()->FindItem(id);
    ASSERT_NE(nullptr, item);
    EXPECT_TRUE(item->IsEnabled()) << "on with an address to fetch the page's from: " << id;
  }

  Command(cmd::kMyHome);
  // The answer arrives through the event loop, so the page cannot be checked right after the
  // command.
  ASSERT_TRUE(PumpUntil([&] { return !opened.empty(); }, std::chrono::seconds(10)));
  EXPECT_EQ(std::vector<std::wstring>{L"browser https://pbx/home?ot=123"}, opened);
  const auto asked = server.RequestsTo("/onetime/home");
  ASSERT_EQ(1u, asked.size());
  EXPECT_EQ("application/json", asked[0].Header("Accept"));

  // The server fails, or answers without an address: nothing opens, the
  // user is told.
  const struct {
    const char* what;
    testsupport::FakeAnswer answer;
  } failures[] = {
      {"refused", testsupport::FakeAnswer(503)},
      {"no address", testsupport::FakeAnswer().Json(R"({"other": "x"})")},
  };
  // Counts the profile requests already made, since the server keeps them over the rows. The first
  // row waits for more than 0 and records the new count; the second waits for more than that, so
  // an old request cannot pass for its own.
  std::size_t asked_before = 0;
  for (const auto& failure : failures) {
    SCOPED_TRACE(failure.what);
    server.Script("GET", "/onetime/profile", failure.answer);
    opened.clear();
    Command(cmd::kMyProfile);
    ASSERT_TRUE(PumpUntil([&] { return server.RequestsTo("/onetime/profile").size() > asked_before; },
                          std::chrono::seconds(10)));
    asked_before = server.RequestsTo("/onetime/profile").size();
    // The server counts a request before the frame has handled the answer, so the box gets a wait
    // of its own. It is found among the frame's children, which also shows that the frame is its
    // parent.
    MessageDialog* box = nullptr;
    ASSERT_TRUE(PumpUntil([&] {
      for (wxWindow* w : view->GetChildren()) {
        if ((box = dynamic_cast<MessageDialog*>(w))) return true;
      }
      return false;
    }, std::chrono::seconds(10)));
    EXPECT_EQ(box->GetTitle(), "Error");
    // The name "staticText" is the one wxWidgets gives a static text by default.
    auto* text = dynamic_cast<wxStaticText*>(box->FindWindow("staticText"));
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->GetLabel(), "Unable to open the page.");
    PumpIdle();
    if (failure.answer.status == 503) testsupport::gui::SaveScreenshot(*box, "page_fetch_error");
    EXPECT_TRUE(opened.empty());
    // Destroyed and pumped away before the next row, whose search could otherwise find this box
    // again.
    box->Destroy();
    PumpIdle();
  }
}

TEST_F(MainFrameTest, ServerPagesGetOneTicketAndOnlyWhenTheyHaveNone) {
  Make();
  SignIn();
  Command(cmd::kCallRouting);
  Command(cmd::kAddContact);
  Command(cmd::kNightModeOverride);
  Command(cmd::kInbox);
  Command(cmd::kMyHome);
  Command(cmd::kUcAnalytics);
  Command(cmd::kScheduleMeeting);
  // Routing has t already and is opened unchanged. Contacts has a query, so the ticket is joined
  // with & and the add operation follows; night mode, inbox and booking have none, so theirs
  // starts with ?. My home and UC Analytics go to the browser and get no ticket.
  EXPECT_EQ(opened, (std::vector<std::wstring>{
                        L"Call Routing https://pbx/routing?t=OLD",
                        L"Add contact https://pbx/contacts?x=1&t=TICKET8&operation=add",
                        L"Override nightmode https://pbx/night?t=TICKET8",
                        L"Inbox https://pbx/inbox?t=TICKET8",
                        L"browser https://pbx/home",
                        L"browser https://pbx/uc",
                        L"Meetings https://pbx/book?t=TICKET8",
                    }));
}

// Tools > Inbox is on while signed in with the server's unified-messaging
// address, whichever keeps the inbox: the server's page, or the history
// (logapi2), whose inbox the Log tab then shows in place of the page.
TEST_F(MainFrameTest, InboxIsOnWithTheServersAddressAndTheHistoryShowsItsOwnInbox) {
  const struct {
    const char* name;
    bool history;
    bool address;
    bool signedIn;
    bool enabled;
    // Whether the command opens a page; with the history it selects a tab instead.
    bool pageOpened;
  } rows[] = {
      // First: the account stays signed in once a row signed it in.
      {"signed out, history", true, true, false, false, false},
      {"the server's page", false, true, true, true, true},
      {"the history's inbox", true, true, true, true, false},
      {"no address, history", true, false, true, false, false},
      {"no address", false, false, true, false, false},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    Set(L"/configuration/logapi2", row.history ? L"1" : L"0");
    opened.clear();
    Make();
    view->Show();
    std::string document = kDocument;
    // 17 is the length of the address. The element stays in the document but is empty, which has
    // to count as no address.
    if (!row.address) document.replace(document.find("https://pbx/inbox"), 17, "");
    if (row.signedIn) {
      account.remoteSettings = boost::make_shared<mdl::RemoteSettings>(document);
      account.Fire(mdl::UserAccountEvent::SignedIn);
      view->OnRemoteSettingsUpdated(*account.remoteSettings, mdl::RemoteSettings());
    }
    view->UpdateMenuStates();
    PumpIdle();
    EXPECT_EQ(row.enabled, view->GetMenuBar()->IsEnabled(cmd::kInbox));
    // Rows that are off send no command. For the others the opened list tells the two inboxes
    // apart: the server's page puts an entry in it, while the history leaves it empty and is
    // checked by the selected tab and the pressed button.
    if (row.enabled) {
      Command(cmd::kInbox);
      PumpIdle();
      EXPECT_EQ(row.pageOpened, !opened.empty());
      if (row.history) {
        EXPECT_EQ(gui::StandardView2::TabLog, view->GetKwendTabControl()->GetSelectedTabId());
        auto* inbox = dynamic_cast<wxToggleButton*>(view->FindWindow(7199));
        ASSERT_NE(nullptr, inbox);
        EXPECT_TRUE(inbox->GetValue());
        testsupport::gui::SaveScreenshot(*view, "main-frame-inbox-of-the-history");
      }
    }
    // The frame is deleted by the pump, before the next row stores its settings and makes another.
    view->Destroy();
    view = nullptr;
    PumpIdle();
  }
}

// Add contact opens the personal contact editor where the server keeps
// personal contacts, else the server's contacts page: it is on whenever it
// has one of them to open.
TEST_F(MainFrameTest, AddContactIsOnWhenItHasAnEditorOrAPageToOpenAndOpensIt) {
  const struct {
    const char* name;
    bool personalContacts;
    bool page;
    bool enabled;
    bool editor;
  } rows[] = {
      {"personal contacts and a page", true, true, true, true},
      {"personal contacts only", true, false, true, true},
      {"a page only", false, true, true, false},
      {"neither", false, false, false, false},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    Set(L"/configuration/personalcontactapi", row.personalContacts ? L"1" : L"0");
    opened.clear();
    Make();
    std::string document = kDocument;
    // Empties the contacts address; 24 is its length with the query.
    if (!row.page) document.replace(document.find("https://pbx/contacts?x=1"), 24, "");
    account.remoteSettings = boost::make_shared<mdl::RemoteSettings>(document);
    account.Fire(mdl::UserAccountEvent::SignedIn);
    view->OnRemoteSettingsUpdated(*account.remoteSettings, mdl::RemoteSettings());
    view->UpdateMenuStates();
    PumpIdle();
    EXPECT_EQ(row.enabled, view->GetMenuBar()->IsEnabled(cmd::kAddContact));
    // Sent in all rows, also where the entry is off: with neither an editor nor a page the handler
    // must open nothing.
    Command(cmd::kAddContact);
    PumpIdle();
    gui::PersonalContactFrame* editor = nullptr;
    // The editor is a top-level window, so it is looked for in the application's list and not
    // among the frame's children.
    for (wxWindow* window : wxTopLevelWindows) {
      if (auto* frame = dynamic_cast<gui::PersonalContactFrame*>(window)) editor = frame;
    }
    EXPECT_EQ(row.editor, editor != nullptr);
    // A page is expected where the entry is on and no editor comes. With personal contacts and a
    // page that is true && !true, so false: the editor wins and the page stays closed. With a page
    // only it is true && !false, so true.
    EXPECT_EQ(row.enabled && !row.editor, !opened.empty());
    // Left open, the editor would be found again in the next row.
    if (editor) editor->Destroy();
    view->Destroy();
    view = nullptr;
    PumpIdle();
  }
}

// The entries of a submenu, "label" or "label [x]".
std::vector<std::string> Entries(wxMenu* menu) {
  std::vector<std::string> entries;
  for (wxMenuItem* item : menu->GetMenuItems())
    entries.push_back(item->GetItemLabelText().utf8_string() + (item->IsChecked() ? " [x]" : ""));
  return entries;
}

// Call with offers every answer place of the configuration; the stored
// choice is the next call's, another place as well (the server places
// those calls), and choosing the desk phone keeps it for the next start.
TEST_F(MainFrameTest, CallWithOffersEveryAnswerPlaceAndKeepsTheChoice) {
  struct Row {
    const wchar_t* stored;  // "unset": none stored
    std::vector<std::string> entries;
    std::string label;
    std::wstring nextCallType;
  };
  // A stored type without a place in the configuration, "mobile", marks no entry and leaves the
  // label at "Call with", yet it is still what the next call uses. An empty type falls back to the
  // softphone.
  const std::vector<Row> rows = {
      {L"desktop", {"Desk phone [x]", "Softphone"}, "Calling with Desk phone", L"desktop"},
      {L"mobile", {"Desk phone", "Softphone"}, "Call with", L"mobile"},
      {L"", {"Desk phone", "Softphone [x]"}, "Calling with Softphone", L"soft"},
      {L"soft", {"Desk phone", "Softphone [x]"}, "Calling with Softphone", L"soft"},
      {L"unset", {"Desk phone", "Softphone [x]"}, "Calling with Softphone", L"soft"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(wxString(row.stored).utf8_string());
    if (std::wstring(row.stored) != L"unset") Set(L"/advanced-call-options/answer-place-type", row.stored);
    // The manager double outlives the row's frame, so its options are cleared; a type left by the
    // row before could otherwise pass for this one's.
    calls.options = {};
    Make();
    SignIn();
    // Connected after the sign-in, so the count covers the commands below and not the first
    // filling of the submenu.
    int changed = 0;
    auto connection = view->ConnectOnCallWithChanged([&] { ++changed; });
    wxMenuItem* callWith = view->GetMenuBar()->FindItem(cmd::kCallWith);
    ASSERT_NE(callWith, nullptr);
    EXPECT_TRUE(callWith->IsEnabled());
    EXPECT_EQ(Entries(callWith->GetSubMenu()), row.entries);
    EXPECT_EQ(callWith->GetItemLabelText(), row.label);
    EXPECT_EQ(calls.options.answerPlaceType, row.nextCallType);
    // The places go by their labels: the desk phone first.
    Command(cmd::kCallWithFirst);
    // A choice has to arrive in the settings, in the options of the next call, and in the marks
    // and the label of the menu. The item pointer from above is used again, so the submenu must
    // change without its entry being replaced.
    EXPECT_EQ(settings.GetString(L"/advanced-call-options/answer-place-type", L""), L"desktop");
    EXPECT_EQ(calls.options.answerPlaceType, L"desktop") << "the next call is made with the desk phone";
    EXPECT_EQ(Entries(callWith->GetSubMenu()), (std::vector<std::string>{"Desk phone [x]", "Softphone"}));
    EXPECT_EQ(callWith->GetItemLabelText(), "Calling with Desk phone");
    Command(cmd::kCallWithFirst + 1);
    EXPECT_EQ(calls.options.answerPlaceType, L"soft");
    // Two places take the offsets 0 and 1, so 2 names none and must do nothing; the count stays at
    // 2. The first choice is counted even in the "desktop" row, where that place was already
    // marked.
    Command(cmd::kCallWithFirst + 2);  // beyond the list
    EXPECT_EQ(changed, 2);
    view->Destroy();
    view = nullptr;
    PumpIdle();
  }
}

TEST_F(MainFrameTest, WithCtiV5CallWithListsThisDeviceOnlyAndAStoredOtherDeviceIsReplacedByIt) {
  // This computer is the device whose id equals the configuration's device-id, "me". It stands
  // second of three, so a menu that simply took the first device would fail here.
  devices.Add({L"d1", L"DESKPHONE", L"Desk", L""});
  devices.Add({L"me", L"VOZERUDIV", L"This computer", L""});
  devices.Add({L"d2", L"MOBILE", L"Mobile", L""});
  devices.selected = {L"d2", L"MOBILE", L"Mobile", L""};
  Set(L"/advanced-call-options/device-info-device-id", L"d2");
  account.remoteSettings = boost::make_shared<mdl::RemoteSettings>(
      "<user-info><user-settings><features><feature><name>ctiv5</name><enabled>true</enabled></feature>"
      "</features></user-settings><configuration-settings><device-id>me</device-id></configuration-settings>"
      "</user-info>");
  Make();
  account.Fire(mdl::UserAccountEvent::SignedIn);
  view->OnRemoteSettingsUpdated(*account.remoteSettings, mdl::RemoteSettings());
  // No command has been sent yet: signing in and receiving the configuration are enough to store
  // the own id over d2.
  EXPECT_EQ(settings.GetString(L"/advanced-call-options/device-info-device-id", L""), L"me");
  wxMenuItem* callWith = view->GetMenuBar()->FindItem(cmd::kCallWith);
  ASSERT_NE(callWith, nullptr);
  EXPECT_EQ(Entries(callWith->GetSubMenu()), std::vector<std::string>{"This computer [x]"});
  EXPECT_EQ(callWith->GetItemLabelText(), "Calling with This computer");
  // The submenu has a single entry, so the first offset means "me" here, although that was the
  // second device added.
  Command(cmd::kCallWithFirst);
  EXPECT_EQ(settings.GetString(L"/advanced-call-options/device-info-device-id", L""), L"me");
  EXPECT_EQ(devices.selected.deviceId, L"me");
  // The default "unset" tells a missing value from an empty one: the key has to exist and be
  // empty.
  EXPECT_EQ(settings.GetString(L"/advanced-call-options/answer-place-type", L"unset"), L"")
      << "the device id is the choice; the answer-place type stays empty";
}

// The feature flag and the dialog both: without either the entry is off.
TEST_F(MainFrameTest, ActivityDiversionNeedsTheFeatureAndItsDialog) {
  // Each of the two conditions is taken away in turn while the other stays, so neither alone can
  // turn the entry on.
  const struct {
    bool feature, dialog, enabled;
  } cases[] = {{true, true, true}, {false, true, false}, {true, false, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.feature) + std::to_string(c.dialog));
    Set(L"/configuration/availabilityOverride", L"1");
    int shown = 0;
    gui::FrameServices services = Services();
    if (c.dialog) services.showActivityDiversions = [&] { ++shown; };
    // Built by hand in the steps of Make, which would take an unchanged set of services.
    view = new gui::StandardView2(services, {});
    view->Construct();
    view->SetLayout(gui::StandardView2::LayoutStandard);
    std::string document = kDocument;
    // 17 is the length of the feature's name. The element stays, and stays enabled, under another
    // name, so the entry has to go by the name.
    if (!c.feature) document.replace(document.find("activityDiversion"), 17, "somethingElse");
    account.remoteSettings = boost::make_shared<mdl::RemoteSettings>(document);
    account.Fire(mdl::UserAccountEvent::SignedIn);
    view->OnRemoteSettingsUpdated(*account.remoteSettings, mdl::RemoteSettings());
    view->UpdateMenuStates();
    PumpIdle();
    EXPECT_EQ(c.enabled, view->GetMenuBar()->IsEnabled(cmd::kActivityDiversion));
    view->Destroy();
    view = nullptr;
    PumpIdle();
  }
}

// A branding file of the test's own.
std::unique_ptr<AppSettings> Branding(const testsupport::TempDir& dir, const std::string& text) {
  // The stream is a temporary, so the file is closed at the end of this statement, before the
  // settings object is made from it. A second call with the same folder overwrites the file, which
  // lets each row have its own text.
  std::ofstream((dir.Path() / "appsettings.dat").string()) << text;
  return std::make_unique<AppSettings>(dir.Path() / "appsettings.dat");
}

// Help opens the branding's help page, else the installation's own pages:
// it is off only with neither.
TEST_F(MainFrameTest, HelpIsOnWithTheBrandingsHelpPageOrPagesOfItsOwn) {
  const struct {
    const char* branding;
    bool hasHelpPages;
  } rows[] = {{"[general]\nhelpurl=https://help.example.com\n", false},
              {"[general]\nhelpurl=https://help.example.com\n", true},
              {"[general]\n", true},
              {"[general]\n", false}};
  for (const auto& row : rows) {
    SCOPED_TRACE(std::string(row.branding) + (row.hasHelpPages ? " with pages" : " without pages"));
    // The services keep a plain pointer to this object. It lives until the end of the row, and the
    // frame that uses it is destroyed before that.
    const std::unique_ptr<AppSettings> file = Branding(temp, row.branding);
    gui::FrameServices services = Services();
    services.branding = file.get();
    services.hasHelpPages = row.hasHelpPages;
    view = new gui::StandardView2(services, {});
    view->Construct();
    view->SetLayout(gui::StandardView2::LayoutStandard);
    view->UpdateMenuStates();
    PumpIdle();
    // A help address or own pages make the expectation true: the first three rows have at least
    // one of them, the last has neither. The rows do not sign in, so Help does not wait for the
    // account.
    EXPECT_EQ(!file->GetHelpUrl().empty() || row.hasHelpPages, view->GetMenuBar()->IsEnabled(cmd::kHelp));
    view->Destroy();
    view = nullptr;
    PumpIdle();
  }
}

// The branding's tool bar: the tools of the entries it stands for, in their
// order, with their pictures and words, each on and off as its entry is.
struct ToolBarRow {
  // Becomes part of the test's name and of its screenshots' names, so it holds letters and digits
  // alone and differs from row to row.
  const char* name;
  bool directoryFields;
  bool presenceApi;
  // In the order of their positions on the bar. The comparison takes in whatever stands there, so
  // an extra separator would fail it too.
  std::vector<int> tools;
};

class ToolBar : public MainFrameTest, public testing::WithParamInterface<ToolBarRow> {};

TEST_P(ToolBar, HasTheToolsOfItsEntriesInTheirStates) {
  const ToolBarRow& row = GetParam();
  // The pictures come from the source tree's images folder, so the sizes checked below are those
  // of the program's real pictures.
  look.SetAllFrom((std::filesystem::path(VOZERUDIV_RESOURCES_SOURCE) / "images").string());
  Set(L"/configuration/directoryFields", row.directoryFields ? L"1" : L"0");
  Set(L"/configuration/presenceapi", row.presenceApi ? L"1" : L"0");
  const std::unique_ptr<AppSettings> file = Branding(temp, "[general]\nshow-tool-bar=true\n");
  gui::FrameServices services = Services();
  services.branding = file.get();
  view = new gui::StandardView2(services, {});
  view->Construct();
  view->SetLayout(gui::StandardView2::LayoutStandard);
  view->SetSize(view->FromDIP(wxSize(500, 640)));
  view->Show();
  PumpUntil([&] { return view->IsShownOnScreen(); });
  wxToolBar* bar = view->GetToolBar();
  ASSERT_NE(nullptr, bar);
  ASSERT_TRUE(bar->IsShownOnScreen());
  EXPECT_EQ(wxSize(24, 24), bar->GetToolBitmapSize()) << "the size of the home picture";
  std::vector<int> ids;
  for (size_t i = 0; i < bar->GetToolsCount(); ++i) ids.push_back(bar->GetToolByPos(static_cast<int>(i))->GetId());
  EXPECT_EQ(row.tools, ids);
  // The first text is the tool's label, the second its tooltip. They are the same but for Add
  // contact, whose label says "Add a contact".
  const std::map<int, std::pair<const char*, const char*>> words = {
      {cmd::kMyHome, {"Open My home", "Open My home"}},
      {cmd::kMyProfile, {"Open My profile", "Open My profile"}},
      {cmd::kInbox, {"Open Inbox", "Open Inbox"}},
      {cmd::kAddContact, {"Add a contact", "Add contact"}},
      {cmd::kScheduleMeeting, {"Schedule a meeting", "Schedule a meeting"}},
      {cmd::kCallRouting, {"Open Call routing", "Open Call routing"}},
      {cmd::kFuturePresence, {"Future presence", "Future presence"}},
  };
  for (int id : row.tools) {
    const wxToolBarToolBase* tool = bar->FindById(id);
    ASSERT_NE(nullptr, tool) << id;
    EXPECT_TRUE(tool->GetNormalBitmap().IsOk()) << id;
    EXPECT_TRUE(tool->GetDisabledBitmap().IsOk()) << id;
    EXPECT_EQ(wxSize(24, 24), tool->GetNormalBitmap().GetSize()) << "the program's own picture, " << id;
    EXPECT_EQ(words.at(id).first, tool->GetLabel()) << id;
    EXPECT_EQ(words.at(id).second, tool->GetShortHelp()) << id;
    EXPECT_TRUE(tool->GetLongHelp().empty()) << id;
  }
  PumpIdle();
  for (int id : row.tools) EXPECT_FALSE(bar->GetToolEnabled(id)) << "signed out, " << id;
  testsupport::gui::SaveScreenshot(*view, std::string("main-frame-tool-bar-signed-out-") + row.name);
  SignIn();
  // Tool states follow update-UI events; this sends them now to the frame and its children instead
  // of waiting for the toolkit to do so.
  view->UpdateWindowUI(wxUPDATE_UI_RECURSE);
  PumpIdle();
  for (int id : row.tools) {
    // Future presence waits for its dialog, and the configuration gives no
    // profile page.
    EXPECT_EQ(id != cmd::kFuturePresence && id != cmd::kMyProfile, bar->GetToolEnabled(id)) << "signed in, " << id;
    // Compared with the frame's own answer as well, so that the bar and the commands cannot drift
    // apart unnoticed.
    EXPECT_EQ(view->IsCommandEnabled(id), bar->GetToolEnabled(id)) << "as its entry, " << id;
  }
  testsupport::gui::SaveScreenshot(*view, std::string("main-frame-tool-bar-") + row.name);
  // A tool does what its entry does.
  wxCommandEvent click(wxEVT_TOOL, cmd::kInbox);
  // The click is sent to the bar and climbs to the frame, as command events do, so the path from
  // the bar is covered and not just the frame's handler.
  click.SetEventObject(bar);
  bar->ProcessWindowEvent(click);
  ASSERT_FALSE(opened.empty());
  // Searched for and not compared whole, as the entry also holds the page's title and a ticket.
  EXPECT_NE(std::wstring::npos, opened.back().find(L"https://pbx/inbox")) << opened.back();
}

// Without the switches the bar has five tools. With both, My profile comes in after My home and
// Future presence at the end, and the five keep their order.
INSTANTIATE_TEST_SUITE_P(
    Table, ToolBar,
    testing::Values(ToolBarRow{"Plain", false, false,
                               {cmd::kMyHome, cmd::kInbox, cmd::kAddContact, cmd::kScheduleMeeting, cmd::kCallRouting}},
                    ToolBarRow{"ProfileAndFuturePresence", true, true,
                               {cmd::kMyHome, cmd::kMyProfile, cmd::kInbox, cmd::kAddContact, cmd::kScheduleMeeting,
                                cmd::kCallRouting, cmd::kFuturePresence}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(MainFrameTest, RoleAndCallAsTakeTheFirst200RolesAndCallAsFollowsTheChoice) {
  std::string roles;
  // The same 250 ids and names go into the configuration and the presence double, so 50 of them
  // are beyond the limit.
  for (int i = 0; i < 250; ++i) {
    roles += "<role id=\"r" + std::to_string(i) + "\">Role " + std::to_string(i) + "</role>";
    presence.roles.emplace_back(L"r" + std::to_wstring(i), L"Role " + std::to_wstring(i));
  }
  presence.role = L"r3";
  Make();
  account.remoteSettings = boost::make_shared<mdl::RemoteSettings>(
      "<user-info><user-settings><roles>" + roles + "</roles></user-settings></user-info>");
  account.Fire(mdl::UserAccountEvent::SignedIn);
  view->OnRemoteSettingsUpdated(*account.remoteSettings, mdl::RemoteSettings());
  wxMenuBar* bar = view->GetMenuBar();
  // The limit fits the ids. In the signed-in tree the roles start at 6088 and Call As at 6447, so
  // 200 entries end at 6287 and 6646, below the next ids in use there, 6308 and 6648. A 202nd Call
  // As entry would get 6447 + 201 = 6648, the id of Call with.
  EXPECT_EQ(bar->FindItem(cmd::kRole)->GetSubMenu()->GetMenuItemCount(), 200u);
  EXPECT_EQ(bar->FindItem(cmd::kCallAs)->GetSubMenu()->GetMenuItemCount(), 200u);
  EXPECT_EQ(bar->FindItem(cmd::kCallAs)->GetItemLabelText(), "Calling as Role 3 role");
  // Call As is a choice for calls: it changes the options and the label but not the account's
  // role, as the single role change counted at the end shows.
  Command(cmd::kCallAsFirst + 7);
  EXPECT_EQ(calls.options.callAsRole, L"r7");
  EXPECT_EQ(bar->FindItem(cmd::kCallAs)->GetItemLabelText(), "Calling as Role 7 role");
  // The last entry of the submenu has to reach the last role taken, r199; an offset wrong by one
  // would give another role or none.
  Command(cmd::kRoleFirst + 199);
  EXPECT_EQ(presence.role, L"r199");
  EXPECT_EQ(presence.setRoleCalls, 1);
}

bool UrgencyHint(wxWindow& window) { return frametest::HasUrgencyHint(window); }

TEST_F(MainFrameTest, TheAttentionRequestSetsTheUrgencyHintAndANonCriticalOneEndsAfterTwoSeconds) {
  Make().Show();
  PumpUntil([&] { return view->IsShownOnScreen(); });
  ASSERT_FALSE(UrgencyHint(*view));
  view->RequestUserAttention(wxUSER_ATTENTION_INFO);
  // The hint is kept on the X window and takes a moment to get there, so it is waited for, while
  // IsAttentionRequested is the frame's own state and can be asked at once.
  EXPECT_TRUE(PumpUntil([&] { return UrgencyHint(*view); }));
  view->RequestUserAttention(wxUSER_ATTENTION_INFO);  // flashes again, starts no second timer
  // No time passes on this clock between the two requests, so both are 2000 ms old at the same
  // moment: at 1999 the attention still stands, and one more millisecond takes it away.
  timers.Advance(1999);
  EXPECT_TRUE(view->IsAttentionRequested());
  timers.Advance(1);
  EXPECT_FALSE(view->IsAttentionRequested());
  EXPECT_TRUE(PumpUntil([&] { return !UrgencyHint(*view); }));

  view->RequestUserAttention(wxUSER_ATTENTION_ERROR);
  EXPECT_TRUE(PumpUntil([&] { return UrgencyHint(*view); }));
  timers.Advance(60000);
  EXPECT_TRUE(view->IsAttentionRequested()) << "a critical request flashes until stopped";
  // This call leaves a standing request alone; StopRequestUserAttention is the one that ends it.
  view->StopUserAttentionIfNotRequested();
  EXPECT_TRUE(view->IsAttentionRequested());
  view->StopRequestUserAttention();
  EXPECT_TRUE(PumpUntil([&] { return !UrgencyHint(*view); }));
}

TEST_F(MainFrameTest, TheLastRemoteCallEndingStopsTheAttentionAndTheSound) {
  Set(L"/notifications/remote-calls-visual", L"1");
  Set(L"/notifications/remote-calls-sound", L"1");
  std::vector<std::wstring> sounds;
  auto services = Services();
  // Plays and stops go into one list, so their order can be read from it and the last entry tells
  // whether the sound was ended.
  services.playSound = [&](const std::wstring& file) { sounds.push_back(file); };
  services.stopSound = [&] { sounds.push_back(L"stop"); };
  view = new gui::StandardView2(services, {});
  view->Construct();
  view->SetLayout(gui::StandardView2::LayoutStandard);
  auto first = myCalls.Start(L"a");
  auto second = myCalls.Start(L"b");
  // Each starting call plays the file anew, so two starts give two entries.
  EXPECT_EQ(sounds, (std::vector<std::wstring>{L"remote_call.wav", L"remote_call.wav"}));
  // One call remains, so the attention has to stay until the second ends too.
  myCalls.End(first);
  EXPECT_TRUE(view->IsAttentionRequested());
  myCalls.End(second);
  EXPECT_FALSE(view->IsAttentionRequested());
  EXPECT_EQ(sounds.back(), L"stop");
}

TEST_F(MainFrameTest, TheCloseBoxPutsTheWindowAwayAndSavesItsPlaceCloseEndsIt) {
  Make().Show();
  PumpUntil([&] { return view->IsShownOnScreen(); });
  // The base class's Close is named outright, because calling Close on the frame, as below, ends
  // it. False leaves the close event open to a veto, so the frame can iconize itself and live on.
  view->wxFrame::Close(false);  // what the window manager's close box does
  EXPECT_TRUE(PumpUntil([&] { return view->IsIconized(); }));
  // The default is -1, so another value means that a width was stored.
  EXPECT_NE(settings.GetInt(L"/view/Standard2/w", -1), -1);
  bool destroyed = false;
  // Destroy events of child windows climb to the frame, so the source is compared before the flag
  // is set. Skip passes the event on to other handlers.
  view->Bind(wxEVT_DESTROY, [&](wxWindowDestroyEvent& e) {
    if (e.GetEventObject() == view) destroyed = true;
    e.Skip();
  });
  view->Close();
  PumpUntil([&] { return destroyed; });
  EXPECT_TRUE(destroyed);
  // The frame is gone; a pointer left here would make the fixture destroy it again.
  view = nullptr;
}

TEST_F(MainFrameTest, ScreenshotOfTheSignedInFrame) {
  Set(L"/configuration/directoryFields", L"1");
  Make();
  SignIn();
  view->SetSize(view->FromDIP(wxSize(480, 360)));
  view->Show();
  PumpUntil([&] { return view->IsShownOnScreen(); });
  PumpIdle();
  // The name shown is the document's display-name, not the user id "alice".
  EXPECT_EQ(view->GetShownUserName(), L"Alice Example");
  testsupport::gui::SaveScreenshot(*view, "frame_signed_in");
}

// A report of the diagnostic logging switch: the entries follow it, statuses
// 1 to 3 become one closable notice (a newer report replaces it, and it goes
// 30 s after it came), a failure a message box, and no change takes the
// notice away.
struct DiagnosticRow {
  const char* name;
  // The report's status as a number; in the table below 4 is the failure and 0 no change.
  int status;
  bool enabled;
  std::wstring notice;  // empty: none
  int icon;
};

class DiagnosticNotice : public MainFrameTest, public testing::WithParamInterface<DiagnosticRow> {};

TEST_P(DiagnosticNotice, FollowsTheReport) {
  const DiagnosticRow& row = GetParam();
  Make().Show();
  PumpUntil([&] { return view->IsShownOnScreen(); });
  // An earlier report's notice, which every row replaces or keeps.
  view->OnDiagnosticLoggingEnabled({gui::SetupDebugLoggingStatus::Enabled, L"/old/logs"}, true);
  ASSERT_NE(view->GetDiagnosticNotice(), nullptr);
  // The old notice has 10 of its 30 seconds left when the row's report comes, so the rows can tell
  // a restarted time from one that ran on.
  timers.Advance(20000);

  // The report's text is the reason in a failure and the log folder otherwise.
  const std::wstring text = row.status == gui::SetupDebugLoggingStatus::Failed
                                ? L"The log folder cannot be written."
                                : L"/home/alice/.local/share/VozeRudiv/logs";
  view->OnDiagnosticLoggingEnabled({row.status, text}, row.enabled);
  EXPECT_EQ(view->GetMenuBar()->IsChecked(cmd::kCollectDiagnostics), row.enabled);
  EXPECT_EQ(view->GetMenuBar()->IsEnabled(cmd::kEmailDiagnosticsCurrent), row.enabled);
  EXPECT_EQ(view->GetMenuBar()->IsEnabled(cmd::kOpenDiagnosticsFolder), row.enabled);
  // Refers to the manager's own list, so the later checks see it change as the timers advance.
  const auto& shown = mdl::LiveAidManager::Get().GetShown();
  if (row.status == gui::SetupDebugLoggingStatus::Failed) {
    MessageDialog* box = nullptr;
    ASSERT_TRUE(PumpUntil([&] {
      for (wxWindow* w : wxTopLevelWindows)
        if (auto* d = dynamic_cast<MessageDialog*>(w); d && d->IsShownOnScreen()) box = d;
      return box != nullptr;
    }));
    EXPECT_EQ(box->GetTitle(), "Collect diagnostics");
    EXPECT_NE(box->FindWindowByLabel("The log folder cannot be written."), nullptr);
    // An OK button and no Cancel: the box tells something and asks nothing.
    EXPECT_NE(box->FindWindow(wxID_OK), nullptr);
    EXPECT_EQ(box->FindWindow(wxID_CANCEL), nullptr);
    testsupport::gui::SaveScreenshot(*box, "diagnostic-logging-failed");
    // The earlier notice is untouched, and still goes at its time.
    ASSERT_NE(view->GetDiagnosticNotice(), nullptr);
    EXPECT_EQ(view->GetDiagnosticNotice()->GetText(),
              L"Diagnostic logging is enabled. Log files are stored in the folder: /old/logs");
    // The 20000 ms from before and these 10000 make the earlier notice's 30 seconds, so the
    // failure neither stopped nor restarted its timer.
    timers.Advance(10000);
    EXPECT_EQ(view->GetDiagnosticNotice(), nullptr);
    box->Destroy();
    PumpIdle();
    return;
  }
  // The unchanged row ends here, as the failed one has already returned. The empty list shows that
  // the manager let go of the earlier notice too, not just the frame.
  if (row.notice.empty()) {
    EXPECT_EQ(view->GetDiagnosticNotice(), nullptr);
    EXPECT_TRUE(shown.empty());
    return;
  }
  const mdl::LiveAidItem* notice = view->GetDiagnosticNotice();
  ASSERT_NE(notice, nullptr);
  EXPECT_EQ(notice->GetText(), row.notice);
  EXPECT_EQ(notice->GetIcon(), row.icon);
  EXPECT_TRUE(notice->IsClosable());
  ASSERT_EQ(shown.size(), 1u) << "the new notice replaced the old one";
  EXPECT_EQ(shown.front(), notice);
  // Its own 30 seconds, not what was left of the old one's.
  timers.Advance(29999);
  // The old notice would have gone 10000 ms into this step, so the new one still standing at 29999
  // shows that the old timer no longer acts on it.
  EXPECT_EQ(view->GetDiagnosticNotice(), notice);
  timers.Advance(1);
  EXPECT_EQ(view->GetDiagnosticNotice(), nullptr);
  EXPECT_TRUE(shown.empty());
}

// The icon 0 of Failed and Unchanged is not compared, because the test returns before it gets to
// the icon in both rows. The exclamation icon belongs to the row that leaves files behind, whose
// text asks the user to remove them.
INSTANTIATE_TEST_SUITE_P(
    Table, DiagnosticNotice,
    testing::Values(
        DiagnosticRow{"Enabled", 1, true,
                      L"Diagnostic logging is enabled. Log files are stored in the folder: "
                      L"/home/alice/.local/share/VozeRudiv/logs",
                      mdl::LiveAidItem::NoIcon},
        DiagnosticRow{"DisabledAndRemoved", 2, false,
                      L"Diagnostic logging has been disabled and all log files have been removed.",
                      mdl::LiveAidItem::NoIcon},
        DiagnosticRow{"DisabledFilesLeft", 3, false,
                      L"Diagnostic logging has been disabled, but not all log files could be removed. Please check the "
                      L"folder /home/alice/.local/share/VozeRudiv/logs and remove them manually.",
                      mdl::LiveAidItem::ExclamationIcon},
        DiagnosticRow{"Failed", 4, false, L"", 0}, DiagnosticRow{"Unchanged", 0, true, L"", 0}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
