// The notice of the user's own presence on the live aid panel: what it
// shows, its menu as the row offers it, and what each choice asks of the
// presence managers.
#include "ui/live_aid/presence_live_aid_item.h"

#include <boost/date_time/posix_time/posix_time.hpp>
#include <boost/make_shared.hpp>
#include <gtest/gtest.h>
#include <wx/choice.h>
#include <wx/frame.h>
#include <wx/menu.h>
#include <wx/textctrl.h>

#include "brisolutils/text_conversions.h"
#include "engine/callrouting/outbound_call_routing_entry.h"
#include "engine/date_time_text.h"
#include "engine/presence/shortcut.h"
#include "engine/remote_settings/remote_settings.h"
#include "gui/input.h"
#include "gui/pump.h"
#include "gui/screenshot.h"
#include "panel_frame.h"
#include "presence/custom_activity_dialog/custom_activity_dialog.h"
#include "support/doubles/call_control_doubles.h"
#include "support/doubles/presence_doubles.h"
#include "support/doubles/server_service_doubles.h"
#include "test_look.h"
#include "ui/live_aid/live_aid_item.h"
#include "ui/live_aid/live_aid_list_item.h"
#include "ui/live_aid/live_aid_manager.h"
#include "ui/live_aid/live_aid_panel.h"
#include "ui/live_aid/live_aid_window.h"
#include "ui/server_forms/caller_id_text.h"

