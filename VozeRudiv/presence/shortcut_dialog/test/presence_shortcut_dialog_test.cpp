// The presence shortcut dialog: the user's shortcuts as rows, adding,
// changing and deleting one against the engine's shortcut service and the
// fake server, what the configuration's features put into the form, and
// what the server's refusals show.
#include "presence/shortcut_dialog/presence_shortcut_dialog.h"

#include <chrono>
#include <string>
#include <vector>

#include <boost/make_shared.hpp>
#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/choice.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "brisolutils/text_conversions.h"
#include "dialog_input.h"
#include "engine/http/http_manager.h"
#include "engine/http/test/fake_account.h"
#include "engine/presence/shortcut_manager.h"
#include "engine/remote_settings/remote_settings.h"
#include "fake_security.h"
#include "fixtures/fake_server/fake_server.h"
#include "gui/input.h"
#include "gui/pump.h"
#include "gui/screenshot.h"
#include "presence/shortcut_dialog/icon_list_item.h"
#include "presence/shortcut_dialog/icon_list_window.h"
#include "presence/shortcut_dialog/presence_shortcut_dialog_manager.h"
#include "presence/shortcut_dialog/presence_shortcut_list_item.h"
#include "presence/shortcut_dialog/presence_shortcut_list_window.h"
#include "settings/settings_manager.h"
#include "support/manual_timer_source.h"
#include "support/temp_dir.h"
#include "test_look.h"
#include "ui/controls/bitmap_button_ex.h"
#include "ui/controls/message_dialog.h"
#include "ui/server_forms/server_list_area.h"

namespace {

using namespace std::chrono_literals;
using gui::PresenceShortcutDialog;
using dialogtest::Answer;
using dialogtest::Choose;
using dialogtest::Click;
using dialogtest::OpenQuestion;
using testsupport::gui::PumpUntil;

// Address of alice's list, used to script a refusal of one list request. It has to agree with the
// domain and the user id the fixture gives to api.
const char kList[] = "/api/presence/shortcut/example.org/alice";

std::string Feature(const char* name) {
  return std::string("<feature><name>") + name + "</name><enabled>true</enabled></feature>";
}

// The available attribute drives the availability choice: lunch has 0, so picking At lunch gives
// Do not disturb. There is no activity "holiday", so a shortcut that names it gets the warning.
std::string Configuration(const std::string& features) {
  return "<user-info><user-settings><user-id>alice</user-id><activities>"
         "<activity id=\"available\" available=\"1\">Available</activity>"
         "<activity id=\"lunch\" available=\"0\">At lunch</activity>"
         "<activity id=\"meeting\" available=\"0\">In a meeting</activity>"
         "</activities><features>" +
         features + "</features></user-settings><sip-server-settings><domain>example.org</domain>"
         "</sip-server-settings></user-info>";
}

const std::string kAllFeatures =
    Feature("availabilityOverride") + Feature("diversion") + Feature("presenceUntilNextWorkingDay");

// A stored shortcut in the server's form.
std::string Stored(const std::string& id, const std::string& name, const std::string& activity,
                   const std::string& type, int minutes, const std::string& image, const std::string& extra = "") {
  // The arguments go into the XML unescaped, so they must be plain text; `extra` has to be a whole
  // element or empty. The minutes are written for each duration type, and the tests pass 0 where
  // the type needs no length.
  return "<presenceShortcut id=\"" + id + "\"><name>" + name + "</name><activityId>" + activity +
         "</activityId><durationType>" + type + "</durationType><durationMinutes>" + std::to_string(minutes) +
         "</durationMinutes>" + extra + "<imageId>" + image + "</imageId></presenceShortcut>";
}

// `refuse` is a JSON list of status codes with which the server turns down writes. The ticket and
// the user must match those the fixture gives to api, or the requests would not belong to this
// user's list.
std::string ShortcutsState(const std::vector<std::string>& rows, const std::string& refuse = "[]") {
  std::string list;
  // Each row is XML inside a JSON string, hence JsonString. The comma comes before each row but
  // the first, so no rows give an empty list and two rows have one comma between them.
  for (const auto& row : rows) list += (list.empty() ? "" : ",") + testsupport::JsonString(row);
  return R"({"presenceShortcuts": {"tickets": ["tic/ket"], "refuse": )" + refuse +
         R"(, "users": {"example.org/alice": [)" + list + "]}}}";
}

std::vector<std::wstring> Entries(const wxChoice& choice) {
  std::vector<std::wstring> texts;
  for (unsigned i = 0; i < choice.GetCount(); ++i) texts.push_back(choice.GetString(i).ToStdWstring());
  return texts;
}

// Runs the engine's own shortcut and HTTP managers against a fake server, with timers and a clock
// that move by hand. Members are built in the order of their declaration, and some need earlier
// ones: the server and the settings take the path of temp, and the manager takes http, api and
// timers. Moving one above what it uses would hand over an object that does not exist yet.
class PresenceShortcutDialogTest : public testing::Test {
 protected:
  PresenceShortcutDialogTest() {
    look.SetAllFrom(VOZERUDIV_IMAGES);
    settings.SetString(L"/server/address", L"https://pbx.example.org");
    // The server member is already running here, so its real address can be asked for.
    api->baseUrl = brisol::Utf8ToWide(server.Url(""));
    api->ticket = L"tic/ket";
    api->domain = L"example.org";
    api->userId = L"alice";
  }
  ~PresenceShortcutDialogTest() override {
    // Destroy on a top-level window merely schedules the deletion, and PumpIdle lets it happen. It
    // has to happen in this body, because the services the dialog points to are members and die
    // right after it. A dialog that closed earlier has set the pointer to null and is left alone.
    if (dialog) dialog->Destroy();
    testsupport::gui::PumpIdle();
  }

