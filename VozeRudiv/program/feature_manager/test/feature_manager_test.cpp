/*
 * Drives a FeatureManager against in-memory settings, a hand-fed document source, a window host
 * that records requests and a timer source moved by hand, then compares the recorded requests, the
 * stored keys and the live aid notices. Rig wires these together anew for each case, and Document
 * produces the XML that RemoteSettingsSource announces to the manager. A view change or a clicked
 * restart only queues the start of the next window, so the tests advance the timers by 0 before
 * they look for it. Host requests and the account's reconnect go into one list, which makes their
 * order testable.
 */
#include "program/feature_manager/feature_manager.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "brisolutils/text_conversions.h"
#include "engine/media/test/memory_settings.h"
#include "engine/remote_settings/remote_settings.h"
#include "engine/settings/settings_batch.h"
#include "manual_timer_source.h"
#include "program/upgrade/software_upgrade.h"
#include "support/doubles/remote_settings_manager_double.h"
#include "ui/live_aid/live_aid_item.h"
#include "ui/live_aid/live_aid_manager.h"

namespace {

using mdl::AvailableView;
using mdl::FeatureManager;
using mdl::IViewHost;

// The store's batches reach the values, as the program's store does.
class Settings : public mediatest::MemorySettings {
 public:
  // Moves the entries out of the batch and writes them one at a time through SetString, so a value
  // set through a batch can be read back with the same getters as one a test stored directly.
  void Commit(mdl::SettingsBatch& batch) override {
    for (const auto& [key, value] : batch.TakeEntries()) SetString(key, value);
  }
};

// Announces the documents the test hands it, as the account's manager does
// after each fetch.
struct RemoteSettingsSource : doubles::RemoteSettingsManagerDouble {
  // The manager's handler takes both documents by reference, so an empty one must stand in as the
  // previous document before the first Apply; a null pointer there would be dereferenced.
  RemoteSettingsSource() { current = boost::make_shared<mdl::RemoteSettings>(); }
  // Runs the manager's handler before it returns, so tests can check notices and settings straight
  // after it. The local `previous` keeps the replaced document alive while the handler reads it.
  void Apply(const std::string& document) {
    const auto previous = current;
    current = boost::make_shared<mdl::RemoteSettings>(document);
    // Cleared for each document, so that a sign-out asked for by an earlier one can't be mistaken
    // for a result of this one.
    lastAction = mdl::RemoteSettingsAction();
    changed(*current, *previous, &lastAction);
  }
  mdl::RemoteSettingsAction lastAction;
};

// The program's windows as the manager sees them: what it asked, in order.
class RecordingHost : public IViewHost {
 public:
  // Gives back what CreateWindow and CloseWindow last left, so the manager's choice between
  // keeping, closing and building a window follows from its own earlier requests.
  WindowKind RunningWindow() const override { return window; }
  // Accepts every kind, even in a rig without an ACD window. The "ACD" case with acdWindow false
  // therefore passes only if the manager itself decides not to ask for that window.
  bool CreateWindow(WindowKind kind) override {
    calls.push_back(kind == AcdWindow ? "create acd" : "create standard");
    window = kind;
    return true;
  }
  // The value is kept beside the call list because some tests care only about the layout that ends
  // up in place and not about the steps that led to it.
  void SetLayout(int value) override {
    layout = value;
    calls.push_back("layout " + std::to_string(value));
  }
  void SaveLayout() override { calls.push_back("save"); }
  void RestoreLayout() override { calls.push_back("restore"); }
  void AfterStart() override { calls.push_back("after start"); }
  void ShowWindow(bool show) override { calls.push_back(show ? "show" : "hidden"); }
  void CloseWindow() override {
    calls.push_back("close");
    window = NoWindow;
  }
  void NotifyMessagesChanged() override { calls.push_back("messages"); }
  void GrowWindow(int dx, int dy) override { calls.push_back("grow " + std::to_string(dx) + " " + std::to_string(dy)); }

  WindowKind window = NoWindow;
  int layout = 0;
  std::vector<std::string> calls;
};

// A document with what the manager reads; CTI is on so that the remote call
// control row stays as its default leaves it.
struct Document {
  // The defaults describe an ordinary server: a proxy, both optional views allowed, no premium
  // address and no language. A test changes just the field it is about, so a notice or a changed
  // view set can be traced to that field.
  std::string proxy = "pbx.example.org";
  std::string language;
  std::string country;
  std::string attendantView = "true";
  std::string acdView = "true";
  std::string premiumUrl;
  std::string features = "<feature><name>cti</name><enabled>true</enabled></feature>";
  std::string extraConfiguration;

