// The audio panel on a screen: against sound settings the test drives, and
// against the program's own sound settings over a PulseAudio daemon, checked
// with pactl.
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <boost/make_shared.hpp>
#include <gtest/gtest.h>
#include <wx/frame.h>
#include <wx/image.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/menu.h>
#include <wx/timer.h>
#include <wx/uiaction.h>

#include "../../../src/core/engine/media/test/daemon_sound_system.h"
#include "../../../src/core/engine/media/test/memory_settings.h"
#include "audiocontrolpanel/audio_control_panel.h"
#include "controls/bitmap_button_ex.h"
#include "controls/volume_slider.h"
#include "engine/media/audio/audio_manager.h"
#include "engine/settings/settings_batch.h"
#include "gui/input.h"
#include "gui/pump.h"
#include "gui/screenshot.h"
#include "platform/mixer_exception.h"
#include "pulse_daemon.h"
#include "support/doubles/account_double.h"
#include "support/doubles/call_control_doubles.h"
#include "support/doubles/server_service_doubles.h"
#include "support/doubles/sound_settings_double.h"
#include "support/manual_timer_source.h"
#include "support/temp_dir.h"
#include "test_look.h"

namespace {

using testsupport::gui::ClickOn;
using testsupport::gui::PumpIdle;
using testsupport::gui::PumpUntil;

// Local settings that keep what a batch commits.
struct Settings : mediatest::MemorySettings {
  // Writes the batch's entries one by one with SetString, so a test can read with GetString what
  // the panel has committed.
  void Commit(mdl::SettingsBatch& batch) override {
    for (const auto& [key, value] : batch.TakeEntries()) SetString(key, value);
  }
};

// Puts the panel into a real frame and connects it to doubles. The panel gets its services when it
// is built, so a test first sets up the doubles, the look and the services, and calls Build()
// last.
class AudioPanelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testlook::LoadPictures(look, std::filesystem::path(VOZERUDIV_RESOURCES_SOURCE) / "images");
    // As the program: a dark branding (light pictures), no branding picture.
    look.dark = true;
    // Marks the picture as absent, so panels are built without a branding bitmap unless a test
    // takes the name out of this set again.
    look.missing.insert(L"powered_by_panel.png");
    frame = new wxFrame(nullptr, wxID_ANY, "audio panel", wxPoint(40, 40), wxSize(480, 200));
    host = new wxPanel(frame);
    host->SetSizer(new wxBoxSizer(wxVERTICAL));
    services.sound = &sound;
    services.settings = &settings;
    services.account = &account;
  }
  void TearDown() override {
    // A top-level window is not deleted at once but from the event loop. Pumping here lets the
    // frame and its panel go while the doubles they point to, members of this fixture, still
    // exist.
    frame->Destroy();
    PumpIdle();
  }

  // Adds one more panel to the host's sizer and remembers it. A test that builds a second one
  // destroys the first beforehand, or both would share the space.
  gui::AudioControlPanel& Build(bool vertical = false) {
    panel = new gui::AudioControlPanel(host, vertical, services);
    host->GetSizer()->Add(panel, wxSizerFlags().Expand());
    host->Layout();
    return *panel;
  }
  // Whether the button's picture in one state is the named file's.
  bool Shows(const wxBitmap& shown, const std::wstring& name) { return shown.IsSameAs(look.GetBitmap(name)); }

  testlook::TestLook look;
  // Has to stay above sound and account, whose initialisers take a reference to it.
  Settings settings;
  doubles::SoundSettingsDouble sound{settings};
  doubles::AccountDouble account{settings};
  gui::AudioControlServices services;
  wxFrame* frame = nullptr;
  wxPanel* host = nullptr;
  gui::AudioControlPanel* panel = nullptr;
};

TEST(AudioControlPanelLevels, LevelZeroOnlyAtSilenceThenFourEqualSteps) {
  // The edges lie at multiples of 63, which is 255 / 4 in whole numbers: 126 opens level 2 and 189
  // opens level 3. Everything from 1 to 125 is level 1, so a very low volume still differs from
  // silence, and the top value 255 stays at 3 instead of opening a level of its own.
  const std::pair<int, int> rows[] = {{0, 0},   {1, 1},   {62, 1},  {125, 1}, {126, 2},
                                      {188, 2}, {189, 3}, {254, 3}, {255, 3}};
  for (const auto& [volume, level] : rows) {
    EXPECT_EQ(gui::AudioControlPanel::SpeakerLevel(volume, 255), level) << volume;
  }
}