  // The engine's service, decided for the server's shortcuts.
  void StartShortcuts(const std::string& state, const std::string& features = kAllFeatures) {
    // Set before a dialog is opened, since the dialog chooses its controls and rows by this
    // document.
    remote = boost::make_shared<mdl::RemoteSettings>(Configuration(features));
    server.SetState(state);
    manager->Start();
    // The manager learns from the server which kind of shortcuts it has, so the event loop must
    // run until that is known. A failed ASSERT in a helper leaves the helper, not the test that
    // called it.
    ASSERT_TRUE(PumpUntil(
        [&] { return manager->GetVersion() != mdl::presence::ShortcutManager::SHORTCUT_VERSION_UNKNOWN; }, 10s));
  }

  gui::ShortcutDialogServices Services() {
    gui::ShortcutDialogServices s;
    s.settings = &settings;
    s.shortcuts = manager.get();
    // Reads the member at each call, so the dialog sees the document the fixture holds at that
    // moment, not the one from its opening.
    s.remoteSettings = [this] { return remote; };
    s.timers = &timers;
    s.clockMs = [this] { return nowMs; };
    return s;
  }

  // Opens the dialog and waits for its first list.
  void Open(int state = gui::LIST_STATE_LIST) {
    // The dialog starts in the loading state and sends its first request when the fetch delay has
    // passed. The delay is moved by hand, while the answer comes over a real connection and is
    // waited for. A test without stored shortcuts has to pass LIST_STATE_EMPTY, or this wait runs
    // out.
    dialog = new PresenceShortcutDialog(nullptr, "Presence shortcuts", Services());
    // Clearing the pointer keeps the fixture from destroying the dialog twice and gives a test
    // something to wait for after a close.
    closed = dialog->ConnectOnClosed([this](PresenceShortcutDialog*) { dialog = nullptr; });
    EXPECT_EQ(gui::LIST_STATE_LOADING, dialog->GetListState());
    Advance(gui::FetchSchedule::kFetchDelayMs);
    ASSERT_TRUE(PumpUntil([&] { return dialog->GetListState() == state; }, 10s));
  }

  void Advance(std::uint64_t ms) {
    // The clock moves first, so that a timer callback that reads it sees the new time. The other
    // way round, a check for elapsed time would still get the old value.
    nowMs += ms;
    timers.Advance(ms);
  }