namespace {

using gui::PresenceLiveAidItem;
using testsupport::gui::PumpIdle;
using testsupport::gui::PumpUntil;
namespace pt = boost::posix_time;

std::string Document(const std::string& features) {
  return "<user-info><user-settings><display-name>Alice Example</display-name><user-id>alice</user-id>"
         "<activities><activity id=\"available\" default=\"true\" available=\"1\">Available</activity>"
         "<activity id=\"busy\" available=\"0\">Busy</activity><activity id=\"away\">Away</activity></activities>"
         "<features>" +
         features + "</features></user-settings></user-info>";
}

std::string Feature(const std::string& name) {
  return "<feature><name>" + name + "</name><enabled>true</enabled></feature>";
}

boost::shared_ptr<mdl::presence::IShortcut> MakeShortcut(const std::wstring& id, const std::wstring& name,
                                                         const std::wstring& activity, int type, long minutes,
                                                         const std::wstring& image = L"ic_shortcut_coffee") {
  auto shortcut = mdl::presence::CreateShortcut();
  shortcut->SetId(id);
  shortcut->SetName(name);
  shortcut->SetActivityId(activity);
  shortcut->SetDurationType(type);
  shortcut->SetDurationMinutes(minutes);
  shortcut->SetImageId(image);
  shortcut->SetAvailable(false);
  return shortcut;
}

struct EndTimeShortcuts : doubles::ShortcutManagerDouble {
  pt::ptime GetEndTime(long minutes) const override {
    return pt::ptime(boost::gregorian::date(2026, 12, 19), pt::minutes(minutes));
  }
};

class PresenceNoticeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testlook::LoadPictures(look_, VOZERUDIV_IMAGES);
    const liveaidtest::PanelFrame stage(manager_, "own presence", wxSize(700, 120));
    frame_ = stage.frame;
    panel_ = stage.panel;
    presence_.activity.id = L"busy";
    presence_.note = L"in a meeting";
  }
  void TearDown() override {
    notice_.reset();
    frame_->Destroy();
    PumpIdle();
  }
  void Make(const std::string& features = "") {
    settings_ = boost::make_shared<mdl::RemoteSettings>(Document(features));
    gui::OwnPresenceServices services;
    services.manager = manager_;
    services.signedIn = [this] { return signedIn_; };
    services.remoteSettings = [this]() -> boost::shared_ptr<const mdl::IRemoteSettings> { return settings_; };
    services.presence = &presence_;
    services.shortcuts = &shortcuts_;
    services.showShortcuts = [this] { ++shortcutDialogs_; };
    services.showActivityDiversions = [this] { ++diversionDialogs_; };
    services.diversion = &diversion_;
    services.diversionMappings = &mappings_;
    services.callControl = &callControl_;
    services.callControlEnabled = [this] { return callControlEnabled_; };
    services.callRouting = &routing_;
    services.serverAddress = [] { return std::wstring(L"https://pbx.example"); };
    services.callsTicket = [] { return std::wstring(L"T-calls"); };
    services.showCallerIds = [this] { ++callerIdDialogs_; };
    services.openCustomActivity = openCustomActivity_;
    notice_ = std::make_unique<PresenceLiveAidItem>(std::move(services));
  }
  gui::LiveAidListItem* Row() const {
    for (auto* row : panel_->GetLiveAidWindow()->GetRows()) {
      if (row->GetItem() == &notice_->GetItem()) return row;
    }
    return nullptr;
  }
  // Chooses the menu entry of that text as a user does: a click on the
  // row's link opens the menu, arrow keys walk down to the entry (they skip
  // separators and entries that are off) and Return takes it.
  void Choose(const std::wstring& link, const std::wstring& entry) {
    auto* row = Row();
    ASSERT_NE(row, nullptr);
    wxWindow* button = row->FindLink(link);
    ASSERT_NE(button, nullptr) << "no link " << brisol::WideToUtf8(link);
    int downs = 0;
    bool found = false;
    for (const auto& e : notice_->GetPresenceMenuContent()) {
      if (e.separator || !e.enabled) continue;
      ++downs;
      if (e.text == entry) {
        found = true;
        break;
      }
    }
    ASSERT_TRUE(found) << brisol::WideToUtf8(entry);
    bool opened = false;
    button->Bind(wxEVT_MENU_OPEN, [&opened, downs](wxMenuEvent& event) {
      event.Skip();
      if (opened) return;
      opened = true;
      // The keys once the menu has its grab: from the menu's own loop.
      wxTheApp->CallAfter([downs] {
        for (int i = 0; i < downs; ++i) testsupport::gui::PressKey(WXK_DOWN);
        testsupport::gui::PressKey(WXK_RETURN);
      });
    });
    const std::size_t before = presence_.activitiesSet.size() + static_cast<std::size_t>(shortcutDialogs_);
    testsupport::gui::ClickOn(*button);
    ASSERT_TRUE(PumpUntil([&] {
      return presence_.activitiesSet.size() + static_cast<std::size_t>(shortcutDialogs_) > before;
    })) << "the choice of " << brisol::WideToUtf8(entry) << " did not arrive; menu opened: " << opened;
    PumpIdle();
  }
  static std::vector<std::wstring> Texts(const std::vector<gui::MenuContent>& entries) {
    std::vector<std::wstring> texts;
    for (const auto& e : entries) texts.push_back(e.separator ? L"-" : e.text + (e.enabled ? L"" : L" (off)"));
    return texts;
  }

  testlook::TestLook look_;
  std::shared_ptr<mdl::LiveAidManager> manager_ = std::make_shared<mdl::LiveAidManager>();
  boost::shared_ptr<mdl::RemoteSettings> settings_;
  doubles::PersonalPresenceDouble presence_;
  EndTimeShortcuts shortcuts_;
  doubles::DiversionDouble diversion_;
  doubles::DiversionMappingsDouble mappings_;
  doubles::NullCallControl callControl_;
  bool callControlEnabled_ = false;
  doubles::CallRoutingDouble routing_;
  int callerIdDialogs_ = 0;
  std::function<std::shared_ptr<gui::ICustomActivityDialog>(const gui::CustomActivityRequest&)> openCustomActivity_;
  bool signedIn_ = true;
  int shortcutDialogs_ = 0;
  int diversionDialogs_ = 0;
  std::unique_ptr<PresenceLiveAidItem> notice_;
  wxFrame* frame_ = nullptr;
  gui::LiveAidPanel* panel_ = nullptr;
};