TEST_F(AudioPanelTest, TheSpeakerButtonShowsTheLevelOfTheVolumeAndTheProfile) {
  // Set before Build(), as the panel must show the present volume without waiting for a report.
  // 150 lies between 126 and 188, hence level 2.
  sound.volume = 150;
  gui::AudioControlPanel& audio = Build();
  EXPECT_EQ(audio.GetVolumeSlider()->GetValue(), 150);
  EXPECT_EQ(audio.GetShownLevel(), 2);
  EXPECT_TRUE(Shows(audio.GetSpeakerButton()->GetBitmapCurrent(), L"speaker_level_two_light_o.png"))
      << "light pictures on a dark branding";
  EXPECT_EQ(audio.GetSpeakerButton()->GetToolTipText(), "Activate Headset Mode");
  EXPECT_TRUE(Shows(audio.GetMuteButton()->GetBitmapLabel(), L"mute_mic_small_light_n.png"));
  EXPECT_EQ(audio.GetMuteButton()->GetToolTipText(), "Mute Microphone");
  EXPECT_EQ(audio.GetVolumeSlider()->GetToolTipText(), "Speaker Volume");

  sound.ReportVolume(0);
  EXPECT_EQ(audio.GetVolumeSlider()->GetValue(), 0);
  EXPECT_TRUE(Shows(audio.GetSpeakerButton()->GetBitmapLabel(), L"speaker_level_zero_light_n.png"));
  // The desktop moves the volume again before the panel's loop has run: what
  // the panel showed a moment ago must not be sent back over it.
  sound.ReportVolume(10);
  // Changes the double's volume without a report, so the panel still shows 10. If showing a value
  // led to a delayed set, the 10 would turn up in volumeSets once the loop runs.
  sound.volume = 20;
  PumpIdle();
  EXPECT_TRUE(sound.volumeSets.empty()) << "showing the server's volume sets nothing back";

  // A child window is deleted at once, so the second panel has the host to itself. The look is
  // switched between the two panels because the pictures are checked on a newly built one.
  audio.Destroy();
  look.dark = false;
  sound.volume = 150;
  gui::AudioControlPanel& light = Build();
  EXPECT_TRUE(Shows(light.GetSpeakerButton()->GetBitmapCurrent(), L"speaker_level_two_dark_o.png"))
      << "dark pictures on a light branding";
  EXPECT_TRUE(Shows(light.GetMuteButton()->GetBitmapLabel(), L"mute_mic_small_dark_n.png"));
}

TEST_F(AudioPanelTest, TheProfileButtonSwitchesTheStoredProfileFromSpeaker) {
  gui::AudioControlPanel& audio = Build();
  // The clicks are simulated with the real pointer, so the frame has to be on the screen and
  // active before the first one.
  ASSERT_TRUE(testsupport::gui::ShowAndActivate(*frame));
  EXPECT_FALSE(audio.IsShownHeadset()) << "no profile stored: the speaker";
  ClickOn(*audio.GetSpeakerButton());
  // The click only reaches the button when the event loop runs, so the test waits for the stored
  // profile instead of reading it straight away. The checks after it rely on the panel having
  // switched by then.
  ASSERT_TRUE(PumpUntil([&] { return settings.GetString(L"/Audio/Profile", L"") == L"Headset"; }));
  EXPECT_TRUE(audio.IsShownHeadset());
  // The file name carries both facts the button shows: headset for the profile, and zero for the
  // level.
  EXPECT_TRUE(Shows(audio.GetSpeakerButton()->GetBitmapLabel(), L"headset_level_zero_light_n.png"));
  EXPECT_EQ(audio.GetSpeakerButton()->GetToolTipText(), "Activate Speaker Mode");
  ClickOn(*audio.GetSpeakerButton());
  ASSERT_TRUE(PumpUntil([&] { return settings.GetString(L"/Audio/Profile", L"") == L"Speaker"; }));
  EXPECT_FALSE(audio.IsShownHeadset());
}