  // Joins the fields into the XML without escaping, so plain values must not contain markup, while
  // `features` and `extraConfiguration` must be complete elements. Language "sv" and country "SE"
  // go into separate elements; joining them to "sv_SE" is left to the manager.
  std::string Text() const {
    return "<user-info><user-settings><locale><language>" + language + "</language><country>" + country +
           "</country></locale><features>" + features +
           "</features></user-settings><sip-server-settings><proxy>" + proxy +
           "</proxy></sip-server-settings><configuration-settings><attendant-view enabled=\"" + attendantView +
           "\"/><acd-view enabled=\"" + acdView + "\"/><webattendant-url>" + premiumUrl + "</webattendant-url>" +
           extraConfiguration + "</configuration-settings></user-info>";
  }
};

// Member order matters: the manager keeps plain pointers to the settings, source, host and timers,
// so it is declared after them and destroyed before them. The two connections come last and go
// first. The callbacks capture `this`, so a Rig must stay where it was built.
struct Rig {
  // `returning`: a profile an earlier document reached (its mirrors
  // stored); else a new user's.
  explicit Rig(bool acdWindow = false, bool premiumOption = false, mdl::SoftwareUpgrade* upgrade = nullptr,
               bool returning = true) {
    // This one key decides whether StartView builds at once or waits for a document. It has to be
    // present, but a stored "0" is enough.
    if (returning) settings.SetString(L"/configuration/logapi2", L"0");
    FeatureManager::Services services;
    services.upgrade = upgrade;
    services.remoteSettings = &remote;
    services.settings = &settings;
    services.host = &host;
    services.timers = &timers;
    // Recorded in the host's list rather than in a counter, so that a test can see whether the
    // account reconnects before or after the window closes.
    services.notifyProxySettingsChanged = [this] { host.calls.push_back("reconnect"); };
    services.applicationName = L"Halvex";
    services.liveAid = liveAid;
    services.acdWindow = acdWindow;
    services.razeverIdiravuriOption = premiumOption;
    manager = std::make_unique<FeatureManager>(std::move(services));
    // Both counters are connected once the manager exists, so whatever its constructor does to the
    // view set is not counted.
    changed = manager->ConnectOnFeatureSetChanged([this] { ++viewSetChanges; });
    shown = liveAid->ConnectOnItemCreated([this](mdl::ILiveAidItem*) { ++noticesPosted; }, false);
  }

  // Starts a view at sign-in and forgets what that asked.
  void Running(const std::wstring& view) {
    // Works only in a rig of a returning profile, where the window is built inside this call; for
    // a new user the view would still be waiting. Only the host's list is cleared: stored
    // settings, notices and counters keep their values.
    manager->StartView(view, true);
    host.calls.clear();
  }
  // Gives an empty text when there is no notice, so a comparison fails with a readable message
  // instead of dereferencing null.
  std::wstring Notice() const { return manager->GetRestartNotice() ? manager->GetRestartNotice()->GetText() : L""; }
  // A failed ASSERT here leaves only this helper, and the calling test goes on. The click itself
  // reconnects and closes; the new window appears after the caller advances the timers.
  void ClickRestart() {
    ASSERT_NE(manager->GetRestartNotice(), nullptr);
    mdl::LiveAidItem::Member* restart = manager->GetRestartNotice()->FindMember(L"Restart now");
    ASSERT_NE(restart, nullptr);
    restart->Click();
  }

