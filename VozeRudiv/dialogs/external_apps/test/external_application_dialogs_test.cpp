#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/grid.h>
#include <wx/textctrl.h>
#include <wx/timer.h>
#include <wx/uiaction.h>

#include "calls/external_apps/external_application_launcher.h"
#include "dialogs/external_apps/application_configuration_dialog.h"
#include "dialogs/external_apps/external_application_frame.h"
#include "dialogs/external_apps/ez_grid.h"
#include "engine/media/test/memory_settings.h"
#include "engine/settings/settings_batch.h"
#include "gui/input.h"
#include "gui/pump.h"
#include "gui/screenshot.h"
#include "test_look.h"
#include "ui/controls/bitmap_button_ex.h"
#include "ui/controls/check_box.h"
#include "ui/controls/focus_look.h"

namespace {

using testsupport::gui::PumpUntil;

const wchar_t kKey[] = L"/general/external-launch-parameter";

class Settings : public mediatest::MemorySettings {
 public:
  void Commit(mdl::SettingsBatch& batch) override {
    for (const auto& [key, value] : batch.TakeEntries()) SetString(key, value);
  }
};

gui::ApplicationConfigurationDialog* OpenConfiguration() {
  for (wxWindow* window : wxTopLevelWindows) {
    if (auto* dialog = dynamic_cast<gui::ApplicationConfigurationDialog*>(window); dialog && dialog->IsShown()) {
      return dialog;
    }
  }
  return nullptr;
}

// A click on a cell of the grid where the user sees it.
void ClickCell(wxGrid& grid, int row, int column) {
  const wxRect cell = grid.CellToRect(row, column);
  int x = 0, y = 0;
  grid.CalcScrolledPosition(cell.x + cell.width / 2, cell.y + cell.height / 2, &x, &y);
  testsupport::gui::MovePointerTo(grid.GetGridWindow()->ClientToScreen(wxPoint(x, y)));
  wxUIActionSimulator().MouseClick();
  testsupport::gui::PumpIdle();
}

void Type(wxTextCtrl& field, const char* text) {
  field.SetFocus();
  field.SelectAll();
  testsupport::gui::TypeText(text);
  ASSERT_TRUE(PumpUntil([&] { return field.GetValue() == wxString::FromUTF8(text); })) << field.GetValue();
}

// A click on one of the dialog's closing buttons, waited for until the
// dialog has ended: the click reaches the dialog after the display has
// passed it on, and a busy machine can take longer than one idle round (the
// fixture would otherwise end the dialog with Cancel before OK arrives).
void CloseWith(gui::ApplicationConfigurationDialog& dialog, wxWindow& button) {
  testsupport::gui::ClickOn(button);
  ASSERT_TRUE(PumpUntil([&] { return !dialog.IsModal(); })) << "the dialog is still open";
}

class ExternalApplicationDialogs : public testing::Test {
 protected:
  ExternalApplicationDialogs() {
    mdl::ExternalApplicationLauncher::Desktop desktop;
    desktop.notify = [](const std::wstring&) {};
    desktop.open = [this](const std::wstring& uri) {
      opened.push_back(uri);
      return true;
    };
    launcher = std::make_unique<mdl::ExternalApplicationLauncher>(settings, nullptr, desktop);
  }

  // What the user does in the configuration dialog, while the click that
  // opened it waits for its end (the dialog is modal).
  void InConfiguration(std::function<void(gui::ApplicationConfigurationDialog&)> steps) {
    // Looked for from the dialog's own loop, once it runs.
    poll = std::make_unique<wxTimer>();
    poll->Bind(wxEVT_TIMER, [this, steps](wxTimerEvent&) {
      gui::ApplicationConfigurationDialog* dialog = OpenConfiguration();
      if (!dialog || !dialog->IsModal()) return;
      poll->Stop();
      if (!testsupport::gui::ShowAndActivate(*dialog)) ADD_FAILURE() << "the dialog is not active";
      steps(*dialog);
      if (dialog->IsModal()) dialog->EndModal(wxID_CANCEL);
    });
    poll->Start(50);
  }

  std::vector<std::wstring> Stored() {
    std::vector<std::wstring> descriptions;
    for (const auto& application : mdl::ParseExternalApplications(settings.GetString(kKey, L""))) {
      descriptions.push_back(application.description + L" " + application.launchUri +
                             (application.autoLaunch ? L" auto" : L"") + (application.showShortcut ? L" shortcut" : L""));
    }
    return descriptions;
  }

