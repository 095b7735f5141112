// The activity menu of a contact on test doubles: its entries, what each
// does, and that its work always ends with one report its owner can delete
// it in.

#include "ui/presence_look/activity_menu.h"

#include <memory>
#include <string>
#include <vector>

#include <boost/make_shared.hpp>
#include <gtest/gtest.h>

#include "engine/diversion/idiversion_mapping_manager.h"
#include "engine/presence/ipresentity.h"
#include "engine/remote_settings/remote_settings.h"
#include "support/doubles/server_service_doubles.h"
#include "support/manual_timer_source.h"

namespace {

// The contact as the menu sees it. The fields are plain and public so that a test can change
// rights, access and end time before it builds a menu. As it stands the contact may be given
// activities and future presence, while diversion access is "NONE"; a test of diversion has to
// raise it to "WRITE" first.
struct PresentityDouble : mdl::IPresentity {
  bool IsActivityUpdateAllowed() const override { return activityRights; }
  bool IsRoleUpdateAllowed() const override { return true; }
  bool IsNoteUpdateAllowed() const override { return false; }
  std::wstring GetActivity() const override { return activity; }
  std::wstring GetActivityExpiration() const override { return expiration; }
  std::wstring GetFuturePresenceAvailable() const override { return available; }
  std::wstring GetFuturePresencePermission() const override { return futureAccess; }
  std::wstring GetDiversionAccess() const override { return diversionAccess; }
  std::wstring GetNote() const override { return L"note"; }
  std::wstring GetRole() const override { return L"role"; }
  Basic GetBasicStatus() const override { return Basic::Unknown; }
  bool activityRights = true;
  std::wstring activity = L"busy";
  std::wstring expiration = L"2030-01-02T03:04:05Z";
  std::wstring available = L"true";
  std::wstring futureAccess = L"WRITE";
  std::wstring diversionAccess = L"NONE";
};

// Like a real setter, it reads its own members after it raised its signal.
struct SetterDouble : gui::IPresenceSetter {
  // Both arguments belong to the fixture. The flag is shared so that it can still be read once the
  // setter is deleted, when the setter's own members no longer can.
  explicit SetterDouble(std::vector<std::wstring>& log, std::shared_ptr<bool> gone) : log(log), gone(gone) {}
  ~SetterDouble() override { *gone = true; }
  void SetPresence(const gui::ActivityContact&, const gui::PresenceRequest& r) override {
    // One request becomes one line: activity, availability, end time, role, diversion, premapped.
    // "busy|1||role||" is thus activity "busy" with availability 1, no end time, role "role" and
    // no diversion.
    log.push_back(r.activityId + L"|" + std::to_wstring(r.availability) + L"|" + r.endTime + L"|" + r.role + L"|" +
                  (r.setDiversion ? L"divert " + r.diversionNumber : L"") + L"|" +
                  (r.forcePremappedDiversion ? L"premapped" : L""));
  }
  void SetDiversion(const boost::shared_ptr<mdl::diversion::IDiversionManager>&, const std::wstring& user,
                    const std::wstring& domain) override {
    log.push_back(L"diversion for " + user + L" at " + domain);
  }
  boost::signals2::connection ConnectOnDone(const std::function<void()>& slot) override { return done.connect(slot); }
  void Finish() {
    done();
    // Records whether the destructor already ran while the signal was being raised. It stays false
    // as long as the menu puts off its report until the signal has returned.
    touchedAfterDone = *gone;
    log.push_back(L"finished");
  }
  std::vector<std::wstring>& log;
  std::shared_ptr<bool> gone;
  bool touchedAfterDone = false;
  boost::signals2::signal<void()> done;
};

// The custom activity dialog without a window. The test plays the user by raising `selected` or
// `cancelled` itself, as often and with whatever answer it likes.
struct DialogDouble : gui::ICustomActivityDialog {
  boost::signals2::connection ConnectOnActivitySelected(
      const std::function<void(const gui::CustomActivityAnswer&)>& slot) override {
    return selected.connect(slot);
  }
  boost::signals2::connection ConnectOnCancelled(const std::function<void()>& slot) override {
    return cancelled.connect(slot);
  }
  boost::signals2::signal<void(const gui::CustomActivityAnswer&)> selected;
  boost::signals2::signal<void()> cancelled;
};

struct MappingsDouble : doubles::DiversionMappingsDouble {};

std::string Activities(int count) {
  std::string body;
  // The availabilities go round in threes: a1 is available (1), a2 busy (0), a3 neither (2), a4
  // would be available again. This is why the first two entries expect a green and a red picture
  // and the third none.
  const int availability[] = {1, 0, 2};
  for (int i = 1; i <= count; ++i)
    body += "<activity id=\"a" + std::to_string(i) + "\" available=\"" + std::to_string(availability[(i - 1) % 3]) +
            "\">Activity " + std::to_string(i) + "</activity>";
  return "<user-info><user-settings><user-id>me</user-id><activities>" + body +
         "</activities></user-settings></user-info>";
}

class ActivityMenuTest : public testing::Test {
 protected:
  // Builds the menu from the fixture's current state, so a test sets `presentity`, `contact` and
  // `remote` first. The services write what they were asked to do into `log`, and the tests
  // compare its last line.
  std::unique_ptr<gui::ActivityMenu> Make(bool withDiversion = false) {
    gui::ActivityMenuServices s;
    // The configuration is fetched through a call, not handed over once, so a test can replace
    // `remote` while a menu is alive.
    s.remoteSettings = [this] { return remote; };
    auto setterObject = std::make_unique<SetterDouble>(log, setterGone);
    // The menu takes ownership of the setter; this plain pointer is good only until the menu is
    // deleted.
    setter = setterObject.get();
    s.presenceSetter = std::move(setterObject);
    s.openCustomActivity = [this](const gui::CustomActivityRequest& r) -> std::shared_ptr<gui::ICustomActivityDialog> {
      log.push_back(L"dialog " + r.userId + L"@" + r.domain + (r.offerActivityDiversion ? L" diversion " : L" ") +
                    r.diversionNumber + (r.endTimeSet ? L" until" : L""));
      dialog = std::make_shared<DialogDouble>();
      return dialog;
    };
    s.openFuturePresence = [this](const gui::ActivityContact&, bool writable, bool, bool, bool) {
      log.push_back(writable ? L"future writable" : L"future read-only");
    };
    s.makeDiversionManager = [this] { return diversion; };
    s.makeDiversionMappingManager = [this] { return mappings; };
    s.serverAddress = L"https://pbx";
    s.contactTicket = L"T3";
    s.timers = &timers;
    auto menu = std::make_unique<gui::ActivityMenu>(contact, withDiversion, std::move(s));
    // Each menu gets a new counter, and the slot holds its own share of it, so a count from an
    // earlier menu in the same test does not carry over.
    changes = std::make_shared<int>(0);
    // Assigning to the scoped connection cuts the one it held before.
    connection = menu->ConnectOnChanged([c = changes] { ++*c; });
    return menu;
  }