TEST_F(AudioPanelTest, TheMuteButtonAsksAndChangesItsPictureOnlyWithTheReport) {
  gui::AudioControlPanel& audio = Build();
  ASSERT_TRUE(testsupport::gui::ShowAndActivate(*frame));
  // Not muted before any mute: the panel already shows that.
  sound.ReportMic(false);
  EXPECT_FALSE(audio.IsShownMuted());

  ClickOn(*audio.GetMuteButton());
  // The double records what was asked for in micSets and reports nothing by itself. That keeps the
  // request and the report apart, so the test can look at the panel between the two.
  ASSERT_TRUE(PumpUntil([&] { return !sound.micSets.empty(); }));
  // Exactly one entry also shows that the ReportMic(false) above was not answered with a request
  // of the panel's own.
  EXPECT_EQ(sound.micSets, std::vector<bool>{true});
  EXPECT_FALSE(audio.IsShownMuted()) << "not before the sound settings report it";
  sound.ReportMic(true);
  EXPECT_TRUE(audio.IsShownMuted());
  EXPECT_TRUE(Shows(audio.GetMuteButton()->GetBitmapLabel(), L"unmute_mic_small_light_n.png"));
  EXPECT_TRUE(Shows(audio.GetMuteButton()->GetBitmapDisabled(), L"unmute_mic_small_light_d.png"));
  EXPECT_EQ(audio.GetMuteButton()->GetToolTipText(), "Unmute Microphone");
  testsupport::gui::SaveScreenshot(*frame, "audio-control-panel-muted");

  // A mixer that fails: the click changes nothing and nothing escapes.
  sound.failure = doubles::SoundSettingsDouble::Failure::Mixer;
  ClickOn(*audio.GetMuteButton());
  // Nothing is expected to change, so there is no condition to wait for; the loop is run until
  // idle to be sure the click has been handled before the checks.
  PumpIdle();
  // The one entry is that of the first click. The failed request adds none, and the panel keeps
  // showing the last reported state.
  EXPECT_EQ(sound.micSets.size(), 1u);
  EXPECT_TRUE(audio.IsShownMuted());
}

TEST_F(AudioPanelTest, WhileTheThumbIsDraggedTheVolumeFollowsItAndItsEchoDoesNotMoveIt) {
  sound.volume = 0;
  gui::AudioControlPanel& audio = Build();
  ASSERT_TRUE(testsupport::gui::ShowAndActivate(*frame));
  gui::VolumeSlider& slider = *audio.GetVolumeSlider();
  const wxPoint origin = slider.GetScreenPosition();
  const int y = slider.GetSize().GetHeight() / 2;
  // At value 0 the middle of the thumb lies half its width from the slider's left edge. Taking the
  // width from the picture keeps the grab point right if the picture changes.
  const int half = look.GetBitmap(L"volume_slider_light_n.png").GetWidth() / 2;
  wxUIActionSimulator mouse;
  testsupport::gui::MovePointerTo(origin + wxPoint(half, y));  // the thumb at 0
  mouse.MouseDown();
  // The drag has to be recognised before the pointer moves on, otherwise the move could be handled
  // without the thumb being held.
  ASSERT_TRUE(PumpUntil([&] { return audio.IsDragging(); }));
  testsupport::gui::MovePointerTo(origin + wxPoint(half + 60, y));
  // Waits for a value above a bound and not for an exact one, because the slider's width decides
  // how much 60 pixels are worth.
  ASSERT_TRUE(PumpUntil([&] { return slider.GetValue() > 100; })) << slider.GetValue();
  EXPECT_EQ(sound.volume, slider.GetValue()) << "each step of the drag sets the volume at once";
  // Kept because the report below must leave this exact value in place, whatever the drag arrived
  // at.
  const int held = slider.GetValue();

  sound.ReportVolume(30);  // an older report arrives while the user holds the thumb
  EXPECT_EQ(slider.GetValue(), held);
  // The button's level has to go with the held thumb as well, not with the reported 30, or slider
  // and button would disagree during a drag.
  EXPECT_EQ(audio.GetShownLevel(), gui::AudioControlPanel::SpeakerLevel(held, 255));

  mouse.MouseUp();
  ASSERT_TRUE(PumpUntil([&] { return !audio.IsDragging(); }));
  // Comes only after IsDragging() has turned false; a report during the drag would be ignored like
  // the one above. 40 lies below 126, so the level becomes 1.
  sound.ReportVolume(40);
  EXPECT_EQ(slider.GetValue(), 40) << "after the release the volume moves the thumb again";
  EXPECT_EQ(audio.GetShownLevel(), 1);
  PumpIdle();
  EXPECT_EQ(sound.volume, 40) << "nothing the panel showed was sent back";
}

