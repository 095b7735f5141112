// What each page shows of the stored settings and what it hands the OK step.
#include <fstream>

#include <boost/filesystem.hpp>
#include <gtest/gtest.h>
#include <wx/choice.h>
#include <wx/frame.h>
#include <wx/notebook.h>
#include <wx/radiobut.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "brisolutils/text_conversions.h"
#include "dialogs/preferences/advanced_settings.h"
#include "dialogs/preferences/audio_settings.h"
#include "dialogs/preferences/general_settings.h"
#include "dialogs/preferences/preference_dialog.h"
#include "dialogs/preferences/preference_services.h"
#include "dialogs/preferences/server_settings.h"
#include "engine/remote_settings/remote_settings.h"
#include "gui/input.h"
#include "gui/pump.h"
#include "gui/screenshot.h"
#include "platform/mixer_exception.h"
#include "preferences_fixture.h"
#include "settings/settings_manager.h"
#include "support/doubles/app_services_double.h"
#include "support/doubles/server_service_doubles.h"
#include "ui/base/app_commands.h"
#include "ui/controls/bitmap_button_ex.h"
#include "ui/controls/check_box.h"
#include "ui/controls/message_dialog.h"

namespace fs = boost::filesystem;

namespace {

using gui::AudioSettings;
using gui::PreferenceDialog;
using gui::SettingsList;
using testsupport::gui::ClickOn;
using testsupport::gui::PumpIdle;
using testsupport::gui::PumpUntil;

// Gives the first pair with this key. The marker for a missing key differs from the empty string,
// so a test can tell a setting written empty from one that is not written.
std::wstring ValueOf(const SettingsList& list, const std::wstring& key) {
  for (const auto& [k, v] : list)
    if (k == key) return v;
  return L"<absent>";
}

class Pages : public preftest::PreferencesTest {
 protected:
  // Makes the page as a child of the main window and gives the window the page's best size, so
  // that real clicks reach the controls. The services must be set up before this call. A test that
  // needs a second page destroys the first, or two would lie in the same window.
  template <typename Page>
  Page* Make() {
    auto* page = new Page(main_, services_);
    main_->SetClientSize(page->GetBestSize());
    PumpUntil([&] { return page->IsShownOnScreen(); });
    PumpIdle();
    return page;
  }
  // Pumps after the click, so the handlers have run before the test looks at the result.
  void Click(wxWindow& window) {
    ClickOn(window);
    PumpIdle();
  }
  // A click on the box itself: its label panel has no input of its own.
  void Toggle(gui::ICheckBox& box) { Click(*static_cast<gui::RealCheckBox&>(box).GetNative()); }
  // SetSelection sends no event, so the one a user's choice would cause is built and processed
  // here. The handler has run when ProcessEvent returns; the pump is for what it queued.
  void Select(wxChoice* choice, int index) {
    choice->SetSelection(index);
    wxCommandEvent event(wxEVT_CHOICE, choice->GetId());
    event.SetEventObject(choice);
    event.SetInt(index);
    choice->GetEventHandler()->ProcessEvent(event);
    PumpIdle();
  }
  static std::vector<std::wstring> Entries(wxChoice* choice) {
    std::vector<std::wstring> entries;
    for (unsigned i = 0; i < choice->GetCount(); ++i) entries.push_back(choice->GetString(i).ToStdWstring());
    return entries;
  }
  // With valid false the file has a .wav name but plain text inside, for the path where the player
  // refuses it. Otherwise it is a small PCM wave file: one channel, 8000 samples a second, 16 bits
  // each, so 800 samples last a tenth of a second.
  fs::path WriteWave(const std::string& name, bool valid) {
    const fs::path path = temp_.Path() / name;
    std::ofstream out(path.string(), std::ios::binary);
    if (!valid) {
      out << "ID3 this is no wave file";
      return path;
    }
    const uint32_t samples = 800;
    // Writes the integer's bytes as they lie in memory, which is the order a RIFF file needs on a
    // little-endian machine.
    auto u32 = [&](uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [&](uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
    out << "RIFF";
    // The RIFF size counts what follows it: 36 bytes of header and 800 * 2 = 1600 bytes of
    // samples, so 1636.
    u32(36 + samples * 2);
    out << "WAVEfmt ";
    u32(16);
    u16(1);
    u16(1);
    u32(8000);
    // Bytes per second: 8000 samples of 2 bytes. The 2 and 16 that follow are the bytes per sample
    // frame and the bits per sample, and must agree with it.
    u32(16000);
    u16(2);
    u16(16);
    out << "data";
    u32(samples * 2);
    // A sawtooth that climbs from 0 to 19000 in 20 steps and starts again, 400 times a second.
    for (uint32_t i = 0; i < samples; ++i) u16(static_cast<uint16_t>((i % 20) * 1000));
    return path;
  }
};

// ---- General ----

TEST_F(Pages, generalAutoAnswerTakesAnsweringWithEnterAwayAndTheSoundBoxesDriveTheirInCallBoxes) {
  WriteConfig(
      "[general]\nauto-answer=1\nanswer-with-enter=1\n[notifications]\nremote-calls-sound=0\n"
      "remote-calls-sound-while-in-call=1\nchat-sound=0\nchat-sound-while-in-call=1\n");
  auto* page = Make<gui::GeneralSettings>();
  // Stored as 1, yet shown unticked and handed to OK as 0, because automatic answering is on.
  EXPECT_FALSE(page->GetAnswerWithEnterCheckBox()->GetValue());
  EXPECT_FALSE(page->GetAnswerWithEnterCheckBox()->IsEnabled());
  EXPECT_EQ(L"0", ValueOf(page->GetSettings(), L"/general/answer-with-enter"));
  // Stored 1 but under a sound that is off: shown as read, disabled.
  EXPECT_TRUE(page->GetRemoteCallsSoundInCallCheckBox()->GetValue());
  EXPECT_FALSE(page->GetRemoteCallsSoundInCallCheckBox()->IsEnabled());
  EXPECT_TRUE(page->GetChatSoundInCallCheckBox()->GetValue());
  EXPECT_FALSE(page->GetChatSoundInCallCheckBox()->IsEnabled());
  // A disabled box still hands over its stored value, so opening the page and pressing OK does not
  // lose it.
  EXPECT_EQ(L"1", ValueOf(page->GetSettings(), L"/notifications/chat-sound-while-in-call"));
  EXPECT_FALSE(page->GetKeyboardButton()->IsEnabled()) << "no key-binding editor in this program yet";

  Toggle(*page->GetAutoAnswerCheckBox());
  ASSERT_FALSE(page->GetAutoAnswerCheckBox()->GetValue());
  // Turning automatic answering off makes the box available again but does not bring the stored
  // tick back; the user has to set it.
  EXPECT_TRUE(page->GetAnswerWithEnterCheckBox()->IsEnabled());
  EXPECT_FALSE(page->GetAnswerWithEnterCheckBox()->GetValue());

  struct {
    gui::ICheckBox* sound;
    gui::ICheckBox* inCall;
  } pairs[] = {{page->GetRemoteCallsSoundCheckBox(), page->GetRemoteCallsSoundInCallCheckBox()},
               {page->GetChatSoundCheckBox(), page->GetChatSoundInCallCheckBox()}};
  for (auto& pair : pairs) {
    // Cleared first, since the stored value had it ticked: the tick expected after the toggle can
    // then come only from the sound box's handler. Switching the sound off again must clear and
    // disable it.
    pair.inCall->SetValue(false);
    Toggle(*pair.sound);
    ASSERT_TRUE(pair.sound->GetValue());
    EXPECT_TRUE(pair.inCall->GetValue());
    EXPECT_TRUE(pair.inCall->IsEnabled());
    Toggle(*pair.sound);
    EXPECT_FALSE(pair.inCall->GetValue());
    EXPECT_FALSE(pair.inCall->IsEnabled());
  }
}

TEST_F(Pages, generalBoxesReadOnlyExactlyOneAsTicked) {
  // The values of 2 are there to show that a box is ticked by 1 and not by any number other than
  // 0. The remote-call and chat sound keys are left out to show their differing defaults.
  WriteConfig("[general]\nauto-answer=2\npopup-incoming-call=0\ncompact-contact-list=1\n[notifications]\nchat-visual=2\n");
  wxWindow* editorParent = nullptr;
  // Set before the page is made, which is what enables the button; the test above has no editor
  // and finds it disabled.
  services_.editKeyBindings = [&](wxWindow* parent) { editorParent = parent; };
  auto* page = Make<gui::GeneralSettings>();
  ASSERT_TRUE(page->GetKeyboardButton()->IsEnabled());
  Click(*page->GetKeyboardButton());
  EXPECT_EQ(page, editorParent) << "the key-binding editor runs over the page";
  const SettingsList list = page->GetSettings();
  EXPECT_EQ(L"0", ValueOf(list, L"/general/auto-answer"));
  EXPECT_EQ(L"0", ValueOf(list, L"/general/popup-incoming-call"));
  EXPECT_TRUE(page->GetCompactCheckBox()->GetValue());
  EXPECT_EQ(L"1", ValueOf(list, L"/general/compact-contact-list"));
  EXPECT_EQ(L"0", ValueOf(list, L"/notifications/remote-calls-visual")) << "missing remote-call keys: off";
  EXPECT_EQ(L"0", ValueOf(list, L"/notifications/chat-visual")) << "2 is not ticked";
  EXPECT_FALSE(page->GetChatVisualCheckBox()->GetValue());
  EXPECT_EQ(L"1", ValueOf(list, L"/notifications/chat-sound")) << "missing chat keys: on";
  EXPECT_EQ(L"1", ValueOf(list, L"/notifications/chat-sound-while-in-call"));
}

TEST_F(Pages, generalOffersTheContactStoreItFindsAndSwitchesItOnlyWhenChanged) {
  // No store: no boxes, no extended search.
  {
    auto* page = Make<gui::GeneralSettings>();
    EXPECT_EQ(nullptr, page->GetIntegrationCheckBox());
    EXPECT_EQ(nullptr, page->GetExtendedSearchCheckBox());
    // The key must be missing from the list, not written as 0, or pressing OK while no store is
    // installed would wipe the stored choice.
    EXPECT_EQ(L"<absent>", ValueOf(page->GetSettings(), L"/general/contactstore-extendedsearch"))
        << "a stored choice outlives the service's absence";
    page->Destroy();
  }
  WriteConfig("[general]\ncontactstore-extendedsearch=1\n");
  // Records the calls of setEnabled in order, so the test sees both whether the store was switched
  // and to what.
  std::vector<bool> switched;
  services_.contactStore = [&switched] {
    gui::ContactStoreSwitch store;
    store.name = L"Evolution";
    store.enabled = true;
    store.supportsExtendedSearch = true;
    store.setEnabled = [&switched](bool on) {
      switched.push_back(on);
      return true;
    };
    return store;
  };
  auto* page = Make<gui::GeneralSettings>();
  gui::ICheckBox* integrate = page->GetIntegrationCheckBox();
  gui::ICheckBox* extended = page->GetExtendedSearchCheckBox();
  ASSERT_NE(nullptr, integrate);
  ASSERT_NE(nullptr, extended);
  EXPECT_EQ(L"Integrate with Evolution", static_cast<gui::RealCheckBox&>(*integrate).GetNative()->GetLabel());
  EXPECT_EQ(L"Use extended search with Evolution",
            static_cast<gui::RealCheckBox&>(*extended).GetNative()->GetLabel());
  EXPECT_TRUE(integrate->GetValue());
  EXPECT_TRUE(extended->GetValue());
  EXPECT_TRUE(extended->IsEnabled());
  testsupport::gui::SaveScreenshot(*main_, "preferences-general-address-books");
  // Returns true though setEnabled was not called: having nothing to switch counts as success.
  EXPECT_TRUE(page->ApplyIntegration());
  EXPECT_TRUE(switched.empty()) << "unchanged: nothing is switched";

  Toggle(*integrate);
  EXPECT_FALSE(integrate->GetValue());
  EXPECT_FALSE(extended->IsEnabled()) << "extended search follows the integration";
  EXPECT_TRUE(page->ApplyIntegration());
  // Exactly one call, with false. The earlier ApplyIntegration has added nothing.
  EXPECT_EQ(std::vector<bool>{false}, switched);
  // The box is disabled by now but keeps its tick, so the choice is there when the integration is
  // switched on again.
  EXPECT_EQ(L"1", ValueOf(page->GetSettings(), L"/general/contactstore-extendedsearch"));
}

// ---- Audio ----

TEST_F(Pages, audioDevicesListTheDefaultFirstAndAFailedEnumerationLeavesOnlyIt) {
  WriteConfig("[Audio/Speaker]\nOutputDevice=USB Headset\nInputDevice=System default device\n");
  auto* page = Make<AudioSettings>();
  const auto& output = page->GetDeviceChoice(AudioSettings::kSpeakerOutput);
  EXPECT_EQ((std::vector<std::wstring>{L"System default device", L"Built-in Speakers", L"USB Headset"}),
            Entries(output.choice));
  // The stored name is found in the list: the default has index 0 and the two devices follow, so
  // "USB Headset" is 2.
  EXPECT_EQ(2, output.choice->GetSelection());
  EXPECT_EQ(0, page->GetDeviceChoice(AudioSettings::kSpeakerInput).choice->GetSelection());
  EXPECT_EQ(0, page->GetNotebook()->GetSelection()) << "no profile stored: Speaker";
  page->Destroy();

  // Just the input side fails. The output list keeps its three entries, which the selection of
  // index 2 further down needs.
  services_.inputDevices = []() -> wave::DeviceList { throw MixerException("no sound server", 1); };
  services_.hasCallControl = [](const std::wstring& name) { return name == L"USB Headset"; };
  page = Make<AudioSettings>();
  EXPECT_EQ(std::vector<std::wstring>{L"System default device"},
            Entries(page->GetDeviceChoice(AudioSettings::kHeadsetInput).choice));
  const auto& headsetOut = page->GetDeviceChoice(AudioSettings::kHeadsetOutput);
  EXPECT_FALSE(headsetOut.note->IsShown());
  // Index 2 is "USB Headset", the one device hasCallControl accepts here. The note was hidden for
  // the selection before it.
  Select(headsetOut.choice, 2);
  EXPECT_TRUE(headsetOut.note->IsShown());
  EXPECT_EQ("Provides call control capabilities e.g. Answer and hangup.", headsetOut.note->GetLabel());
}

TEST_F(Pages, aChosenRingToneIsCopiedAndOnlyOkRetiresTheCopyInUse) {
  const fs::path first = WriteWave("first.wav", true);
  const fs::path second = WriteWave("second.wav", true);
  std::wstring chosen = first.wstring();
  // Captures chosen by reference, so assigning to that string decides what the next dialog's file
  // choice returns.
  services_.chooseSoundFile = [&](wxWindow*) { return chosen; };

  // First choice, kept with OK.
  PreferenceDialog* dialog = gui::ShowPreferenceDialog(main_, services_);
  AudioSettings* page = dialog->GetAudioPage();
  // Before a file is chosen the list is "Default", "Choose", so "Choose" has index 1. Afterwards
  // the file stands between them and "Choose" moves to 2, the index used from then on.
  Select(page->GetRingtoneChoice(), 1);  // "Choose"
  EXPECT_EQ((std::vector<std::wstring>{L"Default", L"first.wav", L"Choose"}), Entries(page->GetRingtoneChoice()));
  EXPECT_EQ(1, page->GetRingtoneChoice()->GetSelection());
  const std::wstring firstCopy = page->GetRingtonePath(L"first.wav");
  // Sent straight to the dialog instead of clicking its button. The same event object serves again
  // for the third dialog.
  wxCommandEvent ok(wxEVT_BUTTON, wxID_OK);
  dialog->GetEventHandler()->ProcessEvent(ok);
  // Lets the closed dialog go, so that the next ShowPreferenceDialog makes a new one from the
  // stored settings instead of raising this one.
  PumpIdle();
  EXPECT_EQ(firstCopy, settings_->GetString(L"/Audio/Ringer/Sound", L""));
  EXPECT_EQ(L"false", settings_->GetString(L"/Audio/Ringer/UseStandard", L""));
  ASSERT_TRUE(fs::exists(firstCopy));

  // Another file, then Cancel: the stored ring tone must still be there,
  // and the unused copy goes.
  dialog = gui::ShowPreferenceDialog(main_, services_);
  page = dialog->GetAudioPage();
  EXPECT_EQ(1, page->GetRingtoneChoice()->GetSelection());
  chosen = second.wstring();
  Select(page->GetRingtoneChoice(), 2);
  // The second file takes the first one's place in the list; there is one entry for the user's own
  // file, not one for each choice.
  EXPECT_EQ((std::vector<std::wstring>{L"Default", L"second.wav", L"Choose"}), Entries(page->GetRingtoneChoice()));
  const std::wstring secondCopy = page->GetRingtonePath(L"second.wav");
  // The copy is made at the time of the choice, before OK, which is why Cancel has something to
  // remove.
  EXPECT_TRUE(fs::exists(secondCopy));
  wxCommandEvent cancel(wxEVT_BUTTON, wxID_CANCEL);
  dialog->GetEventHandler()->ProcessEvent(cancel);
  PumpIdle();
  EXPECT_TRUE(fs::exists(firstCopy));
  EXPECT_FALSE(fs::exists(secondCopy));

  // The copy in use chosen again: a copy of its own, not a copy onto itself.
  dialog = gui::ShowPreferenceDialog(main_, services_);
  page = dialog->GetAudioPage();
  // The source now lies in the ring tone folder under the name a copy would get. The copy becomes
  // "first (2).wav", and it has to exist before OK removes first.wav, or the ring tone would be
  // lost.
  chosen = firstCopy;
  Select(page->GetRingtoneChoice(), 2);
  EXPECT_EQ(L"first (2).wav", page->GetRingtoneChoice()->GetString(1));
  const std::wstring thirdCopy = page->GetRingtonePath(L"first (2).wav");
  dialog->GetEventHandler()->ProcessEvent(ok);
  PumpIdle();
  EXPECT_EQ(thirdCopy, settings_->GetString(L"/Audio/Ringer/Sound", L""));
  EXPECT_TRUE(fs::exists(settings_->GetString(L"/Audio/Ringer/Sound", L"")));
  EXPECT_FALSE(fs::exists(firstCopy)) << "the retired copy goes after OK";
}

TEST_F(Pages, aFileThePlayerRefusesIsToldAndChangesNothing) {
  const fs::path bad = WriteWave("song.wav", false);
  services_.chooseSoundFile = [&](wxWindow*) { return bad.wstring(); };
  auto* page = Make<AudioSettings>();
  Select(page->GetRingtoneChoice(), 1);
  // The selection goes back to "Default" and the list keeps its two entries, so the refused file
  // leaves no trace on the page or in the folder.
  EXPECT_EQ(0, page->GetRingtoneChoice()->GetSelection());
  EXPECT_EQ(2u, page->GetRingtoneChoice()->GetCount());
  EXPECT_FALSE(fs::exists(page->GetRingtonesFolder() + L"/song.wav"));
  MessageDialog* box = nullptr;
  // The page gives no access to its message box, so it is looked for among the top-level windows.
  // It is still open after Select has returned, so it does not hold up the page; the test has to
  // destroy it.
  for (wxWindow* w : wxTopLevelWindows)
    if (auto* b = dynamic_cast<MessageDialog*>(w)) box = b;
  ASSERT_NE(nullptr, box);
  EXPECT_EQ("Unsupported sound format", box->GetTitle());
  box->Destroy();

  // A new page is made after this, as the existing one was built with the earlier function.
  services_.chooseSoundFile = [](wxWindow*) { return std::wstring(); };  // cancelled
  page->Destroy();
  page = Make<AudioSettings>();
  Select(page->GetRingtoneChoice(), 1);
  EXPECT_EQ(0, page->GetRingtoneChoice()->GetSelection());
}

TEST_F(Pages, thePreviewPlaysTheRingToneOnTheRingerAndTheSecondClickStopsIt) {
  auto* page = Make<AudioSettings>();
  ASSERT_FALSE(page->IsPlaying());
  EXPECT_EQ("Play ringtone", page->GetPlayButton()->GetToolTipText());
  Click(*page->GetPlayButton());
  ASSERT_TRUE(page->IsPlaying());
  EXPECT_EQ("Stop playing ringtone", page->GetPlayButton()->GetToolTipText());
  // The complete record is compared, so one click must start exactly one player.
  EXPECT_EQ(std::vector<std::wstring>{page->GetDefaultRingtonePath() + L"@1"}, played_);
  Click(*page->GetPlayButton());
  EXPECT_FALSE(page->IsPlaying());

  // A ring tone that does not load: back to play, nothing else.
  WriteConfig("[Audio/Ringer]\nSound=/nowhere/ring.wav\nUseStandard=false\n");
  page->Destroy();
  page = Make<AudioSettings>();
  EXPECT_EQ(-1, page->GetRingtoneChoice()->GetSelection()) << "not standard, and no file of the user's";
  Click(*page->GetPlayButton());
  EXPECT_FALSE(page->IsPlaying());
  // A path that cannot be played is still handed over unchanged, so pressing OK for another
  // setting does not replace the stored ring tone.
  EXPECT_EQ(L"/nowhere/ring.wav", ValueOf(page->GetSettings(), L"/Audio/Ringer/Sound"));
}

// ---- Advanced ----

TEST(SearchDelay, belowFiftyBecomesFiftyAndWhatIsNoNumberTwoHundred) {
  // The edges are 49 and 50 at the lower end and 2147483647 and 2147483648 at the upper, the
  // latter being one more than a signed 32-bit number holds. Too large counts as no number and
  // gives 200, not the maximum. "0075" is 75 and stays as typed, with its zeros.
  const struct {
    const wchar_t* typed;
    const wchar_t* written;
  } cases[] = {{L"200", L"200"},   {L"50", L"50"},       {L"49", L"50"},         {L"0", L"50"},
               {L"", L"200"},      {L"0075", L"0075"},   {L"2147483647", L"2147483647"},
               {L"2147483648", L"200"}, {L"4294967295", L"200"}, {L"12a", L"200"}};
  for (const auto& c : cases) EXPECT_EQ(c.written, gui::AdvancedSettings::CorrectSearchDelay(c.typed)) << c.typed;
}

// The rows separate the sources: the document's attendant view enables the extended search, its
// "ctiv5" feature brings the call-control box, view 1 the keep-blind box and view 2 the preview
// box. The last row has the attendant document without view 1, so the two must not be mixed up.
TEST_F(Pages, advancedAttendantOptionsFollowTheConfigurationAndTheViews) {
  const struct {
    bool attendantView;
    std::vector<std::string> features;
    std::set<int> views;
    bool extEnabled, callControl, keepBlind, preview;
  } cases[] = {
      {false, {}, {0}, false, false, false, false},
      {true, {"ctiv5"}, {0, 1}, true, true, true, false},
      {true, {}, {0, 2}, true, false, false, true},
  };
  for (const auto& c : cases) {
    // Document and views are both set before the page is made, because it decides while building
    // which boxes exist; a box that does not apply is a null pointer, not a hidden control.
    SetRemoteDocument(preftest::Document(true, c.features, c.attendantView));
    services_.availableViews = c.views;
    auto* page = Make<gui::AdvancedSettings>();
    EXPECT_EQ(c.extEnabled, page->GetExtendedSearchCheckBox()->IsEnabled());
    EXPECT_EQ(c.extEnabled, page->GetTargetCheckBox()->GetValue()) << "stored default 1, shown only when enabled";
    EXPECT_EQ(c.callControl, page->GetCallControlCheckBox() != nullptr);
    EXPECT_EQ(c.keepBlind, page->GetKeepBlindCheckBox() != nullptr);
    EXPECT_EQ(c.preview, page->GetPreviewCheckBox() != nullptr);
    const SettingsList list = page->GetSettings();
    EXPECT_EQ(c.extEnabled ? L"1" : L"<absent>", ValueOf(list, L"/general/show-ext-search"));
    // Expected missing in the row that has the box too: its key is written when the user has
    // toggled it, which this test does not do.
    EXPECT_EQ(L"<absent>", ValueOf(list, L"/general/enable-call-control_upon_restart")) << "not toggled";
    EXPECT_EQ(c.preview ? L"0" : L"<absent>", ValueOf(list, L"/general/enable-pa-preview-mode-upon-restart"));
    page->Destroy();
    PumpIdle();
  }
}

// In the program the views on offer are the feature manager's: the
// attendant view brings its box, the razever idiravuri view its preview.
TEST_F(Pages, advancedOffersTheOptionsOfTheViewsTheProgramOffers) {
  using V = mdl::AvailableView;
  // Stands in for the running program. ProgramPreferenceServices throws std::logic_error without a
  // settings manager, so the double has to supply one besides the features.
  struct Program : doubles::AppServicesDouble {
    mdl::ISettingsManager* settings = nullptr;
    doubles::FeatureManagerDouble features;
    mdl::ISettingsManager* GetSettingsManager() override { return settings; }
    mdl::IFeatureManager* GetFeatureManager() override { return &features; }
  };
  const struct {
    const char* name;
    mdl::IFeatureManager::Views offered;
    bool keepBlind, preview;
  } cases[] = {
      {"the standard view only", {}, false, false},
      {"the attendant view", {V::Attendant}, true, false},
      {"razever idiravuri and the queue agent's", {V::RazeverIdiravuri, V::AcdAgent}, false, true},
      {"all", {V::Attendant, V::RazeverIdiravuri, V::AcdAgent}, true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Program program;
    program.settings = settings_.get();
    program.features.views = c.offered;
    // The program's services replace the fixture's completely, so those are kept and put back at
    // the end of the round. The page is destroyed and the events pumped before that, while the
    // double its settings came through still exists.
    const gui::PreferenceServices own = services_;
    services_ = gui::ProgramPreferenceServices(main_);
    auto* page = Make<gui::AdvancedSettings>();
    EXPECT_EQ(c.keepBlind, page->GetKeepBlindCheckBox() != nullptr);
    EXPECT_EQ(c.preview, page->GetPreviewCheckBox() != nullptr);
    if (c.preview && c.keepBlind) testsupport::gui::SaveScreenshot(*main_, "advanced-page-of-every-view");
    page->Destroy();
    PumpIdle();
    services_ = own;
  }
}

// The F8 box and the queue box: ticked only by a stored 1 (both are off by
// default), and what the user leaves them at is written either way.
TEST_F(Pages, advancedDialKeyAndQueueBoxesShowAndWriteTheirKeys) {
  using Box = gui::ICheckBox* (gui::AdvancedSettings::*)() const;
  const struct {
    const char* key;
    Box box;
    const char* stored;  // nullptr: nothing stored
    bool shown;
  } cases[] = {
      {"use-F8-key-to-dial", &gui::AdvancedSettings::GetDialKeyCheckBox, nullptr, false},
      {"use-F8-key-to-dial", &gui::AdvancedSettings::GetDialKeyCheckBox, "1", true},
      {"use-F8-key-to-dial", &gui::AdvancedSettings::GetDialKeyCheckBox, "2", false},
      {"show-queue-in-standard", &gui::AdvancedSettings::GetQueueCheckBox, nullptr, false},
      {"show-queue-in-standard", &gui::AdvancedSettings::GetQueueCheckBox, "1", true},
      {"show-queue-in-standard", &gui::AdvancedSettings::GetQueueCheckBox, "0", false},
  };
  for (const auto& c : cases) {
    const std::wstring key = L"/general/" + brisol::Utf8ToWide(c.key);
    // A row without a stored value writes an empty configuration rather than a key with nothing
    // behind it, so the default is what gets tested.
    WriteConfig(c.stored ? std::string("[general]\n") + c.key + "=" + c.stored + "\n" : std::string());
    auto* page = Make<gui::AdvancedSettings>();
    gui::ICheckBox* box = (page->*c.box)();
    ASSERT_NE(box, nullptr) << c.key;
    EXPECT_EQ(c.shown, box->GetValue()) << c.key << " " << (c.stored ? c.stored : "-");
    EXPECT_EQ(c.shown ? L"1" : L"0", ValueOf(page->GetSettings(), key)) << c.key;
    // Flips the box whichever way it stood, so the rows cover both 0 to 1 and 1 to 0. GetSettings
    // must read the box at each call and not repeat what was stored.
    box->SetValue(!c.shown);
    EXPECT_EQ(c.shown ? L"0" : L"1", ValueOf(page->GetSettings(), key)) << c.key << " toggled";
    page->Destroy();
    PumpIdle();
  }
}

TEST_F(Pages, advancedShowsTheStoredDelayAsUnsigned) {
  // As an unsigned 32-bit number -1 is 4294967295. That lies above 2147483647, so the correction
  // turns it into 200.
  WriteConfig("[general]\ncontact-search-delay-millisecond=-1\n");
  auto* page = Make<gui::AdvancedSettings>();
  EXPECT_EQ("4294967295", page->GetDelayField()->GetValue());
  // Must run before the field is read again: GetSettings also puts the corrected value into the
  // field.
  const SettingsList list = page->GetSettings();
  EXPECT_EQ(L"200", ValueOf(list, L"/general/contact-search-delay-millisecond"));
  EXPECT_EQ("200", page->GetDelayField()->GetValue()) << "the user sees what is written";
}

// The e-mail application: the stored entry in any letter case, the first
// when nothing is stored; a value of another interface language selects
// nothing and is written back empty (so the contact list asks again).
TEST_F(Pages, advancedEmailApplicationShowsAndWritesTheStoredEntry) {
  // "other" shows that the entry is written in the list's own spelling, not as stored. "Autre"
  // matches neither entry, so nothing is selected and the empty string is written.
  const struct {
    const char* stored;  // nullptr: nothing stored
    const char* shown;
    const wchar_t* written;
  } cases[] = {
      {nullptr, "Microsoft Outlook", L"Microsoft Outlook"},
      {"other", "Other", L"Other"},
      {"MICROSOFT OUTLOOK", "Microsoft Outlook", L"Microsoft Outlook"},
      {"Autre", "", L""},
  };
  for (const auto& c : cases) {
    WriteConfig(c.stored ? std::string("[general]\ne-mail-client=") + c.stored + "\n" : std::string());
    auto* page = Make<gui::AdvancedSettings>();
    ASSERT_NE(page->GetEmailClientChoice(), nullptr);
    EXPECT_EQ(c.shown, page->GetEmailClientChoice()->GetStringSelection()) << (c.stored ? c.stored : "-");
    EXPECT_EQ(2u, page->GetEmailClientChoice()->GetCount());
    EXPECT_EQ(c.written, ValueOf(page->GetSettings(), L"/general/e-mail-client"));
    page->Destroy();
    PumpIdle();
  }
  WriteConfig("");
  auto* page = Make<gui::AdvancedSettings>();
  // Index 1 is "Other", the second of the two entries. It differs from what an empty configuration
  // selects, so the value written must come from the choice.
  page->GetEmailClientChoice()->SetSelection(1);
  EXPECT_EQ(L"Other", ValueOf(page->GetSettings(), L"/general/e-mail-client"));
  page->Destroy();
  PumpIdle();
}

// ---- Account ----

TEST_F(Pages, accountTextAndExchangeSectionFollowTheConfiguration) {
  settings_->SetString(L"/server/user-name", L"ada.lind");
  // The second row has a document that names no user, which must act like having none. The last
  // two differ in the calendar feature alone, so it is what hides the section.
  const struct {
    bool document, userId;
    std::vector<std::string> features;
    const char* text;
    bool exchange;
  } cases[] = {
      {false, false, {}, "Account configured as ada.lind", false},
      {true, false, {}, "Account configured as ada.lind", false},
      {true, true, {"calendarIntegration"}, "Account configured as Ada Lind (ada@example.org)", false},
      {true, true, {}, "Account configured as Ada Lind (ada@example.org)", true},
  };
  for (const auto& c : cases) {
    // Takes the previous row's document away, pointer included, so that a row without one does not
    // work on what an earlier row left.
    remote_.reset();
    services_.remoteSettings = nullptr;
    if (c.document) SetRemoteDocument(preftest::Document(c.userId, c.features, false));
    auto* page = Make<gui::ServerSettings>();
    EXPECT_EQ(c.text, page->GetAccountText()->GetLabel());
    EXPECT_EQ(c.exchange, page->GetExchangeCheckBox() != nullptr) << c.text;
    // The whole list is compared. The last row has the section, but its box is unticked by
    // default, so there too the single pair is handed over.
    EXPECT_EQ((SettingsList{{L"/server/exchange/enabled", L"0"}}), page->GetSettings());
    page->Destroy();
    PumpIdle();
  }
}

TEST_F(Pages, typedExchangeCredentialsSurviveTheRadioButtonsAndIncompleteOnesMeanTheLogin) {
  // The sign-in choice is not stored, so its default applies and the page starts on the desktop
  // sign-in with the fields blank.
  WriteConfig("[server/exchange]\nenabled=1\n");
  settings_->SetString(L"/server/exchange/user-name", L"stored");
  // The blanks inside and at the end belong to the password and must come through the page
  // unchanged.
  settings_->SetString(L"/server/exchange/user-pwd", L"pass word ");
  SetRemoteDocument(preftest::Document(true, {}, false));
  auto* page = Make<gui::ServerSettings>();
  ASSERT_TRUE(page->GetWindowsLoginRadio()->GetValue());
  EXPECT_FALSE(page->GetUserField()->IsEnabled());
  EXPECT_EQ("", page->GetPasswordField()->GetValue()) << "no password on show while not editable";
  EXPECT_TRUE(page->GetPasswordField()->HasFlag(wxTE_PASSWORD));
  EXPECT_EQ(L"stored", ValueOf(page->GetSettings(), L"/server/exchange/user-name"))
      << "the login selected: the stored credentials stay, not the empty fields";
  EXPECT_EQ(L"pass word ", ValueOf(page->GetSettings(), L"/server/exchange/user-pwd"));

  Click(*page->GetCredentialsRadio());
  ASSERT_TRUE(page->GetUserField()->IsEnabled());
  EXPECT_EQ("stored", page->GetUserField()->GetValue());
  EXPECT_EQ("pass word ", page->GetPasswordField()->GetValue());
  // SetValue sends a text event, unlike ChangeValue, so this reaches the page in the way typing
  // does.
  page->GetUserField()->SetValue("typed");
  page->GetPasswordField()->SetValue("");
  // Going to the sign-in blanks the fields and going back refills them. The user name must be
  // "typed" and not "stored", which shows that the remembered text was updated and not overwritten
  // by the blank.
  Click(*page->GetWindowsLoginRadio());
  EXPECT_EQ("", page->GetUserField()->GetValue());
  Click(*page->GetCredentialsRadio());
  EXPECT_EQ("typed", page->GetUserField()->GetValue()) << "what the user typed is kept";

  // The credentials button is selected, yet windows-login is 1, because the password is empty. The
  // order of the pairs is checked as well.
  EXPECT_EQ((SettingsList{{L"/server/exchange/enabled", L"1"},
                          {L"/server/exchange/user-name", L"typed"},
                          {L"/server/exchange/user-pwd", L""},
                          {L"/server/exchange/windows-login", L"1"}}),
            page->GetSettings());
}

TEST_F(Pages, logoutGoesToTheApplication) {
  int logouts = 0;
  auto handler = [&](wxCommandEvent&) { ++logouts; };
  // Bound at the application, the last stop of a command event on its way up, so this also shows
  // that no window between the page and the application takes it.
  wxTheApp->Bind(wxEVT_MENU, handler, gui::kCommandLogout);
  PreferenceDialog* dialog = gui::ShowPreferenceDialog(main_, services_);
  PumpUntil([&] { return dialog->IsShownOnScreen(); });
  PumpIdle();
  Click(*dialog->GetAccountPage()->GetLogoutButton());
  // The event is queued, so the count is still 0 when the click returns; pumping delivers it.
  EXPECT_TRUE(PumpUntil([&] { return logouts == 1; }));
  // The handler refers to the local counter and must be gone before the test returns. Unbind finds
  // it by the same handler object that was given to Bind.
  wxTheApp->Unbind(wxEVT_MENU, handler, gui::kCommandLogout);
  dialog->Destroy();
}

}  // namespace