// Signed out the notice is hidden and empty; signed in it shows the name,
// the activity, a spacer and the note, on the panel's row too.
TEST_F(PresenceNoticeTest, SignedInItShowsTheNameTheActivityAndTheNote) {
  signedIn_ = false;
  Make();
  EXPECT_FALSE(notice_->GetItem().IsShown());
  EXPECT_TRUE(notice_->GetItem().GetMembers().empty());
  EXPECT_EQ(Row(), nullptr);

  signedIn_ = true;
  notice_->Refresh();
  ASSERT_TRUE(notice_->GetItem().IsShown());
  const auto& members = notice_->GetItem().GetMembers();
  ASSERT_EQ(members.size(), 4u);
  EXPECT_EQ(members[0]->GetText(), L"Alice Example");
  EXPECT_EQ(members[1]->GetText(), L"Busy");
  EXPECT_EQ(members[1]->GetToolTip(),
            L"Click here to change presence and when it ends.\nCurrent presence has no end time.");
  EXPECT_EQ(members[2]->GetText(), L" ");
  EXPECT_EQ(members[3]->GetType(), mdl::ILiveAidItemMember::EditType);
  EXPECT_EQ(members[3]->GetHintText(), L"<Enter note>");
  auto* row = Row();
  ASSERT_NE(row, nullptr);
  EXPECT_NE(row->FindLink(L"Busy"), nullptr) << "the activity opens the menu";
  auto* field = dynamic_cast<wxTextCtrl*>(row->FindWindow("TextEditControl"));
  ASSERT_NE(field, nullptr);
  EXPECT_EQ(field->GetValue(), "in a meeting");
  PumpIdle();
  EXPECT_TRUE(std::filesystem::exists(testsupport::gui::SaveScreenshot(*frame_, "own_presence_notice")));

  signedIn_ = false;
  notice_->Refresh();
  EXPECT_FALSE(notice_->GetItem().IsShown());
  EXPECT_EQ(Row(), nullptr);
}

// An end time adds its button: the normal picture while it lies ahead, the
// expired one after; the tool tip says which.
TEST_F(PresenceNoticeTest, AnEndTimeShowsItsButtonAndTheToolTipSaysWhenItEnds) {
  const pt::ptime later = pt::second_clock::universal_time() + pt::hours(1);
  struct Case {
    bool expired;
    std::wstring picture;
    std::wstring tip;
  } cases[] = {
      {false, L"timed_normal_dark.png", L"Current presence ends at "},
      {true, L"timed_expired_dark.png", L"Current presence has expired."},
  };
  Make();
  for (const auto& c : cases) {
    presence_.activity.expiration = mdl::ToIsoDateTimeString(later);
    presence_.expired = c.expired;
    notice_->Refresh();
    const auto& members = notice_->GetItem().GetMembers();
    ASSERT_EQ(members.size(), 5u);
    EXPECT_EQ(members[2]->GetImage(), c.picture);
    EXPECT_NE(members[2]->GetToolTip().find(c.tip), std::wstring::npos) << brisol::WideToUtf8(members[2]->GetToolTip());
    EXPECT_EQ(members[2]->GetToolTip(), members[1]->GetToolTip());
  }
  presence_.activity.expiration = L"not a time";
  presence_.expired = false;
  notice_->Refresh();
  EXPECT_EQ(notice_->GetItem().GetMembers()[1]->GetToolTip(), L"") << "an end that does not read leaves no tip";
}

// The menu: the shortcuts (one for an activity the configuration lacks is
// off, one until the next working day only with that feature), the
// activities with their pictures and the commands.
TEST_F(PresenceNoticeTest, TheMenuListsShortcutsActivitiesAndCommands) {
  shortcuts_.cached = {MakeShortcut(L"s1", L"Coffee", L"away", 2, 90),
                       MakeShortcut(L"s2", L"Tomorrow", L"busy", 1, 0),
                       MakeShortcut(L"s3", L"Old", L"lunch", 0, 0)};
  struct Case {
    std::string features;
    std::wstring end;
    std::vector<std::wstring> texts;
  } cases[] = {
      {"", L"",
       {L"Coffee : Away, ~1h 30m", L"Old : No end time (off)", L"Edit shortcuts...", L"-", L"Available", L"Busy",
        L"Away", L"-", L"Custom activity... (off)", L"No end time (off)"}},
      {Feature("presenceUntilNextWorkingDay") + Feature("activityDiversion"), L"2026-12-19T10:00:00Z",
       {L"Coffee : Away, ~1h 30m", L"Tomorrow : Busy, Until next workday", L"Old : No end time (off)",
        L"Edit shortcuts...", L"-", L"Available", L"Busy", L"Away", L"-", L"Custom activity... (off)", L"No end time",
        L"Activity diversion..."}},
  };
  for (const auto& c : cases) {
    presence_.activity.expiration = c.end;
    Make(c.features);
    const auto entries = notice_->GetPresenceMenuContent();
    EXPECT_EQ(Texts(entries), c.texts) << c.features;
    EXPECT_EQ(entries.front().bitmapName, L"coffee_shortcut_small.png");
    EXPECT_EQ(entries.front().tag, 1);
    const auto busy =
        std::find_if(entries.begin(), entries.end(), [](const gui::MenuContent& e) { return e.text == L"Busy"; });
    ASSERT_NE(busy, entries.end());
    EXPECT_EQ(busy->bitmapName, L"status_red.png");
    EXPECT_EQ(busy->data, L"busy");
  }
}

