// The activity-diversion dialog: the table as rows, adding, changing and
// removing a diversion, the checks of a number, and what the server's
// refusals show.
#include "dialogs/call_diversion/call_diversion_dialog.h"

#include <string>
#include <vector>

#include <boost/make_shared.hpp>
#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/choice.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "brisolutils/text_conversions.h"
#include "dialogs/call_diversion/call_diversion_list_item.h"
#include "dialogs/call_diversion/call_diversion_list_window.h"
#include "engine/diversion/diversion_mapping_manager.h"
#include "engine/http/http_manager.h"
#include "fixtures/fake_server/fake_server.h"
#include "gui/input.h"
#include "gui/pump.h"
#include "gui/screenshot.h"
#include "server_dialog_rig.h"
#include "ui/controls/bitmap_button_ex.h"
#include "ui/controls/message_dialog.h"
#include "ui/server_forms/server_list_area.h"

namespace {

using mdl::diversion::DiversionMappings;
using testsupport::gui::PumpUntil;

std::vector<gui::CallDiversionListItem*> Rows(gui::CallDiversionDialog& dialog) {
  std::vector<gui::CallDiversionListItem*> rows;
  for (auto* item : dialog.GetList()->GetItems()) rows.push_back(dynamic_cast<gui::CallDiversionListItem*>(item));
  return rows;
}

std::vector<std::wstring> RowTexts(gui::CallDiversionDialog& dialog) {
  std::vector<std::wstring> texts;
  for (auto* row : Rows(dialog)) {
    texts.push_back(row->GetActivityText()->GetLabel().ToStdWstring() + L" / " +
                    row->GetNumberText()->GetLabel().ToStdWstring());
  }
  return texts;
}

std::vector<std::wstring> Choices(wxChoice& choice) {
  std::vector<std::wstring> texts;
  for (unsigned i = 0; i < choice.GetCount(); ++i) texts.push_back(choice.GetString(i).ToStdWstring());
  return texts;
}

// The question the dialog asked, answered as the user would.
bool Answer(bool yes) {
  for (wxWindow* window : wxTopLevelWindows) {
    if (auto* question = dynamic_cast<MessageDialog*>(window); question && question->IsShown()) {
      if (!testsupport::gui::ShowAndActivate(*question)) return false;
      auto* button = question->FindWindow(yes ? wxID_YES : wxID_NO);
      if (!button) return false;
      testsupport::gui::ClickOn(*button);
      return PumpUntil([&] {
        for (wxWindow* w : wxTopLevelWindows)
          if (w == question && !wxPendingDelete.Member(w)) return false;
        return true;
      });
    }
  }
  return false;
}

void Click(wxWindow& window) {
  wxCommandEvent click(wxEVT_BUTTON, window.GetId());
  click.SetEventObject(&window);
  window.GetEventHandler()->ProcessEvent(click);
}

class CallDiversionDialogTest : public testing::Test {
 protected:
  gui::CallDiversionDialog* Open(const DiversionMappings& table) {
    dialog = new gui::CallDiversionDialog("Activity diversions", rig.Services());
    closed = dialog->ConnectOnClosed([this](gui::CallDiversionDialog*) { dialog = nullptr; });
    rig.Advance(gui::FetchSchedule::kFetchDelayMs);
    rig.mappings.CompleteQuery(200, table);
    rig.mappings.log.clear();
    return dialog;
  }
  ~CallDiversionDialogTest() override {
    if (dialog) dialog->Destroy();
    testsupport::gui::PumpIdle();
  }

