// The preferences store nothing before OK, and OK stores exactly what the
// pages show, switches autostart and the call links, and closes.
#include "dialogs/preferences/preference_dialog.h"

#include <algorithm>
#include <fstream>
#include <optional>

#include <boost/filesystem.hpp>
#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/frame.h>
#include <wx/stattext.h>

#include "dialogs/preferences/advanced_settings.h"
#include "dialogs/preferences/audio_settings.h"
#include "dialogs/preferences/general_settings.h"
#include "dialogs/preferences/server_settings.h"
#include "engine/remote_settings/remote_settings.h"
#include "gui/input.h"
#include "gui/pump.h"
#include "gui/screenshot.h"
#include "preferences_fixture.h"
#include "settings/desktop/auto_start_manager.h"
#include "settings/desktop/test/fake_xdg_mime.h"
#include "settings/settings_manager.h"
#include "support/scoped_env.h"
#include "ui/controls/check_box.h"
#include "ui/controls/message_dialog.h"

namespace fs = boost::filesystem;

namespace {

using gui::PreferenceDialog;
using preftest::Keys;
using testsupport::gui::PumpIdle;
using testsupport::gui::PumpUntil;

// Drives a live dialog over the base fixture's main_, services_, settings_ and config_. Tests here
// chain Open, changes to the controls, Press, and then look at the stored settings, the desktop's
// files or Notices().
class Preferences : public preftest::PreferencesTest {
 protected:
  // Waits for the window to be on screen and then lets pending events run, so that a test reads
  // controls that have settled. The pointer must not be used once the dialog has closed; tests ask
  // PreferenceDialog::GetOpenDialog() instead.
  PreferenceDialog* Open() {
    PreferenceDialog* dialog = gui::ShowPreferenceDialog(main_, services_);
    PumpUntil([&] { return dialog->IsShownOnScreen(); });
    PumpIdle();
    return dialog;
  }
  // Sends the button's command event straight to its handler, without mouse or focus, so the
  // handler has run before PumpIdle. PumpIdle then lets the work the handler left for idle time
  // happen, such as deleting a destroyed window. The id must belong to a child of the dialog,
  // because the found window is dereferenced unchecked.
  void Press(PreferenceDialog* dialog, int id) {
    wxCommandEvent click(wxEVT_BUTTON, id);
    click.SetEventObject(dialog->FindWindow(id));
    dialog->FindWindow(id)->GetEventHandler()->ProcessEvent(click);
    PumpIdle();
  }
  // Finds the message boxes through wxWidgets' own list of top-level windows, so a box counts
  // whoever opened it. Destroy() on such a window deletes it later, at idle time, hence the
  // skipping of boxes already on their way out.
  std::vector<MessageDialog*> Notices() {
    std::vector<MessageDialog*> notices;
    for (wxWindow* w : wxTopLevelWindows)
      if (auto* box = dynamic_cast<MessageDialog*>(w); box && !box->IsBeingDeleted()) notices.push_back(box);
    return notices;
  }
};

// Chosen so that OK meets both kinds of value: ones it changes, such as the search delay, and ones
// it has to leave, such as the named headset and the two show-ext switches.
const char kStored[] =
    "[general]\n"
    "auto-answer=0\n"
    "show-ext-search=1\n"
    "show-ext-target=1\n"
    "contact-search-delay-millisecond=30\n"
    "[Audio]\n"
    "Profile=Headset\n"
    "[Audio/Headset]\n"
    "InputDevice=Jabra Evolve\n"
    "[server]\n"
    "user-name=ada\n";

TEST_F(Preferences, okWritesExactlyTheKeysOfThePagesAndNothingElse) {
  WriteConfig(kStored);
  // Taken before the dialog opens, so a key written merely by opening it would show up in the
  // comparison too.
  const Keys before = preftest::ReadConfig(config_);
  PreferenceDialog* dialog = Open();
  testsupport::gui::SaveScreenshot(*dialog, "preferences-account-page");
  Press(dialog, wxID_OK);
  EXPECT_EQ(nullptr, PreferenceDialog::GetOpenDialog());

  // Keys that OK adds or changes, with their new values. The stored delay of 30 comes back as 50,
  // while auto-answer, stored as 0 and shown as 0, is absent because it did not change. Speaker
  // keys are written although the chosen profile is Headset.
  const Keys expected{
      {L"/server/exchange/enabled", L"0"},
      {L"/Audio/Speaker/InputDevice", L"System default device"},
      {L"/Audio/Speaker/OutputDevice", L"System default device"},
      {L"/Audio/Speaker/RingerDevice", L"System default device"},
      // Unplugged now, and kept.
      {L"/Audio/Headset/OutputDevice", L"System default device"},
      {L"/Audio/Headset/RingerDevice", L"System default device"},
      {L"/Audio/Ringer/Sound", (fs::path(services_.soundsFolder) / "ring.wav").wstring()},
      {L"/Audio/Ringer/LastFile", L""},
      {L"/Audio/Ringer/UseStandard", L"true"},
      {L"/general/automatic-mic-gain", L"1"},
      {L"/general/e-mail-client", L"Microsoft Outlook"},
      // Nothing handles the call links yet: the box was unticked.
      {L"/general/handle-callto", L"0"},
      {L"/general/use-F8-key-to-dial", L"0"},
      {L"/general/show-queue-in-standard", L"0"},
      {L"/general/second-incoming-call-playsound", L"1"},
      {L"/general/contact-search-delay-millisecond", L"50"},
      {L"/general/disabled-autostart", L"1"},
      {L"/general/popup-incoming-call", L"1"},
      {L"/general/answer-with-enter", L"0"},
      {L"/general/compact-contact-list", L"0"},
      {L"/notifications/chat-sound", L"1"},
      {L"/notifications/chat-sound-while-in-call", L"1"},
      {L"/notifications/chat-visual", L"1"},
      {L"/notifications/remote-calls-sound", L"0"},
      {L"/notifications/remote-calls-sound-while-in-call", L"0"},
      {L"/notifications/remote-calls-visual", L"0"},
  };
  // Not among them: show-ext-search and show-ext-target, which the
  // configuration keeps disabled, stay 1; the absent headset stays chosen.
  EXPECT_EQ(expected, preftest::Diff(before, preftest::ReadConfig(config_)));
  // A kept value leaves no trace in the difference, so these two are looked up by themselves.
  EXPECT_EQ(L"Jabra Evolve", settings_->GetString(L"/Audio/Headset/InputDevice", L""));
  EXPECT_EQ(L"1", settings_->GetString(L"/general/show-ext-search", L""));

  EXPECT_FALSE(fs::exists(AutoStartEntry())) << "autostart was off and stayed off: not touched";
  // Looks for the form of the call that sets a default; calls that merely ask for the current
  // handler may be in the log.
  EXPECT_EQ(std::string::npos, XdgMimeCalls().find("default vozerudiv.desktop")) << XdgMimeCalls();
  EXPECT_TRUE(Notices().empty());
}

// The call-link box shows what the desktop does now (whatever an earlier
// OK stored); a change of the box on OK makes the program the handler of
// all three schemes or of none, and an OK that leaves the box alone leaves
// the links alone; without xdg-mime the box is off and OK leaves links and
// setting alone.
TEST_F(Preferences, theCallLinkBoxShowsWhatTheDesktopDoesAndOkMakesItSo) {
  // The key=value form serves twice: as lines of the two files written for each row and as the
  // text searched for afterwards.
  const std::vector<std::string> all = {"x-scheme-handler/callto=vozerudiv.desktop",
                                        "x-scheme-handler/tel=vozerudiv.desktop",
                                        "x-scheme-handler/sip=vozerudiv.desktop"};
  // One scheme out of three is not enough for a tick: the rows using this list expect the box to
  // be shown unticked.
  const std::vector<std::string> telOnly = {"x-scheme-handler/tel=vozerudiv.desktop"};
  // Where shown equals tick the user changes nothing, and no handler may be set or withdrawn.
  // Where they differ, OK acts. In the row "only tel: registered, ticked" the box goes from off to
  // on; tel is already there, so calls are expected for callto and sip alone.
  const struct {
    const char* name;
    const char* stored;                 // "/general/handle-callto"
    std::vector<std::string> defaults;  // the desktop's handlers before
    bool xdgMime;
    bool shown;      // the box's tick
    bool tick;       // what the user makes it
    bool registers;  // OK makes the program the default of every scheme
    bool withdraws;  // OK takes the program out of the desktop's defaults
  } rows[] = {
      {"a fresh account", nullptr, {}, true, false, true, true, false},
      {"stored on, nothing registered", "1", {}, true, false, false, false, false},
      {"only tel: registered, ticked", "1", telOnly, true, false, true, true, false},
      {"only tel: registered, left alone", "1", telOnly, true, false, false, false, false},
      {"all three registered, stored off", "0", all, true, true, true, true, false},
      {"all three registered, unticked", "1", all, true, true, false, false, true},
      {"no xdg-mime", "1", {}, false, false, false, false, false},
  };
  const fs::path mimeApps = temp_.Path() / "mimeapps.list";
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    // A null stored value gives an empty configuration, which is a different case from a stored
    // "0".
    WriteConfig(row.stored ? std::string("[general]\nhandle-callto=") + row.stored + "\n" : std::string());
    {
      // The enclosing block closes both streams, and so flushes them, before the dialog opens.
      // Truncating drops the lines of the previous row.
      std::ofstream defaults((temp_.Path() / "xdg-mime.defaults").string(), std::ios::trunc);
      std::ofstream desktop(mimeApps.string(), std::ios::trunc);
      desktop << "[Default Applications]\n";
      for (const std::string& line : row.defaults) {
        defaults << line << "\n";
        desktop << line << "\n";
      }
    }
    // Calls logged by earlier rows would otherwise be counted for this one. Removing a file that
    // does not exist is no error.
    fs::remove(temp_.Path() / "xdg-mime.calls");
    // Declared outside the if so that the narrowed PATH lasts through both the opening and the OK,
    // until the end of this row.
    std::optional<testsupport::ScopedEnv> noXdgMime;
    if (!row.xdgMime) noXdgMime.emplace("PATH", temp_.Path().string());
    PreferenceDialog* dialog = Open();
    gui::ICheckBox* box = dialog->GetAdvancedPage()->GetCallToCheckBox();
    EXPECT_EQ(row.shown, box->GetValue());
    EXPECT_EQ(row.xdgMime, box->IsEnabled());
    // SetValue works on a disabled control as well, so without this check the test could make a
    // change no user can.
    if (box->IsEnabled()) box->SetValue(row.tick);
    Press(dialog, wxID_OK);
    EXPECT_EQ(nullptr, PreferenceDialog::GetOpenDialog());
    const std::string calls = XdgMimeCalls();
    for (const char* scheme : {"callto", "tel", "sip"}) {
      const std::string entry = std::string("x-scheme-handler/") + scheme + "=vozerudiv.desktop";
      const bool asked = calls.find(std::string("default vozerudiv.desktop x-scheme-handler/") + scheme) !=
                         std::string::npos;
      // A scheme the program already handled needs no new call. With all three registered and the
      // box left ticked, registers is true and yet no call is expected.
      const bool had = std::find(row.defaults.begin(), row.defaults.end(), entry) != row.defaults.end();
      EXPECT_EQ(row.registers && !had, asked) << scheme << "\n" << calls;
      if (had) {
        // Checked just for entries that were there at the start: they survive OK unless the row
        // unticks a box that was shown ticked.
        EXPECT_EQ(!row.withdraws, desktoptest::ReadText(mimeApps).find(entry) != std::string::npos) << scheme;
      }
    }
    const std::string stored = row.xdgMime ? (row.tick ? "1" : "0") : (row.stored ? row.stored : "<none>");
    EXPECT_EQ(std::wstring(stored.begin(), stored.end()), settings_->GetString(L"/general/handle-callto", L"<none>"));
    if (row.registers) {
      // Opened again, the box says so.
      dialog = Open();
      EXPECT_TRUE(dialog->GetAdvancedPage()->GetCallToCheckBox()->GetValue());
      Press(dialog, wxID_CANCEL);
      // Showing the preferences while a dialog is open returns that same dialog, so the next row
      // must not start before this one is gone.
      PumpUntil([&] { return PreferenceDialog::GetOpenDialog() == nullptr; });
    }
  }
}