  // The pointers belong to the list and are good until it is filled again, so fetch them anew
  // after a save, a delete or another fetch. A row of another kind would come back as null.
  std::vector<gui::PresenceShortcutListItem*> Rows() const {
    std::vector<gui::PresenceShortcutListItem*> rows;
    for (auto* item : dialog->GetList()->GetItems()) rows.push_back(dynamic_cast<gui::PresenceShortcutListItem*>(item));
    return rows;
  }

  // "name | detail" of every row, as on the screen.
  std::vector<std::wstring> RowTexts() const {
    std::vector<std::wstring> texts;
    for (auto* row : Rows()) {
      texts.push_back(row->GetNameText()->GetLabel().ToStdWstring() + L" | " +
                      row->GetDetailText()->GetLabel().ToStdWstring());
    }
    return texts;
  }

  // Leaves out the list reads, whose number varies with the refreshes, so that a test can count
  // saves and deletes exactly. They keep the order in which the server recorded them.
  std::vector<testsupport::RecordedRequest> Writes() const {
    std::vector<testsupport::RecordedRequest> writes;
    for (const auto& request : server.Requests()) {
      if (request.method != "GET") writes.push_back(request);
    }
    return writes;
  }

  // Clicks the row's name as the user would, and waits for the form.
  void OpenRow(std::size_t index) {
    ASSERT_TRUE(testsupport::gui::ShowAndActivate(*dialog));
    testsupport::gui::ClickOn(*Rows().at(index)->GetNameText());
    // Both conditions matter: a form left open from another row would meet the first one at once.
    ASSERT_TRUE(PumpUntil([&] { return dialog->IsFormShown() && Rows().at(index)->IsSelected(); }));
  }

  void Type(wxTextCtrl& field, const char* text) {
    ASSERT_TRUE(testsupport::gui::ShowAndActivate(*dialog));
    // Typed keys go to the control with the focus, and the selected old text is replaced by the
    // first of them. The keys arrive as events, so the value has to be waited for.
    field.SetFocus();
    field.SelectAll();
    testsupport::gui::TypeText(text);
    ASSERT_TRUE(PumpUntil([&] { return field.GetValue().EndsWith(wxString::FromUTF8(text)); }));
  }