  boost::shared_ptr<mdl::IRemoteSettings> remote = boost::make_shared<mdl::RemoteSettings>(Activities(3));
  boost::shared_ptr<PresentityDouble> presentity = boost::make_shared<PresentityDouble>();
  // Built from `presentity`, which must therefore be declared above it: members are initialised in
  // the order of their declaration.
  gui::ActivityContact contact{presentity, L"bob@example.com"};
  boost::shared_ptr<doubles::DiversionDouble> diversion = boost::make_shared<doubles::DiversionDouble>();
  boost::shared_ptr<MappingsDouble> mappings = boost::make_shared<MappingsDouble>();
  testsupport::ManualTimerSource timers;
  std::vector<std::wstring> log;
  std::shared_ptr<bool> setterGone = std::make_shared<bool>(false);
  SetterDouble* setter = nullptr;
  std::shared_ptr<DialogDouble> dialog;
  std::shared_ptr<int> changes;
  boost::signals2::scoped_connection connection;
};

// Flattens entries to strings a table can list: a separator becomes "---", a picture is put in
// angle brackets, and a disabled entry ends in " [off]".
std::vector<std::wstring> Texts(const std::vector<gui::MenuContent>& entries) {
  std::vector<std::wstring> texts;
  for (const auto& e : entries)
    texts.push_back(e.separator ? L"---" : e.text + (e.bitmapName.empty() ? L"" : L" <" + e.bitmapName + L">") +
                                               (e.enabled ? L"" : L" [off]"));
  return texts;
}

// Each row sets the contact's rights, then checks the entries and what one of them does. The index
// counts the entries without the separator: with three activities, 0 to 2 are the activities, 3 is
// the custom activity, 4 the future presence and 5 "No end time". Without future presence "No end
// time" moves up to 4.
TEST_F(ActivityMenuTest, EntriesAndTheirActionsFollowTheContactsRights) {
  const struct {
    const char* name;
    bool rights;
    const wchar_t* futureAccess;
    const wchar_t* expiration;
    std::vector<std::wstring> entries;
    int index;
    std::wstring done;
  } rows[] = {
      {"all rights", true, L"WRITE", L"2030-01-02T03:04:05Z",
       {L"Activity 1 <status_green.png>", L"Activity 2 <status_red.png>", L"Activity 3", L"---", L"Custom activity...",
        L"Future presence...", L"No end time"},
       4, L"future writable"},
      {"all rights, custom", true, L"WRITE", L"2030-01-02T03:04:05Z", {}, 3, L"dialog me@domain.invalid  until"},
      {"all rights, no end time", true, L"WRITE", L"2030-01-02T03:04:05Z", {}, 5, L"busy|1||role||"},
      {"an activity", true, L"WRITE", L"", {}, 1, L"a2|0||role||"},
      {"no future presence", true, L"NONE", L"2030-01-02T03:04:05Z",
       {L"Activity 1 <status_green.png>", L"Activity 2 <status_red.png>", L"Activity 3", L"---", L"Custom activity...",
        L"No end time"},
       4, L"busy|1||role||"},
      {"no end time set", true, L"NONE", L"",
       {L"Activity 1 <status_green.png>", L"Activity 2 <status_red.png>", L"Activity 3", L"---", L"Custom activity...",
        L"No end time [off]"},
       4, L""},
      {"no activity rights", false, L"READ", L"", {L"Future presence..."}, 0, L"future read-only"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    log.clear();
    presentity->activityRights = row.rights;
    presentity->futureAccess = row.futureAccess;
    presentity->expiration = row.expiration;
    auto menu = Make();
    // A row without entries shares its contact state with a row that lists them or checks only the
    // action.
    if (!row.entries.empty()) {
      EXPECT_EQ(Texts(menu->GetMenuContents()), row.entries);
    }
    // An empty `done` marks an entry that must refuse: the disabled "No end time" answers false
    // because there is no end time to remove.
    EXPECT_EQ(menu->ActivityMenuAction(row.index, L"text"), !row.done.empty());
    if (!row.done.empty()) {
      ASSERT_FALSE(log.empty());
      EXPECT_EQ(log.back(), row.done);
    }
  }
  auto menu = Make();
  EXPECT_FALSE(menu->ActivityMenuAction(9, L"none"));
}

// The dialog answers with an index, which means something only against the list it was opened
// with. If the menu looked it up in the newer configuration, index 2 would find nothing, since
// only a1 is left there.
TEST_F(ActivityMenuTest, TheDialogsAnswerIsReadAgainstTheActivitiesItListed) {
  auto menu = Make();
  ASSERT_TRUE(menu->SetCustomActivity());
  ASSERT_TRUE(dialog);
  remote = boost::make_shared<mdl::RemoteSettings>(Activities(1));  // a newer configuration
  gui::CustomActivityAnswer answer;
  // Counted from 0, so 2 is the third activity the dialog listed, a3.
  answer.activityIndex = 2;
  answer.availability = 1;
  answer.untilNextWorkday = true;
  dialog->selected(answer);
  EXPECT_EQ(log.back(), L"a3|1|untilnextworkingday|role||premapped");
  // Past the end of the three listed activities. The last log line must stay that of the first
  // answer.
  answer.activityIndex = 7;
  dialog->selected(answer);
  EXPECT_EQ(log.back(), L"a3|1|untilnextworkingday|role||premapped") << "nothing set";
  // Runs what is due at once. The count is 1 and not 2 because the first answer waits for the
  // setter to finish, which this test never lets it do.
  timers.Advance(0);
  EXPECT_EQ(*changes, 1) << "an answer that matches nothing ends the work";
}

TEST_F(ActivityMenuTest, TheOwnerMayDeleteTheMenuWhenItReportsDone) {
  auto menu = Make();
  // Replaces the counting slot of Make with one that deletes the menu from inside the menu's own
  // report, the hardest thing an owner may do there.
  connection = menu->ConnectOnChanged([&] { menu.reset(); });
  ASSERT_TRUE(menu->ActivityMenuAction(0, L"Activity 1"));
  setter->Finish();
  // Must be read before the timers run: the setter goes with the menu, and after that only the
  // shared `setterGone` can be asked.
  EXPECT_FALSE(setter->touchedAfterDone) << "the setter outlives its own signal";
  EXPECT_TRUE(menu) << "reported from the loop, not from inside the setter";
  timers.Advance(0);
  EXPECT_FALSE(menu);
  EXPECT_TRUE(*setterGone);
}

// The owner waits for the report, so a path that ended without one would leave the menu alive for
// good. The blocks build on each other: the first relies on `dialog` still being null, and the
// later ones on the end time and the diversion access changed between them.
TEST_F(ActivityMenuTest, EveryWayTheCustomActivityEndsIsReported) {
  {
    SCOPED_TRACE("an end time that cannot be read");
    presentity->expiration = L"next tuesday";
    auto menu = Make();
    // True although no dialog opens: the work was accepted, and its end is told by the report.
    EXPECT_TRUE(menu->SetCustomActivity());
    timers.Advance(0);
    EXPECT_EQ(*changes, 1);
    EXPECT_FALSE(dialog);
  }
  // With the unreadable end time gone, the cases below get as far as the dialog.
  presentity->expiration.clear();
  {
    SCOPED_TRACE("cancelled");
    auto menu = Make();
    menu->SetCustomActivity();
    dialog->cancelled();
    timers.Advance(0);
    EXPECT_EQ(*changes, 1);
  }
  // Together with Make(true) this makes the menu ask for the diversion number before it opens the
  // dialog.
  presentity->diversionAccess = L"WRITE";
  {
    SCOPED_TRACE("the diversion number never comes");
    log.clear();
    dialog.reset();
    auto menu = Make(true);
    EXPECT_TRUE(menu->SetCustomActivity());
    // One millisecond short of the limit the menu still waits; the next one opens the dialog
    // without a diversion.
    timers.Advance(gui::ActivityMenu::kDiversionQueryTimeoutMs - 1);
    EXPECT_FALSE(dialog);
    timers.Advance(1);
    ASSERT_TRUE(dialog);
    EXPECT_EQ(log.back(), L"dialog me@domain.invalid ");
    diversion->Complete(200, L"+4711");  // too late: no second dialog
    EXPECT_EQ(log.back(), L"dialog me@domain.invalid ");
  }
  // A 200 gives the dialog the contact's user, domain and number. Any other outcome tried here,
  // the 500 as well as the timeout above, falls back to the dialog without diversion under the
  // configuration's own user id.
  for (int code : {200, 500}) {
    SCOPED_TRACE(code);
    log.clear();
    auto menu = Make(true);
    menu->SetCustomActivity();
    diversion->Complete(code, L"+4711");
    EXPECT_EQ(log.back(), code == 200 ? L"dialog bob@example.com diversion +4711" : L"dialog me@domain.invalid ");
    // Lets the time limit pass after the answer has come; the last line logged must not change.
    timers.Advance(gui::ActivityMenu::kDiversionQueryTimeoutMs);
    EXPECT_EQ(log.back(), code == 200 ? L"dialog bob@example.com diversion +4711" : L"dialog me@domain.invalid ");
  }
}

// The address is split at the "@" and the request lists server, domain, user and ticket. Without
// an "@" both parts are empty, which leaves three spaces before "T3"; the request is still made.
TEST_F(ActivityMenuTest, DiversionSupportAsksForTheMappingsOfTheContactsUserAndDomain) {
  presentity->diversionAccess = L"WRITE";
  const struct {
    const wchar_t* address;
    const wchar_t* request;
  } rows[] = {
      {L"bob@example.com", L"mappings https://pbx example.com bob T3"},
      {L"no-at-sign", L"mappings https://pbx   T3"},
      {L"", L"mappings https://pbx   T3"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.address);
    // The double is shared by all rows, and the comparison below is with its whole log.
    mappings->log.clear();
    contact.remoteAddress = row.address;
    auto menu = Make(true);
    EXPECT_EQ(mappings->log, doubles::RequestLog{row.request});
  }
}

}  // namespace
