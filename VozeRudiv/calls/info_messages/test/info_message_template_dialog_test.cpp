// "Edit call message templates": what it shows of the stored templates,
// "Use default" on the page shown, OK storing all of it, Cancel nothing.
#include "calls/info_messages/info_message_template_dialog.h"

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/notebook.h>
#include <wx/textctrl.h>

#include "calls/info_messages/info_message_text.h"
#include "chat_doubles.h"
#include "gui/input.h"
#include "gui/pump.h"
#include "gui/screenshot.h"

namespace {

using chatdoubles::StoredSettings;
using testsupport::gui::ClickOn;
using testsupport::gui::PumpUntil;
using testsupport::gui::TypeText;

wxButton& ButtonOf(wxWindow& dialog, const wxString& name, int id = wxID_ANY) {
  wxWindow* found = id == wxID_ANY ? dialog.FindWindow(name) : dialog.FindWindow(id);
  auto* button = dynamic_cast<wxButton*>(found);
  EXPECT_NE(button, nullptr) << name;
  return *button;
}

// Shows the dialog modally and runs `act` inside its loop once it is on
// screen; answers whether `act` ran.
bool Drive(gui::InfoMessageTemplateFrame& dialog, const std::function<void()>& act) {
  bool driven = false;
  dialog.CallAfter([&] {
    driven = PumpUntil([&] { return dialog.IsShownOnScreen() && dialog.IsActive(); });
    if (driven) act();
    if (dialog.IsModal()) dialog.EndModal(wxID_ABORT);
  });
  dialog.ShowModal();
  return driven;
}

void TypeInto(wxTextCtrl& field, const char* text) {
  ClickOn(field);
  EXPECT_TRUE(PumpUntil([&] { return field.HasFocus(); }));
  field.SetInsertionPointEnd();
  TypeText(text);
}

// Nothing stored: the defaults on the "Email" page. The user edits the
// subject, then on the "SMS" page edits the text and puts the default
// back there; OK stores the page, the edited subject, the default body and
// the default SMS text.
TEST(InfoMessageTemplateDialogTest, UseDefaultActsOnThePageShownAndOkStoresEverything) {
  StoredSettings settings;
  gui::InfoMessageTemplateFrame dialog(nullptr, settings);
  gui::InfoMessageTemplatePanel& panel = dialog.GetPanel();
  EXPECT_EQ(dialog.GetTitle(), "Edit call message templates");
  ASSERT_TRUE(Drive(dialog, [&] {
    EXPECT_EQ(panel.GetNotebook().GetSelection(), 0);
    EXPECT_EQ(panel.GetSubjectField().GetValue(), gui::GetDefaultEmailSubject());
    EXPECT_EQ(panel.GetEmailField().GetValue(), gui::GetDefaultEmailMessage());
    EXPECT_EQ(panel.GetSmsField().GetValue(), gui::GetDefaultSmsMessage());
    testsupport::gui::SaveScreenshot(dialog, "info-message-templates-email");
    TypeInto(panel.GetSubjectField(), " Urgent");
    EXPECT_TRUE(PumpUntil([&] { return panel.GetSubjectField().GetValue().EndsWith(" Urgent"); }));

    panel.GetNotebook().SetSelection(1);
    TypeInto(panel.GetSmsField(), " Call back!");
    EXPECT_TRUE(PumpUntil([&] { return panel.GetSmsField().GetValue().EndsWith("Call back!"); }));
    testsupport::gui::SaveScreenshot(dialog, "info-message-templates-sms");
    ClickOn(ButtonOf(dialog, "defaultButton"));
    EXPECT_TRUE(PumpUntil([&] { return panel.GetSmsField().GetValue() == gui::GetDefaultSmsMessage(); }));
    EXPECT_TRUE(panel.GetSubjectField().GetValue().EndsWith(" Urgent"));
    EXPECT_FALSE(settings.Has(gui::kSmsMessageTemplateKey));
    ClickOn(ButtonOf(dialog, "", wxID_OK));
    EXPECT_TRUE(PumpUntil([&] { return !dialog.IsModal(); }));
  }));
  EXPECT_EQ(settings.GetString(gui::kTemplateNotebookKey, L"-"), L"SMS");
  EXPECT_EQ(settings.GetString(gui::kEmailSubjectTemplateKey, L"-"), gui::GetDefaultEmailSubject() + L" Urgent");
  EXPECT_EQ(settings.GetString(gui::kEmailMessageTemplateKey, L"-"), gui::GetDefaultEmailMessage());
  EXPECT_EQ(settings.GetString(gui::kSmsMessageTemplateKey, L"-"), gui::GetDefaultSmsMessage());
}

// Stored templates are shown as stored (an empty one empty), any page
// name other than "Email" opens the "SMS" page, and Cancel after editing
// and "Use default" stores nothing.
TEST(InfoMessageTemplateDialogTest, StoredTemplatesAreShownAndCancelStoresNothing) {
  struct Case {
    const wchar_t* page;
    int selected;
  };
  for (const Case& c : std::vector<Case>{{L"Email", 0}, {L"SMS", 1}, {L"email", 1}}) {
    StoredSettings settings;
    settings.SetString(gui::kTemplateNotebookKey, c.page);
    settings.SetString(gui::kEmailSubjectTemplateKey, L"");
    settings.SetString(gui::kEmailMessageTemplateKey, L"Dear $RECIPIENTNAME,\nline two");
    settings.SetString(gui::kSmsMessageTemplateKey, L"Ring $CALLINGNUMBER");
    gui::InfoMessageTemplateFrame dialog(nullptr, settings);
    gui::InfoMessageTemplatePanel& panel = dialog.GetPanel();
    ASSERT_TRUE(Drive(dialog, [&] {
      EXPECT_EQ(panel.GetNotebook().GetSelection(), c.selected) << c.page;
      EXPECT_EQ(panel.GetSubjectField().GetValue(), "");
      EXPECT_EQ(panel.GetEmailField().GetValue(), "Dear $RECIPIENTNAME,\nline two");
      EXPECT_EQ(panel.GetSmsField().GetValue(), "Ring $CALLINGNUMBER");
      ClickOn(ButtonOf(dialog, "defaultButton"));
      ClickOn(ButtonOf(dialog, "", wxID_CANCEL));
      EXPECT_TRUE(PumpUntil([&] { return !dialog.IsModal(); }));
    }));
    EXPECT_EQ(settings.GetString(gui::kTemplateNotebookKey, L"-"), c.page);
    EXPECT_EQ(settings.GetString(gui::kSmsMessageTemplateKey, L"-"), L"Ring $CALLINGNUMBER");
    EXPECT_EQ(settings.GetString(gui::kEmailSubjectTemplateKey, L"-"), L"");
  }
}

}  // namespace