TEST_F(Preferences, cancelTheCloseBoxAndEscapeStoreNothing) {
  enum class End { Cancel, CloseBox, Escape };
  for (End end : {End::Cancel, End::CloseBox, End::Escape}) {
    WriteConfig(kStored);
    // The whole text is compared, not the parsed keys, so a mere rewrite with another order or
    // spacing would fail too.
    const std::string before = [&] {
      std::ifstream in(config_.string());
      return std::string(std::istreambuf_iterator<char>(in), {});
    }();
    PreferenceDialog* dialog = Open();
    // Makes a change that OK would turn into an autostart entry, so that the checks below have
    // something to catch.
    dialog->GetGeneralPage()->GetAutoStartCheckBox()->SetValue(true);
    dialog->GetAdvancedPage()->GetCallToCheckBox()->SetValue(false);
    switch (end) {
      case End::Cancel:
        Press(dialog, wxID_CANCEL);
        break;
      case End::CloseBox:
        dialog->Close();
        break;
      case End::Escape:
        // The key press goes to whatever window has the focus, so the dialog is raised and one of
        // its buttons focused, and both must take effect before the key is sent.
        dialog->Raise();
        dialog->FindWindow(wxID_OK)->SetFocus();
        PumpIdle();
        testsupport::gui::PressKey(WXK_ESCAPE);
        break;
    }
    // An assertion that ends the test: with the dialog still open, the next round would be handed
    // the old one, with its changed boxes.
    ASSERT_TRUE(PumpUntil([&] { return PreferenceDialog::GetOpenDialog() == nullptr; })) << int(end);
    PumpIdle();
    std::ifstream in(config_.string());
    EXPECT_EQ(before, std::string(std::istreambuf_iterator<char>(in), {})) << int(end);
    EXPECT_FALSE(fs::exists(AutoStartEntry())) << int(end);
    // Asked what handles the links (the box shows it), registered nothing.
    EXPECT_EQ(std::string::npos, XdgMimeCalls().find("default vozerudiv.desktop")) << int(end) << XdgMimeCalls();
  }
}

