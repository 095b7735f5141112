// The key-binding editor and the menu labels on a screen, driven by keys.
#include <fstream>
#include <functional>

#include <boost/filesystem.hpp>
#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/frame.h>
#include <wx/listctrl.h>
#include <wx/menu.h>
#include <wx/panel.h>
#include <wx/textctrl.h>
#include <wx/timer.h>
#include <wx/uiaction.h>

#include "fake_menu_labels.h"
#include "gui/input.h"
#include "gui/pump.h"
#include "gui/screenshot.h"
#include "test_look.h"
#include "ui/keys/accelerator_helper.h"
#include "ui/keys/default_key_bindings.h"
#include "ui/keys/edit_binding_dialog.h"
#include "ui/keys/key_binding_prompts.h"
#include "ui/keys/keyboard_binding_frame.h"
#include "ui/keys/keyboard_binding_panel.h"
#include "ui/keys/menu_bar_labels.h"

namespace {

using testsupport::gui::ClickOn;
using testsupport::gui::PressKey;
using testsupport::gui::PumpIdle;
using testsupport::gui::PumpUntil;
using testsupport::gui::SaveScreenshot;

// A helper over the full menu table, its file in a folder of the test's own.
struct Bindings {
  boost::filesystem::path folder = boost::filesystem::temp_directory_path() / boost::filesystem::unique_path();
  boost::filesystem::path file = folder / "key_bindings.dat";
  std::shared_ptr<keystest::MenuTable> menus = keystest::FullMenus();
  gui::AcceleratorHelper helper{std::make_unique<keystest::FakeMenuLabels>(menus), file.wstring(),
                                gui::DefaultKeyBindings(false)};
  ~Bindings() { boost::filesystem::remove_all(folder); }
};

struct RecordingPrompts : gui::IKeyBindingPrompts {
  bool answer = true;
  int* restoreAsked;
  int* errorsShown;
  RecordingPrompts(int* restore, int* errors) : restoreAsked(restore), errorsShown(errors) {}
  bool ConfirmRestoreDefaults(wxWindow*) override {
    ++*restoreAsked;
    return answer;
  }
  void ShowSaveError(wxWindow*) override { ++*errorsShown; }
};

// Runs `script` on the edit dialog once the editor has shown it modally
// (the test is then inside the dialog's own loop).
class ModalDriver : public wxTimer {
 public:
  explicit ModalDriver(std::function<void(gui::EditBindingDialog&)> script) : script_(std::move(script)) {
    Start(10);
  }
  void Notify() override {
    for (wxWindow* window : wxTopLevelWindows) {
      auto* dialog = dynamic_cast<gui::EditBindingDialog*>(window);
      if (dialog && dialog->IsModal() && dialog->IsShownOnScreen()) {
        Stop();
        ++runs;
        script_(*dialog);
        return;
      }
    }
  }
  int runs = 0;