  testlook::TestLook look;
  testsupport::TempDir temp;
  testsupport::FakeServer server{temp.Path()};
  // With protection, so that "/server/user-name" is stored and its change told.
  mdl::SettingsManager settings{mdl::SettingsLocation{temp.Path() / "config.dat", temp.Path() / "data"},
                                boost::make_shared<settingstest::FakeSecurity>("tester")};
  boost::shared_ptr<mdl::IRemoteSettings> remote;
  testsupport::ManualTimerSource timers;
  std::uint64_t nowMs = 1000000;
  httptest::FakeSettings engineSettings;
  boost::shared_ptr<mdl::HttpManager> http = boost::make_shared<mdl::HttpManager>(nullptr, "VozeRudiv-test/1.0");
  boost::shared_ptr<httptest::FakeApiAccess> api = boost::make_shared<httptest::FakeApiAccess>();
  boost::shared_ptr<mdl::presence::ShortcutManager> manager =
      mdl::presence::ShortcutManager::Create(&engineSettings, http, api, timers);
  PresenceShortcutDialog* dialog = nullptr;
  PresenceShortcutDialog::ClosedSignal::Connection closed;
};

// A shortcut made in the dialog reaches the server, comes back as a row,
// is changed and deleted there, each step shown as the server has it.
TEST_F(PresenceShortcutDialogTest, AShortcutIsCreatedChangedAndDeletedOnTheServer) {
  StartShortcuts(ShortcutsState({}));
  Open(gui::LIST_STATE_EMPTY);
  ASSERT_TRUE(testsupport::gui::ShowAndActivate(*dialog));
  testsupport::gui::SaveScreenshot(*dialog, "presence-shortcut-dialog-empty");
  EXPECT_FALSE(dialog->IsFormShown());
  // Nothing stored is shown yet, so there is nothing to delete; the button is expected to be
  // enabled once a stored row is open.
  EXPECT_FALSE(dialog->GetDeleteButton()->IsEnabled());

  testsupport::gui::ClickOn(*dialog->GetAddButton());
  ASSERT_TRUE(PumpUntil([&] { return dialog->IsFormShown(); }));
  Type(*dialog->GetNameField(), "Coffee");
  Choose(*dialog->GetActivityChoice(), "At lunch");
  // The user has not touched the availability choice; the activity's available value of 0 set it.
  EXPECT_EQ("Do not disturb", dialog->GetAvailabilityChoice()->GetStringSelection()) << "follows the activity";
  Choose(*dialog->GetDurationChoice(), "~30 minutes");
  Choose(*dialog->GetDiversionChoice(), "Override default diversion");
  EXPECT_TRUE(dialog->GetDiversionNumberField()->IsEnabled());
  Type(*dialog->GetDiversionNumberField(), "+4930123");
  // Place 3 in the picker is the coffee picture, as the image id in the request below confirms.
  // The pointer is used again after the save, so the picker has to keep its items when the form is
  // closed and opened.
  auto* coffee = dynamic_cast<gui::IconListItem*>(dialog->GetIconPicker()->GetItems().at(3));
  testsupport::gui::ClickOn(*coffee->GetBitmap());
  ASSERT_TRUE(PumpUntil([&] { return coffee->IsSelected(); }));
  testsupport::gui::SaveScreenshot(*dialog, "presence-shortcut-dialog-new");
  testsupport::gui::ClickOn(*dialog->GetSaveButton());

  ASSERT_TRUE(PumpUntil([&] { return RowTexts() == std::vector<std::wstring>{L"Coffee | At lunch, ~30 minutes"}; },
                        10s));
  EXPECT_FALSE(dialog->IsFormShown());
  // Asserted because the next lines index the result, which must not be empty.
  ASSERT_EQ(1u, Writes().size());
  EXPECT_EQ("POST", Writes()[0].method);
  const std::string created = Writes()[0].body;
  // The entry "~30 minutes" is sent as type MINUTES with 30, Do not disturb as available false,
  // and the first shortcut in an empty list gets order 0.
  for (const char* part : {"<name>Coffee</name>", "<activityId>lunch</activityId>", "<available>false</available>",
                           "<durationType>MINUTES</durationType>", "<durationMinutes>30</durationMinutes>",
                           "<diversionPhoneNumber>+4930123</diversionPhoneNumber>", "<order>0</order>",
                           "<imageId>ic_shortcut_coffee</imageId>"}) {
    EXPECT_NE(created.find(part), std::string::npos) << part << " in " << created;
  }
  EXPECT_EQ(Rows()[0]->GetShortcut()->GetImageId(), L"ic_shortcut_coffee");

  // Changed: the same id, a new name, the rest as it was.
  OpenRow(0);
  EXPECT_EQ("Coffee", dialog->GetNameField()->GetValue());
  EXPECT_EQ("At lunch", dialog->GetActivityChoice()->GetStringSelection());
  EXPECT_EQ("~30 minutes", dialog->GetDurationChoice()->GetStringSelection());
  EXPECT_EQ("Override default diversion", dialog->GetDiversionChoice()->GetStringSelection());
  EXPECT_EQ("+4930123", dialog->GetDiversionNumberField()->GetValue());
  EXPECT_TRUE(coffee->IsSelected());
  EXPECT_TRUE(dialog->GetDeleteButton()->IsEnabled());
  Type(*dialog->GetNameField(), "Long coffee");
  testsupport::gui::SaveScreenshot(*dialog, "presence-shortcut-dialog-edit");
  testsupport::gui::ClickOn(*dialog->GetSaveButton());
  ASSERT_TRUE(PumpUntil(
      [&] { return RowTexts() == std::vector<std::wstring>{L"Long coffee | At lunch, ~30 minutes"}; }, 10s));
  ASSERT_EQ(2u, Writes().size());
  EXPECT_EQ("PUT", Writes()[1].method);
  // Equal paths show that the change went to the shortcut made by the POST and did not make a
  // second one.
  EXPECT_EQ(Writes()[1].path, Writes()[0].path) << "the stored one's id";

  // Deleted after the user says yes.
  OpenRow(0);
  testsupport::gui::ClickOn(*dialog->GetDeleteButton());
  ASSERT_TRUE(Answer(true));
  ASSERT_TRUE(PumpUntil([&] { return dialog->GetListState() == gui::LIST_STATE_EMPTY; }, 10s));
  EXPECT_EQ("DELETE", Writes().back().method);
  EXPECT_FALSE(dialog->IsFormShown());
  EXPECT_TRUE(RowTexts().empty());
}

TEST_F(PresenceShortcutDialogTest, WhatARowShows) {
  // The rows cover an empty name, an activity the configuration lacks, a length of more than a day
  // and an image id in capitals. The length splits into its units: 90 minutes are 1 hour 30
  // minutes, and 1500 are 1440 for a day plus 60 for an hour.
  StartShortcuts(ShortcutsState({
      Stored("1", "", "lunch", "NO_END_TIME", 0, "ic_shortcut_car"),
      Stored("2", "Gone", "holiday", "MINUTES", 90, "ic_shortcut_plane"),
      Stored("3", "Meeting", "meeting", "MINUTES", 1500, "IC_SHORTCUT_CAR"),
      Stored("4", "Tomorrow", "available", "UNTIL_NEXT_WORKING_DAY", 0, "ic_shortcut_home"),
  }));
  Open();
  // In the service's order.
  EXPECT_EQ(RowTexts(), (std::vector<std::wstring>{L"Unnamed shortcut | At lunch, No end time", L"Gone | ~1 hour 30 minutes",
                                                   L"Meeting | In a meeting, ~1 day 1 hour",
                                                   L"Tomorrow | Available, Until next workday"}));
  const auto rows = Rows();
  // An empty bitmap stands for no warning, as the control itself is there in each row.
  EXPECT_FALSE(rows[0]->GetWarning()->GetBitmap().IsOk());
  EXPECT_TRUE(rows[1]->GetWarning()->GetBitmap().IsOk());
  EXPECT_EQ("Activity no longer valid. Please update the shortcut.", rows[1]->GetWarning()->GetToolTipText());
  EXPECT_TRUE(rows[0]->GetIcon()->GetBitmap().IsSameAs(look.GetBitmap(L"car_shortcut_big.png")));
  EXPECT_TRUE(rows[2]->GetIcon()->GetBitmap().IsSameAs(look.GetBitmap(L"ic_shortcut_unknown_big.png")))
      << "image ids are told apart by case";
  ASSERT_TRUE(testsupport::gui::ShowAndActivate(*dialog));
  testsupport::gui::SaveScreenshot(*dialog, "presence-shortcut-dialog-rows");

  // A click on the detail text selects the row just as on its background.
  testsupport::gui::ClickOn(*rows[2]->GetDetailText());
  ASSERT_TRUE(PumpUntil([&] { return dialog->IsFormShown(); }));
  EXPECT_TRUE(rows[2]->IsSelected());
  EXPECT_EQ("Meeting", dialog->GetNameField()->GetValue());
  // The picker has no entry for IC_SHORTCUT_CAR, so either no selection or this one picture is
  // accepted.
  EXPECT_TRUE(dialog->GetIconPicker()->GetSelectedIconItem() == nullptr ||
              dialog->GetIconPicker()->GetSelectedIconItem()->GetImageId() == L"ic_shortcut_big_green");
}

// What the configuration's features put into the form and the list.
TEST_F(PresenceShortcutDialogTest, TheFeaturesDecideTheForm) {
  // The last two numbers count the duration entries and the rows. Without features the entry for
  // the next working day is gone, which takes 11 to 10, and the stored shortcut of that type is
  // not listed, which takes 2 rows to 1.
  const struct {
    const char* name;
    std::string features;
    bool availability;
    bool diversion;
    std::size_t durations;
    std::size_t rows;
  } cases[] = {
      {"every feature", kAllFeatures, true, true, 11, 2},
      {"none", "", false, false, 10, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A manager that has already left the unknown version would satisfy the wait in StartShortcuts
    // at once, before anything was decided for this round's state.
    manager = mdl::presence::ShortcutManager::Create(&engineSettings, http, api, timers);
    StartShortcuts(ShortcutsState({Stored("1", "Lunch", "lunch", "MINUTES", 20, "ic_shortcut_pizza"),
                          Stored("2", "Tomorrow", "available", "UNTIL_NEXT_WORKING_DAY", 0, "ic_shortcut_home")}),
                   c.features);
    Open();
    EXPECT_EQ(c.availability, dialog->GetAvailabilityChoice() != nullptr);
    EXPECT_EQ(c.diversion, dialog->GetDiversionChoice() != nullptr);
    EXPECT_EQ(c.diversion, dialog->GetDiversionNumberField() != nullptr);
    EXPECT_EQ(c.durations, dialog->GetDurationChoice()->GetCount());
    EXPECT_EQ(c.rows, Rows().size());
    EXPECT_EQ(Entries(*dialog->GetActivityChoice()),
              (std::vector<std::wstring>{L"Available", L"At lunch", L"In a meeting"}));
    // 20 minutes is no entry: the form shows the first one, and a save
    // stores what it shows.
    OpenRow(0);
    EXPECT_EQ("No end time", dialog->GetDurationChoice()->GetStringSelection());
    testsupport::gui::ClickOn(*dialog->GetSaveButton());
    // Counts from zero in each round, which relies on the Reset at the end of the loop.
    ASSERT_TRUE(PumpUntil([&] { return Writes().size() == 1; }, 10s));
    const std::string body = Writes()[0].body;
    EXPECT_NE(body.find("<durationType>NO_END_TIME</durationType>"), std::string::npos) << body;
    if (!c.availability) {
      EXPECT_NE(body.find("<available>false</available>"), std::string::npos) << body;
    }
    // Expected in both rounds: with the diversion choice left at its default and with no such
    // choice in the form, no number is sent to be applied.
    EXPECT_NE(body.find("<applyDiversionNumber>false</applyDiversionNumber><diversionPhoneNumber></diversionPhoneNumber>"),
              std::string::npos)
        << body;
    // The form closes when the save has been answered, so the dialog is not destroyed with its
    // request still on the way.
    ASSERT_TRUE(PumpUntil([&] { return !dialog->IsFormShown(); }, 10s));
    // The next round replaces the manager this dialog points to, so the dialog must be gone by
    // then. Destroy schedules the deletion and PumpIdle carries it out; the pointer is cleared by
    // hand in between.
    dialog->Destroy();
    dialog = nullptr;
    testsupport::gui::PumpIdle();
    server.Reset();
  }
}

TEST_F(PresenceShortcutDialogTest, WhatTheServersRefusalsShow) {
  // The two refusals are used up in turn: the first by the save, the second by the delete. The
  // invalid number between them sends no request and so takes none.
  StartShortcuts(ShortcutsState({Stored("1", "Lunch", "lunch", "NO_END_TIME", 0, "ic_shortcut_pizza")}, "[500, 500]"));
  Open();
  OpenRow(0);

  // A write refused: the form keeps what the user typed.
  Type(*dialog->GetNameField(), "Late lunch");
  testsupport::gui::ClickOn(*dialog->GetSaveButton());
  ASSERT_TRUE(PumpUntil([&] { return dialog->IsInfoBarShown(); }, 10s));
  EXPECT_EQ("Failed to set presence shortcut.", dialog->GetInfoText());
  EXPECT_TRUE(dialog->IsFormShown());
  EXPECT_EQ("Late lunch", dialog->GetNameField()->GetValue());
  EXPECT_TRUE(dialog->GetSaveButton()->IsEnabled());
  testsupport::gui::SaveScreenshot(*dialog, "presence-shortcut-dialog-refused");

  // A number that is none: nothing is sent.
  Choose(*dialog->GetDiversionChoice(), "Override default diversion");
  Type(*dialog->GetDiversionNumberField(), "call me");
  const std::size_t sent = Writes().size();
  // No wait follows, so the number has to be checked inside the button's handler, before a request
  // could be made. The bar's text changes from the refused save to this failure.
  Click(*dialog->GetSaveButton());
  EXPECT_EQ("Phone number is not a valid number", dialog->GetInfoText());
  EXPECT_EQ(sent, Writes().size());

  // A delete refused: the row stays and the list is read again.
  Choose(*dialog->GetDiversionChoice(), "Use default diversion");
  Type(*dialog->GetNameField(), "Lunch");
  // The name and the diversion mode are back at their stored values, so the form holds no changes
  // when the delete is pressed.
  Click(*dialog->GetDeleteButton());
  ASSERT_TRUE(Answer(true));
  ASSERT_TRUE(PumpUntil([&] { return dialog->GetInfoText() == "Failed to delete presence shortcut."; }, 10s));
  // The failure stays in the bar while the list is fetched again; the row is then there because
  // the server still has it.
  ASSERT_TRUE(PumpUntil([&] { return dialog->GetListState() == gui::LIST_STATE_LIST; }, 10s));
  EXPECT_EQ(RowTexts(), std::vector<std::wstring>{L"Lunch | At lunch, No end time"});

  // The list refused: the rows of the last answer stay.
  server.Script("GET", kList, testsupport::FakeAnswer(503));
  dialog->GetShortcuts();
  ASSERT_TRUE(PumpUntil([&] { return dialog->GetInfoText() == "Failed to fetch presence shortcut."; }, 10s));
  // A refused fetch is told in the bar alone: the list goes back from loading to its rows instead
  // of to an error or empty state.
  EXPECT_EQ(gui::LIST_STATE_LIST, dialog->GetListState());
  EXPECT_EQ(1u, Rows().size());
}

TEST_F(PresenceShortcutDialogTest, AShortcutAlreadyGoneIsDeletedWithoutAFailure) {
  StartShortcuts(ShortcutsState({Stored("1", "Lunch", "lunch", "NO_END_TIME", 0, "ic_shortcut_pizza")}));
  Open();
  OpenRow(0);
  // Someone else deleted it meanwhile.
  server.SetState(ShortcutsState({}));
  // The form still shows a shortcut the server has lost, so this delete meets one that does not
  // exist.
  Click(*dialog->GetDeleteButton());
  ASSERT_TRUE(Answer(true));
  ASSERT_TRUE(PumpUntil([&] { return dialog->GetListState() == gui::LIST_STATE_EMPTY; }, 10s));
  EXPECT_FALSE(dialog->IsInfoBarShown());
  EXPECT_FALSE(dialog->IsFormShown());
}

// Leaving a changed form asks first; each answer goes its way.
TEST_F(PresenceShortcutDialogTest, AChangedFormAsksBeforeItIsLeft) {
  // Home has id 2 and comes first: row 0 is Home because the rows follow the server's order, not
  // the ids.
  StartShortcuts(ShortcutsState({Stored("2", "Home", "available", "NO_END_TIME", 0, "ic_shortcut_home"),
                        Stored("1", "Lunch", "lunch", "NO_END_TIME", 0, "ic_shortcut_pizza")}));
  Open();
  const struct {
    const char* name;
    std::function<void()> change;
  } changes[] = {
      {"name", [&] { Type(*dialog->GetNameField(), "Dinner"); }},
      {"diversion mode only", [&] { Choose(*dialog->GetDiversionChoice(), "Ignore default diversion"); }},
      {"icon", [&] { dialog->GetIconPicker()->SelectImage(L"ic_shortcut_watch"); }},
  };
  for (const auto& c : changes) {
    SCOPED_TRACE(c.name);
    OpenRow(0);
    c.change();
    // Another row: the question, the selection moved all the same.
    testsupport::gui::ClickOn(*Rows()[1]->GetNameText());
    // No drops the change and closes the form. The list moves its selection before it tells the
    // dialog, so the clicked row is selected although its shortcut was not opened.
    ASSERT_TRUE(Answer(false));
    EXPECT_FALSE(dialog->IsFormShown()) << "the other row must be clicked again";
    EXPECT_TRUE(Rows()[1]->IsSelected());
  }
  // Three rounds answered with No must have left the server untouched.
  EXPECT_TRUE(Writes().empty());

  // Yes saves, and the list is read again.
  OpenRow(0);
  Type(*dialog->GetNameField(), "Dinner");
  // Cancel on a changed form asks as well, and Yes there means save, not cancel.
  Click(*dialog->GetCancelButton());
  ASSERT_TRUE(Answer(true));
  ASSERT_TRUE(PumpUntil([&] { return RowTexts().front() == L"Dinner | Available, No end time"; }, 10s));
  EXPECT_FALSE(dialog->IsFormShown());

  // Closing with changes: No closes the window without a write.
  OpenRow(1);
  Type(*dialog->GetNameField(), "Office");
  // Taken before the close, since the save answered with Yes above has already been counted.
  const std::size_t sent = Writes().size();
  dialog->Close();
  ASSERT_TRUE(Answer(false));
  // The closed slot from Open sets the pointer to null when the dialog's destructor runs, so this
  // waits for the deletion itself and not just for the window to be hidden.
  ASSERT_TRUE(PumpUntil([&] { return dialog == nullptr; }));
  EXPECT_EQ(sent, Writes().size());
}

// One dialog at a time, gone when the user or the server changes.
TEST_F(PresenceShortcutDialogTest, TheManagerHoldsOneDialog) {
  StartShortcuts(ShortcutsState({}));
  // Hides the fixture's member of the same name, which is the engine's shortcut manager; Services
  // still uses that one.
  auto manager = gui::CreatePresenceShortcutDialogManager(&settings, [this] { return Services(); });
  const auto dialogs = [] {
    std::vector<PresenceShortcutDialog*> found;
    for (wxWindow* window : wxTopLevelWindows) {
      // A destroyed top-level window stays in wxTopLevelWindows until idle time. Without the check
      // for pending deletion, the tests for an empty result right after a close would still find
      // it.
      if (auto* d = dynamic_cast<PresenceShortcutDialog*>(window); d && !wxPendingDelete.Member(d)) found.push_back(d);
    }
    return found;
  };
  manager->ShowDialog();
  manager->ShowDialog();
  ASSERT_EQ(1u, dialogs().size());
  EXPECT_EQ("Presence shortcuts", dialogs()[0]->GetTitle());
  settings.SetString(L"/server/user-name", L"bob");
  // Nothing is pumped in between, so the dialog has to be closed while the change of the setting
  // is being told.
  EXPECT_TRUE(dialogs().empty()) << "closed without a question";
  EXPECT_EQ(nullptr, OpenQuestion());
  manager->ShowDialog();
  ASSERT_EQ(1u, dialogs().size());
  // Closed by the user, it is forgotten: the next one is new.
  dialogs()[0]->Close();
  ASSERT_TRUE(PumpUntil([&] { return dialogs().empty(); }));
  manager->ShowDialog();
  EXPECT_EQ(1u, dialogs().size());

  std::wstring text = L"unchanged";
  EXPECT_FALSE(manager->GetDurationText(3, 0, text, true));
  EXPECT_EQ(L"unchanged", text);
  std::wstring file;
  EXPECT_TRUE(manager->GetImageFileName(L"ic_shortcut_coffee", true, file));
  EXPECT_EQ(L"coffee_shortcut_big.png", file);
  manager->CloseDialog();
  EXPECT_TRUE(dialogs().empty());

  // Signed out: nothing opens.
  auto none = gui::CreatePresenceShortcutDialogManager(&settings, [] { return gui::ShortcutDialogServices(); });
  // Services made by default have a null shortcut manager, so ShowDialog returns before it creates
  // a dialog.
  none->ShowDialog();
  EXPECT_TRUE(dialogs().empty());
}

}  // namespace