// Each choice, made through the row's link, asks the presence manager for
// the presence it stands for, or opens its dialog.
TEST_F(PresenceNoticeTest, AChoiceThroughTheRowSetsThePresenceOrOpensItsDialog) {
  shortcuts_.cached = {MakeShortcut(L"s1", L"Coffee", L"away", 2, 90), MakeShortcut(L"s2", L"Tomorrow", L"busy", 1, 0)};
  presence_.activity.expiration = L"2026-12-19T10:00:00Z";
  Make(Feature("presenceUntilNextWorkingDay"));
  Choose(L"Busy", L"Available");
  ASSERT_EQ(presence_.activitiesSet.size(), 1u);
  EXPECT_EQ(presence_.activitiesSet[0].id, L"available");
  EXPECT_FALSE(presence_.activitiesSet[0].untilNextWorkingDay);
  EXPECT_TRUE(presence_.activitiesSet[0].end.is_special());

  Choose(L"Busy", L"Coffee : Away, ~1h 30m");
  ASSERT_EQ(presence_.activitiesSet.size(), 2u);
  EXPECT_EQ(presence_.activitiesSet[1].id, L"away");
  EXPECT_EQ(presence_.activitiesSet[1].end, shortcuts_.GetEndTime(90));
  EXPECT_EQ(presence_.activitiesSet[1].availability, mdl::presence::kAvailabilityNotGiven)
      << "without the override the activity's own availability";

  Choose(L"Busy", L"Tomorrow : Busy, Until next workday");
  ASSERT_EQ(presence_.activitiesSet.size(), 3u);
  EXPECT_TRUE(presence_.activitiesSet[2].untilNextWorkingDay);

  Choose(L"Busy", L"No end time");
  ASSERT_EQ(presence_.activitiesSet.size(), 4u);
  EXPECT_EQ(presence_.activitiesSet[3].id, L"busy") << "the same activity";
  EXPECT_TRUE(presence_.activitiesSet[3].end.is_special());

  Choose(L"Busy", L"Edit shortcuts...");
  EXPECT_EQ(shortcutDialogs_, 1);
  EXPECT_EQ(presence_.activitiesSet.size(), 4u);

  // A shortcut gone since the menu opened does nothing.
  shortcuts_.cached.clear();
  notice_->OnPresenceMenuSelected(0, L"Coffee : Away, ~1h 30m");
  EXPECT_EQ(presence_.activitiesSet.size(), 4u);
}

// A shortcut's own diversion is set once the presence it goes with is
// taken: its number, or none for one that clears the diversion; one that
// uses the activity's diversion leaves it to the presence request.
TEST_F(PresenceNoticeTest, AShortcutsDiversionFollowsItsPresence) {
  const auto with = [](const wchar_t* id, int mode, const wchar_t* number) {
    auto shortcut = MakeShortcut(id, id, L"away", 0, 0);
    shortcut->SetDiversionMode(mode);
    shortcut->SetDiversionPhoneNumber(number);
    return shortcut;
  };
  shortcuts_.cached = {with(L"own", 1, L"+4930555"), with(L"clear", 2, L"123"), with(L"default", 0, L"+4930555")};
  Make(Feature("diversion"));
  const struct {
    int entry;
    long presenceCode;
    bool defaultDiversion;
    doubles::RequestLog sent;
  } cases[] = {
      {0, 0, false, {L"set diversion +4930555 scoped https://pbx.example domain.invalid alice T-calls"}},
      {1, 0, false, {L"set diversion  scoped https://pbx.example domain.invalid alice T-calls"}},
      {2, 0, true, {}},
      // Refused: nothing yet, and the next presence taken sends it.
      {0, 403, false, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.entry);
    diversion_.log.clear();
    notice_->OnPresenceMenuSelected(c.entry, L"");
    ASSERT_FALSE(presence_.activitiesSet.empty());
    EXPECT_EQ(presence_.activitiesSet.back().forcePremappedDiversion, c.defaultDiversion);
    EXPECT_TRUE(diversion_.log.empty()) << "not before the presence is taken";
    presence_.requestCompleted(c.presenceCode);
    EXPECT_EQ(diversion_.log, c.sent);
  }
  presence_.requestCompleted(0);
  EXPECT_EQ(diversion_.log, (doubles::RequestLog{L"set diversion +4930555 scoped https://pbx.example domain.invalid "
                                                 L"alice T-calls"}));
  diversion_.log.clear();
  presence_.requestCompleted(0);
  EXPECT_TRUE(diversion_.log.empty()) << "sent once";

  // Signing out drops one still waiting.
  notice_->OnPresenceMenuSelected(0, L"");
  notice_->HandleSignedIn(false);
  notice_->HandleSignedIn(true);
  presence_.requestCompleted(0);
  EXPECT_TRUE(diversion_.log.empty());

  // The server refusing the diversion is told.
  const std::size_t shown = manager_->GetShown().size();
  diversion_.setStatus(mdl::diversion::RequestStatus::Completed, {1, 399});
  EXPECT_EQ(manager_->GetShown().size(), shown);
  diversion_.setStatus(mdl::diversion::RequestStatus::Completed, {1, 400});
  ASSERT_EQ(manager_->GetShown().size(), shown + 1);
  EXPECT_EQ(manager_->GetShown().back()->GetText(), L"Failed to update activity diversion number...[more...]");
}

