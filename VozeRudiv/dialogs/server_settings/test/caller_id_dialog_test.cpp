// The caller-id dialog: the lines with their labels, the choice sent to the
// server, and what a refused or failed request shows.
#include "dialogs/caller_id/caller_id_dialog.h"

#include <string>
#include <vector>

#include <boost/make_shared.hpp>
#include <gtest/gtest.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>

#include "brisolutils/text_conversions.h"
#include "dialogs/caller_id/caller_id_list_item.h"
#include "dialogs/caller_id/caller_id_list_window.h"
#include "engine/callrouting/call_routing_manager.h"
#include "engine/callrouting/outbound_call_routing_entry.h"
#include "engine/http/http_manager.h"
#include "fixtures/fake_server/fake_server.h"
#include "gui/input.h"
#include "gui/pump.h"
#include "gui/screenshot.h"
#include "server_dialog_rig.h"
#include "ui/server_forms/caller_id_text.h"
#include "ui/server_forms/server_list_area.h"

namespace {

using mdl::callrouting::OutboundCallRoutingEntry;
using testsupport::gui::PumpUntil;

// Builds one routing entry from plain texts; SetTypeFromText turns the type word into the entry's
// own type. The defaults give a line without a name that is not in use, so a caller spells these
// out only where they matter.
boost::shared_ptr<mdl::callrouting::IOutboundCallRoutingEntry> Line(const std::wstring& groupId,
                                                                   const std::wstring& type,
                                                                   const std::wstring& number,
                                                                   const std::wstring& name = L"",
                                                                   bool active = false) {
  auto entry = boost::make_shared<OutboundCallRoutingEntry>();
  entry->SetGroupId(groupId);
  entry->SetTypeFromText(type);
  entry->SetNumber(number);
  entry->SetName(name);
  entry->SetActive(active);
  return entry;
}

// The tests below rely on the order: row 0 is the fixed line in use (group 7), row 1 the mobile
// line (group 8) that is clicked to change it, row 2 the anonymous line.
mdl::callrouting::CallRoutingTargets ThreeLines() {
  return {Line(L"7", L"OFFICE_FIXED", L"+4722", L"", true), Line(L"8", L"OFFICE_MOBILE", L"+4799"),
          Line(L"0", L"ANONYMOUS", L"")};
}

// Returns the rows in the order of the list. An item of another class comes back as null instead
// of being left out, so the size still counts all items.
std::vector<gui::CallerIdListItem*> Rows(gui::CallerIdDialog& dialog) {
  std::vector<gui::CallerIdListItem*> rows;
  for (auto* item : dialog.GetList()->GetItems()) rows.push_back(dynamic_cast<gui::CallerIdListItem*>(item));
  return rows;
}

// "Anonymous" needs both the type ANONYMOUS and the group "0": with group "5" the number shows as
// "Other", and group "0" with OFFICE_FIXED is an ordinary business line. ATTENDANT and the two ACD
// kinds put the name in the brackets, or "Unavailable" when it is empty, while SWITCHBOARD ignores
// its name "x".
TEST(CallerIdTextTest, LabelsByKindOfLine) {
  const struct {
    std::wstring groupId, type, number, name, text;
  } rows[] = {
      {L"0", L"ANONYMOUS", L"+4711", L"", L"Anonymous"},
      {L"5", L"ANONYMOUS", L"+4711", L"", L"+4711 (Other)"},
      {L"0", L"OFFICE_FIXED", L"+4711", L"", L"+4711 (Business)"},
      {L"3", L"ATTENDANT", L"100", L"", L"100 (Unavailable)"},
      {L"3", L"ATTENDANT", L"100", L"Front desk", L"100 (Front desk)"},
      {L"3", L"ACD", L"200", L"Sales", L"200 (Sales)"},
      {L"3", L"ACD_LIGHT", L"201", L"", L"201 (Unavailable)"},
      {L"4", L"SWITCHBOARD", L"300", L"x", L"300 (Switchboard)"},
      {L"6", L"PRIVATE_FIXED", L"400", L"", L"400 (Private)"},
      {L"7", L"OFFICE_MOBILE", L"500", L"", L"500 (Mobile)"},
      {L"8", L"PRIVATE_MOBILE", L"501", L"", L"501 (Mobile)"},
      {L"9", L"FAX", L"600", L"", L"600 (Other)"},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(row.text, gui::GetCallerIdText(Line(row.groupId, row.type, row.number, row.name)))
        << brisol::WideToUtf8(row.type);
  }
}

// Holds the rig and at most one dialog at a time. A test that destroys the dialog itself must set
// the pointer to null or to a new dialog before it ends, or the destructor would destroy the same
// one again.
class CallerIdDialogTest : public testing::Test {
 protected:
  gui::CallerIdDialog* Open(const gui::ServerDialogServices& services) {
    dialog = new gui::CallerIdDialog(nullptr, "Caller Id", services);
    return dialog;
  }
  // Brings the dialog to its loaded state. The clock has to pass the fetch delay first, since
  // until then the routing double has no query to complete.
  gui::CallerIdDialog* OpenWithLines() {
    Open(rig.Services());
    rig.Advance(gui::FetchSchedule::kFetchDelayMs);
    rig.routing.CompleteQuery(200, ThreeLines());
    return dialog;
  }
  // Destroy only queues the window for deletion. The idle round lets that happen while the rig, a
  // member and so still alive here, has the settings, timers and doubles the dialog points to.
  ~CallerIdDialogTest() override {
    if (dialog) dialog->Destroy();
    testsupport::gui::PumpIdle();
  }