  Settings settings;
  RemoteSettingsSource remote;
  RecordingHost host;
  testsupport::ManualTimerSource timers;
  std::shared_ptr<mdl::LiveAidManager> liveAid = std::make_shared<mdl::LiveAidManager>();
  std::unique_ptr<FeatureManager> manager;
  int viewSetChanges = 0;
  int noticesPosted = 0;
  mdl::IFeatureManager::FeatureSetSignal::Connection changed;
  mdl::ILiveAidManager::ItemSignal::Connection shown;
};

// The name at the start comes from the rig's applicationName, and the bracketed part is the member
// that ClickRestart looks up by its text, so these strings must change together.
const wchar_t kRestartText[] = L"Halvex must be restarted for changes to take effect.[Restart now]";

// What is stored is the view that really started, not the name asked for: "Kiosk" is unknown,
// "standard2" differs in case, and "ACD" has no window in its first case, so all three leave
// "Standard2" in "/general/view".
TEST(FeatureManagerStart, EachViewNameBuildsItsWindowAndIsRemembered) {
  struct Case {
    std::wstring name;
    bool acdWindow;
    std::vector<std::string> calls;
    std::wstring stored;
  };
  const std::vector<std::string> standard1 = {"create standard", "layout 1", "restore", "after start", "show"};
  const std::vector<Case> cases = {
      {L"Standard2", false, standard1, L"Standard2"},
      {L"Attendant", false, {"create standard", "layout 2", "restore", "after start", "show"}, L"Attendant"},
      {L"RazeverIdiravuri", false, {"create standard", "layout 3", "restore", "after start", "show"},
       L"RazeverIdiravuri"},
      {L"Kiosk", false, standard1, L"Standard2"},
      {L"standard2", false, standard1, L"Standard2"},
      {L"ACD", false, standard1, L"Standard2"},
      {L"ACD", true, {"create acd", "messages", "restore", "after start", "show", "grow 10 10"}, L"ACD"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh rig for each case, since a standard window left running by the case before would be
    // kept and "create standard" would not appear.
    Rig rig(c.acdWindow);
    rig.manager->StartView(c.name, true);
    EXPECT_EQ(rig.host.calls, c.calls);
    EXPECT_EQ(rig.settings.GetString(L"/general/view", L""), c.stored);
    EXPECT_EQ(rig.manager->GetCurrentViewName(), c.stored);
  }
}

// The save has to come before "layout 2", or the outgoing view's arrangement would be stored after
// the window has already switched. The view counts as an attendant view even though the window is
// left hidden.
TEST(FeatureManagerStart, ARunningStandardWindowIsKeptAndItsLayoutSavedFirst) {
  Rig rig;
  rig.Running(L"Standard2");
  rig.manager->StartView(L"Attendant", false);
  EXPECT_EQ(rig.host.calls, (std::vector<std::string>{"save", "layout 2", "restore", "after start", "hidden"}));
  EXPECT_TRUE(rig.manager->IsAttendantView());
}

// Choosing the view that already runs must leave no trace: no request to the host, no queued
// start, and no refresh flag that would make a panel rebuild for nothing.
TEST(FeatureManagerChange, TheRunningViewIsLeftAlone) {
  Rig rig;
  rig.Running(L"Attendant");
  rig.manager->ChangeView(L"Attendant");
  EXPECT_TRUE(rig.host.calls.empty());
  EXPECT_EQ(rig.timers.Pending(), 0u);
  EXPECT_FALSE(rig.manager->GetRefreshFlag(FeatureManager::ContactList));
}

TEST(FeatureManagerChange, BetweenStandardViewsTheWindowStaysAndOnlyItsLayoutChanges) {
  Rig rig;
  rig.Running(L"Attendant");
  rig.manager->ChangeView(L"Standard2");
  EXPECT_TRUE(rig.host.calls.empty()) << "nothing before the deferred start";
  // The flags are raised by the request itself, before the queued start runs, so they are already
  // set when the new layout is applied.
  for (int flag : {FeatureManager::AudioPanel, FeatureManager::ContactList, FeatureManager::HistoryPanels})
    EXPECT_TRUE(rig.manager->GetRefreshFlag(flag));
  // Advancing by 0 runs what is due at once, which stands for the next turn of the GUI loop.
  rig.timers.Advance(0);
  EXPECT_EQ(rig.host.calls, (std::vector<std::string>{"save", "layout 1", "restore", "after start", "show"}));
  EXPECT_EQ(rig.settings.GetString(L"/general/view", L""), L"Standard2");
}

// The close happens inside ChangeView and the new window follows in the queued start, so for a
// moment no window runs. With the old window gone, there is no "save" in either direction. The ACD
// window alone is grown, after it is shown.
TEST(FeatureManagerChange, ToAndFromTheAcdWindowTheOtherKindIsClosedFirst) {
  Rig rig(true);
  rig.Running(L"Attendant");
  rig.manager->ChangeView(L"ACD");
  EXPECT_EQ(rig.host.calls, (std::vector<std::string>{"close"}));
  rig.timers.Advance(0);
  EXPECT_EQ(rig.host.calls, (std::vector<std::string>{"close", "create acd", "messages", "restore", "after start",
                                                       "show", "grow 10 10"}));
  rig.host.calls.clear();
  rig.manager->ChangeView(L"RazeverIdiravuri");
  rig.timers.Advance(0);
  EXPECT_EQ(rig.host.calls,
            (std::vector<std::string>{"close", "create standard", "layout 3", "restore", "after start", "show"}));
}

// One timer is pending after two requests, so the attendant layout is never applied or stored: the
// window goes from layout 1 straight to 3.
TEST(FeatureManagerChange, ANewerRequestReplacesOneNotYetRun) {
  Rig rig;
  rig.Running(L"Standard2");
  rig.manager->ChangeView(L"Attendant");
  rig.manager->ChangeView(L"RazeverIdiravuri");
  EXPECT_EQ(rig.timers.Pending(), 1u);
  rig.timers.Advance(0);
  EXPECT_EQ(rig.host.layout, 3);
  EXPECT_EQ(rig.settings.GetString(L"/general/view", L""), L"RazeverIdiravuri");
}

// The close comes from StopView. Advancing the timers afterwards would expose a start that
// survived it, which would build a window after sign-out.
TEST(FeatureManagerStop, ClosesTheWindowAndCancelsAPendingStart) {
  Rig rig;
  rig.Running(L"Attendant");
  rig.manager->ChangeView(L"Standard2");
  rig.manager->StopView(true);
  rig.timers.Advance(0);
  EXPECT_EQ(rig.host.calls, (std::vector<std::string>{"close"}));
  EXPECT_FALSE(rig.manager->IsAttendantView());
  EXPECT_EQ(rig.manager->GetCurrentViewName(), L"");
}

TEST(FeatureManagerViews, TheOfferedViewsFollowTheDocumentAndAChangeIsAnnouncedOnce) {
  struct Case {
    const char* what;
    bool acdWindow;
    bool premiumOption;
    Document document;
    mdl::IFeatureManager::Views views;
  };
  Document noAttendant;
  noAttendant.attendantView = "false";
  Document noAcd;
  noAcd.acdView = "false";
  Document premium;
  premium.premiumUrl = "https://attendant.example.org";
  const std::vector<Case> cases = {
      {"both views on", true, false, Document(), {AvailableView::AcdAgent, AvailableView::Attendant}},
      {"no ACD window", false, false, Document(), {AvailableView::Attendant}},
      {"attendant off", true, false, noAttendant, {AvailableView::AcdAgent}},
      {"ACD off", true, false, noAcd, {AvailableView::Attendant}},
      {"premium address", false, false, premium, {AvailableView::Attendant, AvailableView::RazeverIdiravuri}},
      {"premium option", false, true, noAttendant, {AvailableView::RazeverIdiravuri}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Rig rig(c.acdWindow, c.premiumOption);
    // The set offered before the document may already equal the expected one, and then even the
    // first document must announce nothing. Otherwise exactly one change is counted, and the
    // repeat adds none.
    const auto before = rig.manager->GetAvailableViews();
    rig.remote.Apply(c.document.Text());
    EXPECT_EQ(rig.manager->GetAvailableViews(), c.views);
    EXPECT_EQ(rig.viewSetChanges, before == c.views ? 0 : 1);
    rig.remote.Apply(c.document.Text());
    EXPECT_EQ(rig.viewSetChanges, before == c.views ? 0 : 1) << "the same set again is no change";
  }
}

// Walks through four documents: no proxy, then pbx, then pbx again, then pbx2. Only the last step
// leaves one known server for another, so it alone posts a notice.
TEST(FeatureManagerRestart, OnlyAChangedServerOfAnEarlierDocumentRestartsTheEngine) {
  Rig rig;
  rig.Running(L"Standard2");
  Document first;
  first.proxy = "";
  rig.remote.Apply(first.Text());
  Document second;  // a proxy where there was none: no server to leave
  rig.remote.Apply(second.Text());
  EXPECT_EQ(rig.noticesPosted, 0);
  rig.remote.Apply(second.Text());
  EXPECT_EQ(rig.noticesPosted, 0) << "the same server";

  Document moved;
  moved.proxy = "pbx2.example.org";
  rig.remote.Apply(moved.Text());
  EXPECT_EQ(rig.Notice(), kRestartText);
  rig.ClickRestart();
  EXPECT_EQ(rig.host.calls, (std::vector<std::string>{"reconnect", "close"}))
      << "the account reconnects before the window goes";
  // The clicked notice is hidden but still owned by the manager, so GetRestartNotice stays
  // non-null here.
  EXPECT_FALSE(rig.manager->GetRestartNotice()->IsShown());
  EXPECT_TRUE(rig.manager->GetRefreshFlag(FeatureManager::HistoryPanels));
  // Unlike a change between standard views, this restart has closed the window, so the same view
  // is built from nothing instead of getting a new layout.
  rig.timers.Advance(0);
  EXPECT_EQ(rig.host.calls, (std::vector<std::string>{"reconnect", "close", "create standard", "layout 1", "restore",
                                                       "after start", "show"}));
}

// A running ACD view asks for a restart when the attendant flag goes off, but not when its own
// flag does. The premium view depends on its address or the start option: with neither, it must be
// left even though the attendant flag is on.
TEST(FeatureManagerRestart, LeavingTheAttendantViewsFollowsTheAttendantFlag) {
  struct Case {
    std::wstring running;
    bool premiumOption;
    Document document;
    bool notice;
  };
  Document noAttendant;
  noAttendant.attendantView = "false";
  Document noAcd;
  noAcd.acdView = "false";
  const std::vector<Case> cases = {
      {L"Attendant", false, noAttendant, true},
      {L"ACD", false, noAttendant, true},
      {L"ACD", false, noAcd, false},
      {L"RazeverIdiravuri", false, Document(), true},  // no premium address
      {L"RazeverIdiravuri", true, Document(), false},
      {L"Standard2", false, noAttendant, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.running);
    Rig rig(true, c.premiumOption);
    rig.Running(c.running);
    rig.remote.Apply(c.document.Text());
    EXPECT_EQ(rig.noticesPosted, c.notice ? 1 : 0);
    if (!c.notice) continue;
    EXPECT_EQ(rig.Notice(), kRestartText);
    EXPECT_FALSE(rig.manager->GetRestartNotice()->IsClosable());
    EXPECT_EQ(rig.manager->GetRestartNotice()->GetIcon(), mdl::LiveAidItem::ExclamationIcon);
    // Whatever view was running, the restart leads to the standard one: "Standard2" is stored and
    // layout 1 is set.
    rig.ClickRestart();
    rig.timers.Advance(0);
    EXPECT_EQ(rig.settings.GetString(L"/general/view", L""), L"Standard2");
    EXPECT_EQ(rig.host.layout, 1);
  }
}

// The language is stored in each case, also where no notice is due. Going from nothing stored to
// "en" is not treated as a change, while an unknown "xx" after "en" still asks and is stored as it
// came.
TEST(FeatureManagerRestart, ALanguageChangeAsksOnlyWhileAViewRuns) {
  struct Case {
    const char* what;
    std::wstring stored;
    bool viewRuns;
    std::string language, country;
    bool notice;
  };
  const std::vector<Case> cases = {
      {"nothing stored to en", L"", true, "en", "", false},
      {"en to sv_SE", L"en", true, "sv", "SE", true},
      {"the same language", L"sv_SE", true, "sv", "SE", false},
      {"no view", L"en", false, "sv", "SE", false},
      {"unknown language", L"en", true, "xx", "", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Rig rig;
    rig.settings.SetString(L"/locale/language", c.stored);
    // Builds the old language before any view runs, as a start would, so that the document is
    // compared with a language already in use.
    rig.manager->ApplyLanguage(c.stored);
    if (c.viewRuns) rig.Running(L"Standard2");
    Document document;
    document.language = c.language;
    document.country = c.country;
    rig.remote.Apply(document.Text());
    EXPECT_EQ(rig.noticesPosted, c.notice ? 1 : 0);
    const std::wstring expected = brisol::Utf8ToWide(c.country.empty() ? c.language : c.language + "_" + c.country);
    EXPECT_EQ(rig.settings.GetString(L"/locale/language", L"?"), expected);
  }
}

// The two arrays are paired by index, because a feature's name and its key can differ:
// "scheduledPresence" is stored under "/configuration/presenceapi". A new feature needs an entry
// at the same place in both.
TEST(FeatureManagerRestart, AFeatureChangeAsksOnceAndIsStored) {
  const char* const features[] = {"scheduledPresence", "availabilityOverride", "directoryFields",
                                  "transferDiversionBypass", "transferToVoicemail", "outboundCallerId"};
  const wchar_t* const keys[] = {L"/configuration/presenceapi",
                                 L"/configuration/availabilityOverride",
                                 L"/configuration/directoryFields",
                                 L"/configuration/transferDiversionBypass",
                                 L"/configuration/transferToVoicemail",
                                 L"/configuration/outboundCallerId"};
  for (std::size_t i = 0; i < std::size(features); ++i) {
    SCOPED_TRACE(features[i]);
    Rig rig;
    rig.Running(L"Standard2");
    Document document;
    // Appended to the default CTI feature instead of replacing it; without CTI the call control
    // row would change too and could cause the notice by itself.
    document.features += std::string("<feature><name>") + features[i] + "</name><enabled>true</enabled></feature>";
    rig.remote.Apply(document.Text());
    EXPECT_EQ(rig.noticesPosted, 1);
    EXPECT_TRUE(rig.settings.GetBool(keys[i], false));
    rig.remote.Apply(document.Text());
    EXPECT_EQ(rig.noticesPosted, 1) << "nothing left to restart for";
  }
}

TEST(FeatureManagerRestart, CallControlAndHistoryRowsAndTheServerMirrors) {
  Rig rig;
  rig.Running(L"Standard2");
  // These rows start with the opposite of what the document should leave, so the checks below
  // prove that they were written.
  rig.settings.SetString(L"/general/enable-call-control", L"1");
  rig.settings.SetString(L"/advanced-call-options/device-info-device-id", L"desk-1");
  rig.settings.SetString(L"/configuration/buddylistapi", L"1");  // the server no longer has the list
  Document document;
  document.features = "";  // no CTI at all
  document.extraConfiguration =
      "<comm-log-url>https://log.example.org</comm-log-url>"
      "<personal-contacts-uri>https://pc.example.org</personal-contacts-uri>";
  rig.remote.Apply(document.Text());
  // Several rows change with this document, yet the user is asked once.
  EXPECT_EQ(rig.noticesPosted, 1);
  // Each fallback is the opposite of the expected value, so a key that was never written fails the
  // check instead of passing by default.
  EXPECT_FALSE(rig.settings.GetBool(L"/configuration/remoteCallControl", true));
  EXPECT_TRUE(rig.settings.GetBool(L"/configuration/logapi2", false));
  EXPECT_EQ(rig.settings.GetInt(L"/general/enable-call-control", -1), 0);
  EXPECT_EQ(rig.settings.GetString(L"/advanced-call-options/device-info-device-id", L"?"), L"");
  EXPECT_TRUE(rig.settings.GetBool(L"/configuration/personalcontactapi", false));
  EXPECT_FALSE(rig.settings.GetBool(L"/configuration/buddylistapi", true));

  Document ctiv5;
  ctiv5.features = "<feature><name>ctiv5</name><enabled>true</enabled></feature>";
  ctiv5.extraConfiguration = document.extraConfiguration;
  // Set again because the document without CTI emptied it. It must survive this time: "ctiv5"
  // alone counts as call control, so the device choice is kept.
  rig.settings.SetString(L"/advanced-call-options/device-info-device-id", L"desk-2");
  rig.remote.Apply(ctiv5.Text());
  EXPECT_TRUE(rig.settings.GetBool(L"/configuration/remoteCallControl", false));
  EXPECT_EQ(rig.settings.GetString(L"/advanced-call-options/device-info-device-id", L"?"), L"desk-2");
}

// A new user's first window waits for the sign-in's first document and is
// built with what it brings, asking for no restart; a later change of
// server does ask, and its restart builds the same (the Log tab stays the
// history). A view the document no longer offers is simply not the one
// built.
TEST(FeatureManagerFirstWindow, ANewUsersWindowIsBuiltWithTheFirstDocument) {
  struct Case {
    const char* what;
    std::wstring view;
    bool shown;
    std::string features;
    std::string configuration;
    std::string attendantView;
    const wchar_t* key;
    int layout;
  };
  const std::string cti = Document().features;
  const std::vector<Case> cases = {
      {"history", L"Standard2", true, cti, "<comm-log-url>https://log.example.org</comm-log-url>", "true",
       L"/configuration/logapi2", 1},
      {"future presence, in the background", L"Standard2", false,
       cti + "<feature><name>scheduledPresence</name><enabled>true</enabled></feature>", "", "true",
       L"/configuration/presenceapi", 1},
      {"no call control", L"Standard2", true, "", "", "true", nullptr, 1},
      {"an attendant view no longer offered", L"Attendant", true, cti, "", "false", nullptr, 1},
      {"the attendant view", L"Attendant", true, cti, "", "true", nullptr, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Rig rig(false, false, nullptr, false);
    // Call control starts switched on, so the case without any CTI feature changes a stored value
    // and still must not ask for a restart.
    rig.settings.SetString(L"/general/enable-call-control", L"1");
    rig.manager->StartView(c.view, c.shown);
    EXPECT_TRUE(rig.host.calls.empty()) << "nothing is built before the document";
    EXPECT_TRUE(rig.manager->IsViewWaiting());
    Document first;
    first.features = c.features;
    first.extraConfiguration = c.configuration;
    first.attendantView = c.attendantView;
    // The window is built inside this call, without advancing the timers, so the mirrored settings
    // must already be stored by the time the host is asked for it.
    rig.remote.Apply(first.Text());
    EXPECT_EQ(rig.noticesPosted, 0);
    EXPECT_EQ(rig.manager->GetRestartNotice(), nullptr);
    if (c.key) EXPECT_TRUE(rig.settings.GetBool(c.key, false));
    ASSERT_FALSE(rig.host.calls.empty());
    EXPECT_EQ(rig.host.calls.front(), "create standard");
    EXPECT_EQ(rig.host.calls.back(), c.shown ? "show" : "hidden");
    EXPECT_EQ(rig.host.layout, c.layout);
    EXPECT_FALSE(rig.manager->IsViewWaiting());

    rig.host.calls.clear();
    rig.remote.Apply(first.Text());
    // Runs anything the repeated document might have queued, so that an unwanted rebuild would
    // show up in the list.
    rig.timers.Advance(0);
    EXPECT_TRUE(rig.host.calls.empty()) << "the same document again";
    EXPECT_EQ(rig.noticesPosted, 0);
    Document moved = first;
    moved.proxy = "pbx2.example.org";
    rig.remote.Apply(moved.Text());
    EXPECT_EQ(rig.Notice(), kRestartText);
    rig.ClickRestart();
    rig.timers.Advance(0);
    if (c.key) EXPECT_TRUE(rig.settings.GetBool(c.key, false));
    // A restart the user clicked shows the window, also in the case whose first start was hidden
    // in the background.
    EXPECT_EQ(rig.host.calls.back(), "show");
  }
}

// No document comes (the sign-in failed): the program starts the waiting
// window at once; without word from it, the window does not wait for
// longer than a while. A returning user's window never waits.
TEST(FeatureManagerFirstWindow, AWaitingWindowStartsWithoutADocumentWhenNoneComes) {
  {
    Rig rig(false, false, nullptr, false);
    rig.manager->StartView(L"Standard2", true);
    rig.manager->StartWaitingView();
    EXPECT_EQ(rig.host.calls.front(), "create standard");
    // The first call used up the waiting view, so this one finds none and must not build a second
    // window.
    rig.manager->StartWaitingView();
    EXPECT_EQ(std::count(rig.host.calls.begin(), rig.host.calls.end(), "create standard"), 1);
  }
  {
    Rig rig(false, false, nullptr, false);
    rig.manager->StartView(L"Standard2", true);
    // The wait ends at 14999 + 1 = 15000: one step earlier nothing may be built, and at that step
    // the window must come.
    rig.timers.Advance(14999);
    EXPECT_TRUE(rig.host.calls.empty());
    rig.timers.Advance(1);
    EXPECT_EQ(rig.host.calls.front(), "create standard");
  }
  {
    Rig rig(false, false, nullptr, false);
    rig.manager->StartView(L"Standard2", true);
    rig.manager->StopView(true);
    // Goes past the 15000 limit, so a waiting timer that outlived the sign-out would build its
    // window here.
    rig.timers.Advance(20000);
    EXPECT_TRUE(rig.host.calls.empty()) << "signed out before any window";
  }
  {
    Rig rig;
    rig.manager->StartView(L"Standard2", true);
    EXPECT_FALSE(rig.host.calls.empty());
    EXPECT_FALSE(rig.manager->IsViewWaiting());
  }
  {
    // A server without a history: its document still leaves the mark of a
    // profile it reached, so the next start does not wait.
    Rig rig(false, false, nullptr, false);
    // No view was started in this block, so the mark depends on the document alone and not on a
    // waiting window. The "?" fallback tells a stored "0" from an absent key.
    rig.remote.Apply(Document().Text());
    EXPECT_EQ(rig.settings.GetString(L"/configuration/logapi2", L"?"), L"0");
  }
}

TEST(FeatureManagerRestart, ANewerMessageReplacesTheNoticeAndItsView) {
  Rig rig(true);
  rig.Running(L"Standard2");
  Document feature;
  feature.features += "<feature><name>directoryFields</name><enabled>true</enabled></feature>";
  rig.remote.Apply(feature.Text());
  // The manager owns the notice and destroys it when a newer one takes its place, so this pointer
  // is checked now and must not be used after the next document.
  mdl::LiveAidItem* first = rig.manager->GetRestartNotice();
  ASSERT_NE(first, nullptr);
  rig.manager->StartView(L"ACD", true);
  // Copied from the earlier document, so the attendant flag is the one difference and the second
  // notice can come from nothing else.
  Document noAttendant = feature;
  noAttendant.attendantView = "false";
  rig.remote.Apply(noAttendant.Text());
  EXPECT_EQ(rig.noticesPosted, 2);
  EXPECT_EQ(rig.liveAid->GetItems().size(), 1u) << "the first notice is gone";
  rig.host.calls.clear();
  rig.ClickRestart();
  rig.timers.Advance(0);
  EXPECT_EQ(rig.host.calls,
            (std::vector<std::string>{"close", "create standard", "layout 1", "restore", "after start", "show"}));
}

TEST(FeatureManagerRestart, SignOutDropsTheNoticeOnlyWhenAsked) {
  for (bool drop : {false, true}) {
    SCOPED_TRACE(drop);
    Rig rig;
    rig.Running(L"Standard2");
    Document feature;
    feature.features += "<feature><name>outboundCallerId</name><enabled>true</enabled></feature>";
    rig.remote.Apply(feature.Text());
    rig.manager->StopView(drop);
    EXPECT_EQ(rig.manager->GetRestartNotice() == nullptr, drop);
    EXPECT_EQ(rig.liveAid->GetItems().size(), drop ? 0u : 1u);
  }
}

// Indexes outside the three flags are ignored when set and read as false. `All` works for setting,
// where it clears every flag, but reads as false even while one is set. The blind transfer setting
// needs both a running attendant view and the value 1: a stored 2 counts as off.
TEST(FeatureManagerQueries, RefreshFlagsAndTheBlindTransferSetting) {
  Rig rig;
  rig.manager->SetRefreshFlag(FeatureManager::ContactList, true);
  rig.manager->SetRefreshFlag(7, true);
  rig.manager->SetRefreshFlag(-1, true);
  EXPECT_TRUE(rig.manager->GetRefreshFlag(FeatureManager::ContactList));
  EXPECT_FALSE(rig.manager->GetRefreshFlag(FeatureManager::AudioPanel));
  EXPECT_FALSE(rig.manager->GetRefreshFlag(FeatureManager::All));
  EXPECT_FALSE(rig.manager->GetRefreshFlag(-1));
  rig.manager->SetRefreshFlag(FeatureManager::All, false);
  EXPECT_FALSE(rig.manager->GetRefreshFlag(FeatureManager::ContactList));

  const wchar_t key[] = L"/general/keep-blind-transferred-calls-in-attendant-view-until-completed";
  rig.settings.SetString(key, L"1");
  EXPECT_FALSE(rig.manager->KeepBlindTransferredCallsInAttendantViewUntilCompleted()) << "no view";
  rig.Running(L"Attendant");
  EXPECT_TRUE(rig.manager->KeepBlindTransferredCallsInAttendantViewUntilCompleted());
  rig.settings.SetString(key, L"2");
  EXPECT_FALSE(rig.manager->KeepBlindTransferredCallsInAttendantViewUntilCompleted());
  rig.Running(L"Standard2");
  rig.settings.SetString(key, L"1");
  EXPECT_FALSE(rig.manager->KeepBlindTransferredCallsInAttendantViewUntilCompleted());
}

// Each document's versions reach the upgrade last: a required one signs
// the account out after the update, and a change of server lets a
// recommendation ask again at once.
TEST(FeatureManagerUpgrade, TheDocumentsVersionsAreCheckedAfterEachUpdate) {
  std::vector<std::wstring> prompts;
  mdl::SoftwareUpgrade::Services services;
  services.version = L"5.0";
  services.prompt = [&](const std::wstring& text, bool) { prompts.push_back(text); };
  // Declared before the rig because the manager keeps a plain pointer to it; locals are destroyed
  // in reverse order, so the manager goes first.
  mdl::SoftwareUpgrade upgrade(std::move(services));
  Rig rig(false, false, &upgrade);
  // The program is 5.0 and 5.1 is required, so the sign-out is handed back through the action and
  // one prompt is shown.
  rig.remote.Apply("<user-info><server-messages><upgrade><required-version>5.1</required-version></upgrade>"
                   "</server-messages></user-info>");
  EXPECT_TRUE(rig.remote.lastAction.signOut);
  ASSERT_EQ(prompts.size(), 1u);
  upgrade.OnPromptGone();
  const std::string recommended =
      "<user-info><server-messages><upgrade><recommended-version>5.2</recommended-version></upgrade>"
      "</server-messages></user-info>";
  // Within a day of the last prompt, of either kind, a recommendation waits.
  rig.remote.Apply(recommended);
  EXPECT_FALSE(rig.remote.lastAction.signOut);
  EXPECT_EQ(prompts.size(), 1u);
  {
    // The inner block ends the batch before the next document is applied. After the new address,
    // the same recommendation of 5.2 that was just held back prompts at once, bringing the count
    // to 2.
    mdl::SettingsBatch batch(rig.settings, true);
    batch.SetString(L"/server/address", L"https://other.example.org");
  }
  rig.remote.Apply(recommended);
  EXPECT_EQ(prompts.size(), 2u);
}

}  // namespace