  servertest::ServerDialogRig rig;
  gui::CallDiversionDialog* dialog = nullptr;
  gui::CallDiversionDialog::ClosedSignal::Connection closed;
};

TEST_F(CallDiversionDialogTest, WhatTheFirstFetchShows) {
  const struct {
    const char* name;
    int httpCode;
    DiversionMappings table;
    int state;
    std::vector<std::wstring> rows;
    const char* info;
  } cases[] = {
      {"rows in the server's order, unknown activity without a name", 200,
       {{L"office", L"+4711"}, {L"gone", L"123"}, {L"lunch", L""}}, gui::LIST_STATE_LIST,
       {L"In the office / +4711", L" / 123", L"At lunch / "}, ""},
      {"no diversions", 200, {}, gui::LIST_STATE_EMPTY, {}, ""},
      {"refused", 500, {}, gui::LIST_STATE_LIST, {}, "Failed to fetch activity diversion."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    rig.mappings.mappings.clear();
    dialog = new gui::CallDiversionDialog("Activity diversions", rig.Services());
    EXPECT_EQ(gui::LIST_STATE_LOADING, dialog->GetListState());
    rig.Advance(gui::FetchSchedule::kFetchDelayMs);
    ASSERT_EQ(doubles::RequestLog{L"mappings https://pbx.example.org example.org alice TICKET3"}, rig.mappings.log);
    rig.mappings.CompleteQuery(c.httpCode, c.table);
    EXPECT_EQ(c.state, dialog->GetListState());
    EXPECT_EQ(c.rows, RowTexts(*dialog));
    EXPECT_EQ(std::string(c.info), dialog->IsInfoBarShown() ? dialog->GetInfoText().ToStdString() : "");
    if (c.rows.size() == 3) {
      EXPECT_FALSE(Rows(*dialog)[2]->GetDiversionImage()->GetBitmap().IsOk()) << "no number, no diversion icon";
      ASSERT_TRUE(testsupport::gui::ShowAndActivate(*dialog));
      testsupport::gui::SaveScreenshot(*dialog, "call-diversion-dialog-rows");
    }
    dialog->Destroy();
    dialog = nullptr;
    testsupport::gui::PumpIdle();
    rig.mappings.log.clear();
  }
}

TEST_F(CallDiversionDialogTest, ANewDiversionGoesOntoTheServersFreshTable) {
  Open({{L"lunch", L"+4711"}});
  Click(*dialog->GetAddButton());
  EXPECT_TRUE(dialog->IsFormShown());
  EXPECT_EQ((std::vector<std::wstring>{L"In a meeting", L"In the office"}), Choices(*dialog->GetActivityChoice()));
  dialog->GetNumberField()->ChangeValue("*21#");
  Click(*dialog->GetSaveButton());
  // The table is read again first...
  ASSERT_EQ(doubles::RequestLog{L"mappings https://pbx.example.org example.org alice TICKET3"}, rig.mappings.log);
  EXPECT_FALSE(dialog->GetSaveButton()->IsEnabled());
  // ...and someone else's change made in the meantime is kept.
  rig.mappings.CompleteQuery(200, {{L"lunch", L"+4711"}, {L"office", L"555"}});
  ASSERT_EQ(1u, rig.mappings.sent.size());
  EXPECT_EQ((DiversionMappings{{L"lunch", L"+4711"}, {L"office", L"555"}, {L"meeting", L"*21#"}}),
            rig.mappings.sent[0]);
  rig.mappings.CompleteSet(200);
  EXPECT_FALSE(dialog->IsFormShown());
  EXPECT_EQ((std::vector<std::wstring>{L"At lunch / +4711", L"In the office / 555", L"In a meeting / *21#"}),
            RowTexts(*dialog));
  EXPECT_TRUE(dialog->GetSaveButton()->IsEnabled());
}

TEST_F(CallDiversionDialogTest, OnlyNumbersOfDigitsStarsAndHashesAreSaved) {
  const struct {
    const wchar_t* number;
    const char* info;
  } cases[] = {
      {L"+123456", ""},
      {L"*21#", ""},
      {L"123", ""},
      {L"", "Please enter a number."},
      {L" 123", "Phone number is not a valid number"},
      {L"12-34", "Phone number is not a valid number"},
      {L"+", "Phone number is not a valid number"},
      {L"++1", "Phone number is not a valid number"},
  };
  Open({});
  for (const auto& c : cases) {
    SCOPED_TRACE(brisol::WideToUtf8(c.number));
    rig.mappings.log.clear();
    Click(*dialog->GetAddButton());
    dialog->GetNumberField()->ChangeValue(c.number);
    Click(*dialog->GetSaveButton());
    EXPECT_EQ(std::string(c.info), dialog->IsInfoBarShown() ? dialog->GetInfoText().ToStdString() : "");
    EXPECT_EQ(*c.info ? 0u : 1u, rig.mappings.log.size());
    if (!*c.info) rig.mappings.CompleteQuery(500, {});  // leaves the form for the next case
  }
  wxTextCtrl* field = dialog->GetNumberField();
  field->ChangeValue(wxEmptyString);
  ASSERT_TRUE(testsupport::gui::ShowAndActivate(*dialog));
  field->SetFocus();
  testsupport::gui::TypeText(std::string(201, '1').c_str());
  ASSERT_TRUE(PumpUntil([&] { return field->GetValue().size() == 200; }));
}

TEST_F(CallDiversionDialogTest, AStoredDiversionChangesOnlyItsNumber) {
  Open({{L"lunch", L"+4711"}, {L"office", L"555"}});
  ASSERT_TRUE(testsupport::gui::ShowAndActivate(*dialog));
  testsupport::gui::ClickOn(*Rows(*dialog)[1]->GetNumberText());
  ASSERT_TRUE(PumpUntil([&] { return dialog->IsFormShown(); }));
  EXPECT_EQ((std::vector<std::wstring>{L"In the office"}), Choices(*dialog->GetActivityChoice()));
  EXPECT_FALSE(dialog->GetActivityChoice()->IsEnabled());
  EXPECT_EQ("555", dialog->GetNumberField()->GetValue());
  testsupport::gui::SaveScreenshot(*dialog, "call-diversion-dialog-edit");
  dialog->GetNumberField()->ChangeValue("666");
  Click(*dialog->GetSaveButton());
  rig.mappings.CompleteQuery(200, {{L"lunch", L"+4711"}, {L"office", L"555"}});
  ASSERT_EQ(1u, rig.mappings.sent.size());
  EXPECT_EQ((DiversionMappings{{L"lunch", L"+4711"}, {L"office", L"666"}}), rig.mappings.sent[0]);
  // Refused: the input stays for another try.
  rig.mappings.CompleteSet(500);
  EXPECT_EQ("Failed to set activity diversion.", dialog->GetInfoText());
  EXPECT_EQ("666", dialog->GetNumberField()->GetValue());
  EXPECT_TRUE(dialog->GetSaveButton()->IsEnabled());
}

TEST_F(CallDiversionDialogTest, ARefusedDeleteBringsTheRowBack) {
  Open({{L"lunch", L"+4711"}, {L"office", L"555"}});
  ASSERT_TRUE(testsupport::gui::ShowAndActivate(*dialog));
  testsupport::gui::ClickOn(*Rows(*dialog)[0]);
  ASSERT_TRUE(PumpUntil([&] { return dialog->GetDeleteButton()->IsEnabled(); }));
  Click(*dialog->GetDeleteButton());
  ASSERT_TRUE(Answer(true));
  EXPECT_EQ((std::vector<std::wstring>{L"In the office / 555"}), RowTexts(*dialog)) << "gone at once";
  rig.mappings.CompleteQuery(200, {{L"lunch", L"+4711"}, {L"office", L"555"}});
  ASSERT_EQ(1u, rig.mappings.sent.size());
  EXPECT_EQ((DiversionMappings{{L"office", L"555"}}), rig.mappings.sent[0]);
  rig.mappings.CompleteSet(403);
  EXPECT_EQ("Failed to set activity diversion.", dialog->GetInfoText());
  EXPECT_EQ((std::vector<std::wstring>{L"At lunch / +4711", L"In the office / 555"}), RowTexts(*dialog));
}

TEST_F(CallDiversionDialogTest, WithEveryActivityDivertedNothingCanBeAdded) {
  Open({{L"lunch", L"1"}, {L"meeting", L"2"}});
  EXPECT_TRUE(dialog->GetAddButton()->IsEnabled()) << "the form was reset before the table came";
  // The table arrived after the last reset: the add button is still on.
  rig.mappings.mappings.emplace_back(L"office", L"3");
  Click(*dialog->GetAddButton());
  EXPECT_FALSE(dialog->IsFormShown());
  EXPECT_FALSE(dialog->GetAddButton()->IsEnabled());
  EXPECT_TRUE(rig.mappings.sent.empty());
}

TEST_F(CallDiversionDialogTest, ChangesAreAskedAboutBeforeTheyAreLost) {
  Open({{L"lunch", L"+4711"}, {L"office", L"555"}});
  ASSERT_TRUE(testsupport::gui::ShowAndActivate(*dialog));
  testsupport::gui::ClickOn(*Rows(*dialog)[0]);
  ASSERT_TRUE(PumpUntil([&] { return dialog->IsFormShown(); }));
  dialog->GetNumberField()->ChangeValue("999");
  testsupport::gui::ClickOn(*Rows(*dialog)[1]);
  ASSERT_TRUE(Answer(false));
  EXPECT_FALSE(dialog->IsFormShown());
  EXPECT_TRUE(rig.mappings.log.empty());

  // Closing with a change, Yes: saved, and closed once the server took it.
  testsupport::gui::ClickOn(*Rows(*dialog)[0]);
  ASSERT_TRUE(PumpUntil([&] { return dialog->IsFormShown(); }));
  dialog->GetNumberField()->ChangeValue("999");
  dialog->Close();
  ASSERT_TRUE(Answer(true));
  rig.mappings.CompleteQuery(200, {{L"lunch", L"+4711"}, {L"office", L"555"}});
  rig.mappings.CompleteSet(200);
  ASSERT_TRUE(PumpUntil([&] { return dialog == nullptr; }));
  EXPECT_EQ((DiversionMappings{{L"lunch", L"999"}, {L"office", L"555"}}), rig.mappings.sent.back());
}

// The whole way: the engine's manager and the fake server's table.
TEST_F(CallDiversionDialogTest, AgainstTheServerAddChangeAndDelete) {
  testsupport::TempDir folder;
  testsupport::FakeServer server{folder.Path()};
  server.SetState(R"({"diversionMappings": {"tickets": ["TICKET3"],
                      "users": {"example.org/alice": [["lunch", "+4711"]]}}})");
  // The fake server speaks plain HTTP.
  rig.settings.SetString(L"/debug/allow-http", L"true");
  rig.settings.SetString(L"/server/address", brisol::Utf8ToWide(server.Url("")));
  auto http = boost::make_shared<mdl::HttpManager>(nullptr, "VozeRudiv-test/1.0");
  auto manager = mdl::diversion::DiversionMappingManager::Create(http);
  gui::ServerDialogServices services = rig.Services();
  services.diversionMappings = manager.get();
  dialog = new gui::CallDiversionDialog("Activity diversions", services);
  closed = dialog->ConnectOnClosed([this](gui::CallDiversionDialog*) { dialog = nullptr; });
  rig.Advance(gui::FetchSchedule::kFetchDelayMs);
  ASSERT_TRUE(PumpUntil([&] { return Rows(*dialog).size() == 1; }));
  const char path[] = "/api/activitydiversionmapping/example.org/alice";
  auto stored = [&] { return server.RequestsTo(path).back().body; };