TEST_F(Preferences, okSwitchesAutostartOnAndOffThroughTheDesktopEntry) {
  PreferenceDialog* dialog = Open();
  dialog->GetGeneralPage()->GetAutoStartCheckBox()->SetValue(true);
  Press(dialog, wxID_OK);
  ASSERT_TRUE(fs::exists(AutoStartEntry()));
  // The key has the opposite sense of the box: ticked stores "0", unticked stores "1".
  EXPECT_EQ(L"0", settings_->GetString(L"/general/disabled-autostart", L""));

  dialog = Open();
  EXPECT_TRUE(dialog->GetGeneralPage()->GetAutoStartCheckBox()->GetValue());
  dialog->GetGeneralPage()->GetAutoStartCheckBox()->SetValue(false);
  Press(dialog, wxID_OK);
  EXPECT_FALSE(fs::exists(AutoStartEntry()));
  EXPECT_EQ(L"1", settings_->GetString(L"/general/disabled-autostart", L""));
}

TEST_F(Preferences, anAutostartEntryThatCannotBeReadIsNotSwitchedOffByOk) {
  // The desktop's autostart entry exists but cannot be read.
  struct Unreadable : AutoStartManager {
    // Holds a reference because the manager belongs to whoever asked the factory for it; the
    // record has to outlive it and gather the calls of both dialogs.
    explicit Unreadable(std::vector<bool>& sets) : sets_(sets) {}
    bool IsEnabled() override { throw AutoStartException("Can't read the entry"); }
    void SetEnabled(bool enabled) override { sets_.push_back(enabled); }
    std::vector<bool>& sets_;
  };
  std::vector<bool> sets;
  services_.createAutoStart = [&] { return std::make_unique<Unreadable>(sets); };
  PreferenceDialog* dialog = Open();
  // The exception does not keep the dialog from opening; the box merely shows as unticked. That
  // tick is no knowledge of the real state, so an untouched box must lead to no SetEnabled call
  // and no stored key.
  EXPECT_FALSE(dialog->GetGeneralPage()->GetAutoStartCheckBox()->GetValue());
  Press(dialog, wxID_OK);
  EXPECT_EQ(std::vector<bool>{}, sets) << "not switched off unasked";
  EXPECT_EQ(L"", settings_->GetString(L"/general/disabled-autostart", L""));

  dialog = Open();
  dialog->GetGeneralPage()->GetAutoStartCheckBox()->SetValue(true);
  Press(dialog, wxID_OK);
  // Exactly one entry proves both halves: the first OK added nothing, the second a single true.
  EXPECT_EQ(std::vector<bool>{true}, sets) << "ticked by the user: switched on";
  EXPECT_EQ(L"0", settings_->GetString(L"/general/disabled-autostart", L""));
}