// "Custom activity..." opens the dialog with the user's presence of the
// moment (once: a second choice raises it), and what its OK reports is set,
// the diversion it carries once the presence is taken.
TEST_F(PresenceNoticeTest, TheCustomActivityDialogSetsWhatItReports) {
  doubles::DiversionMappingsDouble mappings;
  mappings.mappings = {{L"away", L"+49555"}};
  std::vector<gui::CustomActivityRequest> requests;
  openCustomActivity_ = [&](const gui::CustomActivityRequest& request) {
    requests.push_back(request);
    gui::CustomActivityDialogServices services;
    services.remoteSettings = [this]() -> boost::shared_ptr<mdl::IRemoteSettings> { return settings_; };
    services.accountMappings = &mappings;
    return gui::OpenCustomActivityDialog("Custom activity", request, services);
  };
  presence_.activity.expiration = L"2030-06-01T10:00:00Z";
  presence_.availability = mdl::presence::kNotAvailable;
  diversion_.number = L"+49777";
  Make(Feature("diversion") + Feature("availabilityOverride"));
  const auto customEntry = [this] {
    const auto entries = notice_->GetPresenceMenuContent();
    for (std::size_t i = 0; i < entries.size(); ++i) {
      if (entries[i].text == L"Custom activity...") {
        EXPECT_TRUE(entries[i].enabled);
        return static_cast<int>(i);
      }
    }
    return -1;
  };
  notice_->OnPresenceMenuSelected(customEntry(), L"");
  notice_->OnPresenceMenuSelected(customEntry(), L"");
  ASSERT_EQ(requests.size(), 1u) << "one dialog";
  EXPECT_EQ(requests[0].currentActivity, L"busy");
  EXPECT_EQ(requests[0].availability, mdl::presence::kNotAvailable);
  EXPECT_EQ(requests[0].diversionNumber, L"+49777");
  EXPECT_TRUE(requests[0].endTimeSet);
  EXPECT_EQ(mdl::LocalToUtc(requests[0].endTime), pt::ptime(boost::gregorian::date(2030, 6, 1), pt::hours(10)))
      << "shown in local time";

  gui::CustomActivityDialog* dialog = nullptr;
  for (wxWindow* window : wxTopLevelWindows) {
    if (auto* d = dynamic_cast<gui::CustomActivityDialog*>(window)) dialog = d;
  }
  ASSERT_NE(dialog, nullptr);
  ASSERT_TRUE(testsupport::gui::ShowAndActivate(*dialog));
  testsupport::gui::SaveScreenshot(*dialog, "own-presence-custom-activity");
  dialog->GetActivityChoice()->SetSelection(2);  // Away
  dialog->GetDiversionChoice()->SetSelection(2);  // Override default diversion
  wxCommandEvent changed(wxEVT_CHOICE, dialog->GetDiversionChoice()->GetId());
  dialog->GetDiversionChoice()->GetEventHandler()->ProcessEvent(changed);
  dialog->GetNumberField()->ChangeValue("+4911");
  testsupport::gui::ClickOn(*dialog->FindWindow(wxID_OK));
  ASSERT_TRUE(PumpUntil([&] { return !presence_.activitiesSet.empty(); }));
  const auto& set = presence_.activitiesSet.back();
  EXPECT_EQ(set.id, L"away");
  EXPECT_EQ(set.availability, mdl::presence::kNotAvailable) << "the dialog's choice, kept from the opener";
  EXPECT_EQ(set.end, pt::ptime(boost::gregorian::date(2030, 6, 1), pt::hours(10)));
  EXPECT_FALSE(set.untilNextWorkingDay);
  EXPECT_FALSE(set.forcePremappedDiversion) << "a diversion of its own";
  EXPECT_TRUE(diversion_.log.empty());
  presence_.requestCompleted(0);
  EXPECT_EQ(diversion_.log, doubles::RequestLog{L"set diversion +4911 scoped https://pbx.example domain.invalid alice "
                                                L"T-calls"});

  // The dialog is gone: the next choice opens a new one.
  PumpIdle();
  notice_->OnPresenceMenuSelected(customEntry(), L"");
  EXPECT_EQ(requests.size(), 2u);
  // Signing out closes it.
  notice_->HandleSignedIn(false);
  PumpIdle();
  for (wxWindow* window : wxTopLevelWindows) {
    EXPECT_TRUE(!dynamic_cast<gui::CustomActivityDialog*>(window) || wxPendingDelete.Member(window));
  }
}