  // Add.
  Click(*dialog->GetAddButton());
  dialog->GetNumberField()->ChangeValue("+4712");
  Click(*dialog->GetSaveButton());
  ASSERT_TRUE(PumpUntil([&] { return Rows(*dialog).size() == 2 && !dialog->IsFormShown(); }));
  EXPECT_EQ((std::vector<std::wstring>{L"At lunch / +4711", L"In a meeting / +4712"}), RowTexts(*dialog));

  // Change the first one's number.
  ASSERT_TRUE(testsupport::gui::ShowAndActivate(*dialog));
  testsupport::gui::ClickOn(*Rows(*dialog)[0]);
  ASSERT_TRUE(PumpUntil([&] { return dialog->IsFormShown(); }));
  dialog->GetNumberField()->ChangeValue("+4700");
  Click(*dialog->GetSaveButton());
  ASSERT_TRUE(PumpUntil([&] { return !dialog->IsFormShown(); }));
  EXPECT_EQ((std::vector<std::wstring>{L"At lunch / +4700", L"In a meeting / +4712"}), RowTexts(*dialog));

  // A refused delete shows the failure and keeps the row.
  server.SetState(R"({"diversionMappings": {"tickets": ["TICKET3"], "refuse": [500],
                      "users": {"example.org/alice": [["lunch", "+4700"], ["meeting", "+4712"]]}}})");
  testsupport::gui::ClickOn(*Rows(*dialog)[1]);
  ASSERT_TRUE(PumpUntil([&] { return dialog->GetDeleteButton()->IsEnabled(); }));
  Click(*dialog->GetDeleteButton());
  ASSERT_TRUE(Answer(true));
  ASSERT_TRUE(PumpUntil([&] { return dialog->IsInfoBarShown(); }));
  EXPECT_EQ("Failed to set activity diversion.", dialog->GetInfoText());
  EXPECT_EQ(2u, Rows(*dialog).size());
  testsupport::gui::SaveScreenshot(*dialog, "call-diversion-dialog-refused");

  // The next one goes through.
  testsupport::gui::ClickOn(*Rows(*dialog)[1]);
  ASSERT_TRUE(PumpUntil([&] { return dialog->GetDeleteButton()->IsEnabled(); }));
  Click(*dialog->GetDeleteButton());
  ASSERT_TRUE(Answer(true));
  ASSERT_TRUE(PumpUntil([&] { return manager->GetDiversionMappings().size() == 1; }));
  EXPECT_EQ((std::vector<std::wstring>{L"At lunch / +4700"}), RowTexts(*dialog));
  EXPECT_EQ(
      "<diversion-mappings xmlns=\"urn:brisol:params:xml:ns:diversion-mappings\">"
      "<diversion-mapping activityId=\"lunch\" phoneNumber=\"+4700\"/></diversion-mappings>",
      stored());
  dialog->Destroy();
  testsupport::gui::PumpUntil([&] { return dialog == nullptr; });
}

}  // namespace