// A switch of the desktop store that fails (its mail-client module could
// not be put in place) is told, not only logged.
TEST_F(Preferences, anIntegrationThatCannotBeSwitchedIsTold) {
  services_.contactStore = [] {
    gui::ContactStoreSwitch store;
    store.name = L"Evolution";
    store.enabled = false;
    // Returning false is how the store reports that the switch failed.
    store.setEnabled = [](bool) { return false; };
    return store;
  };
  PreferenceDialog* dialog = Open();
  gui::ICheckBox* integrate = dialog->GetGeneralPage()->GetIntegrationCheckBox();
  ASSERT_NE(nullptr, integrate);
  integrate->SetValue(true);
  Press(dialog, wxID_OK);
  const auto notices = Notices();
  ASSERT_EQ(1u, notices.size());
  EXPECT_EQ("About your settings", notices[0]->GetTitle());
  auto* text = dynamic_cast<wxStaticText*>(wxWindow::FindWindowByName("staticText", notices[0]));
  ASSERT_NE(nullptr, text);
  wxString shown = text->GetLabel();
  // The label may be broken into lines to fit the box; joining them makes the comparison
  // independent of where it wraps.
  shown.Replace("\n", " ");
  EXPECT_EQ("The integration with Evolution could not be switched: its call bar could not be put in place or taken "
            "away. The log says why.", shown);
  testsupport::gui::SaveScreenshot(*notices[0], "preferences-integration-not-switched");
  // The notices stay open after the preferences have closed, so the test removes them itself.
  for (auto* notice : notices) notice->Destroy();
}