 private:
  std::function<void(gui::EditBindingDialog&)> script_;
};

void PressCtrlAlone() {
  wxUIActionSimulator simulator;
  simulator.KeyDown(WXK_CONTROL);
  PumpIdle();
  simulator.KeyUp(WXK_CONTROL);
  PumpIdle();
}

struct KeyPress {
  int key;  // 0: Ctrl pressed and released alone
  int modifiers;
};

struct CaptureCase {
  const char* name;
  std::vector<KeyPress> keys;
  const wchar_t* shown;
  bool okEnabled;
  const char* warning;  // empty: hidden
  const char* screenshot;
};

TEST(EditBindingDialog, CapturesTheCombinationKeyByKey) {
  testlook::TestLook look;
  Bindings bindings;
  // The binding being edited: "Go to Calls", Ctrl+D.
  const gui::KeyBinding calls = bindings.helper.GetBindings()[2];
  const CaptureCase cases[] = {
      {"Ctrl alone names nothing", {{0, 0}}, L"", false, "", nullptr},
      {"Ctrl then A: taken by Answer", {{0, 0}, {'A', wxMOD_CONTROL}}, L"Ctrl+A", false,
       "The key binding already exists.", "keys-edit-binding-taken"},
      {"Ctrl+Y is free", {{'Y', wxMOD_CONTROL}}, L"Ctrl+Y", true, "", "keys-edit-binding-ctrl-y"},
      {"A alone types", {{'A', wxMOD_NONE}}, L"", false, "", nullptr},
      {"its own combination again", {{'Y', wxMOD_CONTROL}, {'D', wxMOD_CONTROL}}, L"Ctrl+D", true, "", nullptr},
      {"Ctrl, Shift and F12", {{WXK_F12, wxMOD_CONTROL | wxMOD_SHIFT}}, L"Ctrl+Shift+F12", true, "", nullptr},
      {"Ctrl+Return is captured", {{WXK_RETURN, wxMOD_CONTROL}}, L"Ctrl+Return", true, "", nullptr},
      {"Backspace alone clears", {{'Y', wxMOD_CONTROL}, {WXK_BACK, wxMOD_NONE}}, L"", false, "", nullptr},
      // Shown, but no menu can carry it: accepting it would lose the binding.
      {"Esc is captured, not accepted", {{WXK_ESCAPE, wxMOD_NONE}}, L"Esc", false,
       "This key cannot be used as a shortcut.", "keys-edit-binding-esc"},
      // Ctrl+Tab has no name; once Ctrl is up, the key up leaves Tab alone,
      // which no menu can carry either.
      {"Ctrl+Tab", {{WXK_TAB, wxMOD_CONTROL}}, L"Tab", false, "This key cannot be used as a shortcut.", nullptr},
  };
  for (const CaptureCase& c : cases) {
    auto* dialog = new gui::EditBindingDialog(nullptr, bindings.helper, calls);
    dialog->Move(60, 60);
    ASSERT_TRUE(testsupport::gui::ShowAndActivate(*dialog)) << c.name;
    dialog->GetField()->SetFocus();
    ASSERT_TRUE(PumpUntil([&] { return wxWindow::FindFocus() == dialog->GetField(); })) << c.name;
    for (const KeyPress& press : c.keys) {
      if (press.key == 0) {
        PressCtrlAlone();
      } else {
        PressKey(press.key, press.modifiers);
      }
    }
    PumpUntil([&] { return dialog->GetField()->GetValue() == c.shown; }, std::chrono::milliseconds(2000));
    EXPECT_EQ(dialog->GetField()->GetValue().ToStdWstring(), c.shown) << c.name;
    EXPECT_EQ(dialog->GetOkButton()->IsEnabled(), c.okEnabled) << c.name;
    EXPECT_EQ(dialog->IsWarningShown(), *c.warning != 0) << c.name;
    if (*c.warning) {
      EXPECT_EQ(dialog->GetWarningText(), c.warning) << c.name;
    }
    EXPECT_TRUE(dialog->IsShown()) << c.name << ": the dialog must still be open";
    if (c.screenshot) {
      SaveScreenshot(*dialog, c.screenshot);
    }
    dialog->Destroy();
    PumpIdle();
  }
}

TEST(EditBindingDialog, TypedOrPastedTextIsUndone) {
  testlook::TestLook look;
  Bindings bindings;
  auto* dialog = new gui::EditBindingDialog(nullptr, bindings.helper, bindings.helper.GetBindings()[2]);
  ASSERT_TRUE(testsupport::gui::ShowAndActivate(*dialog));
  PressKey('Y', wxMOD_CONTROL);
  ASSERT_TRUE(PumpUntil([&] { return dialog->GetField()->GetValue() == "Ctrl+Y"; }));
  dialog->GetField()->WriteText("pasted");  // as a paste would
  PumpIdle();
  EXPECT_EQ(dialog->GetField()->GetValue(), "Ctrl+Y");
  EXPECT_EQ(dialog->GetBinding().keyCode, 'Y');
  dialog->Destroy();
  PumpIdle();
}

// The editor over the helper, with prompts that answer for the user.
struct Editor {
  testlook::TestLook look;
  Bindings bindings;
  int restoreAsked = 0;
  int errorsShown = 0;
  RecordingPrompts* prompts = nullptr;
  gui::KeyboardBindingFrame* frame = nullptr;