// The note is sent once the user is done with it (Enter); the hint text
// is never sent.
TEST_F(PresenceNoticeTest, TheNoteIsSentWhenTheUserCommitsIt) {
  Make();
  auto* field = dynamic_cast<wxTextCtrl*>(Row()->FindWindow("TextEditControl"));
  ASSERT_NE(field, nullptr);
  field->SetValue("back at 3");
  EXPECT_TRUE(presence_.notesSet.empty()) << "not at every key";
  wxKeyEvent enter(wxEVT_KEY_UP);
  enter.m_keyCode = WXK_RETURN;
  enter.SetEventObject(field);
  field->ProcessWindowEvent(enter);
  EXPECT_EQ(presence_.notesSet, std::vector<std::wstring>{L"back at 3"});
  notice_->OnNoteEdited(L"<Enter note>");
  notice_->OnNoteEdited(L"");
  EXPECT_EQ(presence_.notesSet, (std::vector<std::wstring>{L"back at 3", L""}));
}

// A change the server refused is told with its code behind "more...";
// one it took tells nothing.
TEST_F(PresenceNoticeTest, ARefusedChangeIsToldWithItsCode) {
  Make();
  presence_.requestCompleted(0);
  EXPECT_EQ(manager_->GetShown().size(), 1u);
  presence_.requestCompleted(403);
  ASSERT_EQ(manager_->GetShown().size(), 2u);
  const auto* failure = manager_->GetShown().back();
  EXPECT_EQ(failure->GetType(), mdl::ILiveAidItem::MessageType);
  EXPECT_EQ(failure->GetText(), L"Failed to set presence[more...]");
  EXPECT_TRUE(failure->IsClosable());
  PumpIdle();
  EXPECT_TRUE(std::filesystem::exists(testsupport::gui::SaveScreenshot(*frame_, "own_presence_refused")));
}

boost::shared_ptr<mdl::callrouting::IOutboundCallRoutingEntry> Line(int n, bool active = false) {
  auto line = boost::make_shared<mdl::callrouting::OutboundCallRoutingEntry>();
  line->SetNumber(L"+4681234" + std::to_wstring(100 + n));
  line->SetGroupId(L"g" + std::to_wstring(n));
  line->SetActive(active);
  return line;
}