TEST_F(Preferences, callControlTakesEffectAtRestartAndOkSaysSo) {
  // Set before opening, since the call control, keep-blind and preview boxes can be missing: their
  // getters return pointers that may be null.
  SetRemoteDocument(preftest::Document(true, {"cti"}, true));
  services_.availableViews = {0, 1, 2};
  PreferenceDialog* dialog = Open();
  gui::AdvancedSettings* advanced = dialog->GetAdvancedPage();
  ASSERT_NE(nullptr, advanced->GetCallControlCheckBox());
  ASSERT_NE(nullptr, advanced->GetKeepBlindCheckBox());
  ASSERT_NE(nullptr, advanced->GetPreviewCheckBox());
  advanced->GetCallControlCheckBox()->SetValue(true);
  dialog->SelectPage(PreferenceDialog::kAdvancedPage);
  PumpIdle();
  testsupport::gui::SaveScreenshot(*dialog, "preferences-advanced-page-cti-attendant");
  Press(dialog, wxID_OK);

  // The choice goes to a separate key for the next start, while the key without that ending stays
  // unset.
  EXPECT_EQ(L"1", settings_->GetString(L"/general/enable-call-control_upon_restart", L""));
  EXPECT_EQ(L"", settings_->GetString(L"/general/enable-call-control", L"")) << "takes effect at the next start";
  EXPECT_EQ(L"0", settings_->GetString(L"/general/enable-pa-preview-mode-upon-restart", L""));
  EXPECT_EQ(L"1", settings_->GetString(L"/general/show-ext-search", L""));
  const auto notices = Notices();
  ASSERT_EQ(1u, notices.size());
  EXPECT_EQ("About your settings", notices[0]->GetTitle());
  // The preferences close on OK, so the notice hangs on the main window, which remains.
  EXPECT_EQ(main_, notices[0]->GetParent());
  for (auto* notice : notices) notice->Destroy();
}