TEST_F(AudioPanelTest, AFailingMixerLeavesTheControlsAsTheyWere) {
  sound.volume = 200;
  // Set before Build(), so already the first reading of the volume fails. The slider then starts
  // at 0 and not at the double's 200, and building the panel must not throw.
  sound.failure = doubles::SoundSettingsDouble::Failure::Mixer;
  gui::AudioControlPanel& audio = Build();
  EXPECT_EQ(audio.GetVolumeSlider()->GetValue(), 0);
  EXPECT_EQ(audio.GetShownLevel(), 0);
  audio.GetVolumeSlider()->SetValue(90);  // a key or a click on the bar
  PumpIdle();
  // The failed set is not recorded, yet the slider keeps its 90: a refusal by the mixer does not
  // push the thumb back.
  EXPECT_TRUE(sound.volumeSets.empty());
  EXPECT_EQ(audio.GetVolumeSlider()->GetValue(), 90);
}

TEST_F(AudioPanelTest, LayoutFollowsTheOrientationAndTheBrandingsPicture) {
  // One round of the layout test. Orientation and branding change together, so the two rows cover
  // two of the four combinations, each with the width expected of the spacer that closes the
  // button row.
  struct Row {
    const char* name;
    bool vertical;
    bool branded;
    int closingSpacer;
  };
  for (const Row& row : {Row{"horizontal", false, true, 13}, Row{"vertical", true, false, 5}}) {
    SCOPED_TRACE(row.name);
    // The look is shared by both rounds, so each round sets the picture's state itself. The name
    // must leave the missing set as well as get a bitmap, since SetUp() has put it there.
    if (row.branded) {
      look.missing.erase(L"powered_by_panel.png");
      look.Set(L"powered_by_panel.png", testlook::TestLook::Solid(60, 20, wxColour(250, 250, 250)));
    } else {
      look.missing.insert(L"powered_by_panel.png");
    }
    gui::AudioControlPanel& audio = Build(row.vertical);
    auto* main = dynamic_cast<wxBoxSizer*>(audio.GetSizer());
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(main->GetOrientation(), row.vertical ? wxVERTICAL : wxHORIZONTAL);
    // The main sizer's first item is the sizer with the buttons, and the spacer is looked up as
    // the last item of that one. Reordering the panel's layout breaks these lookups.
    wxSizer* buttons = main->GetItem(std::size_t{0})->GetSizer();
    ASSERT_NE(buttons, nullptr);
    const wxSizerItem* last = buttons->GetItem(buttons->GetItemCount() - 1);
    EXPECT_TRUE(last->IsSpacer());
    EXPECT_EQ(last->GetMinSize().GetWidth(), row.closingSpacer);
    EXPECT_EQ(audio.GetBrandingBitmap() != nullptr, row.branded);
    EXPECT_FALSE(audio.GetCallControlButton()->IsEnabled()) << "no call-control device known yet";
    EXPECT_EQ(audio.GetCallControlButton()->GetToolTipText(), "Call With / Call Control");
    frame->SetSize(row.vertical ? wxSize(200, 220) : wxSize(480, 90));
    host->Layout();
    ASSERT_TRUE(testsupport::gui::ShowAndActivate(*frame));
    testsupport::gui::SaveScreenshot(*frame, std::string("audio-control-panel-") + row.name);
    // Clears the host and hides the frame, so the next round starts with an empty sizer and is
    // shown and activated afresh at its own size.
    audio.Destroy();
    frame->Hide();
    PumpIdle();
  }
}