// With the server's caller ids the notice shows the one in use (fetching
// it, and the list for the menu, until the server has told it); the menu
// lists up to 20 with the one in use checked, more open their dialog.
TEST_F(PresenceNoticeTest, TheCallerIdInUseIsShownAndChosenFromItsMenu) {
  Make(Feature("outboundCallerId"));
  const auto& members = notice_->GetItem().GetMembers();
  ASSERT_EQ(members.size(), 5u);
  EXPECT_EQ(members[1]->GetText(), L"Caller ID: Fetching...");
  EXPECT_EQ(members[1]->GetToolTip(), L"Click here to change caller id.\nCurrent caller id is Caller ID: Fetching....");
  EXPECT_EQ(routing_.log, (doubles::RequestLog{L"linestatus https://pbx.example domain.invalid alice T-calls",
                                                L"lines https://pbx.example domain.invalid alice T-calls"}));
  EXPECT_EQ(Texts(notice_->GetCallerIdMenuContent()), std::vector<std::wstring>{L"No caller ids (off)"});

  struct Case {
    int lines;
    std::size_t entries;
    int dialogs;
  } cases[] = {{2, 2, 0}, {20, 20, 0}, {21, 0, 1}};
  for (const auto& c : cases) {
    mdl::callrouting::CallRoutingTargets lines;
    for (int i = 0; i < c.lines; ++i) lines.push_back(Line(i, i == 1));
    routing_.CompleteQuery(200, lines);
    const auto entries = notice_->GetCallerIdMenuContent();
    EXPECT_EQ(entries.size(), c.entries) << c.lines;
    EXPECT_EQ(callerIdDialogs_, c.dialogs) << c.lines;
    if (c.entries > 1) {
      EXPECT_TRUE(entries[1].checkable && entries[1].checked);
      EXPECT_FALSE(entries[0].checked);
      EXPECT_EQ(entries[0].text, gui::GetCallerIdText(lines[0]));
    }
  }

  routing_.current = Line(1, true);
  routing_.currentChanged(routing_.current);
  EXPECT_EQ(notice_->GetItem().GetMembers()[1]->GetText(), L"Caller ID: " + gui::GetCallerIdText(routing_.current));
  routing_.log.clear();
  notice_->OnCallerIdMenuSelected(3, gui::GetCallerIdText(routing_.targets[3]));
  EXPECT_EQ(routing_.log, doubles::RequestLog{L"setline https://pbx.example domain.invalid alice T-calls g3"});
  notice_->OnCallerIdMenuSelected(30, L"");
  notice_->OnCallerIdMenuSelected(2, L"a line no longer there");
  EXPECT_EQ(routing_.log.size(), 1u) << "a choice outside the list, or of a line since gone, sets nothing";

  const auto before = manager_->GetShown().size();
  routing_.CompleteSet(403);
  ASSERT_EQ(manager_->GetShown().size(), before + 1);
  EXPECT_EQ(manager_->GetShown().back()->GetText(), L"Failed to set caller id...[more...]");
  routing_.CompleteSet(200);
  EXPECT_EQ(manager_->GetShown().size(), before + 1) << "a change the server took only refreshes";
}

// An active diversion adds its button, which opens the same menu.
TEST_F(PresenceNoticeTest, AnActiveDiversionShowsItsButton) {
  diversion_.number = L"+46701234567";
  Make();
  const auto& members = notice_->GetItem().GetMembers();
  ASSERT_EQ(members.size(), 5u);
  EXPECT_EQ(members[2]->GetImage(), L"diversion_small_dark.png");
  EXPECT_EQ(members[2]->GetToolTip(), L"Click here to change activity diversion.\nCurrent divert is to +46701234567.");
  EXPECT_EQ(members[2]->GetActionType(), mdl::ILiveAidItemMember::MenuActionType);
  PumpIdle();
  EXPECT_TRUE(std::filesystem::exists(testsupport::gui::SaveScreenshot(*frame_, "own_presence_diverted")));
}

// A diversion that changes without a change of presence (the pending one
// taken, one set in a dialog or at the server) is shown at once: the
// diversion manager's report and a new table of activity diversions each
// rebuild the notice, and the row on the panel with it.
TEST_F(PresenceNoticeTest, ADiversionChangedWithoutAPresenceChangeIsShownAtOnce) {
  const struct {
    const char* what;
    std::wstring number;
    std::function<void()> report;
  } cases[] = {
      {"the diversion's number", L"+4930555", [this] { diversion_.numberChanged(diversion_.number); }},
      {"the table of activity diversions", L"+4940666",
       [this] { mappings_.CompleteQuery(200, {{L"busy", diversion_.number}}); }},
      {"the diversion ended", L"", [this] { diversion_.numberChanged(diversion_.number); }},
  };
  Make(Feature("diversion"));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    diversion_.number = c.number;
    c.report();
    PumpIdle();
    const auto& members = notice_->GetItem().GetMembers();
    ASSERT_EQ(members.size(), c.number.empty() ? 4u : 5u);
    if (c.number.empty()) continue;
    EXPECT_EQ(members[2]->GetImage(), L"diversion_small_dark.png");
    EXPECT_EQ(members[2]->GetToolTip(),
              L"Click here to change activity diversion.\nCurrent divert is to " + c.number + L".");
    auto* row = Row();
    ASSERT_NE(row, nullptr);
    EXPECT_NE(row->FindWindow("diversion_small_dark.png"), nullptr) << "the row shows the button";
  }
}