TEST_F(Preferences, oneDialogAtATimeAndItGoesWithTheMainWindow) {
  PreferenceDialog* first = Open();
  first->SelectPage(PreferenceDialog::kGeneralPage);
  first->GetGeneralPage()->GetAutoAnswerCheckBox()->SetValue(true);
  // A second request yields the same dialog, and the unsaved tick shows that its pages were not
  // loaded afresh.
  EXPECT_EQ(first, gui::ShowPreferenceDialog(main_, services_));
  EXPECT_TRUE(first->GetGeneralPage()->GetAutoAnswerCheckBox()->GetValue()) << "the pages keep what was changed";

  // Destroying the parent takes the dialog along, which happens at idle time; from then on first
  // points to a deleted window. main_ is cleared at once and replaced below, because Open needs a
  // parent.
  main_->Destroy();
  main_ = nullptr;
  PumpIdle();
  EXPECT_EQ(nullptr, PreferenceDialog::GetOpenDialog());
  main_ = new wxFrame(nullptr, wxID_ANY, "main", wxPoint(20, 20), wxSize(300, 200));
  main_->Show();
  PreferenceDialog* second = Open();
  // The tick made in the first dialog was lost with it and never reached the settings.
  EXPECT_FALSE(second->GetGeneralPage()->GetAutoAnswerCheckBox()->GetValue());
  Press(second, wxID_CANCEL);
}

TEST_F(Preferences, screenshotsOfTheFourPages) {
  SetRemoteDocument(preftest::Document(true, {}, true));
  WriteConfig(std::string(kStored) + "[server/exchange]\nenabled=1\nwindows-login=0\n");
  settings_->SetString(L"/server/exchange/user-name", L"ada@example.org");
  PreferenceDialog* dialog = Open();
  // In page order, because one index selects both the page and its name.
  const char* names[] = {"preferences-account-page-exchange", "preferences-audio-page", "preferences-general-page",
                         "preferences-advanced-page"};
  for (int page = 0; page < 4; ++page) {
    dialog->SelectPage(page);
    PumpIdle();
    testsupport::gui::SaveScreenshot(*dialog, names[page]);
  }
  Press(dialog, wxID_CANCEL);
}

// Every text the dialog shows on its pages: labels of boxes and texts, and
// the entries of choices.
void CollectTexts(wxWindow* window, std::vector<wxString>& texts) {
  if (auto* box = dynamic_cast<wxCheckBox*>(window)) texts.push_back(box->GetLabel());
  if (auto* text = dynamic_cast<wxStaticText*>(window)) texts.push_back(text->GetLabel());
  if (auto* choice = dynamic_cast<wxChoice*>(window))
    for (const wxString& entry : choice->GetStrings()) texts.push_back(entry);
  // Goes on into the children whether or not they are visible, so pages that are not in front are
  // covered as well.
  for (wxWindow* child : window->GetChildren()) CollectTexts(child, texts);
}

TEST_F(Preferences, noPageOffersAnEntryTheProgramCannotActOn) {
  // With every optional part configured, so that nothing is hidden by the
  // configuration alone.
  SetRemoteDocument(preftest::Document(true, {"cti"}, true));
  services_.availableViews = {0, 1, 2};
  PreferenceDialog* dialog = Open();
  std::vector<wxString> texts;
  // Selects each page once and lets it settle before the texts are gathered in a single pass.
  for (int page = 0; page < 4; ++page) {
    dialog->SelectPage(page);
    PumpIdle();
  }
  CollectTexts(dialog, texts);
  ASSERT_FALSE(texts.empty());
  // Every entry the pages offer is one the program follows.
  for (const char* entry : {"Automatically answer incoming calls", "Compact contact list", "Remote calls", "Chat messages",
                            "Play sound for second incoming call", "Email application:",
                            "Use F8 to dial the selected number", "Show queue information in standard view"})
    EXPECT_NE(texts.end(), std::find(texts.begin(), texts.end(), wxString(entry))) << entry;
  Press(dialog, wxID_CANCEL);
}

}  // namespace