TEST_F(AudioPanelTest, TheSignInStateFollowsTheAccountsEvents) {
  // Fired before the panel exists, so the panel can't have heard it as a signal and must ask the
  // account for its last event.
  account.Fire(mdl::UserAccountEvent::SignedIn);
  gui::AudioControlPanel& audio = Build();
  EXPECT_TRUE(audio.IsSignedIn()) << "the account's last event";
  account.Fire(mdl::UserAccountEvent::SigningOut);
  EXPECT_FALSE(audio.IsSignedIn());
  account.Fire(mdl::UserAccountEvent::SignedIn);
  EXPECT_TRUE(audio.IsSignedIn());
}

// The program's sound settings over a sound server of the test's own: the
// button mutes the server's microphone, and the server's mute, set by
// someone else, switches the button.
TEST_F(AudioPanelTest, MuteMicrophoneMutesTheSoundServersSource) {
  testsupport::PulseDaemon daemon;
  SKIP_WITHOUT_PULSE(daemon);
  testsupport::TempDir folder;
  testsupport::ManualTimerSource timers;
  // The manager gets only a weak pointer to the settings, so this shared pointer has to stay alive
  // for as long as the manager is used.
  auto store = boost::make_shared<Settings>();
  mdl::AudioManager manager(boost::weak_ptr<mdl::ISettingsManager>(store),
                            std::make_shared<mediatest::DaemonSoundSystem>(daemon.Address(), folder), &timers);
  ASSERT_TRUE(manager.IsSoundCardPresent());
  // Asks the daemon itself through pactl and not the manager, so it proves that the mute has
  // arrived at the server.
  auto muted = [&] { return daemon.Pactl({"get-source-mute", "microphone"}).find("yes") != std::string::npos; };
  ASSERT_FALSE(muted());
  services.sound = &manager;
  services.settings = store.get();
  gui::AudioControlPanel& audio = Build();
  ASSERT_TRUE(testsupport::gui::ShowAndActivate(*frame));

  ClickOn(*audio.GetMuteButton());
  // Waits for the server first and for the panel second: the button changes only after the
  // server's new state has come back as a report. The long limit allows for a separate process in
  // between.
  ASSERT_TRUE(PumpUntil(muted, std::chrono::seconds(10)));
  ASSERT_TRUE(PumpUntil([&] { return audio.IsShownMuted(); }, std::chrono::seconds(10)));
  EXPECT_EQ(audio.GetMuteButton()->GetToolTipText(), "Unmute Microphone");
  testsupport::gui::SaveScreenshot(*frame, "audio-control-panel-pulse-muted");

  daemon.Pactl({"set-source-mute", "microphone", "0"});
  ASSERT_TRUE(PumpUntil([&] { return !audio.IsShownMuted(); }, std::chrono::seconds(10)));
  EXPECT_EQ(audio.GetMuteButton()->GetToolTipText(), "Mute Microphone");

  // The server's volume moves the slider; the slider's moves the server.
  daemon.Pactl({"set-sink-volume", "speakers", "50%"});
  // Half of 255 is 127.5, so about 128 is expected; the margin of 2 absorbs rounding between the
  // server's scale and the slider's.
  ASSERT_TRUE(PumpUntil([&] { return std::abs(audio.GetVolumeSlider()->GetValue() - 128) <= 2; },
                        std::chrono::seconds(10)))
      << audio.GetVolumeSlider()->GetValue();
  audio.GetVolumeSlider()->SetValue(255);
  ASSERT_TRUE(PumpUntil([&] { return daemon.Pactl({"get-sink-volume", "speakers"}).find("100%") != std::string::npos; },
                        std::chrono::seconds(10)));
  // The manager is local to this test and dies at its end, while the frame lives until TearDown().
  // The panel has to go first, or it would be left pointing at a dead manager.
  audio.Destroy();
  PumpIdle();
}

}  // namespace