  testlook::TestLook look;
  std::unique_ptr<wxTimer> poll;
  Settings settings;
  std::vector<std::wstring> opened;
  std::unique_ptr<mdl::ExternalApplicationLauncher> launcher;
};

// The first application made from an empty list: the dialog opens fresh,
// OK waits for both texts, the preview follows the URI and the test values
// (a cell's editor opens with one click), and the list is saved at once.
TEST_F(ExternalApplicationDialogs, AnApplicationIsAddedWithItsPreviewAndSavedAtOnce) {
  gui::ExternalApplicationFrame frame(nullptr, *launcher);
  ASSERT_TRUE(testsupport::gui::ShowAndActivate(frame));
  gui::ExternalApplicationPanel& panel = *frame.GetPanel();
  EXPECT_EQ(panel.GetList()->GetNumberRows(), 0);
  EXPECT_FALSE(panel.GetDeleteButton()->IsEnabled());
  testsupport::gui::SaveScreenshot(frame, "external-applications-empty");

  InConfiguration([&](gui::ApplicationConfigurationDialog& dialog) {
    EXPECT_EQ(dialog.GetDescriptionField()->GetValue(), "");
    EXPECT_EQ(dialog.GetUriField()->GetValue(), "");
    EXPECT_FALSE(dialog.GetAutoLaunchBox()->GetValue());
    EXPECT_TRUE(dialog.GetShortcutBox()->GetValue());
    gui::EzGrid& grid = *dialog.GetVariablesGrid();
    ASSERT_EQ(grid.GetNumberRows(), 4);
    const char* names[] = {"$CALLINGNAME", "$CALLINGNUMBER", "$METATEXT", "$TRANSFERREDBY"};
    for (int row = 0; row < 4; ++row) EXPECT_EQ(grid.GetCellValue(row, 0), names[row]);
    EXPECT_FALSE(dialog.GetOkButton()->IsEnabled());

    Type(*dialog.GetUriField(), "vrcrm:find?n=$CALLINGNUMBER&about=$METATEXT");
    EXPECT_FALSE(dialog.GetOkButton()->IsEnabled()) << "no description yet";
    EXPECT_EQ(dialog.GetResultField()->GetValue(), "vrcrm:find?n=&about=");

    // One click on "Variable" only selects; on a test value it edits.
    ClickCell(grid, 1, 0);
    EXPECT_FALSE(grid.IsCellEditControlShown());
    EXPECT_TRUE(grid.IsInSelection(1, 0));
    ClickCell(grid, 1, 3);
    ASSERT_TRUE(PumpUntil([&] { return grid.IsCellEditControlShown(); })) << "one click opens the editor";
    testsupport::gui::TypeText("0812 34");
    testsupport::gui::PressKey(WXK_RETURN);
    ASSERT_TRUE(PumpUntil([&] { return dialog.GetResultField()->GetValue() == "vrcrm:find?n=0812%2034&about="; }))
        << dialog.GetResultField()->GetValue();
    // An expression on the number: Swedish numbers as the CRM keeps them.
    ClickCell(grid, 1, 1);
    ASSERT_TRUE(PumpUntil([&] { return grid.IsCellEditControlShown(); }));
    testsupport::gui::TypeText("^0");
    testsupport::gui::PressKey(WXK_RETURN);
    ClickCell(grid, 1, 2);
    ASSERT_TRUE(PumpUntil([&] { return grid.IsCellEditControlShown(); }));
    testsupport::gui::TypeText("+46");
    testsupport::gui::PressKey(WXK_RETURN);
    ASSERT_TRUE(
        PumpUntil([&] { return dialog.GetResultField()->GetValue() == "vrcrm:find?n=%2B46812%2034&about="; }))
        << dialog.GetResultField()->GetValue();

    // Typed after the URI, the description enables OK too.
    Type(*dialog.GetDescriptionField(), "CRM");
    EXPECT_TRUE(dialog.GetOkButton()->IsEnabled());
    testsupport::gui::ClickOn(*dialog.GetAutoLaunchBox());
    ASSERT_TRUE(PumpUntil([&] { return dialog.GetAutoLaunchBox()->GetValue(); }));
    testsupport::gui::SaveScreenshot(dialog, "external-application-configuration");
    CloseWith(dialog, *dialog.GetOkButton());
  });
  // The button's click as it sends it: the dialog's loop runs inside it.
  wxCommandEvent add(wxEVT_BUTTON, panel.GetAddButton()->GetId());
  add.SetEventObject(panel.GetAddButton());
  panel.GetAddButton()->GetEventHandler()->ProcessEvent(add);
  ASSERT_TRUE(PumpUntil([&] { return panel.GetList()->GetNumberRows() == 1; }));
  EXPECT_EQ(panel.GetList()->GetCellValue(0, 0), "CRM");
  EXPECT_TRUE(panel.GetDeleteButton()->IsEnabled());
  EXPECT_EQ(Stored(), (std::vector<std::wstring>{L"CRM vrcrm:find?n=$CALLINGNUMBER&about=$METATEXT auto shortcut"}));
  const auto variables = launcher->GetApplications()[0].variables;
  EXPECT_EQ(variables[1].matchExpression, L"^0");
  EXPECT_EQ(variables[1].replaceExpression, L"+46");
  testsupport::gui::SaveScreenshot(frame, "external-applications-one");
}

// A double click opens the row's application; OK replaces it in place, a
// bad expression says so in the preview, Cancel keeps what was stored, and
// Delete removes the selected row and saves at once.
TEST_F(ExternalApplicationDialogs, ChangedInPlaceAndDeletedWithoutTheFramesOk) {
  mdl::ExternalApplication first, second;
  first.description = L"CRM";
  first.launchUri = L"vrcrm:$CALLINGNUMBER";
  second.description = L"Ticket";
  second.launchUri = L"vrticket:$CALLINGNAME";
  launcher->SetApplications({first, second});
  launcher->SaveApplications();
  gui::ExternalApplicationFrame frame(nullptr, *launcher);
  ASSERT_TRUE(testsupport::gui::ShowAndActivate(frame));
  gui::ExternalApplicationPanel& panel = *frame.GetPanel();
  ASSERT_EQ(panel.GetList()->GetNumberRows(), 2);

  InConfiguration([&](gui::ApplicationConfigurationDialog& dialog) {
    EXPECT_EQ(dialog.GetDescriptionField()->GetValue(), "CRM");
    EXPECT_EQ(dialog.GetResultField()->GetValue(), "vrcrm:");
    gui::EzGrid& grid = *dialog.GetVariablesGrid();
    ClickCell(grid, 1, 2);
    ASSERT_TRUE(PumpUntil([&] { return grid.IsCellEditControlShown(); }));
    testsupport::gui::TypeText("x");
    testsupport::gui::PressKey(WXK_RETURN);
    ClickCell(grid, 1, 1);
    ASSERT_TRUE(PumpUntil([&] { return grid.IsCellEditControlShown(); }));
    testsupport::gui::TypeText("(unclosed");
    testsupport::gui::PressKey(WXK_RETURN);
    ASSERT_TRUE(PumpUntil([&] { return dialog.GetResultField()->GetValue() == "Invalid expression"; }))
        << dialog.GetResultField()->GetValue();
    testsupport::gui::SaveScreenshot(dialog, "external-application-invalid-expression");
    // Still usable: the expression emptied (the row is then ignored).
    ClickCell(grid, 1, 1);
    ASSERT_TRUE(PumpUntil([&] { return grid.IsCellEditControlShown(); }));
    testsupport::gui::PressKey('A', wxMOD_CONTROL);
    testsupport::gui::PressKey(WXK_BACK);
    testsupport::gui::PressKey(WXK_RETURN);
    ASSERT_TRUE(PumpUntil([&] { return dialog.GetResultField()->GetValue() == "vrcrm:"; }))
        << dialog.GetResultField()->GetValue();
    Type(*dialog.GetUriField(), "vrcrm:n=$CALLINGNUMBER");
    EXPECT_EQ(dialog.GetResultField()->GetValue(), "vrcrm:n=");
    CloseWith(dialog, *dialog.GetOkButton());
  });
  panel.EditApplication(0);
  EXPECT_EQ(Stored(), (std::vector<std::wstring>{L"CRM vrcrm:n=$CALLINGNUMBER shortcut",
                                                  L"Ticket vrticket:$CALLINGNAME shortcut"}));

  // Cancel: nothing changes.
  InConfiguration([&](gui::ApplicationConfigurationDialog& dialog) {
    Type(*dialog.GetDescriptionField(), "Changed");
    CloseWith(dialog, *dialog.FindWindow(wxID_CANCEL));
  });
  panel.EditApplication(1);
  EXPECT_EQ(Stored().size(), 2u);
  EXPECT_EQ(Stored()[1], L"Ticket vrticket:$CALLINGNAME shortcut");

  panel.GetList()->SelectRow(1);
  testsupport::gui::ClickOn(*panel.GetDeleteButton());
  ASSERT_TRUE(PumpUntil([&] { return panel.GetList()->GetNumberRows() == 1; }));
  EXPECT_EQ(Stored(), (std::vector<std::wstring>{L"CRM vrcrm:n=$CALLINGNUMBER shortcut"}));
  // The frame's Cancel does not bring it back.
  frame.Close();
  EXPECT_EQ(Stored().size(), 1u);
}

// The picture button the keyboard is on shows the focus colour's frame
// (before, nothing showed where the keyboard was), and Space presses it.
TEST_F(ExternalApplicationDialogs, TheKeyboardsPlaceShowsOnThePictureButtons) {
  gui::ExternalApplicationFrame frame(nullptr, *launcher);
  ASSERT_TRUE(testsupport::gui::ShowAndActivate(frame));
  wxWindow* add = frame.GetPanel()->GetAddButton();
  add->SetFocus();
  ASSERT_TRUE(PumpUntil([&] { return wxWindow::FindFocus() == add; }));
  EXPECT_GE(testsupport::gui::CountColourAround(frame, *add, gui::GetFocusFrameColour(), "external-applications-keys-add"), 8);
  bool opened = false;
  InConfiguration([&](gui::ApplicationConfigurationDialog&) { opened = true; });
  testsupport::gui::PressKey(WXK_SPACE);
  EXPECT_TRUE(PumpUntil([&] { return opened; }));
}

}  // namespace