// A failed query of the call-control devices is told only while call
// control is on, and only for a finished request with 400 or more.
TEST_F(PresenceNoticeTest, AFailedCallControlDeviceQueryIsToldWhileCallControlIsOn) {
  using mdl::callcontrol::RequestStatus;
  const struct {
    bool enabled;
    RequestStatus status;
    long code;
    bool told;
  } cases[] = {
      {true, RequestStatus::Completed, 500, true},  {true, RequestStatus::Completed, 400, true},
      {true, RequestStatus::Completed, 399, false}, {true, RequestStatus::Completed, 200, false},
      {true, RequestStatus::Pending, 500, false},   {false, RequestStatus::Completed, 500, false},
  };
  Make();
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.enabled << " " << static_cast<int>(c.status) << " " << c.code);
    callControlEnabled_ = c.enabled;
    const std::size_t shown = manager_->GetShown().size();
    mdl::callcontrol::OperationResult result;
    result.httpCode = c.code;
    callControl_.status(c.status, result);
    ASSERT_EQ(manager_->GetShown().size(), shown + (c.told ? 1 : 0));
    if (!c.told) continue;
    const auto* told = manager_->GetShown().back();
    EXPECT_EQ(told->GetText(), L"Failed to retrieve call control devices...[more...]");
    EXPECT_TRUE(told->IsClosable());
    std::wstring detail;
    manager_->SetMoreInfoPresenter([&detail](const std::wstring& text) {
      detail = text;
      return mdl::LiveAidDetailCloser();
    });
    static_cast<mdl::LiveAidItemMember&>(*told->GetMembers().back()).Click();
    EXPECT_EQ(detail, L"Querying call control devices failed: " + std::to_wstring(c.code));
  }
}

TEST(PresenceNoticeTexts, DurationsAndPictures) {
  const std::pair<long, std::pair<std::wstring, std::wstring>> durations[] = {
      {0, {L"~0m", L"~0 minute"}},        {1, {L"~1m", L"~1 minute"}},
      {59, {L"~59m", L"~59 minutes"}},    {60, {L"~1h", L"~1 hour"}},
      {90, {L"~1h 30m", L"~1 hour 30 minutes"}}, {1439, {L"~23h 59m", L"~23 hours 59 minutes"}},
      {1500, {L"~1d 1h", L"~1 day 1 hour"}},     {10079, {L"~6d 23h", L"~6 days 23 hours"}},
      {10080, {L"~1w", L"~1 week"}},      {11520, {L"~1w 1d", L"~1 week 1 day"}},
      {20160, {L"~2w", L"~2 weeks"}}};
  for (const auto& [minutes, texts] : durations) {
    EXPECT_EQ(PresenceLiveAidItem::FormatMinutes(minutes, false), texts.first) << minutes;
    EXPECT_EQ(PresenceLiveAidItem::FormatMinutes(minutes, true), texts.second) << minutes;
  }
  std::wstring text = L"kept";
  EXPECT_FALSE(PresenceLiveAidItem::GetDurationText(3, 5, text, false));
  EXPECT_EQ(text, L"kept");
  EXPECT_EQ(PresenceLiveAidItem::GetImageFileName(L"ic_shortcut_coffee", true), L"coffee_shortcut_big.png");
  EXPECT_EQ(PresenceLiveAidItem::GetImageFileName(L"IC_SHORTCUT_COFFEE", true), L"ic_shortcut_unknown_big.png");
  const auto activity = [](const wchar_t* id, int available) {
    mdl::IRemoteSettings::Activity a;
    a.id = id;
    a.available = available;
    return a;
  };
  EXPECT_EQ(PresenceLiveAidItem::GetActivityIconName(activity(L"available", 1)), L"status_green.png");
  EXPECT_EQ(PresenceLiveAidItem::GetActivityIconName(activity(L"busy", -1)), L"");
}

}  // namespace