// With call control on, the first button shows the device the server makes
// and answers calls with, and its menu changes it: the CTI call control is
// told, the choice is stored, and the button shows the new device.
TEST_F(AudioPanelTest, TheDeviceButtonShowsAndChangesTheCallControlDevice) {
  doubles::CtiDeviceInfoDouble devices;
  doubles::CtiCallControlDouble control;
  devices.Add({L"own-1", L"VOZERUDIV", L"This computer", L""});
  devices.Add({L"desk-1", L"DESKPHONE", L"Desk phone", L"TYPE_1"});
  devices.Add({L"mobile-1", L"MOBILE", L"Mobile", L""});
  devices.selected = *devices.list[0];
  services.ctiDevices = &devices;
  services.ctiCallControl = &control;
  // Must be stored before Build(). The next test leaves it out, together with the CTI call
  // control, and there the button stays disabled.
  settings.SetString(L"/general/enable-call-control", L"1");
  gui::AudioControlPanel& audio = Build();
  ASSERT_TRUE(testsupport::gui::ShowAndActivate(*frame));
  auto* button = audio.GetCallControlButton();
  EXPECT_TRUE(button->IsEnabled());
  EXPECT_EQ(audio.GetShownDevice().deviceId, L"own-1") << "nothing chosen: this computer";
  EXPECT_EQ(button->GetToolTipText(), "Call Using This computer");

  int changes = 0;
  auto changed = audio.ConnectOnCallWithChanged([&] { ++changes; });
  std::vector<wxString> entries;
  // An open pop-up menu runs its own event loop and holds up the code that opened it. The keys
  // that choose an entry are therefore sent from a timer, which still fires inside that loop.
  wxTimer choose;
  choose.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
    const wxPoint at = button->GetScreenPosition();
    testsupport::gui::SaveScreenArea(at.x - 10, at.y, 260, 140, "audio-panel-device-menu");
    // The header, then the devices in the list's order: the desk phone is
    // the second entry that can act.
    testsupport::gui::PressKey(WXK_DOWN);
    testsupport::gui::PressKey(WXK_DOWN);
    testsupport::gui::PressKey(WXK_RETURN);
  });
  frame->Bind(wxEVT_MENU_OPEN, [&](wxMenuEvent& event) {
    // The labels are copied while the menu is open, as it may be gone afterwards. A filled list
    // also marks the first opening as handled, so the timer is started only once.
    if (!event.GetMenu() || !entries.empty()) return;
    for (wxMenuItem* item : event.GetMenu()->GetMenuItems()) entries.push_back(item->GetItemLabelText());
    // Leaves the menu 300 ms to appear before the screenshot is taken and the keys are sent.
    choose.StartOnce(300);
  });
  ClickOn(*button);
  ASSERT_TRUE(PumpUntil([&] { return changes == 1; })) << ::testing::PrintToString(entries);
  EXPECT_EQ(entries, (std::vector<wxString>{"Make/Answer calls with", "This computer", "Desk phone", "Mobile"}));
  // The call control is told the device's second field, DESKPHONE, while the settings store its
  // id, desk-1. Both must change with the one choice.
  EXPECT_EQ(control.selectedDevice, L"DESKPHONE");
  EXPECT_EQ(settings.GetString(L"/advanced-call-options/device-info-device-id", L""), L"desk-1");
  EXPECT_EQ(audio.GetShownDevice().deviceId, L"desk-1");
  EXPECT_EQ(button->GetToolTipText(), "Call Using Desk phone");
  EXPECT_TRUE(Shows(button->GetBitmapLabel(), L"device_large_deskphone_02_light_n.png"))
      << "the desk phone's own picture variant";
  testsupport::gui::SaveScreenshot(*frame, "audio-panel-desk-phone-chosen");
}

TEST_F(AudioPanelTest, WithoutCallControlTheDeviceButtonStaysOff) {
  doubles::CtiDeviceInfoDouble devices;
  devices.Add({L"own-1", L"VOZERUDIV", L"This computer", L""});
  devices.selected = *devices.list[0];
  services.ctiDevices = &devices;
  gui::AudioControlPanel& audio = Build();
  EXPECT_FALSE(audio.GetCallControlButton()->IsEnabled());
}