  servertest::ServerDialogRig rig;
  gui::CallerIdDialog* dialog = nullptr;
};

TEST_F(CallerIdDialogTest, ShowsTheLinesWithTheOneInUseChecked) {
  Open(rig.Services());
  EXPECT_EQ(gui::LIST_STATE_LOADING, dialog->GetListState());
  // One millisecond short of the delay and then the last one (249 + 1 = 250), so a fetch that
  // starts early fails as surely as one that starts late.
  rig.Advance(gui::FetchSchedule::kFetchDelayMs - 1);
  EXPECT_TRUE(rig.routing.log.empty()) << "the first fetch waits 250 ms";
  rig.Advance(1);
  // The address comes from the rig's settings, the domain and user from its configuration
  // document, and the ticket from its tickets double.
  EXPECT_EQ(doubles::RequestLog{L"lines https://pbx.example.org example.org alice TICKET1"}, rig.routing.log);
  // The start of a request changes nothing.
  EXPECT_EQ(gui::LIST_STATE_LOADING, dialog->GetListState());

  rig.routing.CompleteQuery(200, ThreeLines());
  EXPECT_EQ(gui::LIST_STATE_LIST, dialog->GetListState());
  EXPECT_FALSE(dialog->IsInfoBarShown());
  const auto rows = Rows(*dialog);
  ASSERT_EQ(3u, rows.size());
  EXPECT_EQ("+4722 (Business)", rows[0]->GetLabelControl()->GetLabel());
  EXPECT_EQ("Anonymous", rows[2]->GetLabelControl()->GetLabel());
  // The check mark only on the line in use, a blank of its size elsewhere.
  EXPECT_TRUE(rows[0]->GetStateImage()->GetBitmap().IsSameAs(rig.look.GetBitmap(L"check.png")));
  // IsSameAs asks whether both bitmaps share the same data and does not compare pixels, so the row
  // must have taken its picture from this very look.
  EXPECT_TRUE(rows[1]->GetStateImage()->GetBitmap().IsSameAs(rig.look.GetBitmap(L"empty_20x20.png")));
  ASSERT_TRUE(testsupport::gui::ShowAndActivate(*dialog));
  testsupport::gui::SaveScreenshot(*dialog, "caller-id-dialog-lines");
}

// With 200 the lines decide: some give the list, none the empty state. The codes 500 and 0 (no
// answer at all) end in the list state too, but with the info bar and its Refresh button.
TEST_F(CallerIdDialogTest, WhatAListAnswerShows) {
  const struct {
    const char* name;
    int httpCode;
    mdl::callrouting::CallRoutingTargets lines;
    int state;
    bool info;
  } rows[] = {
      {"lines", 200, ThreeLines(), gui::LIST_STATE_LIST, false},
      {"no lines", 200, {}, gui::LIST_STATE_EMPTY, false},
      {"refused", 500, {}, gui::LIST_STATE_LIST, true},
      {"no answer", 0, {}, gui::LIST_STATE_LIST, true},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    // One rig serves all four rounds, so lines the double still holds from the round before are
    // dropped before the next dialog opens.
    rig.routing.targets.clear();
    Open(rig.Services());
    rig.Advance(gui::FetchSchedule::kFetchDelayMs);
    rig.routing.CompleteQuery(row.httpCode, row.lines);
    EXPECT_EQ(row.state, dialog->GetListState());
    EXPECT_EQ(row.info, dialog->IsInfoBarShown());
    if (row.info) {
      EXPECT_EQ("Failed to fetch caller ids.", dialog->GetInfoText());
      EXPECT_TRUE(dialog->IsRefreshShown());
    }
    // Ended within the round, because the next Open overwrites the pointer. Null after the last
    // round tells the destructor that nothing is left to destroy.
    dialog->Destroy();
    dialog = nullptr;
    testsupport::gui::PumpIdle();
  }
}

TEST_F(CallerIdDialogTest, RefreshAfterAFailedFetchAsksAgain) {
  Open(rig.Services());
  rig.Advance(gui::FetchSchedule::kFetchDelayMs);
  rig.routing.CompleteQuery(503);
  ASSERT_TRUE(testsupport::gui::ShowAndActivate(*dialog));
  testsupport::gui::SaveScreenshot(*dialog, "caller-id-dialog-fetch-failed");
  // Empties the log of the failed fetch, so the wait after the click can only be ended by the new
  // request.
  rig.routing.log.clear();
  auto* refresh = dialog->FindWindow(gui::CallerIdDialog::kRefreshButtonId);
  ASSERT_NE(nullptr, refresh);
  testsupport::gui::ClickOn(*refresh);
  ASSERT_TRUE(PumpUntil([&] { return !rig.routing.log.empty(); }));
  EXPECT_EQ(gui::LIST_STATE_LOADING, dialog->GetListState());
  rig.routing.CompleteQuery(200, ThreeLines());
  EXPECT_FALSE(dialog->IsInfoBarShown());
  EXPECT_EQ(3u, Rows(*dialog).size());
}

// Two choices on one dialog: the first is refused with 500 and leaves the dialog open with a
// message, the second gets 200, which clears the message and hides the dialog.
TEST_F(CallerIdDialogTest, AClickSendsTheLineAndTheServersYesHidesTheDialog) {
  OpenWithLines();
  ASSERT_TRUE(testsupport::gui::ShowAndActivate(*dialog));
  rig.routing.log.clear();
  // On the label, not the row: every part of a row takes the click.
  testsupport::gui::ClickOn(*Rows(*dialog)[1]->GetLabelControl());
  ASSERT_TRUE(PumpUntil([&] { return !rig.routing.log.empty(); }));
  // The last word, 8, is the group id of the clicked row; the words before it are the same as in a
  // query for the lines.
  EXPECT_EQ(doubles::RequestLog{L"setline https://pbx.example.org example.org alice TICKET1 8"}, rig.routing.log);

  rig.routing.CompleteSet(500);
  EXPECT_TRUE(dialog->IsShown());
  EXPECT_EQ("Failed to set caller id.", dialog->GetInfoText());
  // Refresh goes with a failed fetch. After a refused choice the lines are still there, and
  // clicking one is the way to try again.
  EXPECT_FALSE(dialog->IsRefreshShown());
  testsupport::gui::SaveScreenshot(*dialog, "caller-id-dialog-set-failed");

  // The line in use is sent too.
  testsupport::gui::ClickOn(*Rows(*dialog)[0]->GetStateImage());
  // The log was not cleared after the refused choice, so the second request makes it two.
  ASSERT_TRUE(PumpUntil([&] { return rig.routing.log.size() == 2; }));
  rig.routing.CompleteSet(200);
  // Hidden, not ended: the manager keeps it.
  EXPECT_FALSE(dialog->IsShown());
  EXPECT_FALSE(dialog->IsInfoBarShown());
}

// Active, the keyboard is on the line in use, and Escape closes the dialog
// as the close box does (nothing had the keyboard, and no key did a thing).
TEST_F(CallerIdDialogTest, TheKeyboardIsOnTheLineInUseAndEscapeClosesIt) {
  OpenWithLines();
  ASSERT_TRUE(testsupport::gui::ShowAndActivate(*dialog));
  // The focus follows the activation only after some events have run, so it is waited for and not
  // read once.
  EXPECT_TRUE(PumpUntil([&] { return wxWindow::FindFocus() == Rows(*dialog)[0]; }));
  rig.routing.log.clear();
  testsupport::gui::PressKey(WXK_ESCAPE);
  EXPECT_TRUE(PumpUntil([&] { return !dialog->IsShown(); }));
  EXPECT_TRUE(rig.routing.log.empty()) << "and sets no line";
}

TEST_F(CallerIdDialogTest, WithoutAServerAddressAClickShowsTheFailureInsteadOfEndingTheProgram) {
  // Declared before the settings manager that works in it, so the folder is removed only after
  // that manager is gone.
  testsupport::TempDir other;
  mdl::SettingsManager empty{mdl::SettingsLocation{other.Path() / "config.dat", other.Path() / "data"}, nullptr};
  gui::ServerDialogServices services = rig.Services();
  // Nothing is stored here, so there is no server address; the other services stay those of the
  // rig.
  services.settings = &empty;
  Open(services);
  rig.Advance(gui::FetchSchedule::kFetchDelayMs);
  // The fetch could not be sent: a failed fetch, not an endless throbber.
  EXPECT_TRUE(rig.routing.log.empty());
  EXPECT_EQ(gui::LIST_STATE_LIST, dialog->GetListState());
  EXPECT_EQ("Failed to fetch caller ids.", dialog->GetInfoText());

  // The lines arrive through the double's change signal and not as the answer to a query, which
  // gives the list rows to click although no fetch has succeeded.
  rig.routing.targetsChanged(ThreeLines());
  ASSERT_TRUE(testsupport::gui::ShowAndActivate(*dialog));
  testsupport::gui::ClickOn(*Rows(*dialog)[1]);
  // Here the double logs no request to wait for. What changes is the text, from the failed fetch
  // to the failed choice.
  ASSERT_TRUE(PumpUntil([&] { return dialog->GetInfoText() == "Failed to set caller id."; }));
  EXPECT_TRUE(rig.routing.log.empty());
}

// The age counts from the last successful fetch. With five minutes as 300000 ms, the first
// activation in the second half comes 299999 ms after the success and fetches nothing; the next
// comes at 300250, after the 250 ms of delay and 1 more, and does. A refetch waits out the fetch
// delay as well, so the clock moves on after each activation.
TEST_F(CallerIdDialogTest, AnActivationFetchesAgainOnlyFiveMinutesAfterTheLastSuccess) {
  Open(rig.Services());
  wxActivateEvent activate(wxEVT_ACTIVATE, true);
  // Hands the event straight to the dialog's handler, so the test does not depend on a window
  // manager to activate anything.
  auto activations = [&] { dialog->GetEventHandler()->ProcessEvent(activate); };
  rig.Advance(gui::FetchSchedule::kFetchDelayMs);
  rig.routing.CompleteQuery(500);
  rig.Advance(gui::FetchSchedule::kRefetchAgeMs);
  activations();
  rig.Advance(gui::FetchSchedule::kFetchDelayMs);
  EXPECT_EQ(1u, rig.routing.log.size()) << "no success yet: no refetch";

  // The pointer may stay set here, since OpenWithLines replaces it with no assertion in between
  // that could end the test.
  dialog->Destroy();
  testsupport::gui::PumpIdle();
  rig.routing.log.clear();
  OpenWithLines();
  rig.Advance(gui::FetchSchedule::kRefetchAgeMs - 1);
  activations();
  rig.Advance(gui::FetchSchedule::kFetchDelayMs);
  EXPECT_EQ(1u, rig.routing.log.size());
  rig.Advance(1);
  activations();
  rig.Advance(gui::FetchSchedule::kFetchDelayMs);
  EXPECT_EQ(2u, rig.routing.log.size());
  EXPECT_EQ(gui::LIST_STATE_LOADING, dialog->GetListState());
}

// The whole way: the engine's manager, the fake server's lines, the PUT.
TEST_F(CallerIdDialogTest, AgainstTheServerAClickMakesTheLineCurrent) {
  testsupport::TempDir folder;
  testsupport::FakeServer server{folder.Path()};
  server.SetState(R"({"userLines": {"tickets": ["TICKET1"], "current": {"example.org/alice": "7"},
      "users": {"example.org/alice": [
        {"groupId": "7", "type": "OFFICE_FIXED", "number": "+4722", "name": ""},
        {"groupId": "8", "type": "OFFICE_MOBILE", "number": "+4799", "name": ""}]}}})");
  // The fake server speaks plain HTTP.
  rig.settings.SetString(L"/debug/allow-http", L"true");
  rig.settings.SetString(L"/server/address", brisol::Utf8ToWide(server.Url("")));
  auto http = boost::make_shared<mdl::HttpManager>(nullptr, "VozeRudiv-test/1.0");
  auto routing = mdl::callrouting::CallRoutingManager::Create(http);
  gui::ServerDialogServices services = rig.Services();
  services.callRouting = routing.get();
  Open(services);
  rig.Advance(gui::FetchSchedule::kFetchDelayMs);
  // From here the answers come over a real connection and nothing completes them by hand, so the
  // test waits for the rows themselves.
  ASSERT_TRUE(PumpUntil([&] { return Rows(*dialog).size() == 2; }));
  ASSERT_TRUE(testsupport::gui::ShowAndActivate(*dialog));
  testsupport::gui::ClickOn(*Rows(*dialog)[1]);
  ASSERT_TRUE(PumpUntil([&] { return !dialog->IsShown(); }));
  const auto puts = server.RequestsTo("/api/user/line/example.org/alice/status");
  ASSERT_EQ(1u, puts.size());
  EXPECT_EQ("PUT", puts[0].method);
  EXPECT_EQ("{\n    \"groupId\": \"8\",\n    \"type\": \"OFFICE_MOBILE\"\n}\n", puts[0].body);
  // Not left to the fixture: the dialog holds a plain pointer to the local routing manager, which
  // ends with this function and so before the destructor runs.
  dialog->Destroy();
  dialog = nullptr;
  testsupport::gui::PumpIdle();
}

}  // namespace