  void Open() {
    prompts = new RecordingPrompts(&restoreAsked, &errorsShown);
    frame = new gui::KeyboardBindingFrame(nullptr, bindings.helper, std::unique_ptr<gui::IKeyBindingPrompts>(prompts));
    frame->Move(40, 40);
    ASSERT_TRUE(testsupport::gui::ShowAndActivate(*frame));
  }
  gui::KeyboardBindingPanel& Panel() const { return *frame->GetPanel(); }
  wxListCtrl& List() const { return *Panel().GetList(); }
  void ClickRow(long row) {
    wxListCtrl& list = List();
    list.EnsureVisible(row);
    PumpIdle();
    wxRect rect;
    ASSERT_TRUE(list.GetItemRect(row, rect));
    testsupport::gui::MovePointerTo(list.ClientToScreen(rect.GetPosition() + wxPoint(20, rect.height / 2)));
    wxUIActionSimulator().MouseClick();
    ASSERT_TRUE(PumpUntil([&] { return list.GetItemState(row, wxLIST_STATE_SELECTED) != 0; }));
  }
  wxString Shown(long row) const { return List().GetItemText(row, 1); }
};

TEST(KeyboardBindingEditor, ListsTheBindingsInForceAndEditsOneWithReturn) {
  Editor editor;
  editor.Open();
  ASSERT_EQ(editor.List().GetItemCount(), 27);
  EXPECT_EQ(editor.List().GetItemText(4, 0), "Answer");
  EXPECT_EQ(editor.Shown(4), "Ctrl+A");
  EXPECT_EQ(editor.Shown(12), "KP_MULTIPLY");
  EXPECT_FALSE(editor.Panel().GetEditButton()->IsEnabled());
  SaveScreenshot(*editor.frame, "keys-editor-list");

  editor.ClickRow(2);
  EXPECT_TRUE(editor.Panel().GetEditButton()->IsEnabled());
  ModalDriver driver([&](gui::EditBindingDialog& dialog) {
    PumpUntil([&] { return wxWindow::FindFocus() == dialog.GetField(); });
    PressKey('Y', wxMOD_CONTROL);
    PumpUntil([&] { return dialog.GetOkButton()->IsEnabled(); });
    SaveScreenshot(dialog, "keys-editor-editing");
    PressKey(WXK_RETURN);  // the default button
  });
  editor.List().SetFocus();
  PressKey(WXK_RETURN);
  ASSERT_TRUE(PumpUntil([&] { return driver.runs == 1 && editor.Shown(2) == "Ctrl+Y"; }));
  EXPECT_EQ(editor.bindings.menus->labels[6313], L"Go to &Calls\tCtrl+Y") << "applied at once";
  EXPECT_FALSE(boost::filesystem::exists(editor.bindings.file)) << "written only at Close";
  editor.frame->Destroy();
}

TEST(KeyboardBindingEditor, CancellingTheEditChangesNothing) {
  Editor editor;
  editor.Open();
  editor.ClickRow(4);
  ModalDriver driver([&](gui::EditBindingDialog& dialog) {
    PressKey('Y', wxMOD_CONTROL);
    PumpUntil([&] { return dialog.GetOkButton()->IsEnabled(); });
    ClickOn(*dialog.FindWindow(wxID_CANCEL));
  });
  ClickOn(*editor.Panel().GetEditButton());
  ASSERT_TRUE(PumpUntil([&] { return driver.runs == 1 && !driver.IsRunning(); }));
  PumpIdle();
  EXPECT_EQ(editor.Shown(4), "Ctrl+A");
  EXPECT_EQ(editor.bindings.menus->labels[6317], L"&Answer\tCtrl+A");
  editor.frame->Destroy();
}

// After Restore the list has no selection, so Return must not edit the row
// selected before it.
TEST(KeyboardBindingEditor, RestoreRefillsTheListWithoutASelection) {
  Editor editor;
  auto edited = editor.bindings.helper.GetBindings();
  edited[4].keyCode = 'Y';
  editor.bindings.helper.Apply(edited);
  editor.Open();
  ASSERT_EQ(editor.Shown(4), "Ctrl+Y");
  editor.ClickRow(4);

  editor.prompts->answer = false;
  ClickOn(*editor.Panel().GetRestoreButton());
  PumpIdle();
  EXPECT_EQ(editor.restoreAsked, 1);
  EXPECT_EQ(editor.Shown(4), "Ctrl+Y") << "refused: nothing restored";

  editor.prompts->answer = true;
  ClickOn(*editor.Panel().GetRestoreButton());
  ASSERT_TRUE(PumpUntil([&] { return editor.Shown(4) == "Ctrl+A"; }));
  EXPECT_EQ(editor.bindings.menus->labels[6317], L"&Answer\tCtrl+A");
  EXPECT_FALSE(editor.Panel().GetEditButton()->IsEnabled());

  ModalDriver driver([&](gui::EditBindingDialog& dialog) { dialog.EndModal(wxID_CANCEL); });
  editor.List().SetFocus();
  PressKey(WXK_RETURN);
  PumpIdle();
  EXPECT_EQ(driver.runs, 0) << "Return after Restore opened an edit";
  driver.Stop();
  EXPECT_FALSE(boost::filesystem::exists(editor.bindings.file));
  editor.frame->Destroy();
}

TEST(KeyboardBindingEditor, CloseWritesTheFileAndReportsAFailedSave) {
  struct Case {
    const char* name;
    bool folderIsAFile;
  };
  for (const Case& c : {Case{"saved", false}, Case{"save fails", true}}) {
    Editor editor;
    if (c.folderIsAFile) {
      std::ofstream(editor.bindings.folder.string()) << "in the way";
    }
    editor.Open();
    ClickOn(*editor.Panel().GetCloseButton());
    ASSERT_TRUE(PumpUntil([&] { return !editor.frame->IsShown(); })) << c.name;
    EXPECT_EQ(editor.errorsShown, c.folderIsAFile ? 1 : 0) << c.name;
    EXPECT_EQ(boost::filesystem::is_regular_file(editor.bindings.file), !c.folderIsAFile) << c.name;
    editor.frame->Destroy();
    PumpIdle();
    boost::filesystem::remove_all(editor.bindings.folder);
  }
}

// Escape closes the editor as its Close button does (it has no Cancel),
// from the list, where the keyboard is when it opens, and saves.
TEST(KeyboardBindingEditor, EscapeClosesItAsCloseDoes) {
  Editor editor;
  editor.Open();
  editor.List().SetFocus();
  ASSERT_TRUE(PumpUntil([&] { return editor.frame->IsActive(); }));
  PressKey(WXK_ESCAPE);
  ASSERT_TRUE(PumpUntil([&] { return !editor.frame->IsShown(); })) << "Escape leaves the editor open";
  EXPECT_TRUE(boost::filesystem::is_regular_file(editor.bindings.file)) << "saved as by Close";
  editor.frame->Destroy();
  PumpIdle();
  boost::filesystem::remove_all(editor.bindings.folder);
}

// The road of a shortcut: the label carries the accelerator, and the key
// sends the item's command.
TEST(MenuBarLabels, TheAcceleratorInTheLabelSendsTheMenuCommand) {
  auto* frame = new wxFrame(nullptr, wxID_ANY, "keys", wxPoint(40, 40), wxSize(300, 200));
  auto* call = new wxMenu;
  call->Append(6317, "&Answer");
  call->Append(6318, "&Hangup\tCtrl+Q");
  auto* bar = new wxMenuBar;
  bar->Append(call, "&Call");
  frame->SetMenuBar(bar);
  auto* panel = new wxPanel(frame);
  int answered = 0;
  frame->Bind(wxEVT_MENU, [&](wxCommandEvent&) { ++answered; }, 6317);

  boost::filesystem::path folder = boost::filesystem::temp_directory_path() / boost::filesystem::unique_path();
  gui::AcceleratorHelper helper(std::make_unique<gui::MenuBarLabels>(*frame), (folder / "k.dat").wstring(),
                                gui::DefaultKeyBindings(false));
  EXPECT_EQ(bar->FindItem(6317)->GetItemLabel(), "&Answer\tCtrl+A");
  EXPECT_EQ(bar->FindItem(6318)->GetItemLabel(), "&Hangup\tCtrl+H") << "the old accelerator is replaced";
  EXPECT_EQ(helper.GetBindings().size(), 2u);

  ASSERT_TRUE(testsupport::gui::ShowAndActivate(*frame));
  panel->SetFocus();
  PressKey('A', wxMOD_CONTROL);
  EXPECT_TRUE(PumpUntil([&] { return answered == 1; }));
  frame->Destroy();
  PumpIdle();
}

}  // namespace
